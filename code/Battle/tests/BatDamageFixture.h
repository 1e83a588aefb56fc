#pragma once
// A small battle for the tests of the hit-point actions, the turn choices and the end-of-battle
// actions: the sample scenario on the sample Globals with fighters of known hit points and armour
// added, two new stacks facing each other in a battle record, attacks whose numbers the test sets
// and a random source that answers scripted draws.
#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/IAttack.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyBattleTestKit/KyBattleTestKit.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace batdamagetest {

// Added unit types: small fighters of 100 hit points with a damage attack; they differ in one thing.
inline constexpr const char kFighter[] = "G000UU0086";     // armour 0
inline constexpr const char kArmored[] = "G000UU0087";     // armour 50
inline constexpr const char kWeaponProof[] = "G000UU0088"; // always immune to weapons
inline constexpr const char kWeaponWard[] = "G000UU0089";  // once immune to weapons
// Healers of 100 hit points whose first attack heals 25 at any place of their group; the second cures
// or revives.
inline constexpr const char kHealer[] = "G000UU008a";
inline constexpr const char kCureHealer[] = "G000UU008b";
inline constexpr const char kReviveHealer[] = "G000UU008c";
inline constexpr int kHealAmount = 25;
// Two of the sample's leaders, the second a weapon master.
inline constexpr const char kPlainLeader[] = "G000UU0010";
inline constexpr const char kMasterLeader[] = "G000UU0011";
// Leaders of kinds that never grow: a noble and a summon of the sample.
inline constexpr const char kNobleLeader[] = "G000UU0016";
inline constexpr const char kSummonLeader[] = "G000UU0001";
inline constexpr int kFighterHp = 100;
inline constexpr int kBatDamageRange = 10; // BAT_DAMAGE
inline constexpr int kWeaponMasterPercent = 25;

using BatDamageFakeAttack = kytest::FakeAttack;

// Answers the scripted numbers in order; an unscripted draw fails the test.
using BatDamageScript = kytest::BattleScript;

class BatDamageTest : public kytest::WorldSuite {
public:
    static void SetUpTestSuite();

protected:
    // The sample scenario with an attacker stack and a defender stack led by `kPlainLeader`.
    void SetUp() override;

    // A new neutral stack led by the type on the first free cell from (2, 30) on, room for six units.
    CNorvastID NewStack(const char* leaderType);
    // A unit of the type in the holder's group at the place; empty when refused.
    CNorvastID AddUnit(const CNorvastID& holder, const char* type, int32_t place);
    // The battle between the two stacks as they stand now.
    void StartBattle();
    // Changes the unit's hit points and keeps the battle's copy equal.
    void ChangeHp(const CNorvastID& unit, int delta);
    int Hp(const CNorvastID& unit) const;
    // The attacker stack's owner becomes a player of the sample, human or not, at the difficulty.
    void OwnAttackers(bool human, const LDifficultyLevel& difficulty);

    std::unique_ptr<CNorvastScenarioMap> m_map;
    CBattleState m_battle;
    CNorvastID m_attackers;
    CNorvastID m_defenders;
};

} // namespace batdamagetest
