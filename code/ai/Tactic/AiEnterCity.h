#pragma once
// Taking a place inside an own fortification: the walk in, the move that first clears another own
// stack out of it onto a free cell beside the entrance, and the goal CAiEnterCityRoam (kind 31) that
// sends a neutral stack into a free fortification of its own sub-race. The defence, securing,
// healing and hiring goals build their actions from the two moves.
#include "ai/Tactic/CAiMoveStackAction.h"

#include <memory>

class CFortification;

std::unique_ptr<IAiTacticActionComposed> MakeAiEnterCityRoamGoal();

// A fortification a stack may be sent to hold: not a town in riot, and not a capital whose owner is
// captured.
bool AiCityMayBeHeld(const INorvastObjectMap* map, const CFortification& city);

// The walk into the fortification; it counts as running (5) only once the stack entered it, and as
// interrupted (2) until then.
class CAiEnterCityAction : public CAiMoveStackAction {
public:
    CAiEnterCityAction(int kind, const CNorvastID& stack, int32_t routeMode, const CNorvastID& city,
                       const CKyPoint& entrance)
        : CAiMoveStackAction(kind, stack, city, entrance, routeMode, 0) {}
    // A fortification that is gone leaves nothing to enter: finished.
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    void MoveStackIntoCity(const CCmdMoveStackMsg& msg) override;
    int32_t GetStatus(const INorvastObjectMap* map) override;

private:
    int32_t m_second = kAiStatusInterrupted;
};

// Moves the stack inside the fortification out onto the exit cell: the first of the five cells
// below and right of the entrance the stack may leave to, else the entrance itself (which no check
// passes, so the candidate is dropped). The acting stack of this action is the one inside.
class CAiKickOutStackAction : public CAiMoveStackAction {
public:
    CAiKickOutStackAction(int kind, const INorvastObjectMap* map, const CNorvastID& inside,
                          const CNorvastID& city);
    // The move's route check, once the stack inside may leave to the exit cell; kAiNoScore otherwise.
    double AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) override;
    // One "StackMove" for the fortification's owner along a fresh route to the exit cell.
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    void MoveStackOutOfCity(const CCmdMoveStackMsg& msg) override;
    int32_t GetStatus(const INorvastObjectMap* map) override;

private:
    int32_t m_second = kAiStatusInterrupted;
};

// The exit cell of the stack inside the fortification (see CAiKickOutStackAction).
CKyPoint AiKickOutExitCell(const INorvastObjectMap* map, const CNorvastID& inside, const CNorvastID& city);
// Whether the stack inside its fortification may leave it onto the cell (the exit visitor's check).
bool AiMayLeaveCityTo(const INorvastObjectMap* map, const CNorvastID& inside, const CKyPoint& cell);

class CAiEnterCityRoamActionEval : public CAiTacticActionEvalSimple {
public:
    CAiEnterCityRoamActionEval(const CNorvastID& stack, const CNorvastID& city, const CKyPoint& entrance)
        : CAiTacticActionEvalSimple(city, entrance), m_stack(stack) {}
    int Kind() const override { return 31; }
    // 250 less the distance to the entrance: the walk in from next to it, else a walk up to it.
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
};
