/*
 * Turns a thief's possible targets into scored candidates in two stages. A goal's Generate scans
 * the map with coarse filters and adds evaluations that remember a target id and a cell. Evaluate
 * then asks Score for the finer checks on ownership, alliance and open noble actions, and
 * CreateAction builds the step that fits the thief's present distance. The city, stack and
 * merchant scores all end in AiNobleScoreTail, so influence, distance and earlier outcomes weigh
 * alike in them. An action near the target finishes through the noble message, while a distant
 * city or stack first gets a plain walk.
 */
#include "ai/Tactic/AiNobleGoals.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiSavedRecords.h"
#include "ai/AiStackList.h"
#include "ai/AiTacticalMemory.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiHealItems.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiChangeOrder.h"
#include "ai/Tactic/CAiTactic.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/NobleRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/ScenIdTypes.h"

namespace {

// The actions open against the target hold one a thief is sent for.
bool NobleWorthVisiting(const NobleActionSet& actions) {
    return actions.contains(LNobleActionCat::L_SPY) || actions.contains(LNobleActionCat::L_RIOT_CITY) ||
           actions.contains(LNobleActionCat::L_STEAL_ITEM);
}

// Gives null for an empty id and for an object that is no sub-race; the caller then skips its race
// comparison instead of rejecting the target.
const CNorSubRace* NobleSubRace(const INorvastObjectMap* map, const CNorvastID& id) {
    return id.IsEmpty() ? nullptr : dynamic_cast<const CNorSubRace*>(map->FindObject(id));
}

bool NobleLeaderPlantsRods(const INorvastObjectMap* map, const CNorvastID& stack) {
    const IUsStackLeader* leader = QueryIUsStackLeader(AiLeaderType(map, stack));
    return leader && leader->HasAbility(LLeaderAbility::L_ROD);
}

// Filters only by what the fortification itself shows; alliance, neutrality and the open actions
// are left to CAiNobleCityActionEval::Score.
class CAiNobleCityGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return kAiGoalNobleCity; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal&) override {
        const CNorStack* thief = role.GetStack();
        if (!thief) return;
        for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
            const CNorvastID& id = *it.GetId();
            const CFortification* city = GetFortification(map, id);
            if (!city || IsVillageInRiot(city) || city->GetSubRace() == thief->GetSubRace()) continue;
            // A capital whose owner is already captured is passed over. When the owner cannot be
            // found the capital stays in the list, and Score decides.
            if (city->GetCategory() == LFortCategory::L_CAPITAL) {
                const CNorPlayer* owner = GetPlayer(map, city->GetOwner());
                if (owner && owner->IsCaptured()) continue;
            }
            role.AddEvaluation(evals, std::make_unique<CAiNobleCityActionEval>(role.GetStackId(), role.GetAttitudes(),
                                                                               id, MapElementLastCell(*city)));
        }
    }
};

// Either asks for a new order or lists enemy stacks, never both in one call.
class CAiNobleStackGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return kAiGoalNobleStack; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal&) override {
        const CNorStack* thief = role.GetStack();
        const CNorPlayer* owner = role.GetOwner();
        if (!thief || !owner) return;
        const CNorvastID& thiefId = role.GetStackId();
        // Starts true and falls at the first foreign, non-neutral player without a spy, which also
        // ends the loop. With no such player on the map it stays true.
        bool allSpied = true;
        for (iterator_omap it(map, CNorPlayer::kType); !it.IsEnd() && allSpied; it.Next()) {
            const CNorvastID& player = *it.GetId();
            if (player == thief->GetOwner() || IsNeutralPlayer(player, map)) continue;
            allSpied = owner->HasSpy(player);
        }
        // Spying on everybody ends this work only under the normal order; a thief with another
        // effective order goes on to the target scan below.
        if (allSpied && AiEffectiveOrder(*thief).order == LOrderCategory::L_NORMAL) {
            role.AddEvaluation(evals, std::make_unique<CAiChangeOrderEval>(kAiGoalNobleStack, thiefId, thiefId,
                                                                           role.GetPosition()));
            return;
        }
        const CNorSubRace* ownRace = NobleSubRace(map, thief->GetSubRace());
        const bool waterOnly = AiLeaderWaterOnly(map, thiefId);
        const CNorvastMap* grid = GetNorvastMap(map);
        for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
            const CNorvastID& id = *it.GetId();
            const CNorStack* other = GetStack(map, id);
            if (!other || other->GetSubRace() == thief->GetSubRace()) continue;
            const CNorSubRace* race = NobleSubRace(map, other->GetSubRace());
            // Compares the category and not just the id, so two different sub-races of one
            // category also leave each other alone. If either sub-race is missing, the stack stays
            // a target.
            if (race && ownRace && race->GetCategory() == ownRace->GetCategory()) continue;
            const CKyPoint cell = GetStackPosition(map, id);
            // A leader bound to water cannot reach a stack on land, so such targets are dropped
            // here. A cell whose ground cannot be read is dropped as well.
            if (waterOnly) {
                LGroundCategory ground;
                if (!grid || !grid->GetGround(ground, cell, map) || ground != LGroundCategory::L_WATER) continue;
            }
            role.AddEvaluation(evals,
                               std::make_unique<CAiNobleStackActionEval>(thiefId, role.GetAttitudes(), id, cell));
        }
    }
};

// Mixes two jobs under one kind: handing items to a stack and stealing from a merchant. The mode
// given to the evaluation keeps them apart in Score and CreateAction.
class CAiNobleMerchantGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return kAiGoalNobleMerchant; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override {
        const CNorStack* thief = role.GetStack();
        if (!thief) return;
        const CNorvastID& thiefId = role.GetStackId();
        // Without items there is nothing to hand over, so only the merchant scan remains.
        if (!thief->GetInventory().GetItems().empty()) {
            for (const CNorvastID& id : tactic.GetFreeStacks().GetStacks()) {
                const CNorStack* other = GetStack(map, id);
                // Handing the items to the thief itself would change nothing.
                if (!other || other->IsInside() || id == thiefId) continue;
                role.AddEvaluation(evals, std::make_unique<CAiNobleMerchantActionEval>(
                                              thiefId, role.GetAttitudes(), id, GetStackPosition(map, id),
                                              CAiNobleMerchantActionEval::kGiveItems));
            }
        }
        // Records that a merchant exists, not that it has goods. On a map whose merchants are all
        // sold out the order is therefore kept, and Score turns each of them down.
        bool anyMerchant = false;
        for (iterator_omap it(map, CNorSite::kType); !it.IsEnd(); it.Next()) {
            const CNorvastID& id = *it.GetId();
            const auto* merchant = dynamic_cast<const CNorSiteMerchant*>(GetSite(map, id));
            if (!merchant) continue;
            anyMerchant = true;
            role.AddEvaluation(evals, std::make_unique<CAiNobleMerchantActionEval>(
                                          thiefId, role.GetAttitudes(), id, MapElementLastCell(*merchant),
                                          CAiNobleMerchantActionEval::kStealFromMerchant));
        }
        // The change of order is added next to any hand-over evaluations made above; it does not
        // replace them.
        if (!anyMerchant)
            role.AddEvaluation(evals, std::make_unique<CAiChangeOrderEval>(kAiGoalNobleMerchant, thiefId, thiefId,
                                                                           role.GetPosition()));
    }
};

} // namespace

// The goal classes are local to this file, so these three makers are how other code obtains them.
std::unique_ptr<IAiTacticActionComposed> MakeAiNobleCityGoal() {
    return std::make_unique<CAiNobleCityGoal>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiNobleStackGoal() {
    return std::make_unique<CAiNobleStackGoal>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiNobleMerchantGoal() {
    return std::make_unique<CAiNobleMerchantGoal>();
}

// With a base of 50, an influence of 4 and a distance of 5 the score is 50 + 4 - 15 = 39; had the
// same errand been running last turn, it would be 39 * 1.1 = 42.9.
double AiNobleScoreTail(double base, const INorvastObjectMap* map, IAiTacticInternal& tactic,
                        const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell) {
    // The no-score marker must pass through unchanged, because the arithmetic below would turn it
    // into an ordinary number.
    if (!AiHasScore(base)) return base;
    double score = base + tactic.GetInfluenceGrid().ValueAt(cell);
    score -= 3.0 * AiStackDistance(map, stack, cell);
    const int32_t turn = tactic.GetTurn();
    const AiOutcomeHistory& history = tactic.GetOutcomeHistory();
    const int32_t code = history.Lookup(stack, target, cell, turn);
    // The lookup uses stack, target, cell and turn together, so an outcome at another cell or in
    // an earlier turn does not block the target.
    if (code == kAiStatusFinished || code == kAiStatusRefused || code == kAiStatusRetreated) return kAiNoScore;
    // The turn test keeps the lookup from asking for turn -1.
    if (turn >= 1 && history.Lookup(stack, target, cell, turn - 1) == kAiStatusRunning) score *= 1.1;
    return score;
}

// Once the status is finished the move is no longer asked, so a later move status cannot reopen
// the errand.
int32_t CAiNobleAction::GetStatus(const INorvastObjectMap*) {
    if (m_own != kAiStatusFinished) m_own = MoveStatus();
    return m_own;
}

void CAiNobleAction::NobleAction(const CCmdNobleActionMsg& msg) {
    // The base class sees the message first; the finish is set after it, and GetStatus holds on to
    // it from then on.
    CAiMoveStackAction::NobleAction(msg);
    m_own = kAiStatusFinished;
}

// Scoring comes first so that no action is built for a rejected target. A null action also leaves
// the candidates untouched.
void CAiNobleActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                  IAiTacticInternal& tactic) {
    const double score = Score(map, tactic);
    if (!AiHasScore(score)) return;
    if (std::unique_ptr<IAiTacticAction> action = CreateAction(map)) candidates.AddCandidate(std::move(action), score);
}

double CAiNobleCityActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const {
    const CFortification* city = GetFortification(map, m_target);
    const CNorvastID owner = AiStackOwner(map, m_stack);
    if (!city || !m_attitudes || owner.IsEmpty()) return kAiNoScore;
    if (ArePlayersAllied(map, city->GetOwner(), owner) || IsNeutralPlayer(city->GetOwner(), map)) return kAiNoScore;
    const double base = m_attitudes->GetInterestNobleCities();
    // A stack visiting the fortification takes its place in the question of which actions are
    // open. The score below still uses the fortification's own id and cell, so the outcome history
    // stays tied to the fortification.
    const CNorvastID& inside = city->GetVisitingStack();
    NobleActionSet actions;
    if (!CollectNobleActions(map, owner, inside.IsEmpty() ? m_target : inside, actions) ||
        !NobleWorthVisiting(actions))
        return kAiNoScore;
    return AiNobleScoreTail(base, map, tactic, m_stack, m_target, m_cell);
}

std::unique_ptr<IAiTacticAction> CAiNobleCityActionEval::CreateAction(const INorvastObjectMap* map) const {
    // Distances 0 and 1 count as being there; from 2 on the thief only gets a walk, and a later
    // evaluation close by chooses the noble action.
    if (AiStackDistance(map, m_stack, m_cell) < 2) return std::make_unique<CAiNobleCityAction>(m_stack, m_target, m_cell);
    return std::make_unique<CAiMoveStackAction>(13, m_stack, m_target, m_cell, 1, 0);
}

// Visibility, place, alliance and open actions are read from the map at scoring time, since
// Generate checks none of them.
double CAiNobleStackActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const {
    const CNorStack* target = GetStack(map, m_target);
    const CNorvastID owner = AiStackOwner(map, m_stack);
    if (!target || !m_attitudes || owner.IsEmpty()) return kAiNoScore;
    if (target->IsInvisible() || target->IsInside() || IsNeutralPlayer(target->GetOwner(), map)) return kAiNoScore;
    // A stack led by a summoned leader is worth a thief only while it is the top blocker.
    if (AiLeaderSummoned(map, m_target) && tactic.GetBlockingStacks().TopBlocker() != m_target) return kAiNoScore;
    if (ArePlayersAllied(map, target->GetOwner(), owner)) return kAiNoScore;
    // Human and computer owners have separate interest values. Either is raised by half, so an
    // interest of 20 enters the tail as 30.
    double base = IsHumanPlayer(target->GetOwner(), map) ? m_attitudes->GetInterestStacksPlayer()
                                                         : m_attitudes->GetInterestStacksAi();
    base *= 1.5;
    NobleActionSet actions;
    if (!CollectNobleActions(map, owner, m_target, actions) || !NobleWorthVisiting(actions)) return kAiNoScore;
    if (NobleLeaderPlantsRods(map, m_target) && actions.size() == 1 && actions.contains(LNobleActionCat::L_DUEL))
        return kAiNoScore;
    return AiNobleScoreTail(base, map, tactic, m_stack, m_target, m_cell);
}

std::unique_ptr<IAiTacticAction> CAiNobleStackActionEval::CreateAction(const INorvastObjectMap* map) const {
    // The distance is measured to the cell stored when the goal ran, not to a position read afresh
    // from the target.
    if (AiStackDistance(map, m_stack, m_cell) < 2)
        return std::make_unique<CAiNobleStackAction>(m_stack, m_target, m_cell);
    return std::make_unique<CAiMoveStackAction>(14, m_stack, m_target, m_cell, 1, 1);
}

double CAiNobleMerchantActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const {
    const CNorvastID owner = AiStackOwner(map, m_stack);
    if (!m_attitudes || owner.IsEmpty()) return kAiNoScore;
    if (m_mode == kGiveItems) {
        // A hand-over needs only that the receiving stack still exists; no noble action is
        // involved, so none is collected.
        if (!GetStack(map, m_target)) return kAiNoScore;
        return AiNobleScoreTail(m_attitudes->GetInterestNobleStacks(), map, tactic, m_stack, m_target, m_cell);
    }
    const auto* merchant = dynamic_cast<const CNorSiteMerchant*>(GetSite(map, m_target));
    // An empty shop offers nothing to steal, so the walk is refused before the actions are
    // collected.
    if (!merchant || merchant->SiteGoodsCount() == 0) return kAiNoScore;
    NobleActionSet actions;
    // Unlike the city and stack scores, this one does not ask NobleWorthVisiting; a successful
    // collection is enough.
    if (!CollectNobleActions(map, owner, m_target, actions)) return kAiNoScore;
    return AiNobleScoreTail(m_attitudes->GetInterestNobleCities(), map, tactic, m_stack, m_target, m_cell);
}

std::unique_ptr<IAiTacticAction> CAiNobleMerchantActionEval::CreateAction(const INorvastObjectMap*) const {
    // The hand-over is the give-items goal's action: the walk onto the stack, then the items.
    if (m_mode == kGiveItems) return std::make_unique<CAiGiveItemsAction>(m_stack, m_target, m_cell);
    // There is no split by distance here: the same action covers the walk and the theft, however
    // far the merchant is.
    return std::make_unique<CAiNobleMerchantAction>(m_stack, m_target, m_cell);
}
