// Moves of stacks and what arriving means, played on the sample scenario: paths and points, a
// refused move that changes nothing, entering and leaving towns, visibility, visits and movement
// points.
#include "Server/CEffectMove.h"
#include "Server/tests/EffectTextFixture.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using namespace effecttest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Keeps the cells in the order given, from where the stack stands to where it is to end.
KyVector<CKyPoint> MovePath(std::initializer_list<CKyPoint> cells) {
    KyVector<CKyPoint> path;
    for (const CKyPoint& cell : cells)
        path.push_back(cell);
    return path;
}

// Joins the cells with nothing added between them, as the tail of a MoveStack line. The text
// therefore ends with the last cell's own text, which the point move test relies on.
std::string MovePathText(std::initializer_list<CKyPoint> cells) {
    std::string text;
    for (const CKyPoint& cell : cells)
        text += CellText(cell);
    return text;
}

class MoveEffectsTest : public EffectWorldTest {
protected:
    // Looks the stack up on each call. The tests ask again after every effect and do not keep the
    // pointer, so they read the state the effect left.
    const CNorStack* Stack(const CNorvastID& id) { return GetStack(&Map(), id); }
    // The exact line expected for a move. `owner` is a player number, turned into an id here. In
    // these tests kind 0 is a plain path move, 1 is entering a town and 2 is leaving one; `city`
    // is empty unless a town is entered.
    std::string Moved(const CNorvastID& stack, int kind, int owner, const CNorvastID& city, int flag,
                      std::initializer_list<CKyPoint> path) {
        return "MoveStack: " + IdText(stack) + " kind " + std::to_string(kind) + " owner " +
               IdText(Player(owner)) + " city " + IdText(city) + " flag " + std::to_string(flag) + " path " +
               MovePathText(path);
    }
    // A human stack of its own, with full movement, on the first free cell from `from`.
    CNorvastID HumanStackNear(const CKyPoint& from) {
        const CNorvastID stack = kytest::CreateStackFrom(&Map(), kHumanLeader, from);
        // EXPECT and not ASSERT, because an ASSERT can only stand in a function that returns
        // nothing.
        EXPECT_TRUE(VisitorChangeStackOwner(stack, Player(1), SubRaceOf(1), &Map(), kVisitorApply));
        return stack;
    }

    EffectTriggerList triggers;
};

TEST_F(MoveEffectsTest, PathMoveSpendsRevealsFacesAndAnnounces) {
    const CNorvastID stack = StackAt(kHereticStack);
    const int32_t move = Stack(stack)->GetMove();
    const CKyPoint a(34, 25), b(35, 26);
    // The end of the path hidden from the heretics before.
    const CKyPoint seen = b;
    // Hidden on purpose first. If the cell were already open, finding it open after the move would
    // prove nothing.
    ASSERT_TRUE(GetPlayerFogForChange(&Map(), Player(2))->SetFogCell(true, seen));
    // The 4 is the movement to spend and comes back in the check of GetMove; the 3 is the flag
    // that comes back in the message.
    CEffectMove effect(stack, MovePath({kHereticStack, a, b}), 4, 3, false);
    EXPECT_TRUE(effect.Apply(Map(), sender, triggers));
    EXPECT_EQ(Stack(stack)->GetPosition(), b);
    EXPECT_EQ(Stack(stack)->GetMove(), move - 4);
    // The last step, from (34, 25) to (35, 26), is +1, +1, and that direction is 7. Entering a
    // town from the opposite side, a step of -1, -1, gives 3 further down.
    EXPECT_EQ(Stack(stack)->GetFacing(), 7);
    EXPECT_FALSE(GetFogAt(&Map(), Player(2), seen));
    EXPECT_THAT(sender.lines, ElementsAre(Moved(stack, 0, 2, CNorvastID(), 3, {kHereticStack, a, b})));
}

TEST_F(MoveEffectsTest, PathMovesThatOnlyAnnounceOrDoNothing) {
    const CNorvastID inside = StackAt(kHumanCapital);
    const CNorvastID outside = StackAt(kHereticStack);
    const int32_t move = Stack(outside)->GetMove();
    // A stack in a town does not move along a path.
    EXPECT_TRUE(CEffectMove(inside, MovePath({CKyPoint(6, 16), CKyPoint(7, 17)}), 2, 0, false)
                    .Apply(Map(), sender, triggers));
    EXPECT_THAT(sender.lines, IsEmpty());
    EXPECT_TRUE(Stack(inside)->IsInside());
    // One point: the message and the movement points, nothing else; the flag of a stack that left a town.
    EXPECT_TRUE(CEffectMove(outside, MovePath({kHereticStack}), 2, 0, true).Apply(Map(), sender, triggers));
    EXPECT_EQ(Stack(outside)->GetPosition(), kHereticStack);
    EXPECT_EQ(Stack(outside)->GetMove(), move - 2);
    // The kind is 2 although no town is left here: the last argument of the effect, true this
    // time, decides it.
    EXPECT_THAT(sender.lines, ElementsAre(Moved(outside, 2, 2, CNorvastID(), 0, {kHereticStack})));
}

// A move the model refuses changes nothing: no movement spent, no fog opened, and a refresh in
// place of the move message; the answer stops the chain.
TEST_F(MoveEffectsTest, RefusedMoveSpendsAndRevealsNothing) {
    const CNorvastID stack = StackAt(kHereticStack);
    const int32_t move = Stack(stack)->GetMove();
    // The last cell is a town's: no stack stands there.
    CKyPoint townCell = kMillbrook;
    // Beside (12, 6), the middle cell of the path. A move that opened fog along the way before
    // finding the last cell refused would show here.
    const CKyPoint seen(11, 6);
    const bool fogBefore = GetFogAt(&Map(), Player(2), seen);
    // Empties the record of changes, so that anything found in the changed set below comes from
    // the refused move.
    ScenarioMap().ResetChanges();
    CEffectMove effect(stack, MovePath({kHereticStack, CKyPoint(12, 6), townCell}), 4, 0, false);
    EXPECT_FALSE(effect.Apply(Map(), sender, triggers));
    // Still at the start and not at (12, 6): a path with a bad end is refused as a whole, not
    // walked as far as it goes.
    EXPECT_EQ(Stack(stack)->GetPosition(), kHereticStack);
    EXPECT_EQ(Stack(stack)->GetMove(), move);
    EXPECT_EQ(GetFogAt(&Map(), Player(2), seen), fogBefore);
    EXPECT_THAT(ScenarioMap().GetChangedSet(), IsEmpty());
    EXPECT_THAT(sender.lines, ElementsAre("refresh"));
}

TEST_F(MoveEffectsTest, PointMoveFollowsThisTurnsRouteAndLeavesTheTownFirst) {
    const CNorvastID stack = StackAt(kHumanCapital);
    const int32_t move = Stack(stack)->GetMove();
    CKyPoint entrance;
    GetFortificationEntrance(FortificationAt(kHumanCapital), &Map(), entrance);
    const CKyPoint target(entrance.x + 2, entrance.y + 2);
    CEffectMove effect(stack, target, 0, 1, 0);
    EXPECT_TRUE(effect.Apply(Map(), sender, triggers));
    EXPECT_FALSE(Stack(stack)->IsInside());
    EXPECT_EQ(Stack(stack)->GetPosition(), target);
    // The cost is the effect's third argument, 0 here, and is not worked out from the route, so
    // the points stay as they were.
    EXPECT_EQ(Stack(stack)->GetMove(), move);
    ASSERT_EQ(sender.lines.size(), 1u);
    // Only the head and the end of the line are compared. The cells between are the route finder's
    // choice and are left open.
    EXPECT_THAT(sender.lines[0], ::testing::StartsWith("MoveStack: " + IdText(stack) + " kind 2 "));
    EXPECT_THAT(sender.lines[0], ::testing::EndsWith(CellText(target)));

    // Without a route (into the sea of the corner) nothing moves and nothing is spent.
    sender.lines.clear();
    CEffectMove nowhere(stack, CKyPoint(-5, -5), 3, 1, 0);
    EXPECT_TRUE(nowhere.Apply(Map(), sender, triggers));
    EXPECT_EQ(Stack(stack)->GetPosition(), target);
    EXPECT_EQ(Stack(stack)->GetMove(), move);
    EXPECT_THAT(sender.lines, IsEmpty());
}

TEST_F(MoveEffectsTest, EnteringATownAndTheReasonsItIsRefused) {
    const CNorvastID town = FortificationAt(kMillbrook);
    CKyPoint entrance;
    GetFortificationEntrance(town, &Map(), entrance);
    const CNorvastID beside = HumanStackNear(CKyPoint(entrance.x + 1, entrance.y + 1));
    // CreateStackFrom takes the first free cell from the one asked for, which may be another one.
    // The entering case needs exactly the cell beside the entrance, so this is made sure of.
    ASSERT_EQ(GetStack(&Map(), beside)->GetPosition(), CKyPoint(entrance.x + 1, entrance.y + 1));
    const CNorvastID far = HumanStackNear(CKyPoint(entrance.x + 3, entrance.y + 3));
    const CNorvastID heretic = StackAt(kHereticStack);
    const CNorvastID inside = StackAt(kHumanCapital);
    struct Case {
        const char* what;
        CNorvastID stack;
        // What Apply returns. The town of another sub-race is passed over with true, which lets
        // the chain go on; the other two answer false and stop it. All three leave the stack in
        // place and send nothing.
        bool answer;
    } cases[] = {
        {"another sub-race's town: nothing", heretic, true},
        {"already inside a town", inside, false},
        {"not beside the entrance", far, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CKyPoint where = Stack(c.stack)->GetPosition();
        EXPECT_EQ(CEffectEnterCity(c.stack, town).Apply(Map(), sender, triggers), c.answer);
        EXPECT_THAT(sender.lines, IsEmpty());
        EXPECT_EQ(Stack(c.stack)->GetPosition(), where);
    }
    // Copied before the stack enters, as the message's path runs from this cell to the entrance.
    const CKyPoint from = Stack(beside)->GetPosition();
    EXPECT_TRUE(CEffectEnterCity(beside, town).Apply(Map(), sender, triggers));
    EXPECT_EQ(Stack(beside)->GetInside(), town);
    // From (+1, +1) beside the entrance to the entrance is a step of -1, -1, direction 3.
    EXPECT_EQ(Stack(beside)->GetFacing(), 3);
    EXPECT_THAT(sender.lines, ElementsAre(Moved(beside, 1, 1, town, 0, {from, entrance}), "refresh"));
}

TEST_F(MoveEffectsTest, LeavingATownFacesAwayFromItsEntrance) {
    const CNorvastID stack = StackAt(kHumanCapital);
    CKyPoint entrance;
    GetFortificationEntrance(FortificationAt(kHumanCapital), &Map(), entrance);
    const CKyPoint target(entrance.x + 1, entrance.y);
    EXPECT_TRUE(CEffectExitCity(stack, target, true).Apply(Map(), sender, triggers));
    EXPECT_FALSE(Stack(stack)->IsInside());
    EXPECT_EQ(Stack(stack)->GetPosition(), target);
    // The step from the entrance to the cell on its right is +1, 0, direction 6.
    EXPECT_EQ(Stack(stack)->GetFacing(), 6);
    // The path begins at the entrance, although the stack stood inside the town, so the move is
    // announced from the gate outwards.
    EXPECT_THAT(sender.lines, ElementsAre(Moved(stack, 2, 1, CNorvastID(), 0, {entrance, target})));
    // Outside already: nothing.
    sender.lines.clear();
    EXPECT_TRUE(
        CEffectExitCity(stack, CKyPoint(entrance.x + 2, entrance.y), true).Apply(Map(), sender, triggers));
    EXPECT_EQ(Stack(stack)->GetPosition(), target);
    EXPECT_THAT(sender.lines, IsEmpty());
}

TEST_F(MoveEffectsTest, ShowChangesOnlyARealChange) {
    const CNorvastID stack = StackAt(kHereticStack);
    ASSERT_FALSE(Stack(stack)->IsInvisible());
    // The steps act on one stack in turn, each starting from what the one before left: visible,
    // visible, hidden, hidden. Hiding is told by a refresh and appearing by its own message; a
    // repeat sends nothing. Reordering the steps changes what they expect.
    struct Step {
        bool visible;
        bool invisibleAfter;
        Lines lines;
    } steps[] = {
        {true, false, {}},
        {false, true, {"refresh"}},
        {false, true, {}},
        {true, false, {"StackAppear: " + IdText(stack)}},
    };
    for (const Step& s : steps) {
        sender.lines.clear();
        EXPECT_TRUE(CEffectShow(stack, s.visible).Apply(Map(), sender, triggers));
        EXPECT_EQ(Stack(stack)->IsInvisible(), s.invisibleAfter);
        EXPECT_EQ(sender.lines, s.lines);
    }
}

TEST_F(MoveEffectsTest, VisitsAddTheOwnerAndOpenTheSiteUnlessEventsStopped) {
    CNorvastID site;
    // Stops at the first site the heretics have not visited. With a site visited before,
    // HasVisiter would be true whether or not the effect worked.
    for (iterator_omap walk(&Map(), kIdTypeSite); !walk.IsEnd() && site.IsEmpty(); walk.Next())
        if (!dynamic_cast<const CNorSite*>(walk.GetObject())->HasVisiter(Player(2))) site = *walk.GetId();
    ASSERT_FALSE(site.IsEmpty());
    const CNorvastID stack = StackAt(kHereticStack);
    CEffectVisit visit(stack, site);
    EXPECT_TRUE(visit.Apply(Map(), sender, triggers));
    EXPECT_TRUE(dynamic_cast<const CNorSite*>(Map().FindObject(site))->HasVisiter(Player(2)));
    // Apply only records the visit on the site. The message that opens it waits for AfterApply.
    EXPECT_THAT(sender.lines, IsEmpty());
    // True stands for events that stopped the visit, and then nothing is sent. The same effect is
    // asked again with false below and sends its message, so the first call used nothing up.
    EXPECT_TRUE(visit.AfterApply(Map(), sender, true));
    EXPECT_THAT(sender.lines, IsEmpty());
    EXPECT_TRUE(visit.AfterApply(Map(), sender, false));
    EXPECT_THAT(sender.lines, ElementsAre("StackVisit to " + IdText(Player(2)) + ": " + IdText(stack) + " " +
                                          IdText(site)));

    CNorvastID ruin;
    for (iterator_omap walk(&Map(), kIdTypeRuin); !walk.IsEnd() && ruin.IsEmpty(); walk.Next())
        if (!dynamic_cast<const CNorRuin*>(walk.GetObject())->HasVisiter(Player(2))) ruin = *walk.GetId();
    ASSERT_FALSE(ruin.IsEmpty());
    sender.lines.clear();
    // Takes the player directly and not a stack, and sends its refresh from Apply itself.
    EXPECT_TRUE(CEffectVisitRuin(ruin, Player(2)).Apply(Map(), sender, triggers));
    EXPECT_TRUE(dynamic_cast<const CNorRuin*>(Map().FindObject(ruin))->HasVisiter(Player(2)));
    EXPECT_THAT(sender.lines, ElementsAre("refresh"));
}

TEST_F(MoveEffectsTest, MovementPointsGoDownOrUpWithinTheLeadersMovement) {
    const CNorvastID stack = StackAt(kHereticStack);
    const int32_t most = Stack(stack)->GetLeaderValue(&Map());
    // This takes points away, so giving it the present movement less 5 leaves exactly 5: with 20
    // points it takes 15. The steps below count from that 5.
    ASSERT_TRUE(VisitorChangeStackMoveAllowance(stack, Stack(stack)->GetMove() - 5, &Map(), kVisitorApply));
    struct Step {
        // Positive points are spent and negative ones given back: 5 - 2 is 3, 3 + 4 is 7, giving
        // back 1000 stops at the leader's movement, and spending 1000 stops at 0.
        int32_t points;
        int32_t expected;
    } steps[] = {{2, 3}, {-4, 7}, {-1000, most}, {1000, 0}};
    for (const Step& s : steps) {
        sender.lines.clear();
        EXPECT_TRUE(CEffectChangeAP(stack, s.points).Apply(Map(), sender, triggers));
        EXPECT_EQ(Stack(stack)->GetMove(), s.expected) << s.points;
        EXPECT_THAT(sender.lines, ElementsAre("refresh"));
    }
    sender.lines.clear();
    EXPECT_TRUE(CEffectPaperdoll(stack).Apply(Map(), sender, triggers));
    EXPECT_THAT(sender.lines,
                ElementsAre("StackAction to " + IdText(Player(2)) + ": " + IdText(stack) + " 0"));
}

} // namespace
