#pragma once
// The cell costs of one stack's route searches on the map as it stands, kept from one search to the
// next: many searches for the same stack on an unchanged map ask the same cells again. A cell's cost
// differs between searches only by their blocked and allowed cells, so two answers are kept per cell,
// one for a cell the search allows (bags and other stacks on it passable) and one for a cell it does
// not; a blocked cell costs nothing either way. The answers belong to the map's state: they are
// dropped when the map's change count moves, when another map, stack or ground fitness asks, and
// whenever the owner calls Forget (a computer player does so at each of its steps, so that no answer
// outlives the step it was computed in).
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class CNorPathFinder;
class INorvastObjectMap;

class CMovePathCosts {
public:
    CMovePathCosts();
    ~CMovePathCosts();
    CMovePathCosts(const CMovePathCosts&) = delete;
    CMovePathCosts& operator=(const CMovePathCosts&) = delete;

    void Forget();
    // Readies the answers for the stack on the map as it stands now.
    void Use(const INorvastObjectMap* map, const CNorvastID& stack, bool unfitGroundImpassable);
    // The cost of entering the cell for the stack given to Use, as CNorPathFinder answers it with
    // these bitmaps (either may be null).
    int32_t GetMoveCost(const CKyPoint& cell, const uint8_t* blockedCells, const uint8_t* allowedCells);

    // What the searches' blocked and allowed cells need of a stack on the map, in the stacks' order.
    struct StackFacts {
        CNorvastID id;
        CKyPoint cell;
        // The stack given to Use may attack it, seeing invisible stacks, not inside, race not ignored
        // (as for a stack that does not stand on the target).
        bool attackable = false;
        bool invisible = false;
        bool inside = false;
        CNorvastID fortification;
        // Its owner is allied with the owner of the stack given to Use.
        bool allied = false;
    };
    // The map's stacks (the mover among them, which is never attackable), gathered on the first
    // question after Use.
    const std::vector<StackFacts>& GetStacks();

private:
    const INorvastObjectMap* m_map = nullptr;
    int64_t m_changes = 0;
    CNorvastID m_stack;
    bool m_unfitGroundImpassable = false;
    // The stack's views without bitmaps and with every cell allowed.
    std::unique_ptr<CNorPathFinder> m_plain;
    std::unique_ptr<CNorPathFinder> m_allowed;
    bool m_stacksKnown = false;
    std::vector<StackFacts> m_stacks;
};
