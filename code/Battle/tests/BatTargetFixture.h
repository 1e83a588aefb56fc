#pragma once
// A world for the target tests: the sample Globals with fighters of known attacks, reaches, sizes and
// immunities added, the sample scenario on it, builders that set two stacks up unit by unit through
// the game's visitors, and a probe action whose answers a test sets.
#include "Battle/CBatAttackBase.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CNorvastID.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace battarget {

// Added unit types: small fighters of 100 hit points, no immunities, a weapon damage attack reaching
// an adjacent enemy; the others differ from kFighter as their names say.
inline constexpr const char kFighter[] = "G000UU0080";
inline constexpr const char kArcher[] = "G000UU0081";      // reaches all enemies
inline constexpr const char kGiant[] = "G000UU0082";       // big
inline constexpr const char kShielded[] = "G000UU0083";    // always immune to weapons
inline constexpr const char kWarded[] = "G000UU0084";      // once immune to weapons (the source)
inline constexpr const char kClassWarded[] = "G000UU0085"; // once immune to damage (the class)
inline constexpr const char kShifter[] = "G000UU0086";     // attack 1 turns itself into another form
inline constexpr const char kTwoAttacks[] = "G000UU0087";  // a second attack that poisons
inline constexpr const char kLeader[] = "G000UU0010";      // the sample's human leader
// Added attacks.
inline constexpr const char kFighterAttack[] = "G000AA0040";
inline constexpr const char kArcherAttack[] = "G000AA0041";
inline constexpr const char kShiftAttack[] = "G000AA0042"; // transform-self, alternative kShiftedAttack
inline constexpr const char kShiftedAttack[] = "G000AA0043";
inline constexpr const char kPoisonAttack[] = "G000AA0044";
// Sample item types: a weapon that grants attack G000AA0001, an orb with G000AA0002, a heal potion.
inline constexpr const char kArtifactType[] = "G000IG0003";
inline constexpr const char kArtifactAttack[] = "G000AA0001";
inline constexpr const char kOrbType[] = "G000IG0007";
inline constexpr const char kOrbAttack[] = "G000AA0002";

// One unit of a layout: its place in the group and its type.
using BatTargetUnit = std::pair<int, const char*>;

// An action whose five target kinds and validity a test sets; it fills its targets by the reach of
// the actor's own attack against the enemy group (or its own, with `own`).
class BatTargetProbe : public CBatAttackBase {
public:
    BatTargetProbe(const CNorvastID& actor, bool own = false) : m_actor(actor), m_own(own) {}

    bool IsValidTarget(const INorvastObjectMap*, const CBattleState&, const CNorvastID& target) override {
        ++validCalls;
        return valid && !(target == invalidTarget);
    }
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override {
        return out = GetUnitGroupId(battle, m_actor, m_own);
    }
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override {
        FillTargetsByReach(map, battle, *this, m_actor, m_actor, m_own, targets, true);
    }
    bool GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass&) override { return false; }
    void OnHit(INorvastObjectMap*, CBattleState&, const CNorvastID&, CBatActionResult&) override {}
    bool IsReviveItem(const CBattleState&, const INorvastObjectMap*) override { return reviveItem; }
    bool IsRevive(const CBattleState&) override { return revive; }
    bool IsHeal(const CBattleState&) override { return heal; }
    bool IsDoppelganger(const CBattleState&) override { return doppelganger; }
    bool IsSummon(const CBattleState&) override { return summon; }

    bool valid = true;
    CNorvastID invalidTarget;
    bool reviveItem = false, revive = false, heal = false, doppelganger = false, summon = false;
    int validCalls = 0;

private:
    CNorvastID m_actor;
    bool m_own;
};

class BatTargetTest : public kytest::WorldSuite {
public:
    static void SetUpTestSuite();

protected:
    void SetUp() override;
    // The sample scenario afresh, for each case of a table.
    void FreshMap();

    // A new neutral stack whose leader stands on `leaderPlace`, with the units added on their places;
    // its id.
    CNorvastID NewStack(int leaderPlace, const std::vector<BatTargetUnit>& units);
    // The unit on the place of the holder's group (empty when none).
    CNorvastID UnitAt(const CNorvastID& holder, int place) const;
    CNorvastID LeaderOf(const CNorvastID& stack) const;
    // Makes a player of the sample the stack's owner, human or computer as asked.
    void GiveToPlayer(const CNorvastID& stack, bool human);
    // The battle between the two stacks, the attacker first.
    void StartBattle(const CNorvastID& attacker, const CNorvastID& defender);
    // The targets the probe finds for the actor.
    CBatTargetList TargetsOf(const CNorvastID& actor, bool own = false);

    std::unique_ptr<CNorvastScenarioMap> m_map;
    CBattleState m_battle;
    int m_nextCell = 0;
};

} // namespace battarget
