#pragma once
// The id that names an empty battle position (0..5) of a group as a target, as a summon needs: the
// raw value 20000 + position (category, number and type 0). Any other id is no position id.
#include "GlobalData/CNorvastID.h"

class CBatPositionId : public CNorvastID {
public:
    static constexpr uint32_t kFirstRaw = 20000;

    // The empty id.
    CBatPositionId() = default;
    // The id of position 0..5; any other number gives the empty id.
    explicit CBatPositionId(int position);
    // A position id is kept; any other id becomes empty.
    explicit CBatPositionId(const CNorvastID& id);

    // Whether the id is a position id.
    static bool IsPositionId(const CNorvastID& id);
    // The counter minus 20000 (-20000 for the empty id).
    int GetPosition() const { return GetCounter() - static_cast<int>(kFirstRaw); }
};
