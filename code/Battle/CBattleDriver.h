#pragma once
// A headless battle: the engine's operations called in the order the server calls them in each
// battle step, with the unit's action chosen by a chooser the caller passes in. Tests, the RunBattle
// tool and the fuzz target run battles through it.
#include "Battle/CBatLogic.h"
#include "GlobalData/CNorvastID.h"

#include <functional>

class CBattleState;
class INorvastObjectMap;

// One request for the engine: action kind, target id, attack owner id.
struct CBattleChoice {
    int kind = CBatActionChoices::kKindDefend;
    CNorvastID target;
    CNorvastID owner;
};

class IBattleChooser {
public:
    virtual CBattleChoice Choose(const INorvastObjectMap* map, const CBattleState& state, const CNorvastID& unit,
                                 const CBatActionChoices& choices) = 0;

protected:
    ~IBattleChooser() = default;
};

// Attacks the first offered target; defends when no attack is offered.
class CStandInBattleChooser : public IBattleChooser {
public:
    CBattleChoice Choose(const INorvastObjectMap* map, const CBattleState& state, const CNorvastID& unit,
                         const CBatActionChoices& choices) override;
};

// The id a target code of the choices names: the unit at that position, else the empty cell's
// battle position id.
CNorvastID BattleTargetOfCode(const INorvastObjectMap* map, const CBattleState& state,
                              const CBatActionChoices::Targets& targets, int code);

class CBattleDriver {
public:
    CBattleDriver(INorvastObjectMap* map, CBattleState& state, IBattleChooser& chooser,
                  CBatLogic::IResultSender& sender);

    // One battle step; answers whether the battle is over afterwards.
    bool Step();
    // Steps until the battle is over or `maxSteps` steps ran; whether it is over. `afterStep` (may be
    // empty) is called after every step.
    bool Run(int maxSteps, const std::function<void()>& afterStep = {});

private:
    INorvastObjectMap* m_map;
    CBattleState& m_state;
    IBattleChooser& m_chooser;
    CBatLogic::IResultSender& m_sender;
};
