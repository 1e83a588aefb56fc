#pragma once
// The goals that keep a stack near what it must protect: an own fortification (CAiDefendCity, kind
// 1), the location of its L_DEFEND_LOCATION order (CAiDefendLocation, 23) and the stack of its
// L_DEFEND_STACK order, the party (CAiDefendParty, 22). They go for enemy stacks that come near and
// otherwise return to what they defend.
#include "ai/Tactic/CAiMoveStackAction.h"

#include <memory>

std::unique_ptr<IAiTacticActionComposed> MakeAiDefendCityGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiDefendLocationGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiDefendPartyGoal();

// The stack stays in the fortification it defends.
class CAiDefendCityAction : public CAiTacticActionNull<1> {
public:
    using CAiTacticActionNull<1>::CAiTacticActionNull;
};

// The walk along a route found while evaluating; `stopShort` 2 ends it a point before the route's
// end, next to the party.
class CAiDefendPartyAction : public CAiMoveStackAction {
public:
    CAiDefendPartyAction(const CNorvastID& target, const CStackMovePath& route, int32_t stopShort);
};

// 225 for the stack inside the fortification, 150 for any other defender; the action stays, clears
// the fortification of another stack from next to it, walks in, or walks up to it.
class CAiDefendCityActionEval : public CAiTacticActionEvalSimple {
public:
    CAiDefendCityActionEval(const CNorvastID& stack, const CNorvastID& city, const CKyPoint& entrance)
        : CAiTacticActionEvalSimple(city, entrance), m_stack(stack) {}
    int Kind() const override { return 1; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
};

// Scored 150: the approach of an enemy stack (or what stands in the way to it), or the way back to
// the location's centre; nothing on the centre.
class CAiDefendLocationActionEval : public CAiTacticActionEvalSimple {
public:
    CAiDefendLocationActionEval(const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell)
        : CAiTacticActionEvalSimple(target, cell), m_stack(stack) {}
    int Kind() const override { return 23; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
};

// Scored 150: a walk onto a bag, onto an enemy stack near the party, or up to the party itself.
class CAiDefendPartyActionEval : public CAiTacticActionEvalSimple {
public:
    CAiDefendPartyActionEval(const CNorvastID& stack, const CNorvastID& party, const CNorvastID& target,
                             const CKyPoint& cell)
        : CAiTacticActionEvalSimple(target, cell), m_stack(stack), m_party(party) {}
    int Kind() const override { return 22; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
    CNorvastID m_party;
};
