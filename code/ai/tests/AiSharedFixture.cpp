/*
 * Builds small stacks inside the sample scenario and changes them through the game's visitors.
 * NewStack takes a cell from FreeCell, creates the stack there and hands back its id, which the
 * other helpers then use to add units, give orders or take hit points. The base SetUp has to
 * succeed first, since the helpers work on its map. The scripted random source is independent of
 * the map and logs each request.
 */
#include "ai/tests/AiSharedFixture.h"

#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using kytest::Id;

namespace aiworld {

// The range is logged before the script is consulted, so draws beyond its end are recorded too. A
// scripted 7 with n = 3 gives 1; n = 0 uses up a value but avoids the division by zero.
uint32_t ScriptedAiRandom::Draw(uint32_t n, bool modulo) {
    ranges.push_back(n);
    modulos.push_back(modulo);
    if (script.empty()) return 0;
    const uint32_t value = script.front();
    script.pop_front();
    return n == 0 ? 0 : value % n;
}

void AiSharedSuite::SetUp() {
    ASSERT_NO_FATAL_FAILURE(AiWorldSuite::SetUp());
    m_random = ScriptedAiRandom();
}

CKyPoint AiSharedSuite::FreeCell(const CKyPoint& near) {
    // Each radius scans its full square but accepts only cells on the rim, because the inner ones
    // were tried before.
    for (int32_t radius = 0; radius <= 8; ++radius)
        for (int32_t y = near.y - radius; y <= near.y + radius; ++y)
            for (int32_t x = near.x - radius; x <= near.x + radius; ++x)
                if (std::max(std::abs(x - near.x), std::abs(y - near.y)) == radius &&
                    StackMayStandOn(Map(), CKyPoint(x, y), CNorvastID()))
                    return CKyPoint(x, y);
    ADD_FAILURE() << "no free cell near " << near.x << "," << near.y;
    return CKyPoint(-1, -1);
}

CNorvastID AiSharedSuite::NewStack(const char* leaderType, const CNorvastID& owner, const CKyPoint& near) {
    const CKyPoint cell = FreeCell(near);
    EXPECT_TRUE(VisitorCreateStack(Id(leaderType), cell, 1, Map(), kVisitorApply)) << leaderType;
    // The visitor reports only success, so the id is looked up by the cell.
    const CNorvastID stack = GetNorvastPlan(Map())->GetObjectAt(cell, kIdTypeStack);
    EXPECT_TRUE(VisitorChangeStackOwner(stack, owner, CNorvastID(), Map(), kVisitorApply));
    return stack;
}

CNorvastID AiSharedSuite::AddUnit(const CNorvastID& holder, const char* type, int32_t place) {
    const CNorvastID unit = kytest::AddUnitAt(Map(), holder, type, place);
    EXPECT_FALSE(unit.IsEmpty()) << type << " at " << place;
    return unit;
}

void AiSharedSuite::SetOrder(const CNorvastID& stack, const LOrderCategory& order, const CNorvastID& target,
                             bool aiOrder) {
    ASSERT_TRUE(VisitorChangeStackOrder(stack, order, target, aiOrder, Map(), kVisitorApply))
        << order.GetText();
}

void AiSharedSuite::Hurt(const CNorvastID& unit, int32_t amount) {
    ASSERT_TRUE(VisitorChangeUnitHP(unit, amount, Map(), kVisitorApply));
}

CNorvastID AiSharedSuite::LeaderOf(const CNorvastID& stack) {
    const CNorStack* object = GetStack(Map(), stack);
    return object ? object->GetLeader() : CNorvastID();
}

CKyPoint AiSharedSuite::At(const CNorvastID& stack) {
    return GetStackPosition(Map(), stack);
}

} // namespace aiworld
