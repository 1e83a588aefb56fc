#pragma once
// A plain movement-cost view of a scenario's map for the sample programs: plain costs 1, forest 2,
// water and mountain ground cannot be entered, nor can a cell outside the map or in a missing
// block. The costs are read from the cells once, when the view is made; the rules' own view, which
// knows stacks, elements and races, comes with the rules.
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/IPathFinder.h"

#include <cstdint>
#include <vector>

class CSampleMoveCosts : public IPathFinder {
public:
    static constexpr int32_t kPlainCost = 1;
    static constexpr int32_t kForestCost = 2;

    // The costs of the object map's map; a map of side 0 when it has none.
    explicit CSampleMoveCosts(const INorvastObjectMap& map);

    int32_t GetSide() const { return m_side; }
    int32_t GetMoveCost(const CKyPoint& cell) override;

private:
    int32_t m_side = 0;
    std::vector<int32_t> m_costs; // row by row
};
