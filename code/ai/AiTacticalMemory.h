#pragma once
// Stores the tactical layer keeps from one stack's planning to the next, besides the saved outcome
// history: how deep each cell lies in the player's own territory, which stack pursues which target
// this turn, and the (stack, target) pairs the attack goals count.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class INorvastObjectMap;

class AiInfluenceGrid {
public:
    static constexpr int32_t kSide = 144;

    // Every fortification of the player adds a cone around its entrance: 13 (plus the town's size)
    // less the distance, reaching one cell less to the right and below than to the left and above;
    // a cell saturates at 255.
    void Rebuild(const INorvastObjectMap* map, const CNorvastID& player);
    // 4 times the cell's byte (0 to 1020); 0 outside the grid.
    int32_t ValueAt(const CKyPoint& cell) const;
    int32_t GetMapSide() const { return m_mapSide; }

private:
    int32_t m_mapSide = 0;
    std::array<uint8_t, size_t(kSide) * kSide> m_cells{};
};

// Which stack went for which target this turn; a claim stays until the target is forgotten or the
// turn's Clear.
class AiClaimedTargets {
public:
    // Keeps the first claim of a target.
    void Claim(const CNorvastID& stack, const CNorvastID& target);
    // The target is claimed by a stack other than this one.
    bool IsClaimedByOther(const CNorvastID& stack, const CNorvastID& target) const;
    void ForgetTarget(const CNorvastID& target);
    void Clear() { m_claims.clear(); }

private:
    // By the target's raw value.
    std::map<uint32_t, CNorvastID> m_claims;
};

class AiStackTargetPairs {
public:
    void Add(const CNorvastID& stack, const CNorvastID& target) { m_pairs.emplace_back(stack, target); }
    // How often the pair was added.
    int32_t Count(const CNorvastID& stack, const CNorvastID& target) const;
    // Erases every pair of the stack.
    void RemoveStack(const CNorvastID& stack);

private:
    std::vector<std::pair<CNorvastID, CNorvastID>> m_pairs;
};
