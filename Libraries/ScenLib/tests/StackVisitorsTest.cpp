// The stack visitors: owners and the orders that follow them, the order rules, movement points,
// leader upgrades and bookkeeping; creating, moving, entering and leaving cities, changing the
// leader, erasing and killing stacks; and the search for a cell for a new stack.
#include "ScenMapFixture.h"
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "ScenLib/CCapital.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace scentest;
namespace us = scentest::unitsample;

namespace {

using StackOrder = LOrderCategory;

// Sub-races of the players' world.
constexpr int kHumanSubRace = 1;
// The counters become ids through SubRace(). The stack tests pair each of them with a player, and
// mixed pairs such as a human owner with the dwarf sub-race are made on purpose where a rule looks
// at one and not the other.
constexpr int kDwarfSubRace = 2;
constexpr int kNeutralSubRace = 3;

// The fixture builds the unit world and puts three stacks on it, each with a leader and no further
// unit, for the human, dwarf and neutral players. The tests call a visitor in check mode to read
// its verdict, or in apply mode and then look at the stacks, the plan and the map's added, changed
// and erased sets.
class StackVisitorTest : public ScenGlobalsTest {
protected:
    // The order matters: the global data variant comes first, then the world, then the stacks that
    // stand in it, and last the reset of the change sets. Derived fixtures call this before adding
    // their own terrain or cities.
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        // Changed global data must be loaded before the first unit points into it.
        if (WithWaterOnlyLeader()) {
            // The virtual hook already reaches the derived class here, because gtest calls SetUp
            // after the whole fixture is constructed. The variant is kept in a member so that the
            // changed data lasts for the whole test and not just for this block.
            m_variant = std::make_unique<ScopedGlobalsVariant>([](kytest::TestWorld& world) {
                world.Set("GUnits.dbf", "UNIT_ID", us::kLeader2, "WATER_ONLY", "T");
            });
            // A variant that failed to load would let the water tests run on ordinary data. The
            // fatal failure ends SetUp, and gtest then skips the test body.
            ASSERT_EQ(m_variant->GetError(), "");
        }
        BuildUnitWorld(m_map);
        // The three cells lie ten apart in one row, so tests can place further stacks next to one
        // of them, such as (12, 10), without meeting another.
        m_human = MakeStack(us::kLeader, kHumanPlayer, kHumanSubRace, CKyPoint(10, 10));
        m_dwarf = MakeStack(us::kLeader, kDwarfPlayer, kDwarfSubRace, CKyPoint(20, 10));
        m_neutral = MakeStack(us::kLeader, kNeutralPlayer, kNeutralSubRace, CKyPoint(30, 10));
        // Without this the stacks made above would show up in the added set, and AddedOfType or an
        // exact comparison of the sets would count them.
        m_map.ResetChanges();
    }
    // Whether the human leader's next level is water-only.
    virtual bool WithWaterOnlyLeader() const { return false; }
    // The one object of the type the last run added.
    CNorvastID AddedOfType(int type) const {
        // Stays empty when no object of the type was added, so a caller that looks the id up gets
        // no stack and fails there.
        CNorvastID found;
        for (const CNorvastID& id : m_map.GetAddedSet())
            if (id.GetType() == type) {
                // A second match is a test failure, since the caller expects one new object. It is
                // not fatal, and the later id is then the one returned.
                EXPECT_TRUE(found.IsEmpty());
                found = id;
            }
        return found;
    }
    // A stack template of the player and sub-race.
    CNorStackTemplate* MakeTemplate(int player, int subRace) {
        // The object is handed to the map by InsertObject and is not deleted here; the returned
        // pointer is for the test's use while the map holds the template.
        auto* made = new CNorStackTemplate(m_map.CreateId(CNorStackTemplate::kType));
        made->SetOwner(Player(player));
        made->SetSubRace(SubRace(subRace));
        made->SetLeader(Gid(us::kLeader));
        EXPECT_TRUE(m_map.InsertObject(made));
        return made;
    }
    // A stack of the player and one of the world's sub-races (0: none).
    CNorStack* MakeStack(const char* leader, int player, int subRace, const CKyPoint& cell) {
        // NewStack sets the player but takes no sub-race. The sub-race is added by a change of
        // owner to the same owner, made directly on the stack and so without the visitor's checks;
        // that is how a test gets a human-owned stack of the dwarf sub-race.
        CNorStack* stack = NewStack(m_map, leader, player, cell);
        // Counter 0 must become the empty id here, because SubRace(0) would build an id with a
        // type and a counter instead of an empty one.
        const CNorvastID race = subRace ? SubRace(subRace) : CNorvastID();
        EXPECT_TRUE(stack->ChangeOwner(&m_map, m_visitor, stack->GetOwner(), race));
        return stack;
    }
    // Builds the id from its type and counter without looking at the map, so it says nothing about
    // whether such an object exists.
    static CNorvastID SubRace(int counter) { return ObjectId(kIdTypeSubRace, counter); }
    static CNorvastID Player(int counter) { return PlayerIdsOf(counter).player; }
    // Gives null for an id whose stack is gone, which the kill test relies on to show that the
    // stack has left the map.
    CNorStack* Stack(const CNorvastID& id) { return GetStack(&m_map, id); }
    // Sets an order directly.
    void Order(CNorStack* stack, StackOrder order, const CNorvastID& target) {
        // This goes past the visitor's rules, so tests can set up orders that the visitor would
        // refuse, such as a human stack defending a dwarf one. A failed assertion ends this helper
        // alone; the test goes on but is marked as failed.
        ASSERT_TRUE(stack->ChangeOrder(&m_map, m_visitor, order, target));
    }
    // Supplies the fixture's map and a scenario path in the temporary directory. The qualified
    // call is needed because inside the class the plain name finds this member, which takes one
    // argument, and hides the free function.
    void ExpectNothingChanges(const std::function<void()>& runs) {
        scentest::ExpectNothingChanges(m_map, m_dir / "scenario.sg", runs);
    }

    // Outlives the map, whose units point into it.
    std::unique_ptr<ScopedGlobalsVariant> m_variant;
    // Members are destroyed in reverse order, so standing after m_variant makes the map go first.
    // The visitor below takes the map's address and therefore has to follow it.
    CNorvastScenarioMap m_map{ScenarioId()};
    CTestVisitor m_visitor{&m_map};
    kytest::TempDir m_dir;
    // These point at stacks that the map holds. Once a stack is erased or killed its pointer must
    // not be used, so the tests that do this copy the ids they need beforehand.
    CNorStack* m_human = nullptr;
    CNorStack* m_dwarf = nullptr;
    CNorStack* m_neutral = nullptr;
};

} // namespace

// First a table of single orders run in check mode, then the interplay of a stack's two orders:
// the standing one and the computer's, chosen by the visitor's bool argument. The second part
// depends on the table having left the orders as they were.
TEST_F(StackVisitorTest, TheOrderRules) {
    const CNorvastID human = m_human->GetId();
    const CNorvastID dwarf = m_dwarf->GetId();
    const CNorvastID neutral = m_neutral->GetId();
    // Friends of the same player and sub-race are needed to tell the attack, defend and assist
    // rules apart: what is allowed against the dwarf stack is refused for a friend, and the other
    // way round.
    CNorStack* humanFriend = MakeStack(us::kLeader, kHumanPlayer, kHumanSubRace, CKyPoint(12, 10));
    CNorStack* neutralFriend = MakeStack(us::kLeader, kNeutralPlayer, kNeutralSubRace, CKyPoint(32, 10));
    // A kept target must exist: the ids of a city and a location the scenario lacks are refused.
    const CNorvastID fort = NewVillage(m_map, kHumanPlayer, CKyPoint(4, 4), 1)->GetId();
    // The location is a real object, so that securing it as a city is refused for its type and
    // moving to it is allowed.
    auto* place = new CNorLocation(m_map.CreateId(CNorLocation::kType));
    place->SetPosition(CKyPoint(6, 6));
    ASSERT_TRUE(m_map.InsertObject(place));
    const CNorvastID location = place->GetId();
    // The ids have the right type but a counter that no object here has. The refusal then comes
    // from the search for the object and not from the type of the id.
    const CNorvastID missingFort = ObjectId(kIdTypeFortification, 70);
    const CNorvastID missingLocation = ObjectId(kIdTypeLocation, 70);
    const CNorvastID missing = ObjectId(kIdTypeStack, 90);
    struct Case {
        const char* what;
        CNorvastID stack;
        StackOrder order;
        CNorvastID target;
        bool ai;
        bool allowed;
    };
    // An empty target is written {}. Attacking needs a stack of another side, except that a
    // neutral may attack a neutral; defending a stack needs a friend and is refused to neutrals.
    // Assisting and defending a city accept an empty target, while normal and guard refuse a
    // target. A neutral stack may stand but not take the normal order.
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
        {"secure a missing city", human, StackOrder::L_SECURE_CITY, missingFort, false, false},
        {"move to a missing location", human, StackOrder::L_MOVE_TO_LOCATION, missingLocation, false, false},
        {"defend a missing location", human, StackOrder::L_DEFEND_LOCATION, missingLocation, false, false},
        {"defend a missing city", human, StackOrder::L_DEFEND_CITY, missingFort, false, false},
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
    // Check mode keeps the cases independent of each other, so rows can be added or moved freely.
    // The text in the row names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(VisitorChangeStackOrder(c.stack, c.order, c.target, c.ai, &m_map, kVisitorCheck), c.allowed)
            << c.what;

    // Assisting a stack is refused while either of its orders is not normal.
    Order(humanFriend, StackOrder::L_NORMAL, {});
    // The computer's order of the friend becomes roam while its standing order is normal, so the
    // refusal below can come from the computer's order alone.
    ASSERT_TRUE(
        VisitorChangeStackOrder(humanFriend->GetId(), StackOrder::L_ROAM, {}, true, &m_map, kVisitorApply));
    EXPECT_FALSE(VisitorChangeStackOrder(human, StackOrder::L_ASSIST, humanFriend->GetId(), false, &m_map,
                                         kVisitorCheck));
    // Now the other half: a direct change of the standing order also sets the computer's order
    // back to normal, as the next line confirms. The second refusal therefore comes from the
    // standing order.
    Order(humanFriend, StackOrder::L_ROAM, {});
    EXPECT_EQ(humanFriend->GetAiOrder(), StackOrder::L_NORMAL);
    EXPECT_FALSE(VisitorChangeStackOrder(human, StackOrder::L_ASSIST, humanFriend->GetId(), false, &m_map,
                                         kVisitorCheck));

    // The standing order clears the computer's; the computer's needs a normal standing order.
    ASSERT_TRUE(VisitorChangeStackOrder(human, StackOrder::L_ROAM, {}, true, &m_map, kVisitorApply));
    // This works because the human stack's standing order is still normal; the calls before it
    // were checks.
    EXPECT_EQ(m_human->GetAiOrder(), StackOrder::L_ROAM);
    ASSERT_TRUE(
        VisitorChangeStackOrder(human, StackOrder::L_DEFEND_CITY, fort, false, &m_map, kVisitorApply));
    // The standing order replaces the situation as a whole: order and target are set and the
    // computer's roam is dropped in the same call.
    EXPECT_EQ(m_human->GetOrder(), StackOrder::L_DEFEND_CITY);
    EXPECT_EQ(m_human->GetOrderTarget(), fort);
    EXPECT_EQ(m_human->GetAiOrder(), StackOrder::L_NORMAL);
    // The standing order is now to defend the city, so the computer's roam, accepted a few lines
    // above, is refused even in apply mode.
    EXPECT_FALSE(VisitorChangeStackOrder(human, StackOrder::L_ROAM, {}, true, &m_map, kVisitorApply));
}

// When a stack changes its owner, the stacks and templates that defend it are looked through too.
// What counts is the defender's sub-race against the new sub-race of the defended stack, not the
// owners. The stack is moved twice, from dwarf to human and on to neutral, so that each kind of
// defender is seen both keeping and losing its order where that applies.
TEST_F(StackVisitorTest, ANewOwnerTurnsItsDefendersOfAnotherSubRaceBackToTheirOwnOrders) {
    // Two stacks of the human sub-race defend the dwarf stack, one of them neutral-owned; a third of
    // the dwarf sub-race defends it too; a fourth defends another stack.
    CNorStack* humanDefender = MakeStack(us::kLeader, kHumanPlayer, kHumanSubRace, CKyPoint(12, 10));
    // Owner and sub-race disagree here on purpose. The stack keeps defending while the defended
    // one is of the human sub-race, though its owner is neutral, and its fallback order later
    // shows that the owner decides that part.
    CNorStack* strayDefender = MakeStack(us::kLeader, kNeutralPlayer, kHumanSubRace, CKyPoint(14, 10));
    CNorStack* dwarfDefender = MakeStack(us::kLeader, kDwarfPlayer, kDwarfSubRace, CKyPoint(22, 10));
    CNorStack* otherDefender = MakeStack(us::kLeader, kHumanPlayer, kHumanSubRace, CKyPoint(16, 10));
    const CNorvastID dwarf = m_dwarf->GetId();
    // Set directly, because the visitor refuses to let a human stack defend a dwarf one, and
    // refuses a neutral stack this order altogether.
    Order(humanDefender, StackOrder::L_DEFEND_STACK, dwarf);
    Order(strayDefender, StackOrder::L_DEFEND_STACK, dwarf);
    Order(dwarfDefender, StackOrder::L_DEFEND_STACK, dwarf);
    // This one defends the human stack, which keeps its owner throughout. It guards against
    // resetting defenders by their order alone, without looking at whom they defend.
    Order(otherDefender, StackOrder::L_DEFEND_STACK, m_human->GetId());
    // Templates defend it too: one of the dwarf sub-race, one of the human sub-race.
    CNorStackTemplate* dwarfTemplate = MakeTemplate(kDwarfPlayer, kDwarfSubRace);
    // Templates hold orders of their own and must follow the same rule as stacks, so there is one
    // on each side of it.
    CNorStackTemplate* humanTemplate = MakeTemplate(kHumanPlayer, kHumanSubRace);
    ASSERT_TRUE(dwarfTemplate->ChangeOrder(m_visitor, StackOrder::L_DEFEND_STACK, dwarf));
    ASSERT_TRUE(humanTemplate->ChangeOrder(m_visitor, StackOrder::L_DEFEND_STACK, dwarf));

    // The check changes nothing; refusals for a missing owner and other ids.
    const CNorvastID human = Player(kHumanPlayer);
    // Most of these calls run in apply mode, which shows that a refusal comes before the first
    // change and leaves nothing half done.
    ExpectNothingChanges([&] {
        EXPECT_TRUE(VisitorChangeStackOwner(dwarf, human, SubRace(kHumanSubRace), &m_map, kVisitorCheck));
        EXPECT_FALSE(
            VisitorChangeStackOwner(dwarf, CNorvastID(), SubRace(kHumanSubRace), &m_map, kVisitorApply));
        EXPECT_FALSE(
            VisitorChangeStackOwner(dwarf, ObjectId(kIdTypePlayer, 9), CNorvastID(), &m_map, kVisitorApply));
        // Ids of a wrong type are tried in turn: here a stack as the owner, below a player as the
        // sub-race and a player as the stack.
        EXPECT_FALSE(VisitorChangeStackOwner(dwarf, dwarf, CNorvastID(), &m_map, kVisitorApply));
        EXPECT_FALSE(VisitorChangeStackOwner(dwarf, human, human, &m_map, kVisitorApply));
        // A sub-race of another player would leave the stack invalid.
        EXPECT_FALSE(VisitorChangeStackOwner(dwarf, human, SubRace(kDwarfSubRace), &m_map, kVisitorApply));
        EXPECT_FALSE(
            VisitorChangeStackOwner(ObjectId(kIdTypeStack, 90), human, CNorvastID(), &m_map, kVisitorApply));
        EXPECT_FALSE(VisitorChangeStackOwner(human, human, CNorvastID(), &m_map, kVisitorApply));
    });

    // The dwarf stack goes over to the humans: its own orders are reset, the dwarf defender now
    // defends another sub-race and falls back, the two human ones keep defending.
    ASSERT_TRUE(VisitorChangeStackOwner(dwarf, human, SubRace(kHumanSubRace), &m_map, kVisitorApply));
    // Owner and sub-race have to change together, because a sub-race that belongs to another
    // player was refused above as invalid.
    EXPECT_EQ(m_dwarf->GetOwner(), human);
    EXPECT_EQ(m_dwarf->GetSubRace(), SubRace(kHumanSubRace));
    EXPECT_EQ(m_dwarf->GetOrder(), StackOrder::L_NORMAL);
    // The defender is still of the dwarf sub-race while the stack it defended is now of the human
    // one. The target has to be emptied along with the order, since the normal order takes no
    // target.
    EXPECT_EQ(dwarfDefender->GetOrder(), StackOrder::L_NORMAL);
    EXPECT_TRUE(dwarfDefender->GetOrderTarget().IsEmpty());
    // The order was given while the stack was still an enemy; after the change both are of the
    // human sub-race, so nothing has to be reset.
    EXPECT_EQ(humanDefender->GetOrder(), StackOrder::L_DEFEND_STACK);
    EXPECT_EQ(strayDefender->GetOrder(), StackOrder::L_DEFEND_STACK);
    EXPECT_EQ(otherDefender->GetOrder(), StackOrder::L_DEFEND_STACK);
    EXPECT_EQ(dwarfTemplate->GetOrder(), StackOrder::L_NORMAL);
    EXPECT_TRUE(dwarfTemplate->GetOrderTarget().IsEmpty());
    EXPECT_EQ(humanTemplate->GetOrder(), StackOrder::L_DEFEND_STACK);
    // The exact set shows that defenders which keep their orders are not marked as changed. The
    // defended stack, one stack and one template are all that this change may touch.
    EXPECT_EQ(m_map.GetChangedSet(),
              (CNorvastScenarioMap::IdSet{dwarf, dwarfDefender->GetId(), dwarfTemplate->GetId()}));

    // Given to the neutral player and sub-race: the human defenders fall back, the neutral-owned one
    // to standing.
    ASSERT_TRUE(VisitorChangeStackOwner(dwarf, Player(kNeutralPlayer), SubRace(kNeutralSubRace), &m_map,
                                        kVisitorApply));
    // A neutral stack may not have the normal order, so its reset ends at standing instead.
    EXPECT_EQ(m_dwarf->GetOrder(), StackOrder::L_STAND);
    // The fallback follows the defender's own owner: a human-owned stack returns to normal, the
    // neutral-owned one of the same sub-race to standing.
    EXPECT_EQ(humanDefender->GetOrder(), StackOrder::L_NORMAL);
    EXPECT_EQ(strayDefender->GetOrder(), StackOrder::L_STAND);
    EXPECT_TRUE(strayDefender->GetOrderTarget().IsEmpty());
    EXPECT_EQ(otherDefender->GetOrder(), StackOrder::L_DEFEND_STACK);
    EXPECT_EQ(humanTemplate->GetOrder(), StackOrder::L_NORMAL);
    EXPECT_TRUE(humanTemplate->GetOrderTarget().IsEmpty());
}

// The amount is what the stack spends, so a positive number lowers its points and a negative one
// gives points back. The result is held between 0 and the leader's full movement.
TEST_F(StackVisitorTest, MovementPointsStayWithinZeroAndTheLeadersMovement) {
    const int32_t full = m_human->GetMove();
    // The expected values below, such as full - 10 and the 3 left after giving back 3 points,
    // assume a full movement above 10.
    ASSERT_GT(full, 10);
    struct Step {
        int32_t amount;
        int32_t move;
    };
    // Each step starts from the result of the one before. With a full movement of 20 the points
    // run 10, 14, 20, 20, 15, 0, 3, 0. The extreme amounts matter because subtracting INT32_MIN in
    // 32 bits would overflow before the result could be limited to the full movement.
    const Step steps[] = {{10, full - 10}, {-4, full - 6}, {-1000, full}, {INT32_MIN, full},
                          {5, full - 5},   {INT32_MAX, 0}, {-3, 3},       {1000, 0}};
    for (const Step& step : steps) {
        EXPECT_TRUE(VisitorChangeStackMoveAllowance(m_human->GetId(), step.amount, &m_map, kVisitorApply));
        EXPECT_EQ(m_human->GetMove(), step.move) << step.amount;
    }
    // A missing stack and the id of a unit are both refused, the second although the unit exists.
    EXPECT_FALSE(VisitorChangeStackMoveAllowance(ObjectId(kIdTypeStack, 90), 1, &m_map, kVisitorApply));
    EXPECT_FALSE(VisitorChangeStackMoveAllowance(m_human->GetLeader(), 1, &m_map, kVisitorApply));
}

// Two visitors are tested in one run: the upgrade, which spends a point unless it is free, and the
// count of points itself. The count carried from one part to the next is part of the test, so the
// order of the steps matters.
TEST_F(StackVisitorTest, LeaderUpgradesAndTheirCount) {
    // The leader's next level is offered one of the lord's upgrades.
    CNorStack* stack = MakeStack(us::kLeader2, kHumanPlayer, kHumanSubRace, CKyPoint(12, 10));
    const CNorvastID id = stack->GetId();
    const CNorvastID offered = Gid("G000UM0007");
    const CNorvastID notOffered = Gid("G000UM0002");
    // The same call is allowed once a point has been added, which pins this refusal to the empty
    // count.
    EXPECT_FALSE(VisitorLeaderUpgrade(id, offered, false, &m_map, kVisitorCheck)); // no point to spend
    // Adds the single point that the paid cases in the table need. They run in check mode, so the
    // point is still there for the first applied upgrade.
    ASSERT_TRUE(stack->ChangeUpgradeCount(&m_map, m_visitor, true));
    struct Case {
        const char* what;
        CNorvastID stack;
        CNorvastID modifier;
        bool free;
        bool allowed;
    };
    // A free upgrade skips the point and the list of offered upgrades, but not the rest: the
    // modifier must exist and be a modifier, and the stack must exist and not be neutral. The rows
    // for wrong stacks are free so that a lack of points cannot be the reason.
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
    // The modifier goes onto the leader's unit, while the count of points is kept by the stack.
    EXPECT_TRUE(UnitHasModifier(&m_map, stack->GetLeader(), offered));
    EXPECT_EQ(stack->GetUpgradeCount(), 0);
    // The one point has been spent, so a paid upgrade is refused again.
    EXPECT_FALSE(VisitorLeaderUpgrade(id, offered, false, &m_map, kVisitorCheck));
    // A free upgrade costs no point.
    ASSERT_TRUE(VisitorLeaderUpgrade(id, notOffered, true, &m_map, kVisitorApply));
    // The count was already 0, so a free upgrade that did take a point would show here or be
    // refused.
    EXPECT_EQ(stack->GetUpgradeCount(), 0);

    // The count steps towards its target and stops at the rule's maximum of 6.
    EXPECT_FALSE(VisitorLeaderUpgradeCount(id, 0, &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorLeaderUpgradeCount(m_neutral->GetId(), 2, &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorLeaderUpgradeCount(ObjectId(kIdTypeStack, 90), 2, &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorLeaderUpgradeCount(Player(kHumanPlayer), 2, &m_map, kVisitorCheck));
    // Four steps up, from 0 to 4, all within the maximum.
    ASSERT_TRUE(VisitorLeaderUpgradeCount(id, 4, &m_map, kVisitorApply));
    EXPECT_EQ(stack->GetUpgradeCount(), 4);
    // A false result does not mean that nothing happened here. The count climbs from 4 to 6,
    // cannot reach 9, and the steps already taken stay.
    EXPECT_FALSE(VisitorLeaderUpgradeCount(id, 9, &m_map, kVisitorApply));
    EXPECT_EQ(stack->GetUpgradeCount(), 6);
    // The same visitor also goes down, here five steps from 6 to 1.
    ASSERT_TRUE(VisitorLeaderUpgradeCount(id, 1, &m_map, kVisitorApply));
    EXPECT_EQ(stack->GetUpgradeCount(), 1);
    // The lower end behaves like the upper one: one step from 1 to 0, then false because -2 is out
    // of reach, with the count left at 0.
    EXPECT_FALSE(VisitorLeaderUpgradeCount(id, -2, &m_map, kVisitorApply));
    EXPECT_EQ(stack->GetUpgradeCount(), 0);
}

// Small setters that write one field of the stack. The interesting parts are the ids accepted as a
// source template and the range of the creation level.
TEST_F(StackVisitorTest, BookkeepingFields) {
    const CNorvastID id = m_human->GetId();
    ASSERT_TRUE(VisitorInvisibleStack(id, true, &m_map, kVisitorApply));
    EXPECT_TRUE(m_human->IsInvisible());
    // Setting gives 7 and the increment adds one, so the 8 below proves both calls at once.
    ASSERT_TRUE(VisitorSetStackBattleNumber(id, 7, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorIncrementStackBattleNumber(id, &m_map, kVisitorApply));
    EXPECT_EQ(m_human->GetBattleCount(), 8);
    const CNorvastID source = MakeTemplate(kHumanPlayer, kHumanSubRace)->GetId();
    // A missing template and an id of another type are refused. The empty id is accepted and
    // clears the source; it comes last so that there is a template to clear.
    const std::pair<CNorvastID, bool> sources[] = {{ObjectId(kIdTypeStackTemplate, 90), false},
                                                   {m_dwarf->GetId(), false},
                                                   {source, true},
                                                   {CNorvastID(), true}};
    // The trailing underscore is needed because template is a keyword.
    for (const auto& [template_, allowed] : sources) {
        EXPECT_EQ(VisitorSetStackSrcTemplate(id, template_, &m_map, kVisitorApply), allowed)
            << Text(template_);
        if (allowed) {
            // Read back after accepted ids alone; the refused ones stand first in the list, before
            // any source has been set by this test.
            EXPECT_EQ(m_human->GetSourceTemplate(), template_);
        }
    }
    // The range is 1 to 99 with both ends included: 0 and 100 are the nearest refused values on
    // either side.
    const std::pair<int32_t, bool> levels[] = {{0, false}, {1, true}, {99, true}, {100, false}, {-5, false}};
    // The check answers as the change would: a refused level leaves the stack unchanged.
    ExpectNothingChanges([&] {
        for (int mode : {kVisitorCheck, kVisitorApply})
            for (int32_t level : {0, 100})
                EXPECT_FALSE(VisitorChangeStackCreationLevel(id, level, &m_map, mode)) << level;
    });
    // The check runs before the change for the same level, so the two modes are compared on the
    // same state of the stack.
    for (const auto& [level, allowed] : levels) {
        EXPECT_EQ(VisitorChangeStackCreationLevel(id, level, &m_map, kVisitorCheck), allowed) << level;
        EXPECT_EQ(VisitorChangeStackCreationLevel(id, level, &m_map, kVisitorApply), allowed) << level;
        if (allowed) {
            EXPECT_EQ(m_human->GetCreationLevel(), level);
        }
    }
}

namespace {

// A stack whose leader is water-only: the human leader's next level made so in the global data.
class StackWaterTest : public StackVisitorTest {
protected:
    // The base SetUp asks this before it builds the world, so the leaders made there already point
    // into the changed data.
    bool WithWaterOnlyLeader() const override { return true; }
    void SetUp() override {
        // The map has to exist before its cells can be painted, so the base part runs first.
        StackVisitorTest::SetUp();
        // Open sea at 20..27 x 30..37; the inner cells have only water around them.
        PaintCells(m_map, MapRectCells(20, 30, 28, 38), LTerrainCategory::L_NE, LGroundCategory::L_WATER);
        // A single mountain cell is enough for the tests of refused ground; the rest of the row
        // keeps its terrain.
        PaintCells(m_map, {CKyPoint(5, 40)}, LTerrainCategory::L_NE, LGroundCategory::L_MOUNTAIN);
    }
};

} // namespace

// Creating a stack on the map needs a leader type, a valid turn and a cell where such a leader may
// stand. The table tries these one at a time in check mode; a single applied call then shows what
// is made.
TEST_F(StackWaterTest, CreatedStacksAreNeutralAndStandWhereALeaderMay) {
    const CNorvastID leader = Gid(us::kLeader);
    const CNorvastID sailor = Gid(us::kLeader2);
    // The bag and the town occupy the cells that the table names, so they must be in place before
    // the checks run.
    AddTestBag(m_map, CKyPoint(12, 12), {});
    NewVillage(m_map, kHumanPlayer, CKyPoint(40, 40), 1);
    // The scenario's own turn is a valid value, so that the refused rows fail for the reason in
    // their text.
    const int32_t turn = GetScenarioInfo(&m_map)->GetCurrentTurn().Get();
    struct Case {
        const char* what;
        CNorvastID type;
        CKyPoint cell;
        int32_t turn;
        bool allowed;
    };
    // An ordinary leader may stand on water and on plain. A water-only one also needs water on the
    // cells around: at (23, 33) the cells 22..24 x 32..34 are all sea, while (20, 33) has the
    // plain column 19 beside it and is refused.
    const Case cases[] = {
        {"plain", leader, CKyPoint(11, 11), turn, true},
        {"a bag's cell", leader, CKyPoint(12, 12), turn, false},
        {"a stack's cell", leader, CKyPoint(10, 10), turn, false},
        {"a city's cell", leader, CKyPoint(40, 40), turn, false},
        {"mountain ground", leader, CKyPoint(5, 40), turn, false},
        {"outside the map", leader, CKyPoint(48, 3), turn, false},
        {"below the map", leader, CKyPoint(3, -1), turn, false},
        {"water", leader, CKyPoint(23, 33), turn, true},
        {"an invalid turn", leader, CKyPoint(11, 11), -7, false},
        {"a soldier type", Gid(us::kSoldier), CKyPoint(11, 11), turn, false},
        {"a missing type", Gid("G000UU00ff"), CKyPoint(11, 11), turn, false},
        {"a stack id as the type", m_human->GetId(), CKyPoint(11, 11), turn, false},
        {"water-only: open sea", sailor, CKyPoint(23, 33), turn, true},
        {"water-only: the sea's edge", sailor, CKyPoint(20, 33), turn, false},
        {"water-only: plain", sailor, CKyPoint(11, 11), turn, false},
    };
    ExpectNothingChanges([&] {
        for (const Case& c : cases)
            EXPECT_EQ(VisitorCreateStack(c.type, c.cell, c.turn, &m_map, kVisitorCheck), c.allowed) << c.what;
    });

    // Drops the records of the bag and the town, so that the sets below show the work of this one
    // visitor.
    m_map.ResetChanges();
    ASSERT_TRUE(VisitorCreateStack(leader, CKyPoint(11, 11), turn, &m_map, kVisitorApply));
    const CNorvastID id = AddedOfType(kIdTypeStack);
    CNorStack* created = Stack(id);
    ASSERT_NE(created, nullptr);
    // The visitor takes no owner. The new stack goes to the neutral player and sub-race, and with
    // them comes the standing order, as normal is not open to neutrals.
    EXPECT_EQ(created->GetOwner(), Player(kNeutralPlayer));
    EXPECT_EQ(created->GetSubRace(), SubRace(kNeutralSubRace));
    EXPECT_EQ(created->GetOrder(), StackOrder::L_STAND);
    EXPECT_EQ(created->GetPosition(), CKyPoint(11, 11));
    // The position in the stack is not enough; the plan must list the stack at the cell too, or
    // later searches of that cell would miss it.
    EXPECT_TRUE(GetNorvastPlan(&m_map)->IsObjectAt(CKyPoint(11, 11), id));
    // One stack and its leader's unit are added, and nothing else.
    EXPECT_EQ(m_map.GetAddedSet(), (CNorvastScenarioMap::IdSet{id, created->GetLeader()}));
    EXPECT_TRUE(created->IsValid(&m_map));
}

// The rules for the target cell match those for creating a stack, with one difference: the stack
// itself does not block its own cell.
TEST_F(StackWaterTest, MovingAStackOnlyWhereItsLeaderMayStand) {
    // The sailor starts inside the sea, where a water-only leader may stand. The cell matters
    // again at the end of the test, when its leader is checked once more.
    CNorStack* sailor = MakeStack(us::kLeader2, kHumanPlayer, kHumanSubRace, CKyPoint(23, 33));
    AddTestBag(m_map, CKyPoint(11, 11), {});
    struct Case {
        const char* what;
        CNorvastID stack;
        CKyPoint cell;
        bool allowed;
    };
    // For the sailor, (24, 34) has the sea cells 23..25 x 33..35 around it. The cell (21, 30) is
    // water but lies in the first row of the sea, with land at y = 29, so it is refused.
    const Case cases[] = {
        {"plain", m_human->GetId(), CKyPoint(9, 9), true},
        {"its own cell", m_human->GetId(), CKyPoint(10, 10), true},
        {"a bag's cell", m_human->GetId(), CKyPoint(11, 11), false},
        {"another stack's cell", m_human->GetId(), CKyPoint(20, 10), false},
        {"mountain ground", m_human->GetId(), CKyPoint(5, 40), false},
        {"outside", m_human->GetId(), CKyPoint(-1, 10), false},
        {"water-only: its own cell", sailor->GetId(), CKyPoint(23, 33), true},
        {"water-only: open sea", sailor->GetId(), CKyPoint(24, 34), true},
        {"water-only: the sea's edge", sailor->GetId(), CKyPoint(21, 30), false},
        {"water-only: plain", sailor->GetId(), CKyPoint(9, 9), false},
        {"a missing stack", ObjectId(kIdTypeStack, 90), CKyPoint(9, 9), false},
        {"a unit as the stack", m_human->GetLeader(), CKyPoint(9, 9), false},
    };
    ExpectNothingChanges([&] {
        for (const Case& c : cases)
            EXPECT_EQ(VisitorMoveStack(c.stack, c.cell, &m_map, kVisitorCheck), c.allowed) << c.what;
    });

    ASSERT_TRUE(VisitorMoveStack(m_human->GetId(), CKyPoint(9, 9), &m_map, kVisitorApply));
    const CNorvastPlan* plan = GetNorvastPlan(&m_map);
    EXPECT_EQ(m_human->GetPosition(), CKyPoint(9, 9));
    // The place is kept in two objects, the stack and the plan. A move must enter the new cell in
    // the plan and take the old entry out, or the stack would be found on both cells.
    EXPECT_TRUE(plan->IsObjectAt(CKyPoint(9, 9), m_human->GetId()));
    EXPECT_FALSE(plan->IsObjectAt(CKyPoint(10, 10), m_human->GetId()));
    // Exactly the two holders of the position are marked as changed; the map's terrain is not
    // touched by a move.
    EXPECT_EQ(m_map.GetChangedSet(), (CNorvastScenarioMap::IdSet{m_human->GetId(), plan->GetId()}));

    // A leader that turns water-only keeps to the open sea.
    EXPECT_FALSE(VisitorChangeStackLeader(m_human->GetId(), Gid(us::kLeader2), &m_map, kVisitorCheck));
    // The sailor is still on (23, 33), because its moves above were checks, so the same type is
    // accepted there.
    EXPECT_TRUE(VisitorChangeStackLeader(sailor->GetId(), Gid(us::kLeader2), &m_map, kVisitorCheck));
}

namespace {

// A human town and the human capital, both of the human sub-race, beside the human stack.
class StackCityTest : public StackVisitorTest {
protected:
    // Both cities are given the sub-race as well as the owner, since entering compares the
    // sub-race. The reset at the end keeps the cities out of the change sets of the tests.
    void SetUp() override {
        StackVisitorTest::SetUp();
        m_village = NewVillage(m_map, kHumanPlayer, CKyPoint(4, 4), 1);
        m_village->SetOwner(Player(kHumanPlayer), SubRace(kHumanSubRace));
        m_capital = NewCapital(m_map, kHumanPlayer, CKyPoint(30, 30));
        m_capital->SetOwner(Player(kHumanPlayer), SubRace(kHumanSubRace));
        m_map.ResetChanges();
    }
    CNorVillage* m_village = nullptr;
    CCapital* m_capital = nullptr;
};

} // namespace

// Follows one stack into the town and out again. In between, the rules that hold while it is
// inside are checked, so the steps depend on each other.
TEST_F(StackCityTest, EnteringAndLeavingACity) {
    const CNorvastID stack = m_human->GetId();
    const CNorvastID village = m_village->GetId();
    // This cell lies diagonally next to the town's position at (4, 4) and is free, so a refused
    // exit to it has another reason than the cell.
    const CKyPoint outside(3, 3);
    ExpectNothingChanges([&] {
        EXPECT_TRUE(VisitorEnterFortification(stack, village, &m_map, kVisitorCheck));
        // The mode 2 is neither check nor apply: the same arguments succeed with both of those. An
        // unknown mode is refused and changes nothing.
        EXPECT_FALSE(VisitorEnterFortification(stack, village, &m_map, 2));
        EXPECT_FALSE(VisitorExitFortification(stack, outside, &m_map, kVisitorApply)); // not inside
    });
    ASSERT_TRUE(VisitorEnterFortification(stack, village, &m_map, kVisitorApply));
    // Entering ties the two objects together in both directions: the city names its visitor and
    // the stack names the city. The stack also takes over the city's position. All of this must be
    // undone together on leaving.
    EXPECT_EQ(m_village->GetVisitingStack(), stack);
    EXPECT_EQ(m_human->GetInside(), village);
    EXPECT_EQ(m_human->GetPosition(), m_village->GetPosition());
    EXPECT_TRUE(m_human->IsValid(&m_map));
    // Moving on the map is for stacks outside cities; entering again is refused.
    EXPECT_FALSE(VisitorMoveStack(stack, outside, &m_map, kVisitorCheck));
    // The capital would be open to this stack otherwise; being inside the town is what rules it
    // out.
    EXPECT_FALSE(VisitorEnterFortification(stack, m_capital->GetId(), &m_map, kVisitorCheck));

    // A second stack of the sub-race finds the town taken.
    CNorStack* second = MakeStack(us::kLeader, kHumanPlayer, kHumanSubRace, CKyPoint(12, 10));
    // It meets the other conditions, with the same player and sub-race, so the refusal comes from
    // the place being taken.
    EXPECT_FALSE(VisitorEnterFortification(second->GetId(), village, &m_map, kVisitorCheck));

    // While the town riots nobody leaves.
    m_village->SetRiotTurn(TurnValue(2));
    EXPECT_FALSE(VisitorExitFortification(stack, outside, &m_map, kVisitorCheck));
    m_village->SetRiotTurn(TurnValue(0));

    struct Exit {
        const char* what;
        CNorvastID stack;
        CKyPoint cell;
        bool allowed;
    };
    // The town covers more than its position cell, so (5, 5) still belongs to it. At (12, 10)
    // stands the second stack made above. The table runs in check mode, and the human stack is
    // therefore still inside for the applied exit.
    const Exit exits[] = {
        {"outside", stack, outside, true},
        {"onto the town", stack, CKyPoint(5, 5), false},
        {"onto a stack", stack, CKyPoint(12, 10), false},
        {"outside the map", stack, CKyPoint(-1, 0), false},
        // A stale or forged request: the visitor is built for a stack that does not exist.
        {"a missing stack", ObjectId(kIdTypeStack, 90), outside, false},
        {"a unit as the stack", m_human->GetLeader(), outside, false},
        {"a city as the stack", village, outside, false},
    };
    for (const Exit& exit : exits)
        EXPECT_EQ(VisitorExitFortification(exit.stack, exit.cell, &m_map, kVisitorCheck), exit.allowed)
            << exit.what;

    ASSERT_TRUE(VisitorExitFortification(stack, outside, &m_map, kVisitorApply));
    // Both ends of the link are cleared, the city's visitor and the stack's city, and the stack
    // gets its new cell in its own position and in the plan.
    EXPECT_TRUE(m_village->GetVisitingStack().IsEmpty());
    EXPECT_FALSE(m_human->IsInside());
    EXPECT_EQ(m_human->GetPosition(), outside);
    EXPECT_TRUE(GetNorvastPlan(&m_map)->IsObjectAt(outside, stack));
    EXPECT_TRUE(m_human->IsValid(&m_map));
}

// The conditions for entering are looked at one by one: the kind of leader, the sub-race, the riot
// and the ids. After that the human player is captured, which closes the capital.
TEST_F(StackCityTest, WhoMayEnterACity) {
    CNorStack* summoned = MakeStack(sample::kSummonedUnit, kHumanPlayer, kHumanSubRace, CKyPoint(14, 10));
    // The owner is human but the sub-race is dwarf, which shows that the same owner does not open
    // the town by itself.
    CNorStack* other = MakeStack(us::kLeader, kHumanPlayer, kDwarfSubRace, CKyPoint(16, 10));
    CNorVillage* riot = NewVillage(m_map, kHumanPlayer, CKyPoint(10, 30), 1);
    // The town gets the human sub-race like the other one, so that the riot is the one thing that
    // keeps the stack out.
    riot->SetOwner(Player(kHumanPlayer), SubRace(kHumanSubRace));
    riot->SetRiotTurn(TurnValue(1));
    const CNorvastID stack = m_human->GetId();
    struct Case {
        const char* what;
        CNorvastID stack;
        CNorvastID fortification;
        bool allowed;
    };
    // Since the rows are checks, the first two can both be allowed for the same stack; in apply
    // mode the first entry would rule out the second.
    const Case cases[] = {
        {"the town", stack, m_village->GetId(), true},
        {"the capital", stack, m_capital->GetId(), true},
        {"a summoned leader", summoned->GetId(), m_village->GetId(), false},
        {"another sub-race", other->GetId(), m_village->GetId(), false},
        {"a rioting town", stack, riot->GetId(), false},
        {"a missing city", stack, ObjectId(kIdTypeFortification, 90), false},
        {"a stack as the city", stack, other->GetId(), false},
        {"a missing stack", ObjectId(kIdTypeStack, 90), m_village->GetId(), false},
        {"a player as the stack", Player(kHumanPlayer), m_village->GetId(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisitorEnterFortification(c.stack, c.fortification, &m_map, kVisitorCheck), c.allowed)
            << c.what;

    // The capital of a captured player is closed.
    ASSERT_TRUE(VisitorPlayerCapturedBy(Player(kHumanPlayer), Player(kDwarfPlayer), &m_map, kVisitorApply));
    EXPECT_FALSE(VisitorEnterFortification(stack, m_capital->GetId(), &m_map, kVisitorCheck));
    // The town stays open to the same stack, so it is the capital that is closed and not the
    // player's stacks that are barred.
    EXPECT_TRUE(VisitorEnterFortification(stack, m_village->GetId(), &m_map, kVisitorCheck));
}

// A stack made inside a city takes its owner and sub-race from the city, where one made on the map
// becomes neutral. The visitor needs a leader type, an existing city without a visitor and a valid
// turn.
TEST_F(StackCityTest, AStackCreatedInsideACityNeedsItEmpty) {
    const CNorvastID leader = Gid(us::kLeader);
    const CNorvastID village = m_village->GetId();
    // Every row spoils one argument of the call that is allowed just before the loop, so each
    // refusal has a single cause. Turn 0 is valid and -3 is not.
    const struct {
        const char* what;
        CNorvastID type;
        CNorvastID fortification;
        int32_t turn;
    } refused[] = {
        {"a soldier type", Gid(us::kSoldier), village, 0},
        {"a missing city", leader, ObjectId(kIdTypeFortification, 90), 0},
        {"a stack as the city", leader, m_human->GetId(), 0},
        {"an invalid turn", leader, village, -3},
    };
    // The refused rows run in apply mode, so that a stack or unit made before the refusal would
    // show as a change.
    ExpectNothingChanges([&] {
        EXPECT_TRUE(VisitorCreateStackInside(leader, village, 0, &m_map, kVisitorCheck));
        for (const auto& row : refused)
            EXPECT_FALSE(
                VisitorCreateStackInside(row.type, row.fortification, row.turn, &m_map, kVisitorApply))
                << row.what;
    });

    m_map.ResetChanges();
    ASSERT_TRUE(VisitorCreateStackInside(leader, village, 0, &m_map, kVisitorApply));
    CNorStack* created = Stack(AddedOfType(kIdTypeStack));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetOwner(), Player(kHumanPlayer));
    EXPECT_EQ(created->GetSubRace(), SubRace(kHumanSubRace));
    // The link is set in both directions as when a stack enters, so the new stack can leave
    // through the usual exit.
    EXPECT_EQ(created->GetInside(), village);
    EXPECT_EQ(m_village->GetVisitingStack(), created->GetId());
    // The owner is a real side and not the neutral player, so the new stack starts with the normal
    // order instead of standing.
    EXPECT_EQ(created->GetOrder(), StackOrder::L_NORMAL);
    EXPECT_TRUE(created->IsValid(&m_map));

    // A city that a stack visits takes no second one: nothing is made.
    ExpectNothingChanges(
        [&] { EXPECT_FALSE(VisitorCreateStackInside(leader, village, 0, &m_map, kVisitorApply)); });
}

// Erasing removes the stack with everything it carries and leaves a city that no longer names it.
// Unlike killing, it keeps none of the items.
TEST_F(StackCityTest, ErasingAStackEmptiesItsCity) {
    const CNorvastID stack = m_human->GetId();
    const CNorvastID leader = m_human->GetLeader();
    // The stack gets a second unit and an equipped item so that the erased set can prove that both
    // go with it. The ids are taken now, because the stack cannot be asked afterwards.
    const CNorvastID soldier = JoinGroup(m_map, m_human->GetGroup(), us::kSoldier, 0);
    const CNorvastID armour = EquipTestItem(m_map, *m_human, sample::kArmour, CNorStack::kSlotArtifact1);
    ASSERT_TRUE(VisitorEnterFortification(stack, m_village->GetId(), &m_map, kVisitorApply));
    ExpectNothingChanges([&] {
        // The check succeeds for the stack inside the town; the two apply calls below are refused
        // for a missing stack and for a city's id.
        EXPECT_TRUE(VisitorEraseStack(stack, &m_map, kVisitorCheck));
        EXPECT_FALSE(VisitorEraseStack(ObjectId(kIdTypeStack, 90), &m_map, kVisitorApply));
        EXPECT_FALSE(VisitorEraseStack(m_village->GetId(), &m_map, kVisitorApply));
    });
    ASSERT_TRUE(VisitorEraseStack(stack, &m_map, kVisitorApply));
    EXPECT_TRUE(m_village->GetVisitingStack().IsEmpty());
    // The stack, its two units and the item are all erased. A unit or item left behind would
    // belong to nothing.
    EXPECT_EQ(m_map.GetErasedSet(), (CNorvastScenarioMap::IdSet{stack, leader, soldier, armour}));
    // A stack in a city has the city's position, so this is the cell where a leftover entry in the
    // plan would be found.
    EXPECT_FALSE(GetNorvastPlan(&m_map)->IsObjectAt(m_village->GetPosition(), stack));
    EXPECT_TRUE(m_village->IsValid(&m_map));
}

// The new leader is a new unit that takes the place of the old one in the group, while the
// soldiers stay. The test covers the room in the group, the leadership, the objects added and
// erased, and the spells on the old leader.
TEST_F(StackVisitorTest, ANewLeaderTakesTheOldOnesPlace) {
    // The leader stands at 2, a soldier beside him at 3.
    const CNorvastID stack = m_human->GetId();
    const CNorvastID old = m_human->GetLeader();
    ASSERT_EQ(m_human->GetGroup().GetUnitPosition(old), 2);
    // The soldier takes place 3, the partner of the leader's place 2, so that a leader who needs
    // both places has no room.
    const CNorvastID soldier = JoinGroup(m_map, m_human->GetGroup(), us::kSoldier, 3);
    ASSERT_FALSE(soldier.IsEmpty());
    CTestVisitor visitor(&m_map);
    // The spell on the old leader is there to be removed: after the change its entry would name a
    // unit that no longer exists.
    ASSERT_TRUE(GetSpellEffectsForChange(&m_map)->AddSpellEffect(visitor, old, Gid(sample::kBoostSpell),
                                                                 Player(kHumanPlayer), TurnValue(5)));
    m_map.ResetChanges();
    struct Case {
        const char* what;
        CNorvastID stack;
        CNorvastID type;
        bool allowed;
    };
    // The big leader fails because he needs 2 and 3 together and the soldier holds 3. The row with
    // a unit's id shows that a unit is not taken for a unit type.
    const Case cases[] = {
        {"the next level", stack, Gid(us::kLeader2), true},
        {"a big leader: his partner place is taken", stack, Gid(us::kBigLeader), false},
        {"a soldier type", stack, Gid(us::kSoldier), false},
        {"a missing type", stack, Gid("G000UU00ff"), false},
        {"a unit id as the type", stack, soldier, false},
        {"a missing stack", ObjectId(kIdTypeStack, 90), Gid(us::kLeader2), false},
        {"a unit as the stack", old, Gid(us::kLeader2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisitorChangeStackLeader(c.stack, c.type, &m_map, kVisitorCheck), c.allowed) << c.what;
    // The check changes nothing, and finds nothing for change.
    EXPECT_TRUE(m_map.GetChangedSet().empty());
    EXPECT_TRUE(m_map.GetAddedSet().empty());

    // Leadership 3 does not lead four units; the next level's 4 does.
    ASSERT_FALSE(JoinGroup(m_map, m_human->GetGroup(), us::kSoldier, 0).IsEmpty());
    ASSERT_FALSE(JoinGroup(m_map, m_human->GetGroup(), us::kSoldier, 1).IsEmpty());
    // Even the leader's present type is refused, because the size of the group is measured against
    // the leadership of the type asked for: 3 is less than four units.
    EXPECT_FALSE(VisitorChangeStackLeader(stack, Gid(us::kLeader), &m_map, kVisitorCheck));
    // The soldiers just added must leave the sets, or the new leader would not be the only unit
    // added.
    m_map.ResetChanges();
    ASSERT_TRUE(VisitorChangeStackLeader(stack, Gid(us::kLeader2), &m_map, kVisitorApply));
    const CNorvastID fresh = AddedOfType(kIdTypeUnit);
    EXPECT_EQ(m_human->GetLeader(), fresh);
    EXPECT_EQ(m_human->GetGroup().GetUnitPosition(fresh), 2);
    // One unit is added and one is erased, so the soldiers were kept and not made again.
    EXPECT_EQ(m_map.GetAddedSet(), (CNorvastScenarioMap::IdSet{fresh}));
    EXPECT_EQ(m_map.GetErasedSet(), (CNorvastScenarioMap::IdSet{old}));
    // Applying fetches the grid and the plan for change.
    const CNorvastScenarioMap::IdSet& changed = m_map.GetChangedSet();
    EXPECT_NE(changed.find(GetNorvastMap(&m_map)->GetId()), changed.end());
    EXPECT_NE(changed.find(GetNorvastPlan(&m_map)->GetId()), changed.end());
    // Reaching the end means that no entry is left for the old leader.
    EXPECT_EQ(GetSpellEffects(&m_map)->FindSpellEffect(old, Gid(sample::kBoostSpell)),
              GetSpellEffects(&m_map)->End());
    EXPECT_TRUE(m_human->IsValid(&m_map));
    EXPECT_TRUE(GetSpellEffects(&m_map)->IsValid(&m_map));

    // A leader at the odd place 3 whose partner place is free: the big one stands at 2.
    CNorStack* mage = MakeStack(us::kMageLeader, kHumanPlayer, kHumanSubRace, CKyPoint(12, 10));
    // The premise of this part: the mage stands at the odd place of the pair 2 and 3, and the big
    // leader must be moved to the even place to cover both.
    ASSERT_EQ(mage->GetGroup().GetUnitPosition(mage->GetLeader()), 3);
    ASSERT_TRUE(VisitorChangeStackLeader(mage->GetId(), Gid(us::kBigLeader), &m_map, kVisitorApply));
    EXPECT_EQ(mage->GetGroup().GetUnitPosition(mage->GetLeader()), 2);
    EXPECT_TRUE(mage->IsValid(&m_map));
}

namespace {

// A stack of three items (one of them equipped) to be killed, and a spell on one of its units.
class StackKillTest : public StackCityTest {
protected:
    // Makes a stack with a leader, a soldier and the given number of items, the first equipped and
    // the others in the inventory. The soldier's id and the item ids are kept in members that the
    // next call overwrites, so a test has to use them or copy them before that.
    CNorStack* Victim(const CKyPoint& cell, int items) {
        CNorStack* stack = MakeStack(us::kLeader, kHumanPlayer, kHumanSubRace, cell);
        m_victimSoldier = JoinGroup(m_map, stack->GetGroup(), us::kSoldier, 0);
        m_items.clear();
        if (items > 0)
            m_items.push_back(EquipTestItem(m_map, *stack, sample::kArmour, CNorStack::kSlotArtifact1));
        // Starts at 1 because the first item is the equipped one. The order in m_items, equipped
        // item first, is the order expected later in the bag or the city.
        for (int i = 1; i < items; ++i) {
            m_items.push_back(AddTestItem(m_map, sample::kValuable));
            EXPECT_TRUE(stack->GetInventory().AddItem(m_visitor, m_items.back(), &m_map));
        }
        // The spell on the soldier lets the test see that the effects on a killed unit go away
        // with it.
        EXPECT_TRUE(GetSpellEffectsForChange(&m_map)->AddSpellEffect(
            m_visitor, m_victimSoldier, Gid(sample::kBoostSpell), Player(kDwarfPlayer), TurnValue(5)));
        return stack;
    }
    // The killers are the dwarf stack and its player, and the turn is 4, which the tomb's entry is
    // compared with later. The mode is apply unless the test asks for a check.
    bool Kill(const CNorvastID& stack, int32_t leaveTomb, int mode = kVisitorApply) {
        return VisitorKillStack(stack, m_dwarf->GetId(), Player(kDwarfPlayer), 4, 2, leaveTomb, &m_map, mode);
    }
    // Gives an empty id when no bag lies on the cell, which the test uses for the cases without a
    // bag.
    CNorvastID BagAt(const CKyPoint& cell) { return GetNorvastPlan(&m_map)->GetObjectAt(cell, kIdTypeBag); }

    CNorvastID m_victimSoldier;
    std::vector<CNorvastID> m_items;
};

} // namespace

// Killing erases the stack and its units but saves the items: in one bag on the cell, or in the
// inventory of the city when the stack is inside. A tomb is left on the map but not in a city.
TEST_F(StackKillTest, AKilledStackLeavesItsItemsInOneBagOrInItsCity) {
    // A spell on a unit of another stack stays.
    const CNorvastID bystander = m_dwarf->GetLeader();
    // This entry belongs to a stack that lives on. It shows that the effects are removed by unit
    // and not cleared as a whole.
    ASSERT_TRUE(GetSpellEffectsForChange(&m_map)->AddSpellEffect(
        m_visitor, bystander, Gid(sample::kBoostSpell), Player(kHumanPlayer), TurnValue(5)));
    struct Case {
        const char* what;
        CKyPoint cell;
        int items;
        bool inside;
        bool bag;
    };
    // The cells differ from case to case, so that no tomb or bag of an earlier one is found. The
    // cell of the inside case is just the start; the stack goes from there into the town.
    const Case cases[] = {
        {"three items outside", CKyPoint(14, 14), 3, false, true},
        {"three items inside", CKyPoint(3, 3), 3, true, false},
        {"no items outside", CKyPoint(16, 16), 0, false, false},
    };
    for (const Case& c : cases) {
        CNorStack* victim = Victim(c.cell, c.items);
        const CNorvastID id = victim->GetId();
        if (c.inside) {
            ASSERT_TRUE(VisitorEnterFortification(id, m_village->GetId(), &m_map, kVisitorApply)) << c.what;
        }
        // Read after entering, so for the stack inside this is the town's position. The ids of the
        // leader and the soldier are copied here as well, as the stack is gone after the kill.
        const CKyPoint at = victim->GetPosition();
        const CNorvastID leader = victim->GetLeader();
        const CNorvastID soldier = m_victimSoldier;
        m_map.ResetChanges();
        ASSERT_TRUE(Kill(id, 1)) << c.what;

        EXPECT_EQ(Stack(id), nullptr) << c.what;
        // The items are missing from this set on purpose, even in the case with three of them:
        // they change their holder and are not erased.
        EXPECT_EQ(m_map.GetErasedSet(), (CNorvastScenarioMap::IdSet{id, leader, soldier})) << c.what;
        const CNorvastID bag = BagAt(at);
        EXPECT_EQ(!bag.IsEmpty(), c.bag) << c.what;
        // Copied into the map's own vector type, so that the comparisons cover the number, the ids
        // and the order of the items.
        const KyVector<CNorvastID> expected(m_items.begin(), m_items.end());
        if (c.bag) {
            EXPECT_EQ(GetBag(&m_map, bag)->GetInventory().GetItems(), expected) << c.what;
            EXPECT_TRUE(GetBag(&m_map, bag)->IsValid(&m_map)) << c.what;
        }
        if (c.inside) {
            // The whole inventory is compared, which works because the town held nothing before
            // this case.
            EXPECT_EQ(m_village->GetInventory().GetItems(), expected) << c.what;
            EXPECT_TRUE(m_village->GetVisitingStack().IsEmpty()) << c.what;
            EXPECT_EQ(FindTombAt(&m_map, at), nullptr) << c.what;
        } else {
            CNorTomb* tomb = FindTombAt(&m_map, at);
            ASSERT_NE(tomb, nullptr) << c.what;
            // One entry, as just one stack has fallen on this cell so far. It records the owner of
            // the dead stack, the player who killed it and the turn.
            ASSERT_EQ(tomb->GetEntries().size(), 1u) << c.what;
            EXPECT_EQ(tomb->GetEntries()[0].stackOwner, Player(kHumanPlayer)) << c.what;
            EXPECT_EQ(tomb->GetEntries()[0].killer, Player(kDwarfPlayer)) << c.what;
            EXPECT_EQ(tomb->GetEntries()[0].turn, TurnValue(4)) << c.what;
            EXPECT_TRUE(tomb->IsValid(&m_map)) << c.what;
        }
        // No effect may be left on either unit, whatever its spell, so the entries are searched by
        // unit.
        for (const CNorvastID& unit : {leader, soldier})
            for (const CSpellEffectEntry& entry : GetSpellEffects(&m_map)->GetEntries())
                EXPECT_NE(entry.unit, unit) << c.what;
        // The effect on the living leader is looked up after each kill, and must still be found.
        EXPECT_NE(GetSpellEffects(&m_map)->FindSpellEffect(bystander, Gid(sample::kBoostSpell)),
                  GetSpellEffects(&m_map)->End())
            << c.what;
    }
}

// Tombs are shared by cell: a second stack falling there adds an entry to the existing tomb. After
// that come the flag that turns the tomb off and the arguments that the visitor refuses.
TEST_F(StackKillTest, ATombTakesEveryStackThatFallsOnItsCell) {
    const CKyPoint cell(14, 14);
    // The victims carry no items, so no bag is left and the second one can stand on the same cell.
    ASSERT_TRUE(Kill(Victim(cell, 0)->GetId(), 1));
    const CNorTomb* tomb = FindTombAt(&m_map, cell);
    ASSERT_NE(tomb, nullptr);
    ASSERT_TRUE(Kill(Victim(cell, 0)->GetId(), 1));
    // The same object is found again, now with two entries, so no second tomb was put on the cell.
    EXPECT_EQ(FindTombAt(&m_map, cell), tomb);
    EXPECT_EQ(tomb->GetEntries().size(), 2u);
    // Without the flag no tomb is left.
    ASSERT_TRUE(Kill(Victim(CKyPoint(18, 18), 0)->GetId(), 0));
    EXPECT_EQ(FindTombAt(&m_map, CKyPoint(18, 18)), nullptr);

    // The check: the stack's leader, the killers' ids and the turn.
    CNorStack* victim = Victim(CKyPoint(20, 20), 1);
    const CNorvastID id = victim->GetId();
    const CNorvastID killer = Player(kDwarfPlayer);
    const CNorvastID killerStack = m_dwarf->GetId();
    ExpectNothingChanges([&] {
        EXPECT_TRUE(Kill(id, 1, kVisitorCheck));
        // A stack may die without a killer: empty ids are allowed for both the killing stack and
        // its player.
        EXPECT_TRUE(VisitorKillStack(id, CNorvastID(), CNorvastID(), 4, 2, 1, &m_map, kVisitorCheck));
        // Each call spoils one argument: a player as the killing stack, a stack as the killing
        // player, a player that does not exist, and last an invalid turn.
        EXPECT_FALSE(VisitorKillStack(id, killer, killer, 4, 2, 1, &m_map, kVisitorApply));
        EXPECT_FALSE(VisitorKillStack(id, killerStack, killerStack, 4, 2, 1, &m_map, kVisitorApply));
        EXPECT_FALSE(
            VisitorKillStack(id, killerStack, ObjectId(kIdTypePlayer, 9), 4, 2, 1, &m_map, kVisitorApply));
        EXPECT_FALSE(VisitorKillStack(id, killerStack, killer, -9, 2, 1, &m_map, kVisitorApply));
    });
}

// The search tries the wanted cell, then the ring at distance 1, then the ring at distance 3.
// Within a ring the far corner comes first and the others follow by x and then y. The test pins
// this exact order.
TEST_F(StackVisitorTest, TheCellForANewStackIsSoughtOnThreeSquares) {
    // The human stack stands on (10, 10) and would block the first answer, so it is moved out of
    // the searched area.
    ASSERT_TRUE(VisitorMoveStack(m_human->GetId(), CKyPoint(40, 10), &m_map, kVisitorApply));
    const CNorvastID leader = Gid(us::kLeader);
    // The centre, the far corner (11, 11), then the other seven neighbours from (9, 9) on.
    // Together with the 24 cells of the outer ring that makes 33 tries.
    std::vector<CKyPoint> expected = {{10, 10}, {11, 11}, {9, 9},  {9, 10}, {9, 11},
                                      {10, 9},  {10, 11}, {11, 9}, {11, 10}};
    // The border of 7..13: x first, then y, the last cell first.
    expected.push_back(CKyPoint(13, 13));
    // The condition keeps the border and leaves out the corner (13, 13), which was put in front
    // above.
    for (int32_t x = 7; x <= 13; ++x)
        for (int32_t y = 7; y <= 13; ++y)
            if ((x == 7 || x == 13 || y == 7 || y == 13) && !(x == 13 && y == 13))
                expected.push_back(CKyPoint(x, y));
    // Each answer is then taken by a bag, so the next try shows.
    for (const CKyPoint& cell : expected) {
        // Fatal, because the cells are blocked one after another: after one wrong answer the later
        // ones would say nothing.
        ASSERT_EQ(FindCellForNewStack(&m_map, leader, CKyPoint(10, 10)), cell);
        AddTestBag(m_map, cell, {});
    }
    // The ring at distance 2 is free but never tried.
    EXPECT_EQ(FindCellForNewStack(&m_map, leader, CKyPoint(10, 10)), CKyPoint(-1, -1));
    // A start outside the map is handed back as it is, unlike the (-1, -1) that stands for no cell
    // found. Code that calls this has to tell the two apart.
    EXPECT_EQ(FindCellForNewStack(&m_map, leader, CKyPoint(-1, 10)), CKyPoint(-1, 10));
    // A type that is not a leader gets no cell, although the start is on the map and the test has
    // put nothing near it.
    EXPECT_EQ(FindCellForNewStack(&m_map, Gid(us::kSoldier), CKyPoint(30, 30)), CKyPoint(-1, -1));
}

// Runs the stack visitors through one list of bad ids, so that none of them accepts an id because
// it merely exists. A new visitor that takes a stack's id belongs in the table.
TEST_F(StackVisitorTest, EveryCheckRefusesAMissingStackAndAnObjectOfAnotherClass) {
    const CNorvastID fort = ObjectId(kIdTypeFortification, 70);
    // Each entry wraps one visitor and fixes its other arguments, leaving the stack's id open, so
    // that visitors with different parameters can run in one loop.
    const std::vector<std::pair<const char*, std::function<bool(const CNorvastID&)>>> visitors = {
        {"move allowance",
         [&](const CNorvastID& id) { return VisitorChangeStackMoveAllowance(id, 1, &m_map, 1); }},
        {"owner",
         [&](const CNorvastID& id) {
             return VisitorChangeStackOwner(id, Player(kHumanPlayer), SubRace(kHumanSubRace), &m_map, 1);
         }},
        {"order",
         [&](const CNorvastID& id) {
             // Standing without a target is an order that suits a neutral stack too, so it needs
             // nothing from the stack beyond being one.
             return VisitorChangeStackOrder(id, StackOrder::L_STAND, {}, false, &m_map, 1);
         }},
        {"invisible", [&](const CNorvastID& id) { return VisitorInvisibleStack(id, true, &m_map, 1); }},
        {"leader upgrade",
         [&](const CNorvastID& id) { return VisitorLeaderUpgrade(id, Gid("G000UM0007"), true, &m_map, 1); }},
        {"upgrade count", [&](const CNorvastID& id) { return VisitorLeaderUpgradeCount(id, 1, &m_map, 1); }},
        {"creation level",
         [&](const CNorvastID& id) { return VisitorChangeStackCreationLevel(id, 5, &m_map, 1); }},
        {"battle number +1",
         [&](const CNorvastID& id) { return VisitorIncrementStackBattleNumber(id, &m_map, 1); }},
        {"battle number",
         [&](const CNorvastID& id) { return VisitorSetStackBattleNumber(id, 3, &m_map, 1); }},
        {"source template",
         [&](const CNorvastID& id) { return VisitorSetStackSrcTemplate(id, {}, &m_map, 1); }},
        {"move", [&](const CNorvastID& id) { return VisitorMoveStack(id, CKyPoint(9, 9), &m_map, 1); }},
        {"leader",
         [&](const CNorvastID& id) { return VisitorChangeStackLeader(id, Gid(us::kLeader2), &m_map, 1); }},
        {"enter", [&](const CNorvastID& id) { return VisitorEnterFortification(id, fort, &m_map, 1); }},
        {"exit",
         [&](const CNorvastID& id) { return VisitorExitFortification(id, CKyPoint(9, 9), &m_map, 1); }},
        {"erase", [&](const CNorvastID& id) { return VisitorEraseStack(id, &m_map, 1); }},
        {"kill", [&](const CNorvastID& id) { return VisitorKillStack(id, {}, {}, 1, 0, 1, &m_map, 1); }},
    };
    // A stack id without an object, three ids of existing objects of other types, and the empty
    // id. The unit is the nearest mistake, since it is the leader of a real stack.
    const CNorvastID targets[] = {ObjectId(kIdTypeStack, 90), Player(kHumanPlayer), m_human->GetLeader(),
                                  SubRace(kHumanSubRace), CNorvastID()};
    // The whole grid of visitors and ids runs inside one comparison, so a call that returns false
    // but has changed something fails as well.
    ExpectNothingChanges([&] {
        for (const auto& [what, run] : visitors)
            for (const CNorvastID& target : targets)
                EXPECT_FALSE(run(target)) << what << " " << Text(target);
    });
}
