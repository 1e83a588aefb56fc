/*
 * Builds the stacks and battles on which the target and attack-list tests work. The suite adds its
 * attacks and unit types to the sample tables once, and each test starts from a new scenario, an
 * empty battle and the first cell for stacks. NewStack places a leader and units on chosen
 * positions, which UnitAt and LeaderOf turn back into ids. StartBattle then fills the shared
 * battle record from two such stacks, and TargetsOf asks a probe for the positions it can reach in
 * that record.
 */
#include "BatTargetFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"

namespace battarget {

void BatTargetTest::SetUpTestSuite() {
    kytest::TestWorld& w = NewWorld();
    // Weapon damage 50 of power 80, reaching adjacent (341) or all (343) enemies.
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0004"}},
              {{"ATT_ID", kFighterAttack}, {"POWER", "80"}, {"QTY_DAM", "50"}, {"REACH", "341"}});
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0004"}},
              {{"ATT_ID", kArcherAttack}, {"POWER", "80"}, {"QTY_DAM", "50"}, {"REACH", "343"}});
    // The two attacks are tied together by id alone. The alternative is the row added next, with a
    // damage of 40 and a reach of its own, so a test can see which of the two was used.
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0015"}},
              {{"ATT_ID", kShiftAttack}, {"ALT_ATTACK", kShiftedAttack}});
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0004"}},
              {{"ATT_ID", kShiftedAttack}, {"REACH", "343"}, {"QTY_DAM", "40"}});
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA000b"}}, {{"ATT_ID", kPoisonAttack}});
    const kytest::TestWorld::Fields fighter = {{"HIT_POINT", "100"},          {"ARMOR", "0"},
                                               {"ATTACK_ID", kFighterAttack}, {"ATTACK2_ID", "G000000000"},
                                               {"ATCK_TWICE", "F"},           {"SIZE_SMALL", "T"},
                                               {"BASE_UNIT", "G000000000"}};
    // The changes are written over the common fields, so they win: the giant starts with
    // SIZE_SMALL "T" and ends with "F". Everything not mentioned stays as in the fighter.
    auto copy = [&](const char* id, kytest::TestWorld::Fields changes) {
        kytest::TestWorld::Fields fields = fighter;
        fields["UNIT_ID"] = id;
        for (const auto& change : changes)
            fields[change.first] = change.second;
        w.AddCopy("GUnits.dbf", {{"UNIT_ID", "G000UU0020"}}, fields);
    };
    copy(kFighter, {});
    copy(kArcher, {{"ATTACK_ID", kArcherAttack}});
    copy(kGiant, {{"SIZE_SMALL", "F"}});
    copy(kShielded, {});
    copy(kWarded, {});
    copy(kClassWarded, {});
    copy(kShifter, {{"ATTACK_ID", kShiftAttack}});
    copy(kTwoAttacks, {{"ATTACK2_ID", kPoisonAttack}});
    w.Add("GImmu.dbf", {{"UNIT_ID", kShielded},
                        {"IMMUNITY", w.Constant<LAttackSource>("L_WEAPON")},
                        {"IMMUNECAT", w.Constant<LImmuneCat>("L_ALWAYS")}});
    w.Add("GImmu.dbf", {{"UNIT_ID", kWarded},
                        {"IMMUNITY", w.Constant<LAttackSource>("L_WEAPON")},
                        {"IMMUNECAT", w.Constant<LImmuneCat>("L_ONCE")}});
    // Wards against a class of attack stand in a table of their own, apart from those against a
    // source of attack above.
    w.Add("GImmuC.dbf", {{"UNIT_ID", kClassWarded},
                         {"IMMUNITY", w.Constant<LAttackClass>("L_DAMAGE")},
                         {"IMMUNECAT", w.Constant<LImmuneCat>("L_ONCE")}});
    LoadWorld();
}

void BatTargetTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
    FreshMap();
}

// The cell counter and the battle are reset along with the map, since the used cells and the ids
// in the record belong to the scenario just replaced. Ids a test kept from before the call have to
// be obtained anew.
void BatTargetTest::FreshMap() {
    m_map = s_world->SampleScenario();
    ASSERT_NE(m_map, nullptr);
    m_nextCell = 0;
    m_battle = CBattleState();
}

CNorvastID BatTargetTest::NewStack(int leaderPlace, const std::vector<BatTargetUnit>& units) {
    const CNorvastID type = kytest::Id(kLeader);
    CNorvastID stack;
    // The stacks stand on the free cells of the sample's southern half, one after the other.
    for (; m_nextCell < 24 * 48 && stack.IsEmpty(); m_nextCell += 2) {
        const CKyPoint cell(m_nextCell % 48, 24 + m_nextCell / 48);
        // The check run skips occupied or unsuitable cells without changing the map. Only after it
        // succeeds is the next stack id read, and that has to happen before the real creation uses
        // it up.
        if (!VisitorCreateStack(type, cell, 0, m_map.get(), kVisitorCheck)) continue;
        stack = m_map->GetNextId(kIdTypeStack);
        EXPECT_TRUE(VisitorCreateStack(type, cell, 0, m_map.get(), kVisitorApply));
    }
    if (stack.IsEmpty()) {
        ADD_FAILURE() << "no free cell for a stack";
        return stack;
    }
    // Room for a full group whatever the leader's leadership.
    EXPECT_TRUE(VisitorForceUnitMax(stack, 6, m_map.get(), kVisitorApply));
    const CNorUnitGroup* group = GetUnitGroupOf(m_map.get(), stack);
    const int place = group->GetUnitPosition(LeaderOf(stack));
    // The leader is moved before the other units join, so the place it was created on is free for
    // them and its final place is known to be empty.
    if (place != leaderPlace) {
        EXPECT_TRUE(VisitorSwapUnitPosition(place, stack, leaderPlace, stack, m_map.get(), kVisitorApply))
            << "leader to " << leaderPlace;
    }
    for (const BatTargetUnit& unit : units)
        EXPECT_TRUE(VisitorAddUnitToGroup(kytest::Id(unit.second), stack, unit.first, 0, false, m_map.get(),
                                          kVisitorApply))
            << unit.second << " on " << unit.first;
    return stack;
}

CNorvastID BatTargetTest::UnitAt(const CNorvastID& holder, int place) const {
    const CNorUnitGroup* group = GetUnitGroupOf(m_map.get(), holder);
    // A holder without a group gives the empty id, so a wrong stack shows up in the test's checks
    // and not as a crash.
    return group ? group->GetUnitIdByPosition(place) : CNorvastID();
}

CNorvastID BatTargetTest::LeaderOf(const CNorvastID& stack) const {
    const CNorStack* object = GetStack(m_map.get(), stack);
    return object ? object->GetLeader() : CNorvastID();
}

void BatTargetTest::GiveToPlayer(const CNorvastID& stack, bool human) {
    // The sample's players: any one will do, its type set as asked.
    iterator_omap walk(m_map.get(), kIdTypePlayer);
    ASSERT_FALSE(walk.IsEnd());
    // The walk starts at the same player on each call while the map's players stay the same. Two
    // stacks given away in one test therefore share an owner, and the last call decides whether
    // both are human.
    const CNorvastID id = *walk.GetId();
    ASSERT_TRUE(VisitorChangePlayerType(id, human, m_map.get(), kVisitorApply));
    ASSERT_TRUE(VisitorChangeStackOwner(stack, id, CNorvastID(), m_map.get(), kVisitorApply));
    ASSERT_EQ(IsHumanPlayer(id, m_map.get()), human);
}

void BatTargetTest::StartBattle(const CNorvastID& attacker, const CNorvastID& defender) {
    m_battle.Init(m_map.get(), attacker, defender, nullptr);
}

CBatTargetList BatTargetTest::TargetsOf(const CNorvastID& actor, bool own) {
    BatTargetProbe probe(actor, own);
    // Neither number is a position of a group, so if FillTargets only appended, they would remain
    // in the result and break the comparison in the test.
    CBatTargetList targets = {-9, 42}; // replaced, never added to
    probe.FillTargets(m_map.get(), m_battle, targets);
    return targets;
}

} // namespace battarget
