// The sixteen condition tests on the sample scenario: each kind's edge cases, and ids that name
// nothing or an object of another class, which make the condition false.
#include "Server/EventMgr/EventConditions.h"

#include "Server/tests/EventWorldFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorEvCondition.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackTemplateVisitors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace eventtest;

namespace {

// Tries each kind of event condition against the sample world. A case fills a condition object and
// passes it to Holds, which builds the matching ITestCondition and runs it for one candidate
// player and one event. The fixture's three events carry one race each, so the same condition can
// be asked for a race that fits and for one that does not. Changes to the world go through the
// Visitor functions with kVisitorApply, and later expectations of a case build on the earlier
// changes, so the order of the steps matters.
constexpr char kCondRelic[] = "G000IG0011";

class EventConditionsTest : public EventWorldTest {
protected:
    void SetUp() override {
        // The base set-up must come first, as the events and stacks below are made in or looked up
        // from its map. A fatal failure in a called function only returns from that function, so
        // without this wrapper the set-up would go on with a half-made world.
        ASSERT_NO_FATAL_FAILURE(EventWorldTest::SetUp());
        humanEvent = &AddEvent("Humans", {LRaceCategory::L_HUMAN});
        hereticEvent = &AddEvent("Heretics", {LRaceCategory::L_HERETIC});
        neutralEvent = &AddEvent("Wild folk", {LRaceCategory::L_NEUTRAL});
        humanStack = FirstStackOutside(Human());
        hereticStack = FirstStackOutside(Heretic());
        ASSERT_FALSE(humanStack.IsEmpty());
        ASSERT_FALSE(hereticStack.IsEmpty());
    }
    // The condition's test for the candidate player with the context; false when no test is made.
    bool Holds(const CNorEvCondition& condition, const CNorEvent& event, const CNorvastID& triggerer = {},
               bool turnStart = false, CNorvastID player = {}) {
        // The turn-start flag and the triggerer are bound when the test is built; the map, the
        // candidate player and the event are given only when it runs.
        std::unique_ptr<ITestCondition> test = CreateTestCondition(condition, turnStart, triggerer);
        // A condition for which no test is built also reads as false, so an expected false alone
        // does not show that a test was made. Most cases therefore pair it with a true for the
        // same kind.
        if (!test) return false;
        // An empty player stands for the human player. Holds(own, *hereticEvent) thus still asks
        // with the human as candidate, and what differs is the race set of the event.
        return test->Test(Map(), player.IsEmpty() ? Human() : player, event.GetId());
    }
    CNorvastID FirstOf(int type) const {
        iterator_omap it(m_map.get(), type);
        return it.IsEnd() ? CNorvastID() : *it.GetId();
    }
    // Takes the first stack in map order that has a fortification around it, whoever owns it.
    // Callers read the town and its owner from the result instead of assuming a side.
    CNorvastID StackInsideAFortification() const {
        for (iterator_omap it(m_map.get(), kIdTypeStack); !it.IsEnd(); it.Next())
            if (const CNorStack* stack = GetStack(m_map.get(), *it.GetId()))
                if (!stack->GetInside().IsEmpty()) return *it.GetId();
        return CNorvastID();
    }
    CNorvastID GiveRelic(const CNorvastID& holder) {
        // The visitor answers only success or failure, so the id of the new item is read back as
        // the last one in the holder's inventory. That relies on new items being appended. A fatal
        // assertion cannot be used here because the function returns a value; a failure shows as
        // an empty id or as this non-fatal error.
        EXPECT_TRUE(VisitorCreateItem(holder, CNorvastID(kCondRelic), &Map(), kVisitorApply));
        const CNorInventory* inventory = GetInventoryOf(holder, &Map());
        return inventory && !inventory->GetItems().empty() ? inventory->GetItems().back() : CNorvastID();
    }

    CNorEvent* humanEvent = nullptr;
    CNorEvent* hereticEvent = nullptr;
    CNorEvent* neutralEvent = nullptr;
    CNorvastID humanStack;
    CNorvastID hereticStack;
};

TEST_F(EventConditionsTest, FrequencyHoldsOnlyAtTheTurnStartOnEveryNthTurn) {
    struct Case {
        int32_t frequency;
        int32_t turn;
        bool turnStart;
        bool holds;
    };
    // With frequency 3, turns 3 and 6 leave no remainder and hold, while turn 7 leaves 1 and does
    // not. Turn 6 away from the turn start fails too. Zero cannot be used as a divisor, and 6
    // divided by -3 leaves no remainder either, so the last two rows pin that a frequency below 1
    // is refused before any remainder counts.
    for (const Case& c : {Case{1, 1, true, true}, Case{1, 5, true, true}, Case{3, 3, true, true},
                          Case{3, 6, true, true}, Case{3, 7, true, false}, Case{3, 6, false, false},
                          Case{0, 6, true, false}, Case{-3, 6, true, false}}) {
        SCOPED_TRACE(std::to_string(c.frequency) + " on turn " + std::to_string(c.turn));
        SetTurn(c.turn);
        CNorCondFrequency condition;
        condition.SetFrequency(c.frequency);
        EXPECT_EQ(Holds(condition, *humanEvent, CNorvastID(), c.turnStart), c.holds);
    }
}

TEST_F(EventConditionsTest, LocationHoldsForTheTriggeringStackOfARaceOfTheEvent) {
    const CKyPoint cell = GetStackPosition(&Map(), humanStack);
    CNorCondLocation condition;
    // The location reaches one cell each way from its centre, so around (x+1, y-1) it covers x to
    // x+2 and y-2 to y. The stack's own cell is a corner of that square, which shows that the
    // border belongs to it.
    condition.SetLocation(AddLocation(CKyPoint(cell.x + 1, cell.y - 1), 1));
    EXPECT_TRUE(Holds(condition, *humanEvent, humanStack));
    EXPECT_FALSE(Holds(condition, *hereticEvent, humanStack));
    EXPECT_FALSE(Holds(condition, *humanEvent));
    EXPECT_FALSE(Holds(condition, *humanEvent, FortificationAt(effecttest::kMillbrook)));
    // One cell out of the square.
    condition.SetLocation(AddLocation(CKyPoint(cell.x + 2, cell.y), 1));
    // Around (x+2, y) the square starts at x+1, one column past the stack.
    EXPECT_FALSE(Holds(condition, *humanEvent, humanStack));
    // A stack inside a town whose entrance lies in the location does not count.
    const CNorvastID inside = StackInsideAFortification();
    ASSERT_FALSE(inside.IsEmpty());
    condition.SetLocation(AddLocation(GetStackPosition(&Map(), inside), 1));
    // The stack found may belong to any player, so the event is not tied to one race; otherwise a
    // false could come from the race and not from the stack being inside.
    CNorEvent& all = AddEvent("All");
    EXPECT_FALSE(Holds(condition, all, inside));
    // Ids of no location.
    condition.SetLocation(Human());
    EXPECT_FALSE(Holds(condition, *humanEvent, humanStack));
    condition.SetLocation(CNorvastID());
    EXPECT_FALSE(Holds(condition, *humanEvent, humanStack));
}

TEST_F(EventConditionsTest, TheCityConditions) {
    const CNorvastID inside = StackInsideAFortification();
    ASSERT_FALSE(inside.IsEmpty());
    const CNorvastID occupied = GetStack(&Map(), inside)->GetInside();
    const CFortification* town = GetFortification(&Map(), occupied);
    // The race is taken from the owner of whichever town was found, so the case does not depend on
    // which fortification of the sample holds a stack.
    CNorEvent& ownerEvent = AddEvent("Owner", {GetPlayer(&Map(), town->GetOwner())->GetRaceCategory()});
    CNorCondEnterCity enter;
    enter.SetCity(occupied);
    EXPECT_TRUE(Holds(enter, ownerEvent));
    // The town has to lose its stack. Leaving to the cell one step down both axes can be refused,
    // and only then does the second half erase the stack; either way nobody is inside for the next
    // expectation.
    ASSERT_TRUE(VisitorExitFortification(inside, GetStackPosition(&Map(), inside) + CKyPoint(1, 1), &Map(),
                                         kVisitorApply) ||
                VisitorEraseStack(inside, &Map(), kVisitorApply));
    EXPECT_FALSE(Holds(enter, ownerEvent));
    enter.SetCity(humanStack);
    EXPECT_FALSE(Holds(enter, ownerEvent));

    // A capital counts for the race of its captor once its owner is captured.
    CNorCondOwnCity own;
    own.SetCity(FortificationAt(effecttest::kHereticCapital));
    // Asked before the capture as well, so that the true further down can only come from the
    // capture.
    EXPECT_FALSE(Holds(own, *humanEvent));
    ASSERT_TRUE(VisitorPlayerCapturedBy(Heretic(), Human(), &Map(), kVisitorApply));
    EXPECT_TRUE(Holds(own, *humanEvent));
    EXPECT_FALSE(Holds(own, *hereticEvent));
    // Any other town counts for the race of its owner.
    own.SetCity(FortificationAt(effecttest::kMillbrook));
    const LRaceCategory millbrookRace =
        GetPlayer(&Map(), GetFortification(&Map(), own.GetCity())->GetOwner())->GetRaceCategory();
    EXPECT_TRUE(Holds(own, AddEvent("Millbrook", {millbrookRace})));
    own.SetCity(CNorvastID());
    EXPECT_FALSE(Holds(own, *humanEvent));
}

TEST_F(EventConditionsTest, KillStackReadsTheRecordOfDestroyedStacks) {
    const CNorvastID muster = TemplateNamed("Valere muster");
    // These two ids are created without putting a stack into the map, so only the records made
    // below can make the condition hold for them.
    const CNorvastID gone = Map().CreateId(kIdTypeStack);
    const CNorvastID wild = Map().CreateId(kIdTypeStack);
    ASSERT_TRUE(VisitorCreateStackDestroyed(gone, Human(), muster, &Map(), kVisitorApply));
    ASSERT_TRUE(VisitorCreateStackDestroyed(wild, CNorvastID(), CNorvastID(), &Map(), kVisitorApply));
    struct Case {
        CNorvastID subject;
        const CNorEvent* event;
        bool holds;
    };
    // The subject may be the destroyed stack or the template noted in its record, and the race is
    // that of the player in the record. The record of the wild stack has no player and counts for
    // the neutral race alone. The human stack still stands and has no record, so it fails even for
    // the human event.
    for (const Case& c :
         {Case{gone, humanEvent, true}, Case{gone, hereticEvent, false}, Case{muster, humanEvent, true},
          Case{muster, hereticEvent, false}, Case{wild, neutralEvent, true}, Case{wild, humanEvent, false},
          Case{humanStack, humanEvent, false}, Case{CNorvastID(), humanEvent, false}}) {
        SCOPED_TRACE(effecttest::IdText(c.subject) + " for " + c.event->GetName());
        CNorCondKillStack condition;
        condition.SetStack(c.subject);
        EXPECT_EQ(Holds(condition, *c.event), c.holds);
    }
}

TEST_F(EventConditionsTest, TheItemConditions) {
    const CNorvastID relic = GiveRelic(humanStack);
    ASSERT_FALSE(relic.IsEmpty());
    CNorCondOwnItem own;
    own.SetItemType(CNorvastID(kCondRelic));
    EXPECT_TRUE(Holds(own, *humanEvent));
    EXPECT_FALSE(Holds(own, *hereticEvent));

    CNorCondLeaderOwnItem leader;
    leader.SetItemType(CNorvastID(kCondRelic));
    leader.SetStack(humanStack);
    EXPECT_TRUE(Holds(leader, *hereticEvent)); // no race test
    leader.SetStack(hereticStack);
    EXPECT_FALSE(Holds(leader, *hereticEvent));
    // The human stack still carries the relic here, yet neither a template id nor a player id
    // leads the condition to it.
    leader.SetStack(TemplateNamed("Valere muster"));
    EXPECT_FALSE(Holds(leader, *humanEvent));
    leader.SetStack(Human());
    EXPECT_FALSE(Holds(leader, *humanEvent));

    const CKyPoint cell = GetStackPosition(&Map(), humanStack);
    CNorCondItemToLocation carried;
    carried.SetItemType(CNorvastID(kCondRelic));
    // A reach of 0 narrows the location to the single cell the stack stands on.
    carried.SetLocation(AddLocation(cell, 0));
    EXPECT_TRUE(Holds(carried, *humanEvent, humanStack));
    EXPECT_FALSE(Holds(carried, *hereticEvent, humanStack));
    EXPECT_FALSE(Holds(carried, *humanEvent));
    // Taking the relic away leaves the triggerer, the location and the event as they were, so the
    // two expectations that follow depend on possession alone.
    ASSERT_TRUE(VisitorDestroyItem(humanStack, relic, &Map(), kVisitorApply));
    EXPECT_FALSE(Holds(carried, *humanEvent, humanStack));
    EXPECT_FALSE(Holds(own, *humanEvent));
}

TEST_F(EventConditionsTest, DiplomacyComparesBandsOfTheRuleVariables) {
    const GlobalVariables* variables = GlobalDataGet()->GetGlobalVariables();
    const int32_t war = variables->DiplomacyWar();
    const int32_t neutral = variables->DiplomacyNeutral();
    // Leaves at least one value strictly between the two limits, so that war + 1 and neutral are
    // different numbers in the same band.
    ASSERT_LT(war + 1, neutral);
    struct Case {
        int32_t relation;
        int32_t value;
        bool holds;
    };
    // The bands run up to war, from war + 1 to neutral, and above neutral. A relation of war + 1
    // holds against neutral because both lie in the middle band, while war against war + 1 fails
    // though the numbers are neighbours. Zero against -40 holds, as both fall into the lowest
    // band.
    for (const Case& c : {Case{war, war, true}, Case{war, war + 1, false}, Case{war + 1, war + 1, true},
                          Case{war + 1, neutral, true}, Case{neutral, neutral + 1, false},
                          Case{neutral + 1, 100, true}, Case{0, -40, true}}) {
        SCOPED_TRACE(std::to_string(c.relation) + " against " + std::to_string(c.value));
        ASSERT_TRUE(VisitorDiploCurrent(Human(), Heretic(), CPercent(c.relation), &Map(), kVisitorApply));
        CNorCondDiplomacy condition;
        condition.SetPlayers(Human(), Heretic());
        ASSERT_TRUE(condition.SetDiplomacy(c.value));
        // The event is the neutral one, whose race belongs to neither of the two players compared,
        // so the true rows also show that no race test is made.
        EXPECT_EQ(Holds(condition, *neutralEvent), c.holds);
    }
    CNorCondDiplomacy missing;
    missing.SetPlayers(Human(), humanStack);
    EXPECT_FALSE(Holds(missing, *humanEvent));
}

TEST_F(EventConditionsTest, AllianceNeedsTwoPlayableAlliedPlayers) {
    CNorCondAlliance condition;
    condition.SetPlayers(Human(), Heretic());
    EXPECT_FALSE(Holds(condition, *humanEvent));
    ASSERT_TRUE(VisitorDiploAlliance(Human(), Heretic(), true, 1, false, &Map(), kVisitorApply));
    EXPECT_TRUE(Holds(condition, *humanEvent));
    // The sample's heretics are allied with the wild folk, who are neutral.
    condition.SetPlayers(Heretic(), Neutral());
    EXPECT_FALSE(Holds(condition, *humanEvent));
    // A player paired with himself does not count as allied.
    condition.SetPlayers(Human(), Human());
    EXPECT_FALSE(Holds(condition, *humanEvent));
}

TEST_F(EventConditionsTest, RuinsAndSitesCountForTheRacesOfTheEvent) {
    CNorCondLootRuin loot;
    loot.SetRuin(FirstOf(kIdTypeRuin));
    ASSERT_FALSE(loot.GetRuin().IsEmpty());
    EXPECT_FALSE(Holds(loot, *humanEvent));
    ASSERT_TRUE(VisitorChangeRuinLootState(loot.GetRuin(), Human(), &Map(), kVisitorApply));
    EXPECT_TRUE(Holds(loot, *humanEvent));
    EXPECT_FALSE(Holds(loot, *hereticEvent));
    // A site's id names a real object, but not a ruin, so the condition is false and not an error.
    loot.SetRuin(FirstOf(kIdTypeSite));
    EXPECT_FALSE(Holds(loot, *humanEvent));

    CNorCondVisitSite visit;
    // Looks for a site nobody has visited, as earlier visitors could make the condition hold
    // before the case adds its own. The loop ends as soon as the condition has a site.
    for (iterator_omap it(&Map(), kIdTypeSite); !it.IsEnd() && visit.GetSite().IsEmpty(); it.Next())
        if (const CNorSite* site = GetSite(&Map(), *it.GetId()))
            if (site->GetVisiters().empty()) visit.SetSite(*it.GetId());
    ASSERT_FALSE(visit.GetSite().IsEmpty());
    EXPECT_FALSE(Holds(visit, *neutralEvent));
    ASSERT_TRUE(VisitorSiteAddVisiter(visit.GetSite(), Neutral(), &Map(), kVisitorApply));
    EXPECT_TRUE(Holds(visit, *neutralEvent));
    EXPECT_FALSE(Holds(visit, *humanEvent));
    visit.SetSite(FirstOf(kIdTypeRuin));
    EXPECT_FALSE(Holds(visit, *neutralEvent));
}

TEST_F(EventConditionsTest, TransformLandCountsTheRacesTerrainOnPlainGround) {
    CNorCondTerraform condition;
    // A demand of 0 percent is met by any share of land and one of 100 percent is not met by the
    // sample's humans, so neither expectation depends on the exact share in the map.
    ASSERT_TRUE(condition.SetLandPercent(0));
    EXPECT_TRUE(Holds(condition, *humanEvent));
    // A set of only the neutral race has no playable race to count.
    EXPECT_FALSE(Holds(condition, *neutralEvent));
    ASSERT_TRUE(condition.SetLandPercent(100));
    EXPECT_FALSE(Holds(condition, *humanEvent));
}

TEST_F(EventConditionsTest, TheLeaderConditions) {
    const CKyPoint cell = GetStackPosition(&Map(), humanStack);
    CNorCondLeaderToZone zone;
    zone.SetStack(humanStack);
    zone.SetLocation(AddLocation(cell, 1));
    // Any triggering stack, while the named stack stands in the zone; no race test.
    EXPECT_TRUE(Holds(zone, *hereticEvent, hereticStack));
    EXPECT_FALSE(Holds(zone, *hereticEvent));
    EXPECT_FALSE(Holds(zone, *hereticEvent, FortificationAt(effecttest::kMillbrook)));
    // The triggerer is now the named stack itself, but it stands outside the zone, so triggering
    // does not replace being there.
    zone.SetStack(hereticStack);
    EXPECT_FALSE(Holds(zone, *hereticEvent, hereticStack));

    const CNorvastID inside = StackInsideAFortification();
    const CNorvastID town = GetStack(&Map(), inside)->GetInside();
    CNorCondLeaderToCity city;
    city.SetCity(town);
    city.SetStack(inside);
    EXPECT_TRUE(Holds(city, *neutralEvent));
    city.SetStack(humanStack);
    EXPECT_FALSE(Holds(city, *neutralEvent));
    // A stack made from the template stands for it.
    const CNorvastID made = GetStack(&Map(), inside)->GetSourceTemplate();
    // The stack found may not come from a template; the check is made only when it does.
    if (!made.IsEmpty()) {
        city.SetStack(made);
        EXPECT_TRUE(Holds(city, *neutralEvent));
    }
    city.SetStack(CNorvastID());
    city.SetCity(FortificationAt(effecttest::kMillbrook));
    EXPECT_FALSE(Holds(city, *neutralEvent));
}

TEST_F(EventConditionsTest, StackExistsForStacksAndTemplates) {
    const CNorvastID muster = TemplateNamed("Valere muster");
    // An id with no stack behind it plays the part of a stack that is gone.
    const CNorvastID erased = Map().CreateId(kIdTypeStack);
    struct Case {
        CNorvastID subject;
        int32_t misc;
        bool holds;
    };
    // A value of 0 asks that the stack exists and 1 that it does not. For a template this means a
    // stack made from it, and the sample has none for the muster. Player ids and the empty id fail
    // under both values, so 1 is not simply the opposite of 0.
    for (const Case& c : {Case{humanStack, 0, true}, Case{humanStack, 1, false}, Case{erased, 0, false},
                          Case{erased, 1, true}, Case{muster, 0, false}, Case{muster, 1, true},
                          Case{Human(), 0, false}, Case{Human(), 1, false}, Case{CNorvastID(), 1, false}}) {
        SCOPED_TRACE(effecttest::IdText(c.subject) + " " + std::to_string(c.misc));
        CNorCondStackExists condition;
        condition.SetStack(c.subject);
        condition.SetMiscInt(c.misc);
        EXPECT_EQ(Holds(condition, *humanEvent), c.holds);
    }
}

} // namespace
