// Scenario events: every condition and effect kind inside an event through the file, the tables and
// a message, the order of the effects after a load, the unfog players, stored events that are read or
// refused, validity, the queries over events, the count of an item type's uses and the enable-event
// visitor.
#include "ScenEventFixture.h"
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "PlatformDbf/KyDbfTable.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStreamEnvNet.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CStreamKeys.h"
#include "ScenLib/EventVisitors.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace scentest;

namespace {

using EvRaces = CNorEvent::RaceSet;

// What a message carries of a condition or an effect record: equal texts, equal records.
std::string EvConditionImage(const CNorEvCondition& condition) {
    // Writes the condition through a message environment into a bit buffer and spells the result
    // out as text, so that two records can be compared with a plain string comparison and a
    // mismatch shows up readably in the test output. An os_exception is turned into a test
    // failure, and the image then holds only what had been written up to that point.
    CStreamBits bits;
    CNorStreamEnvNet env(&bits);
    try {
        // Stream is not a const member, hence the cast; the environment here writes into `bits`,
        // which is read back below.
        const_cast<CNorEvCondition&>(condition).Stream(
            *env.FindStream(scenstream::kEventConditions, CStreamKeys()));
    } catch (const os_exception& e) {
        ADD_FAILURE() << e.what();
    }
    // The category leads the text, so two kinds that write the same bytes still give different
    // images.
    std::string text = std::string(condition.GetCategory().GetText()) + ":";
    // The comma after each value keeps the images unambiguous: the bytes 1, 23 give "1,23," and
    // the bytes 12, 3 give "12,3,", which would both be "123" without it.
    for (int32_t i = 0; i < bits.GetSize(); ++i)
        text += std::to_string(bits.GetData()[i]) + ",";
    return text;
}

// Same idea as EvConditionImage, but an effect's Stream takes the environment as well as an open
// stream, and the caller brackets it with BegRecord and EndRecord.
std::string EvEffectImage(const CNorEvEffect& effect) {
    CStreamBits bits;
    CNorStreamEnvNet env(&bits);
    try {
        StreamOpener opener(&env, scenstream::kEventEffects, CStreamKeys());
        opener->BegRecord();
        const_cast<CNorEvEffect&>(effect).Stream(&env, *opener);
        opener->EndRecord();
    } catch (const os_exception& e) {
        ADD_FAILURE() << e.what();
    }
    std::string text = std::string(effect.GetCategory().GetText()) + ":";
    for (int32_t i = 0; i < bits.GetSize(); ++i)
        text += std::to_string(bits.GetData()[i]) + ",";
    return text;
}

// The event's own fields, its conditions and its effects, in order.
std::vector<std::string> DescribeEvent(const CNorEvent& event) {
    // Entry 0 of the result is this head, then comes one entry per condition and one per effect,
    // so the effects start at index 1 + GetConditionCount(). The tests that reverse or pick
    // effects count on this layout. The event's id is not part of it. For the event of every kind
    // the head ends in "|00|4|35": disabled, not once only, order 4, chance 35.
    std::string head = std::string(event.GetName()) + "|races";
    for (const LRaceCategory& race : event.GetRaces())
        head += std::string(" ") + race.GetText();
    head += "|ver";
    for (const LRaceCategory& race : event.GetVerifierRaces())
        head += std::string(" ") + race.GetText();
    head += "|" + std::to_string(event.IsEnabled()) + std::to_string(event.OccursOnce()) + "|" +
            std::to_string(event.GetOrder()) + "|" + std::to_string(event.GetChance().Get());
    std::vector<std::string> described = {head};
    for (int32_t i = 0; i < event.GetConditionCount(); ++i)
        described.push_back(EvConditionImage(*event.GetCondition(i)));
    for (int32_t i = 0; i < event.GetEffectCount(); ++i)
        described.push_back(EvEffectImage(*event.GetEffect(i)));
    return described;
}

// Returns null, after a recorded failure, when the factory knows no effect of the category. EXPECT
// is used because an ASSERT cannot return from a function that has a result.
std::unique_ptr<CNorEvEffect> EvFilledEffect(const LEventEffectCategory& category, const CNorvastID& event,
                                             int32_t number) {
    std::unique_ptr<CNorEvEffect> effect = CreateEvEffect(category, event);
    EXPECT_TRUE(effect) << category.GetText();
    if (!effect) return effect;
    FillEffect(*effect);
    // Set after FillEffect, so the number the caller asked for stands whatever FillEffect writes.
    effect->SetNumber(number);
    return effect;
}

// An event that meets every validity rule.
CNorEvent* NewEvent(CNorvastScenarioMap& map, int counter, const EvRaces& races) {
    // The event goes into the map with one frequency condition and no effect yet. The Validity
    // test shows that a built event without effects is refused, so a caller adds at least one
    // effect before it expects IsValid to hold. The returned pointer is the object in the map:
    // changes made through it later are seen by saves and queries, and the tests never delete it.
    auto* event = new CNorEvent(EventOf(counter));
    event->SetName("An event");
    event->SetRaces(races);
    event->SetVerifierRaces(races);
    event->AddCondition(std::make_unique<CNorCondFrequency>());
    EXPECT_TRUE(map.InsertObject(event));
    return event;
}

// A win effect (of `player` when winning) as the event's last effect.
void AddWin(CNorEvent& event, bool win, const CNorvastID& player, int32_t number = 9) {
    // The position of the win comes from the order of the AddEffect calls while the event is only
    // built, but from the number once it has been loaded. The default 9 keeps it behind effects
    // with lower numbers after a load too. Callers that pass `win` as false give an empty player.
    auto effect = std::make_unique<CNorEffectWin>(event.GetId());
    effect->winScenario = win;
    effect->player = player;
    effect->SetNumber(number);
    event.AddEffect(std::move(effect));
}

// Holds one scenario map with the object world in it and a temporary directory for the files and
// tables of the test. Tests save m_map and load it into further local maps, so what was built and
// what was read stay separate objects.
class EventTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
    }
    std::string Path(const char* name) const { return m_dir / name; }
    std::vector<uint8_t> Saved() {
        std::string errors;
        EXPECT_TRUE(SaveMap(m_map, Path("s.sg"), &errors)) << errors;
        return kytest::ReadBytes(Path("s.sg"));
    }
    // Records a failure and still returns null when the event is absent, which is why callers put
    // the result in an `if` before they describe it.
    CNorEvent* Loaded(CNorvastScenarioMap& map, int counter) {
        CNorEvent* event = GetEvent(&map, EventOf(counter));
        EXPECT_NE(event, nullptr);
        return event;
    }

    // Event 1: every condition kind, every effect kind (numbered 21 down to 1) and its own fields off
    // their initial values.
    CNorEvent* AddEventOfEveryKind() {
        // The setters below move the fields away from what a fresh event holds, so a field that is
        // lost on the way through a file or a table shows up as a difference rather than matching
        // by chance.
        auto* event = new CNorEvent(EventOf(1));
        event->SetName("Everything at once");
        event->SetRaces({LRaceCategory::L_DWARF, LRaceCategory::L_HERETIC});
        event->SetVerifierRaces({LRaceCategory::L_NEUTRAL});
        event->SetEnabled(false);
        event->SetOccursOnce(false);
        event->SetOrder(4);
        EXPECT_TRUE(event->SetChance(35));
        for (const CondKindCase& c : CondKindCases())
            event->AddCondition(c.make());
        // The category at index i gets the number 21 - i: the first gets 21, the last of the 21
        // gets 1. The numbers are all different and run against the order of insertion, so sorting
        // them on load is an exact reversal.
        int32_t number = 21;
        for (const LEventEffectCategory& category : AllEffectCategories())
            event->AddEffect(EvFilledEffect(category, event->GetId(), number--));
        EXPECT_TRUE(m_map.InsertObject(event));
        return event;
    }

    // Constructed with the fixture, before SetUp runs, so ScenarioId() is called before
    // ScenGlobalsTest::SetUp has done its work.
    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
};

} // namespace

// Sends the same event along three routes, the file, the tables and a message, and compares its
// description after each. File and tables must give back every record; the message gives back a
// defined part of them.
TEST_F(EventTest, EveryKindRoundTripsInsideAnEvent) {
    CNorEvent* event = AddEventOfEveryKind();
    // These two counts are asserted, not just expected, because the fixed offsets below (17 for
    // the first effect, 17 + 20 for the last) would read the wrong entries or run past the end if
    // a kind were added or dropped.
    ASSERT_EQ(event->GetConditionCount(), 16);
    ASSERT_EQ(event->GetEffectCount(), 21);
    // A load orders the effects by number: the effects of the built event in reverse.
    std::vector<std::string> expected = DescribeEvent(*event);
    // Entry 0 is the head, 1 to 16 are the conditions and 17 to 37 the effects, 38 entries in all.
    // Only the effects are turned round; conditions keep the order in which they were added.
    std::reverse(expected.begin() + 17, expected.end());
    std::string errors;

    ASSERT_TRUE(SaveMap(m_map, Path("1.sg"), &errors)) << errors;
    CNorvastScenarioMap fromFile(ScenarioId());
    ASSERT_TRUE(LoadMap(fromFile, Path("1.sg"), &errors)) << errors;
    EXPECT_TRUE(fromFile.RebuildIdCounters());
    if (CNorEvent* read = Loaded(fromFile, 1)) {
        EXPECT_EQ(DescribeEvent(*read), expected);
    }

    // The empty tables are created in the directory first, and SaveMapToTables then fills them.
    CreateTestTables(m_dir.Path());
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    CNorvastScenarioMap fromTables(ScenarioId());
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    if (CNorEvent* read = Loaded(fromTables, 1)) {
        EXPECT_EQ(DescribeEvent(*read), expected);
    }
    // One row stands for the event, with a T or F flag for each race and verifier race, while its
    // conditions and effects are rows of two other tables. COND_QTY and EFFECT_QTY must agree with
    // the row counts checked next, since a load takes that many records.
    EXPECT_EQ(TableRows(m_dir / "SEvent.dbf",
                        {"ID", "HUMAN", "DWARF", "VERNEUTRAL", "CHANCE", "ORDER", "COND_QTY", "EFFECT_QTY"}),
              (std::vector<std::string>{
                  "ID=" + Text(EventOf(1)) +
                  "|HUMAN=F|DWARF=T|VERNEUTRAL=T|CHANCE=35|ORDER=4|COND_QTY=16|EFFECT_QTY=21"}));
    EXPECT_EQ(TableRows(m_dir / "SEvCond.dbf", {"ID"}).size(), 16u);
    EXPECT_EQ(TableRows(m_dir / "SEvEffec.dbf", {"ID"}).size(), 21u);

    // A message carries the win and the popup effect only, in the order of their numbers.
    const std::unique_ptr<CNorvastScenarioMap> fromMessage = ThroughMessage(m_map);
    ASSERT_TRUE(fromMessage);
    if (CNorEvent* read = Loaded(*fromMessage, 1)) {
        const std::vector<std::string> described = DescribeEvent(*read);
        std::vector<std::string> carried(expected.begin(), expected.begin() + 17);
        // `expected` is already sorted by number, so entry 17 + k is the effect numbered k + 1: 17
        // + 2 is number 3, the popup, and 17 + 20 is number 21, the win. The popup therefore
        // arrives as effect 0 and the win as effect 1, behind the head and all 16 conditions.
        for (const std::string& effect : {expected[17 + 2], expected[17 + 20]})
            carried.push_back(effect);
        EXPECT_EQ(described, carried);
        EXPECT_EQ(read->GetEffect(0)->GetCategory(), LEventEffectCategory::L_POPUP);
        EXPECT_EQ(read->GetEffect(1)->GetCategory(), LEventEffectCategory::L_WIN);
    }
}

// "EFFECT_QTY" of a message counts the carried effects only: the message of an event with a popup, a
// give-item and a win effect is the message of the same event without the give-item.
TEST_F(EventTest, AMessageCountsOnlyTheWinAndPopupEffects) {
    // The win has number 3 in both maps, even where number 2 is left out. Were it renumbered to
    // close the gap, the two messages would differ in that number and the byte comparison would
    // say nothing about the count.
    const auto build = [](CNorvastScenarioMap& map, bool withGiveItem) {
        CNorEvent* event = NewEvent(map, 1, {LRaceCategory::L_HUMAN});
        event->AddEffect(EvFilledEffect(LEventEffectCategory::L_POPUP, event->GetId(), 1));
        if (withGiveItem)
            event->AddEffect(EvFilledEffect(LEventEffectCategory::L_GIVE_ITEM, event->GetId(), 2));
        AddWin(*event, true, PlayerIdsOf(kHumanPlayer).player, 3);
    };
    CNorvastScenarioMap withGive(ScenarioId());
    build(withGive, true);
    CNorvastScenarioMap without(ScenarioId());
    build(without, false);
    CStreamBits a;
    CStreamBits b;
    std::string errors;
    ASSERT_TRUE(SaveMapToMessage(withGive, a, &errors)) << errors;
    ASSERT_TRUE(SaveMapToMessage(without, b, &errors)) << errors;
    // The first event holds three effects and the second two. A count taken from all effects would
    // write 3 against 2 and make the buffers unequal.
    EXPECT_EQ(std::vector<uint8_t>(a.GetData(), a.GetData() + a.GetSize()),
              std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetSize()));
    const std::unique_ptr<CNorvastScenarioMap> read = ThroughMessage(withGive);
    ASSERT_TRUE(read);
    const CNorEvent* event = GetEvent(read.get(), EventOf(1));
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(event->GetEffectCount(), 2);
    EXPECT_EQ(event->GetEffect(0)->GetCategory(), LEventEffectCategory::L_POPUP);
    EXPECT_EQ(event->GetEffect(1)->GetCategory(), LEventEffectCategory::L_WIN);
    // The lookup goes by the effect's number, not its position: number 3 now sits at index 1, and
    // number 2, the give-item that was not carried, gives -1.
    EXPECT_EQ(event->FindEffectIndex(3), 1);
    EXPECT_EQ(event->FindEffectIndex(2), -1);

    // An event none of whose effects a message carries arrives without effects, and the message
    // still loads; built so, it is not valid.
    CNorvastScenarioMap giveOnly(ScenarioId());
    CNorEvent* gift = NewEvent(giveOnly, 1, {LRaceCategory::L_HUMAN});
    gift->AddEffect(EvFilledEffect(LEventEffectCategory::L_GIVE_ITEM, gift->GetId(), 1));
    ASSERT_TRUE(gift->IsValid(&giveOnly));
    const std::unique_ptr<CNorvastScenarioMap> giftRead = ThroughMessage(giveOnly);
    ASSERT_TRUE(giftRead);
    CNorEvent* arrived = GetEvent(giftRead.get(), EventOf(1));
    ASSERT_NE(arrived, nullptr);
    // An event without effects gets two different answers from IsValid here. The one read from the
    // message passes, while the hand-built `bare` below, with races, verifier races and a
    // condition but no effect, is refused. A change to the effect rule has to keep both.
    EXPECT_EQ(arrived->GetEffectCount(), 0);
    EXPECT_EQ(arrived->GetConditionCount(), gift->GetConditionCount());
    EXPECT_TRUE(arrived->IsValid(giftRead.get()));
    CNorEvent bare(EventOf(2));
    bare.SetRaces({LRaceCategory::L_HUMAN});
    bare.SetVerifierRaces({LRaceCategory::L_HUMAN});
    bare.AddCondition(std::make_unique<CNorCondFrequency>());
    EXPECT_FALSE(bare.IsValid(&giveOnly));
}

// Effects stored with the numbers 3, 1, 2 (and a second 1 after them) load as 1, 1, 2, 3, the two of
// number 1 in the order they were stored.
TEST_F(EventTest, EffectsLoadInTheOrderOfTheirNumbers) {
    CNorEvent* event = NewEvent(m_map, 1, {LRaceCategory::L_HUMAN});
    // Adds a popup at the end of the event whatever its number, so the order of the calls is the
    // order in which the effects are stored.
    const auto popup = [&](int32_t number, const char* text) {
        auto effect = std::make_unique<CNorEffectPopup>(event->GetId());
        effect->SetText(text);
        effect->SetNumber(number);
        event->AddEffect(std::move(effect));
    };
    popup(3, "third");
    popup(1, "first");
    popup(2, "second");
    // The second effect numbered 1 is of another kind and is added last. A tie between kinds must
    // also keep the stored order, so "first" has to come before "also first"; an unstable sort
    // could swap them.
    auto objective = std::make_unique<CNorEffectObjective>(event->GetId());
    objective->SetText("also first");
    objective->SetNumber(1);
    event->AddEffect(std::move(objective));
    // Renders each effect as number and text, for example "2 second". An effect that is neither a
    // popup nor an objective shows as "?", so an unexpected kind fails the comparison instead of
    // dropping out of it.
    const auto order = [](const CNorEvent& e) {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < e.GetEffectCount(); ++i) {
            const CNorEvEffect* effect = e.GetEffect(i);
            const auto* p = dynamic_cast<const CNorEffectPopup*>(effect);
            const auto* o = dynamic_cast<const CNorEffectObjective*>(effect);
            texts.push_back(std::to_string(effect->GetNumber()) + " " +
                            (p   ? p->GetText()
                             : o ? o->GetText()
                                 : "?"));
        }
        return texts;
    };
    const std::vector<std::string> sorted = {"1 first", "1 also first", "2 second", "3 third"};
    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, Path("1.sg"), &errors)) << errors;
    CNorvastScenarioMap fromFile(ScenarioId());
    ASSERT_TRUE(LoadMap(fromFile, Path("1.sg"), &errors)) << errors;
    if (CNorEvent* read = Loaded(fromFile, 1)) {
        EXPECT_EQ(order(*read), sorted);
    }

    CreateTestTables(m_dir.Path());
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    // The rows stay in the order of insertion, 3, 1, 2, 1. The sorting is thus done by the load
    // and not by the save.
    EXPECT_EQ(TableRows(m_dir / "SEvEffec.dbf", {"NUM"}),
              (std::vector<std::string>{"NUM=3", "NUM=1", "NUM=2", "NUM=1"}));
    CNorvastScenarioMap fromTables(ScenarioId());
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    if (CNorEvent* read = Loaded(fromTables, 1)) {
        EXPECT_EQ(order(*read), sorted);
    }
}

// The unfog players go in ascending order. A second unfog effect in one event would list its players
// under the same key and count of the tables: the table save refuses the event with a message saying
// so, while the file, which keeps its lists in order, holds both; the event is invalid.
TEST_F(EventTest, UnfogPlayersAndASecondUnfogEffect) {
    const CNorvastID p1 = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID p2 = PlayerIdsOf(kDwarfPlayer).player;
    CNorEvent* event = NewEvent(m_map, 1, {LRaceCategory::L_HUMAN});
    event->AddEffect(EvFilledEffect(LEventEffectCategory::L_UNFOG, event->GetId(), 1));
    // FillEffect names both players. The set sorts them by id, so the order in the braces does not
    // matter, and p1 comes before p2 in the table rows checked below.
    ASSERT_EQ(dynamic_cast<const CNorEffectUnfog&>(*event->GetEffect(0)).players,
              (std::set<CNorvastID>{p2, p1}));
    EXPECT_TRUE(event->IsValid(&m_map));
    CreateTestTables(m_dir.Path());
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(TableRows(m_dir / "SEvUnfog.dbf", {"EVENT_ID", "PLAYER"}),
              (std::vector<std::string>{"EVENT_ID=" + Text(EventOf(1)) + "|PLAYER=" + Text(p1),
                                        "EVENT_ID=" + Text(EventOf(1)) + "|PLAYER=" + Text(p2)}));

    // The second effect names p1, which the first one lists as well, under the same event.
    auto second = std::make_unique<CNorEffectUnfog>(event->GetId());
    second->location = kLocationId;
    second->players = {p1};
    second->SetNumber(2);
    event->AddEffect(std::move(second));
    EXPECT_FALSE(event->IsValid(&m_map));
    EXPECT_FALSE(SaveMapToTables(m_map, m_dir.Path(), &errors));
    EXPECT_NE(errors.find("Scenario: '" + Text(EventOf(1)) + "' Event: more than one unfog effect"),
              std::string::npos)
        << errors;
    // The refused table save has left the event as it was, with both effects. `built` is taken
    // after it, and can be compared with the loaded event directly because the effects are already
    // in ascending order, 1 then 2.
    EXPECT_EQ(event->GetEffectCount(), 2);
    const std::vector<std::string> built = DescribeEvent(*event);
    ASSERT_TRUE(SaveMap(m_map, Path("2.sg"), &errors)) << errors;
    CNorvastScenarioMap fromFile(ScenarioId());
    ASSERT_TRUE(LoadMap(fromFile, Path("2.sg"), &errors)) << errors;
    if (CNorEvent* read = Loaded(fromFile, 1)) {
        EXPECT_EQ(DescribeEvent(*read), built);
    }
    // A message carries no unfog effect.
    CStreamBits message;
    EXPECT_TRUE(SaveMapToMessage(m_map, message, &errors)) << errors;
}

// Saves one good event, changes its bytes in a single way per case and loads the result. Each case
// either loads and gives the stated values or fails with exactly the stated text.
TEST_F(EventTest, StoredEventsThatAreReadOrRefused) {
    CNorEvent* event = NewEvent(m_map, 1, {LRaceCategory::L_HUMAN});
    // The verifier race differs from the event's own race, so a load that took one for the other,
    // or that filled in a default, would be noticed.
    event->SetVerifierRaces({LRaceCategory::L_DWARF});
    event->SetOrder(6);
    // Together with the condition from NewEvent the event has two frequency conditions.
    event->AddCondition(std::make_unique<CNorCondFrequency>());
    AddWin(*event, false, CNorvastID());
    // `change` edits the saved bytes in place. `error` is the full text that the load must return,
    // empty for a load that succeeds. `check` looks at the event that was read and is null where
    // the load has to fail.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        std::string error;
        std::function<void(const CNorEvent&)> check;
    };
    const auto dropVerifiers = [](std::vector<uint8_t>& f) {
        for (const char* name : {"VERHUMAN", "VERDWARF", "VERUNDEAD", "VERHERETIC", "VERNEUTRAL"})
            DropField(f, name, 1);
    };
    const std::vector<Case> cases = {
        {"as saved", [](std::vector<uint8_t>&) {}, "",
         [](const CNorEvent& e) {
             EXPECT_EQ(e.GetVerifierRaces(), (EvRaces{LRaceCategory::L_DWARF}));
             EXPECT_EQ(e.GetOrder(), 6);
         }},
        {"without verifier races all five verify", dropVerifiers, "",
         [](const CNorEvent& e) {
             // With the five flags gone the set becomes all races, not the empty set, which the
             // Validity test shows to be invalid. The event's own races are untouched by this.
             EXPECT_EQ(e.GetVerifierRaces(),
                       (EvRaces{LRaceCategory::L_HUMAN, LRaceCategory::L_DWARF, LRaceCategory::L_UNDEAD,
                                LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL}));
             EXPECT_EQ(e.GetRaces(), (EvRaces{LRaceCategory::L_HUMAN}));
         }},
        {"without an order it is 0", [](std::vector<uint8_t>& f) { DropField(f, "ORDER", 4); }, "",
         [](const CNorEvent& e) { EXPECT_EQ(e.GetOrder(), 0); }},
        {"a chance above 100", [](std::vector<uint8_t>& f) { EditIntField(f, "CHANCE", 101); },
         "Scenario: Error invalid value '101' in field 'CHANCE'", nullptr},
        {"a negative condition count", [](std::vector<uint8_t>& f) { EditIntField(f, "COND_QTY", -1); },
         "Scenario: Error invalid value '-1' in field 'COND_QTY'", nullptr},
        {"a negative effect count", [](std::vector<uint8_t>& f) { EditIntField(f, "EFFECT_QTY", -2); },
         "Scenario: Error invalid value '-2' in field 'EFFECT_QTY'", nullptr},
        {"a condition category the table lacks",
         [](std::vector<uint8_t>& f) {
             // The search starts at COND_QTY, so it finds the category of the first condition. The
             // name CATEGORY is 8 characters long, so at + 8 is the first byte after it, part of
             // the stored value; writing 99 there is what the expected message reports.
             const size_t at = Find(f, "CATEGORY", Find(f, "COND_QTY"));
             ASSERT_NE(at, std::string::npos);
             f[at + 8] = 99;
         },
         "StreamLookup: Invalid lookup CATEGORY: 99", nullptr},
        {"an effect category the table lacks",
         [](std::vector<uint8_t>& f) {
             // Starting at EFFECT_QTY skips the categories of the conditions, which carry the same
             // field name, and reaches that of the first effect.
             const size_t at = Find(f, "CATEGORY", Find(f, "EFFECT_QTY"));
             ASSERT_NE(at, std::string::npos);
             f[at + 8] = 77;
         },
         "StreamLookup: Invalid lookup CATEGORY: 77", nullptr},
    };
    const std::vector<uint8_t> saved = Saved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case edits its own copy, so no change carries over to the next one.
        std::vector<uint8_t> file = saved;
        c.change(file);
        CNorvastScenarioMap map(ScenarioId());
        EXPECT_EQ(LoadBytes(map, Path("load.sg"), file), c.error);
        if (c.check) {
            const CNorEvent* read = GetEvent(&map, EventOf(1));
            ASSERT_NE(read, nullptr);
            c.check(*read);
        }
    }
}

// More records than the tables hold: the count steers the loop, which fails at the end of the rows.
TEST_F(EventTest, ACountBeyondTheRowsFailsAtTheirEnd) {
    // One condition and one effect are stored, so a count of 5 runs out of rows when the load asks
    // for the second record.
    CNorEvent* event = NewEvent(m_map, 1, {LRaceCategory::L_HUMAN});
    AddWin(*event, false, CNorvastID());
    CreateTestTables(m_dir.Path());
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    for (const char* field : {"COND_QTY", "EFFECT_QTY"}) {
        SCOPED_TRACE(field);
        kytest::TempDir dir;
        CreateTestTables(dir.Path());
        CNorvastScenarioMap copy(ScenarioId());
        // The good tables in m_dir are loaded and saved again into a fresh directory for each
        // field, so that only one of the two counts is wrong at a time and m_dir stays intact for
        // the next round.
        ASSERT_TRUE(LoadMapFromTables(copy, m_dir.Path(), &errors)) << errors;
        ASSERT_TRUE(SaveMapToTables(copy, dir.Path(), &errors)) << errors;
        ky::DbfTable table;
        ASSERT_TRUE(table.Open(dir / "SEvent.dbf", ".T.")) << table.ErrorText();
        ASSERT_TRUE(table.SetInteger(field, 5)) << table.ErrorText();
        // The table is closed before the load below opens the same directory.
        ASSERT_TRUE(table.Close());
        CNorvastScenarioMap map(ScenarioId());
        EXPECT_FALSE(LoadMapFromTables(map, dir.Path(), &errors));
        EXPECT_NE(errors.find("Error reading past end of file"), std::string::npos) << errors;
    }
}

// First changes one thing at a time in a complete event, then builds a second event step by step
// to show what is still missing at each stage.
TEST_F(EventTest, Validity) {
    struct Case {
        const char* what;
        std::function<void(CNorEvent&)> change;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"complete", [](CNorEvent&) {}, true},
        {"no race", [](CNorEvent& e) { e.SetRaces({}); }, false},
        {"no verifier race", [](CNorEvent& e) { e.SetVerifierRaces({}); }, false},
        {"a chance of 0", [](CNorEvent& e) { EXPECT_TRUE(e.SetChance(0)); }, true},
        {"a negative chance", [](CNorEvent& e) { EXPECT_TRUE(e.SetChance(-1)); }, false},
        {"disabled", [](CNorEvent& e) { e.SetEnabled(false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNorvastScenarioMap map(ScenarioId());
        CNorEvent* event = NewEvent(map, 1, {LRaceCategory::L_UNDEAD});
        AddWin(*event, false, CNorvastID());
        c.change(*event);
        EXPECT_EQ(event->IsValid(&map), c.valid);
    }
    // Races alone are not enough, nor are races with a condition; only with an effect as well does
    // the event pass. It never gets a name and is never inserted into the map, so validity depends
    // on neither.
    CNorEvent bare(EventOf(2));
    bare.SetRaces({LRaceCategory::L_HUMAN});
    bare.SetVerifierRaces({LRaceCategory::L_HUMAN});
    EXPECT_FALSE(bare.IsValid(&m_map));
    bare.AddCondition(std::make_unique<CNorCondFrequency>());
    EXPECT_FALSE(bare.IsValid(&m_map));
    // The event has exactly one condition and no effect, so 1 and 0 are the first indexes past the
    // end. These and a negative index give null.
    EXPECT_EQ(bare.GetCondition(1), nullptr);
    EXPECT_EQ(bare.GetCondition(-1), nullptr);
    EXPECT_EQ(bare.GetEffect(0), nullptr);
    AddWin(bare, true, CNorvastID());
    EXPECT_TRUE(bare.IsValid(&m_map));
    EXPECT_FALSE(bare.SetChance(101));
    // After the refused 101 the chance reads 100.
    EXPECT_EQ(bare.GetChance().Get(), 100);
}

// Each source of an item type's uses counts only under its switch; an item counts as its type.
TEST_F(EventTest, CountItemsOfTypePerSource) {
    const CNorvastID banner = Gid(sample::kBanner);
    const CNorvastID item = AddTestItem(m_map, sample::kBanner);
    AddTestItem(m_map, sample::kBanner);
    AddTestItem(m_map, sample::kArmour);
    CTestVisitor visitor(&m_map);
    auto* merchant = new CNorSiteMerchant(m_map.CreateId(CNorSite::kType));
    // A merchant counts by the stock of the goods, not by the entry, so this line is worth 7. The
    // 40 armours belong to another type and must not be added.
    ASSERT_TRUE(merchant->AddGoods(visitor, banner, 7));
    ASSERT_TRUE(merchant->AddGoods(visitor, Gid(sample::kArmour), 40));
    ASSERT_TRUE(m_map.InsertObject(merchant));
    // A trainer has the same id type as the merchant but no goods, so the walk over the sites must
    // cope with a site that is no merchant.
    ASSERT_TRUE(m_map.InsertObject(new CNorSiteTrainer(m_map.CreateId(CNorSite::kType))));
    for (int i = 0; i < 3; ++i) {
        auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
        ruin->SetItem(i < 2 ? banner : Gid(sample::kScroll));
        ASSERT_TRUE(m_map.InsertObject(ruin));
    }
    CNorEvent* event = NewEvent(m_map, 1, {LRaceCategory::L_HUMAN});
    // Numbers 1 to 3 give the banner and number 4 the scroll, which makes three uses by give-item
    // effects. The destroy-item effect added afterwards leaves that figure at 3.
    for (int32_t number : {1, 2, 3, 4}) {
        auto give = std::make_unique<CNorEffectGiveItem>(event->GetId());
        give->itemType = number == 4 ? Gid(sample::kScroll) : banner;
        give->SetNumber(number);
        event->AddEffect(std::move(give));
    }
    event->AddEffect(EvFilledEffect(LEventEffectCategory::L_DESTROY_ITEM, event->GetId(), 5));

    struct Case {
        const char* what;
        CNorvastID id;
        ItemTypeSources sources;
        int expected;
    };
    const CNorvastID missingItem = ObjectId(kIdTypeItem, 90);
    // The flags stand for items, merchants, ruins and give-item effects, in that order, and empty
    // braces turn all four on: 2 + 7 + 2 + 3 = 14. An id that leads to no item type counts as 0
    // and is not an error.
    const std::vector<Case> cases = {
        {"items", banner, {true, false, false, false}, 2},
        {"merchants", banner, {false, true, false, false}, 7},
        {"ruins", banner, {false, false, true, false}, 2},
        {"give-item effects", banner, {false, false, false, true}, 3},
        {"all", banner, {}, 14},
        {"none", banner, {false, false, false, false}, 0},
        {"an item counts as its type", item, {}, 14},
        {"a missing item", missingItem, {}, 0},
        {"the empty id", CNorvastID(), {}, 0},
        {"a type nobody uses", Gid(sample::kHealPotion), {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountItemsOfType(&m_map, c.id, c.sources), c.expected) << c.what;
    EXPECT_EQ(CountItemsOfType(nullptr, banner, {}), 0);

    // The own-item condition's type occurs when only a give-item effect names it.
    const CNorvastID special = Gid(kSpecialItem);
    // The validity of this condition depends on the rest of the map: nothing uses the special item
    // at first, so it is refused. The give-item effect goes into the event that is already in the
    // map, and the same condition then passes unchanged.
    CNorCondOwnItem owns;
    owns.SetItemType(special);
    EXPECT_FALSE(owns.IsValid(&m_map));
    auto give = std::make_unique<CNorEffectGiveItem>(event->GetId());
    give->itemType = special;
    event->AddEffect(std::move(give));
    EXPECT_TRUE(owns.IsValid(&m_map));
}

// Sets up one stack in the open, one inside a village, and the special item in two places: the
// inventory of the inside stack and a ruin. The tests read from this which object stands for a
// stack or an item type.
class EventTargetsTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildUnitWorld(m_map);
        CTestVisitor visitor(&m_map);
        m_outside = NewStack(m_map, unitsample::kLeader, kHumanPlayer, CKyPoint(3, 3));
        m_inside = NewStack(m_map, unitsample::kLeader, kHumanPlayer, CKyPoint(20, 20));
        m_village = NewVillage(m_map, kHumanPlayer, CKyPoint(20, 20), 2);
        // The link has two ends: the village names its visiting stack, and the stack enters the
        // village. Both are set here, on the tile (20, 20) that the two share.
        ASSERT_TRUE(m_village->SetVisitingStack(&m_map, visitor, m_inside->GetId()));
        ASSERT_TRUE(m_inside->EnterFortification(&m_map, visitor, m_village->GetId()));
        // The inside stack carries the special item.
        ASSERT_TRUE(m_inside->GetInventory().AddItem(visitor, NewItem(m_map, kSpecialItem), &m_map));
        auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
        ruin->SetItem(Gid(kSpecialItem));
        ASSERT_TRUE(m_map.InsertObject(ruin));
        m_ruin = ruin->GetId();
    }

    // An event of the race whose last effect is a win (or an end without one) and whose conditions
    // name `ids` through leader-to-zone and own-item conditions.
    void AddObjectiveEvent(int counter, const LRaceCategory& race, bool win, const CNorvastID& stack,
                           const CNorvastID& itemType) {
        // The location id is made from the event's counter, so a collected location tells which
        // event it came from: location 3 can only stem from event 3. An empty item type leaves the
        // own-item condition out. For a win, any race but the humans gets the dwarf player, so
        // winning events should only be added for these two races.
        auto* event = new CNorEvent(EventOf(counter));
        event->SetRaces({race});
        event->SetVerifierRaces({race});
        auto zone = std::make_unique<CNorCondLeaderToZone>();
        zone->SetStack(stack);
        zone->SetLocation(ObjectId(kIdTypeLocation, counter));
        event->AddCondition(std::move(zone));
        if (!itemType.IsEmpty()) {
            auto owns = std::make_unique<CNorCondOwnItem>();
            owns->SetItemType(itemType);
            event->AddCondition(std::move(owns));
        }
        AddWin(*event, win,
               win ? PlayerIdsOf(race == LRaceCategory::L_HUMAN ? kHumanPlayer : kDwarfPlayer).player
                   : CNorvastID());
        ASSERT_TRUE(m_map.InsertObject(event));
    }

    KySet<CNorvastID> Targets(int player, bool toFortification) {
        KySet<CNorvastID> targets;
        // A rod id that no event names is put in beforehand. It appears in none of the expected
        // sets, so CollectObjectiveTargets has to empty the set before it fills it.
        targets.insert(ObjectId(kIdTypeRod, 99));
        CollectObjectiveTargets(&m_map, PlayerIdsOf(player).player, toFortification, targets);
        return targets;
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    CNorStack* m_outside = nullptr;
    CNorStack* m_inside = nullptr;
    CNorVillage* m_village = nullptr;
    CNorvastID m_ruin;
};

TEST_F(EventTargetsTest, WinningEventsComeFirstAndEndingOnesStandIn) {
    const CNorvastID special = Gid(kSpecialItem);
    // The humans win by event 1; events 2 (an end without a win) and 3 (the dwarves' win) are ignored.
    AddObjectiveEvent(1, LRaceCategory::L_HUMAN, true, m_inside->GetId(), CNorvastID());
    AddObjectiveEvent(2, LRaceCategory::L_HUMAN, false, m_outside->GetId(), CNorvastID());
    AddObjectiveEvent(3, LRaceCategory::L_DWARF, true, m_outside->GetId(), special);
    // The same stack is reported as itself when no fortification is asked for, and as the village
    // it stands in when one is.
    EXPECT_EQ(Targets(kHumanPlayer, false),
              (KySet<CNorvastID>{m_inside->GetId(), ObjectId(kIdTypeLocation, 1)}));
    EXPECT_EQ(Targets(kHumanPlayer, true),
              (KySet<CNorvastID>{m_village->GetId(), ObjectId(kIdTypeLocation, 1)}));
    // The dwarves: the item type stands for its holders, a stack inside a town as the town whatever
    // was asked.
    EXPECT_EQ(
        Targets(kDwarfPlayer, false),
        (KySet<CNorvastID>{m_outside->GetId(), ObjectId(kIdTypeLocation, 3), m_village->GetId(), m_ruin}));
    // The neutrals have no winning event: the events that end without a win (for their race) stand in;
    // there are none of theirs, so nothing.
    EXPECT_EQ(Targets(kNeutralPlayer, true), KySet<CNorvastID>{});
    // No player, a missing player: nothing.
    KySet<CNorvastID> targets{m_ruin};
    // The set starts with the ruin in it, so an empty result shows that it is cleared even when
    // there is no player to collect for.
    CollectObjectiveTargets(&m_map, CNorvastID(), true, targets);
    EXPECT_TRUE(targets.empty());
    targets.insert(m_ruin);
    CollectObjectiveTargets(&m_map, ObjectId(kIdTypePlayer, 77), true, targets);
    EXPECT_TRUE(targets.empty());

    EXPECT_TRUE(
        HasWinEventWithCondition(&m_map, PlayerIdsOf(kHumanPlayer).player, LEventCondCategory::L_OWN_ITEM));
    EXPECT_FALSE(
        HasWinEventWithCondition(&m_map, PlayerIdsOf(kHumanPlayer).player, LEventCondCategory::L_FREQUENCY));
}

// Event 1 only ends the game and event 2 wins it. As long as event 2 is enabled it would push
// event 1 aside; once disabled it leaves event 1 as the source of the targets.
TEST_F(EventTargetsTest, WithoutAWinningEventTheEndingEventsCount) {
    AddObjectiveEvent(1, LRaceCategory::L_HUMAN, false, m_outside->GetId(), CNorvastID());
    // A disabled winning event does not count.
    AddObjectiveEvent(2, LRaceCategory::L_HUMAN, true, m_inside->GetId(), CNorvastID());
    CTestVisitor visitor(&m_map);
    ASSERT_TRUE(GetEventForChange(&m_map, EventOf(2))->SetEnabled(visitor, false));
    // A fortification is asked for, but the outside stack is in none, so it stands for itself.
    EXPECT_EQ(Targets(kHumanPlayer, true),
              (KySet<CNorvastID>{m_outside->GetId(), ObjectId(kIdTypeLocation, 1)}));
    // A win that names a player of another race is no win for this race.
    ASSERT_TRUE(GetEventForChange(&m_map, EventOf(2))->SetEnabled(visitor, true));
    auto* event = GetEventForChange(&m_map, EventOf(2));
    // The last argument selects what is asked: true for a win, false for an end without one. The
    // same event answers yes to one and no to the other, and no for a race it does not list.
    EXPECT_TRUE(IsWinEventFor(&m_map, *event, LRaceCategory::L_HUMAN, true));
    EXPECT_FALSE(IsWinEventFor(&m_map, *event, LRaceCategory::L_HUMAN, false));
    EXPECT_FALSE(IsWinEventFor(&m_map, *event, LRaceCategory::L_DWARF, true));
    // The event lists the humans, but its win names the dwarf player; the race of that player has
    // to match too.
    CNorEvent other(EventOf(5));
    other.SetRaces({LRaceCategory::L_HUMAN});
    AddWin(other, true, PlayerIdsOf(kDwarfPlayer).player);
    EXPECT_FALSE(IsWinEventFor(&m_map, other, LRaceCategory::L_HUMAN, true));
    // A win that is not the last effect does not count.
    CNorEvent popupLast(EventOf(6));
    popupLast.SetRaces({LRaceCategory::L_HUMAN});
    // Number 1 leaves room for the popup numbered 2 behind it. The event counts until that popup
    // is added and no longer afterwards, although its win effect has not changed.
    AddWin(popupLast, false, CNorvastID(), 1);
    EXPECT_TRUE(IsWinEventFor(&m_map, popupLast, LRaceCategory::L_HUMAN, false));
    popupLast.AddEffect(EvFilledEffect(LEventEffectCategory::L_POPUP, popupLast.GetId(), 2));
    EXPECT_FALSE(IsWinEventFor(&m_map, popupLast, LRaceCategory::L_HUMAN, false));
}

// The last argument of the visitor is 0 to check only and 1 to carry the change out. Both give
// false for an id that is not an event of this map.
TEST_F(EventTest, EnableEventVisitor) {
    CNorEvent* event = NewEvent(m_map, 1, {LRaceCategory::L_HUMAN});
    AddWin(*event, false, CNorvastID());
    ASSERT_TRUE(m_map.RebuildIdCounters());
    // Clears the record of changes left by building the map, so that the event's entry in the
    // changed set further down can only come from the visitor.
    m_map.ResetChanges();
    const CNorvastID stack = ObjectId(kIdTypeStack, 1);
    // The check on event 1 succeeds without disabling it, and the refused calls with 1 must leave
    // the map alone as well.
    ExpectNothingChanges(m_map, Path("e.sg"), [&] {
        EXPECT_TRUE(VisitorEnableEvent(EventOf(1), false, &m_map, 0));
        EXPECT_FALSE(VisitorEnableEvent(EventOf(2), false, &m_map, 0));
        EXPECT_FALSE(VisitorEnableEvent(EventOf(2), false, &m_map, 1));
        // An object of another class under the id.
        EXPECT_FALSE(VisitorEnableEvent(PlayerIdsOf(kHumanPlayer).player, false, &m_map, 1));
        EXPECT_FALSE(VisitorEnableEvent(stack, false, &m_map, 1));
        EXPECT_FALSE(VisitorEnableEvent(CNorvastID(), false, &m_map, 1));
    });
    EXPECT_TRUE(event->IsEnabled());
    EXPECT_TRUE(VisitorEnableEvent(EventOf(1), false, &m_map, 1));
    EXPECT_FALSE(event->IsEnabled());
    // Carrying the change out also enters the event in the map's set of changed objects.
    EXPECT_EQ(m_map.GetChangedSet().count(EventOf(1)), 1u);
    EXPECT_TRUE(VisitorEnableEvent(EventOf(1), true, &m_map, 1));
    EXPECT_TRUE(event->IsEnabled());
}
