// The effects events apply to the scenario itself, on the sample scenario: the switch of an event,
// the objective, the popup and its quest-log entry, the levelled mountains, the erased landmark
// and the refresh point, each with what it changes and what it sends.
#include "Server/CEffectEnableEvent.h"
#include "Server/CEffectMountain.h"
#include "Server/CEffectPopup.h"
#include "Server/EventMgr/CEventRefreshInfo.h"

#include "Server/tests/EventWorldFixture.h"

#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using namespace eventtest;
using effecttest::CellText;
using effecttest::IdText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The tests run effects directly on the scenario and then check both the changed map and the
// fixture's sender. The sender's lines pile up during a test, so each expectation lists all that
// was sent since the test began.
class EventScenarioEffectsTest : public EventWorldTest {
protected:
    // Takes a temporary so that an effect can be built within the call. Each run gets its own
    // trigger list, which is dropped afterwards.
    bool Run(IEventEffect&& effect) {
        EffectTriggerList triggers;
        return effect.Apply(Map(), sender, triggers);
    }
};

TEST_F(EventScenarioEffectsTest, EnableEventSwitchesTheEventAndAlwaysRefreshes) {
    CNorEvent& event = AddEvent("Switched");
    EXPECT_TRUE(Run(CEffectEnableEvent(event.GetId(), true, true)));
    EXPECT_TRUE(event.IsEnabled());
    EXPECT_TRUE(Run(CEffectEnableEvent(event.GetId(), false, false)));
    EXPECT_FALSE(event.IsEnabled());
    // An id that names no event changes nothing.
    EXPECT_TRUE(Run(CEffectEnableEvent(Human(), true, true)));
    // Three runs give three refreshes: the last one is sent although its id belongs to a player
    // and no event was switched.
    EXPECT_THAT(sender.lines, ElementsAre("refresh", "refresh", "refresh"));
    // The answer follows the third constructor argument and not the on or off switch, which is
    // false in both checks.
    EXPECT_FALSE(CEffectEnableEvent(event.GetId(), false, false).InterruptsMove());
    EXPECT_TRUE(CEffectEnableEvent(event.GetId(), false, true).InterruptsMove());
}

TEST_F(EventScenarioEffectsTest, ObjectiveAndRefreshPoint) {
    EXPECT_TRUE(Run(CEffectObjective("Hold the fords")));
    // The objective is stored as the scenario's briefing, besides being sent to the players.
    EXPECT_STREQ(GetScenarioInfo(&Map())->GetBriefing().c_str(), "Hold the fords");
    EXPECT_TRUE(Run(CEventRefreshInfo()));
    EXPECT_THAT(sender.lines, ElementsAre("ChangeObjective: 'Hold the fords'", "UpdateObj"));
}

TEST_F(EventScenarioEffectsTest, APopupEntersTheQuestLogWithTheNextNumber) {
    CNorEvent& event = AddEvent("News");
    SetTurn(4);
    const PopupContent content{"Smoke in the east", "IMG", "", "tune.mp3", "", false};
    EXPECT_TRUE(Run(CEffectPopup(Human(), event.GetId(), 2, content)));
    // The heretic's popup sits between the two human ones to show that it doesn't use up a number
    // in the human's sequence.
    EXPECT_TRUE(Run(CEffectPopup(Heretic(), event.GetId(), 2, content)));
    EXPECT_TRUE(Run(CEffectPopup(Human(), event.GetId(), 3, content)));
    // The empty second image and empty sound leave two spaces in a row, so these gaps belong to
    // the expected text.
    const std::string line = ": 'Smoke in the east' IMG  tune.mp3  right";
    EXPECT_THAT(sender.lines,
                ElementsAre("Popup to " + IdText(Human()) + line, "Popup to " + IdText(Heretic()) + line,
                            "Popup to " + IdText(Human()) + line));
    KyVector<CQuestLogPlayerEntry> entries;
    GetQuestLog(&Map())->GetEntriesOfPlayer(Human(), entries);
    ASSERT_GE(entries.size(), 2u);
    // The sample's log may already hold entries for the player, so the two new ones are taken from
    // the end.
    const CQuestLogPlayerEntry& first = entries[entries.size() - 2];
    const CQuestLogPlayerEntry& second = entries[entries.size() - 1];
    EXPECT_EQ(second.sequence, first.sequence + 1);
    EXPECT_EQ(first.turn.Get(), 4);
    EXPECT_EQ(first.type, 0);
    EXPECT_EQ(first.event, event.GetId());
    EXPECT_EQ(first.effect, 2);
    EXPECT_EQ(second.effect, 3);
    KyVector<CQuestLogPlayerEntry> heretic;
    GetQuestLog(&Map())->GetEntriesOfPlayer(Heretic(), heretic);
    ASSERT_FALSE(heretic.empty());
    // The last entry is left out of the search because it is the one being checked. With no
    // earlier entries the highest stays 0 and the new number must be 1.
    int32_t highest = 0;
    for (size_t i = 0; i + 1 < heretic.size(); ++i)
        highest = std::max(highest, heretic[i].sequence);
    EXPECT_EQ(heretic.back().sequence, highest + 1);
}

TEST_F(EventScenarioEffectsTest, MountainsAreLevelledOnlyWhereTheGroundIsMountain) {
    const CNorMountains* mountains = GetMountains(&Map());
    ASSERT_NE(mountains, nullptr);
    ASSERT_FALSE(mountains->GetPieces().empty());
    // Copied, not referenced, because levelling removes the piece from the collection and its
    // number is still needed afterwards.
    const CMountainPiece piece = mountains->GetPieces().begin()->second;
    const CKyRect rect = piece.GetRect();
    const CNorvastMap* grid = GetNorvastMap(&Map());
    std::string cells;
    // The far edges are excluded. The cells are joined column by column, and the sent list must
    // have the same order.
    for (int32_t x = rect.x1; x < rect.x2; ++x)
        for (int32_t y = rect.y1; y < rect.y2; ++y) {
            LGroundCategory ground;
            ASSERT_TRUE(grid->GetGround(ground, CKyPoint(x, y), &Map()));
            if (ground == LGroundCategory::L_MOUNTAIN) cells += CellText(CKyPoint(x, y));
        }
    ASSERT_FALSE(cells.empty());

    // A square beside the piece without mountain ground: nothing changes, nothing is sent, even when the
    // piece's square overlaps it.
    ScenarioMap().ResetChanges();
    // A single cell diagonally before the piece: for a piece starting at (10,8) it is (9,7). The
    // checks run only if that cell isn't mountain, and before the real levelling, while the sender
    // is still empty.
    CKyRect plain(rect.x1 - 1, rect.y1 - 1, rect.x1, rect.y1);
    LGroundCategory corner;
    ASSERT_TRUE(grid->GetGround(corner, CKyPoint(plain.x1, plain.y1), &Map()));
    if (!(corner == LGroundCategory::L_MOUNTAIN)) {
        EXPECT_TRUE(Run(CEffectMountain(CKyRect(plain.x1, plain.y1, plain.x2, plain.y2))));
        EXPECT_THAT(sender.lines, IsEmpty());
        EXPECT_TRUE(ScenarioMap().GetChangedSet().empty());
    }

    EXPECT_TRUE(Run(CEffectMountain(rect)));
    // The centre uses whole-number division: a width of 5 starting at x 10 gives 10 + 2 = 12.
    EXPECT_THAT(sender.lines,
                ElementsAre("MapChange: " + cells + " centre " +
                            CellText(CKyPoint(rect.x1 + rect.Width() / 2, rect.y1 + rect.Height() / 2)) +
                            " width " + std::to_string(rect.Width())));
    EXPECT_EQ(GetMountains(&Map())->FindMountain(piece.number), nullptr);
    for (int32_t x = rect.x1; x < rect.x2; ++x)
        for (int32_t y = rect.y1; y < rect.y2; ++y) {
            LGroundCategory ground;
            ASSERT_TRUE(grid->GetGround(ground, CKyPoint(x, y), &Map()));
            EXPECT_FALSE(ground == LGroundCategory::L_MOUNTAIN) << CellText(CKyPoint(x, y));
        }
}

TEST_F(EventScenarioEffectsTest, ALandmarkIsErasedOnce) {
    iterator_omap it(&Map(), kIdTypeLandmark);
    ASSERT_FALSE(it.IsEnd());
    // The id is copied out because the object the iterator stands on is about to be erased.
    const CNorvastID landmark = *it.GetId();
    EXPECT_TRUE(Run(CEffectRmvLMark(landmark)));
    EXPECT_EQ(GetLandmark(&Map(), landmark), nullptr);
    // Erasing a landmark that is already gone still succeeds but sends nothing, so only one line
    // is expected.
    EXPECT_TRUE(Run(CEffectRmvLMark(landmark)));
    EXPECT_THAT(sender.lines, ElementsAre("RemoveLMark: " + IdText(landmark)));
}

} // namespace
