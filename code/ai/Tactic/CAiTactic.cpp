/*
 * Plays one player's turn as a state machine that does one state's work per Think call. BeginTurn
 * rebuilds the turn's budget, objectives and stack queue; after it ChooseStack, Collect, Score,
 * Refine and Act pass the front stack's role, goals, evals and candidates along in members. Act
 * goes back to ChooseStack without removing the stack, so the same stack goes on until it cannot
 * act or finds nothing more. Command messages reach the layer through CAiReactionTactic, edit the
 * queue and may drop the role, so no state may count on m_role outliving the step that made it.
 * Route answers and act records are kept by the map's change count and lapse when it moves.
 */
#include "ai/Tactic/CAiTactic.h"

#include "ai/Tactic/AiTacticFacts.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiMessenger.h"
#include "ai/AiStackList.h"
#include "ai/Tactic/AiAssistAssignment.h"
#include "ai/Tactic/AiTacticQueue.h"
#include "ai/Tactic/CAiStackGeneric.h"
#include "GlobalData/CAiAttitudes.h"
#include "Protocol/CmdStackMsgs.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/IUsUnit.h"
#include "KyBase/KySet.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IAiPriority.h"

#include <algorithm>
#include <chrono>

namespace {

// Refined per stack and step: the best few only, since refining may search a route.
constexpr size_t kTacticRefined = 4;

// The default for m_makeRole. BeginTurn and ChooseStack both make roles through that member, so a
// factory set with SetRoleFactory governs the planning pass as well as the acting.
std::unique_ptr<IAiStack> TacticMakeRole(const INorvastObjectMap* map, const CNorvastID& stack) {
    return MakeRole(map, stack);
}

// The first turn on which BeginTurn collects objective targets. On L_HARD, turn 39 leaves
// m_objectives empty and turn 40 fills it. A level not listed gives 0, so objectives count from
// the start.
int32_t TacticObjectiveTurn(const LDifficultyLevel& level) {
    if (level == LDifficultyLevel::L_EASY) return 60;
    if (level == LDifficultyLevel::L_AVERAGE) return 50;
    if (level == LDifficultyLevel::L_HARD) return 40;
    if (level == LDifficultyLevel::L_VERY_HARD) return 30;
    return 0;
}

} // namespace

// Walks every stack on the map, so callers inside the layer go through CAiTactic::CountArmyStacks,
// which remembers the result. A null map counts 0.
int32_t AiCountArmyStacks(const INorvastObjectMap* map, const CNorvastID& player) {
    int32_t count = 0;
    if (!map) return 0;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (!stack || stack->GetOwner() != player || stack->GetAiIgnore()) continue;
        const CNorUnit* leader = GetUnit(map, stack->GetLeader());
        // A stack whose leader is missing, or whose type is not a leader type, has no category to
        // test and is left out.
        const IUsLeader* type = leader ? CastToIUsLeader(leader->GetType()) : nullptr;
        if (!type) continue;
        const LLeaderCategory& category = type->GetCategory();
        if (category == LLeaderCategory::L_FIGHTER || category == LLeaderCategory::L_EXPLORER ||
            category == LLeaderCategory::L_MAGE)
            ++count;
    }
    return count;
}

// m_candidates is built from m_history and m_turn; members are initialised in the order of their
// declaration, so both must stay declared before it. The state starts as kDone, so Think returns
// false until BeginTurn has run.
CAiTactic::CAiTactic(const AiLayerContext& context)
    : CAiLayerBase(context), m_makeRole(TacticMakeRole), m_candidates(m_history, m_turn) {
    m_budget.Clear();
}

CAiTactic::~CAiTactic() = default;

// The history comes first in the stream. When it fails, the legacy list is not attempted.
bool CAiTactic::Stream(CKyStream& stream, int32_t version) {
    if (!m_history.Stream(stream)) return false;
    return version >= 34 || m_legacy.Stream(stream);
}

// After Act the list holds just the executed action, so its front is the one that hears the
// messages arriving before the next step. The null reaction spares callers a check for an empty
// list.
IAiReaction& CAiTactic::GetRunningReaction() {
    auto& entries = m_candidates.Entries();
    return entries.empty() ? static_cast<IAiReaction&>(m_running) : entries.front().action->GetReaction();
}

int32_t CAiTactic::GetTurn() const {
    return m_turn;
}

void CAiTactic::Say(const CNorvastID& to, const LAiMsgCategory& category) {
    if (m_context.messenger) m_context.messenger->Say(to, category);
}

// An empty m_leading matches nobody, not even an empty player id.
bool CAiTactic::IsLeadingPlayer(const CNorvastID& player) const {
    return !m_leading.IsEmpty() && player == m_leading;
}

// The order matters: assistants get their orders before the queue is filled, because the queue is
// chosen by effective order, and the old role goes before the new queue is sorted.
void CAiTactic::BeginTurn(int32_t turn) {
    INorvastObjectMap* map = m_context.map;
    const CNorvastID& player = m_context.player;
    m_turn = turn;

    // Stays cleared for a neutral player, or when the player, the global data or the attitude is
    // missing.
    m_budget.Clear();
    const CNorPlayer* owner = map ? GetPlayer(map, player) : nullptr;
    if (owner && !IsNeutralPlayer(player, map)) {
        const CGlobalData* globals = GlobalDataGet();
        const CAiAttitudesTable* table = globals ? globals->GetAiAttitudes() : nullptr;
        const CAiAttitudes* attitude = table ? table->Find(owner->GetAttitude()) : nullptr;
        if (attitude) {
            // Each part of the bank goes through the attitude's own share for budgets. The loop
            // needs the parts from kGold to kWhite to be consecutive; both ends are included.
            const CCurrency& bank = owner->GetBank();
            for (int part = CCurrency::kGold; part <= CCurrency::kWhite; ++part)
                m_budget.Set(part, attitude->GetBudgetIso().Of(bank.Get(part)));
        }
    }

    m_history.Purge(turn);
    m_influence.Rebuild(map, player);

    // Rebuilt each turn, so an objective that no longer holds does not keep its bonus in
    // AdjustForTarget.
    m_objectives.clear();
    const CScenarioInfo* info = map ? GetScenarioInfo(map) : nullptr;
    if (info && turn >= TacticObjectiveTurn(info->GetGameDifficulty())) {
        KySet<CNorvastID> targets;
        CollectObjectiveTargets(map, player, false, targets);
        m_objectives.insert(targets.begin(), targets.end());
    }

    AssignAssistants();
    m_claimed.Clear();
    ClearCandidates();
    m_queue.clear();
    if (map) {
        for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
            // Stacks under L_STAND stay out of the queue; OnOrderChanged keeps the same rule
            // during the turn.
            const CNorStack* stack = GetStack(map, *it.GetId());
            if (stack && stack->GetOwner() == player &&
                AiEffectiveOrder(*stack).order != LOrderCategory::L_STAND)
                m_queue.push_back(*it.GetId());
        }
    }
    // The last turn's role is dropped together with its target pairs. Reorder(false) then keeps no
    // stack at the front, so the order is decided afresh.
    DropRole();
    Reorder(false);
    m_excludedNoted = 0;

    // Each queued stack that proposes goals prepares once before any stack acts. These roles are
    // temporary and m_role stays null, so ChooseStack makes the front stack's role anew and plans
    // again.
    for (const CNorvastID& id : m_queue) {
        std::unique_ptr<IAiStack> role = m_makeRole(map, id);
        if (role && map && m_context.actions && role->ProposesGoals(map))
            role->Plan(map, *m_context.actions, m_budget);
    }

    m_leading = AiLeadingPlayer(map);
    m_state = kChooseStack;
}

// Passes the current stack's id only when it is to stay first. Without a role, or with
// keepCurrentFirst false, the id is empty and names no stack.
void CAiTactic::Reorder(bool keepCurrentFirst) {
    const CNorvastID current = keepCurrentFirst && m_role ? m_role->GetStackId() : CNorvastID();
    m_queue = AiOrderTacticQueue(m_context.map, m_queue, current);
}

// The pairs are filed under the role's stack id, so they must be removed before the role is reset.
void CAiTactic::DropRole() {
    if (m_role) m_pairs.RemoveStack(m_role->GetStackId());
    m_role.reset();
}

// Ends the front stack's turn. With the role gone, ChooseStack also resets the retry flags for the
// next stack.
void CAiTactic::DropFront() {
    if (!m_queue.empty()) m_queue.erase(m_queue.begin());
    DropRole();
}

// When the stack is the one being worked on, losing the role makes the next Think discard the
// goals, evals and candidates and choose again. Claims on the stack as a target are released too.
void CAiTactic::ForgetStack(const CNorvastID& stack) {
    if (m_role && m_role->GetStackId() == stack) DropRole();
    std::erase(m_queue, stack);
    m_claimed.ForgetTarget(stack);
}

// A stack is never queued twice. One already queued keeps its place unless reorder is set, and
// sorting keeps the stack in work at the front so that its steps are not interrupted.
void CAiTactic::AddStack(const CNorvastID& stack, bool reorder) {
    const bool appended = std::find(m_queue.begin(), m_queue.end(), stack) == m_queue.end();
    if (appended) m_queue.push_back(stack);
    if (appended || reorder) Reorder(true);
}

// The lost stack may have been the one an assisting stack followed, so assistants are assigned
// again.
void CAiTactic::OnStackDestroyed(const CNorvastID& stack) {
    ForgetStack(stack);
    AssignAssistants();
}

void CAiTactic::AssignAssistants() {
    // The assignment's own order changes come back as messages; they need no second assignment.
    if (m_assigning || !m_context.map || !m_context.actions) return;
    m_assigning = true;
    AiAssignAssistants(m_context.map, *m_context.actions, m_context.player);
    m_assigning = false;
}

void CAiTactic::OnOwnerChanged(const CNorvastID& stack, const CNorvastID& owner) {
    if (owner == m_context.player)
        AddStack(stack, true);
    else
        ForgetStack(stack);
}

void CAiTactic::OnOrderChanged(const CNorvastID& stack, const LOrderCategory& order,
                               const CNorvastID& target) {
    const CNorStack* object = m_context.map ? GetStack(m_context.map, stack) : nullptr;
    if (!object || object->GetOwner() != m_context.player) return;
    if (order == LOrderCategory::L_STAND) {
        ForgetStack(stack);
        return;
    }
    // Brings a stack back that had been standing; for one already queued this changes nothing,
    // since reorder is false.
    AddStack(stack, false);
    // The server tells an order change it refused as well. Only a stack that now holds L_ASSIST
    // without a target starts an assignment: a stack whose scenario order assists a lost stack has
    // its target cleared by the assignment, which the server refuses and tells, and an assignment on
    // every such message would answer it again for ever within one step of the server.
    if (order == LOrderCategory::L_ASSIST && target.IsEmpty()) {
        const AiOrder now = AiEffectiveOrder(*object);
        if (now.order == LOrderCategory::L_ASSIST && now.target.IsEmpty()) AssignAssistants();
    }
}

void CAiTactic::OnStackCreated(const CNorvastID& stack, const CNorvastID& owner) {
    if (owner != m_context.player) return;
    const CNorStack* object = m_context.map ? GetStack(m_context.map, stack) : nullptr;
    const CNorUnit* leader = object ? GetUnit(m_context.map, object->GetLeader()) : nullptr;
    const IUsUnit* type = leader ? leader->GetType() : nullptr;
    if (type && type->GetCategory() == LUnitCategory::L_SUMMON) {
        // Work on the current stack is broken off; it keeps its place behind the new one and gets
        // a new role later. The erase prevents a second entry, and no Reorder follows, since
        // sorting could move the summoned stack from the front.
        DropRole();
        std::erase(m_queue, stack);
        m_queue.insert(m_queue.begin(), stack);
        return;
    }
    AddStack(stack, true);
}

// The counts hold for one map at one change count. The map itself is compared as well, since two
// maps can have equal change counts. The cache members are mutable because remembering a count
// does not alter the layer's decisions.
int32_t CAiTactic::CountArmyStacks(const INorvastObjectMap* map, const CNorvastID& player) const {
    const int64_t changes = map ? map->GetChangeCount() : 0;
    if (map != m_armyCountsMap || changes != m_armyCountsChanges) m_armyCounts.clear();
    m_armyCountsMap = map;
    m_armyCountsChanges = changes;
    for (const ArmyCount& known : m_armyCounts)
        if (known.player == player) return known.count;
    m_armyCounts.push_back({player, AiCountArmyStacks(map, player)});
    return m_armyCounts.back().count;
}

// A remembered answer needs the same stack, target, mode and stopShort, and the list is emptied
// when the map's change count moves. A failed answer still fills the result, blocker included.
bool CAiTactic::FindStackRoute(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& target,
                               int32_t mode, int32_t stopShort, AiRouteResult& result) {
    const int64_t changes = map ? map->GetChangeCount() : 0;
    if (changes != m_routesChanges) m_routes.clear();
    m_routesChanges = changes;
    for (RouteAnswer& answer : m_routes)
        if (answer.stack == stack && answer.target == target && answer.mode == mode &&
            answer.stopShort == stopShort) {
            // The same map gives the same blocker: the search's records are made again without it.
            if (!answer.found && answer.step != m_steps && m_context.blocking) {
                // A failure searched in step 7 and asked again in step 7 records nothing more. Its
                // first asking in step 8 comes here once and sets the answer's step to 8, so
                // further askings in that step only return the result.
                RecordRouteFailure(map, *m_context.blocking, m_finder, stack, target, answer.result.blocker);
                answer.step = m_steps;
                ++m_failedRoutesRecalled;
            }
            result = answer.result;
            return answer.found;
        }
    // Without a blocking record no search can run; the result is left as the caller passed it.
    if (!m_context.blocking) return false;
    ++m_routeSearches;
    // Stamped with the current step, because the search below makes its own records for it.
    RouteAnswer answer{stack, target, mode, stopShort, false, AiRouteResult(), m_steps};
    const auto start = std::chrono::steady_clock::now();
    answer.found = FindRoute(map, *m_context.blocking, m_finder, stack, target, mode, stopShort,
                             answer.result, &m_pathCosts);
    m_routeSearchNanos +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
            .count();
    // Copied out before the answer is moved into the list.
    result = answer.result;
    m_routes.push_back(std::move(answer));
    return m_routes.back().found;
}

// Returns true for each step that did some work, including the one that reaches kDone; the call
// after that returns false.
bool CAiTactic::Think() {
    // An answer stays good while the map is unchanged, whatever step asks again. One without a route
    // recorded its blocker and excluded the target's objects: its first asking in a later step makes
    // those records again, so that they are made as often as a search in each step would make them.
    ++m_steps;
    // The cells' costs serve the searches of this step only.
    // So do the army stack counts.
    m_pathCosts.Forget();
    m_armyCounts.clear();
    // The destructor empties both caches on every way out, the early return included. The clearing
    // at the start is still needed for counts asked for between two steps.
    struct ForgetCosts {
        CMovePathCosts& costs;
        std::vector<ArmyCount>& counts;
        ~ForgetCosts() {
            costs.Forget();
            counts.clear();
        }
    } forgetCosts{m_pathCosts, m_armyCounts};
    // A message between two steps may have taken the stack's role away: its work starts over.
    if (m_state != kChooseStack && m_state != kDone && !m_role) {
        m_goals.clear();
        m_evals.clear();
        ClearCandidates();
        m_state = kChooseStack;
    }
    switch (m_state) {
    case kChooseStack:
        ChooseStack();
        break;
    case kCollect:
        Collect();
        break;
    case kScore:
        Score();
        break;
    case kRefine:
        Refine();
        break;
    case kAct:
        Act();
        break;
    default:
        return false;
    }
    return true;
}

// Settles on the front stack, or takes one off and leaves the state as it is, so that the next
// step tries the following one.
void CAiTactic::ChooseStack() {
    INorvastObjectMap* map = m_context.map;
    ClearCandidates();
    while (!m_queue.empty() && !AiStackCanAct(map, m_queue.front())) {
        if (m_role && m_role->GetStackId() == m_queue.front()) DropRole();
        m_queue.erase(m_queue.begin());
    }
    if (m_queue.empty()) {
        m_retryWide = m_strongest = false;
        m_state = kDone;
        return;
    }
    const CNorvastID front = m_queue.front();
    // The role is kept while the same stack goes on after an act, and with it the retry flags. A
    // new role starts with both flags off.
    if (!m_role || m_role->GetStackId() != front) {
        DropRole();
        m_role = m_makeRole(map, front);
        m_retryWide = m_strongest = false;
        if (!m_role) {
            m_queue.erase(m_queue.begin());
            return;
        }
    }
    // Without a goal there is nothing to search targets for or to prepare.
    if (!m_role->ProposesGoals(map)) {
        DropFront();
        return;
    }
    const auto& free = m_context.freeStacks ? m_context.freeStacks->GetStacks() : std::vector<CNorvastID>();
    // True only for the stack heading the free list on its first pass. When that pass yields
    // nothing, m_retryWide is set and the finder runs once more with this flag off; a second empty
    // result then takes the stack off the queue.
    m_strongest = !free.empty() && free.front() == front && !m_retryWide;
    m_finder.Run(map, front, m_strongest, m_objectives);
    m_excludedNoted = m_finder.ExcludedCount();
    if (m_context.actions) {
        // The preparation is run again each time and may apply changes that make no difference (a
        // group arranged as it stood): unless the map changed since the last act, they do not make
        // that act worth repeating either.
        const int64_t before = map ? map->GetChangeCount() : 0;
        m_role->Plan(map, *m_context.actions, m_budget);
        if (map && m_actedChanges == before) m_actedChanges = map->GetChangeCount();
    }
    m_state = kCollect;
}

// Goals live only within this step; what carries on to Score are the evals they generate.
void CAiTactic::Collect() {
    const INorvastObjectMap* map = m_context.map;
    m_goals.clear();
    m_role->CollectGoals(map, m_goals);
    m_evals.clear();
    for (auto& goal : m_goals)
        goal->Generate(m_evals, map, *m_role, *this);
    m_goals.clear();
    if (!m_evals.empty()) {
        m_state = kScore;
        return;
    }
    if (!m_retryWide && m_strongest)
        m_retryWide = true;
    else
        DropFront();
    m_state = kChooseStack;
}

// Shifts a score by the target's priority, then adds 100 for an objective. A score of 50 at
// priority 2 becomes 17; at priority 1 and as an objective it becomes 50 - 66 + 100 = 84. Priority
// 3, a value outside 0 to 6 and an object without a priority leave the score alone.
double CAiTactic::AdjustForTarget(double score, const CNorvastID& target) const {
    const INorvastObjectMap* map = m_context.map;
    const INorScenarioObject* object = map && !target.IsEmpty() ? map->FindObject(target) : nullptr;
    const auto* priority = dynamic_cast<const IAiPriority*>(object);
    if (priority && AiHasScore(score)) {
        static constexpr double kShift[] = {0.0, -66.0, -33.0, 0.0, 33.0, 66.0, 100.0};
        const int32_t value = priority->GetAiPriority();
        if (value == 0) {
            // Only the stack's own order target keeps a target of priority 0.
            const CNorStack* stack = m_role ? GetStack(map, m_role->GetStackId()) : nullptr;
            if (!stack || stack->GetOrderTarget().IsEmpty() || stack->GetOrderTarget() != target)
                score = kAiNoScore;
        } else if (value > 0 && value <= 6) {
            score += kShift[value];
        }
    }
    // Tested again because priority 0 may just have removed the score; being an objective does not
    // bring such a target back.
    if (AiHasScore(score) && m_objectives.count(target) != 0) score += 100.0;
    return score;
}

void CAiTactic::Score() {
    const INorvastObjectMap* map = m_context.map;
    const CNorvastID stack = m_role->GetStackId();
    m_candidates.Clear();
    for (auto& eval : m_evals) {
        // What this stack already finished or was refused at this target is not evaluated again.
        // Other outcomes, a running one among them, may compete once more.
        const int32_t code = m_history.Lookup(stack, eval->GetTargetId(), eval->GetTargetPosition(), m_turn);
        if (code != kAiStatusFinished && code != kAiStatusRefused) eval->Evaluate(m_candidates, map, *this);
    }
    for (auto& entry : m_candidates.Entries())
        entry.score = AdjustForTarget(entry.score, entry.action->GetTargetId());
    // The list may end up empty here. Refine passes that on, and Act decides whether the stack
    // gets another pass.
    std::erase_if(m_candidates.Entries(), [](const AiTacticCandidate& c) { return !AiHasScore(c.score); });
    m_evals.clear();
    m_state = kRefine;
}

void CAiTactic::Refine() {
    const INorvastObjectMap* map = m_context.map;
    m_candidates.SortByScore();
    // Noted before any AdjustScore call, so that Act can tell whether refining excluded further
    // targets.
    m_excludedNoted = m_finder.ExcludedCount();
    auto& entries = m_candidates.Entries();
    size_t counted = 0;
    // A candidate that loses its score is erased and the next one moves into its index, so i
    // stays. With six candidates of which the second drops out, the first, third, fourth and fifth
    // are refined.
    for (size_t i = 0; i < entries.size() && counted < kTacticRefined;) {
        entries[i].score = entries[i].action->AdjustScore(map, entries[i].score, *this);
        if (!AiHasScore(entries[i].score)) {
            m_candidates.Erase(i);
            continue;
        }
        ++counted;
        ++i;
    }
    // The refined candidates stand first, so this cuts just those never refined. Their rough
    // scores must not compete in the sort that follows.
    m_candidates.KeepFirst(kTacticRefined);
    m_candidates.SortByScore();
    m_state = kAct;
}

void CAiTactic::Act() {
    INorvastObjectMap* map = m_context.map;
    auto& entries = m_candidates.Entries();
    if (entries.empty()) {
        if (!m_retryWide && m_strongest) {
            m_retryWide = true;
        } else {
            m_retryWide = m_strongest = false;
            // If the count was 3 before refining and is 4 now, a target was excluded on the way,
            // so the stack stays in front and searches again. With no new exclusion another pass
            // has nothing new to offer and the stack is dropped.
            if (m_finder.ExcludedCount() > m_excludedNoted) {
                if (!m_role->IsRetried()) m_role->SetRetried(true);
            } else {
                DropFront();
            }
        }
        m_state = kChooseStack;
        return;
    }
    IAiTacticAction& action = *entries.front().action;
    // Held by value, so the key, the claim and the history record all name the target chosen
    // before the act.
    const CNorvastID stackId = action.GetStackId();
    const CNorvastID target = action.GetTargetId();
    const CKyPoint cell = action.GetTargetPosition();
    // An act the stack already made while the map stayed unchanged would change nothing again: the
    // stack is done for the turn.
    const int64_t changes = map ? map->GetChangeCount() : 0;
    if (changes != m_actedChanges) m_acted.clear();
    m_actedChanges = changes;
    const CNorStack* before = GetStack(map, stackId);
    // The cell and move allowance tell progress from repetition: a walk that got one cell further
    // gives a new key for the same target, while one that left both unchanged matches and ends the
    // stack's turn.
    const ActedKey key{
        stackId, action.Kind(), target, cell, AiStackCell(map, stackId), before ? before->GetMove() : 0};
    if (std::find(m_acted.begin(), m_acted.end(), key) != m_acted.end()) {
        ClearCandidates();
        DropFront();
        m_state = kChooseStack;
        return;
    }
    m_acted.push_back(key);
    const LOrderCategory order = before ? before->GetOrder() : LOrderCategory();
    const LOrderCategory aiOrder = before ? before->GetAiOrder() : LOrderCategory();
    if (m_context.actions) action.Execute(map, *m_context.actions, *this);
    // What the act itself changed does not make it worth repeating; the stack's cell and allowance
    // in the key show whether it got anywhere.
    if (map) m_actedChanges = map->GetChangeCount();
    const CNorStack* after = GetStack(map, stackId);
    // A role is kept from step to step, so without this the stack would go on under the role made
    // for its former order.
    if (after && (after->GetOrder() != order || after->GetAiOrder() != aiOrder)) DropRole();
    const int32_t status = action.GetStatus(map);
    // Only an act still under way claims its target; one that finished or was refused leaves it
    // free for other stacks.
    if (status == kAiStatusRunning) m_claimed.Claim(stackId, target);
    m_history.Record(stackId, target, cell, m_turn, status);
    // The server's answers to the act (moves, battles) arrive as messages after this step: the action
    // stays the running one until the next step, and its status is recorded again after each.
    m_candidates.KeepFirst(1);
    m_executed = true;
    m_state = kChooseStack;
}

// Does nothing until Act has executed the front entry, since before that it is only a candidate
// and its status says nothing about an act.
void CAiTactic::RecordRunningStatus() {
    auto& entries = m_candidates.Entries();
    if (!m_executed || entries.empty()) return;
    IAiTacticAction& action = *entries.front().action;
    m_history.Record(action.GetStackId(), action.GetTargetId(), action.GetTargetPosition(), m_turn,
                     action.GetStatus(m_context.map));
}

// The flag describes the front entry, so the two must be cleared together.
void CAiTactic::ClearCandidates() {
    m_candidates.Clear();
    m_executed = false;
}

// The reaction hears the message first, so the status recorded afterwards reflects it. The
// forwarders below keep the same order.
void CAiReactionTactic::TurnInfo(int32_t turn, bool flagA, bool flagB) {
    m_tactic.GetRunningReaction().TurnInfo(turn, flagA, flagB);
    m_tactic.RecordRunningStatus();
}

#define KY_TACTIC_FORWARD(Name, Msg)                                                                         \
    void CAiReactionTactic::Name(const Msg& msg) {                                                           \
        m_tactic.GetRunningReaction().Name(msg);                                                             \
        m_tactic.RecordRunningStatus();                                                                      \
    }

// Method and message type are given separately because MoveStack and its two city variants share
// one type.
KY_TACTIC_FORWARD(BattleStart, CCmdBattleStartMsg)
KY_TACTIC_FORWARD(BattleResult, CCmdBattleResultMsg)
KY_TACTIC_FORWARD(BattleChooseAction, CCmdBattleChooseActionMsg)
KY_TACTIC_FORWARD(BattleEnd, CCmdBattleEndMsg)
KY_TACTIC_FORWARD(ProposeTrade, CCmdProposeTradeMsg)
KY_TACTIC_FORWARD(TradeAccept, CCmdTradeAcceptMsg)
KY_TACTIC_FORWARD(ProposeAlliance, CCmdProposeAllianceMsg)
KY_TACTIC_FORWARD(AcceptAlliance, CCmdAcceptAllianceMsg)
KY_TACTIC_FORWARD(BreakAlliance, CCmdBreakAllianceMsg)
KY_TACTIC_FORWARD(GiveGold, CCmdGiveGoldMsg)
KY_TACTIC_FORWARD(MoveStack, CCmdMoveStackMsg)
KY_TACTIC_FORWARD(MoveStackIntoCity, CCmdMoveStackMsg)
KY_TACTIC_FORWARD(MoveStackOutOfCity, CCmdMoveStackMsg)
KY_TACTIC_FORWARD(StackVisit, CCmdStackVisitMsg)
KY_TACTIC_FORWARD(PickupBag, CCmdPickupBagMsg)
KY_TACTIC_FORWARD(NobleAction, CCmdNobleActionMsg)
KY_TACTIC_FORWARD(CastSpell, CCmdCastSpellMsg)
KY_TACTIC_FORWARD(BreakRod, CCmdBreakRodMsg)
KY_TACTIC_FORWARD(DropRod, CCmdDropRodMsg)

#undef KY_TACTIC_FORWARD

void CAiReactionTactic::StackDestroyed(const CCmdStackDestroyedMsg& msg) {
    // Queue upkeep comes first and leaves the candidates alone, so the running action still hears
    // of the loss, even that of its own stack.
    m_tactic.OnStackDestroyed(msg.stack);
    m_tactic.GetRunningReaction().StackDestroyed(msg);
    m_tactic.RecordRunningStatus();
}

void CAiReactionTactic::ChangeOwner(const CCmdChangeOwnerMsg& msg) {
    m_tactic.OnOwnerChanged(msg.stack, msg.newOwner);
    m_tactic.GetRunningReaction().ChangeOwner(msg);
    m_tactic.RecordRunningStatus();
}

void CAiReactionTactic::ChangeOrder(const CCmdChangeOrderMsg& msg) {
    m_tactic.OnOrderChanged(msg.stack, msg.order, msg.orderTarget);
    m_tactic.GetRunningReaction().ChangeOrder(msg);
    m_tactic.RecordRunningStatus();
}

void CAiReactionTactic::CreateStack(const CCmdCreateStackMsg& msg) {
    // A summoned stack is at the head of the queue before the running reaction hears of it. The
    // executed action stays the running one until the next step clears the candidates.
    m_tactic.OnStackCreated(msg.stack, msg.owner);
    m_tactic.GetRunningReaction().CreateStack(msg);
    m_tactic.RecordRunningStatus();
}
