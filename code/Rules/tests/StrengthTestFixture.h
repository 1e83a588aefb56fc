#pragma once
// A world for the strength and arrangement tests: the sample Globals with unit types of known
// numbers added, the sample scenario on it, and builders that create stacks and units through the
// game's visitors.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <memory>

namespace strengthtest {

// Added unit types: small fighters of 100 hit points, armour 0, no immunities, a weapon attack of
// power 80 and damage 50 reaching an adjacent enemy; the others differ from kPlain in one thing.
inline constexpr const char kPlain[] = "G000UU0070";
inline constexpr const char kTwice[] = "G000UU0071";      // attacks twice
inline constexpr const char kReachAll[] = "G000UU0072";   // its attack reaches all enemies
inline constexpr const char kImmune[] = "G000UU0073";     // always immune to weapons
inline constexpr const char kBigFighter[] = "G000UU0074"; // big
inline constexpr const char kArcher[] = "G000UU0075";     // archer branch, reach any: a weaker value
inline constexpr const char kHealer[] = "G000UU0076";     // heals instead of dealing damage
inline constexpr const char kLeader[] = "G000UU0010";     // the sample's human leader
inline constexpr int kProtCapital = 27;
inline constexpr int kProtVillage3 = 17; // between PROT_2 (10) and PROT_4 (20)

class StrengthWorldTest : public kytest::WorldSuite {
public:
    static void SetUpTestSuite();

    void SetUp() override;

    // A new neutral stack led by `leaderType` on the first free cell from `near` on; its id.
    CNorvastID NewStack(const char* leaderType, const CKyPoint& near);
    // A unit of the type added to the holder's group at the place; its id (empty when refused).
    CNorvastID AddUnit(const CNorvastID& holder, const char* type, int32_t place);

    std::unique_ptr<CNorvastScenarioMap> m_map;
};

} // namespace strengthtest
