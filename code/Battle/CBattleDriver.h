#pragma once
// A headless battle: the engine's operations called in the order the server calls them in each
// battle step, with the unit's action chosen by the computer's battle choice rule or by a chooser the
// caller passes in. Tests, the RunBattle tool and the fuzz target run battles through it.
#include "Battle/CBatLogic.h"
#include "GlobalData/CNorvastID.h"

#include <functional>

class CBattleState;
class INorvastObjectMap;

// One request for the engine: action kind, target id, attack owner id.
struct CBattleChoice {
    int kind = kBatActionDefend;
    CNorvastID target;
    CNorvastID owner;
};

class IBattleChooser {
public:
    virtual CBattleChoice Choose(const INorvastObjectMap* map, const CBattleState& state,
                                 const CNorvastID& unit, const CBatActionChoices& choices) = 0;

protected:
    ~IBattleChooser() = default;
};

// The computer's choice for a unit through the battle choice rule, with the engine's choices for the
// other units it asks about. It writes the side plans of the record. A kind 6 request names the item
// as the attack owner, any other the unit itself.
class CComputerBattleChooser {
public:
    CBattleChoice Choose(INorvastObjectMap* map, CBattleState& state, const CNorvastID& unit,
                         const CBatActionChoices& choices);
};

// The id a target code of the choices names: the unit at that position, else the empty cell's
// battle position id.
CNorvastID BattleTargetOfCode(const INorvastObjectMap* map, const CBattleState& state,
                              const CBatActionChoices::Targets& targets, int code);

class CBattleDriver {
public:
    // Every side's units act as `chooser` says (tests that script both sides).
    CBattleDriver(INorvastObjectMap* map, CBattleState& state, IBattleChooser& chooser,
                  CBatLogic::IResultSender& sender);
    // The computer chooses for every side no human owns and for a human side on automatic battle
    // (without its battle items); a human side's units otherwise act as `human` says, or as the
    // computer chooses when it is null.
    CBattleDriver(INorvastObjectMap* map, CBattleState& state, CBatLogic::IResultSender& sender,
                  IBattleChooser* human = nullptr);

    // One battle step; answers whether the battle is over afterwards.
    bool Step();
    // Steps until the battle is over or `maxSteps` steps ran; whether it is over. `afterStep` (may be
    // empty) is called after every step.
    bool Run(int maxSteps, const std::function<void()>& afterStep = {});

private:
    CBattleChoice Choose(const CNorvastID& unit, const CBatActionChoices& choices);

    INorvastObjectMap* m_map;
    CBattleState& m_state;
    // Set: every side through it. Null: the computer, and m_human for human sides.
    IBattleChooser* m_chooser;
    IBattleChooser* m_human = nullptr;
    CBatLogic::IResultSender& m_sender;
};
