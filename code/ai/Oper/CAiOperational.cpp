/*
 * Runs one computer player's spell casting and city defence as a small state machine: BeginTurn
 * picks the first state, each Think works through one state and sets the next, and IsDone reports
 * the end. The passes are free functions that know the layer only through IAiOperationalInternal,
 * which hands them the player's id and the server actions. They read the map directly but change
 * it through those actions. Threats near fortifications and crystals both end in AiCastSpells,
 * which picks and casts. Because an act can remove objects, the passes keep ids and look the
 * objects up again before use.
 */
#include "ai/Oper/CAiOperational.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/IAiServerActions.h"
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TStrategicSpell.h"
#include "Rules/StrategicSpellRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/StackPlaceVisitors.h"

#include <algorithm>

namespace {

// A spell the player may cast at the target, with the cell its rules were asked about.
struct OperSpell {
    CNorvastID id;
    // Borrowed from FindSpell, not owned. Entries are added only after the null check, so later
    // steps read it without testing.
    const TStrategicSpell* spell = nullptr;
    // Decides two things later: summons are cast after the other spells, and only they pass an
    // attack order for the new stack.
    bool summon = false;
};

// Null when the leader's id finds no unit, so callers must test the result before using it.
const IUsUnit* OperLeaderType(const INorvastObjectMap* map, const CNorStack& stack) {
    const CNorUnit* leader = GetUnit(map, stack.GetLeader());
    return leader ? leader->GetType() : nullptr;
}

// Stacks of other players, unallied with the player, whose own order is L_NORMAL and whose leader
// passes the test; in map order.
template <class LeaderTest>
std::vector<CNorvastID> OperHostileStacks(const INorvastObjectMap* map, const CNorvastID& player,
                                          LeaderTest test) {
    // Ids rather than pointers, because the callers cast spells while walking this list and a
    // listed stack may be gone by its turn; they ask GetStack again for that reason.
    std::vector<CNorvastID> found;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        // A stack the player cannot see is no threat it knows of.
        if (!stack || stack->GetOwner() == player || stack->IsInvisible() ||
            !(stack->GetOrder() == LOrderCategory::L_NORMAL))
            continue;
        const IUsUnit* leader = OperLeaderType(map, *stack);
        if (!leader || !test(*leader) || ArePlayersAllied(map, player, stack->GetOwner())) continue;
        found.push_back(*it.GetId());
    }
    return found;
}

// The ids of every object of the type, taken before any spell changes the map.
std::vector<CNorvastID> OperObjects(const INorvastObjectMap* map, int type) {
    // Iterating the map directly while casting would walk a collection that the casts can alter.
    // An id may be stale when it is reached, so callers look it up and skip a null.
    std::vector<CNorvastID> ids;
    for (iterator_omap it(map, type); !it.IsEnd(); it.Next())
        ids.push_back(*it.GetId());
    return ids;
}

} // namespace

// Only the turn number is kept; the state is left alone until BeginTurn sets it.
void CAiOperational::PrepareTurn(int32_t turn, bool, bool) {
    m_turn = turn;
}

void CAiOperational::BeginTurn(int32_t turn) {
    m_turn = turn;
    const CNorPlayer* player = m_context.map ? GetPlayer(m_context.map, m_context.player) : nullptr;
    // Without a map the player is null and the state becomes kStart, not kDone; the kStart step of
    // Think then ends the layer.
    m_state = player && player->IsCaptured() ? kDone : kStart;
}

// The passes run in a fixed order, each state naming its successor, and any unexpected state falls
// through to kDone so the layer cannot hang.
bool CAiOperational::Think() {
    INorvastObjectMap* map = m_context.map;
    static const std::vector<CNorvastID> kNone;
    // The static empty list stands in when the context has no stack list, so the passes need no
    // null test. These may refer to the live lists, which is why the passes that cast copy them
    // first.
    const std::vector<CNorvastID>& free = m_context.freeStacks ? m_context.freeStacks->GetStacks() : kNone;
    const std::vector<CNorvastID>& enemies =
        m_context.enemyStacks ? m_context.enemyStacks->GetStacks() : kNone;
    switch (m_state) {
    case kStart:
        // This is the one place where a null map or a neutral player is turned away, before any
        // pass runs.
        if (!map || IsNeutralPlayer(m_context.player, map))
            m_state = kDone;
        else
            m_state = m_mode == 1 ? kHealOnly : kHeal;
        break;
    case kHeal:
        AiHealWeakStacks(map, *this, free);
        m_state = kDefenders;
        break;
    case kDefenders:
        AiAssignCityDefenders(map, *this);
        m_state = kThreats;
        break;
    case kThreats:
        // Fortifications are served before crystals within the same step, so the crystal pass sees
        // the map as the first casts left it.
        AiDefendFortifications(map, *this, enemies, m_turn);
        AiDefendCrystals(map, *this, m_turn);
        m_state = kDone;
        break;
    case kHealOnly:
        AiHealWeakStacks(map, *this, free);
        m_state = kDone;
        break;
    default:
        m_state = kDone;
        break;
    }
    // True even on the step that reaches kDone, so a caller must ask IsDone to know when to stop.
    return true;
}

// Compares averages, not single units: one badly hurt unit among healthy ones need not make the
// stack weak. Both divisions round down, so a stack slightly above half can still count: two units
// with 101 of 200 hit points give 50 <= 100 / 2, which is weak.
bool AiStackIsWeak(const INorvastObjectMap* map, const CNorvastID& stackId) {
    const CNorStack* stack = map ? GetStack(map, stackId) : nullptr;
    if (!stack) return false;
    int64_t hp = 0;
    int64_t most = 0;
    int64_t n = 0;
    for (const CNorvastID& unitId : stack->GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, unitId);
        // An id without a unit adds nothing to the sums or to the count, so it does not drag the
        // averages down.
        if (!unit) continue;
        hp += unit->GetHitPoints();
        most += unit->GetHitPointMax();
        ++n;
    }
    // The averages divide by the unit count: an empty group has none and is not weak.
    if (n == 0) return false;
    return hp / n <= (most / n) / 2;
}

void AiHealWeakStacks(INorvastObjectMap* map, IAiOperationalInternal& layer,
                      const std::vector<CNorvastID>& free) {
    const CNorvastID player = *layer.GetPlayerId();
    const CNorPlayer* owner = map ? GetPlayer(map, player) : nullptr;
    const CPlayerKnownSpells* known = owner ? GetKnownSpells(owner, map) : nullptr;
    if (!known) return;
    // A copy: a cast may rebuild the list.
    const std::vector<CNorvastID> stacks = free;
    for (const CNorvastID& stackId : stacks) {
        const CNorStack* stack = GetStack(map, stackId);
        if (!stack || stack->IsInside() || !AiStackIsWeak(map, stackId)) continue;
        // The strength class caps the spell level, so a weaker stack is not given a heal above its
        // class.
        const int32_t limit = AiStrengthClass(map, stackId);
        const CKyPoint cell = GetStackPosition(map, stackId);
        std::vector<std::pair<CNorvastID, int32_t>> heals;
        for (auto it = known->Begin(); it != known->End(); ++it) {
            const TStrategicSpell* spell = FindSpell(*it);
            if (!spell || spell->GetLevel() > limit || !(spell->GetCategory() == LSpellCategory::L_HEAL))
                continue;
            if (spell->IsWholeMap() || spell->HasAreaRadius()) continue;
            // Zero means the rules allow the cast; any other answer drops the spell.
            if (CheckCastSpell(map, *it, player, cell, false, false, false) != 0) continue;
            heals.emplace_back(*it, spell->GetLevel());
        }
        if (heals.empty()) continue;
        // Ascending and stable, so the last entry has the highest level, and among equals it is
        // the one that comes last in the known spells. Levels 1, 2, 2 pick the third.
        std::stable_sort(heals.begin(), heals.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        // At most one heal per stack. The spell bank may not pay for it, unlike the casts of
        // AiCastSpells.
        layer.GetServerActions().SpellCast(player, heals.back().first, cell, false, false,
                                           LOrderCategory::L_NORMAL, CNorvastID());
    }
}

// Collects the defenders that may be moved, hands them out greedily in the order of the city list,
// then releases those left over. With cities A, B, C and free stacks s1, s2 at distances 9 and 4
// from A, s2 goes to A, s1 to B, and the loop ends before C.
void AiAssignCityDefenders(INorvastObjectMap* map, IAiOperationalInternal& layer) {
    const CNorvastID player = *layer.GetPlayerId();
    if (!map || !GetPlayer(map, player)) return;
    const std::vector<std::pair<CNorvastID, bool>> forts = OwnCitiesByCapitalDistance(map, player);
    // An empty target, a lost city and a city without the flag all answer false, which puts the
    // stack back in the pool.
    auto guardedWell = [&](const CNorvastID& target) {
        if (target.IsEmpty()) return false;
        const CFortification* fortification = GetFortification(map, target);
        if (!fortification || fortification->GetOwner() != player) return false;
        // Only the two farthest keep their defenders; the capital is not in the list at all.
        return std::any_of(forts.begin(), forts.end(),
                           [&](const auto& f) { return f.first == target && f.second; });
    };
    std::vector<CNorvastID> free;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (!stack || stack->GetOwner() != player) continue;
        // The effective order is asked for, not the stack's own order alone, since defenders are
        // posted below through the AI order.
        const AiOrder order = AiEffectiveOrder(*stack);
        if (order.order == LOrderCategory::L_DEFEND_CITY && !guardedWell(order.target))
            free.push_back(*it.GetId());
    }
    if (free.empty()) return;
    IAiServerActions& actions = layer.GetServerActions();
    for (const auto& fort : forts) {
        if (free.empty()) break;
        CKyPoint entrance;
        GetFortificationEntrance(fort.first, map, entrance);
        size_t nearest = 0;
        // The first stack is the starting best, which needs a non-empty pool; the check at the top
        // of the loop ensures it. The strict comparison below leaves ties to the stack that comes
        // first in map order.
        int32_t best = AiCellDistance(GetStackPosition(map, free[0]), entrance);
        for (size_t i = 1; i < free.size(); ++i) {
            const int32_t d = AiCellDistance(GetStackPosition(map, free[i]), entrance);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        const CNorvastID defender = free[nearest];
        // Taken out of the pool so that it is neither posted twice nor released by the last loop.
        free.erase(free.begin() + std::ptrdiff_t(nearest));
        actions.StackChangeOrder(defender, true, LOrderCategory::L_DEFEND_CITY, fort.first);
    }
    // Kept as the game has it: a defender the scenario posted itself is freed the same way.
    for (const CNorvastID& stack : free)
        actions.StackChangeOrder(stack, false, LOrderCategory::L_NORMAL, CNorvastID());
}

void AiDefendFortifications(INorvastObjectMap* map, IAiOperationalInternal& layer,
                            const std::vector<CNorvastID>& enemies, int32_t turn) {
    const CNorvastID player = *layer.GetPlayerId();
    if (!map) return;
    const std::vector<CNorvastID> thieves = OperHostileStacks(
        map, player, [](const IUsUnit& leader) { return CastToIUsNoble(&leader) != nullptr; });
    // Both lists must be empty to leave early, since thieves are answered even when no enemy stack
    // is listed.
    if (thieves.empty() && enemies.empty()) return;
    // Copies: a spell that destroys a stack rebuilds the player's lists.
    const std::vector<CNorvastID> listed = enemies;
    for (const CNorvastID& fortId : OperObjects(map, CFortification::kType)) {
        const CFortification* fortification = GetFortification(map, fortId);
        // A fortification with a visiting stack gets no spells.
        if (!fortification || fortification->GetOwner() != player ||
            !fortification->GetVisitingStack().IsEmpty())
            continue;
        CKyPoint entrance;
        if (!GetFortificationEntrance(fortId, map, entrance)) continue;
        for (const CNorvastID& enemy : listed) {
            const CNorStack* stack = GetStack(map, enemy);
            // Exactly 7 cells is still near. A stack close to two fortifications is answered once
            // for each.
            if (!stack || stack->IsInvisible() || AiCellDistance(GetStackPosition(map, enemy), entrance) > 7)
                continue;
            AiThreatSpells(map, layer, enemy, turn);
        }
        for (const CNorvastID& thief : thieves) {
            if (!GetStack(map, thief)) continue;
            const CKyPoint at = GetStackPosition(map, thief);
            if (AiCellDistance(at, entrance) > 5) continue;
            // Thieves are met with one summon of level 1 or 2. If none can be cast, AiCastSpells
            // falls back to a level 2 attack spell.
            AiCastSpells(map, layer, thief, at, 1, {{&LSpellCategory::L_SUMMON, 1, 2}}, false);
        }
    }
}

void AiDefendCrystals(INorvastObjectMap* map, IAiOperationalInternal& layer, int32_t turn) {
    const CNorvastID player = *layer.GetPlayerId();
    const CNorPlayer* owner = map ? GetPlayer(map, player) : nullptr;
    if (!owner) return;
    const std::vector<CNorvastID> planters = OperHostileStacks(map, player, [](const IUsUnit& leader) {
        const IUsStackLeader* stackLeader = QueryIUsStackLeader(&leader);
        return stackLeader && stackLeader->HasAbility(LLeaderAbility::L_ROD);
    });
    if (planters.empty()) return;
    const CNorvastMap* grid = GetNorvastMap(map);
    if (!grid) return;
    // The crystal's owner is not asked: the terrain under it, compared with that of the player's
    // race, decides whether it is worth defending.
    const LTerrainCategory home = RaceToTerrainCategory(owner->GetRaceCategory());
    for (const CNorvastID& crystalId : OperObjects(map, CNorCrystal::kType)) {
        const CNorCrystal* crystal = GetCrystal(map, crystalId);
        if (!crystal) continue;
        const CKyPoint cell = crystal->GetPosition();
        LGroundCategory ground;
        LTerrainCategory terrain;
        if (!grid->GetGround(ground, cell, map) || !grid->GetTerrain(terrain, cell, map)) continue;
        if (!(ground == LGroundCategory::L_PLAIN || ground == LGroundCategory::L_FOREST) ||
            !(terrain == home))
            continue;
        for (const CNorvastID& planter : planters) {
            if (!GetStack(map, planter)) continue;
            const CKyPoint at = GetStackPosition(map, planter);
            if (AiCellDistance(at, cell) > 5) continue;
            // A planter below strength class 2 gets a single summon of level 2 or 3; a stronger
            // one gets the full threat answer, which grows with the turn.
            if (AiStrengthClass(map, planter) < 2)
                AiCastSpells(map, layer, planter, at, 1, {{&LSpellCategory::L_SUMMON, 2, 3}}, false);
            else
                AiThreatSpells(map, layer, planter, turn);
        }
    }
}

AiSpellLevels AiThreatLevels(const INorvastObjectMap* map, const CNorvastID& stack, int32_t turn) {
    AiSpellLevels levels = AiSpellPlan(map, stack, true);
    // The bounds are inclusive: turn 10 gives 1 and turn 11 gives 2.
    const int32_t floor = turn <= 10 ? 1 : turn <= 20 ? 2 : turn <= 40 ? 3 : 4;
    levels.lowest = std::max(levels.lowest, floor);
    // Raising the floor can push lowest past highest, and no spell would match such a range. On
    // turn 25 a plan of 1 to 2 becomes 3 to 3. The count stays as planned.
    levels.highest = std::max(levels.highest, levels.lowest);
    return levels;
}

void AiThreatSpells(INorvastObjectMap* map, IAiOperationalInternal& layer, const CNorvastID& stack,
                    int32_t turn) {
    const AiSpellLevels levels = AiThreatLevels(map, stack, turn);
    AiCastSpells(map, layer, stack, GetStackPosition(map, stack), levels.count,
                 {{&LSpellCategory::L_ATTACK, levels.lowest, levels.highest},
                  {&LSpellCategory::L_SUMMON, levels.lowest, levels.highest}},
                 false);
}

void AiCastSpells(INorvastObjectMap* map, IAiOperationalInternal& layer, const CNorvastID& target,
                  const CKyPoint& position, int32_t count, const std::vector<AiSpellRequest>& requests,
                  bool retry) {
    const CNorvastID player = *layer.GetPlayerId();
    const CNorPlayer* owner = map ? GetPlayer(map, player) : nullptr;
    const CPlayerKnownSpells* known = owner ? GetKnownSpells(owner, map) : nullptr;
    // An empty request list must stop here, because its size is used below as the range of a draw
    // and as a divisor.
    if (!known || requests.empty()) return;

    std::vector<OperSpell> candidates;
    // The random start changes which category enters the candidate list first, and the trimming
    // further down depends on that order.
    const size_t start = BattleRandomUniform(uint32_t(requests.size()));
    for (size_t step = 0; step < requests.size(); ++step) {
        const AiSpellRequest& request = requests[(start + step) % requests.size()];
        for (auto it = known->Begin(); it != known->End(); ++it) {
            const TStrategicSpell* spell = FindSpell(*it);
            if (!spell || !(spell->GetCategory() == *request.category)) continue;
            if (spell->IsWholeMap() || spell->HasAreaRadius()) continue;
            const bool summon = spell->GetCategory() == LSpellCategory::L_SUMMON;
            if (summon) {
                // A summon naming a unit type the global data lacks is passed over.
                const IUsUnit* unit = FindGlobalUnitType(spell->GetUnitId());
                if (!unit || CastToIUsIllusion(unit)) continue;
            }
            if (spell->GetLevel() < request.lowest || spell->GetLevel() > request.highest) continue;
            if (!AiSpellWorks(map, target, *it)) continue;
            // A summon is checked at a cell found for its new stack, any other spell at the
            // target's own position.
            const CKyPoint cell = summon ? FindCellForNewStack(map, spell->GetUnitId(), position) : position;
            if (CheckCastSpell(map, *it, player, cell, true, false, false) != 0) continue;
            candidates.push_back({*it, spell, summon});
        }
    }

    if (candidates.empty()) {
        // The fallback below calls this function again with `retry` set, so this return limits the
        // recursion to one level.
        if (retry) return;
        // Attack requests starting at 4 give a fallback range of 2 to 3; without an attack request
        // above 2 the range stays 2 to 2.
        int32_t highest = 2;
        for (const AiSpellRequest& request : requests)
            if (*request.category == LSpellCategory::L_ATTACK && request.lowest > 2)
                highest = request.lowest - 1;
        AiCastSpells(map, layer, target, position, 1, {{&LSpellCategory::L_ATTACK, 2, highest}}, true);
        return;
    }

    int32_t top = 0;
    for (const OperSpell& candidate : candidates)
        top = std::max(top, candidate.spell->GetLevel());
    // Trims only while there are more candidates than `count`, and never touches the top level.
    // For count 2, levels 1, 3, 2, 3 lose the 1, then the 2, leaving 3, 3. More than `count` may
    // remain when they share the top level. After an erase the next entry slides into place, so
    // the index stays.
    for (size_t i = 0; i < candidates.size() && candidates.size() > size_t(std::max(count, 0));) {
        if (candidates[i].spell->GetLevel() < top)
            candidates.erase(candidates.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    // Adding one guarantees at least one cast, even for a count of zero or less, and the minimum
    // keeps resize from growing the list.
    const size_t n =
        std::min<size_t>(BattleRandomUniform(uint32_t(std::max(count, 1))) + 1, candidates.size());
    // Mixes the list before it is cut to n, so the draw and not the order of the known spells
    // decides which candidates remain.
    for (size_t i = 1; i < candidates.size(); ++i)
        std::swap(candidates[i], candidates[BattleRandomUniform(uint32_t(i))]);
    candidates.resize(n);
    // Attack spells go before summons, so they strike before a new stack is sent at the target;
    // the stable sort keeps the drawn order within each group.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const OperSpell& a, const OperSpell& b) { return !a.summon && b.summon; });

    IAiServerActions& actions = layer.GetServerActions();
    // The answers are not read, so a refused cast does not stop the ones after it.
    for (const OperSpell& candidate : candidates) {
        if (candidate.summon)
            actions.SpellCast(player, candidate.id, position, true, true, LOrderCategory::L_ATTACK_STACK,
                              target);
        else
            actions.SpellCast(player, candidate.id, position, true, false, LOrderCategory::L_NORMAL,
                              CNorvastID());
    }
}
