/*
 * Builds the open hash table that Find probes. Insert turns away bad or repeated names, makes
 * room, then stores the bytes and places the slot.
 */
#include "KyDbf/CDBFieldIndex.h"

#include <cstring>

void CDBFieldIndex::Place(const Slot& slot) {
    const size_t mask = m_slots.size() - 1;
    size_t i = slot.hash & mask;
    while (m_slots[i].number != 0)
        i = (i + 1) & mask;
    m_slots[i] = slot;
}

bool CDBFieldIndex::Insert(const char* name, int32_t number) {
    if (!name || number < 1 || Find(name) != 0) return false;
    // With 16 slots the ninth name doubles the table, as 2 * 9 exceeds 16; the empty slots end
    // each probe.
    if (2 * (m_count + 1) > m_slots.size()) {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 16 : 2 * old.size(), Slot{});
        for (const Slot& s : old)
            if (s.number != 0) Place(s);
    }
    Slot slot;
    size_t length = 0;
    slot.hash = Hash(name, length);
    slot.number = number;
    slot.at = static_cast<uint32_t>(m_names.size());
    slot.length = static_cast<uint32_t>(length);
    m_names.append(name, length);
    Place(slot);
    ++m_count;
    return true;
}
