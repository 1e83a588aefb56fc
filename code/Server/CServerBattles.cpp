/*
 * Drives battles on the server from the start message to the end message. StartBattle builds the
 * battle record and hands it to Run, which steps it with a new CBatLogic over the same record each
 * time. Run returns in one of two ways: through Finish when the battle is over, or after storing a
 * copy of the record in m_kept because a human must choose. Act and OnPlayerLeft take that copy
 * out again and re-enter Run, so between calls a waiting battle lives only in m_kept.
 */
#include "Server/CServerBattles.h"

#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/CBatActionResult.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Rules/BattleStrength.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "Server/IBattleResult.h"
#include "Server/INorMsgSender.h"

#include <memory>
#include <vector>

namespace {

// The leader's place in a duel.
constexpr int32_t kDuelPosition = 2;

bool IsSideHuman(const INorvastObjectMap& map, const CNorvastID& player) {
    return !player.IsEmpty() && IsHumanPlayer(player, &map);
}

// Every result of one step: sent to the players and counted.
class CResultSender : public CBatLogic::IResultSender {
public:
    explicit CResultSender(INorMsgSender& sender) : m_sender(sender) {}
    void Send(INorvastObjectMap* map, CBattleState* state, const CBatActionResult& result,
              const LAttackClass& attackClass) override {
        // Set before any filtering, because Run reads it to learn whether the step produced a
        // result at all. If it were set only for messages that go out, a battle resolved at once
        // would look idle and move on to a choice too early.
        sent = true;
        // A battle resolved at once shows only its winner.
        if (state->IsResolve() && result.GetCode() != kBatResultWin) return;
        CCmdBattleResultMsg message;
        message.battle = *state;
        message.result = result;
        message.attackClass = attackClass;
        if (IsSideHuman(*map, state->GetAttackerPlayerId()) ||
            IsSideHuman(*map, state->GetDefenderPlayerId())) {
            m_sender.SendCommand(message, false);
            return;
        }
        // Between computer players the results reach the attacker's owner alone, so no client sees them.
        CNorvastID to = state->GetAttackerPlayerId();
        // An attacker without an owner is represented by the neutral player. If the map has none,
        // the message is dropped, but the result still counts as sent.
        if (to.IsEmpty()) {
            const CNorPlayer* neutral = FindPlayerByRace(LRaceCategory::L_NEUTRAL, map);
            if (!neutral) return;
            to = neutral->GetId();
        }
        m_sender.SendTo(message, to, false);
    }

    bool sent = false;

private:
    INorMsgSender& m_sender;
};

CBattleChoice ChooseForComputer(INorvastObjectMap& map, CBattleState& battle, const CNorvastID& unit,
                                const CBatActionChoices& offered) {
    CBatActionChoices choices = offered;
    // On automatic battle no unit uses a battle item.
    if (battle.IsAutoBattle()) {
        // The permitted kinds are copied one by one into an empty set, so the attack's targets
        // have to be carried over separately.
        CBatActionChoices without;
        for (int kind = 0; kind < kBatActionKindCount; ++kind)
            if (kind != kBatActionUseItem && offered.IsAllowed(kind)) without.Allow(kind);
        without.Attack() = offered.Attack();
        choices = without;
    }
    return CComputerBattleChooser().Choose(&map, battle, unit, choices);
}

void FillChoice(CCmdBattleChooseActionMsg& message, const CBattleState& battle, const CNorvastID& unit,
                const CBatActionChoices& choices) {
    message.battle = battle;
    message.unit = unit;
    for (int kind = 0; kind < kBatActionKindCount; ++kind)
        if (choices.IsAllowed(kind)) message.actions.insert(kind);
    // Target set 0 belongs to the attack, 1 to the first item and 2 to the second.
    message.attackTargetGroup = choices.GetTargets(0).groupId;
    message.item1TargetGroup = choices.GetTargets(1).groupId;
    message.item2TargetGroup = choices.GetTargets(2).groupId;
    for (int code : choices.GetTargets(0).codes)
        message.attackTargets.insert(code);
    for (int code : choices.GetTargets(1).codes)
        message.item1Targets.insert(code);
    for (int code : choices.GetTargets(2).codes)
        message.item2Targets.insert(code);
}

bool MovesOnAllGrounds(const INorvastObjectMap& map, const CNorvastID& group) {
    const CNorStack* stack = GetStack(&map, group);
    return stack && !stack->IsInside() && LeaderMovesOnAllGrounds(&map, group);
}

// The id may name a stack, a fortification or a ruin, tried in that order; any other id gives (-1,
// -1).
CKyPoint GroupPosition(const INorvastObjectMap& map, const CNorvastID& group) {
    if (GetStack(&map, group)) return GetStackPosition(&map, group);
    if (const CFortification* fortification = GetFortification(&map, group))
        return fortification->GetPosition();
    if (const CNorRuin* ruin = GetRuin(&map, group)) return ruin->GetPosition();
    return CKyPoint(-1, -1);
}

// The round limit's end of a battle: every attacker's unit that can still fight retreats.
void RetreatAttackers(CBattleState& battle) {
    // Units with any of these statuses are already out of the fight and are left as they are,
    // which covers the units kept out of a duel.
    const uint64_t out = (1ull << kStatusDead) | (1ull << kStatusRetreated) | (1ull << kStatusKeptOut);
    KyVector<CBattleUnitEntry> entries;
    battle.CollectUnits(entries, true);
    for (const CBattleUnitEntry& entry : entries) {
        if ((entry.flags & CBattleUnitEntry::kAttackerBit) == 0 ||
            (entry.hidden & CBattleUnitEntry::kHiddenBit) != 0 || (entry.status & out) != 0)
            continue;
        battle.SetStatus(entry.unitId, kStatusRetreating, true);
        // Clears every status bit from kStatusParalyzed to kStatusDisableLasting, both included,
        // so this relies on the order of those constants. The unit is only marked here; the steps
        // that follow in Run deal with the retreat.
        for (int bit = kStatusParalyzed; bit <= kStatusDisableLasting; ++bit)
            battle.SetStatus(entry.unitId, bit, false);
    }
}

} // namespace

int32_t GetServerBattlefieldKind(const INorvastObjectMap& map, const CNorvastID& attacker,
                                 const CNorvastID& defender) {
    // Both groups must qualify. A defender that is a ruin or a fortification is no stack, so it
    // makes this false whatever the attacker is.
    return GetBattlefieldKindAt(&map, GroupPosition(map, defender),
                                MovesOnAllGrounds(map, attacker) && MovesOnAllGrounds(map, defender));
}

bool CServerBattles::StartBattle(INorvastObjectMap& map, bool duel, const CNorvastID& attacker,
                                 const CNorvastID& defender, bool netService) {
    // Stays at the duel position for a side whose leader was not moved. A leader at position 4 is
    // swapped with position 2 and 4 is remembered; one already at 2, or whose swap fails, leaves 2
    // here.
    int32_t oldPositions[2] = {kDuelPosition, kDuelPosition};
    if (duel) {
        const CNorvastID groups[2] = {attacker, defender};
        for (int side = 0; side < 2; ++side) {
            const CNorStack* stack = GetStack(&map, groups[side]);
            if (!stack) continue;
            const int32_t at = stack->GetGroup().GetUnitPosition(stack->GetLeader());
            if (at == kDuelPosition || at < 0) continue;
            if (VisitorSwapUnitPosition(at, groups[side], kDuelPosition, groups[side], &map, kVisitorApply))
                oldPositions[side] = at;
        }
    }
    CBattleState battle;
    // Comes after the swaps, so the record is built from a map in which the leaders already stand
    // at their duel positions.
    battle.Init(&map, attacker, defender, &EstimateBattleSideStrength);
    if (duel) {
        battle.SetDuel(true);
        battle.SetLeaderOldPosition(true, oldPositions[0]);
        battle.SetLeaderOldPosition(false, oldPositions[1]);
        for (const CNorvastID& group : {attacker, defender}) {
            const CNorStack* stack = GetStack(&map, group);
            if (!stack) continue;
            // Everyone but the leader is barred from the duel. A side that is not a stack is
            // skipped above, so none of its units is kept out.
            for (const CNorvastID& unit : stack->GetGroup().GetUnits())
                if (unit != stack->GetLeader()) battle.SetStatus(unit, CBattleState::kStatusKeptOut, true);
        }
    }
    CCmdBattleStartMsg start;
    start.battlefieldKind = GetServerBattlefieldKind(map, attacker, defender);
    const std::unique_ptr<IBattleResult> attacking = MakeBattleResult(attacker, netService);
    const std::unique_ptr<IBattleResult> defending = MakeBattleResult(defender, netService);
    // The defender's preparation runs only if the attacker has a result object and its own call
    // returned true. The start message copies the record after both calls, so any change they make
    // to it is included.
    if (attacking && attacking->OnBattleStart(m_sender, map, battle) && defending)
        defending->OnBattleStart(m_sender, map, battle);
    start.battle = battle;
    start.AddParty(battle.GetAttackerPlayerId());
    start.AddParty(battle.GetDefenderPlayerId());
    m_sender.SendCommand(start, true);
    Run(map, battle, std::nullopt);
    return true;
}

// The pointer leads into m_kept and becomes invalid once that is reset, as Act, OnPlayerLeft and
// Clear do. An empty player id never matches.
const CBattleState* CServerBattles::GetTrustedBattle(const CNorvastID& player) const {
    return m_kept && m_kept->player == player && !player.IsEmpty() ? &m_kept->battle : nullptr;
}

bool CServerBattles::Act(INorvastObjectMap& map, const CNorvastID& player, int kind, const CNorvastID& target,
                         const CNorvastID& owner) {
    if (!GetTrustedBattle(player)) return false;
    // The record is copied out before the reset, since Run needs it alive and may store the next
    // choice in m_kept. Resetting first also means a second answer to the same question finds
    // nothing.
    CBattleState battle = m_kept->battle;
    m_kept.reset();
    Run(map, battle, Action{kind, target, owner});
    return true;
}

bool CServerBattles::OnPlayerLeft(INorvastObjectMap& map, const CNorvastID& player) {
    if (!GetTrustedBattle(player)) return false;
    CBattleState battle = m_kept->battle;
    m_kept.reset();
    // Without an action, Run works out the waiting unit's choice anew. The computer takes it over
    // only once IsHumanPlayer is false for this player, so the map must reflect his leaving before
    // this call; otherwise he is simply asked again.
    Run(map, battle, std::nullopt);
    return true;
}

void CServerBattles::Run(INorvastObjectMap& map, CBattleState& battle, const std::optional<Action>& first) {
    // Carries a decision from the step that makes it to the next one, which carries it out: if
    // step 5 chooses for a computer unit, step 6 processes that action.
    std::optional<Action> next = first;
    // A computer owner is still sent the choice of each unit the computer chose for, once the loop
    // waits for a human, latest first.
    struct ToldChoice {
        CNorvastID unit;
        CNorvastID owner;
        CBatActionChoices choices;
    };
    std::vector<ToldChoice> computerChoices;
    for (int step = 1;; ++step) {
        // Fires at step 4000 and again at each further multiple, should the battle still go on.
        // The count starts at 1 in every call, so each human answer begins a new one.
        if (step % kStepBound == 0) RetreatAttackers(battle);
        CBatLogic logic(&map, &battle);
        CResultSender results(m_sender);
        if (next) {
            logic.ProcessAction(results, next->kind, next->target, next->second);
            logic.RunAutomaticTurns(results);
            next.reset();
            if (logic.IsBattleOver()) return Finish(map, logic, battle);
            continue;
        }
        // The opening phase is set up once, at the first step of a battle.
        if (battle.GetRound() == 0 && !battle.IsOpeningPhase() && battle.CountQueuedSlots() == 0)
            battle.SetOpeningPhase(logic.StartBattle());
        // The opening phase belongs to round 0 only; the flag is dropped as soon as a round is
        // counted.
        if (battle.GetRound() != 0) battle.SetOpeningPhase(false);
        // Round effects come at every step, also on automatic battle.
        logic.ProcessRoundEffects(results);
        logic.RunAutomaticTurns(results);
        // Something happened, so nobody is asked yet: the next step starts over on the changed
        // record. Only a step without results goes on to a unit's choice.
        if (results.sent) {
            if (logic.IsBattleOver()) return Finish(map, logic, battle);
            continue;
        }
        const CNorvastID unit = logic.GetCurrentUnit();
        CBatActionChoices choices;
        logic.GetCurrentChoices(choices);
        const CNorvastID owner =
            battle.IsAttackerUnit(unit) ? battle.GetAttackerPlayerId() : battle.GetDefenderPlayerId();
        // Neutral is tested first because a player who is neither neutral nor human is taken for a
        // computer. The distinction matters below, where only computer owners are told of their
        // units' choices.
        const bool neutral = IsNeutralPlayer(owner, &map);
        const bool computer = !neutral && !IsHumanPlayer(owner, &map);
        if (neutral || computer || battle.IsAutoBattle()) {
            const CBattleChoice choice = ChooseForComputer(map, battle, unit, choices);
            next = Action{choice.kind, choice.target, choice.owner};
            if (computer && !battle.IsAutoBattle()) computerChoices.push_back({unit, owner, choices});
            continue;
        }
        // A human's unit in a battle resolved at once gets the automatic battle action instead of
        // a question, so such a battle never waits for a player.
        if (battle.IsResolve()) {
            next = Action{kBatActionAutoBattle, unit, unit};
            continue;
        }
        CCmdBattleChooseActionMsg ask;
        FillChoice(ask, battle, unit, choices);
        // Stored before the question is sent, so the record is in place when the answer comes.
        // There is room for one choice, and this replaces any earlier one.
        m_kept = KeptChoice{battle, unit, owner};
        m_sender.SendTo(ask, owner, false);
        // These messages pair the record as it stands now with the choices each unit had at its
        // own turn. They are not kept, so Act accepts no answer to them. If the battle ends before
        // a human is asked, they are never sent.
        for (auto it = computerChoices.rbegin(); it != computerChoices.rend(); ++it) {
            CCmdBattleChooseActionMsg told;
            FillChoice(told, battle, it->unit, it->choices);
            m_sender.SendTo(told, it->owner, false);
        }
        return;
    }
}

void CServerBattles::Finish(INorvastObjectMap&, CBatLogic& logic, CBattleState& battle) {
    CCmdBattleEndMsg end;
    end.battle = battle;
    end.winnerGroup = logic.GetWinnerGroupId();
    end.AddParty(battle.GetAttackerPlayerId());
    end.AddParty(battle.GetDefenderPlayerId());
    // The players get the record and winner as they stand before EndBattle runs, so the order of
    // these two calls matters.
    m_sender.SendCommand(end, true);
    m_sender.EndBattle(logic, battle);
}
