// The item, bag and rod effects on the sample scenario: what each changes and what it tells whom;
// a bag the rules refuse to drop or take is announced by nothing but a refresh.
#include "Server/CEffectBag.h"
#include "Server/CEffectItem.h"
#include "Server/CEffectRod.h"
#include "Server/tests/EffectWorldFixture.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "Protocol/CmdMapMsgs.h"
#include "Rules/ItemRules.h"
#include "Rules/RodRules.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace effectworld;
using ::testing::ElementsAre;

namespace {

// Each test applies effects through Apply and then checks two sides: the map, through lookups by
// id, and what m_sender recorded, as short log texts and as typed commands. Untouched judges the
// map's recorded changes, so a test that alters the map itself first calls ResetChanges, or its
// own set-up would count as the effect's work.
class ItemEffectsTest : public EffectWorldSuite {
public:
    // The first of the eight cells around the stack that `accept` takes; (-1, -1) when none.
    template <class Accept>
    CKyPoint Around(const CNorvastID& stack, Accept accept) {
        const CKyPoint at = GetStack(Map(), stack)->GetPosition();
        // Goes row by row with dx fastest: around (10, 10) it tries (9, 9), (10, 9), (11, 9), (9,
        // 10), (11, 10) and so on. The stack's own cell is skipped before `accept` is called, so a
        // predicate never sees it.
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && accept(CKyPoint(at.x + dx, at.y + dy)))
                    return CKyPoint(at.x + dx, at.y + dy);
        // Callers recognise this by the negative x and assert on it, or treat it as a request
        // still to be filled.
        return CKyPoint(-1, -1);
    }
    KyVector<CNorvastID> ItemsOf(const CNorvastID& stack) {
        return GetStack(Map(), stack)->GetInventory().GetItems();
    }
};

TEST_F(ItemEffectsTest, AGivenItemIsMadeThenAnnouncedToTheOwnersPlayer) {
    // Read before the gift, because making the item uses this id up; afterwards the same id is how
    // the test finds the new item.
    const CNorvastID next = m_map->GetNextId(kIdTypeItem);
    CEffectGiveItem give(m_hereticStack, CNorvastID::FromString(kEffectBanner));
    EXPECT_TRUE(Apply(give));
    EXPECT_FALSE(IsItemNotInHolder(Map(), m_hereticStack, next));
    EXPECT_THAT(m_sender.log, ElementsAre("refresh", "command 44"));
    EXPECT_EQ(m_sender.commands[0].to, m_heretic);
    ASSERT_NE(m_sender.commands[0].As<CCmdGiveItemMsg>(), nullptr);
    EXPECT_THAT(m_sender.commands[0].As<CCmdGiveItemMsg>()->items, ElementsAre(next));

    m_sender.Clear();
    CEffectDestroyItem destroy(m_hereticStack, next);
    EXPECT_TRUE(Apply(destroy));
    // The item has to go from two places, the stack's inventory and the map's own objects.
    // Checking only the inventory would miss an object left behind without a holder.
    EXPECT_TRUE(IsItemNotInHolder(Map(), m_hereticStack, next));
    EXPECT_EQ(m_map->FindObject(next), nullptr);
    EXPECT_THAT(m_sender.log, ElementsAre("refresh"));

    // An item type that does not exist makes nothing and announces nothing.
    m_map->ResetChanges();
    m_sender.Clear();
    CEffectGiveItem nothing(m_hereticStack, CNorvastID::FromString("G000IG0fff"));
    // An unknown type still answers true: a gift that makes nothing does not stop the chain.
    EXPECT_TRUE(Apply(nothing));
    EXPECT_TRUE(Untouched());
    EXPECT_THAT(m_sender.log, ElementsAre("refresh"));
}

TEST_F(ItemEffectsTest, TakingTheDiagonalBagGivesItsItemsToTheOwnerLastToFirst) {
    const CNorvastID extra = Give(m_hereticBag, kEffectBanner);
    // A copy, not a reference into the bag: the bag is gone after the take, and the loop below
    // still needs the ids.
    const KyVector<CNorvastID> items = GetBag(Map(), m_hereticBag)->GetInventory().GetItems();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[1], extra);
    CEffectTakeBag take(m_hereticStack, m_hereticBag);
    EXPECT_TRUE(Apply(take));
    EXPECT_EQ(GetBag(Map(), m_hereticBag), nullptr);
    for (const CNorvastID& item : items)
        EXPECT_FALSE(IsItemNotInHolder(Map(), m_hereticStack, item));
    ASSERT_EQ(m_sender.commands.size(), 2u);
    const SentCommand& pickup = m_sender.commands[0];
    ASSERT_NE(pickup.As<CCmdPickupBagMsg>(), nullptr);
    // The pickup carries no recipient, while the gift that follows is addressed to the owner
    // alone. Both items travel in that one gift message, so the count of commands stays 2 however
    // many items the bag holds here.
    EXPECT_TRUE(pickup.to.IsEmpty());
    EXPECT_EQ(pickup.As<CCmdPickupBagMsg>()->stack, m_hereticStack);
    EXPECT_EQ(pickup.As<CCmdPickupBagMsg>()->cell, CKyPoint(34, 25));
    const SentCommand& given = m_sender.commands[1];
    EXPECT_EQ(given.to, m_heretic);
    ASSERT_NE(given.As<CCmdGiveItemMsg>(), nullptr);
    EXPECT_EQ(given.As<CCmdGiveItemMsg>()->items.size(), 2u);
}

TEST_F(ItemEffectsTest, ABagOutOfReachStaysAndOnlyARefreshGoesOut) {
    const CKyPoint at = GetStack(Map(), m_hereticStack)->GetPosition();
    Place(m_hereticStack, CKyPoint(at.x - 1, at.y));
    // Place has just changed the map. Without the reset, Untouched would report the test's own
    // step to the left instead of the refused take.
    m_map->ResetChanges();
    CEffectTakeBag take(m_hereticStack, m_hereticBag);
    EXPECT_TRUE(Apply(take));
    EXPECT_NE(GetBag(Map(), m_hereticBag), nullptr);
    EXPECT_TRUE(Untouched());
    EXPECT_THAT(m_sender.log, ElementsAre("refresh"));
}

TEST_F(ItemEffectsTest, ADropOpensANewBagOrTheOneOnTheCellAndNothingOutOfReach) {
    const CKyPoint at = GetStack(Map(), m_hereticStack)->GetPosition();
    struct Case {
        const char* what;
        // A negative x is a request: the loop looks for a suitable cell once the map is loaded.
        // The other cells are fixed.
        CKyPoint cell;
        bool opens;
        // True when the drop must make a bag under the next free id, false when it must reuse
        // m_hereticBag. It is not looked at when `opens` is false.
        bool newBag;
    } cases[] = {
        {"a free cell beside the stack", CKyPoint(-1, -1), true, true},
        {"the cell of the bag already there", CKyPoint(34, 25), true, false},
        {"a cell two away", CKyPoint(at.x + 2, at.y), false, false},
    };
    // Taken by value, since the searched cell is written into the case.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        Reload();
        if (c.cell.x < 0) {
            // A cell that already has a bag is left out, because a drop there would open that bag
            // and not a new one. PrepareDropBag works on the live map, so the map is loaded again
            // after the search; the found cell is plain coordinates and stays good.
            c.cell = Around(m_hereticStack, [&](const CKyPoint& cell) {
                return GetNorvastPlan(Map())->GetObjectAt(cell, kIdTypeBag).IsEmpty() &&
                       PrepareDropBag(Map(), m_hereticStack, cell);
            });
            ASSERT_GE(c.cell.x, 0);
            Reload();
        }
        // Read after the last Reload, so that it is the id the drop itself will use on this map.
        const CNorvastID next = m_map->GetNextId(kIdTypeBag);
        CEffectDropBag drop(m_hereticStack, c.cell);
        EXPECT_TRUE(Apply(drop));
        const CNorvastID bag = GetNorvastPlan(Map())->GetObjectAt(c.cell, kIdTypeBag);
        if (!c.opens) {
            EXPECT_TRUE(Untouched());
            EXPECT_THAT(m_sender.log, ElementsAre("refresh"));
            continue;
        }
        EXPECT_EQ(bag, c.newBag ? next : m_hereticBag);
        EXPECT_THAT(m_sender.log, ElementsAre("refresh", "command 34"));
        EXPECT_EQ(m_sender.commands[0].to, m_heretic);
        ASSERT_NE(m_sender.commands[0].As<CCmdOpenBagMsg>(), nullptr);
        EXPECT_EQ(m_sender.commands[0].As<CCmdOpenBagMsg>()->bag, bag);
        EXPECT_EQ(m_sender.commands[0].As<CCmdOpenBagMsg>()->stack, m_hereticStack);
    }
}

TEST_F(ItemEffectsTest, APlantedRodCostsItsPriceAndTheMovesAndTurnsTheLand) {
    const CKyPoint cell =
        Around(m_planter, [&](const CKyPoint& c) { return CheckDropRod(Map(), m_planter, c, true) == 0; });
    ASSERT_GE(cell.x, 0);
    const CCurrency cost = GlobalDataGet()->GetGlobalVariables()->RodCost();
    // A copy of the bank before planting, reduced by the price; the loop below compares it with
    // the real bank one resource at a time, so a failure names the resource.
    CCurrency expected = GetPlayer(Map(), m_human)->GetBank();
    expected -= cost;
    CEffectDropRod drop(m_planter, cell);
    EXPECT_TRUE(Apply(drop));
    // Planting takes all the movement that is left, not a fixed number of points.
    EXPECT_EQ(GetStack(Map(), m_planter)->GetMove(), 0);
    for (int resource = 0; resource < 5; ++resource)
        EXPECT_EQ(GetPlayer(Map(), m_human)->GetBank().Get(resource), expected.Get(resource)) << resource;
    const CNorvastID rod = GetNorvastPlan(Map())->GetObjectAt(cell, kIdTypeRod);
    ASSERT_NE(GetRod(Map(), rod), nullptr);
    EXPECT_EQ(GetRod(Map(), rod)->GetOwner(), m_human);
    ASSERT_EQ(m_sender.commands.size(), 2u);
    ASSERT_NE(m_sender.commands[0].As<CCmdDropRodMsg>(), nullptr);
    EXPECT_TRUE(m_sender.commands[0].to.IsEmpty());
    EXPECT_EQ(m_sender.commands[0].As<CCmdDropRodMsg>()->rod, rod);
    EXPECT_EQ(m_sender.commands[0].As<CCmdDropRodMsg>()->stack, m_planter);
    EXPECT_EQ(m_sender.commands[0].As<CCmdDropRodMsg>()->cell, cell);
    const auto* terrain = m_sender.commands[1].As<CCmdTerrainChangeMsg>();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->centre, cell);
    EXPECT_TRUE(terrain->spreadingPlayer.IsEmpty());
    EXPECT_EQ(terrain->terrain, RaceToTerrainCategory(GetPlayer(Map(), m_human)->GetRaceCategory()));
    ASSERT_EQ(terrain->spreads.size(), 1u);

    // A second rod beside the first: the check refuses, the chain stops and nothing changed.
    m_map->ResetChanges();
    m_sender.Clear();
    CEffectDropRod again(m_planter, cell);
    // A refused bag drop answers true and sends a refresh; a refused rod answers false and sends
    // nothing at all.
    EXPECT_FALSE(Apply(again));
    EXPECT_TRUE(Untouched());
    EXPECT_TRUE(m_sender.log.empty());
}

TEST_F(ItemEffectsTest, ABrokenRodLowersTheRelationAndEntersTheTurnSummaryWhenItIsOn) {
    // Kept by value, because the break command is compared with this cell after the rod has left
    // the map.
    const CKyPoint rodCell = GetRod(Map(), m_hereticRod)->GetPosition();
    bool placed = false;
    // VisitorMoveStack with kVisitorApply really moves the stack when it succeeds, so both loops
    // stop on `placed`. Going on would push the planter from cell to cell.
    for (int32_t dx = -1; dx <= 1 && !placed; ++dx)
        for (int32_t dy = -1; dy <= 1 && !placed; ++dy)
            placed = (dx || dy) && VisitorMoveStack(m_planter, CKyPoint(rodCell.x + dx, rodCell.y + dy),
                                                    Map(), kVisitorApply);
    ASSERT_TRUE(placed);
    const int32_t relation = Relation(m_human, m_heretic);
    const size_t entries = GetTurnSummary(Map())->GetEntries().size();
    m_sender.turnSummary = true;
    CEffectBreakRod breakRod(m_planter, m_hereticRod);
    EXPECT_TRUE(Apply(breakRod));
    EXPECT_EQ(GetRod(Map(), m_hereticRod), nullptr);
    EXPECT_EQ(GetStack(Map(), m_planter)->GetMove(), 0);
    EXPECT_NE(Relation(m_human, m_heretic), relation);
    // Asserted before back() is read. The new entry belongs to the heretic, whose rod fell, and
    // not to the human player who broke it.
    ASSERT_EQ(GetTurnSummary(Map())->GetEntries().size(), entries + 1);
    EXPECT_EQ(GetTurnSummary(Map())->GetEntries().back().type, CTurnSummaryEntry::kRod);
    EXPECT_EQ(GetTurnSummary(Map())->GetEntries().back().player, m_heretic);
    ASSERT_EQ(m_sender.commands.size(), 1u);
    ASSERT_NE(m_sender.commands[0].As<CCmdBreakRodMsg>(), nullptr);
    EXPECT_EQ(m_sender.commands[0].As<CCmdBreakRodMsg>()->cell, rodCell);
}

TEST_F(ItemEffectsTest, ARodTheStackMayNotBreakStandsAndEntersNoSummary) {
    // The heretic's own stack lacks the rod ability.
    m_sender.turnSummary = true;
    const size_t entries = GetTurnSummary(Map())->GetEntries().size();
    CEffectBreakRod breakRod(m_hereticStack, m_hereticRod);
    EXPECT_TRUE(Apply(breakRod));
    EXPECT_NE(GetRod(Map(), m_hereticRod), nullptr);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(GetTurnSummary(Map())->GetEntries().size(), entries);
    // The command goes out even though the rod stands. What the refusal holds back is the change
    // to the map and the summary entry, not the message.
    EXPECT_EQ(m_sender.OfType(CCmdBreakRodMsg::kType).size(), 1u);
}

} // namespace
