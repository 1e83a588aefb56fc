/*
 * Builds the short lists of nearby targets for one stack. Run gathers the facts about the moving
 * stack once, then for each kind scans the map's objects through that kind's filter, sorts what is
 * left by straight-line distance, drops what lies in the capitals' zone and copies the first
 * entries that are not excluded. The guard and alliance caches belong to the mover record and end
 * with the run, whereas the lists and the excluded set stay in the finder between runs.
 */
#include "ai/AiTargetFinder.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiSharedEvaluations.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/ScenIdTypes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The cell is kept beside the id so that the zone test in Run needs no second lookup of the
// object.
struct FinderEntry {
    CNorvastID id;
    CKyPoint cell;
};
// The candidates by distance, equal distances in the order they were met: filled unsorted, then
// stably sorted once (a tree per candidate cost more than the whole scan).
using FinderScratch = std::vector<std::pair<double, FinderEntry>>;

// What the filters need to know of the stack being run.
// A stack that may guard a city: read once per run, not once per city. Whether its leader moves on
// water only is read when the stack stands where it would matter.
struct FinderGuard {
    const CNorStack* stack;
    CKyPoint cell;
};
// Whether the mover's owner is allied with another player, looked up once per run and player.
struct FinderAlliance {
    CNorvastID player;
    bool allied;
};

// Run fills this once and hands it to the filters by const reference; the caches are mutable so
// that a filter can still fill them on demand.
struct FinderMover {
    const INorvastObjectMap* map = nullptr;
    CNorvastID id;
    const CNorStack* stack = nullptr;
    CKyPoint position;
    bool waterOnly = false;
    CNorvastID orderTarget;
    // The mover's own sub-race, looked up once per run rather than once per candidate.
    const CNorSubRace* ownSubRace = nullptr;
    // The stacks, in map order; filled on first use.
    mutable std::vector<FinderGuard> guards;
    // A flag of its own, because an empty guard list is also a valid result and must not start the
    // scan again.
    mutable bool guardsRead = false;
    mutable std::vector<FinderAlliance> alliances;
};

// ArePlayersAllied(mover's owner, player); the map does not change during a run.
bool FinderAllied(const FinderMover& mover, const CNorvastID& player) {
    // A linear search is enough, since the list gets one entry per distinct player asked about.
    for (const FinderAlliance& known : mover.alliances)
        if (known.player == player) return known.allied;
    const bool allied = ArePlayersAllied(mover.map, mover.stack->GetOwner(), player);
    mover.alliances.push_back({player, allied});
    return allied;
}

const IUsUnit* FinderLeaderType(const INorvastObjectMap* map, const CNorStack& stack) {
    const CNorUnit* leader = GetUnit(map, stack.GetLeader());
    return leader ? leader->GetType() : nullptr;
}

bool FinderOnWater(const INorvastObjectMap* map, const CKyPoint& cell) {
    const CNorvastMap* grid = GetNorvastMap(map);
    LGroundCategory ground;
    // The ground is read only after GetGround succeeded. A failed read counts as not water, so a
    // mover bound to water passes such a cell over.
    return grid && grid->GetGround(ground, cell, map) && ground == LGroundCategory::L_WATER;
}

const CNorSubRace* FinderSubRace(const INorvastObjectMap* map, const CNorvastID& id) {
    return id.IsEmpty() ? nullptr : dynamic_cast<const CNorSubRace*>(map->FindObject(id));
}

bool FinderNeutralCategory(const CNorSubRace* subRace) {
    // A missing sub-race counts as not neutral, so a mover whose own sub-race cannot be found
    // still treats an equal sub-race id as its own people.
    return subRace && subRace->GetCategory() == LSubRaceCategory::L_NEUTRAL;
}

// The enemy stack rules from the sub-races on: the same people only for a neutral mover, owners not
// allied, the candidate visible.
bool FinderEnemyOwnerRules(const FinderMover& mover, const CNorStack& other) {
    // The candidate's own field first: the other rules look objects up.
    if (other.IsInvisible()) return false;
    const CNorSubRace* own = mover.ownSubRace;
    if (other.GetSubRace() == mover.stack->GetSubRace() && !FinderNeutralCategory(own)) return false;
    const CNorSubRace* theirs = FinderSubRace(mover.map, other.GetSubRace());
    // Two different sub-race ids may share a category and are then one people as well. If either
    // object is missing, this test is skipped and the alliance alone decides.
    if (own && theirs && own->GetCategory() == theirs->GetCategory() && !FinderNeutralCategory(own))
        return false;
    return !FinderAllied(mover, other.GetOwner());
}

bool FinderEnemyStack(const FinderMover& mover, const CNorvastID& id, const CNorStack& other) {
    if (id == mover.id) return false;
    // The restriction works one way: a mover that is not bound to water still gets stacks standing
    // on water.
    if (mover.waterOnly && !FinderOnWater(mover.map, GetStackPosition(mover.map, id))) return false;
    return FinderEnemyOwnerRules(mover, other);
}

const std::vector<FinderGuard>& FinderGuards(const FinderMover& mover) {
    if (!mover.guardsRead) {
        mover.guardsRead = true;
        for (iterator_omap it(mover.map, CNorStack::kType); !it.IsEnd(); it.Next()) {
            if (const CNorStack* guard = GetStack(mover.map, *it.GetId()))
                mover.guards.push_back({guard, GetStackPosition(mover.map, *it.GetId())});
        }
    }
    return mover.guards;
}

// A stack of the city's people near its entrance that would meet the mover first; none led by a unit
// that moves on water only.
bool FinderGuarded(const FinderMover& mover, const CFortification& city, const CKyPoint& entrance) {
    // The mover cannot be taken for a guard here, because FinderFortification has already turned
    // down cities of the mover's own sub-race. A guard at distance 3 still counts, one at 4 does
    // not.
    for (const FinderGuard& guard : FinderGuards(mover)) {
        if (guard.stack->GetSubRace() != city.GetSubRace() || AiCellDistance(guard.cell, entrance) > 3)
            continue;
        const IUsSoldier* soldier = QueryIUsSoldier(FinderLeaderType(mover.map, *guard.stack));
        if (soldier && soldier->IsWaterOnly()) continue;
        // The guard must itself pass the enemy rules, so an invisible stack or one of an allied
        // owner does not keep the mover from the city.
        if (FinderEnemyOwnerRules(mover, *guard.stack)) return true;
    }
    return false;
}

bool FinderFortification(const FinderMover& mover, const CFortification& city, const CKyPoint& entrance) {
    if (city.GetSubRace() == mover.stack->GetSubRace() || FinderAllied(mover, city.GetOwner())) return false;
    // Empty means without a visiting stack; units in the city's own group are not looked at.
    const bool empty = city.GetVisitingStack().IsEmpty();
    if (empty) {
        const IUsUnit* leader = FinderLeaderType(mover.map, *mover.stack);
        // A stack led by a summon or a noble is offered only cities that hold a visiting stack.
        if (leader && (CastToIUsSummon(leader) || CastToIUsNoble(leader))) return false;
    }
    if (city.GetCategory() == LFortCategory::L_CAPITAL) {
        const CNorPlayer* owner = GetPlayer(mover.map, city.GetOwner());
        if (owner && owner->IsCaptured()) return false;
    }
    if (IsVillageInRiot(&city)) return false;
    // The guard test comes last because its first use scans every stack of the map. It applies
    // only to cities without a visitor whose owner is not neutral; a city with a visitor, or a
    // neutral one, is kept whatever stands nearby.
    return !(empty && !IsNeutralPlayer(city.GetOwner(), mover.map) && FinderGuarded(mover, city, entrance));
}

bool FinderCrystal(const FinderMover& mover, const CKyPoint& cell) {
    const CNorvastMap* grid = GetNorvastMap(mover.map);
    LTerrainCategory terrain;
    if (!grid || !grid->GetTerrain(terrain, cell, mover.map)) return false;
    const CNorPlayer* owner = GetPlayer(mover.map, mover.stack->GetOwner());
    // The terrain under the crystal decides: terrain of the mover's own race means there is
    // nothing to gain there.
    if (owner && RaceToTerrainCategory(owner->GetRaceCategory()) == terrain) return false;
    const CNorPlayer* native = FindPlayerByRace(TerrainToRaceCategory(terrain), mover.map);
    // Terrain of an allied player's race is left out too. When no player of that race is found,
    // the crystal stays a candidate.
    return !native || !ArePlayersAllied(mover.map, native->GetId(), mover.stack->GetOwner());
}

double FinderDistance(const CKyPoint& a, const CKyPoint& b) {
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    return std::sqrt(dx * dx + dy * dy);
}

void FinderCollect(const FinderMover& mover, int kind, FinderScratch& scratch) {
    const INorvastObjectMap* map = mover.map;
    const auto add = [&](const CNorvastID& id, const CKyPoint& cell, bool orderTarget) {
        // The target of the stack's order is entered at distance 0, ahead of everything at a
        // positive distance. It must still pass its filter, and the zone and the exclusions apply
        // to it later as to the others. Only stacks and fortifications use this.
        scratch.emplace_back(orderTarget ? 0.0 : FinderDistance(mover.position, cell), FinderEntry{id, cell});
    };
    switch (kind) {
    case AiTargetFinder::kStacks:
        for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
            const CNorStack* other = GetStack(map, *it.GetId());
            if (other && FinderEnemyStack(mover, *it.GetId(), *other))
                add(*it.GetId(), GetStackPosition(map, *it.GetId()), *it.GetId() == mover.orderTarget);
        }
        break;
    case AiTargetFinder::kFortifications:
        for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
            const CFortification* city = GetFortification(map, *it.GetId());
            if (!city) continue;
            const CKyPoint entrance = MapElementLastCell(*city);
            if (FinderFortification(mover, *city, entrance))
                add(*it.GetId(), entrance, *it.GetId() == mover.orderTarget);
        }
        break;
    case AiTargetFinder::kSites:
        // Sites have no filter of their own: each one found on the map is a candidate.
        for (iterator_omap it(map, CNorSite::kType); !it.IsEnd(); it.Next())
            if (const CNorSite* site = GetSite(map, *it.GetId()))
                add(*it.GetId(), MapElementLastCell(*site), false);
        break;
    case AiTargetFinder::kRuins:
        for (iterator_omap it(map, CNorRuin::kType); !it.IsEnd(); it.Next()) {
            const CNorRuin* ruin = GetRuin(map, *it.GetId());
            // A ruin that already names a looter is left out.
            if (ruin && ruin->GetLooter().IsEmpty()) add(*it.GetId(), MapElementLastCell(*ruin), false);
        }
        break;
    case AiTargetFinder::kBags:
        for (iterator_omap it(map, CNorBag::kType); !it.IsEnd(); it.Next()) {
            const CNorBag* bag = GetBag(map, *it.GetId());
            if (bag && (!mover.waterOnly || FinderOnWater(map, bag->GetPosition())))
                add(*it.GetId(), bag->GetPosition(), false);
        }
        break;
    case AiTargetFinder::kCrystals:
        for (iterator_omap it(map, CNorCrystal::kType); !it.IsEnd(); it.Next()) {
            const CNorCrystal* crystal = GetCrystal(map, *it.GetId());
            if (crystal && FinderCrystal(mover, crystal->GetPosition()))
                add(*it.GetId(), crystal->GetPosition(), false);
        }
        break;
    default:
        break;
    }
}

bool FinderHasRod(const INorvastObjectMap* map, const CNorStack& stack) {
    const IUsStackLeader* leader = QueryIUsStackLeader(FinderLeaderType(map, stack));
    return leader && leader->HasAbility(LLeaderAbility::L_ROD);
}

int32_t FinderZone(const INorvastObjectMap* map, bool strongest) {
    const CNorvastMap* grid = GetNorvastMap(map);
    const CScenarioInfo* info = GetScenarioInfo(map);
    // Radius 0 stands for no zone, and Run then skips the capital test altogether.
    if (!strongest || !grid || !info) return 0;
    return AiTargetZoneRadius(grid->GetSide(), info->GetCurrentTurn().Get());
}

// Every other non-neutral player's capital entrance.
std::vector<CKyPoint> FinderCapitals(const INorvastObjectMap* map, const CNorvastID& owner) {
    std::vector<CKyPoint> capitals;
    for (iterator_omap it(map, CNorPlayer::kType); !it.IsEnd(); it.Next()) {
        // Alliances are not asked about, so the capitals of allied players make a zone as well.
        if (*it.GetId() == owner || IsNeutralPlayer(*it.GetId(), map)) continue;
        if (const CFortification* capital = GetPlayerCapital(*it.GetId(), map))
            capitals.push_back(MapElementLastCell(*capital));
    }
    return capitals;
}

} // namespace

int32_t AiTargetZoneRadius(int32_t side, int32_t turn) {
    // The integer division moves the limit in steps of 24 cells. A side of 96 gives 10 * 2 + 11 =
    // 31, so the radius is 48 up to turn 30 and 0 from turn 31; sides 48 to 71 all share the limit
    // 11.
    return turn < 10 * ((side - 48) / 24) + 11 ? side / 2 : 0;
}

bool AiTargetFinder::Run(const INorvastObjectMap* map, const CNorvastID& stackId, bool strongest,
                         const std::set<CNorvastID>& objectives) {
    const CNorStack* stack = map ? GetStack(map, stackId) : nullptr;
    if (!stack) {
        Clear();
        return true;
    }
    FinderMover mover;
    mover.map = map;
    mover.id = stackId;
    mover.stack = stack;
    mover.position = GetStackPosition(map, stackId);
    // Exclusions belong to one stack on one cell, so a single step brings every excluded target
    // back. The comparison has to come before the two members are overwritten below.
    if (stackId != m_stack || !(mover.position == m_position)) m_excluded.clear();
    m_stack = stackId;
    m_position = mover.position;
    const IUsSoldier* soldier = QueryIUsSoldier(FinderLeaderType(map, *stack));
    mover.waterOnly = soldier && soldier->IsWaterOnly();
    mover.orderTarget = AiEffectiveOrder(*stack).target;
    mover.ownSubRace = FinderSubRace(map, stack->GetSubRace());
    const std::vector<CKyPoint> capitals = FinderCapitals(map, stack->GetOwner());
    const int32_t zone = FinderZone(map, strongest);
    const bool rod = FinderHasRod(map, *stack);

    FinderScratch scratch;
    for (int kind = 0; kind < kKindCount; ++kind) {
        std::vector<CNorvastID>& list = m_lists[size_t(kind)];
        // Cleared before the rod test, so that a stack without the ability does not inherit the
        // crystals listed for an earlier one.
        list.clear();
        if (kind == kCrystals && !rod) continue;
        scratch.clear();
        FinderCollect(mover, kind, scratch);
        std::stable_sort(scratch.begin(), scratch.end(),
                         [](const FinderScratch::value_type& a, const FinderScratch::value_type& b) {
                             return a.first < b.first;
                         });
        // Entries in the zone go before the counting, so targets farther away can take their
        // places.
        if (zone > 0)
            std::erase_if(scratch, [&](const FinderScratch::value_type& entry) {
                return objectives.count(entry.second.id) == 0 &&
                       std::any_of(capitals.begin(), capitals.end(), [&](const CKyPoint& capital) {
                           return AiCellDistance(entry.second.cell, capital) <= zone;
                       });
            });
        int counted = 0;
        for (const auto& entry : scratch) {
            if (m_excluded.count(entry.second.id)) continue;
            list.push_back(entry.second.id);
            // With A, objective O, B, C and D in order of distance, the list becomes A, O, B, C: O
            // does not raise the count, and C brings it to 3 and ends the loop. An objective
            // behind the third ordinary target is therefore not reached.
            if (objectives.count(entry.second.id) == 0 && ++counted == 3) break;
        }
    }
    return true;
}

std::vector<CNorvastID> AiTargetFinder::Live(const INorvastObjectMap* map, int kind) const {
    std::vector<CNorvastID> live;
    // List checks its index, so a kind outside the six throws std::out_of_range, even without a
    // map. The nearest-first order is kept.
    for (const CNorvastID& id : List(kind))
        if (map && map->FindObject(id)) live.push_back(id);
    return live;
}

// This adds to the excluded set only. Lists already built keep the ids, and the change shows at
// the next Run of the same stack from the same cell.
void AiTargetFinder::ExcludeObjectsAt(const INorvastObjectMap* map, const CKyPoint& cell) {
    const CNorvastPlan* plan = map ? GetNorvastPlan(map) : nullptr;
    KyVector<CNorvastID> elements;
    if (!plan || !plan->GetObjectsAt(elements, cell)) return;
    for (const CNorvastID& id : elements) {
        const int type = id.GetType();
        // These are the id types behind the six list kinds, so a new kind needs its type here too;
        // other objects on the cell are passed over.
        if (type == kIdTypeFortification || type == kIdTypeStack || type == kIdTypeBag ||
            type == kIdTypeSite || type == kIdTypeRuin || type == kIdTypeCrystal)
            m_excluded.insert(id);
    }
}

void AiTargetFinder::Clear() {
    for (std::vector<CNorvastID>& list : m_lists)
        list.clear();
    // The last run's stack and cell are kept, so ids excluded after a Clear still count when that
    // stack is run again from there.
    m_excluded.clear();
}
