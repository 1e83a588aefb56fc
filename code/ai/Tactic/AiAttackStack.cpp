/*
 * Finds and weighs attacks on other stacks, both as free choice and under an order or guard duty.
 * Generate computes the acting stack's strengths once and creates an evaluation per visible
 * target; Evaluate calls Score, lets the derived RatioRule judge the odds and CreateAction choose
 * the move, then adds the candidate directly or offers it with support. AiAttackSupportStrength
 * and AiGuardsTreasure feed Score with the target's surroundings. Guarding takes a shorter way:
 * all its filtering happens in Generate, and its score is fixed.
 */
#include "ai/Tactic/AiAttackStack.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiApproach.h"
#include "ai/Tactic/AiAttackSupport.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiChangeOrder.h"
#include "ai/Tactic/CAiTactic.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/BattleStrength.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <algorithm>

namespace {

// 0 a neutral player's stack, 1 one led by a summoned unit, 2 any other.
int AttackStackClass(const INorvastObjectMap* map, const CNorvastID& target) {
    // The neutral test comes first, so a neutral stack led by a summoned unit still counts as 0. A
    // stack that no longer exists falls under 2.
    const CNorStack* stack = GetStack(map, target);
    if (!stack) return 2;
    if (IsNeutralPlayer(stack->GetOwner(), map)) return 0;
    return AiLeaderSummoned(map, target) ? 1 : 2;
}

double AttackDefenderStrength(const INorvastObjectMap* map, const CNorvastID& acting, const CNorvastID& target) {
    const CNorStack* attacker = GetStack(map, acting);
    const CNorStack* defender = GetStack(map, target);
    if (!attacker || !defender) return 0.0;
    // The defender's strength is computed against the attacker's number of units, taken as at
    // least 1 even for an empty group.
    const int attackers = std::max(1, int(attacker->GetGroup().GetUnits().size()));
    return GroupStrength(map, target, false, &defender->GetGroup(), attackers, nullptr, false, false);
}

// The generation all stack attacks share: one evaluation per listed visible enemy stack.
template <class Eval>
class CAiBasicAttackStackGoal : public IAiTacticActionComposed {
public:
    explicit CAiBasicAttackStackGoal(int kind) : m_kind(kind) {}
    int Kind() const override { return m_kind; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override {
        const CNorvastID& stackId = role.GetStackId();
        const CNorStack* stack = GetStack(map, stackId);
        // Generates is the hook through which a derived goal can refuse a stack altogether.
        if (!stack || !Generates(*stack) || !AiStackCanFight(map, stackId)) return;
        // Holds the acting stack's strength against one to six opposing units, worked out once
        // instead of for every target. Slot n - 1 belongs to n opponents, so Score reads slot 2
        // for a target of three units.
        std::array<double, 6> strengths{};
        for (int n = 1; n <= 6; ++n)
            strengths[size_t(n - 1)] = GroupStrength(map, stackId, true, &stack->GetGroup(), n, nullptr, false, false);
        if (std::unique_ptr<IAiTacticActionEval> extra = ExtraEvaluation(map, *stack, stackId))
            role.AddEvaluation(evals, std::move(extra));
        for (const CNorvastID& target : tactic.GetTargetFinder().Live(map, AiTargetFinder::kStacks)) {
            const CNorStack* other = GetStack(map, target);
            // An invisible stack gets no evaluation, so this goal cannot give away that it is
            // there.
            if (!other || other->IsInvisible()) continue;
            role.AddEvaluation(evals, std::make_unique<Eval>(stackId, role.IsRetried(), target,
                                                             AiStackCell(map, target), strengths));
        }
    }

protected:
    virtual bool Generates(const CNorStack&) const { return true; }
    // An evaluation added before the attacks; none but the party attack's has one.
    virtual std::unique_ptr<IAiTacticActionEval> ExtraEvaluation(const INorvastObjectMap*, const CNorStack&,
                                                                 const CNorvastID&) const {
        return nullptr;
    }

private:
    int m_kind;
};

// The attack on the stack an L_ATTACK_STACK order names; once that stack is gone the stack is
// given a freer order.
class CAiAttackPartyGoal : public CAiBasicAttackStackGoal<CAiAttackPartyActionEval> {
public:
    CAiAttackPartyGoal() : CAiBasicAttackStackGoal(kAiGoalAttackParty) {}

protected:
    std::unique_ptr<IAiTacticActionEval> ExtraEvaluation(const INorvastObjectMap* map, const CNorStack& stack,
                                                         const CNorvastID& stackId) const override {
        const AiOrder order = AiEffectiveOrder(stack);
        // Applies only when the named stack has left the map; while it exists the normal attacks
        // are generated instead.
        if (order.order != LOrderCategory::L_ATTACK_STACK || GetStack(map, order.target)) return nullptr;
        // The target has no position left, hence the cell outside the map.
        return std::make_unique<CAiChangeOrderEval>(kAiGoalAttackParty, stackId, order.target, CKyPoint(-1, -1));
    }
};

class CAiAttackStackRoamGoal : public CAiBasicAttackStackGoal<CAiAttackStackRoamActionEval> {
public:
    CAiAttackStackRoamGoal() : CAiBasicAttackStackGoal(28) {}

protected:
    // A stack inside a city generates no roaming attacks.
    bool Generates(const CNorStack& stack) const override { return !stack.IsInside(); }
};

// Walks over all stacks on the map instead of the target finder's list and applies its own filters
// for range, allegiance and terrain.
class CAiGuardGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 21; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal&) override {
        const CNorvastID& actingId = role.GetStackId();
        const CNorStack* acting = GetStack(map, actingId);
        const CGlobalData* globals = GlobalDataGet();
        const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
        if (!acting || !variables) return;
        // Integer division rounds down: a range of 5 gives a radius of 2.
        const int32_t radius = variables->GuardRange() / 2;
        const CKyPoint here = AiStackCell(map, actingId);
        const bool waterOnly = AiLeaderWaterOnly(map, actingId);
        const LRaceCategory actingRace = GetStackLeaderRace(map, acting);
        const CNorvastMap* grid = GetNorvastMap(map);
        for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
            const CNorvastID& id = *it.GetId();
            const CNorStack* other = GetStack(map, id);
            if (!other || id == actingId) continue;
            // Stacks ordered to stand are left alone even when they are in range.
            if (AiEffectiveOrder(*other).order == LOrderCategory::L_STAND) continue;
            const CKyPoint cell = AiStackCell(map, id);
            if (AiCellDistance(cell, here) > radius) continue;
            // Stacks of the guard's own subrace are spared, as are stacks inside a city.
            if (other->GetSubRace() == acting->GetSubRace() || other->IsInside()) continue;
            if (waterOnly) {
                LGroundCategory ground;
                // A guard bound to water takes only targets on water cells. If the ground cannot
                // be read the target is dropped.
                if (!grid || !grid->GetGround(ground, cell, map) || ground != LGroundCategory::L_WATER) continue;
            }
            if (other->IsInvisible() || ArePlayersAllied(map, acting->GetOwner(), other->GetOwner())) continue;
            // A leader of the guard's own race is spared as well, whoever owns the stack.
            if (GetStackLeaderRace(map, other) == actingRace) continue;
            role.AddEvaluation(evals, std::make_unique<CAiGuardActionEval>(actingId, id, cell));
        }
    }
};

} // namespace

std::unique_ptr<IAiTacticActionComposed> MakeAiAttackStackGoal() {
    return std::make_unique<CAiBasicAttackStackGoal<CAiAttackStackActionEval>>(3);
}
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackStackBezerkGoal() {
    return std::make_unique<CAiBasicAttackStackGoal<CAiAttackStackBezerkActionEval>>(25);
}
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackPartyGoal() {
    return std::make_unique<CAiAttackPartyGoal>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackStackRoamGoal() {
    return std::make_unique<CAiAttackStackRoamGoal>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiGuardGoal() {
    return std::make_unique<CAiGuardGoal>();
}

// Returns the summed strength of the stacks near the target, or 0 when the target is at least as
// strong as the strongest of them. A target of 50 beside 30 and 40 gives 0; beside 60 and 30 it
// gives 90. The target's own strength is not part of the sum.
double AiAttackSupportStrength(const INorvastObjectMap* map, const CNorvastID& acting,
                               const std::vector<CNorvastID>& listed, const CNorvastID& target) {
    const double own = AttackDefenderStrength(map, acting, target);
    const CKyPoint cell = AiStackCell(map, target);
    double largest = 0.0;
    double sum = 0.0;
    for (const CNorvastID& other : listed) {
        // Neutral and summoned neighbours do not count as support.
        if (other == target || !GetStack(map, other) || AttackStackClass(map, other) != 2) continue;
        const CKyPoint at = AiStackCell(map, other);
        // Near means at most 9 cells away on each axis, a square of 19 by 19 cells around the
        // target.
        if (std::abs(at.x - cell.x) > 9 || std::abs(at.y - cell.y) > 9) continue;
        const double strength = AttackDefenderStrength(map, acting, other);
        largest = std::max(largest, strength);
        sum += strength;
    }
    return own >= largest ? 0.0 : sum;
}

bool AiGuardsTreasure(const INorvastObjectMap* map, const CNorvastID& stackId) {
    const CNorStack* stack = GetStack(map, stackId);
    const CNorvastPlan* plan = GetNorvastPlan(map);
    const CNorvastMap* grid = GetNorvastMap(map);
    if (!stack || !plan) return false;
    const AiOrder order = AiEffectiveOrder(*stack);
    // The upper bounds are exclusive, so a rectangle with x1 equal to x2 holds no cells and finds
    // nothing.
    auto bagIn = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        for (int32_t y = y1; y < y2; ++y)
            for (int32_t x = x1; x < x2; ++x)
                if (!plan->GetObjectAt(CKyPoint(x, y), kIdTypeBag).IsEmpty()) return true;
        return false;
    };
    // A stack defending a location answers for that whole rectangle, however far away it stands
    // itself.
    if (order.order == LOrderCategory::L_DEFEND_LOCATION) {
        const CKyRect rect = GetLocationRect(map, order.target);
        return bagIn(rect.x1, rect.y1, rect.x2, rect.y2);
    }
    // These two orders count as not guarding treasure, even with a bag beside the stack.
    if (order.order == LOrderCategory::L_STAND || order.order == LOrderCategory::L_GUARD) return false;
    const int32_t side = grid ? grid->GetSide() : 0;
    const CKyPoint at = AiStackCell(map, stackId);
    // Covers 4 cells to each side, 9 by 9 in all; the 5 makes up for the exclusive bound. At the
    // map edge it is cut off, so x = 2 searches columns 0 to 6. Without a map grid the side is 0
    // and nothing is searched.
    return bagIn(std::max(0, at.x - 4), std::max(0, at.y - 4), std::min(side, at.x + 5), std::min(side, at.y + 5));
}

double CAiBasicAttackStackActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic,
                                            double& ratio, bool& strong) const {
    ratio = 0.0;
    strong = false;
    const CNorStack* acting = GetStack(map, m_stack);
    const CNorStack* target = GetStack(map, m_target);
    if (!acting || !target) return kAiNoScore;
    const int32_t turn = tactic.GetTurn();
    const AiOutcomeHistory& history = tactic.GetOutcomeHistory();
    // An attack refused this turn is not tried again in the same turn.
    if (history.Lookup(m_stack, m_target, m_cell, turn) == kAiStatusRefused) return kAiNoScore;

    const CNorvastID& owner = target->GetOwner();
    const int cls = AttackStackClass(map, m_target);
    const bool neutral = cls == 0;
    const CAiAttitudes* attitudes = AiStackAttitudes(map, m_stack);
    double score = 0.0;
    if (attitudes) {
        if (neutral) score = attitudes->GetInterestStacksNeutral();
        else if (IsHumanPlayer(owner, map)) score = attitudes->GetInterestStacksPlayer();
        else score = attitudes->GetInterestStacksAi();
    }
    // Unlike the city score, zero interest does not end the evaluation here, so influence alone
    // can carry it.
    score += tactic.GetInfluenceGrid().ValueAt(m_cell);
    const int32_t d = AiStackDistance(map, m_stack, m_cell);
    score -= 3.0 * d;
    // Near targets count double, with a shorter range for neutral ones. Interest 30, influence 5
    // and distance 4 give 23; a neutral target stays at that, any other rises to 46.
    if ((neutral && d < 3) || (!neutral && d < 7)) score *= 2.0;
    if (tactic.IsLeadingPlayer(owner)) score *= 1.5;
    const CAiBlockingStacks& blockers = tactic.GetBlockingStacks();
    // A blocking stack is worth more, and the top blocker most.
    if (blockers.CountFor(m_target) != 0) {
        score *= blockers.TopBlocker() == m_target ? 1.4 : 1.15;
    } else if (cls == 1) {
        // A stack led by a summoned unit is attacked only when it blocks something.
        return kAiNoScore;
    }
    if (target->IsInside() && !neutral) score *= 0.75;
    if (tactic.GetClaimedTargets().IsClaimedByOther(m_stack, m_target)) score *= 0.1;
    if (history.Lookup(m_stack, m_target, m_cell, turn) == kAiStatusRetreated) score *= 0.5;
    if (turn >= 1) {
        const int32_t previous = history.Lookup(m_stack, m_target, m_cell, turn - 1);
        // Last turn's result carries over: a retreat halves the score, while an attack still
        // running gains a quarter, which favours carrying it through over switching targets.
        if (previous == kAiStatusRetreated) score *= 0.5;
        else if (previous == kAiStatusRunning) score *= 1.25;
    }

    const std::vector<CNorvastID> listed = tactic.GetTargetFinder().Live(map, AiTargetFinder::kStacks);
    const double targetStrength = AttackDefenderStrength(map, m_stack, m_target);
    const double support = AiAttackSupportStrength(map, m_stack, listed, m_target);
    // Limited to 1 to 6 so that defenders - 1 stays inside the six precomputed strengths.
    const size_t defenders = std::clamp<size_t>(target->GetGroup().GetUnits().size(), 1, 6);
    // Strengths of both sides are matched to the other's unit count, and the help standing near
    // the target enters as support.
    ratio = std::clamp(GetWinChance(map, &target->GetGroup(), targetStrength, &acting->GetGroup(),
                                    m_strengths[defenders - 1], support),
                       0.0, 1.0);
    // For neutral targets the odds scale the score. For others they cost at most 10 points: a
    // ratio of 0.7 takes off 3, so a valuable enemy stays attractive even at poor odds.
    if (neutral) score *= ratio;
    else score -= (1.0 - ratio) * 10.0;

    score = RatioRule(map, score, ratio, strong);
    // A refusal must leave before the factors below are applied to it.
    if (!AiHasScore(score)) return score;
    if (neutral) {
        // A neutral stack beside treasure earns a bonus when victory is likely and near. Because
        // of the else, it is also exempt from the reduction below.
        if (AiGuardsTreasure(map, m_target)) {
            if (ratio > 0.9 && d < 10) score *= 1.3;
        } else if (ratio == 1.0 && AiCountArmyStacks(map, acting->GetOwner()) > 1) {
            score *= 0.75;
        }
    }
    return score;
}

void CAiBasicAttackStackActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                             IAiTacticInternal& tactic) {
    double ratio = 0.0;
    bool strong = false;
    const double score = Score(map, tactic, ratio, strong);
    // A score of exactly zero is dropped as well, which the party attack's RatioRule avoids by a
    // small addition.
    if (!AiHasScore(score) || score == 0.0) return;
    std::unique_ptr<IAiTacticAction> action = CreateAction(map, AiStackDistance(map, m_stack, m_cell), strong);
    if (!action) return;
    const CNorStack* acting = GetStack(map, m_stack);
    const CNorStack* target = GetStack(map, m_target);
    // Only the plain attack (3) and the party attack (27) can be offered with support, and only
    // under L_NORMAL for a player not of the neutral race.
    if ((action->Kind() == 3 || action->Kind() == 27) && acting && target &&
        !AiPlayerRaceNeutral(map, acting->GetOwner()) &&
        AiEffectiveOrder(*acting).order == LOrderCategory::L_NORMAL) {
        AiAttackOffer offer;
        offer.score = score;
        offer.strong = strong;
        offer.ratio = ratio;
        const auto& enemies = tactic.GetEnemyStacks().GetStacks();
        // True when the target is in the tactic's list of enemy stacks and belongs to a human
        // player.
        offer.humanStrongest = std::find(enemies.begin(), enemies.end(), m_target) != enemies.end() &&
                               IsHumanPlayer(target->GetOwner(), map);
        // Ownership of the action passes on here, so it must not be used afterwards.
        OfferStackAttackWithSupport(candidates, map, tactic, std::move(action), offer);
        return;
    }
    candidates.AddCandidate(std::move(action), score);
}

double CAiAttackStackActionEval::RatioRule(const INorvastObjectMap* map, double score, double ratio,
                                           bool& strong) const {
    const CNorStack* acting = GetStack(map, m_stack);
    const CNorStack* target = GetStack(map, m_target);
    // A neutral attacker has one fixed limit and no weak fallback: below 0.7 it does not attack at
    // all.
    if (acting && IsNeutralPlayer(acting->GetOwner(), map)) {
        if (ratio < 0.7) return kAiNoScore;
        strong = true;
        return score;
    }
    // The bar depends on who owns the target. A ratio of 0.55 is enough against a human player,
    // but is weak against others, and a target of the neutral race needs 0.7.
    double threshold = 0.6;
    const CNorvastID owner = target ? target->GetOwner() : CNorvastID();
    if (IsHumanPlayer(owner, map)) threshold = 0.5;
    else if (AiPlayerRaceNeutral(map, owner)) threshold = 0.7;
    if (ratio >= threshold) {
        strong = true;
        return score;
    }
    // A weak attack keeps a hundredth of its score and leaves strong false, so CreateAction
    // decides whether anything comes of it.
    return score * 0.01;
}

std::unique_ptr<IAiTacticAction> CAiAttackStackActionEval::CreateAction(const INorvastObjectMap* map,
                                                                        int32_t distance, bool strong) const {
    if (strong) return std::make_unique<CAiAttackStackAction>(Kind(), m_stack, m_target, m_cell, false, 0);
    // On a first attempt weak odds produce nothing; the retried role may wait or close in.
    if (!m_retried) return nullptr;
    int32_t reach = 10;
    if (GetFogAt(map, AiStackOwner(map, m_stack), m_cell)) {
        const IUsStackLeader* leader = QueryIUsStackLeader(AiLeaderType(map, m_stack));
        reach = leader ? leader->GetScout() : 0;
    }
    // With a reach of 4 a target 3 cells away makes the stack wait, while one 6 cells away is
    // approached with a stop 4 cells short.
    if (distance <= reach) return std::make_unique<CAiAttackStackAction>(Kind(), m_stack, m_target, m_cell, true, 0);
    return std::make_unique<CAiAttackStackAction>(Kind(), m_stack, m_target, m_cell, false, reach);
}

double CAiAttackStackBezerkActionEval::RatioRule(const INorvastObjectMap*, double score, double ratio,
                                                 bool& strong) const {
    // Only a hopeless battle holds the reckless stack back.
    if (ratio == 0.0) return kAiNoScore;
    strong = true;
    return score;
}

std::unique_ptr<IAiTacticAction> CAiAttackStackBezerkActionEval::CreateAction(const INorvastObjectMap*, int32_t,
                                                                              bool) const {
    // The wait flag is false and the stop distance 0, so the stack walks all the way.
    return std::make_unique<CAiAttackStackAction>(25, m_stack, m_target, m_cell, false, 0);
}

double CAiAttackStackRoamActionEval::RatioRule(const INorvastObjectMap*, double score, double ratio,
                                               bool& strong) const {
    // Below the limit nothing is left to fall back on, so every roaming action that gets created
    // is a full attack.
    if (ratio < 0.7) return kAiNoScore;
    strong = true;
    return score;
}

std::unique_ptr<IAiTacticAction> CAiAttackStackRoamActionEval::CreateAction(const INorvastObjectMap*, int32_t,
                                                                            bool) const {
    return std::make_unique<CAiAttackStackAction>(28, m_stack, m_target, m_cell, false, 0);
}

// The order decides, not the odds, so strong is set for any ratio. The 0.0001 lifts a score of
// exactly zero, which Evaluate would otherwise drop.
double CAiAttackPartyActionEval::RatioRule(const INorvastObjectMap*, double score, double, bool& strong) const {
    strong = true;
    return AiHasScore(score) ? score + 0.0001 : score;
}

std::unique_ptr<IAiTacticAction> CAiAttackPartyActionEval::CreateAction(const INorvastObjectMap* map, int32_t,
                                                                        bool) const {
    // The kind 27 given here is what later lets Evaluate offer this attack with support.
    return MakeApproachAction(map, nullptr, m_stack, m_target, m_cell, 27, 0);
}

void CAiGuardActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap*, IAiTacticInternal&) {
    // No win chance is examined: whatever passed the filters in Generate is worth a flat 150, so
    // near and far targets within the radius rank alike.
    candidates.AddCandidate(std::make_unique<CAiBasicAttackStackAction>(21, m_stack, m_target, m_cell, 1, 0), 150.0);
}
