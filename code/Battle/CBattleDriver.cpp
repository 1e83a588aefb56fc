/*
 * Runs a battle step by step on a CBattleState shared with the engine, sending every result to the
 * caller's sender. Each step opens the battle if needed, applies the turn start, and lets the
 * current unit act only if the turn start sent nothing. The unit's choice comes from the scripted
 * chooser, the human chooser or the computer's rule. The target decoder turns the choices' signed
 * position codes into ids.
 */
#include "Battle/CBattleDriver.h"

#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBatPositionId.h"
#include "BattleRecord/CBattleState.h"
#include "Rules/BattleChoice.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/UnitGroupHolders.h"

namespace {

// Passes results on and counts them.
class DriverCountingSender : public CBatLogic::IResultSender {
public:
    explicit DriverCountingSender(CBatLogic::IResultSender& inner) : m_inner(inner) {}
    void Send(INorvastObjectMap* map, CBattleState* state, const CBatActionResult& result,
              const LAttackClass& attackClass) override {
        // Step reads this count to learn whether the turn start produced a result.
        ++count;
        m_inner.Send(map, state, result, attackClass);
    }
    int count = 0;

private:
    CBatLogic::IResultSender& m_inner;
};

} // namespace

CNorvastID BattleTargetOfCode(const INorvastObjectMap* map, const CBattleState& state,
                              const CBatActionChoices::Targets& targets, int code) {
    // A code of 0 or more is a position in the targets' own group; a negative one is the bitwise
    // complement of a position in the opposing group. Code 4 means position 4 there, and -3 gives
    // ~(-3) = 2 on the other side.
    const bool own = code >= 0;
    const int position = own ? code : ~code;
    if (position < 0 || position >= CBattleState::kPositionCount) return CNorvastID();
    CNorvastID group = targets.groupId;
    if (!own)
        group = group == state.GetAttackerGroupId() ? state.GetDefenderGroupId() : state.GetAttackerGroupId();
    const CNorUnitGroup* units = GetUnitGroupOf(map, group);
    const CNorvastID unit = units ? units->GetUnitIdByPosition(position) : CNorvastID();
    return unit.IsEmpty() ? CNorvastID(CBatPositionId(position)) : unit;
}

CBattleChoice CComputerBattleChooser::Choose(INorvastObjectMap* map, CBattleState& state,
                                             const CNorvastID& unit, const CBatActionChoices& choices) {
    const CNorvastID& player =
        state.IsAttackerUnit(unit) ? state.GetAttackerPlayerId() : state.GetDefenderPlayerId();
    CBattleChoice choice;
    CNorvastID item;
    // The rule fills kind, target and item by reference, and calls GetBattleActionChoices back
    // when it needs another unit's options.
    ChooseBattleAction(map, state, unit, player, choices, GetBattleActionChoices, choice.kind, choice.target,
                       item);
    choice.owner = choice.kind == kBatActionUseItem ? item : unit;
    return choice;
}

CBattleDriver::CBattleDriver(INorvastObjectMap* map, CBattleState& state, IBattleChooser& chooser,
                             CBatLogic::IResultSender& sender)
    : m_map(map), m_state(state), m_chooser(&chooser), m_sender(sender) {}

CBattleDriver::CBattleDriver(INorvastObjectMap* map, CBattleState& state, CBatLogic::IResultSender& sender,
                             IBattleChooser* human)
    : m_map(map), m_state(state), m_chooser(nullptr), m_human(human), m_sender(sender) {}

CBattleChoice CBattleDriver::Choose(const CNorvastID& unit, const CBatActionChoices& choices) {
    // A chooser for both sides takes precedence, so neither the owner nor the automatic battle
    // flag is looked at.
    if (m_chooser) return m_chooser->Choose(m_map, m_state, unit, choices);
    const CNorvastID& player =
        m_state.IsAttackerUnit(unit) ? m_state.GetAttackerPlayerId() : m_state.GetDefenderPlayerId();
    // A side with an empty player id counts as computer-run, without a player lookup.
    const bool human = !player.IsEmpty() && IsHumanPlayer(player, m_map);
    if (human && m_human && !m_state.IsAutoBattle()) return m_human->Choose(m_map, m_state, unit, choices);
    if (!human || !m_state.IsAutoBattle())
        return CComputerBattleChooser().Choose(m_map, m_state, unit, choices);
    // A human side on automatic battle keeps its battle items.
    CBatActionChoices without;
    for (int kind = 0; kind < kBatActionKindCount; ++kind)
        if (kind != kBatActionUseItem && choices.IsAllowed(kind)) without.Allow(kind);
    // Allow receives just the kind number, so the attack targets have to be copied separately.
    without.Attack() = choices.Attack();
    return CComputerBattleChooser().Choose(m_map, m_state, unit, without);
}

bool CBattleDriver::Step() {
    CBatLogic logic(m_map, &m_state);
    // The opening phase is set up once, at the first step of a battle.
    if (m_state.GetRound() == 0 && !m_state.IsOpeningPhase() && m_state.CountQueuedSlots() == 0)
        m_state.SetOpeningPhase(logic.StartBattle());
    if (m_state.GetRound() != 0) m_state.SetOpeningPhase(false);
    DriverCountingSender sender(m_sender);
    // The round effects come at every step, on automatic battle too; a unit that keeps its turn
    // after asking for automatic battle has no second turn start.
    logic.BeginUnitTurn(sender);
    // Effects at the turn start can end the battle, so finishing is tried before any unit is asked
    // to act.
    logic.FinishBattle(sender);
    // One result from the turn start ends this step; the action waits for a later step, which asks
    // for the current unit afresh.
    if (sender.count > 0) return logic.IsBattleOver();
    const CNorvastID unit = logic.GetCurrentUnit();
    CBatActionChoices choices;
    GetBattleActionChoices(m_map, &m_state, unit, choices);
    const CBattleChoice choice = Choose(unit, choices);
    logic.ProcessAction(sender, choice.kind, choice.target, choice.owner);
    logic.FinishBattle(sender);
    return logic.IsBattleOver();
}

bool CBattleDriver::Run(int maxSteps, const std::function<void()>& afterStep) {
    for (int step = 0; step < maxSteps; ++step) {
        const bool over = Step();
        if (afterStep) afterStep();
        if (over) return true;
    }
    // Reached when the step limit runs out, or at once with a limit of 0, where no step runs.
    return CBatLogic(m_map, &m_state).IsBattleOver();
}
