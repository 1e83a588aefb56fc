/*
 * Reads the ground of a map once, in the constructor, into a flat table of entry costs. Lookups
 * then use only that table, so ground changed later does not show.
 */
#include "SampleData/CSampleMoveCosts.h"

#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorvastMap.h"

CSampleMoveCosts::CSampleMoveCosts(const INorvastObjectMap& map) {
    const CNorvastMap* grid = GetNorvastMap(&map);
    if (!grid) return;
    m_side = grid->GetSide();
    // Each cell starts at 0, the cost that bars entry, so cells skipped below stay closed.
    m_costs.assign(static_cast<size_t>(m_side) * static_cast<size_t>(m_side), 0);
    for (int32_t y = 0; y < m_side; ++y)
        for (int32_t x = 0; x < m_side; ++x) {
            LGroundCategory ground;
            if (!grid->GetGround(ground, CKyPoint(x, y), &map) || !ground.IsResolved()) continue;
            int32_t cost = 0;
            if (ground == LGroundCategory::L_PLAIN)
                cost = kPlainCost;
            else if (ground == LGroundCategory::L_FOREST)
                cost = kForestCost;
            m_costs[static_cast<size_t>(y) * static_cast<size_t>(m_side) + static_cast<size_t>(x)] = cost;
        }
}

int32_t CSampleMoveCosts::GetMoveCost(const CKyPoint& cell) {
    // Without a grid the side stays 0, so this test also keeps the empty table from being indexed.
    if (cell.x < 0 || cell.y < 0 || cell.x >= m_side || cell.y >= m_side) return 0;
    return m_costs[static_cast<size_t>(cell.y) * static_cast<size_t>(m_side) + static_cast<size_t>(cell.x)];
}
