// Towns and capitals taken, stacks given to another player, and the fog and terrain that follow
// ownership, played on the sample scenario.
#include "Server/CEffectCapture.h"
#include "Server/tests/EffectTextFixture.h"

#include "KyBase/KyRandom.h"
#include "Rules/TerrainSpread.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace effecttest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Adds town, garrison and terrain helpers to the sample world. In these tests player 1 is the
// human side and player 2 the heretics, and most expected results are whole lines of the recording
// sender.
class CaptureEffectsTest : public EffectWorldTest {
protected:
    // Null both for an id without an object and for a fortification that is not a village, such as
    // a capital. The tests use the result unchecked, so they pass it town ids only.
    const CNorVillage* Town(const CNorvastID& id) {
        return dynamic_cast<const CNorVillage*>(Map().FindObject(id));
    }
    // Returns the live object and not a copy. What has to be compared across an effect must be
    // copied out first, as the capital test does with the banks.
    const CNorPlayer* PlayerObject(int counter) { return GetPlayer(&Map(), Player(counter)); }
    // The units stay in the group as dead ones; it is the capture that empties the group. A failed
    // assertion ends only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
    // test too.
    void KillGarrison(const CNorvastID& fortification) {
        const CFortification* fort = GetFortification(&Map(), fortification);
        ASSERT_NE(fort, nullptr);
        for (const CNorvastID& unit : fort->GetGroup().GetUnits())
            ASSERT_TRUE(VisitorChangeUnitHP(unit, -10000, &Map(), kVisitorApply));
    }
    size_t FortificationCellCount(const CNorvastID& fortification) {
        KyVector<CKyPoint> cells;
        ListFortificationCells(&Map(), fortification, &cells);
        return cells.size();
    }
    // Builds the terrain line of a capture, which names no player. The count is passed in because
    // it is the town's own cells plus whatever the capture rate adds: nothing in the sample, 2
    // with the raised rate.
    std::string Terrain(const char* terrain, const CNorvastID& town, size_t cells) {
        CKyPoint entrance;
        GetFortificationEntrance(town, &Map(), entrance);
        return std::string("TerrainChange: ") + terrain + " at " + CellText(entrance) +
               " player none cells " + std::to_string(cells);
    }

    EffectTriggerList triggers;
};

TEST_F(CaptureEffectsTest, EmptyTownChangesHandsWithPreviousOwnerMessagesAndTerrain) {
    const CNorvastID town = FortificationAt(kMillbrook);
    const CNorvastID taker = StackAt(kHereticStack);
    ASSERT_FALSE(town.IsEmpty());
    sender.summaryOn = true;
    CEffectCapture capture(taker, town, Player(2), SubRaceOf(2), false);
    // Millbrook needs no KillGarrison first, since it has no living defender. The human race is
    // noted as a previous owner at this point, and the closing 1 of the OccupyCity line belongs to
    // a town that really changed hands.
    EXPECT_TRUE(capture.Apply(Map(), sender, triggers));
    EXPECT_EQ(Town(town)->GetOwner(), Player(2));
    EXPECT_EQ(Town(town)->GetSubRace(), SubRaceOf(2));
    EXPECT_TRUE(Town(town)->HasPreviousOwner(LRaceCategory::L_HUMAN));
    EXPECT_FALSE(Town(town)->HasPreviousOwner(LRaceCategory::L_HERETIC));
    // T_CAPTURE of the sample is 12: divided first, it spreads nothing beyond the town's own cells.
    EXPECT_THAT(sender.lines, ElementsAre("OccupyCity: " + IdText(town) + " by " + IdText(Player(2)) + " 1",
                                          Terrain("L_HE", town, FortificationCellCount(town))));
    const CTurnSummary* summary = GetTurnSummary(&Map());
    ASSERT_NE(summary, nullptr);
    // The last entry of the summary is for player 1, who lost the town, and not for the one who
    // took it.
    EXPECT_EQ(summary->GetEntries().back().type, CTurnSummaryEntry::kCapture);
    EXPECT_EQ(summary->GetEntries().back().player, Player(1));
}

TEST_F(CaptureEffectsTest, TownsThatAreNotTakenOrNotTowns) {
    const CNorvastID taker = StackAt(kHereticStack);
    struct Case {
        const char* what;
        CKyPoint town;
        // True does not mean that the town was taken: a living defender gives true with nothing
        // done, while an id that is no town gives false. In none of the cases may a line be sent
        // or an object be marked as changed.
        bool answer;
    } cases[] = {
        {"a town with a living defender", kKelsewatch, true},
        {"a capital is no town", kHumanCapital, false},
        {"no town at all", CKyPoint(0, 47), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioMap().ResetChanges();
        sender.lines.clear();
        const CNorvastID town = FortificationAt(c.town);
        const CNorvastID owner = town.IsEmpty() ? CNorvastID() : GetFortification(&Map(), town)->GetOwner();
        CEffectCapture capture(taker, town, Player(2), SubRaceOf(2), false);
        EXPECT_EQ(capture.Apply(Map(), sender, triggers), c.answer);
        EXPECT_THAT(sender.lines, IsEmpty());
        EXPECT_THAT(ScenarioMap().GetChangedSet(), IsEmpty());
        if (!town.IsEmpty()) EXPECT_EQ(GetFortification(&Map(), town)->GetOwner(), owner);
    }
}

TEST_F(CaptureEffectsTest, SummonsAndNoblesTakeTownsOnlyWhenForced) {
    for (const char* leader : {kHumanNoble, kSummonLeader}) {
        for (bool forced : {false, true}) {
            SCOPED_TRACE(std::string(leader) + (forced ? " forced" : ""));
            // A forced capture changes the owner, so each of the four combinations needs the town
            // back in the hands of player 1.
            SetUp();
            sender.lines.clear();
            const CNorvastID town = FortificationAt(kMillbrook);
            const CNorvastID taker = kytest::CreateStackFrom(&Map(), leader, CKyPoint(20, 4));
            ASSERT_FALSE(taker.IsEmpty());
            CEffectCapture capture(taker, town, Player(2), SubRaceOf(2), forced);
            // The effect answers true in both cases, and only the owner and the message tell them
            // apart. Unforced, the line goes to player 2 alone and ends in 0; forced, it goes out
            // without an addressee and ends in 1.
            EXPECT_TRUE(capture.Apply(Map(), sender, triggers));
            EXPECT_EQ(Town(town)->GetOwner(), forced ? Player(2) : Player(1));
            ASSERT_FALSE(sender.lines.empty());
            EXPECT_EQ(sender.lines[0], forced
                                           ? "OccupyCity: " + IdText(town) + " by " + IdText(Player(2)) + " 1"
                                           : "OccupyCity to " + IdText(Player(2)) + ": " + IdText(town) +
                                                 " by " + IdText(Player(2)) + " 0");
        }
    }
}

TEST_F(CaptureEffectsTest, ARaceThatHeldTheTownBeforeIsNotAnnounced) {
    // The heretics hold Greyhaven and both races held it before.
    const CNorvastID town = FortificationAt(kGreyhaven);
    ASSERT_NO_FATAL_FAILURE(KillGarrison(town));
    const CNorvastID taker = StackAt(kHumanRodPlanter);
    CEffectCapture capture(taker, town, Player(1), SubRaceOf(1), false);
    EXPECT_TRUE(capture.Apply(Map(), sender, triggers));
    EXPECT_EQ(Town(town)->GetOwner(), Player(1));
    EXPECT_THAT(Town(town)->GetGroup().GetUnits(), IsEmpty());
    // The terrain still changes, but no OccupyCity line precedes it. In the Millbrook test, where
    // the taker's race had not held the town, that line comes first.
    EXPECT_THAT(sender.lines, ElementsAre(Terrain("L_HU", town, FortificationCellCount(town))));
}

TEST_F(CaptureEffectsTest, CapitalTakenDefeatsItsPlayerAndKeepsTheCapital) {
    const CNorvastID capital = FortificationAt(kHereticCapital);
    const CNorvastID taker = StackAt(kHumanRodPlanter);
    // Defended, the capital refuses.
    EXPECT_FALSE(CEffectCaptureCapital(taker, capital, Player(1)).Apply(Map(), sender, triggers));
    EXPECT_THAT(sender.lines, IsEmpty());
    ASSERT_NO_FATAL_FAILURE(KillGarrison(capital));

    const CFortification* before = GetFortification(&Map(), capital);
    // These values are copied before the capture for comparison afterwards. The capital keeps its
    // owner, sub-race and visitor; only its garrison goes, and the defeat is noted on the player
    // instead.
    const CNorvastID owner = before->GetOwner(), subRace = before->GetSubRace(),
                     visitor = before->GetVisitingStack();
    const CCurrency humanBank = PlayerObject(1)->GetBank(), hereticBank = PlayerObject(2)->GetBank();
    KyVector<CNorvastID> hereticSpells;
    for (auto it = GetKnownSpells(PlayerObject(2), &Map())->Begin();
         it != GetKnownSpells(PlayerObject(2), &Map())->End(); ++it)
        hereticSpells.push_back(*it);
    // Whether the spell draw will succeed: the generator's next draw, then back.
    uint32_t index = 0;
    std::array<uint32_t, kR250Words> words{};
    // The state is saved, one number is drawn and the state is put back, so the effect meets the
    // same number: 19 means that spells are gained, 20 that they are not. This holds only while
    // the spell draw is the first one the effect makes; an earlier draw would shift it and break
    // the prediction.
    GetRandomState(&index, words.data());
    const bool gainsSpells = RandomUniform(100) < 20;
    ASSERT_TRUE(SetRandomState(index, words.data()));

    EXPECT_TRUE(CEffectCaptureCapital(taker, capital, Player(1)).Apply(Map(), sender, triggers));

    const CFortification* after = GetFortification(&Map(), capital);
    EXPECT_EQ(after->GetOwner(), owner);
    EXPECT_EQ(after->GetSubRace(), subRace);
    EXPECT_EQ(after->GetVisitingStack(), visitor);
    EXPECT_THAT(after->GetGroup().GetUnits(), IsEmpty());
    EXPECT_EQ(PlayerObject(2)->GetCapturedBy(), Player(1));
    // The defeated player's stacks are not removed with the capital. They keep their owner and get
    // this order instead.
    for (iterator_omap walk(&Map(), kIdTypeStack); !walk.IsEnd(); walk.Next()) {
        const auto* stack = dynamic_cast<const CNorStack*>(walk.GetObject());
        if (stack->GetOwner() == Player(2)) EXPECT_EQ(stack->GetOrder(), LOrderCategory::L_BEZERK);
    }
    for (iterator_omap walk(&Map(), kIdTypeRod); !walk.IsEnd(); walk.Next())
        EXPECT_NE(dynamic_cast<const CNorRod*>(walk.GetObject())->GetOwner(), Player(2));
    for (int resource = 0; resource < 5; ++resource) {
        EXPECT_EQ(PlayerObject(2)->GetBank().Get(resource), 0);
        // The winner gets the whole bank of the loser, each resource capped at 9999: 9900 and 300
        // would give 9999, not 10200. The loser is left with 0 even where the cap cuts something
        // off.
        EXPECT_EQ(PlayerObject(1)->GetBank().Get(resource),
                  std::min(9999, humanBank.Get(resource) + hereticBank.Get(resource)));
    }
    const CPlayerKnownSpells* humanSpells = GetKnownSpells(PlayerObject(1), &Map());
    // Nothing is checked here when the draw fails, as the humans may know some of these spells
    // already. That side is covered by the GiveSpell check at the end.
    for (const CNorvastID& spell : hereticSpells)
        if (gainsSpells) EXPECT_TRUE(humanSpells->IsKnown(spell));
    // Every object of the scenario is still valid.
    std::vector<CNorvastID> ids;
    // The ids are gathered first, so that no walk over the map is under way while objects are
    // opened for change.
    for (auto it = ScenarioMap().Begin(), end = ScenarioMap().End(); !it->Equals(*end); it->Next())
        ids.push_back(*it->GetCurrentId());
    for (const CNorvastID& id : ids)
        EXPECT_TRUE(Map().FindObjectForChange(id)->IsValid(&Map())) << IdText(id);

    const std::string to = " to " + IdText(Player(1));
    // True when some line begins with the given text, so neither the order of the lines nor their
    // variable endings matter.
    auto has = [&](const std::string& start) {
        return std::any_of(sender.lines.begin(), sender.lines.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("ChangeOrder: "));
    EXPECT_TRUE(has("CaptureCapital" + to + ": " + IdText(taker) + " defeated " + IdText(Player(2))));
    EXPECT_TRUE(has("CaptureResources" + to + ": "));
    EXPECT_EQ(has("GiveSpell" + to), gainsSpells);
}

TEST_F(CaptureEffectsTest, StackGivenToAnotherPlayerLeavesItsCapitalFirst) {
    const CNorvastID capital = FortificationAt(kHumanCapital);
    const CNorvastID stack = StackAt(kHumanCapital);
    ASSERT_FALSE(stack.IsEmpty());
    ASSERT_TRUE(GetStack(&Map(), stack)->IsInside());
    sender.summaryOn = true;
    CEffectChangeOwner change(stack, Player(2), SubRaceOf(2), true, false);
    EXPECT_TRUE(change.Apply(Map(), sender, triggers));
    const CNorStack* after = GetStack(&Map(), stack);
    EXPECT_FALSE(after->IsInside());
    CKyPoint entrance;
    GetFortificationEntrance(capital, &Map(), entrance);
    // The stack is put outside, diagonally south-east of the entrance, before it changes hands. It
    // would otherwise stand in a capital that belongs to its former owner.
    EXPECT_EQ(after->GetPosition(), CKyPoint(entrance.x + 1, entrance.y + 1));
    EXPECT_EQ(after->GetOwner(), Player(2));
    EXPECT_EQ(after->GetSubRace(), SubRaceOf(2));
    EXPECT_EQ(after->GetFacing(), 7);
    // The order matters: the new owner's fog opens first, then the stack moves, then the change of
    // owner is told, and last each of the two players gets a line of their own, 1 for the gainer
    // and 2 for the loser.
    ASSERT_EQ(sender.lines.size(), 5u);
    EXPECT_THAT(sender.lines[0], ::testing::StartsWith("ChangeFog to " + IdText(Player(2)) + ": "));
    EXPECT_THAT(sender.lines[1], ::testing::StartsWith("MoveStack: " + IdText(stack) + " kind 2"));
    EXPECT_EQ(sender.lines[2], "ChangeOwner: " + IdText(stack) + " " + IdText(Player(1)) + " -> " +
                                   IdText(Player(2)) + " sub-race " + IdText(SubRaceOf(1)) + " -> " +
                                   IdText(SubRaceOf(2)) + " anim");
    EXPECT_EQ(sender.lines[3], "StackAction to " + IdText(Player(2)) + ": " + IdText(stack) + " 1");
    EXPECT_EQ(sender.lines[4], "StackAction to " + IdText(Player(1)) + ": " + IdText(stack) + " 2");
    const auto& entries = GetTurnSummary(&Map())->GetEntries();
    ASSERT_GE(entries.size(), 2u);
    // One transfer makes two summary entries, the gain before the loss.
    EXPECT_EQ(entries[entries.size() - 2].type, CTurnSummaryEntry::kOwnerChange);
    EXPECT_TRUE(entries[entries.size() - 2].acquired);
    EXPECT_FALSE(entries.back().acquired);
}

// With every exit cell of its capital taken, a stack given away stays inside under its new owner.
TEST_F(CaptureEffectsTest, StackGivenAwayWithNoWayOutStaysInside) {
    const CNorvastID stack = StackAt(kHumanCapital);
    CKyPoint entrance;
    GetFortificationEntrance(FortificationAt(kHumanCapital), &Map(), entrance);
    // All five cells have to be taken, since a single free one would let the stack out. The
    // assertion inside the loop checks that each blocker landed on its cell and not on a
    // neighbouring one.
    for (const CKyPoint& offset :
         {CKyPoint(1, 1), CKyPoint(0, 1), CKyPoint(1, 0), CKyPoint(-1, 1), CKyPoint(1, -1)}) {
        const CKyPoint cell = entrance + offset;
        const CNorvastID blocker = kytest::CreateStackFrom(&Map(), kHumanLeader, cell);
        ASSERT_EQ(GetStack(&Map(), blocker)->GetPosition(), cell);
    }
    CEffectChangeOwner change(stack, Player(2), SubRaceOf(2), false, false);
    EXPECT_TRUE(change.Apply(Map(), sender, triggers));
    EXPECT_TRUE(GetStack(&Map(), stack)->IsInside());
    EXPECT_EQ(GetStack(&Map(), stack)->GetOwner(), Player(2));
    // One line fewer than when the stack can leave: there is no MoveStack, so ChangeOwner moves up
    // to index 1.
    ASSERT_EQ(sender.lines.size(), 4u);
    EXPECT_THAT(sender.lines[1], ::testing::StartsWith("ChangeOwner: "));
}

TEST_F(CaptureEffectsTest, FogOpensOrClosesForAPlayerAndNeverForTheNeutrals) {
    // The cases share this cell and the world is not reset between them. The second covers what
    // the first revealed, so their order matters.
    const CKyPoint far(24, 44);
    struct Case {
        const char* what;
        int player;
        bool unfog;
        bool silent;
        // 0 means open and 1 covered. For the neutrals the fog stays as it was, although Apply
        // answers true and the line is still sent.
        int fogAfter; // -1: as before
    } cases[] = {
        {"revealed for the heretics", 2, true, false, 0},
        {"covered again", 2, false, true, 1},
        {"nothing for the neutrals", 3, true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sender.lines.clear();
        const bool before = GetFogAt(&Map(), Player(c.player), far);
        // A silent change alters the fog but sends no line, which only the covering case uses.
        CEffectFog fog(Player(c.player), far, CNorvastID(), 2, c.unfog, c.silent);
        EXPECT_TRUE(fog.Apply(Map(), sender, triggers));
        EXPECT_EQ(GetFogAt(&Map(), Player(c.player), far), c.fogAfter < 0 ? before : c.fogAfter == 1);
        if (c.silent)
            EXPECT_THAT(sender.lines, IsEmpty());
        else
            EXPECT_THAT(sender.lines,
                        ElementsAre("ChangeFog to " + IdText(Player(c.player)) + ": " + CellText(far) +
                                    (c.unfog ? " reveal" : " cover") + " radius 2"));
    }
}

TEST_F(CaptureEffectsTest, TerrainAroundAPlayersTownsAndRods) {
    const CNorvastID millbrook = FortificationAt(kMillbrook);
    const CNorvastID capital = FortificationAt(kHumanCapital);
    CNorvastID rod;
    // Any rod of player 2 will do; with several, the last one of the walk is used. It has to
    // belong to someone other than player 1 for the skipping below to mean something.
    for (iterator_omap walk(&Map(), kIdTypeRod); !walk.IsEnd(); walk.Next())
        if (dynamic_cast<const CNorRod*>(walk.GetObject())->GetOwner() == Player(2)) rod = *walk.GetId();
    ASSERT_FALSE(rod.IsEmpty());
    CKyPoint millbrookEntrance, capitalEntrance;
    GetFortificationEntrance(millbrook, &Map(), millbrookEntrance);
    GetFortificationEntrance(capital, &Map(), capitalEntrance);

    // Unlike a capture, this effect names the player in its line. The count is the town's own
    // cells plus one.
    CEffectTerrainCity one(Player(1), {millbrook});
    EXPECT_TRUE(one.Apply(Map(), sender, triggers));
    // The town's cells and the spread of T_CITY1 (1) beyond them.
    EXPECT_THAT(sender.lines, ElementsAre("TerrainChange: L_HU at " + CellText(millbrookEntrance) +
                                          " player " + IdText(Player(1)) + " cells " +
                                          std::to_string(FortificationCellCount(millbrook) + 1)));
    // Another player's rod is skipped; two ids name the capital's entrance.
    sender.lines.clear();
    // The rod comes first in the list, so the single line at the capital's entrance also shows
    // that a skipped id does not end the work on those after it.
    CEffectTerrainCity two(Player(1), {rod, capital});
    EXPECT_TRUE(two.Apply(Map(), sender, triggers));
    ASSERT_EQ(sender.lines.size(), 1u);
    EXPECT_THAT(sender.lines[0],
                ::testing::StartsWith("TerrainChange: L_HU at " + CellText(capitalEntrance)));
}

// With T_CAPTURE at 150 a town of size 2 spreads T_CITY2 cells, not one and a half times as many.
class CaptureSpreadTest : public CaptureEffectsTest {
public:
    static void SetUpTestSuite() {
        // The value must be written before LoadWorld reads the tables. It is set for the whole
        // suite, which is why this test has a class of its own.
        NewWorld().Set("GVars.dbf", {}, {{"T_CAPTURE", "150"}});
        LoadWorld();
    }
};

TEST_F(CaptureSpreadTest, CaptureRateIsDividedFirst) {
    const CNorvastID town = FortificationAt(kKelsewatch);
    // The size decides which spread is used, and at size 2 the order of the arithmetic becomes
    // visible. In whole numbers 150 / 100 is 1, and 1 * 2 adds 2 cells; multiplying first would
    // give 2 * 150 / 100 = 3. At the sample's rate of 12 the division already gives 0.
    ASSERT_EQ(Town(town)->GetSize(), 2);
    ASSERT_NO_FATAL_FAILURE(KillGarrison(town));
    CEffectCapture capture(StackAt(kHereticStack), town, Player(2), SubRaceOf(2), false);
    EXPECT_TRUE(capture.Apply(Map(), sender, triggers));
    EXPECT_THAT(sender.lines, ElementsAre("OccupyCity: " + IdText(town) + " by " + IdText(Player(2)) + " 1",
                                          Terrain("L_HE", town, FortificationCellCount(town) + 2)));
}

} // namespace
