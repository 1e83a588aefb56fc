#include "Battle/CBattleDriver.h"

#include "Battle/Record/CBatActionResult.h"
#include "Battle/Record/CBatPositionId.h"
#include "Battle/Record/CBattleState.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/UnitGroupHolders.h"

namespace {

// Passes results on and counts them.
class DriverCountingSender : public CBatLogic::IResultSender {
public:
    explicit DriverCountingSender(CBatLogic::IResultSender& inner) : m_inner(inner) {}
    void Send(INorvastObjectMap* map, CBattleState* state, const CBatActionResult& result,
              const LAttackClass& attackClass) override {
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

CBattleChoice CStandInBattleChooser::Choose(const INorvastObjectMap* map, const CBattleState& state,
                                            const CNorvastID& unit, const CBatActionChoices& choices) {
    CBattleChoice choice;
    choice.owner = unit;
    choice.target = unit;
    if (choices.IsAllowed(CBatActionChoices::kKindAttack) && !choices.Attack().codes.empty()) {
        choice.kind = CBatActionChoices::kKindAttack;
        choice.target = BattleTargetOfCode(map, state, choices.Attack(), *choices.Attack().codes.begin());
    } else {
        choice.kind = CBatActionChoices::kKindDefend;
    }
    return choice;
}

CBattleDriver::CBattleDriver(INorvastObjectMap* map, CBattleState& state, IBattleChooser& chooser,
                             CBatLogic::IResultSender& sender)
    : m_map(map), m_state(state), m_chooser(chooser), m_sender(sender) {}

bool CBattleDriver::Step() {
    CBatLogic logic(m_map, &m_state);
    // The opening phase is set up once, at the first step of a battle.
    if (m_state.GetRound() == 0 && !m_state.IsOpeningPhase() && m_state.CountQueuedSlots() == 0)
        m_state.SetOpeningPhase(logic.StartBattle());
    if (m_state.GetRound() != 0) m_state.SetOpeningPhase(false);
    DriverCountingSender sender(m_sender);
    if (!m_state.IsAutoBattle()) {
        logic.BeginUnitTurn(sender);
        logic.FinishBattle(sender);
    }
    if (sender.count > 0) return logic.IsBattleOver();
    const CNorvastID unit = logic.GetCurrentUnit();
    CBatActionChoices choices;
    GetBattleActionChoices(m_map, &m_state, unit, choices);
    const CBattleChoice choice = m_chooser.Choose(m_map, m_state, unit, choices);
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
    return CBatLogic(m_map, &m_state).IsBattleOver();
}
