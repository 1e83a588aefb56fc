/*
 * Takes a stack from a list of sites to purchases at one of them, in three stages. A goal makes
 * one evaluation for each site its Accepts passes, the evaluation turns interest, distance and
 * history into a score and offers an action, and the action walks to the entrance. The buying
 * waits for the visit message: StackVisit matches it to the action's stack and site and then runs
 * Visit. Each stage holds ids and looks the objects up again, since the map can change in between.
 * The tactic's budget is shared: scoring reads it and each purchase lowers it, so an earlier visit
 * leaves less for the next.
 */
#include "ai/Tactic/AiVisitSite.h"

#include "ai/AiSharedEvaluations.h"
#include "ai/AiTacticalMemory.h"
#include "ai/AiTargetFinder.h"
#include "ai/IAiServerActions.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiTactic.h"
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TStrategicSpell.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/ExperienceRules.h"
#include "Rules/ItemRules.h"
#include "Rules/SiteTradeRules.h"
#include "Rules/SpellQueries.h"
#include "Rules/StackRules.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/Common/iterator_omap.h"

#include <algorithm>

namespace {

// A null player and a player without a record of known spells both count as zero, so AiSpellGap
// can add and subtract the result without a test.
int32_t VisitKnownSpellCount(const INorvastObjectMap* map, const CNorPlayer* player) {
    const CPlayerKnownSpells* known = player ? GetKnownSpells(player, map) : nullptr;
    return known ? int32_t(known->GetCount()) : 0;
}

// Null for a missing site as well as for one of another class, so callers need a single test.
// Temples are of this class too and differ only by GetMission.
const CNorSiteMerchant* VisitMerchant(const INorvastObjectMap* map, const CNorvastID& site) {
    return dynamic_cast<const CNorSiteMerchant*>(GetSite(map, site));
}

// Free places for items: the stack's units less the items it carries.
int32_t VisitFreeItemPlaces(const INorvastObjectMap* map, const CNorvastID& stackId) {
    const CNorStack* stack = GetStack(map, stackId);
    if (!stack) return 0;
    // Five units with three items leave two places. The result can be zero or negative, which is
    // why callers test for less than one and not for zero.
    return stack->GetGroup().GetUnitCount() - stack->GetInventory().GetItemCount();
}

// A living unit below its type's hit points.
bool VisitUnitWounded(const CNorUnit* unit) {
    // A dead unit is not wounded here, so the temple code counts it for revival and never for
    // healing as well. A unit whose type has no soldier data is not wounded either.
    const IUsSoldier* soldier = unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
    return soldier && unit->IsAlive() && unit->GetHitPoints() < soldier->GetHitPoints();
}

// Whether the merchant sells a potion of the category at a price the budget pays.
bool VisitSellsPotion(const INorvastObjectMap* map, const CNorSiteMerchant& merchant,
                      const LItemCategory& category, const CCurrency& budget) {
    for (auto it = merchant.SiteGoodsBegin(); it != merchant.SiteGoodsEnd(); ++it) {
        const IItem* type = FindItemType(it->itemType);
        // A budget equal to the value still pays, because only a smaller one is turned down. One
        // match is enough to answer.
        if (type && type->GetCategory() == category && !budget.IsLess(GetItemValue(map, it->itemType)))
            return true;
    }
    return false;
}

// A missing score passes through unchanged: adding to it could make a rejected site look like a
// scored one.
double VisitInfluence(IAiTacticInternal& tactic, double score, const CKyPoint& cell) {
    return AiHasScore(score) ? score + tactic.GetInfluenceGrid().ValueAt(cell) : score;
}

// A site claimed by another stack keeps a tenth of its score, 50 becoming 5, so it stays a
// candidate but gives way to unclaimed ones.
double VisitClaim(IAiTacticInternal& tactic, double score, const CNorvastID& stack, const CNorvastID& site) {
    return AiHasScore(score) && tactic.GetClaimedTargets().IsClaimedByOther(stack, site) ? score * 0.1
                                                                                         : score;
}

// The recorded outcome for this stack, site and cell in the given turn. Scorers ask for the
// current turn to drop a site, and for the turn before to favour a walk still running.
int32_t VisitHistory(IAiTacticInternal& tactic, const CNorvastID& stack, const CNorvastID& site,
                     const CKyPoint& cell, int32_t turn) {
    return tactic.GetOutcomeHistory().Lookup(stack, site, cell, turn);
}

} // namespace

std::unique_ptr<IAiTacticActionComposed> MakeAiVisitMageGoal() {
    return std::make_unique<CAiVisitMage>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiVisitMerchantGoal() {
    return std::make_unique<CAiVisitMerchant>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiVisitTempleGoal() {
    return std::make_unique<CAiVisitTemple>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiVisitTrainerGoal() {
    return std::make_unique<CAiVisitTrainer>();
}

// With three players who know 3, 4 and 6 spells the average is 13 / 3 = 4, so the gap is 1 for the
// first player and -2 for the last.
int32_t AiSpellGap(const INorvastObjectMap* map, const CNorvastID& player) {
    int32_t sum = 0;
    int32_t players = 0;
    for (iterator_omap it(map, CNorPlayer::kType); !it.IsEnd(); it.Next()) {
        const CNorPlayer* other = GetPlayer(map, *it.GetId());
        // A captured player is left out of both the sum and the count, so it does not pull the
        // average down.
        if (!other || other->IsCaptured()) continue;
        sum += VisitKnownSpellCount(map, other);
        ++players;
    }
    // The test keeps the division from running with no player counted.
    const int32_t average = players > 0 ? sum / players : 0;
    return average - VisitKnownSpellCount(map, GetPlayer(map, player));
}

std::vector<CNorvastID> AiBuyableSpells(const INorvastObjectMap* map, const CNorvastID& site,
                                        const CNorvastID& player, const CCurrency& budget) {
    std::vector<CNorvastID> spells;
    const auto* tower = dynamic_cast<const CNorSiteMage*>(GetSite(map, site));
    const CNorPlayer* buyer = GetPlayer(map, player);
    // Without a mage tower or a buyer the list is empty, which the score reads as no candidate and
    // the visit as nothing to buy.
    if (!tower || !buyer) return spells;
    const CPlayerKnownSpells* known = GetKnownSpells(buyer, map);
    for (auto it = tower->SiteGoodsBegin(); it != tower->SiteGoodsEnd(); ++it) {
        const TStrategicSpell* spell = FindStrategicSpell(*it);
        if (!spell || CheckBuySpell(map, site, player, *it) != kSiteTradeOk) continue;
        // Each spell is measured alone against the whole budget, so the list together may cost
        // more than the budget holds. With 100 to spend, two spells at 60 are both listed, though
        // only one can be paid; the visit therefore tests the price again before each purchase. A
        // buyer without a record of known spells is taken to know none.
        if ((known && known->IsKnown(*it)) || budget.IsLess(spell->GetBuyCost())) continue;
        spells.push_back(*it);
    }
    return spells;
}

// ---- Goals ----

void CAiVisitSite::Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                            IAiTacticInternal& tactic) {
    if (role.IsOwnerCaptured()) return;
    for (const CNorvastID& id : tactic.GetTargetFinder().Live(map, AiTargetFinder::kSites)) {
        const CNorSite* site = GetSite(map, id);
        // The finder gives only ids, so the site is looked up and may be gone. Its last cell goes
        // into the evaluation as the entrance, the cell that distances are measured to and walks
        // end on.
        if (!site || !Accepts(map, id, role, tactic)) continue;
        role.AddEvaluation(evals, MakeEval(role, id, site->GetLastCell()));
    }
}

// Only the class of the site counts here. Whether the player needs spells and can pay for them is
// left to Score.
bool CAiVisitMage::Accepts(const INorvastObjectMap* map, const CNorvastID& site, IAiStack&,
                           IAiTacticInternal&) const {
    return dynamic_cast<const CNorSiteMage*>(GetSite(map, site)) != nullptr;
}

// The evaluation keeps the attitudes as a plain pointer and does not own them, so they must
// outlive it.
std::unique_ptr<IAiTacticActionEval> CAiVisitMage::MakeEval(IAiStack& role, const CNorvastID& site,
                                                            const CKyPoint& cell) const {
    return std::make_unique<CAiVisitMageActionEval>(role.GetStackId(), role.GetAttitudes(), site, cell);
}

bool CAiVisitMerchant::Accepts(const INorvastObjectMap* map, const CNorvastID& site, IAiStack&,
                               IAiTacticInternal&) const {
    const CNorSiteMerchant* merchant = VisitMerchant(map, site);
    // The mission test is the exact opposite of the temple goal's, so a merchant site is proposed
    // by one of the two goals and never by both.
    return merchant && !merchant->GetMission();
}

std::unique_ptr<IAiTacticActionEval> CAiVisitMerchant::MakeEval(IAiStack& role, const CNorvastID& site,
                                                                const CKyPoint& cell) const {
    return std::make_unique<CAiVisitMerchantActionEval>(role.GetStackId(), role.GetAttitudes(), site, cell);
}

bool CAiVisitTemple::Accepts(const INorvastObjectMap* map, const CNorvastID& site, IAiStack&,
                             IAiTacticInternal&) const {
    const CNorSiteMerchant* merchant = VisitMerchant(map, site);
    return merchant && merchant->GetMission();
}

std::unique_ptr<IAiTacticActionEval> CAiVisitTemple::MakeEval(IAiStack& role, const CNorvastID& site,
                                                              const CKyPoint& cell) const {
    return std::make_unique<CAiVisitTempleActionEval>(role.GetStackId(), role.GetAttitudes(), site, cell);
}

// Needs and budget are tested already at this stage, unlike in the other goals, and the trainer's
// Score relies on that.
bool CAiVisitTrainer::Accepts(const INorvastObjectMap* map, const CNorvastID& site, IAiStack& role,
                              IAiTacticInternal& tactic) const {
    if (!dynamic_cast<const CNorSiteTrainer*>(GetSite(map, site))) return false;
    const CNorStack* stack = GetStack(map, role.GetStackId());
    if (!stack) return false;
    const CCurrency& budget = tactic.GetBudget();
    for (const CNorvastID& unitId : stack->GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, unitId);
        const IUsSoldier* soldier = unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
        // A result of 0 from CheckTrainUnit means the unit may be trained. The first unit that
        // passes settles the answer, so the rest are not looked at.
        if (soldier && CheckTrainUnit(map, stack->GetOwner(), unitId) == 0 &&
            !budget.IsLess(soldier->GetTrainingCost()))
            return true;
    }
    return false;
}

std::unique_ptr<IAiTacticActionEval> CAiVisitTrainer::MakeEval(IAiStack& role, const CNorvastID& site,
                                                               const CKyPoint& cell) const {
    return std::make_unique<CAiVisitTrainerActionEval>(role.GetStackId(), role.GetAttitudes(), site, cell);
}

// ---- Evaluations ----

void CAiVisitSiteActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                      IAiTacticInternal& tactic) {
    // The action is made only for a site with a score. CreateAction can still answer null, as for
    // a stack beside the tower with no moves left, and then no candidate is added.
    const double score = Score(map, tactic);
    if (!AiHasScore(score)) return;
    std::unique_ptr<IAiTacticAction> action = CreateAction(map);
    if (action) candidates.AddCandidate(std::move(action), score);
}

// With k = 3 and a distance of 4, a score of 50 becomes 50 - 12 = 38. A missing score must not be
// lowered, or it would no longer be recognised as missing.
double CAiVisitSiteActionEval::LessDistance(const INorvastObjectMap* map, double score, double k) const {
    return AiHasScore(score) ? score - k * double(AiStackDistance(map, m_stack, m_cell)) : score;
}

// This walk has the kind of the goal but none of the purchases, so it only brings the stack
// nearer; a later evaluation made beside the site offers the visit.
std::unique_ptr<IAiTacticAction> CAiVisitSiteActionEval::PlainMove() const {
    return std::make_unique<CAiMoveStackAction>(Kind(), m_stack, m_target, m_cell, 1, 0);
}

double CAiVisitMageActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const {
    const CNorvastID owner = AiStackOwner(map, m_stack);
    // A gap of zero ends the scoring before the history and the tower's goods are searched.
    if (!m_attitudes || AiSpellGap(map, owner) == 0) return kAiNoScore;
    const int32_t turn = tactic.GetTurn();
    const int32_t code = VisitHistory(tactic, m_stack, m_target, m_cell, turn);
    // A tower that refused the stack or was finished with this turn is not tried again in the same
    // turn.
    if (code == kAiStatusRefused || code == kAiStatusFinished) return kAiNoScore;
    if (AiBuyableSpells(map, m_target, owner, tactic.GetBudget()).empty()) return kAiNoScore;
    // The order of the steps matters, since the factors act on what influence and distance have
    // left. Interest 40, influence 5 and distance 3 give 45 - 9 = 36; a claim by another stack
    // makes it 3.6, and a walk running since last turn 4.5.
    double score = double(m_attitudes->GetInterestTowers());
    score = VisitInfluence(tactic, score, m_cell);
    score = LessDistance(map, score, 3.0);
    score = VisitClaim(tactic, score, m_stack, m_target);
    // The bonus for a walk still running last turn keeps the stack on its way, so that small
    // changes in other scores do not turn it back.
    if (AiHasScore(score) && VisitHistory(tactic, m_stack, m_target, m_cell, turn - 1) == kAiStatusRunning)
        score *= 1.25;
    return score;
}

std::unique_ptr<IAiTacticAction> CAiVisitMageActionEval::CreateAction(const INorvastObjectMap* map) const {
    // Only a distance of exactly 1 counts as beside the entrance; any other distance gives the
    // plain walk.
    if (AiStackDistance(map, m_stack, m_cell) != 1) return PlainMove();
    const CNorStack* stack = GetStack(map, m_stack);
    if (!stack || stack->GetMove() == 0) return nullptr;
    return std::make_unique<CAiVisitMageAction>(m_stack, m_target, m_cell);
}

double CAiVisitMerchantActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const {
    // The free places are both the condition for going and, further down, a factor of the score.
    const int32_t free = VisitFreeItemPlaces(map, m_stack);
    if (free < 1) return kAiNoScore;
    const CNorSiteMerchant* merchant = VisitMerchant(map, m_target);
    if (!merchant || merchant->GetMission() || !m_attitudes) return kAiNoScore;
    const CCurrency& budget = tactic.GetBudget();
    bool affordable = false;
    // The loop stops at the first item that is known and can be paid, since one is enough to make
    // the trip worthwhile.
    for (auto it = merchant->SiteGoodsBegin(); it != merchant->SiteGoodsEnd() && !affordable; ++it)
        affordable = FindItemType(it->itemType) && !budget.IsLess(GetItemValue(map, it->itemType));
    if (!affordable) return kAiNoScore;
    double score = double(m_attitudes->GetInterestMerchants());
    score = VisitInfluence(tactic, score, m_cell);
    score = LessDistance(map, score, 3.0);
    // Each free place adds a tenth: with three free a score of 30 becomes 39. This comes after the
    // distance is taken off, so it raises the net score and not the bare interest.
    if (AiHasScore(score)) score *= 1.0 + 0.1 * double(free);
    const int32_t turn = tactic.GetTurn();
    const int32_t code = VisitHistory(tactic, m_stack, m_target, m_cell, turn);
    // These outcomes of the current turn drop the site whatever score has been built up. A retreat
    // counts here too, which it does not for the mage tower.
    if (code == kAiStatusFinished || code == kAiStatusRefused || code == kAiStatusRetreated)
        return kAiNoScore;
    if (AiHasScore(score) && VisitHistory(tactic, m_stack, m_target, m_cell, turn - 1) == kAiStatusRunning)
        score *= 1.25;
    return score;
}

std::unique_ptr<IAiTacticAction>
CAiVisitMerchantActionEval::CreateAction(const INorvastObjectMap* map) const {
    // The same rule as for the mage tower: a walk unless beside the entrance, and no action beside
    // it without moves.
    if (AiStackDistance(map, m_stack, m_cell) != 1) return PlainMove();
    const CNorStack* stack = GetStack(map, m_stack);
    if (!stack || stack->GetMove() == 0) return nullptr;
    return std::make_unique<CAiVisitMerchantAction>(m_stack, m_target, m_cell);
}

double CAiVisitTempleActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const {
    const double worst = WorstWoundRatio(map, m_stack);
    if (worst < 0.3) return kAiNoScore;
    const CNorStack* stack = GetStack(map, m_stack);
    const CNorSiteMerchant* merchant = VisitMerchant(map, m_target);
    if (!stack || !merchant || !m_attitudes) return kAiNoScore;
    int32_t wounded = 0;
    int32_t dead = 0;
    for (const CNorvastID& unitId : stack->GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, unitId);
        if (!unit) continue;
        // Dead and wounded units are counted apart because each group needs its own potion, and a
        // potion nobody needs must not make the site a candidate.
        if (!unit->IsAlive())
            ++dead;
        else if (VisitUnitWounded(unit))
            ++wounded;
    }
    const CCurrency& budget = tactic.GetBudget();
    // The goods are searched only when a unit needs that potion. One of the two being on sale at a
    // payable price is enough to go on.
    const bool revive = dead > 0 && VisitSellsPotion(map, *merchant, LItemCategory::L_POTION_REVIVE, budget);
    const bool heal = wounded > 0 && VisitSellsPotion(map, *merchant, LItemCategory::L_POTION_HEAL, budget);
    if (!revive && !heal) return kAiNoScore;
    double score = double(m_attitudes->GetInterestHeal());
    // The worst ratio scales the interest, and above 0.9 it is doubled instead: interest 40 gives
    // 20 at a ratio of 0.5 and 80 at 0.95.
    if (AiHasScore(score)) score *= worst > 0.9 ? 2.0 : worst;
    score = LessDistance(map, score, 2.0);
    // Applied after the distance: 20 less 2 times a distance of 5 leaves 10, and the leader's case
    // makes it 11.
    if (AiHasScore(score) && CheckReviveUnit(map, stack->GetLeader(), stack->GetOwner()) == 6) score *= 1.1;
    if (VisitHistory(tactic, m_stack, m_target, m_cell, tactic.GetTurn()) == kAiStatusRefused)
        return kAiNoScore;
    return score;
}

std::unique_ptr<IAiTacticAction> CAiVisitTempleActionEval::CreateAction(const INorvastObjectMap* map) const {
    if (AiStackDistance(map, m_stack, m_cell) != 1) return PlainMove();
    return std::make_unique<CAiVisitTempleAction>(m_stack, m_target, m_cell);
}

double CAiVisitTrainerActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const {
    // Neither the units nor the budget are tested here, because Accepts did so when the evaluation
    // was made.
    if (!m_attitudes) return kAiNoScore;
    double score = double(m_attitudes->GetInterestTrainers());
    score = VisitInfluence(tactic, score, m_cell);
    score = LessDistance(map, score, 3.0);
    score = VisitClaim(tactic, score, m_stack, m_target);
    if (VisitHistory(tactic, m_stack, m_target, m_cell, tactic.GetTurn()) == kAiStatusRefused)
        return kAiNoScore;
    return score;
}

// The visiting action is given at every distance. It is a walk itself, so a stack that reaches the
// entrance can train on arrival without a new evaluation.
std::unique_ptr<IAiTacticAction> CAiVisitTrainerActionEval::CreateAction(const INorvastObjectMap*) const {
    return std::make_unique<CAiVisitTrainerAction>(m_stack, m_target, m_cell);
}

// ---- Actions ----

void CAiVisitSiteAction::Execute(INorvastObjectMap* map, IAiServerActions& actions,
                                 IAiTacticInternal& tactic) {
    // The server makes the visit when the walk reaches its end and the move's target is the site's
    // entrance.
    StopOnTargetWhenBeside();
    // The stop setting has to be made before this call, which carries out the walk.
    CAiMoveStackAction::Execute(map, actions, tactic);
    // Temple and trainer actions report finished from here on even while the walk runs. Their
    // purchases are not lost by it, since StackVisit does not look at the state.
    if (m_finishedWhenWalked) m_state = kAiStatusFinished;
}

int32_t CAiVisitSiteAction::GetStatus(const INorvastObjectMap*) {
    // The action's own state shows only while the walk is running. Any other result of the walk
    // takes precedence, so a failed walk is not hidden.
    return MoveStatus() == kAiStatusRunning ? m_state : MoveStatus();
}

void CAiVisitSiteAction::StackVisit(const CCmdStackVisitMsg& msg) {
    // Visits of other stacks, or of this stack to another site, leave the action as it is.
    if (msg.stack != m_stack || msg.site != m_target) return;
    // The budget is passed by reference, so Visit lowers the tactic's own and not a copy. Without
    // the map, the actions or the tactic nothing is bought, yet the action still ends as finished.
    if (m_map && m_actions && m_tactic) Visit(m_map, *m_actions, m_tactic->GetBudget());
    m_state = kAiStatusFinished;
}

// Reads m_map, so it belongs in Visit, which StackVisit calls only once the map is set.
CNorvastID CAiVisitSiteAction::Owner() const {
    return AiStackOwner(m_map, m_stack);
}

void CAiVisitMageAction::Visit(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) {
    const CNorvastID owner = Owner();
    // The list is made anew because the budget and the player's spells may have changed since the
    // score.
    std::vector<CNorvastID> spells = AiBuyableSpells(map, m_target, owner, budget);
    // Starting at 1 keeps the random bound above zero, and a list of one spell or none is left
    // alone.
    for (size_t i = 1; i < spells.size(); ++i)
        std::swap(spells[i], spells[BattleRandomUniform(uint32_t(i))]);
    // Taken once, before the first purchase, so spells learnt in the loop do not move the target.
    // A gap of 3 allows three spells; zero or a negative gap allows one.
    int32_t count = std::max(AiSpellGap(map, owner), int32_t(1));
    size_t next = 0;
    while (next < spells.size() && count > 0) {
        const CNorvastID spell = spells[next++];
        const TStrategicSpell* record = FindStrategicSpell(spell);
        // A spell that costs too much is skipped without ending the loop or using up the count, as
        // a cheaper one may follow. With 100 to spend and costs of 80, 50 and 20 in that order,
        // the first and the third are bought.
        if (!record || budget.IsLess(record->GetBuyCost())) continue;
        actions.SiteBuySpell(owner, m_target, spell);
        budget -= record->GetBuyCost();
        --count;
    }
}

void CAiVisitMerchantAction::Visit(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) {
    // The number of places is read before the first purchase and compared with the purchases made,
    // so it does not matter whether the stack's inventory changes meanwhile.
    const int32_t count = VisitFreeItemPlaces(map, m_stack);
    const CNorSiteMerchant* merchant = VisitMerchant(map, m_target);
    if (count <= 0 || !merchant) return;
    std::vector<CNorvastID> pool;
    // Each piece on sale gets its own entry, so plentiful items are drawn more often: three of one
    // type and one of another fill four entries, three of them the first type. A negative count is
    // raised to zero, because converted to size_t it would become a huge number.
    for (auto it = merchant->SiteGoodsBegin(); it != merchant->SiteGoodsEnd(); ++it)
        if (FindItemType(it->itemType))
            pool.insert(pool.end(), size_t(std::max(it->count, int32_t(0))), it->itemType);
    const CNorvastID owner = Owner();
    int32_t bought = 0;
    while (bought < count && !pool.empty()) {
        const size_t index = BattleRandomUniform(uint32_t(pool.size()));
        // Copied before the entry is erased, since a reference into the pool would no longer be
        // valid for it.
        const CNorvastID itemType = pool[index];
        // The entry goes whether or not the piece is bought, so the pool shrinks with each draw
        // and the loop ends even if nothing can be paid.
        pool.erase(pool.begin() + std::ptrdiff_t(index));
        const CCurrency value = GetItemValue(map, itemType);
        if (budget.IsLess(value)) continue;
        actions.SiteBuyItem(owner, m_target, m_stack, itemType, -1);
        budget -= value;
        ++bought;
    }
}

void CAiVisitTempleAction::Visit(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) {
    const CNorStack* stack = GetStack(map, m_stack);
    if (!stack || !VisitMerchant(map, m_target)) return;
    const CNorvastID owner = stack->GetOwner();
    // The purchases may refresh the stack: its units are read once, before the first.
    const std::vector<CNorvastID> units(stack->GetGroup().GetUnits().begin(),
                                        stack->GetGroup().GetUnits().end());
    // Tries to buy one potion of the category and tells whether it did. The merchant is looked up
    // on each call, because the purchase before may have changed its goods.
    auto buy = [&](const LItemCategory& category) {
        const CNorSiteMerchant* merchant = VisitMerchant(map, m_target);
        if (!merchant) return false;
        for (auto it = merchant->SiteGoodsBegin(); it != merchant->SiteGoodsEnd(); ++it) {
            const IItem* type = FindItemType(it->itemType);
            if (!type || !(type->GetCategory() == category)) continue;
            const CCurrency value = GetItemValue(map, it->itemType);
            if (budget.IsLess(value)) return false;
            // The type is copied and the function returns straight after the purchase, so the
            // iterator is not used once the goods may have changed.
            const CNorvastID itemType = it->itemType;
            actions.SiteBuyItem(owner, m_target, m_stack, itemType, -1);
            budget -= value;
            return true;
        }
        return false;
    };
    // Revival comes first and so has first call on the budget. A failed purchase ends this loop
    // only, and the healing below is still tried with what is left.
    for (const CNorvastID& unitId : units) {
        const CNorUnit* unit = GetUnit(map, unitId);
        if (unit && !unit->IsAlive() && !buy(LItemCategory::L_POTION_REVIVE)) break;
    }
    for (const CNorvastID& unitId : units) {
        // The unit is looked up again, so its state after the revivals counts. A unit that is gone
        // or still dead is passed over without a purchase.
        if (VisitUnitWounded(GetUnit(map, unitId)) && !buy(LItemCategory::L_POTION_HEAL)) break;
    }
}

void CAiVisitTrainerAction::Visit(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) {
    const CNorStack* stack = GetStack(map, m_stack);
    if (!stack || !dynamic_cast<const CNorSiteTrainer*>(GetSite(map, m_target))) return;
    const CNorvastID owner = stack->GetOwner();
    // The ids are copied because the training requests in the loop may change the stack's group
    // while it is being walked.
    const std::vector<CNorvastID> units(stack->GetGroup().GetUnits().begin(),
                                        stack->GetGroup().GetUnits().end());
    for (const CNorvastID& unitId : units) {
        const CNorUnit* unit = GetUnit(map, unitId);
        const IUsSoldier* soldier = unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
        // A unit that may not be trained is skipped, and the units after it still get their turn.
        if (!soldier || CheckTrainUnit(map, owner, unitId) != 0) continue;
        // The price of one step times the number of steps the owner can pay: 20 times 5 takes 100
        // off the budget. It is worked out before the request, since the training itself may
        // change what the owner can afford.
        CCurrency cost = soldier->GetTrainingCost();
        cost *= GetAffordableTrainingXP(map, owner, unitId);
        actions.SiteTrainUnit(owner, m_target, unitId);
        budget -= cost;
    }
}
