#pragma once
// What a player takes from a finished scenario of a campaign into the next one: his description,
// one leader with his stack's counts, and the types of some items. Captured before the next
// scenario replaces the object map (the leader object is kept alive by the record) and applied
// right after it has been loaded.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <string>

class CNorStack;
class CNorvastScenarioMap;
class INorScenarioObject;
class INorvastObjectMap;

class CarryOverRecord {
public:
    // Fills the record from the finished scenario: the player's description and race; for a leader
    // unit id, the unit and the upgrade and battle counts of the stack holding it (none when no
    // stack holds it); the item type of each carried item, in order.
    void Capture(const CNorvastScenarioMap& map, const CNorvastID& player, const CNorvastID& leader,
                 const KyVector<CNorvastID>& items);
    // Gives the player of the record's race the description; the carried leader replaces the
    // leader of the stack in that player's capital, with full movement and the counts above 0; the
    // items are created in the capital. Without a capital, or a capital stack, the parts needing
    // them are skipped. Clears the record.
    void Apply(INorvastObjectMap& map);
    // Everything but the race.
    void Clear();

    const CNorvastID& GetRace() const { return m_race; }
    const std::string& GetDescription() const { return m_description; }
    bool HasLeader() const { return bool(m_leader); }
    const KyVector<CNorvastID>& GetItems() const { return m_items; }

private:
    CNorvastID m_race;
    std::string m_description;
    int32_t m_upgradeCount = 0;
    int32_t m_battleCount = 0;
    refcount_ptr<INorScenarioObject> m_leader;
    KyVector<CNorvastID> m_items;
};

// The stack whose group holds the unit; null when none does.
const CNorStack* CarryStackHolding(const INorvastObjectMap& map, const CNorvastID& unit);
