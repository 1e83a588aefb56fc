#pragma once
// The field index that a table shares with its clones: field name to field number (from 1) by exact
// byte comparison; a name entered twice keeps its first number. Every field read and write looks a
// name up, so the index is a small open hash table that answers in about one probe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDBFieldIndex {
public:
    // Enters a name with its number (1 or more); false for a null name, a number below 1 or a name
    // already entered (its first number stays).
    bool Insert(const char* name, int32_t number);
    // The number of a name; 0 when it is not entered or null.
    int32_t Find(const char* name) const {
        if (!name || m_slots.empty()) return 0;
        size_t length = 0;
        const uint32_t h = Hash(name, length);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = h & mask; m_slots[i].number != 0; i = (i + 1) & mask) {
            const Slot& s = m_slots[i];
            if (s.hash != h || s.length != length) continue;
            const char* entered = m_names.data() + s.at;
            size_t k = 0;
            while (k < length && entered[k] == name[k])
                ++k;
            if (k == length) return s.number;
        }
        return 0;
    }

private:
    struct Slot {
        uint32_t hash = 0;
        int32_t number = 0; // 0: empty
        uint32_t at = 0;    // the name's start in m_names
        uint32_t length = 0;
    };

    // A hash of the name's bytes (field names are short: a shift and an add per byte); the
    // length comes with it.
    static uint32_t Hash(const char* name, size_t& length) {
        uint32_t h = 5381;
        size_t n = 0;
        for (; name[n]; ++n)
            h = (h * 33) ^ static_cast<uint8_t>(name[n]);
        length = n;
        return h;
    }
    void Place(const Slot& slot);

    std::vector<Slot> m_slots; // a power of two, at most half full
    std::string m_names;
    size_t m_count = 0;
};
