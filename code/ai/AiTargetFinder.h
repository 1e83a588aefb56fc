#pragma once
// The nearest targets of one stack in six lists (enemy stacks, fortifications, sites, ruins, bags,
// crystals), which the tactical goals read instead of scanning the whole map. Each list holds up to
// three targets (targets of the scenario's objectives come on top), nearest first; early in the game
// the player's strongest stack leaves out what lies near other players' capitals. The lists keep ids:
// the planning that follows a run changes the map and its events may remove listed objects, so a
// reader looks each id up again and passes over the ones that are gone (`Live`).
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

class INorvastObjectMap;

// The radius around other players' capitals that the strongest stack keeps away from: half the map's
// side while the turn is below 10 * ((side - 48) / 24) + 11, else 0.
int32_t AiTargetZoneRadius(int32_t side, int32_t turn);

class AiTargetFinder {
public:
    enum Kind { kStacks = 0, kFortifications, kSites, kRuins, kBags, kCrystals, kKindCount };

    // Fills the lists for the stack; with `strongest` the capitals' zone applies. Ids in `objectives`
    // never use up one of a list's three places and are never left out by the zone. A stack that
    // does not exist empties everything. The excluded set is kept while the same stack is run again
    // from the same cell. Always true.
    bool Run(const INorvastObjectMap* map, const CNorvastID& stack, bool strongest,
             const std::set<CNorvastID>& objectives);
    size_t ExcludedCount() const { return m_excluded.size(); }
    // The ids of the kind as the last run listed them.
    const std::vector<CNorvastID>& List(int kind) const { return m_lists.at(size_t(kind)); }
    // The listed ids of the kind that still name an object of the map.
    std::vector<CNorvastID> Live(const INorvastObjectMap* map, int kind) const;
    void Exclude(const CNorvastID& id) { m_excluded.insert(id); }
    // Excludes every fortification, stack, bag, site, ruin and crystal on the cell.
    void ExcludeObjectsAt(const INorvastObjectMap* map, const CKyPoint& cell);
    // Empties the lists and the excluded set.
    void Clear();
    bool IsExcluded(const CNorvastID& id) const { return m_excluded.count(id) != 0; }

private:
    CNorvastID m_stack;
    CKyPoint m_position{-1, -1};
    std::array<std::vector<CNorvastID>, kKindCount> m_lists;
    std::set<CNorvastID> m_excluded;
};
