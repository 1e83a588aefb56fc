#pragma once
// The rod planter's goal (kind 17): a rod beside a crystal of the target finder's crystal list, so
// that the crystal's land turns to the planter's race; where other players' rods already stand
// around the crystal, attacks on those rods instead.
#include "ai/Tactic/AiTacticTypes.h"

#include <memory>

// The cell beside the crystal where the stack may plant its rod: of the eight neighbours, in the
// order row above, row of the crystal, row below, the nearest to the stack (the first on ties) that
// the rod rules accept and where a passing stack need not stop; (-1, -1) for none.
CKyPoint AiRodPlantingCell(const INorvastObjectMap* map, const CNorvastID& stack, const CNorvastID& crystal);

class CAiPlantRod : public IAiTacticActionComposed {
public:
    int Kind() const override { return 17; }
    // Crystals in list order: without foreign rods around, a planting evaluation for its planting
    // cell, and no further crystal once that cell is beside the stack; with foreign rods around and
    // the leader alive, a rod attack per rod.
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override;
};

// The crystal as target, the planting cell as the cell.
class CAiPlantRodActionEval : public CAiTacticActionEvalSimple {
public:
    CAiPlantRodActionEval(const CNorvastID& stack, const CAiAttitudes* attitudes, const CNorvastID& crystal,
                          const CKyPoint& cell)
        : CAiTacticActionEvalSimple(crystal, cell), m_stack(stack), m_attitudes(attitudes) {}
    int Kind() const override { return 17; }
    // Beside the planting cell the planting, or a wait while the owner cannot pay a rod; farther a
    // walk that stops beside it.
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const;

private:
    CNorvastID m_stack;
    const CAiAttitudes* m_attitudes;
};

// Plants the rod; finished once the server reports this stack's rod on the planting cell.
class CAiPlantRodAction : public CAiTacticActionSimple {
public:
    CAiPlantRodAction(const CNorvastID& stack, const CNorvastID& crystal, const CKyPoint& cell)
        : CAiTacticActionSimple(stack, crystal, cell) {}
    int Kind() const override { return 17; }
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    int32_t GetStatus(const INorvastObjectMap*) override {
        return m_done ? kAiStatusFinished : kAiStatusInterrupted;
    }
    void DropRod(const CCmdDropRodMsg& msg) override;

private:
    bool m_done = false;
};
