/*
 * Turns a scored attack into candidates that prepare it. The offer functions fill a request from
 * the attack, have PlanAttackSupport fill a list of records, and build a cast from a spell record
 * or a helper's walk from a stack record. These actions own the attack jointly and share its done
 * flag: until it is set they forward scoring and execution to the attack, and the one that first
 * sees the attacker on the target cell sets it for the others. A successful cast is then noted in
 * the stack and target pairs, whose count goes into later planning requests.
 */
#include "ai/Tactic/AiAttackSupport.h"

#include "ai/AiSharedEvaluations.h"
#include "ai/IAiServerActions.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiTactic.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdMapMsgs.h"
#include "GlobalData/TStrategicSpell.h"
#include "Rules/StrategicSpellRules.h"
#include "ScenLib/ScenIdTypes.h"

#include <type_traits>

namespace {

// Picks the city or stack variant at compile time. It is used in plain conditional expressions, so
// both branches must compile for either attack class.
template <class Base>
constexpr bool kSupportCity = std::is_same_v<Base, CAiBasicAttackCityAction>;

template <class Base>
void SupportPlanOffer(AiTacticCandidates& candidates, std::unique_ptr<IAiTacticAction> attack,
                      const std::vector<AiSupportRecord>& plan, const AiAttackOffer& offer) {
    if (!attack) return;
    // An empty plan leaves the attack unwrapped, with its score unchanged.
    if (plan.empty()) {
        candidates.AddCandidate(std::move(attack), offer.score);
        return;
    }
    // The class is tested while the unique_ptr still owns the attack, so a mismatch frees it on
    // return.
    if (!dynamic_cast<Base*>(attack.get())) return;
    AiSharedAttack<Base> shared(static_cast<Base*>(attack.release()));
    const CNorvastID stack = shared->GetStackId();
    const int kind = shared->Kind();
    const int32_t routeMode = kSupportCity<Base> ? shared->GetRouteMode() : 1;
    double score = offer.score;
    for (const AiSupportRecord& entry : plan) {
        std::unique_ptr<IAiTacticAction> support;
        // The type of the record's first id selects the action: a spell is cast on behalf of the
        // attacking stack, while a stack becomes the walker itself.
        if (entry.first.GetType() == kIdTypeSpell) {
            support = std::make_unique<CAiCastSpellBeforeAttack<Base>>(
                kind, stack, entry.target, entry.cell, routeMode, entry.first,
                kSupportCity<Base> ? false : offer.humanStrongest, shared);
        } else if (entry.first.GetType() == kIdTypeStack) {
            support = std::make_unique<CAiAssistBeforeAttack<Base>>(kind, entry.first, entry.target, entry.cell,
                                                                   routeMode, shared);
        }
        // A record of another id type is skipped before the score is lowered, so it leaves no gap
        // in the ranking.
        if (!support) continue;
        candidates.AddCandidate(std::move(support), score);
        // Keeps the plan's order as the ranking: from 0.5, the first support gets 0.5, the second
        // 0.4999 and the third 0.4998.
        score -= 0.0001;
    }
    if (!offer.strong) candidates.AddCandidate(std::make_unique<CAiTacticActionRefCount<Base>>(shared), score);
}

template <class Base>
void SupportOffer(AiTacticCandidates& candidates, const INorvastObjectMap* map, IAiTacticInternal& tactic,
                  std::unique_ptr<IAiTacticAction> attack, const AiAttackOffer& offer) {
    if (!attack) return;
    const CNorvastID stack = attack->GetStackId();
    const CNorvastID target = attack->GetTargetId();
    AiSupportRequest request;
    request.castOption = kSupportCity<Base> ? false : offer.humanStrongest;
    request.flagA = offer.strong;
    request.flagB = offer.strong;
    // Casts made earlier for this attacker and target were added to these pairs by Execute, so the
    // planning learns of them here.
    request.count = tactic.GetStackTargetPairs().Count(stack, target);
    request.ownStack = stack;
    request.target = target;
    request.targetCell = attack->GetTargetPosition();
    request.ratio = offer.ratio;
    request.direct = !offer.strong;
    std::vector<AiSupportRecord> plan;
    // The planning reads the map only; it takes it as the spell checks it calls do.
    if (!PlanAttackSupport(const_cast<INorvastObjectMap*>(map), request, plan)) {
        if (!offer.strong) candidates.AddCandidate(std::move(attack), offer.score);
        return;
    }
    SupportPlanOffer<Base>(candidates, std::move(attack), plan, offer);
}

} // namespace

template <class Base>
double CAiCastSpellBeforeAttack<Base>::AdjustScore(const INorvastObjectMap* map, double score,
                                                   IAiTacticInternal& tactic) {
    // The qualified call gives the attacker's id stored at construction, while the virtual one
    // gives the attack's cell until the attack is done and the spell's cell afterwards. With the
    // attacker at (5,7) and the attack's cell also (5,7), the attack is marked done; the next call
    // compares (5,7) with the spell's cell.
    if (AiStackCell(map, Base::GetStackId()) == this->GetTargetPosition()) {
        this->m_attack->MarkDone();
        return score;
    }
    return this->m_attack->AdjustScore(map, score, tactic);
}

template <class Base>
void CAiCastSpellBeforeAttack<Base>::Execute(INorvastObjectMap* map, IAiServerActions& actions,
                                             IAiTacticInternal& tactic) {
    if (!this->m_attack->IsDone()) {
        this->m_attack->Execute(map, actions, tactic);
        return;
    }
    const CNorvastID& stack = Base::GetStackId();
    const CNorvastID owner = AiStackOwner(map, stack);
    if (owner.IsEmpty()) return;
    const CKyPoint& cell = Base::GetTargetPosition();
    // The cast is checked again against the current map, since the attacker's walk lies between
    // planning and casting. Any result but 0 ends the step with nothing cast or recorded.
    if (CheckCastSpell(map, m_spell, owner, cell, m_castFlag, false, false) != 0) return;
    // These defaults, a normal order without a target, go out with any spell that is not a
    // summoning.
    LOrderCategory order = LOrderCategory::L_NORMAL;
    CNorvastID orderTarget;
    bool summon = false;
    const TStrategicSpell* spell = FindSpell(m_spell);
    if (spell && spell->GetCategory() == LSpellCategory::L_SUMMON) {
        order = kSupportCity<Base> ? LOrderCategory::L_SECURE_CITY : LOrderCategory::L_ATTACK_STACK;
        orderTarget = Base::GetTargetId();
        summon = true;
    }
    // The pair is recorded only when the server actions accept the cast, so a refused one does not
    // raise the count.
    if (actions.SpellCast(owner, m_spell, cell, m_castFlag, summon, order, orderTarget))
        tactic.GetStackTargetPairs().Add(stack, Base::GetTargetId());
}

template <class Base>
void CAiCastSpellBeforeAttack<Base>::CastSpell(const CCmdCastSpellMsg& msg) {
    // Both spell and cell must match, and the cell is this action's own even while the attack is
    // still under way. GetStatus reads the result only once the attack is done.
    if (msg.spell == m_spell && msg.target == Base::GetTargetPosition()) m_own = kAiStatusFinished;
}

template <class Base>
double CAiAssistBeforeAttack<Base>::AdjustScore(const INorvastObjectMap* map, double score,
                                                IAiTacticInternal& tactic) {
    // Both getters are virtual here, so the test changes its subject: first the attacker at the
    // attack's cell, then, once the attack is done, the helper at its own cell. In either case the
    // score is returned unchanged.
    if (AiStackCell(map, this->GetStackId()) == this->GetTargetPosition()) {
        this->m_attack->MarkDone();
        return score;
    }
    const double shared = this->m_attack->AdjustScore(map, score, tactic);
    // A missing score is passed on as it is, so the helper's own adjustment never works on the
    // no-score value.
    if (!AiHasScore(shared) || !this->m_attack->IsDone()) return shared;
    return Base::AdjustScore(map, shared, tactic);
}

// The member templates are defined in this file and not in the header, so another attack class
// needs its own instantiations here to link elsewhere.
template class CAiCastSpellBeforeAttack<CAiBasicAttackCityAction>;
template class CAiCastSpellBeforeAttack<CAiBasicAttackStackAction>;
template class CAiAssistBeforeAttack<CAiBasicAttackCityAction>;
template class CAiAssistBeforeAttack<CAiBasicAttackStackAction>;

void OfferStackAttackWithSupport(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                 IAiTacticInternal& tactic, std::unique_ptr<IAiTacticAction> attack,
                                 const AiAttackOffer& offer) {
    SupportOffer<CAiBasicAttackStackAction>(candidates, map, tactic, std::move(attack), offer);
}

void OfferCityAttackWithSupport(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                IAiTacticInternal& tactic, std::unique_ptr<IAiTacticAction> attack,
                                const AiAttackOffer& offer) {
    SupportOffer<CAiBasicAttackCityAction>(candidates, map, tactic, std::move(attack), offer);
}

// Skips the planning request, so the pair count is not consulted; only the score, the strong flag
// and the human-strongest flag of the offer matter here.
void OfferStackAttackPlan(AiTacticCandidates& candidates, std::unique_ptr<IAiTacticAction> attack,
                          const std::vector<AiSupportRecord>& plan, const AiAttackOffer& offer) {
    SupportPlanOffer<CAiBasicAttackStackAction>(candidates, std::move(attack), plan, offer);
}

void OfferCityAttackPlan(AiTacticCandidates& candidates, std::unique_ptr<IAiTacticAction> attack,
                         const std::vector<AiSupportRecord>& plan, const AiAttackOffer& offer) {
    SupportPlanOffer<CAiBasicAttackCityAction>(candidates, std::move(attack), plan, offer);
}
