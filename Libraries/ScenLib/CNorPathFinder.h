#pragma once
// The movement-cost view of one stack on the scenario's map: what it costs the stack to enter each
// cell, 0 when it may not. Costs come from the cell's ground, the elements, stacks and bags on it
// and the stack's leader; each cell is computed once, on its first question, and kept, so a view
// answers for the scenario as it stood when a cell was first asked about. A view lives for one
// computation (one route, one evaluation).
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/IPathFinder.h"

#include <cstdint>

class CNorvastMap;
class CNorvastPlan;
class INorvastObjectMap;

class CNorPathFinder : public IPathFinder {
public:
    // The cache's row length and the largest map side.
    static constexpr int32_t kMaxSide = 144;
    // A cell bitmap: 144 rows of 18 bytes; cell (x, y) is bit x mod 8 of byte y * 18 + x / 8, least
    // significant bit first.
    static constexpr int32_t kBitmapRowBytes = 18;
    static constexpr int32_t kBitmapBytes = kMaxSide * kBitmapRowBytes;
    // A cache entry not yet computed.
    static constexpr uint16_t kNotComputed = 0xFFFF;
    // The cost of ground the stack is unfit for, when it is not made impassable.
    static constexpr int32_t kUnfitGroundCost = 1000;

    // The view of the stack on the object map's map. The bitmaps (kBitmapBytes each, either may be
    // null) are the caller's and must outlive the view: a cell of `blockedCells` cannot be entered,
    // a cell of `allowedCells` may be entered although a bag or another stack stands on it.
    // The leader's flags are read here, once. A map, plan, stack or leader that is missing (a stack
    // read from a file or a message can lack its leader) leaves a view that answers 0 for every
    // cell.
    CNorPathFinder(const INorvastObjectMap* map, const CNorvastID& stack, const uint8_t* blockedCells,
                   const uint8_t* allowedCells, bool unfitGroundImpassable);
    ~CNorPathFinder() override;
    CNorPathFinder(const CNorPathFinder&) = delete;
    CNorPathFinder& operator=(const CNorPathFinder&) = delete;

    // 0 outside the map; else the cell's first answer, computed on the first question.
    int32_t GetMoveCost(const CKyPoint& cell) override;

    // The cost of entering the cell for the stack with these leader flags, without a cache. 0 for
    // a null map, grid or plan.
    static int32_t ComputeCost(const CKyPoint& cell, const INorvastObjectMap* map, const CNorvastMap* grid,
                               const CNorvastPlan* plan, const CNorvastID& stack, const uint8_t* blockedCells,
                               const uint8_t* allowedCells, bool leaderAlive, bool plainBonus,
                               bool forestBonus, bool waterBonus, bool waterOnly, bool unfitGroundImpassable);

    // The cell's bit of a bitmap; false for a null bitmap and a cell outside 0..143.
    static bool IsCellInBitmap(const uint8_t* bitmap, const CKyPoint& cell);
    // Sets the cell's bit; a cell outside 0..143 is left out.
    static void AddCellToBitmap(uint8_t* bitmap, const CKyPoint& cell);

    // Whether the view found its map, stack and leader; a view that did not answers 0 everywhere.
    bool IsUsable() const { return m_usable; }

private:
    CNorvastID m_stack;
    const INorvastObjectMap* m_map = nullptr;
    const CNorvastMap* m_grid = nullptr;
    const CNorvastPlan* m_plan = nullptr;
    const uint8_t* m_blockedCells = nullptr;
    const uint8_t* m_allowedCells = nullptr;
    bool m_unfitGroundImpassable = false;
    bool m_usable = false;
    int32_t m_side = 0;
    bool m_leaderAlive = false;
    bool m_plainBonus = false;
    bool m_forestBonus = false;
    bool m_waterBonus = false;
    bool m_waterOnly = false;
    uint16_t m_cache[kMaxSide * kMaxSide];
};
