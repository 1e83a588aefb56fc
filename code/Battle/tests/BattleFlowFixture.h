#pragma once
// A world for the battle engine's tests: the sample Globals with unit types and attacks of known
// numbers added, the sample scenario on it, builders that create stacks and units through the
// game's visitors, a scripted draw source, a sender that records every result, and the check of the
// record's invariants that the tests run after every step.
#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyBattleTestKit/KyBattleTestKit.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace battletest {

// Added unit types: small fighters of 100 hit points, armour 0, no immunities, whose attack (power
// 80, damage 30, initiative 50, weapon source) reaches an adjacent enemy; the others differ in one
// thing. The leader is a stack leader of the same numbers.
inline constexpr const char kLeader[] = "G000UU0080";
inline constexpr const char kPlain[] = "G000UU0081";
inline constexpr const char kTwice[] = "G000UU0082";       // attacks twice
inline constexpr const char kReachAll[] = "G000UU0083";    // reaches every enemy
inline constexpr const char kImmune[] = "G000UU0084";      // always immune to weapons
inline constexpr const char kHealer[] = "G000UU0085";      // heals 20, reach all, initiative 20
inline constexpr const char kParalyzer[] = "G000UU0086";   // paralyses, power 80, reach any
inline constexpr const char kFrail[] = "G000UU0087";       // 10 hit points
inline constexpr const char kMaster[] = "G000UU0088";      // a leader with the weapon master ability
inline constexpr const char kFrailLeader[] = "G000UU0089"; // a leader of 10 hit points
inline constexpr const char kPoisoner[] = "G000UU008a";    // the sample's poison attack
inline constexpr const char kFrostbiter[] = "G000UU008b";  // the sample's frostbite attack
inline constexpr const char kColdProof[] = "G000UU008c";   // once immune to both, by class and by source
inline constexpr int kDamage = 30;
inline constexpr int kInitiative = 50;

// Every draw of the battle from a script; a draw past its end fails the test.
using BattleScript = kytest::BattleScript;

struct ResultTarget {
    CNorvastID target;
    bool missed = false;
    bool immune = false;
    bool alwaysImmune = false;
    int amount = 0;
};

struct RecordedResult {
    CNorvastID actor;
    bool attackerSide = false;
    int code = kBatResultNothing;
    int attackNumber = 0;
    std::string attackClass;
    std::vector<ResultTarget> targets;
};

class RecordingSender : public CBatLogic::IResultSender {
public:
    void Send(INorvastObjectMap* map, CBattleState* state, const CBatActionResult& result,
              const LAttackClass& attackClass) override;
    std::vector<int> Codes() const;
    std::vector<RecordedResult> results;
};

// Always chooses the same request.
class FixedChooser : public IBattleChooser {
public:
    CBattleChoice Choose(const INorvastObjectMap*, const CBattleState&, const CNorvastID& unit,
                         const CBatActionChoices& choices) override;
    int kind = kBatActionDefend;
};

class BattleFlowTest : public kytest::WorldSuite {
public:
    static void SetUpTestSuite();

    void SetUp() override;

    // A new neutral stack led by `leaderType` on the first free cell from `near` on; its id.
    CNorvastID NewStack(const char* leaderType, const CKyPoint& near);
    // A unit of the type added to the holder's group at the place; its id (empty when refused).
    CNorvastID AddUnit(const CNorvastID& holder, const char* type, int32_t place);
    CNorvastID Leader(const CNorvastID& stack) const;
    // Gives the stack to a player whose IS_HUMAN is set.
    void MakeHuman(const CNorvastID& stack);
    // Init of the record for the two groups; the ids and owners are kept for the invariant check.
    void Start(const CNorvastID& attacker, const CNorvastID& defender);
    // The record's invariants (see the header comment); adds a failure naming `when` for each broken one.
    void CheckInvariants(const char* when) const;
    // One driver step with the chooser, then the invariant check.
    bool Step(IBattleChooser& chooser);
    // The engine's own steps as the server makes them: turn start and battle end.
    void TurnStart();
    void Act(int kind, const CNorvastID& target, const CNorvastID& owner);
    int UnitHp(const CNorvastID& unit) const;

    std::unique_ptr<CNorvastScenarioMap> m_map;
    CBattleState m_state;
    BattleScript m_script;
    std::unique_ptr<CBattleRandomScope> m_scope;
    RecordingSender m_sender;
    CNorvastID m_groups[4];
};

} // namespace battletest
