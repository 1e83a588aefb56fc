/*
 * Ranks the units of a group by combat value and deals them out to battle places; it also swaps,
 * hires, dismisses and exchanges units through the map visitors. A group becomes a list of entries
 * sorted by strength, which GroupArrangementCompute hands one by one to a CUnitPosValidator that
 * keeps the places already given, so the new order is worked out without touching the map.
 * ArrangeGroup writes that order, IsGroupArranged compares it with the present one, and
 * ReinforceStackFromGarrison ranks two groups in one list to decide who is exchanged. Map changes
 * run inside RunAsOneChange, nested where one operation calls another.
 */
#include "Rules/GroupArrangement.h"

#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/BattleStrength.h"
#include "Rules/StackRules.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/CUnitPosValidator.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <vector>

namespace {

// One unit as the arrangement sees it.
struct GroupArrangementEntry {
    CNorvastID unit;
    // A sort key rather than a fixed strength: GroupArrangementPromote raises it above the front
    // entry, and later comparisons use the raised number.
    double value = 0;
    // 0 big; 1 small melee damage dealer; 2 any other small unit.
    int kind = 2;
    // 2 deals no damage; else 0 side show, 1 archer, 3 any other branch.
    int rowClass = 2;
};

using GroupArrangementList = std::vector<GroupArrangementEntry>;

// Places are tried in the order written here, so within a pass the strongest unit gets the first
// accepted place.
constexpr int32_t kGroupArrangementFront[] = {0, 2, 4};
constexpr int32_t kGroupArrangementBack[] = {1, 3, 5};

// The combat value: the strength on the defending side outside battle, without an armour bonus,
// against a full enemy group, with the current hit points.
constexpr int kGroupArrangementEnemyCount = CUnitPosValidator::kPlaceCount;

// An id that names no unit still yields an entry, with the defaults value 0, kind 2 and rowClass
// 2. A unit whose type has no soldier view gets its strength but keeps both default classes.
GroupArrangementEntry GroupArrangementMakeEntry(const INorvastObjectMap* map, const CNorvastID& id) {
    GroupArrangementEntry entry;
    entry.unit = id;
    const CNorUnit* unit = GetUnit(map, id);
    if (!unit) return entry;
    entry.value = UnitStrength(unit, false, nullptr, 0, kGroupArrangementEnemyCount, false);
    const IUsSoldier* soldier = QueryIUsSoldier(static_cast<const IUsUnit*>(unit->GetType()));
    const IAttack* attack = soldier ? soldier->GetAttack() : nullptr;
    // Size is asked before the attack, so a big unit is kind 0 whatever its attack is. A small
    // unit that strikes adjacent places but does something other than damage stays kind 2.
    if (soldier && !soldier->IsSizeSmall())
        entry.kind = 0;
    else if (attack && attack->GetAttackReach() == LAttackReach::L_ADJACENT &&
             attack->GetAttackClass() == LAttackClass::L_DAMAGE)
        entry.kind = 1;
    // Set independently of kind: a unit that deals no damage keeps 2 whether big or small, and
    // ReinforceStackFromGarrison passes over it when the leader has the rod ability.
    if (soldier && CanDealDamage(unit->GetType())) {
        const LUnitBranch& branch = soldier->GetBranch();
        entry.rowClass = branch == LUnitBranch::L_SIDESHOW ? 0 : branch == LUnitBranch::L_ARCHER ? 1 : 3;
    }
    return entry;
}

// Highest value first; a new entry goes in front of the entries of equal value.
void GroupArrangementInsert(GroupArrangementList& list, const GroupArrangementEntry& entry) {
    auto it = list.begin();
    // The strict comparison stops at the first equal value: into 90, 60, 40 a new 60 goes at index
    // 1.
    while (it != list.end() && it->value > entry.value)
        ++it;
    list.insert(it, entry);
}

// The first entry matching `test` that is not the list's first gets the first's value plus 1 and
// goes to the front; false when there is none.
template <class Test>
bool GroupArrangementPromote(GroupArrangementList& list, Test test) {
    // A match at the front does not end the search; the next match is lifted over it. With values
    // 90, 60, 40 and a match on the 40, that entry becomes 91 and the list reads 91, 90, 60.
    for (size_t i = 1; i < list.size(); ++i) {
        if (!test(list[i])) continue;
        // Copied first, because the erase below invalidates references into the vector.
        GroupArrangementEntry promoted = list[i];
        promoted.value = list.front().value + 1;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        GroupArrangementInsert(list, promoted);
        return true;
    }
    return false;
}

bool GroupArrangementHasEntry(const GroupArrangementList& list, const CNorvastID& unit) {
    for (const GroupArrangementEntry& entry : list)
        if (entry.unit == unit) return true;
    return false;
}

// The pointer points into the list, so it holds only until the list is next changed.
const GroupArrangementEntry* GroupArrangementFind(const GroupArrangementList& list, const CNorvastID& unit) {
    for (const GroupArrangementEntry& entry : list)
        if (entry.unit == unit) return &entry;
    return nullptr;
}

// Places the unit at the first of the places the validator accepts; false when none does.
template <size_t N>
bool GroupArrangementPlace(CUnitPosValidator& validator, const CNorvastID& unit, const int32_t (&places)[N],
                           const INorvastObjectMap* map) {
    // PlaceUnit records the unit in the validator, so each later check takes the earlier
    // placements into account. The order in which units are passed in therefore decides who gets
    // the better place.
    for (int32_t place : places)
        if (validator.CheckUnitAt(unit, place, map) == CUnitPosValidator::kAllowed) {
            validator.PlaceUnit(unit, place, map);
            return true;
        }
    return false;
}

} // namespace

bool SwapUnitPositions(INorvastObjectMap* map, const CNorvastID& holderA, int32_t placeA,
                       const CNorvastID& holderB, int32_t placeB) {
    return RunAsOneChange(map, [&] {
        // The visitor takes each place before its holder, the reverse of the parameter order here.
        return map && VisitorSwapUnitPosition(placeA, holderA, placeB, holderB, map, kVisitorApply);
    });
}

bool HireUnit(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unitType, const char* name,
              const CNorvastID& holder, int32_t position) {
    return RunAsOneChange(map, [&] {
        // All lookups come before the first write: an unknown soldier type or player returns false
        // with the bank untouched.
        if (!map || CheckEnrollUnit(map, player, unitType, holder, position) != 0) return false;
        const IUsSoldier* soldier =
            QueryIUsSoldier(static_cast<const IUsUnit*>(FindGlobalUnitType(unitType)));
        const CNorPlayer* payer = GetPlayer(map, player);
        if (!soldier || !payer) return false;
        // Works on a copy; the player's gold changes only through the visitor below.
        CCurrency bank = payer->GetBank();
        bank -= soldier->GetEnrollCost();
        if (!VisitorChangePlayerBank(player, bank, map, kVisitorApply)) return false;
        const CScenarioInfo* info = GetScenarioInfo(map);
        const int32_t turn = info ? info->GetCurrentTurn().Get() : 0;
        if (!VisitorAddUnitToGroup(unitType, holder, position, turn, false, map, kVisitorApply)) return false;
        // The add visitor answers just true or false, so the new unit's id is read back from the
        // place it was put in. The rename's answer is ignored: a unit that keeps its type's name
        // is still hired.
        const CNorUnitGroup* group = GetUnitGroupOf(map, holder);
        const CNorvastID unit = group ? group->GetUnitIdByPosition(position) : CNorvastID();
        if (name && *name && !unit.IsEmpty()) VisitorChangeUnitName(unit, name, map, kVisitorApply);
        return true;
    });
}

bool DismissUnit(INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& holder) {
    return RunAsOneChange(map, [&] {
        const CNorUnitGroup* group = map ? GetUnitGroupOf(map, holder) : nullptr;
        // Membership is tested first so that the place passed to CheckDismissUnit is that of a
        // unit really in this group.
        if (!group || !group->HasUnit(unit)) return false;
        if (CheckDismissUnit(map, holder, group->GetUnitPosition(unit)) != 0) return false;
        return VisitorRmvUnitFromGroup(unit, holder, false, false, map, kVisitorApply);
    });
}

namespace {

// The places the arrangement gives the holder's group. -1 without a group or when some unit finds
// no place, 0 for a group of one unit (it stays as it is), 1 with `units` filled.
int GroupArrangementCompute(const INorvastObjectMap* map, const CNorvastID& holder, bool centreRows,
                            CNorvastID (&units)[CUnitPosValidator::kPlaceCount]) {
    const CNorUnitGroup* group = map ? GetUnitGroupOf(map, holder) : nullptr;
    if (!group) return -1;
    if (group->GetUnitCount() == 1) return 0;

    GroupArrangementList list;
    for (const CNorvastID& unit : group->GetUnits())
        GroupArrangementInsert(list, GroupArrangementMakeEntry(map, unit));

    CUnitPosValidator validator;
    // Runs parallel to the list by index, so the list must keep its order until all passes are
    // done.
    std::vector<bool> placed(list.size(), false);
    // Big units choose first and have no other row to fall back on: one left without a front place
    // makes the whole arrangement fail below.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].kind == 0)
            placed[i] = GroupArrangementPlace(validator, list[i].unit, kGroupArrangementFront, map);
    // Small melee units share what is left of the front. The pass ends at the first one without a
    // place, and the rest go to the next pass: of four such units alone in a group, three can take
    // 0, 2 and 4 and the weakest tries 1.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].kind != 1) continue;
        placed[i] = GroupArrangementPlace(validator, list[i].unit, kGroupArrangementFront, map);
        if (!placed[i]) break;
    }
    // The small units still waiting try the back row first and the front only when the back
    // refuses them.
    for (size_t i = 0; i < list.size(); ++i)
        if (!placed[i] && list[i].kind != 0)
            placed[i] = GroupArrangementPlace(validator, list[i].unit, kGroupArrangementBack, map) ||
                        GroupArrangementPlace(validator, list[i].unit, kGroupArrangementFront, map);
    // Writing the places of a group that leaves a unit out would lose that unit's place.
    for (bool done : placed)
        if (!done) return -1;

    if (centreRows) validator.ArrangeRows();
    for (int32_t place = 0; place < CUnitPosValidator::kPlaceCount; ++place)
        units[place] = validator.GetEntry(place).first;
    return 1;
}

} // namespace

bool ArrangeGroup(INorvastObjectMap* map, const CNorvastID& holder, bool centreRows) {
    return RunAsOneChange(map, [&] {
        CNorvastID units[CUnitPosValidator::kPlaceCount];
        const int computed = GroupArrangementCompute(map, holder, centreRows, units);
        // Maps the two early results to the answer: -1 gives false and 0, the group of one, gives
        // true without a write.
        if (computed <= 0) return computed == 0;
        return VisitorReOrderGroup(holder, units, map, kVisitorApply);
    });
}

bool IsGroupArranged(const INorvastObjectMap* map, const CNorvastID& holder, bool centreRows) {
    CNorvastID units[CUnitPosValidator::kPlaceCount];
    const int computed = GroupArrangementCompute(map, holder, centreRows, units);
    if (computed <= 0) return computed == 0;
    // Not null here: a positive result means the same lookup already succeeded.
    const CNorUnitGroup* group = GetUnitGroupOf(map, holder);
    for (int32_t place = 0; place < CUnitPosValidator::kPlaceCount; ++place)
        if (group->GetUnitIdByPosition(place) != units[place]) return false;
    return true;
}

bool ReinforceStackFromGarrison(INorvastObjectMap* map, const CNorvastID& stackId,
                                const CNorvastID& fortification) {
    return RunAsOneChange(map, [&] {
        const CNorStack* stack = map ? GetStack(map, stackId) : nullptr;
        const CFortification* city = map ? GetFortification(map, fortification) : nullptr;
        if (!stack || !city || stack->GetInside() != fortification) return false;

        // The leader is kept out of the list, and a place can be taken only from a unit found in
        // the list, so he is never exchanged. Garrison units join only when the visitor's check
        // lets them leave.
        GroupArrangementList list;
        for (const CNorvastID& unit : stack->GetGroup().GetUnits())
            if (unit != stack->GetLeader())
                GroupArrangementInsert(list, GroupArrangementMakeEntry(map, unit));
        for (const CNorvastID& unit : city->GetGroup().GetUnits())
            if (VisitorRmvUnitFromGroup(unit, fortification, false, false, map, kVisitorCheck))
                GroupArrangementInsert(list, GroupArrangementMakeEntry(map, unit));

        // Each promotion lands in front of the one before, so the last has first choice. With big
        // A 100, small melee B 80, archer C 60, side show D 50 and the order L_ASSIST, the list
        // ends as D 103, C 102, B 101, A 100.
        if (!GroupArrangementPromote(list, [](const GroupArrangementEntry& e) { return e.kind == 1; }))
            GroupArrangementPromote(list, [](const GroupArrangementEntry& e) { return e.kind == 0; });
        // The stack's own order counts unless it is L_NORMAL; then the AI order stands in for it.
        const LOrderCategory order =
            stack->GetOrder() == LOrderCategory::L_NORMAL ? stack->GetAiOrder() : stack->GetOrder();
        GroupArrangementPromote(list, [](const GroupArrangementEntry& e) { return e.rowClass == 1; });
        const int secondRow =
            order == LOrderCategory::L_ASSIST || order == LOrderCategory::L_DEFEND_CITY ? 0 : 3;
        GroupArrangementPromote(
            list, [secondRow](const GroupArrangementEntry& e) { return e.rowClass == secondRow; });

        // Arranged before the exchange so that the search for free and weakly held places starts
        // from the standard rows.
        ArrangeGroup(map, stackId, false);

        const CNorUnit* leader = GetUnit(map, stack->GetLeader());
        const IUsStackLeader* leaderView =
            leader ? QueryIUsStackLeader(static_cast<const IUsUnit*>(leader->GetType())) : nullptr;
        const bool plantsRods = leaderView && leaderView->HasAbility(LLeaderAbility::L_ROD);

        while (!list.empty()) {
            // An entry leaves the list when its turn comes, whether it was taken or already in the
            // stack. From then on it cannot be displaced, since only units still in the list can
            // be.
            const GroupArrangementEntry entry = list.front();
            list.erase(list.begin());
            if (plantsRods && entry.rowClass == 2) continue;
            // Re-read each time: the swaps change both groups.
            const CNorUnitGroup* own = GetUnitGroupOf(map, stackId);
            const CNorUnitGroup* garrison = GetUnitGroupOf(map, fortification);
            if (!own || !garrison || own->HasUnit(entry.unit)) continue;
            const int32_t from = garrison->GetUnitPosition(entry.unit);
            // The unit stands in neither group any more.
            if (from < 0) continue;
            auto swapAllowed = [&](int32_t to) {
                return VisitorSwapUnitPosition(from, fortification, to, stackId, map, kVisitorCheck);
            };
            const bool toFront = entry.kind != 2;
            const int32_t(&targets)[3] = toFront ? kGroupArrangementFront : kGroupArrangementBack;
            int32_t found = -1;
            for (int32_t place : targets)
                if (own->GetUnitIdByPosition(place).IsEmpty() && swapAllowed(place)) {
                    found = place;
                    break;
                }
            // No free place in its row: take one from a unit still in the list, which ranks no
            // higher than this entry. A unit sent to the garrison this way can come back when its
            // own turn comes.
            if (found < 0)
                for (int32_t place : targets) {
                    const CNorvastID held = own->GetUnitIdByPosition(place);
                    if (!held.IsEmpty() && GroupArrangementHasEntry(list, held) && swapAllowed(place)) {
                        found = place;
                        break;
                    }
                }
            // A unit of kind 2 may also push into the front, but only past a unit worth less than
            // half: at 100 it replaces one of 49, not one of 50.
            if (found < 0 && entry.kind == 2)
                for (int32_t place : kGroupArrangementFront) {
                    const GroupArrangementEntry* held =
                        GroupArrangementFind(list, own->GetUnitIdByPosition(place));
                    if (held && held->value * 2 < entry.value && swapAllowed(place)) {
                        found = place;
                        break;
                    }
                }
            if (found < 0) continue;
            VisitorSwapUnitPosition(from, fortification, found, stackId, map, kVisitorApply);
            // Rearranged after each swap, because the next entry looks for its place in the rows
            // as they stand then.
            ArrangeGroup(map, stackId, false);
        }
        // Centring is left to this last step, once the exchange is over.
        ArrangeGroup(map, fortification, true);
        ArrangeGroup(map, stackId, true);
        return true;
    });
}
