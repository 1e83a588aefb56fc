// The stack visitors: owners and the orders that follow them, the order rules, movement points,
// leader upgrades and bookkeeping; creating, moving, entering and leaving cities, changing the
// leader, erasing and killing stacks; and the search for a cell for a new stack.
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace scentest;
namespace us = scentest::unitsample;

namespace {

using StackOrder = LOrderCategory;

// Sub-races of the players' world.
constexpr int kHumanSubRace = 1;
constexpr int kDwarfSubRace = 2;
constexpr int kNeutralSubRace = 3;

class StackVisitorTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildUnitWorld(m_map);
        m_human = MakeStack(us::kLeader, kHumanPlayer, kHumanSubRace, CKyPoint(10, 10));
        m_dwarf = MakeStack(us::kLeader, kDwarfPlayer, kDwarfSubRace, CKyPoint(20, 10));
        m_neutral = MakeStack(us::kLeader, kNeutralPlayer, kNeutralSubRace, CKyPoint(30, 10));
        m_map.ResetChanges();
    }
    // A stack of the player and one of the world's sub-races (0: none).
    CNorStack* MakeStack(const char* leader, int player, int subRace, const CKyPoint& cell) {
        CNorStack* stack = NewStack(m_map, leader, player, cell);
        const CNorvastID race = subRace ? SubRace(subRace) : CNorvastID();
        EXPECT_TRUE(stack->ChangeOwner(&m_map, m_visitor, stack->GetOwner(), race));
        return stack;
    }
    static CNorvastID SubRace(int counter) { return ObjectId(kIdTypeSubRace, counter); }
    static CNorvastID Player(int counter) { return PlayerIdsOf(counter).player; }
    CNorStack* Stack(const CNorvastID& id) { return GetStack(&m_map, id); }
    // Sets an order directly.
    void Order(CNorStack* stack, StackOrder order, const CNorvastID& target) {
        ASSERT_TRUE(stack->ChangeOrder(&m_map, m_visitor, order, target));
    }
    // The file of the map and its id counters stay as they were over `runs`, and nothing is recorded
    // as changed.
    void ExpectNothingChanges(const std::function<void()>& runs) {
        // The file's name is part of its header: every save goes to one path. The first save puts
        // the players' known spells in order; the second is the reference.
        const std::string path = m_dir / "scenario.sg";
        ASSERT_TRUE(SaveMap(m_map, path));
        ASSERT_TRUE(SaveMap(m_map, path));
        const std::vector<uint8_t> before = kytest::ReadBytes(path);
        std::vector<int32_t> counters;
        for (int type = 0; type < 58; ++type)
            counters.push_back(m_map.GetIdCounter(type));
        m_map.ResetChanges();
        runs();
        EXPECT_TRUE(m_map.GetAddedSet().empty());
        EXPECT_TRUE(m_map.GetChangedSet().empty());
        EXPECT_TRUE(m_map.GetErasedSet().empty());
        for (int type = 0; type < 58; ++type)
            EXPECT_EQ(m_map.GetIdCounter(type), counters[type]) << type;
        ASSERT_TRUE(SaveMap(m_map, path));
        EXPECT_TRUE(kytest::ReadBytes(path) == before);
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    CTestVisitor m_visitor{&m_map};
    kytest::TempDir m_dir;
    CNorStack* m_human = nullptr;
    CNorStack* m_dwarf = nullptr;
    CNorStack* m_neutral = nullptr;
};

} // namespace

TEST_F(StackVisitorTest, TheOrderRules) {
    const CNorvastID human = m_human->GetId();
    const CNorvastID dwarf = m_dwarf->GetId();
    const CNorvastID neutral = m_neutral->GetId();
    CNorStack* humanFriend = MakeStack(us::kLeader, kHumanPlayer, kHumanSubRace, CKyPoint(12, 10));
    CNorStack* neutralFriend = MakeStack(us::kLeader, kNeutralPlayer, kNeutralSubRace, CKyPoint(32, 10));
    const CNorvastID fort = ObjectId(kIdTypeFortification, 70);
    const CNorvastID location = ObjectId(kIdTypeLocation, 70);
    const CNorvastID missing = ObjectId(kIdTypeStack, 90);
    struct Case {
        const char* what;
        CNorvastID stack;
        StackOrder order;
        CNorvastID target;
        bool ai;
        bool allowed;
    };
    const Case cases[] = {
        {"normal", human, StackOrder::L_NORMAL, {}, false, true},
        {"normal with a target", human, StackOrder::L_NORMAL, dwarf, false, false},
        {"neutral: normal", neutral, StackOrder::L_NORMAL, {}, false, false},
        {"neutral: stand", neutral, StackOrder::L_STAND, {}, false, true},
        {"roam", human, StackOrder::L_ROAM, {}, false, true},
        {"attack an enemy", human, StackOrder::L_ATTACK_STACK, dwarf, false, true},
        {"attack a friend", human, StackOrder::L_ATTACK_STACK, humanFriend->GetId(), false, false},
        {"neutral: attack a neutral", neutral, StackOrder::L_ATTACK_STACK, neutralFriend->GetId(), false,
         true},
        {"attack itself", human, StackOrder::L_ATTACK_STACK, human, false, false},
        {"attack a missing stack", human, StackOrder::L_ATTACK_STACK, missing, false, false},
        {"attack a player", human, StackOrder::L_ATTACK_STACK, Player(kDwarfPlayer), false, false},
        {"defend a friend", human, StackOrder::L_DEFEND_STACK, humanFriend->GetId(), false, true},
        {"defend an enemy", human, StackOrder::L_DEFEND_STACK, dwarf, false, false},
        {"defend itself", human, StackOrder::L_DEFEND_STACK, human, false, false},
        {"neutral: defend a neutral", neutral, StackOrder::L_DEFEND_STACK, neutralFriend->GetId(), false,
         false},
        {"secure a city", human, StackOrder::L_SECURE_CITY, fort, false, true},
        {"secure a location", human, StackOrder::L_SECURE_CITY, location, false, false},
        {"neutral: secure a city", neutral, StackOrder::L_SECURE_CITY, fort, false, false},
        {"move to a location", human, StackOrder::L_MOVE_TO_LOCATION, location, false, true},
        {"defend a location", human, StackOrder::L_DEFEND_LOCATION, location, false, true},
        {"move to a city", human, StackOrder::L_MOVE_TO_LOCATION, fort, false, false},
        {"assist nobody", human, StackOrder::L_ASSIST, {}, false, true},
        {"assist a friend", human, StackOrder::L_ASSIST, humanFriend->GetId(), false, true},
        {"assist an enemy", human, StackOrder::L_ASSIST, dwarf, false, false},
        {"defend a city", human, StackOrder::L_DEFEND_CITY, fort, false, true},
        {"defend no city", human, StackOrder::L_DEFEND_CITY, {}, false, true},
        {"defend a stack as a city", human, StackOrder::L_DEFEND_CITY, dwarf, false, false},
        {"guard with a target", human, StackOrder::L_GUARD, fort, false, false},
        {"an unknown order", human, StackOrder(), {}, false, false},
        {"a missing stack", missing, StackOrder::L_STAND, {}, false, false},
        {"a player as the stack", Player(kHumanPlayer), StackOrder::L_STAND, {}, false, false},
        {"computer: roam", human, StackOrder::L_ROAM, {}, true, true},
        {"computer: attack a friend", human, StackOrder::L_ATTACK_STACK, humanFriend->GetId(), true, false},
        {"computer: neutral", neutral, StackOrder::L_ROAM, {}, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisitorChangeStackOrder(c.stack, c.order, c.target, c.ai, &m_map, kVisitorCheck), c.allowed)
            << c.what;

    // Assisting a stack is refused while either of its orders is not normal.
    Order(humanFriend, StackOrder::L_NORMAL, {});
    ASSERT_TRUE(
        VisitorChangeStackOrder(humanFriend->GetId(), StackOrder::L_ROAM, {}, true, &m_map, kVisitorApply));
    EXPECT_FALSE(VisitorChangeStackOrder(human, StackOrder::L_ASSIST, humanFriend->GetId(), false, &m_map,
                                         kVisitorCheck));
    Order(humanFriend, StackOrder::L_ROAM, {});
    EXPECT_EQ(humanFriend->GetAiOrder(), StackOrder::L_NORMAL);
    EXPECT_FALSE(VisitorChangeStackOrder(human, StackOrder::L_ASSIST, humanFriend->GetId(), false, &m_map,
                                         kVisitorCheck));

    // The standing order clears the computer's; the computer's needs a normal standing order.
    ASSERT_TRUE(VisitorChangeStackOrder(human, StackOrder::L_ROAM, {}, true, &m_map, kVisitorApply));
    EXPECT_EQ(m_human->GetAiOrder(), StackOrder::L_ROAM);
    ASSERT_TRUE(
        VisitorChangeStackOrder(human, StackOrder::L_DEFEND_CITY, fort, false, &m_map, kVisitorApply));
    EXPECT_EQ(m_human->GetOrder(), StackOrder::L_DEFEND_CITY);
    EXPECT_EQ(m_human->GetOrderTarget(), fort);
    EXPECT_EQ(m_human->GetAiOrder(), StackOrder::L_NORMAL);
    EXPECT_FALSE(VisitorChangeStackOrder(human, StackOrder::L_ROAM, {}, true, &m_map, kVisitorApply));
}

TEST_F(StackVisitorTest, ANewOwnerTurnsItsDefendersOfAnotherSubRaceBackToTheirOwnOrders) {
    // Two stacks of the human sub-race defend the dwarf stack, one of them neutral-owned; a third of
    // the dwarf sub-race defends it too; a fourth defends another stack.
    CNorStack* humanDefender = MakeStack(us::kLeader, kHumanPlayer, kHumanSubRace, CKyPoint(12, 10));
    CNorStack* strayDefender = MakeStack(us::kLeader, kNeutralPlayer, kHumanSubRace, CKyPoint(14, 10));
    CNorStack* dwarfDefender = MakeStack(us::kLeader, kDwarfPlayer, kDwarfSubRace, CKyPoint(22, 10));
    CNorStack* otherDefender = MakeStack(us::kLeader, kHumanPlayer, kHumanSubRace, CKyPoint(16, 10));
    const CNorvastID dwarf = m_dwarf->GetId();
    Order(humanDefender, StackOrder::L_DEFEND_STACK, dwarf);
    Order(strayDefender, StackOrder::L_DEFEND_STACK, dwarf);
    Order(dwarfDefender, StackOrder::L_DEFEND_STACK, dwarf);
    Order(otherDefender, StackOrder::L_DEFEND_STACK, m_human->GetId());

    // The check changes nothing; refusals for a missing owner and other ids.
    const CNorvastID human = Player(kHumanPlayer);
    ExpectNothingChanges([&] {
        EXPECT_TRUE(VisitorChangeStackOwner(dwarf, human, SubRace(kHumanSubRace), &m_map, kVisitorCheck));
        EXPECT_FALSE(
            VisitorChangeStackOwner(dwarf, CNorvastID(), SubRace(kHumanSubRace), &m_map, kVisitorApply));
        EXPECT_FALSE(
            VisitorChangeStackOwner(dwarf, ObjectId(kIdTypePlayer, 9), CNorvastID(), &m_map, kVisitorApply));
        EXPECT_FALSE(VisitorChangeStackOwner(dwarf, dwarf, CNorvastID(), &m_map, kVisitorApply));
        EXPECT_FALSE(VisitorChangeStackOwner(dwarf, human, human, &m_map, kVisitorApply));
        EXPECT_FALSE(
            VisitorChangeStackOwner(ObjectId(kIdTypeStack, 90), human, CNorvastID(), &m_map, kVisitorApply));
        EXPECT_FALSE(VisitorChangeStackOwner(human, human, CNorvastID(), &m_map, kVisitorApply));
    });

    // The dwarf stack goes over to the humans: its own orders are reset, the dwarf defender now
    // defends another sub-race and falls back, the two human ones keep defending.
    ASSERT_TRUE(VisitorChangeStackOwner(dwarf, human, SubRace(kHumanSubRace), &m_map, kVisitorApply));
    EXPECT_EQ(m_dwarf->GetOwner(), human);
    EXPECT_EQ(m_dwarf->GetSubRace(), SubRace(kHumanSubRace));
    EXPECT_EQ(m_dwarf->GetOrder(), StackOrder::L_NORMAL);
    EXPECT_EQ(dwarfDefender->GetOrder(), StackOrder::L_NORMAL);
    EXPECT_TRUE(dwarfDefender->GetOrderTarget().IsEmpty());
    EXPECT_EQ(humanDefender->GetOrder(), StackOrder::L_DEFEND_STACK);
    EXPECT_EQ(strayDefender->GetOrder(), StackOrder::L_DEFEND_STACK);
    EXPECT_EQ(otherDefender->GetOrder(), StackOrder::L_DEFEND_STACK);
    EXPECT_EQ(m_map.GetChangedSet(), (CNorvastScenarioMap::IdSet{dwarf, dwarfDefender->GetId()}));

    // Given to the neutral player and sub-race: the human defenders fall back, the neutral-owned one
    // to standing.
    ASSERT_TRUE(VisitorChangeStackOwner(dwarf, Player(kNeutralPlayer), SubRace(kNeutralSubRace), &m_map,
                                        kVisitorApply));
    EXPECT_EQ(m_dwarf->GetOrder(), StackOrder::L_STAND);
    EXPECT_EQ(humanDefender->GetOrder(), StackOrder::L_NORMAL);
    EXPECT_EQ(strayDefender->GetOrder(), StackOrder::L_STAND);
    EXPECT_TRUE(strayDefender->GetOrderTarget().IsEmpty());
    EXPECT_EQ(otherDefender->GetOrder(), StackOrder::L_DEFEND_STACK);
}

TEST_F(StackVisitorTest, MovementPointsStayWithinZeroAndTheLeadersMovement) {
    const int32_t full = m_human->GetMove();
    ASSERT_GT(full, 10);
    struct Step {
        int32_t amount;
        int32_t move;
    };
    const Step steps[] = {{10, full - 10}, {-4, full - 6}, {-1000, full}, {INT32_MIN, full},
                          {5, full - 5},   {INT32_MAX, 0}, {-3, 3},       {1000, 0}};
    for (const Step& step : steps) {
        EXPECT_TRUE(VisitorChangeStackMoveAllowance(m_human->GetId(), step.amount, &m_map, kVisitorApply));
        EXPECT_EQ(m_human->GetMove(), step.move) << step.amount;
    }
    EXPECT_FALSE(VisitorChangeStackMoveAllowance(ObjectId(kIdTypeStack, 90), 1, &m_map, kVisitorApply));
    EXPECT_FALSE(VisitorChangeStackMoveAllowance(m_human->GetLeader(), 1, &m_map, kVisitorApply));
}

TEST_F(StackVisitorTest, LeaderUpgradesAndTheirCount) {
    // The leader's next level is offered one of the lord's upgrades.
    CNorStack* stack = MakeStack(us::kLeader2, kHumanPlayer, kHumanSubRace, CKyPoint(12, 10));
    const CNorvastID id = stack->GetId();
    const CNorvastID offered = Gid("G000UM0007");
    const CNorvastID notOffered = Gid("G000UM0002");
    EXPECT_FALSE(VisitorLeaderUpgrade(id, offered, false, &m_map, kVisitorCheck)); // no point to spend
    ASSERT_TRUE(stack->ChangeUpgradeCount(&m_map, m_visitor, true));
    struct Case {
        const char* what;
        CNorvastID stack;
        CNorvastID modifier;
        bool free;
        bool allowed;
    };
    const Case cases[] = {
        {"offered", id, offered, false, true},
        {"not offered", id, notOffered, false, false},
        {"not offered, free", id, notOffered, true, true},
        {"a missing modifier, free", id, Gid("G000UM00ff"), true, false},
        {"a unit type as the modifier, free", id, Gid(us::kSoldier), true, false},
        {"no modifier, free", id, CNorvastID(), true, false},
        {"a neutral stack, free", m_neutral->GetId(), offered, true, false},
        {"a missing stack", ObjectId(kIdTypeStack, 90), offered, true, false},
        {"a unit as the stack", stack->GetLeader(), offered, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisitorLeaderUpgrade(c.stack, c.modifier, c.free, &m_map, kVisitorCheck), c.allowed)
            << c.what;

    ASSERT_TRUE(VisitorLeaderUpgrade(id, offered, false, &m_map, kVisitorApply));
    EXPECT_TRUE(UnitHasModifier(&m_map, stack->GetLeader(), offered));
    EXPECT_EQ(stack->GetUpgradeCount(), 0);
    EXPECT_FALSE(VisitorLeaderUpgrade(id, offered, false, &m_map, kVisitorCheck));
    // A free upgrade costs no point.
    ASSERT_TRUE(VisitorLeaderUpgrade(id, notOffered, true, &m_map, kVisitorApply));
    EXPECT_EQ(stack->GetUpgradeCount(), 0);

    // The count steps towards its target and stops at the rule's maximum of 6.
    EXPECT_FALSE(VisitorLeaderUpgradeCount(id, 0, &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorLeaderUpgradeCount(m_neutral->GetId(), 2, &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorLeaderUpgradeCount(ObjectId(kIdTypeStack, 90), 2, &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorLeaderUpgradeCount(Player(kHumanPlayer), 2, &m_map, kVisitorCheck));
    ASSERT_TRUE(VisitorLeaderUpgradeCount(id, 4, &m_map, kVisitorApply));
    EXPECT_EQ(stack->GetUpgradeCount(), 4);
    EXPECT_FALSE(VisitorLeaderUpgradeCount(id, 9, &m_map, kVisitorApply));
    EXPECT_EQ(stack->GetUpgradeCount(), 6);
    ASSERT_TRUE(VisitorLeaderUpgradeCount(id, 1, &m_map, kVisitorApply));
    EXPECT_EQ(stack->GetUpgradeCount(), 1);
    EXPECT_FALSE(VisitorLeaderUpgradeCount(id, -2, &m_map, kVisitorApply));
    EXPECT_EQ(stack->GetUpgradeCount(), 0);
}

TEST_F(StackVisitorTest, BookkeepingFields) {
    const CNorvastID id = m_human->GetId();
    ASSERT_TRUE(VisitorInvisibleStack(id, true, &m_map, kVisitorApply));
    EXPECT_TRUE(m_human->IsInvisible());
    ASSERT_TRUE(VisitorSetStackBattleNumber(id, 7, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorIncrementStackBattleNumber(id, &m_map, kVisitorApply));
    EXPECT_EQ(m_human->GetBattleCount(), 8);
    const std::pair<int32_t, bool> levels[] = {{0, false}, {1, true}, {99, true}, {100, false}, {-5, false}};
    for (const auto& [level, allowed] : levels) {
        EXPECT_EQ(VisitorChangeStackCreationLevel(id, level, &m_map, kVisitorApply), allowed) << level;
        if (allowed) {
            EXPECT_EQ(m_human->GetCreationLevel(), level);
        }
    }
}
