#pragma once
// Filling a stack's free places: CAiHireMercs (kind 11) walks the stack to a mercenary camp and buys
// units there when it arrives; CAiHireUnitTactic (kind 10) brings it into an own fortification with
// a garrison, whose units the stack's garrison step then takes over.
#include "ai/Tactic/CAiMoveStackAction.h"

#include <memory>

class CFortification;
class IAiStack;

std::unique_ptr<IAiTacticActionComposed> MakeAiHireMercsGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiHireUnitTacticGoal();

// The places of the stack's group not taken by its units, never below 0.
int32_t AiFreePlaces(const INorvastObjectMap* map, const CNorvastID& stack);
// An own fortification a stack may be sent into: no town in riot, no capital of a captured owner.
bool AiFortificationMayTakeStack(const INorvastObjectMap* map, const CFortification& city);

class CAiHireMercsActionEval : public CAiTacticActionEvalSimple {
public:
    CAiHireMercsActionEval(const CNorvastID& stack, const CNorvastID& camp, const CKyPoint& entrance)
        : CAiTacticActionEvalSimple(camp, entrance), m_stack(stack) {}
    int Kind() const override { return 11; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
};

// The walk to the camp; on the visit it buys a mercenary for each empty place it can afford.
class CAiHireMercsAction : public CAiMoveStackAction {
public:
    CAiHireMercsAction(const CNorvastID& stack, const CNorvastID& camp, const CKyPoint& entrance)
        : CAiMoveStackAction(11, stack, camp, entrance, 1, 0) {}
    // The walk's end beside the entrance becomes the entrance itself: the server makes the visit only
    // when the move ends on the camp.
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    void StackVisit(const CCmdStackVisitMsg& msg) override;
    // The move's status with 5 replaced by 1 when a unit was bought, else 2.
    int32_t GetStatus(const INorvastObjectMap* map) override;
    // Buys at the camp for each empty place of the stack; the number bought.
    int32_t BuyUnits();

private:
    int32_t m_second = kAiStatusInterrupted;
};

class CAiHireUnitTacticActionEval : public CAiTacticActionEvalSimple {
public:
    CAiHireUnitTacticActionEval(const CNorvastID& stack, const CNorvastID& city, const CKyPoint& entrance)
        : CAiTacticActionEvalSimple(city, entrance), m_stack(stack) {}
    int Kind() const override { return 10; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
};

// The action that takes the stack into the fortification: walking in from next to its entrance when
// nobody is inside, moving the stack inside out first, or walking up to the entrance (`stopShort` 1
// while a stack is inside). Null when the fortification is gone.
std::unique_ptr<IAiTacticAction> AiMakeCityEntryAction(const INorvastObjectMap* map, int kind,
                                                       const CNorvastID& stack, const CNorvastID& city,
                                                       const CKyPoint& entrance, bool stopShortWhenOccupied);
