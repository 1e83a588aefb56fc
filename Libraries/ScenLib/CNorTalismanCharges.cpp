/*
 * Holds a scenario's talisman charges as a flat list that is searched linearly by item identifier.
 * The queries and changes by item all go through one private lookup, and changes act on the list
 * directly. Stream either writes the list or replaces it whole. The free functions at the end
 * derive the object's identifier from the scenario's, so a caller needs only the map to reach it.
 */
#include "ScenLib/CNorTalismanCharges.h"

#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>

CNorTalismanCharges::CNorTalismanCharges(const CNorvastID& id) : INorScenarioObject(id) {}

CNorTalismanCharges::~CNorTalismanCharges() = default;

const CTalismanCharge* CNorTalismanCharges::Find(const CNorvastID& item) const {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const CTalismanCharge& entry) { return entry.item == item; });
    return it == m_entries.end() ? nullptr : &*it;
}

// Casting the constness away is legitimate, because it was added here only to reach the other
// overload. The pointer leads into the vector and holds until an entry is added or removed.
CTalismanCharge* CNorTalismanCharges::Find(const CNorvastID& item) {
    return const_cast<CTalismanCharge*>(static_cast<const CNorTalismanCharges*>(this)->Find(item));
}

int32_t CNorTalismanCharges::GetTalismanCharge(const CNorvastID& item) const {
    const CTalismanCharge* entry = Find(item);
    return entry ? entry->charges : 0;
}

bool CNorTalismanCharges::IsListed(const CNorvastID& item) const {
    return Find(item) != nullptr;
}

bool CNorTalismanCharges::AddTalisman(const CScenarioVisitor&, const CNorvastID& item) {
    // Find stops at the first match, so a second entry of the same item would stay hidden behind
    // the first.
    if (Find(item)) return false;
    m_entries.push_back(CTalismanCharge{item, kNewTalismanCharges});
    return true;
}

bool CNorTalismanCharges::RemoveTalisman(const CScenarioVisitor&, const CNorvastID& item) {
    CTalismanCharge* entry = Find(item);
    if (!entry) return false;
    // Subtracting the start of the storage from the entry's address gives its index, which becomes
    // the iterator erase needs. Later entries move down and keep their order.
    m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
    return true;
}

bool CNorTalismanCharges::SpendTalismanCharges(const CScenarioVisitor&, const CNorvastID& item,
                                               int32_t amount) {
    CTalismanCharge* entry = Find(item);
    if (!entry) return false;
    // With 5 charges, spending 7 leaves -2. The entry stays listed at zero and below until
    // RemoveTalisman takes it out.
    entry->charges -= amount;
    return true;
}

void CNorTalismanCharges::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kTalismanCharges, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    int32_t count = static_cast<int32_t>(m_entries.size());
    StreamListLength(env, kCountTalismanCharges, m_id, &count);
    // One function serves both directions, which keeps the field order the same for writing and
    // reading.
    auto streamEntry = [&s](CTalismanCharge& entry) {
        s.BegRecord();
        s.StreamId("ID_TALIS", &entry.item);
        s.StreamInt("CHARGES", &entry.charges);
        s.EndRecord();
    };
    if (s.IsWriting()) {
        for (CTalismanCharge& entry : m_entries)
            streamEntry(entry);
        opener.Close();
        return;
    }
    // The list grows as records come: a count from the data allocates nothing by itself.
    KyVector<CTalismanCharge> entries;
    for (int32_t i = 0; i < count; ++i) {
        CTalismanCharge entry;
        streamEntry(entry);
        entries.push_back(entry);
    }
    opener.Close();
    // The list is replaced only after every record was read, so an exception on the way leaves the
    // old entries in place.
    m_entries = std::move(entries);
}

void CNorTalismanCharges::FillSchemaSample() {
    // With an empty list the writing loop in Stream would never reach the two entry fields.
    m_entries.assign(1, CTalismanCharge{});
}

bool CNorTalismanCharges::IsValid(INorvastObjectMap* map) {
    for (const CTalismanCharge& entry : m_entries)
        if (!GetItem(map, entry.item)) return false;
    return true;
}

CNorvastID GetTalismanChargesId(const CNorvastID& scenarioId) {
    return CNorvastID::FromParts(scenarioId.GetCategory(), scenarioId.GetNumber(), kIdTypeTalismanCharges, 0);
}

CNorTalismanCharges* GetTalismanCharges(const INorvastObjectMap* map) {
    return map ? ScenarioObjectCast<CNorTalismanCharges>(map->FindObject(GetTalismanChargesId(map->GetId())))
               : nullptr;
}

// The lookup for reading proves that the object exists and has the right class, which the
// static_cast below relies on. A null map ends here too.
CNorTalismanCharges* GetTalismanChargesForChange(INorvastObjectMap* map) {
    if (!GetTalismanCharges(map)) return nullptr;
    return static_cast<CNorTalismanCharges*>(map->FindObjectForChange(GetTalismanChargesId(map->GetId())));
}
