/*
 * Holds three small stores: a byte grid summed from cones around one player's fortifications, a
 * map from target to claiming stack, and a list of stack and target pairs. The grid is filled
 * whole by Rebuild and then read cell by cell, while the other two grow by single calls. Rows lie
 * kSide cells apart whatever the map's size, so the code that writes and the code that reads must
 * index alike.
 */
#include "ai/AiTacticalMemory.h"

#include "GlobalData/LEnumerations.h"
#include "KyBase/FastSqrt.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IMapElement.h"

#include <algorithm>

void AiInfluenceGrid::Rebuild(const INorvastObjectMap* map, const CNorvastID& player) {
    m_cells.fill(0);
    const CNorvastMap* grid = map ? GetNorvastMap(map) : nullptr;
    // A map larger than kSide keeps only its first 144 rows and columns. Without a grid the side
    // is 0 and the cells stay zeroed.
    m_mapSide = grid ? std::clamp(grid->GetSide(), 0, kSide) : 0;
    if (!grid) return;
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const CFortification* city = GetFortification(map, *it.GetId());
        if (!city || city->GetOwner() != player) continue;
        const CKyPoint centre = MapElementLastCell(*city);
        const auto* town = dynamic_cast<const CNorVillage*>(city);
        // A capital, or a fortification that is not a CNorVillage, gets radius 13; a village of
        // size 3 gets 16.
        const int32_t radius =
            city->GetCategory() == LFortCategory::L_CAPITAL || !town ? 13 : 13 + town->GetSize();
        for (int32_t y = std::max(centre.y - radius, 0); y < std::min(centre.y + radius, m_mapSide); ++y)
            for (int32_t x = std::max(centre.x - radius, 0); x < std::min(centre.x + radius, m_mapSide);
                 ++x) {
                const int32_t dx = centre.x - x;
                const int32_t dy = centre.y - y;
                const auto distance = static_cast<int32_t>(FastSqrt(float(dx * dx + dy * dy)));
                uint8_t& cell = m_cells[size_t(y) * kSide + size_t(x)];
                // Overlapping cones add up: with radius 13, an offset of 3 and 4 is distance 5 and
                // adds 8. The square's corners lie beyond the radius, where the max keeps the term
                // from going negative. The sum is capped before it is narrowed, so it cannot wrap.
                cell = uint8_t(std::min(255, int32_t(cell) + std::max(radius - distance, 0)));
            }
    }
}

int32_t AiInfluenceGrid::ValueAt(const CKyPoint& cell) const {
    // The test is against kSide, not the map's side; cells between the two read as 0 because
    // Rebuild zeroes the whole array.
    if (cell.x < 0 || cell.y < 0 || cell.x >= kSide || cell.y >= kSide) return 0;
    return 4 * m_cells[size_t(cell.y) * kSide + size_t(cell.x)];
}

void AiClaimedTargets::Claim(const CNorvastID& stack, const CNorvastID& target) {
    m_claims.emplace(target.GetRaw(), stack);
}

bool AiClaimedTargets::IsClaimedByOther(const CNorvastID& stack, const CNorvastID& target) const {
    const auto found = m_claims.find(target.GetRaw());
    return found != m_claims.end() && found->second != stack;
}

void AiClaimedTargets::ForgetTarget(const CNorvastID& target) {
    m_claims.erase(target.GetRaw());
}

int32_t AiStackTargetPairs::Count(const CNorvastID& stack, const CNorvastID& target) const {
    return int32_t(std::count(m_pairs.begin(), m_pairs.end(), std::make_pair(stack, target)));
}

void AiStackTargetPairs::RemoveStack(const CNorvastID& stack) {
    std::erase_if(m_pairs, [&](const auto& pair) { return pair.first == stack; });
}
