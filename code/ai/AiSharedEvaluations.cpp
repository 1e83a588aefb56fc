/*
 * Decides whether a computer player's stack may attack and what support goes first, and supplies
 * the measures behind that decision. PlanAttackSupport compares the strength ratio with a
 * threshold, then tries one spell, then assisting stacks, and finally falls back on the stack's
 * order and a lower threshold. The spell branch gets its level range from AiSpellPlan, which rests
 * on AiStrengthClass, and drops spells that AiSpellWorks rejects. The wound and city functions
 * stand apart from this path and work straight from the map.
 */
#include "ai/AiSharedEvaluations.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiStackList.h"
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TStrategicSpell.h"
#include "Rules/StrategicSpellRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupHolders.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A spell that passed the filters, with the place it would be cast on. The spell pointer is not
// owned and is set for each collected candidate, so later steps use it without a check.
struct AiSpellCandidate {
    const TStrategicSpell* spell = nullptr;
    CNorvastID id;
    CNorvastID target;
    CKyPoint cell;
};

// The stack outside any fortification.
bool AiStandsOutside(const CNorStack* stack) {
    return stack && !stack->IsInside();
}

// The owner of a target stack or fortification; null for other targets.
const CNorPlayer* AiTargetOwner(const INorvastObjectMap* map, const CNorvastID& target) {
    if (target.GetType() == kIdTypeStack) {
        const CNorStack* stack = GetStack(map, target);
        return stack ? GetPlayer(map, stack->GetOwner()) : nullptr;
    }
    const CFortification* fortification = GetFortification(map, target);
    return fortification ? GetPlayer(map, fortification->GetOwner()) : nullptr;
}

bool AiImmune(const LImmuneCat& immunity) {
    return !(immunity == LImmuneCat::L_NOTIMMUNE);
}

// Where the spell would go: the attacked target for an attack or a summon (a summon on a free cell
// near the target cell), the own stack for a lowering or boosting spell. False when it has none.
bool AiSpellTarget(INorvastObjectMap* map, const AiSupportRequest& request, const TStrategicSpell& spell,
                   CNorvastID& target, CKyPoint& cell) {
    const LSpellCategory& category = spell.GetCategory();
    if (category == LSpellCategory::L_ATTACK) {
        target = request.target;
        cell = request.targetCell;
        return true;
    }
    if (category == LSpellCategory::L_SUMMON) {
        target = request.target;
        cell = FindCellForNewStack(map, spell.GetUnitId(), request.targetCell);
        // A negative coordinate stands for no cell found, and the summon is then dropped.
        return cell.x >= 0 && cell.y >= 0;
    }
    if (category == LSpellCategory::L_LOWER || category == LSpellCategory::L_BOOST) {
        // The own stack becomes the target here, so the later AiSpellWorks call looks at the
        // caster's side and not at the enemy.
        target = request.ownStack;
        cell = GetStackPosition(map, request.ownStack);
        return true;
    }
    return false;
}

// Walks the player's known spells and keeps those that pass each filter, in the order they are
// known. The level bounds are inclusive. The target is worked out before the last two checks
// because both depend on it.
std::vector<AiSpellCandidate>
AiCollectSpellCandidates(INorvastObjectMap* map, const AiSupportRequest& request, const CNorPlayer& player,
                         const std::vector<const LSpellCategory*>& wanted, int32_t lowest, int32_t highest) {
    std::vector<AiSpellCandidate> candidates;
    const CPlayerKnownSpells* known = GetKnownSpells(&player, map);
    if (!known) return candidates;
    for (auto it = known->Begin(); it != known->End(); ++it) {
        const TStrategicSpell* spell = FindSpell(*it);
        if (!spell) continue;
        const LSpellCategory& category = spell->GetCategory();
        if (std::none_of(wanted.begin(), wanted.end(),
                         [&](const LSpellCategory* w) { return *w == category; }))
            continue;
        // A support record names a single target and cell, and only spells without a radius or
        // whole-map effect stay in.
        if (spell->IsWholeMap() || spell->HasAreaRadius()) continue;
        if (category == LSpellCategory::L_SUMMON) {
            const IUsUnit* unit = FindGlobalUnitType(spell->GetUnitId());
            // A summon needs a known unit type that is not an illusion.
            if (!unit || CastToIUsIllusion(unit)) continue;
        }
        if (spell->GetLevel() < lowest || spell->GetLevel() > highest) continue;
        AiSpellCandidate candidate{spell, *it, CNorvastID(), CKyPoint(-1, -1)};
        if (!AiSpellTarget(map, request, *spell, candidate.target, candidate.cell)) continue;
        if (!AiSpellWorks(map, candidate.target, *it)) continue;
        // Only a result of 0 lets the spell through. The request's castOption is handed on, so the
        // same spell can pass for one request and fail for another.
        if (CheckCastSpell(map, *it, player.GetId(), candidate.cell, request.castOption, false, false) != 0)
            continue;
        candidates.push_back(candidate);
    }
    return candidates;
}

// Adds one spell record and returns true, or leaves the list untouched and returns false. The
// caller relies on that to try assistants next.
bool AiPlanSpell(INorvastObjectMap* map, const AiSupportRequest& request, const CNorStack& own,
                 const CNorPlayer& player, bool human, std::vector<AiSupportRecord>& support) {
    const CNorStack* targetStack =
        request.target.GetType() == kIdTypeStack ? GetStack(map, request.target) : nullptr;
    const bool attackWanted = AiStandsOutside(targetStack);
    std::vector<const LSpellCategory*> wanted;
    // A ratio of 0.65, or any ratio with flagB off, opens the wide choice. A ratio of 0.5 with
    // flagB on leaves attack spells only, and nothing at all when the target is a fortification or
    // a stack inside one.
    if (request.ratio >= 0.6 || !request.flagB) {
        if (attackWanted) wanted.push_back(&LSpellCategory::L_ATTACK);
        wanted.push_back(&LSpellCategory::L_SUMMON);
        if (AiStandsOutside(&own) && request.flagA) {
            wanted.push_back(&LSpellCategory::L_LOWER);
            wanted.push_back(&LSpellCategory::L_BOOST);
        }
    } else if (attackWanted) {
        wanted.push_back(&LSpellCategory::L_ATTACK);
    }
    if (wanted.empty()) return false;
    const AiSpellLevels levels = AiSpellPlan(map, request.target, false);
    // Class 1 has a count of 2, so request counts 0 and 1 go on and 2 stops here. Against a human
    // owner the count is ignored.
    if (levels.count <= request.count && !human) return false;

    std::vector<AiSpellCandidate> candidates =
        AiCollectSpellCandidates(map, request, player, wanted, levels.lowest, levels.highest);
    // The fallback looks below the planned levels: class 3 plans levels 3 to 4, so attack spells
    // of levels 1 and 2 are tried. Class 1 starts at level 1 and has nothing lower.
    if (candidates.empty() && levels.lowest > 1 && request.flagA)
        candidates =
            AiCollectSpellCandidates(map, request, player, {&LSpellCategory::L_ATTACK}, 1, levels.lowest - 1);
    if (candidates.empty()) return false;

    std::vector<const LSpellCategory*> categories;
    for (const AiSpellCandidate& candidate : candidates) {
        const LSpellCategory& category = candidate.spell->GetCategory();
        if (std::none_of(categories.begin(), categories.end(),
                         [&](const LSpellCategory* c) { return *c == category; }))
            categories.push_back(&category);
    }
    // The draw is over categories, not spells: with four attack spells and one summon, the summon
    // is one choice of two. The list is not empty, since at least one candidate exists.
    const LSpellCategory& chosen = *categories[BattleRandomUniform(uint32_t(categories.size()))];
    std::erase_if(candidates, [&](const AiSpellCandidate& c) { return !(c.spell->GetCategory() == chosen); });
    // Starting from 0 is enough because both searches have a lowest level of at least 1. At least
    // one candidate therefore survives the next erase, and the second draw has something to pick
    // from.
    int32_t top = 0;
    for (const AiSpellCandidate& candidate : candidates)
        top = std::max(top, candidate.spell->GetLevel());
    std::erase_if(candidates, [&](const AiSpellCandidate& c) { return c.spell->GetLevel() != top; });
    const AiSpellCandidate& pick = candidates[BattleRandomUniform(uint32_t(candidates.size()))];
    support.push_back({pick.id, pick.target, pick.cell});
    return true;
}

// Collects the stacks that can still move, share the own stack's subrace and have an effective
// order to assist it. Returns whether the list holds anything, which relies on the caller passing
// it in empty.
bool AiPlanAssistants(const INorvastObjectMap* map, const AiSupportRequest& request, const CNorStack& own,
                      std::vector<AiSupportRecord>& support) {
    using Ranked = std::pair<CNorvastID, double>;
    // Stacks led by a noble go into the first group and are listed before all others, whatever
    // their strength: a noble's stack of strength 50 precedes another of 200.
    std::vector<Ranked> groups[2];
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (!stack || stack->GetMove() <= 0 || stack->GetSubRace() != own.GetSubRace()) continue;
        const AiOrder order = AiEffectiveOrder(*stack);
        if (!(order.order == LOrderCategory::L_ASSIST) || order.target != request.ownStack) continue;
        const CNorUnit* leader = GetUnit(map, stack->GetLeader());
        if (!leader || CastToIUsSummon(leader->GetType())) continue;
        const int group = CastToIUsNoble(leader->GetType()) ? 0 : 1;
        groups[group].emplace_back(*it.GetId(), AiStackStrength(map, *it.GetId()));
    }
    for (std::vector<Ranked>& group : groups) {
        std::sort(group.begin(), group.end(), [](const Ranked& a, const Ranked& b) {
            if (a.second != b.second) return a.second > b.second;
            // Equal strengths fall back to the raw id, so the order does not depend on how the map
            // is walked.
            return a.first.GetRaw() < b.first.GetRaw();
        });
        for (const Ranked& assistant : group)
            support.push_back({assistant.first, request.target, request.targetCell});
    }
    return !support.empty();
}

} // namespace

// A diagonal step counts as one: from (2, 3) to (5, 4) the distance is 3.
int32_t AiCellDistance(const CKyPoint& a, const CKyPoint& b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// The steps run from the cheapest answer to the last resort, and the first one that settles the
// matter returns. A true result with an empty list means attack without support.
bool PlanAttackSupport(INorvastObjectMap* map, const AiSupportRequest& request,
                       std::vector<AiSupportRecord>& support) {
    support.clear();
    const CNorStack* own = map ? GetStack(map, request.ownStack) : nullptr;
    if (!own) return false;
    const CNorPlayer* targetOwner = AiTargetOwner(map, request.target);
    const bool human = targetOwner && targetOwner->IsHuman();
    const bool neutralTarget = targetOwner && IsNeutralRace(targetOwner->GetRaceCategory());
    // At a ratio of 0.72 a computer player's stack is attacked straight away, while a human or
    // neutral target needs 0.75 and goes on to the support search. A target without an owner uses
    // 0.7.
    if (request.ratio >= (human || neutralTarget ? 0.75 : 0.7)) return true;

    const CNorUnitGroup* group = GetUnitGroupOf(map, request.target);
    const bool ownNeutral = IsNeutralPlayer(own->GetOwner(), map);
    // Neutral attackers get no support, and neither does an attack on a target without units.
    if (!ownNeutral && group && group->GetUnitCount() > 0) {
        const CNorPlayer* player = GetPlayer(map, own->GetOwner());
        // A planned spell ends the search, so the list never mixes a spell with assistants.
        if (player && !player->IsCaptured() && AiPlanSpell(map, request, *own, *player, human, support))
            return true;
        if (AiPlanAssistants(map, request, *own, support)) return true;
    }
    if (request.direct && !ownNeutral) return true;
    const AiOrder order = AiEffectiveOrder(*own);
    // A stack under any other order attacks only if that order is to attack a stack; the ratio no
    // longer matters then.
    if (!(order.order == LOrderCategory::L_NORMAL)) return order.order == LOrderCategory::L_ATTACK_STACK;
    // At 0.65 the attack goes ahead against a human or another computer player, but not against a
    // neutral target.
    return request.ratio >= (!human && neutralTarget ? 0.7 : 0.6);
}

int32_t AiStrengthClass(const INorvastObjectMap* map, const CNorvastID& holder) {
    const CNorUnitGroup* group = map ? GetUnitGroupOf(map, holder) : nullptr;
    if (!group || group->GetUnitCount() == 0) return 1;
    int64_t sum = 0;
    for (const CNorvastID& unit : group->GetUnits())
        if (const IUsSoldier* soldier = GetUnitSoldier(map, unit)) sum += soldier->GetXpKilled();
    // The division drops the fraction: two units with 131 together have a mean of 65 and stay in
    // class 2. Units without soldier data add nothing to the sum but still count in the divisor.
    const int64_t mean = sum / group->GetUnitCount();
    if (mean <= 25) return 1;
    if (mean <= 65) return 2;
    if (mean <= 125) return 3;
    if (mean <= 210) return 4;
    return 5;
}

AiSpellLevels AiSpellPlan(const INorvastObjectMap* map, const CNorvastID& target, bool earlyClass) {
    // Each row holds the count, the lowest and the highest level, and the row is the class less 1.
    // AiStrengthClass must therefore stay within 1 to 5.
    static constexpr AiSpellLevels kPlans[5] = {{2, 1, 2}, {2, 2, 3}, {2, 3, 4}, {3, 3, 5}, {3, 4, 99}};
    const int32_t strengthClass = AiStrengthClass(map, target);
    AiSpellLevels plan = kPlans[strengthClass - 1];
    // The other classes already start at level 2 or above. With earlyClass, class 1 takes level 2
    // only.
    if (strengthClass == 1 && earlyClass) plan.lowest = 2;
    return plan;
}

bool AiSpellWorks(const INorvastObjectMap* map, const CNorvastID& target, const CNorvastID& spellId) {
    const TStrategicSpell* spell = FindSpell(spellId);
    const CNorUnitGroup* group = map ? GetUnitGroupOf(map, target) : nullptr;
    if (!spell || !group || group->GetUnitCount() == 0) return false;
    const LAttackSource* source = nullptr;
    const LAttackClass* attackClass = nullptr;
    if (spell->GetCategory() == LSpellCategory::L_ATTACK) {
        source = spell->GetDamageSource();
    } else if (spell->GetCategory() == LSpellCategory::L_SUMMON) {
        const IUsSoldier* summoned = QueryIUsSoldier(FindGlobalUnitType(spell->GetUnitId()));
        const IAttack* attack = summoned ? summoned->GetAttack() : nullptr;
        if (attack) {
            source = &attack->GetAttackSource();
            attackClass = &attack->GetAttackClass();
        }
    } else {
        // Other categories skip the immunity count, but the checks for a known spell and a group
        // with units have already been applied.
        return true;
    }
    int32_t immune = 0;
    for (const CNorvastID& unit : group->GetUnits()) {
        const IUsSoldier* soldier = GetUnitSoldier(map, unit);
        if (!soldier) continue;
        if (source && AiImmune(soldier->GetImmunityBySource(*source)))
            ++immune;
        else if (attackClass && AiImmune(soldier->GetImmunityByClass(*attackClass)))
            ++immune;
    }
    // Exactly half is too many: two immune units of four give 0.5 and fail, one of four gives 0.25
    // and passes.
    return double(immune) / double(group->GetUnitCount()) < 0.5;
}

double StackDamage(const INorvastObjectMap* map, const CNorvastID& stackId) {
    const CNorStack* stack = map ? GetStack(map, stackId) : nullptr;
    if (!stack) return 0.0;
    double damage = 0.0;
    for (const CNorvastID& unitId : stack->GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, unitId);
        const IUsSoldier* soldier = unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
        // The full value comes from the unit's type, whereas WorstWoundRatio uses the unit's own
        // maximum. A type with 100 points and a unit at 70 add 30.
        if (soldier) damage += double(soldier->GetHitPoints()) - double(unit->GetHitPoints());
    }
    return damage;
}

double WorstWoundRatio(const INorvastObjectMap* map, const CNorvastID& stackId) {
    const CNorStack* stack = map ? GetStack(map, stackId) : nullptr;
    if (!stack) return 0.0;
    const CNorUnitGroup& group = stack->GetGroup();
    double worst = 0.0;
    for (const CNorvastID& unitId : group.GetUnits()) {
        const CNorUnit* unit = GetUnit(map, unitId);
        const int32_t most = unit ? unit->GetHitPointMax() : 0;
        // Skips missing units and keeps the division below from dividing by zero.
        if (most <= 0) continue;
        double ratio = 1.0 - double(unit->GetHitPoints()) / double(most);
        const int32_t place = group.GetUnitPosition(unitId);
        // A unit at 40 of 100 in place 2 has a ratio of 0.6, raised to 0.99 when places 0 and 4
        // are empty. At exactly half the ratio stays 0.5.
        if (ratio > 0.5 && (place == 0 || place == 2 || place == 4)) {
            bool alone = true;
            for (int32_t other : {0, 2, 4})
                if (other != place && !group.GetUnitIdByPosition(other).IsEmpty()) alone = false;
            if (alone) ratio = 0.99;
        }
        worst = std::max(worst, ratio);
    }
    return worst;
}

std::vector<std::pair<CNorvastID, bool>> OwnCitiesByCapitalDistance(const INorvastObjectMap* map,
                                                                    const CNorvastID& player) {
    std::vector<std::pair<CNorvastID, bool>> cities;
    if (!map) return cities;
    const CFortification* capital = GetPlayer(map, player) ? GetPlayerCapital(player, map) : nullptr;
    CKyPoint centre;
    // Without a centre every distance below is 0, and the sort then leaves the map order as it is.
    const bool hasCentre = capital && GetFortificationEntrance(capital->GetId(), map, centre);
    std::vector<std::pair<CNorvastID, int32_t>> found;
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        if (!fortification || fortification == capital || fortification->GetOwner() != player) continue;
        CKyPoint entrance;
        GetFortificationEntrance(*it.GetId(), map, entrance);
        found.emplace_back(*it.GetId(), hasCentre ? AiCellDistance(entrance, centre) : 0);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    // The sort runs from near to far, so it is read backwards. Distances 3, 8 and 5 come out as 8,
    // 5, 3, and the size test flags the first two because it is evaluated before the new pair is
    // added.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        cities.emplace_back(it->first, cities.size() < 2);
    return cities;
}
