#pragma once
// The sample scenario with helpers that place the small fixtures of the shared evaluations: new
// stacks and units through the game's visitors, orders, hit points, spells and money, and a random
// source that scripts and records every draw.
#include "ai/tests/AiWorldFixture.h"
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace aiworld {

// Answers the scripted values in turn (0 when none is left) and records each draw's range.
class ScriptedAiRandom : public IBattleRandom {
public:
    uint32_t Draw(uint32_t n, bool modulo) override;
    std::deque<uint32_t> script;
    std::vector<uint32_t> ranges;
    std::vector<bool> modulos;
};

class AiSharedSuite : public AiWorldSuite {
public:
    void SetUp() override;

    // A free cell at or around `near`, the nearest ring first; fails the test when none is in 8 cells.
    CKyPoint FreeCell(const CKyPoint& near);
    // A stack of the owner led by a new unit of the type, on a free cell at or near `near`.
    CNorvastID NewStack(const char* leaderType, const CNorvastID& owner, const CKyPoint& near);
    // Adds a unit of the type to the group of the holder at the place; the unit's id.
    CNorvastID AddUnit(const CNorvastID& holder, const char* type, int32_t place);
    void SetOrder(const CNorvastID& stack, const LOrderCategory& order, const CNorvastID& target,
                  bool aiOrder);
    // Changes the unit's hit points by `amount`.
    void Hurt(const CNorvastID& unit, int32_t amount);
    CNorvastID LeaderOf(const CNorvastID& stack);
    CKyPoint At(const CNorvastID& stack);

    ScriptedAiRandom m_random;
};

} // namespace aiworld
