// The twenty-one effect results on the sample scenario: for each kind and its edge cases, the
// effects appended, in order, with their data; records naming nothing of the class they need append
// nothing; only the battle stops events.
#include "Server/EventMgr/EventEffectResults.h"

#include "Server/tests/EventWorldFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TStrategicSpell.h"
#include "Rules/SpellQueries.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorEvEffect.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/ScenIdTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace eventtest;
using effecttest::CellText;
using effecttest::IdText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Data ids kept as text; each test converts them with CNorvastID where a record or a lookup needs
// one. The cast tests rely on the boost spell being neither a summon nor a whole-map spell, since
// they expect it to be cast by nobody.
constexpr char kResRelic[] = "G000IG0011";
constexpr char kResScroll[] = "G000IG0009";
constexpr char kResBoostSpell[] = "G000SS0005";
constexpr char kResSummonSpell[] = "G000SS0009";
constexpr char kResWholeMapSpell[] = "G000SS000e";

// Each test attaches one effect record to a new event, has CreateEffectResult turn it into a
// result, and compares text lines for the effects that the result appended. The appended effects
// are only described and not run on the map, so several calls within a test start from the same
// scenario unless the test itself changes it with a visitor.
class EventResultsTest : public EventWorldTest {
protected:
    // The base class must finish first because the stack lookups, AddLocation and TemplateNamed
    // need its scenario; after a fatal failure there the macro returns before they run.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EventWorldTest::SetUp());
        humanStack = FirstStackOutside(Human());
        hereticStack = FirstStackOutside(Heretic());
        neutralStack = FirstStackOutside(Neutral());
        // An empty id means "no triggerer" in the calls below, so a stack missing from the sample
        // would silently turn a positive case into a negative one. These checks stop the test
        // first.
        ASSERT_FALSE(humanStack.IsEmpty());
        ASSERT_FALSE(hereticStack.IsEmpty());
        ASSERT_FALSE(neutralStack.IsEmpty());
        // Several tests expect numbers that follow from this cell and the 2: the levelled square
        // 22,12-27,17 and the unfog radius 3. Changing either argument means changing those lines
        // too.
        location = AddLocation(CKyPoint(24, 14), 2);
        muster = TemplateNamed("Valere muster");
        ASSERT_FALSE(muster.IsEmpty());
    }
    // Applies the result of the event's first effect record for the candidate player.
    Lines Apply(CNorEvent& event, const CNorvastID& player, const CNorvastID& triggerer,
                const CNorvastID& playing = {}, bool* stops = nullptr, std::string* text = nullptr) {
        // The result is built anew from the record on each call, so a test may edit the record and
        // call Apply again. Only effect 0 is read, so the record under test has to be the event's
        // first effect.
        std::unique_ptr<IEffectResult> result = CreateEffectResult(*event.GetEffect(0), MarkingCastBuilder());
        EXPECT_NE(result, nullptr);
        // The EXPECT above doesn't leave the function, and a fatal assertion can't be used in a
        // function that returns a value. The empty list avoids the null call; a test expecting no
        // effects still fails through the EXPECT.
        if (!result) return {};
        EffectList effects;
        const std::string answer = result->Apply(Map(), effects, player, triggerer, playing);
        // Both out parameters are overwritten on each call that gets a result, so a test can reuse
        // the same variables without clearing them.
        if (stops) *stops = result->StopsEvents();
        if (text) *text = answer;
        return DescribeEffects(effects);
    }
    // Makes a new event for humans and heretics and returns its only effect by reference, so the
    // fields are filled in after the effect is attached. The new event is then the one Last()
    // returns.
    template <class T>
    T& Record() {
        return AddEffect<T>(AddEvent("Result", {LRaceCategory::L_HUMAN, LRaceCategory::L_HERETIC}));
    }
    // This is whichever event was added last, so any helper event has to be added before the
    // Record call whose effect is to be applied.
    CNorEvent& Last() { return *events.back(); }
    std::string At(const CNorvastID& stack) const { return CellText(GetStackPosition(m_map.get(), stack)); }
    std::string Capital(const CKyPoint& cell) const { return IdText(FortificationAt(cell)); }

    // Returns an empty id when the map holds no object of the type, since the iterator must not be
    // read at its end. Callers assert on the id before using it.
    CNorvastID FirstOf(int type) const {
        iterator_omap it(m_map.get(), type);
        return it.IsEnd() ? CNorvastID() : *it.GetId();
    }

    CNorvastID humanStack, hereticStack, neutralStack, location, muster;
};

TEST_F(EventResultsTest, WinEndsEveryPlayersSpellsThenWins) {
    // One line for each player on the map, the neutral one included, in map order. The result has
    // to walk the players in that same order for the comparison to hold.
    Lines removals;
    for (iterator_omap it(&Map(), kIdTypePlayer); !it.IsEnd(); it.Next())
        removals.push_back("RemoveSpell " + IdText(*it.GetId()) + " 9999");
    struct Case {
        bool winScenario;
        CNorvastID player;
        std::string winner;
    };
    // A winner is named only when the record both wins the scenario and names a player. With the
    // flag set and no player, or with a player and no flag, the winner is none.
    for (const Case& c : {Case{true, Human(), IdText(Human())}, Case{true, CNorvastID(), "none"},
                          Case{false, Human(), "none"}}) {
        auto& win = Record<CNorEffectWin>();
        win.winScenario = c.winScenario;
        win.player = c.player;
        Lines expected = removals;
        expected.push_back("Win " + c.winner);
        // The heretic is both the event's player and the triggerer's owner in each case, yet is
        // never the winner: an empty player in the record isn't filled in from either of them.
        EXPECT_THAT(Apply(Last(), Heretic(), hereticStack), ElementsAreArray(expected));
    }
}

TEST_F(EventResultsTest, CreateStackUnfogsAroundTheLocationAndMakesTheTemplatesStack) {
    const CNorStackTemplate* made = GetStackTemplate(&Map(), muster);
    auto& create = Record<CNorEffectCreateStack>();
    create.stackTemplate = muster;
    create.location = location;
    // The radius of the cleared fog is the scouting range of the template's leader, so the
    // expectation reads it from the unit data instead of fixing a number.
    const IUsStackLeader* leader = QueryIUsStackLeader(GlobalDataGet()->GetUnits()->Find(made->GetLeader()));
    ASSERT_NE(leader, nullptr);
    std::string units;
    // All six positions are written, the unoccupied ones too, so a unit put in the wrong place
    // changes the text even when the set of units is right.
    for (int32_t place = 0; place < 6; ++place)
        units += " " + IdText(made->GetUnitAtPosition(place));
    // The expected text below carries the template's facing, which is only meaningful while the
    // template says its facing is to be used.
    ASSERT_TRUE(made->GetUseFacing());
    // The fog effect must come before the stack. The event fires for the heretic, yet both lines
    // name the human, so the stack doesn't go to the player for whom the event fired.
    EXPECT_THAT(Apply(Last(), Heretic(), CNorvastID()),
                ElementsAre("Fog " + IdText(Human()) + " (24,14) follow none radius " +
                                std::to_string(leader->GetScout()) + " unfog",
                            "CreateStack " + IdText(Human()) + " " + IdText(made->GetSubRace()) + " leader " +
                                IdText(made->GetLeader()) + " units" + units + " from " + IdText(muster) +
                                " order " + made->GetOrder().GetText() + " " +
                                IdText(made->GetOrderTarget()) + " at (24,14) 'Valere muster' facing " +
                                std::to_string(made->GetFacing()) + " quiet"));
    // A location or template that is not there appends nothing.
    create.location = humanStack;
    EXPECT_THAT(Apply(Last(), Heretic(), CNorvastID()), IsEmpty());
    // The good location is put back so that the template is the only wrong id in the second check.
    create.location = location;
    create.stackTemplate = humanStack;
    EXPECT_THAT(Apply(Last(), Heretic(), CNorvastID()), IsEmpty());
}

TEST_F(EventResultsTest, CastSpellChoosesItsCaster) {
    // The cases below depend on these two properties of the spell data. If the data changed, the
    // test stops here instead of failing with misleading caster lines.
    ASSERT_TRUE(FindStrategicSpell(CNorvastID(kResWholeMapSpell))->IsWholeMap());
    ASSERT_EQ(FindStrategicSpell(CNorvastID(kResSummonSpell))->GetCategory(), LSpellCategory::L_SUMMON);
    struct Case {
        const char* spell;
        CNorvastID player;
        CNorvastID triggerer;
        std::string caster; // empty: nothing appended
    };
    // A summon needs a caster: the record's player, or else the owner of the triggering stack, but
    // not the neutral player. The boost spell is cast by none even though a player is named. A
    // whole-map spell appends nothing here, and neither does a missing triggerer or one that is a
    // fortification instead of a stack.
    for (const Case& c :
         {Case{kResBoostSpell, Human(), hereticStack, "none"},
          Case{kResSummonSpell, Human(), hereticStack, IdText(Human())},
          Case{kResSummonSpell, CNorvastID(), hereticStack, IdText(Heretic())},
          Case{kResSummonSpell, CNorvastID(), neutralStack, ""},
          Case{kResWholeMapSpell, Human(), hereticStack, ""}, Case{kResBoostSpell, Human(), CNorvastID(), ""},
          Case{kResBoostSpell, Human(), FortificationAt(effecttest::kMillbrook), ""}}) {
        SCOPED_TRACE(std::string(c.spell) + " " + IdText(c.player) + " " + IdText(c.triggerer));
        auto& cast = Record<CNorEffectCastSpell>();
        cast.spell = CNorvastID(c.spell);
        cast.player = c.player;
        // The human is the event's player throughout, so the third case, which expects the
        // heretic, shows that the fallback caster is the triggerer's owner and not the event's
        // player.
        const Lines got = Apply(Last(), Human(), c.triggerer);
        // An empty caster text marks a case without effects. It differs from "none", where the
        // spell is cast but belongs to nobody. The target is the triggerer's own cell.
        if (c.caster.empty())
            EXPECT_THAT(got, IsEmpty());
        else
            EXPECT_THAT(got, ElementsAre("Cast " + std::string(c.spell) + " by " + c.caster + " at " +
                                         At(c.triggerer)));
    }
}

TEST_F(EventResultsTest, CastSpellMapCastsAtTheLocation) {
    struct Case {
        const char* spell;
        std::string caster;
    };
    // With a location as its target the whole-map spell is accepted, unlike in the effect that
    // aims at the triggerer. It takes the record's player as caster just as the summon does, while
    // the boost spell is still cast by none.
    for (const Case& c : {Case{kResBoostSpell, "none"}, Case{kResWholeMapSpell, IdText(Heretic())},
                          Case{kResSummonSpell, IdText(Heretic())}}) {
        auto& cast = Record<CNorEffectCastSpellMap>();
        cast.spell = CNorvastID(c.spell);
        cast.location = location;
        cast.player = Heretic();
        EXPECT_THAT(Apply(Last(), Human(), CNorvastID()),
                    ElementsAre("Cast " + std::string(c.spell) + " by " + c.caster + " at (24,14)"));
    }
    auto& nowhere = Record<CNorEffectCastSpellMap>();
    nowhere.spell = CNorvastID(kResBoostSpell);
    // A player's id is not empty but names no location, so the result has no cell to cast at.
    nowhere.location = Human();
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());
}

TEST_F(EventResultsTest, ChangeOwnerTakesTheSubRacesPlayerOrTheTriggerersOwner) {
    const CNorStack* heretic = GetStack(&Map(), hereticStack);
    auto& change = Record<CNorEffectChangeOwner>();
    change.stack = neutralStack;
    // The field holds a sub-race id, and the new owner is the player that sub-race belongs to,
    // here the human. The heretic triggerer passed below has no influence once a sub-race is
    // given.
    change.player = SubRaceOf(1);
    change.playAnimation = true;
    EXPECT_THAT(Apply(Last(), Heretic(), hereticStack),
                ElementsAre("ChangeOwner " + IdText(neutralStack) + " to " + IdText(Human()) + " " +
                            IdText(SubRaceOf(1)) + " animated"));
    // With no sub-race in the record, the triggering stack supplies both values: its owner becomes
    // the new owner and its own sub-race goes along. The changed stack is given as a template,
    // whose id is passed on unresolved together with the first-only flag.
    auto& toTrigger = Record<CNorEffectChangeOwner>();
    toTrigger.stack = muster;
    toTrigger.firstOnly = true;
    EXPECT_THAT(Apply(Last(), Human(), hereticStack),
                ElementsAre("ChangeOwner " + IdText(muster) + " to " + IdText(Heretic()) + " " +
                            IdText(heretic->GetSubRace()) + " first"));
    // Without a sub-race and without a triggerer there is nobody to take the new owner from.
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());
    toTrigger.player = Human(); // a player, not a sub-race
    EXPECT_THAT(Apply(Last(), Human(), hereticStack), IsEmpty());
}

TEST_F(EventResultsTest, OrdersMovesAndBattles) {
    // The id of the template goes into the effect as it stands; the result doesn't look for a
    // stack made from it. The order's target is copied from the record in the same way.
    auto& order = Record<CNorEffectChangeOrder>();
    order.stack = muster;
    order.order = LOrderCategory::L_MOVE_TO_LOCATION;
    order.orderTarget = location;
    order.firstOnly = true;
    EXPECT_THAT(
        Apply(Last(), Human(), CNorvastID()),
        ElementsAre("ChangeOrder " + IdText(muster) + " L_MOVE_TO_LOCATION " + IdText(location) + " first"));

    // The destination is the triggerer's own cell, and the move spends no movement and carries no
    // route. Without a triggerer there is no destination, so nothing is appended.
    auto& beside = Record<CNorEffectMoveBeside>();
    beside.stack = neutralStack;
    EXPECT_THAT(Apply(Last(), Human(), humanStack),
                ElementsAre("Move " + IdText(neutralStack) + " to " + At(humanStack) + " spent 0 route 0"));
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());
    // CreateId yields an id of the stack type that no stack on the map has, which tests a missing
    // object, as opposed to an id of the wrong type.
    beside.stack = Map().CreateId(kIdTypeStack);
    EXPECT_THAT(Apply(Last(), Human(), humanStack), IsEmpty());

    // The destination is the record's location, so an empty triggerer does no harm here. A
    // template id is accepted as the stack to move and is passed on unresolved.
    auto& move = Record<CNorEffectMove>();
    move.stack = muster;
    move.location = location;
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()),
                ElementsAre("Move " + IdText(muster) + " to (24,14) spent 0 route 0"));
    move.stack = Map().CreateId(kIdTypeStack);
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());
    // The stack is valid again, so only the location, replaced by a template's id, can be the
    // reason for the empty list.
    move.stack = humanStack;
    move.location = muster;
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());
}

TEST_F(EventResultsTest, ABattleWalksUpAndFightsOrUnmasksAnIllusion) {
    auto& battle = Record<CNorEffectBattle>();
    battle.stack = neutralStack;
    // This starts as false so that the true checked below can only have come from the result.
    bool stops = false;
    std::string text;
    // The record's stack first moves to the triggerer's cell, then attacks it. The order matters
    // because the battle is meant to follow the approach. The answer text stays empty when all
    // went well.
    EXPECT_THAT(Apply(Last(), Human(), humanStack, CNorvastID(), &stops, &text),
                ElementsAre("Move " + IdText(neutralStack) + " to " + At(humanStack) + " spent 0 route 0",
                            "Battle " + IdText(neutralStack) + " " + IdText(humanStack)));
    EXPECT_TRUE(stops);
    EXPECT_EQ(text, "");
    // With nobody to fight no effects are appended, but the result still reports that it stops
    // events: that answer doesn't depend on whether a battle came about.
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID(), CNorvastID(), &stops, &text), IsEmpty());
    EXPECT_TRUE(stops);
    // Unlike an order or a move, a battle needs a real stack. A template without a stack made from
    // it and a stack id that isn't on the map both append nothing, and each returns its own text.
    battle.stack = muster;
    EXPECT_THAT(Apply(Last(), Human(), humanStack, CNorvastID(), &stops, &text), IsEmpty());
    EXPECT_EQ(text, "No template instance found");
    battle.stack = Map().CreateId(kIdTypeStack);
    EXPECT_THAT(Apply(Last(), Human(), humanStack, CNorvastID(), &stops, &text), IsEmpty());
    EXPECT_EQ(text, "Effect's stack no longer exists");

    // The triggering stack led by an illusion is removed instead.
    const CNorvastID illusion = StackAt(effecttest::kInvisibleScout);
    // The change is made on the map itself, so the stack at that cell is led by an illusion for
    // the rest of the test.
    ASSERT_TRUE(
        VisitorChangeStackLeader(illusion, CNorvastID(effecttest::kIllusionLeader), &Map(), kVisitorApply));
    battle.stack = neutralStack;
    // The attacker still walks up first; only the battle line gives way to the removal, which
    // names the attacker and the attacker's owner.
    EXPECT_THAT(Apply(Last(), Human(), illusion),
                ElementsAre("Move " + IdText(neutralStack) + " to " + At(illusion) + " spent 0 route 0",
                            "KillStack " + IdText(illusion) + " by " + IdText(neutralStack) + " of " +
                                IdText(Neutral())));
}

TEST_F(EventResultsTest, EnableEventSwitchesAnEventThatExists) {
    // The target is added before the record, because Last() has to return the event that holds the
    // effect and not the event being switched.
    CNorEvent& target = AddEvent("Target");
    auto& enable = Record<CNorEffectEnableEvent>();
    enable.event = target.GetId();
    enable.enable = false;
    // This starts as true so that the false checked below must have come from the result.
    bool stops = true;
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID(), CNorvastID(), &stops),
                ElementsAre("EnableEvent " + IdText(target.GetId()) + " off"));
    EXPECT_FALSE(stops);
    // A stack's id is a valid id but names no event, so there is nothing to switch.
    enable.event = humanStack;
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());
    // The player for whom the event fired learns the spell; an id naming no spell gives nothing.
    auto& give = Record<CNorEffectGiveSpell>();
    give.spell = CNorvastID(kResBoostSpell);
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()),
                ElementsAre("GiveSpell " + IdText(CNorvastID(kResBoostSpell)) + " to " + IdText(Human())));
    give.spell = humanStack;
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());
}

TEST_F(EventResultsTest, TheScenarioEffects) {
    Record<CNorEffectObjective>().SetText("Hold the fords");
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), ElementsAre("Objective 'Hold the fords'"));

    auto& mountain = Record<CNorEffectMountain>();
    // The square reaches two cells to each side of (24,14). The end corner lies one past the last
    // cell: 24 - 2 = 22 and 24 + 2 + 1 = 27, 14 - 2 = 12 and 14 + 2 + 1 = 17.
    mountain.location = location;
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), ElementsAre("Mountain 22,12-27,17"));
    mountain.location = muster;
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());

    auto& landmark = Record<CNorEffectRmvLMark>();
    landmark.landmark = FirstOf(kIdTypeLandmark);
    // FirstOf returns an empty id on a map without landmarks, and the expectation below would then
    // compare against the text of an empty id.
    ASSERT_FALSE(landmark.landmark.IsEmpty());
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), ElementsAre("RmvLMark " + IdText(landmark.landmark)));
    landmark.landmark = location;
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());
}

TEST_F(EventResultsTest, APopupReachesThePlayersItsModeNamesThatAreNotCaptured) {
    // Built in map order, which is also the order expected of the popups in the case for all
    // players. The neutral player is left out because it gets no popup.
    std::vector<CNorvastID> playable;
    for (iterator_omap it(&Map(), kIdTypePlayer); !it.IsEnd(); it.Next())
        if (!IsNeutralPlayer(*it.GetId(), &Map())) playable.push_back(*it.GetId());
    // With a single playable player, the case for all players couldn't be told apart from one that
    // shows the popup to one player.
    ASSERT_GE(playable.size(), 2u);
    struct Case {
        const char* show;
        std::vector<CNorvastID> receivers;
    };
    // The event's set holds the humans, the dwarves (no player) and the wild folk (neutral).
    for (const Case& c :
         {Case{"TRI", {Heretic()}}, Case{"all", playable}, Case{"Aff", {Human()}}, Case{"someone", {}}}) {
        SCOPED_TRACE(c.show);
        // The event is added directly instead of through Record because its set of races is part
        // of what the cases test.
        CNorEvent& event =
            AddEvent("News", {LRaceCategory::L_HUMAN, LRaceCategory::L_DWARF, LRaceCategory::L_NEUTRAL});
        auto& popup = AddEffect<CNorEffectPopup>(event);
        popup.SetText("News");
        popup.image = "IMG";
        popup.image2 = "IMG2";
        popup.music = "tune.mp3";
        popup.sound = "bell.wav";
        popup.leftSide = false;
        popup.showMode = ParsePopupShow(c.show);
        Lines expected;
        for (const CNorvastID& player : c.receivers)
            expected.push_back("Popup " + IdText(player) + " " + IdText(event.GetId()) +
                               " #1 'News' IMG IMG2 tune.mp3 bell.wav right");
        EXPECT_THAT(Apply(Last(), Heretic(), CNorvastID()), ElementsAreArray(expected));
    }
    // A captured player sees nothing.
    ASSERT_TRUE(VisitorPlayerCapturedBy(Heretic(), Human(), &Map(), kVisitorApply));
    CNorEvent& event = AddEvent("Captured");
    // The same mode and player reached the heretic in the first case above, so the empty list can
    // only come from the capture.
    AddEffect<CNorEffectPopup>(event).showMode = kPopupShowTriggering;
    EXPECT_THAT(Apply(Last(), Heretic(), CNorvastID()), IsEmpty());
}

TEST_F(EventResultsTest, GiveItemGoesToTheTriggererThePlayingStackOrTheCapital) {
    const std::string relic = std::string("GiveItem ") + kResRelic + " to ";
    struct Case {
        int32_t giveTo;
        CNorvastID player;
        CNorvastID triggerer;
        CNorvastID playing;
        std::string receiver; // empty: nothing appended
    };
    // This id is used only for the check below. The last two cases need a player without a
    // capital, and they would expect the wrong receiver if the sample gave the neutral player one.
    const CNorvastID neutralCapital = GetPlayerCapital(Neutral(), &Map()) ? Neutral() : CNorvastID();
    ASSERT_TRUE(neutralCapital.IsEmpty()) << "the wild folk are expected without a capital";
    // With 0 the item goes to the triggerer, then to the playing stack, then to the capital of the
    // event's player. With 1 the capital comes first, even when there is a triggerer, and the
    // triggerer gets the item only when the player has no capital. If nobody is left, nothing is
    // appended.
    for (const Case& c : {Case{0, Human(), hereticStack, humanStack, IdText(hereticStack)},
                          Case{0, Human(), CNorvastID(), humanStack, IdText(humanStack)},
                          Case{0, Human(), CNorvastID(), CNorvastID(), Capital(effecttest::kHumanCapital)},
                          Case{1, Human(), hereticStack, CNorvastID(), Capital(effecttest::kHumanCapital)},
                          Case{1, Neutral(), hereticStack, CNorvastID(), IdText(hereticStack)},
                          Case{0, Neutral(), CNorvastID(), CNorvastID(), ""}}) {
        SCOPED_TRACE(std::to_string(c.giveTo) + " " + IdText(c.player) + " " + IdText(c.triggerer));
        auto& give = Record<CNorEffectGiveItem>();
        give.itemType = CNorvastID(kResRelic);
        give.giveTo = c.giveTo;
        // The varying player is passed as the one for whom the event fired; the record itself has
        // no say in whose capital is meant.
        const Lines got = Apply(Last(), c.player, c.triggerer, c.playing);
        if (c.receiver.empty())
            EXPECT_THAT(got, IsEmpty());
        else
            EXPECT_THAT(got, ElementsAre(relic + c.receiver));
    }
}

TEST_F(EventResultsTest, AllianceDiplomacyAndUnfog) {
    const GlobalVariables* variables = GlobalDataGet()->GetGlobalVariables();
    const CNorDiplomacy* diplomacy = GetDiplomacy(&Map());
    // Relations are stored by race category, so both players are looked up first. The value is
    // read from the map when called, which works as the old value because Apply only collects
    // effects and doesn't run them.
    const auto previous = [&](const CNorvastID& a, const CNorvastID& b) {
        return std::to_string(diplomacy->GetPreviousRelation(GetPlayer(&Map(), a)->GetRaceCategory(),
                                                             GetPlayer(&Map(), b)->GetRaceCategory()));
    };
    auto& ally = Record<CNorEffectAlly>();
    ally.player1 = Human();
    ally.player2 = Neutral();
    // Making an alliance first sets the relation to the peace value and then forms the alliance,
    // both for the pair in the record's order.
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()),
                ElementsAre("DiploRelation " + IdText(Human()) + " " + IdText(Neutral()) + " " +
                                previous(Human(), Neutral()) + " -> " +
                                std::to_string(variables->DiplomacyPeace()),
                            "ChangeAlliance " + IdText(Human()) + " " + IdText(Neutral()) + " make quiet"));
    ally.player2 = humanStack;
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());

    const int32_t neutral = variables->DiplomacyNeutral();
    const std::string pair = IdText(Human()) + " " + IdText(Heretic());
    // These two values lie on either side of the limit. At exactly the neutral value the alliance
    // is broken before the relation is set, giving two lines; one above it only the relation line
    // is left.
    for (int32_t value : {neutral, neutral + 1}) {
        auto& relation = Record<CNorEffectDiplomacy>();
        relation.player1 = Human();
        relation.player2 = Heretic();
        // Set can refuse a value, and the record would then not hold the one the expected lines
        // are built from.
        ASSERT_TRUE(relation.diplomacy.Set(value));
        Lines expected;
        if (value <= neutral) expected.push_back("ChangeAlliance " + pair + " break quiet");
        expected.push_back("DiploRelation " + pair + " " + previous(Human(), Heretic()) + " -> " +
                           std::to_string(value));
        EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), ElementsAreArray(expected));
    }

    auto& unfog = Record<CNorEffectUnfog>();
    unfog.location = location;
    unfog.players = {Heretic(), Human()};
    Lines expected;
    // The expected lines walk the record's own players, so the effects must follow that
    // container's order. The event's player isn't consulted.
    for (const CNorvastID& player : unfog.players)
        expected.push_back("Fog " + IdText(player) + " (24,14) follow none radius 3 unfog");
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), ElementsAreArray(expected));
    unfog.location = muster;
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());
}

TEST_F(EventResultsTest, DestroyItemOnTheTriggererOrEverywhere) {
    // One scroll on the stack and one in the capital make the two modes differ: the capital's
    // scroll may appear only in the list for the whole map.
    ASSERT_TRUE(VisitorCreateItem(humanStack, CNorvastID(kResScroll), &Map(), kVisitorApply));
    ASSERT_TRUE(VisitorCreateItem(FortificationAt(effecttest::kHumanCapital), CNorvastID(kResScroll), &Map(),
                                  kVisitorApply));
    // Every item of the type in map order with its holder; on the triggerer, its equipment first, then
    // its inventory.
    Lines everywhere;
    Lines onStack;
    // Scrolls already in the sample count as well, so the expectation is gathered from the map and
    // not limited to the two just created.
    for (iterator_omap it(&Map(), kIdTypeItem); !it.IsEnd(); it.Next()) {
        const CNorItem* item = GetItem(&Map(), *it.GetId());
        if (!item || item->GetItemType() != CNorvastID(kResScroll)) continue;
        const CNorvastID holder = FindItemHolder(&Map(), *it.GetId()).GetHolderId();
        everywhere.push_back("DestroyItem " + IdText(*it.GetId()) + " of " + IdText(holder));
    }
    const CNorStack* stack = GetStack(&Map(), humanStack);
    // An equipped item may be listed in the inventory's holder too, but the expected order is
    // fixed by walking the slots first. Slots without an item give no item object and are skipped.
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot) {
        const CNorItem* item = GetItem(&Map(), stack->GetEquippedItem(slot));
        if (item && item->GetItemType() == CNorvastID(kResScroll))
            onStack.push_back("DestroyItem " + IdText(stack->GetEquippedItem(slot)) + " of " +
                              IdText(humanStack));
    }
    for (const CNorvastID& id : stack->GetInventory().GetItems())
        if (GetItem(&Map(), id)->GetItemType() == CNorvastID(kResScroll))
            onStack.push_back("DestroyItem " + IdText(id) + " of " + IdText(humanStack));
    ASSERT_GE(everywhere.size(), 2u);
    ASSERT_FALSE(onStack.empty());

    auto& destroy = Record<CNorEffectDestroyItem>();
    destroy.itemType = CNorvastID(kResScroll);
    // Without triggerOnly the triggerer doesn't narrow the search, and scrolls held elsewhere are
    // destroyed as well.
    EXPECT_THAT(Apply(Last(), Human(), humanStack), ElementsAreArray(everywhere));
    destroy.triggerOnly = true;
    EXPECT_THAT(Apply(Last(), Human(), humanStack), ElementsAreArray(onStack));
    // The mode for the triggerer alone doesn't fall back to the whole map when there is no
    // triggerer.
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());
}

TEST_F(EventResultsTest, RemoveStackIsKilledQuietlyForTheWildFolk) {
    // The removal is written as a kill with no killing stack, credited to the neutral player
    // instead of the human for whom the event fired. The template's id and the first-only flag are
    // passed on unresolved.
    auto& remove = Record<CNorEffectRemoveStack>();
    remove.stack = muster;
    remove.firstOnly = true;
    EXPECT_THAT(
        Apply(Last(), Human(), CNorvastID()),
        ElementsAre("KillStack " + IdText(muster) + " by none of " + IdText(Neutral()) + " quiet first"));
    // A location's id names neither a stack nor a template, so there is nothing to remove.
    remove.stack = location;
    EXPECT_THAT(Apply(Last(), Human(), CNorvastID()), IsEmpty());
}

} // namespace
