/*
 * Finds and weighs attacks on fortifications and rods. A goal's Generate gives the role one
 * evaluation per possible target; Evaluate later scores it and, if a score remains, builds an
 * action for the candidate list. For cities the shared Score combines interest, influence,
 * distance, win chance and past outcomes, while the derived class decides in RatioRule whether the
 * odds suffice and in CreateAction how to act on them. Returning kAiNoScore at any point drops the
 * target.
 */
#include "ai/Tactic/AiAttackCity.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/Tactic/AiAttackSupport.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiChangeOrder.h"
#include "ai/Tactic/CAiTactic.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/BattleStrength.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/UnitGroupHolders.h"

#include <algorithm>

namespace {

// A stack led by a summoned unit or an illusion: the summoned stacks' role.
bool CityActingSummoned(const INorvastObjectMap* map, const CNorvastID& stack) {
    // A stack without a leader type counts as not summoned.
    const IUsUnit* type = AiLeaderType(map, stack);
    if (!type) return false;
    const LUnitCategory& category = type->GetCategory();
    return category == LUnitCategory::L_SUMMON || category == LUnitCategory::L_ILLUSION;
}

// Eval is the evaluation to create per city, which lets the plain, reckless and roaming goals
// share one Generate. They differ here only in kind and in whether a stack standing inside is
// refused.
template <class Eval>
class CAiBasicAttackCityGoal : public IAiTacticActionComposed {
public:
    CAiBasicAttackCityGoal(int kind, bool roam) : m_kind(kind), m_roam(roam) {}
    int Kind() const override { return m_kind; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override {
        const CNorvastID& stackId = role.GetStackId();
        const CNorStack* stack = GetStack(map, stackId);
        if (!stack || (m_roam && stack->IsInside())) return;
        // These conditions concern the acting stack alone, so they are settled before the loop
        // over the cities.
        if (AiLeaderWaterOnly(map, stackId) || !AiStackCanFight(map, stackId)) return;
        for (const CNorvastID& id : tactic.GetTargetFinder().Live(map, AiTargetFinder::kFortifications)) {
            const CFortification* city = GetFortification(map, id);
            // A city with a visiting stack is passed over here; the stack attacks accept targets
            // that stand inside.
            if (!city || !city->GetVisitingStack().IsEmpty()) continue;
            // The last cell is the entrance, and the evaluation measures its distances to it.
            role.AddEvaluation(evals, std::make_unique<Eval>(stackId, role.IsRetried(), id, MapElementLastCell(*city)));
        }
    }

private:
    int m_kind;
    bool m_roam;
};

class CAiAttackRodGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 12; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override {
        const CNorvastID& stackId = role.GetStackId();
        const CNorStack* stack = GetStack(map, stackId);
        if (!stack || !stack->IsLeaderAlive()) return;
        // The finder's last list, the crystals, are the rod-planting spots.
        if (!tactic.GetTargetFinder().List(AiTargetFinder::kCrystals).empty()) return;
        bool any = false;
        for (iterator_omap it(map, CNorRod::kType); !it.IsEnd(); it.Next()) {
            const CNorRod* rod = GetRod(map, *it.GetId());
            // Only the same owner is skipped here; rods of allies are turned down later by Score.
            if (!rod || rod->GetOwner() == stack->GetOwner()) continue;
            role.AddEvaluation(evals, std::make_unique<CAiAttackRodActionEval>(stackId, *it.GetId(), rod->GetPosition()));
            any = true;
        }
        // Without a rod to break the stack is given a freer order.
        if (!any)
            role.AddEvaluation(evals, std::make_unique<CAiChangeOrderEval>(kAiGoalAttackRod, stackId, CNorvastID(),
                                                                           AiStackCell(map, stackId)));
    }
};

} // namespace

std::unique_ptr<IAiTacticActionComposed> MakeAiAttackCityGoal() {
    return std::make_unique<CAiBasicAttackCityGoal<CAiAttackCityActionEval>>(2, false);
}
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackCityBezerkGoal() {
    return std::make_unique<CAiBasicAttackCityGoal<CAiAttackCityBezerkActionEval>>(26, false);
}
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackCityRoamGoal() {
    return std::make_unique<CAiBasicAttackCityGoal<CAiAttackCityRoamActionEval>>(29, true);
}
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackRodGoal() {
    return std::make_unique<CAiAttackRodGoal>();
}

// A score of 100 becomes 80 at distance 1, 48 at distance 3 and 16 at distance 5. Even at distance
// 0 the factor is 0.96, so a positive score is always lowered.
double AiSummonedCityScore(double score, double distance) {
    if (!AiHasScore(score) || distance > 5) return kAiNoScore;
    return (6.0 - distance) * score * 0.16;
}

double CAiBasicAttackCityActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic, double& ratio,
                                           bool& strong) const {
    // Cleared first so that the caller reads defined values after every early return.
    ratio = 0.0;
    strong = false;
    const CNorStack* acting = GetStack(map, m_stack);
    const CFortification* city = GetFortification(map, m_target);
    if (!acting || !city) return kAiNoScore;
    const CNorvastID& owner = city->GetOwner();
    if (ArePlayersAllied(map, acting->GetOwner(), owner)) return kAiNoScore;
    const CAiAttitudes* attitudes = AiStackAttitudes(map, m_stack);
    double score = 0.0;
    if (attitudes) {
        if (IsNeutralPlayer(owner, map)) score = attitudes->GetInterestCitiesNeutral();
        else if (IsHumanPlayer(owner, map)) score = attitudes->GetInterestCitiesPlayer();
        else score = attitudes->GetInterestCitiesAi();
    }
    // Without attitudes, or with no interest in this kind of owner, the attack ends here, before
    // influence could lift the score.
    if (score == 0.0) return kAiNoScore;
    // The highest influence on any cell of the city's footprint counts. Starting from 0 means that
    // negative influence is ignored rather than subtracted.
    int32_t influence = 0;
    const CKyPoint& at = city->GetPosition();
    const CKyPoint& size = city->GetSize();
    for (int32_t y = at.y; y < at.y + size.y; ++y)
        for (int32_t x = at.x; x < at.x + size.x; ++x)
            influence = std::max(influence, tactic.GetInfluenceGrid().ValueAt(CKyPoint(x, y)));
    // An interest of 20 with an influence of 15 gives 55.
    if (influence > 0) score = 2.0 * score + influence;
    const double d = AiStackDistance(map, m_stack, m_cell);
    // Each cell of distance costs 3, so 55 at distance 5 falls to 40.
    score -= 3.0 * d;
    // A city with neither visitor nor living garrison is worth double when near. The factor works
    // on the value left after the distance cost: 40 becomes 80.
    if (city->GetVisitingStack().IsEmpty() && CountLivingUnits(map, &city->GetGroup()) == 0 && d < 10) score *= 2.0;
    ratio = std::clamp(GetCityAttackChance(map, m_stack, m_target, nullptr, false), 0.0, 1.0);
    // A hopeless battle is refused for all variants before their own rule is asked.
    if (ratio == 0.0) return kAiNoScore;
    score *= ratio;
    // The rule receives a score already multiplied by the ratio, and it may lower it further,
    // refuse it or set strong.
    score = RatioRule(map, score, ratio, strong);
    if (!AiHasScore(score) || score == 0.0) return kAiNoScore;
    // A target another stack has claimed keeps a tenth of its score, so it can still win when
    // nothing better is on offer.
    if (tactic.GetClaimedTargets().IsClaimedByOther(m_stack, m_target)) score *= 0.1;
    const AiOutcomeHistory& history = tactic.GetOutcomeHistory();
    const int32_t turn = tactic.GetTurn();
    if (history.Lookup(m_stack, m_target, m_cell, turn) == kAiStatusRetreated) score *= 0.5;
    if (ratio > 0.9) score *= 1.5;
    // A retreat in this turn and another in the last one leave a quarter of the score. The turn
    // check avoids looking up turn -1.
    if (turn >= 1 && history.Lookup(m_stack, m_target, m_cell, turn - 1) == kAiStatusRetreated) score *= 0.5;
    // The summoned rule comes last, so its distance factor applies to the finished score and its
    // 5-cell limit overrides everything before it.
    return CityActingSummoned(map, m_stack) ? AiSummonedCityScore(score, d) : score;
}

void CAiBasicAttackCityActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                            IAiTacticInternal& tactic) {
    double ratio = 0.0;
    bool strong = false;
    const double score = Score(map, tactic, ratio, strong);
    if (!AiHasScore(score)) return;
    std::unique_ptr<IAiTacticAction> action = CreateAction(map, AiStackDistance(map, m_stack, m_cell), strong);
    // The plain attack returns no action for weak odds on a first attempt, and then no candidate
    // is added.
    if (!action) return;
    const CNorStack* acting = GetStack(map, m_stack);
    // Only a plain attack by a stack under L_NORMAL whose player is not of the neutral race is
    // offered together with support. Every other attack enters the list as it is.
    if (action->Kind() == 2 && acting && !AiPlayerRaceNeutral(map, acting->GetOwner()) &&
        AiEffectiveOrder(*acting).order == LOrderCategory::L_NORMAL) {
        AiAttackOffer offer;
        offer.score = score;
        offer.strong = strong;
        offer.ratio = ratio;
        OfferCityAttackWithSupport(candidates, map, tactic, std::move(action), offer);
        return;
    }
    candidates.AddCandidate(std::move(action), score);
}

double CAiAttackCityActionEval::RatioRule(const INorvastObjectMap* map, double score, double ratio,
                                          bool& strong) const {
    const CNorStack* acting = GetStack(map, m_stack);
    const CFortification* city = GetFortification(map, m_target);
    const CNorvastID owner = city ? city->GetOwner() : CNorvastID();
    // A neutral attacker or a neutral owner raises the bar. At a ratio of 0.65 a city of an
    // ordinary opponent is a strong target, while a neutral one is not.
    double threshold = 0.6;
    if (acting && AiPlayerRaceNeutral(map, acting->GetOwner())) threshold = 0.7;
    else if (!IsHumanPlayer(owner, map) && AiPlayerRaceNeutral(map, owner)) threshold = 0.7;
    if (ratio >= threshold) {
        strong = true;
        return score;
    }
    // Weak odds keep a hundredth: 50 becomes 0.5. The attack stays in the list without outranking
    // ordinary candidates, and strong stays false for CreateAction.
    return score * 0.01;
}

std::unique_ptr<IAiTacticAction> CAiAttackCityActionEval::CreateAction(const INorvastObjectMap* map,
                                                                       int32_t distance, bool strong) const {
    if (strong) return std::make_unique<CAiAttackCityAction>(2, m_stack, m_target, m_cell, false, 0);
    // Weak odds lead to an action only when the role is being retried.
    if (!m_retried) return nullptr;
    int32_t reach = 10;
    if (GetFogAt(map, AiStackOwner(map, m_stack), m_cell)) {
        const IUsStackLeader* leader = QueryIUsStackLeader(AiLeaderType(map, m_stack));
        // Where GetFogAt holds for the entrance, the leader's scouting range replaces the default
        // reach of 10.
        reach = leader ? leader->GetScout() : 0;
    }
    // Within reach the stack waits where it is; from farther away it walks but stops that far
    // short. With a reach of 10, distance 7 waits and distance 14 walks with a stop 10 cells
    // before the target.
    if (distance <= reach) return std::make_unique<CAiAttackCityAction>(2, m_stack, m_target, m_cell, true, 0);
    return std::make_unique<CAiAttackCityAction>(2, m_stack, m_target, m_cell, false, reach);
}

double CAiAttackCityBezerkActionEval::RatioRule(const INorvastObjectMap*, double score, double ratio,
                                                bool& strong) const {
    // Any chance above zero is enough for the reckless attack.
    if (ratio == 0.0) return kAiNoScore;
    strong = true;
    return score;
}

std::unique_ptr<IAiTacticAction> CAiAttackCityBezerkActionEval::CreateAction(const INorvastObjectMap*, int32_t,
                                                                             bool) const {
    // The basic action has no wait flag, so this stack always sets out, whatever the odds.
    return std::make_unique<CAiBasicAttackCityAction>(26, m_stack, m_target, m_cell, 1, 0);
}

double CAiAttackCityRoamActionEval::RatioRule(const INorvastObjectMap*, double score, double ratio,
                                              bool& strong) const {
    // Poor odds are refused outright rather than reduced to a hundredth, so roaming stacks have no
    // weak attack.
    if (ratio < 0.7) return kAiNoScore;
    strong = true;
    return score;
}

std::unique_ptr<IAiTacticAction> CAiAttackCityRoamActionEval::CreateAction(const INorvastObjectMap*, int32_t,
                                                                           bool) const {
    return std::make_unique<CAiBasicAttackCityAction>(29, m_stack, m_target, m_cell, 1, 0);
}

double CAiAttackRodActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const {
    const CNorRod* rod = GetRod(map, m_target);
    const CNorvastID owner = AiStackOwner(map, m_stack);
    // The rod is checked again because it may have gone or become friendly since the evaluation
    // was generated.
    if (!rod || rod->GetOwner() == owner || ArePlayersAllied(map, owner, rod->GetOwner())) return kAiNoScore;
    const CAiAttitudes* attitudes = AiStackAttitudes(map, m_stack);
    double score = attitudes ? attitudes->GetInterestAttackRods() : 0;
    if (score == 0.0) return kAiNoScore;
    // Influence is simply added here, without doubling the interest as for cities. Interest 30,
    // influence 10 and distance 4 give 30 + 10 - 12 = 28.
    score += tactic.GetInfluenceGrid().ValueAt(m_cell);
    score -= 3.0 * AiStackDistance(map, m_stack, m_cell);
    if (tactic.GetClaimedTargets().IsClaimedByOther(m_stack, m_target)) score *= 0.1;
    // An attempt refused this turn is not repeated in the same turn.
    if (tactic.GetOutcomeHistory().Lookup(m_stack, m_target, m_cell, tactic.GetTurn()) == kAiStatusRefused)
        return kAiNoScore;
    return score;
}

void CAiAttackRodActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                      IAiTacticInternal& tactic) {
    const double score = Score(map, tactic);
    if (!AiHasScore(score)) return;
    // Breaking works only from a neighbouring cell. From farther away an ordinary walk of the same
    // kind brings the stack closer, and the breaking action is chosen by a later evaluation at
    // distance 1.
    if (AiStackDistance(map, m_stack, m_cell) == 1)
        candidates.AddCandidate(std::make_unique<CAiAttackRodAction>(m_stack, m_target, m_cell), score);
    else
        candidates.AddCandidate(std::make_unique<CAiMoveStackAction>(12, m_stack, m_target, m_cell, 1, 0), score);
}
