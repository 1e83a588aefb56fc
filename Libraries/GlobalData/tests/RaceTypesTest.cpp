// Races ("Grace.dbf") with their leader names, player descriptions and city information, and the
// sub-race types, on the sample set: what the accessors answer, the identifier groups, the name
// picking, and the checks whose passing side the broken variants cannot show.
#include "GlobalData/CTileVariation.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/CVillageInfo.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/TRaceType.h"
#include "GlobalData/TSubRaceType.h"
#include "GlobalData/UnitTypeLoader.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>

using kytest::Id;
using kytest::TestWorld;

namespace {

// Kept as text because the sample rows are addressed by it; Id() converts it where a loaded record
// is wanted.
const char* const kHuman = "G000RR0001";
const char* const kDwarf = "G000RR0002";
const char* const kNeutral = "G000RR0005";

// Fixture for one sample world and the holder its tables are loaded into. A test first edits rows,
// then calls Build, then loads the tables it needs; LoadAll takes the place of the last two steps
// when linking is to be checked too. GoogleTest creates a new fixture for each test, so edits
// never carry over between tests, but a loop over cases within one test has to call Reset itself.
class RaceTypes : public ::testing::Test {
protected:
    void SetRace(const std::string& race, const std::string& field, const std::string& value) {
        m_world.Set("Grace.dbf", "RACE_ID", race, field, value);
    }
    // Loads only the race table into its slot and returns the error text, which is empty when the
    // load passed. Links to units and modifiers are not checked here, so a row with an unknown
    // guardian is a matter for LoadAll.
    std::string LoadRaces() {
        return TestWorld::Error([&] {
            Holder().Tables().Set(kSlotRaces, LoadRaceTypes(Holder().Tables(), m_world.Globals().c_str(),
                                                            m_world.Env(), Holder()));
        });
    }
    // Asks the holder anew on each call, so a test that has reloaded the races gets the current
    // record. The result is null when the race slot is empty or the identifier is unknown. The
    // cast relies on the race slot holding nothing but TRaceType records.
    const TRaceType* Race(const char* id) {
        const CGlobalObjectTable* races = Holder().GetRaces();
        return races ? static_cast<const TRaceType*>(races->Find(Id(id))) : nullptr;
    }
    std::string Value(const std::string& file, const std::string& key, const std::string& keyValue,
                      const std::string& field) {
        return m_world.Value(file, key, keyValue, field);
    }
    // A table of modifiers holding exactly `ids`, in the test's holder.
    void SetModifiers(std::initializer_list<const char*> ids) {
        auto table = std::make_unique<CGlobalObjectTable>();
        for (const char* id : ids) {
            // The record gets an identifier and nothing else, so whatever is checked against this
            // table can depend only on which identifiers are present.
            auto* record = new CGlobalRecord;
            record->SetId(Id(id));
            EXPECT_TRUE(table->Add(record));
        }
        table->Compact();
        Holder().Tables().Set(kSlotModifiers, std::move(table));
    }
    CGlobalData& Holder() { return m_world.Holder(); }

    TestWorld m_world;
};

} // namespace

TEST_F(RaceTypes, AccessorsAnswerTheSampleRows) {
    m_world.Build();
    ASSERT_EQ(LoadRaces(), "");
    // Comparing with the number of sample rows shows up a row that was dropped without an error.
    ASSERT_EQ(Holder().GetRaces()->Size(), m_world.Table("Grace.dbf").rows.size());
    const TRaceType* human = Race(kHuman);
    ASSERT_NE(human, nullptr);
    EXPECT_TRUE(human->GetCategory() == LRaceCategory::L_HUMAN);
    EXPECT_STREQ(human->GetName(), "The Vessari Realm");
    EXPECT_TRUE(human->IsPlayable());
    // The expected values here are read back from the sample table rather than written out, so
    // they follow the sample data when it changes.
    EXPECT_EQ(human->GetScout(), std::atoi(Value("Grace.dbf", "RACE_ID", kHuman, "SCOUT").c_str()));
    EXPECT_EQ(human->GetRegeneration().Get(),
              std::atoi(Value("Grace.dbf", "RACE_ID", kHuman, "REGEN_H").c_str()));
    EXPECT_TRUE(human->GetIncome() == CCurrency(Value("Grace.dbf", "RACE_ID", kHuman, "INCOME").c_str()));
    EXPECT_EQ(human->GetGuardian(), Id(Value("Grace.dbf", "RACE_ID", kHuman, "GUARDIAN").c_str()));
    EXPECT_EQ(human->GetNoble(), Id(Value("Grace.dbf", "RACE_ID", kHuman, "NOBLE").c_str()));
    EXPECT_EQ(human->GetProtection(), Id(Value("Grace.dbf", "RACE_ID", kHuman, "PROTECTION").c_str()));
    EXPECT_EQ(human->GetCapitalLevel(), 6);
    ASSERT_EQ(human->GetLeaderCount(), 4);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(human->GetLeader(i),
                  Id(Value("Grace.dbf", "RACE_ID", kHuman, "LEADER_" + std::to_string(i)).c_str()));
    // Leaders are numbered from 1, so with four of them both 0 and 5 lie outside and give the
    // invalid identifier.
    EXPECT_EQ(human->GetLeader(0), g_invalidNorvastId);
    EXPECT_EQ(human->GetLeader(5), g_invalidNorvastId);
    EXPECT_EQ(human->GetSoldiers().size(), 5u);

    // The owned lists, each of its own race and in row order.
    const CRaceLeaderNames* names = human->GetLeaderNames();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->GetRaceId(), Id(kHuman));
    EXPECT_STREQ(names->GetName(0), "Aldric Venn");
    EXPECT_TRUE(names->IsMale(0));
    EXPECT_FALSE(names->IsMale(1));
    // Names are numbered from 0, unlike leaders, which makes Count() the first index past the end;
    // it gives null.
    EXPECT_EQ(names->Get(names->Count()), nullptr);
    const CRacePlayerDesc* male = human->GetPlayerDesc(true);
    const CRacePlayerDesc* female = human->GetPlayerDesc(false);
    ASSERT_NE(male, nullptr);
    ASSERT_NE(female, nullptr);
    EXPECT_EQ(male->Count(), 3);
    EXPECT_STREQ(male->Get(0), "A captain of the harbour guard");
    EXPECT_STREQ(female->Get(0), "A captain of the harbour watch");
    // With three descriptions the valid indexes are 0 to 2. Outside them the answer is an empty
    // text, not null as with the leader names.
    EXPECT_STREQ(female->Get(3), "");
    EXPECT_STREQ(female->Get(-1), "");

    const CVillageInfo* city = human->GetCityInfo();
    ASSERT_NE(city, nullptr);
    for (int size = 1; size <= 5; ++size) {
        SCOPED_TRACE(size);
        // The division drops the remainder, so sizes 1 to 5 scout 2, 2, 3, 3 and 4. Regeneration
        // runs from 5 to 25 and the resource modifier from 0 to 20.
        EXPECT_EQ(city->GetScout(size), 1 + (size + 1) / 2);
        EXPECT_EQ(city->GetRegeneration(size).Get(), 5 * size);
        EXPECT_EQ(city->GetResourceModifier(size).Get(), 5 * (size - 1));
        EXPECT_TRUE(city->GetGrowth(size).IsValid());
    }
    // The largest size has a growth cost of zero that is still valid, as the loop above checked. A
    // size outside the range gives an invalid cost instead, so the two can be told apart.
    EXPECT_TRUE(city->GetGrowth(5).IsZero());
    // Outside 1..5.
    for (int size : {0, 6, -1}) {
        EXPECT_EQ(city->GetScout(size), 0);
        EXPECT_EQ(city->GetRegeneration(size).Get(), 0);
        EXPECT_EQ(city->GetProtection(size), g_invalidNorvastId);
        EXPECT_FALSE(city->GetGrowth(size).IsValid());
        EXPECT_EQ(city->GetSize(size), nullptr);
    }

    // Look-up by category, and the neutral race's city information through the holder.
    const CGlobalObjectTable* races = Holder().GetRaces();
    EXPECT_EQ(races->FindRaceByCategory(LRaceCategory::L_HUMAN), human);
    EXPECT_EQ(races->FindRaceByCategory(LRaceCategory::L_DWARF), Race(kDwarf));
    // The category itself exists, but no sample race has it, so the look-up gives null.
    EXPECT_EQ(races->FindRaceByCategory(LRaceCategory::L_NEUTRAL_WOLF), nullptr);
    const TRaceType* neutral = Race(kNeutral);
    ASSERT_NE(neutral, nullptr);
    EXPECT_FALSE(neutral->IsPlayable());
    ASSERT_NE(neutral->GetCityInfo(), nullptr);
    // Compares pointers: the holder must hand out the race's own city information, not a copy.
    EXPECT_EQ(Holder().GetNeutralCityInfo(), neutral->GetCityInfo());
    EXPECT_EQ(Holder().GetNeutralCityInfo()->GetRaceId(), Id(kNeutral));
}

// Without a race of category L_NEUTRAL there is no neutral city information; without races at all
// neither.
TEST_F(RaceTypes, NeutralCityInfoNeedsTheNeutralRace) {
    m_world.Build();
    // Build has run but no race table is loaded yet, which is the case without any races.
    EXPECT_EQ(Holder().GetNeutralCityInfo(), nullptr);
    // RACE_TYPE holds the number of a category, so the number is looked up in the category table
    // by its text. Loading the races alone accepts the missing neutral category, because required
    // categories are looked for only after linking.
    SetRace(kNeutral, "RACE_TYPE", Value("LRace.dbf", "TEXT", "L_NEUTRAL_WOLF", "ID"));
    m_world.Build();
    ASSERT_EQ(LoadRaces(), "");
    EXPECT_EQ(Holder().GetNeutralCityInfo(), nullptr);
    // Any other race category of a race still answers through FindRaceByCategory.
    EXPECT_EQ(Holder().GetRaces()->FindRaceByCategory(LRaceCategory::L_NEUTRAL_WOLF), Race(kNeutral));
}

// The soldier and leader fields keep their non-empty identifiers in field order; a repeat within a
// group fails, a repeat of an empty field does not, and the same unit in both groups is no repeat.
TEST_F(RaceTypes, SoldierAndLeaderGroups) {
    // One set of changed fields for the dwarf race and what loading should make of it. An empty
    // soldiers list means that the soldiers are not compared in that case, not that the race has
    // none.
    struct Case {
        std::map<std::string, std::string> fields;
        std::vector<const char*> soldiers; // of the dwarf race, expected
        std::vector<const char*> leaders;
        const char* repeated; // the identifier of the duplicate message, or null
    };
    const char* e = "G000000000";
    // Empty fields leave no gap: with SOLDIER_2 and SOLDIER_4 emptied, fields 1, 3 and 5 become
    // soldiers 0, 1 and 2. In the same way LEADER_3 and LEADER_4 become leaders 1 and 2 when the
    // fields before them are empty. The lower-case g000uu0030 counts as a repeat of LEADER_1, and
    // the message gives it in upper case.
    const Case cases[] = {
        {{}, {"G000UU0033", "G000UU0035", "G000UU0036", "G000UU0037", "G017UU0001"}, {"G000UU0030"}, nullptr},
        {{{"SOLDIER_2", e}, {"SOLDIER_4", e}},
         {"G000UU0033", "G000UU0036", "G017UU0001"},
         {"G000UU0030"},
         nullptr},
        {{{"LEADER_1", e}, {"LEADER_2", "G000UU0030"}}, {}, {"G000UU0030"}, nullptr},
        {{{"LEADER_1", e}, {"LEADER_3", "G000UU0030"}, {"LEADER_4", "G000UU0031"}},
         {},
         {"G000UU0030", "G000UU0031"},
         nullptr},
        {{{"SOLDIER_3", "G000UU0033"}}, {}, {}, "G000UU0033"},
        {{{"LEADER_2", "g000uu0030"}}, {}, {}, "G000UU0030"},
        {{{"LEADER_2", "G000UU0033"}}, {}, {"G000UU0030", "G000UU0033"}, nullptr},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& [field, value] : c.fields)
            trace += field + "=" + value + " ";
        SCOPED_TRACE(trace);
        // Without this the fields changed by the previous case would still be in place, and a
        // repeat planted there would make the next load fail too.
        m_world.Reset();
        for (const auto& [field, value] : c.fields)
            SetRace(kDwarf, field, value);
        m_world.Build();
        std::string message = LoadRaces();
        if (c.repeated) {
            EXPECT_EQ(message, std::string("DB: Error duplicate record. id '") + c.repeated + "', table '" +
                                   m_world.TableName("Grace.dbf") + "'");
            // A failed load leaves no dwarf race to compare, so the case ends with its message.
            continue;
        }
        ASSERT_EQ(message, "");
        const TRaceType* dwarf = Race(kDwarf);
        ASSERT_NE(dwarf, nullptr);
        if (!c.soldiers.empty()) {
            ASSERT_EQ(dwarf->GetSoldiers().size(), c.soldiers.size());
            for (size_t i = 0; i < c.soldiers.size(); ++i)
                EXPECT_EQ(dwarf->GetSoldiers()[i], Id(c.soldiers[i]));
        }
        // The count is checked first because the loop below only looks at the expected leaders and
        // would miss an extra one.
        ASSERT_EQ(dwarf->GetLeaderCount(), static_cast<int>(c.leaders.size()));
        for (size_t i = 0; i < c.leaders.size(); ++i)
            EXPECT_EQ(dwarf->GetLeader(static_cast<int>(i) + 1), Id(c.leaders[i]));
        EXPECT_EQ(dwarf->GetLeader(static_cast<int>(c.leaders.size()) + 1), g_invalidNorvastId);
    }
}

TEST_F(RaceTypes, FindSoldierByBranchOrPredicate) {
    m_world.Build();
    ASSERT_EQ(LoadRaces(), "");
    const TRaceType* dwarf = Race(kDwarf);
    ASSERT_NE(dwarf, nullptr);
    // Without unit types the branches are unknown.
    EXPECT_EQ(dwarf->FindSoldier(LUnitBranch::L_ARCHER, Holder()), g_invalidNorvastId);
    // A soldier is only an identifier; its branch comes from the unit type of that identifier in
    // the holder. Once the units are loaded, the archer search that failed above finds its
    // soldier.
    Holder().Tables().Set(kSlotUnits, LoadUnitTypes(m_world.Globals().c_str(), m_world.Env(), Holder()));
    ASSERT_NE(Holder().GetUnits(), nullptr);
    EXPECT_EQ(dwarf->FindSoldier(LUnitBranch::L_FIGHTER, Holder()), Id("G000UU0033"));
    EXPECT_EQ(dwarf->FindSoldier(LUnitBranch::L_ARCHER, Holder()), Id("G000UU0035"));
    EXPECT_EQ(dwarf->FindSoldier(LUnitBranch::L_SIDESHOW, Holder()), Id("G017UU0001"));
    // Leaders and nobles are no soldiers of the race.
    EXPECT_EQ(dwarf->FindSoldier(LUnitBranch::L_HERO, Holder()), g_invalidNorvastId);
    // The number compared is the 17 of the G017 part, which sets this soldier apart from the four
    // whose identifiers begin with G000.
    EXPECT_EQ(dwarf->FindSoldier([](const CNorvastID& id) { return id.GetNumber() == 17; }),
              Id("G017UU0001"));
    // When the predicate accepts no soldier, the answer is the invalid identifier, the same as for
    // a branch the race lacks.
    EXPECT_EQ(dwarf->FindSoldier([](const CNorvastID&) { return false; }), g_invalidNorvastId);
    // The loaded data is not there: the global look-up answers nothing.
    EXPECT_EQ(dwarf->FindSoldier(LUnitBranch::L_FIGHTER), g_invalidNorvastId);
}

// A race without soldiers needs no branch; with soldiers, each branch must be there.
TEST_F(RaceTypes, BranchCheckOnlyForRacesWithSoldiers) {
    const char* e = "G000000000";
    // All five fields have to be emptied: a single soldier left would bring the branch check back,
    // and the other branches would be missing.
    for (const char* field : {"SOLDIER_1", "SOLDIER_2", "SOLDIER_3", "SOLDIER_4", "SOLDIER_5"})
        SetRace(kDwarf, field, e);
    // The whole load is needed because branches are checked while linking, which LoadRaces does
    // not do.
    GlobalLoadResult result = m_world.LoadAll();
    EXPECT_EQ(result.code, 0) << result.message.c_str();
}

// With names (A, male), (B, female), (C, male): the first of the wanted sex from `start` on, then
// from the beginning; a start outside the list gives the end.
TEST_F(RaceTypes, PickNameWrapsAround) {
    // The neutral race's own sample names go first, so that the three added below are the whole
    // list and have the indexes 0, 1 and 2.
    m_world.Remove("TLeader.dbf", {{"RACE_ID", kNeutral}});
    m_world.Add("TLeader.dbf", {{"RACE_ID", kNeutral}, {"SEX_M", "T"}, {"TEXT", "A"}});
    m_world.Add("TLeader.dbf", {{"RACE_ID", kNeutral}, {"SEX_M", "F"}, {"TEXT", "B"}});
    m_world.Add("TLeader.dbf", {{"RACE_ID", kNeutral}, {"SEX_M", "T"}, {"TEXT", "C"}});
    m_world.Build();
    ASSERT_EQ(LoadRaces(), "");
    const CRaceLeaderNames* list = Race(kNeutral)->GetLeaderNames();
    ASSERT_EQ(list->Count(), 3);
    struct Case {
        int start;
        bool male;
        int expected;
    };
    // From start 2 a female name is found by passing C, wrapping to A and stopping at B, so the
    // answer is 1. Start 3 equals the count and is already outside, so it gives 3 without
    // wrapping, and -1 gives 3 as well. As 3 is no valid index, a result has to be compared with
    // Count() before it is used.
    const Case cases[] = {{1, true, 2},  {2, false, 1}, {0, true, 0},  {0, false, 1}, {2, true, 2},
                          {1, false, 1}, {3, true, 3},  {-1, true, 3}, {3, false, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(list->PickName(c.start, c.male), c.expected) << c.start << (c.male ? " male" : " female");
    EXPECT_STREQ(list->GetName(list->PickName(1, true)), "C");
}

// Runs the limits on names and descriptions from both sides, each failing case next to one that
// just passes. A repeated description counts only within one race and one sex, since each such
// list is read for itself.
TEST_F(RaceTypes, LeaderNameLengthAndPlayerTextRepeats) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string message; // with %T for the table's name
    };
    const std::string thirty(30, 'n');
    // Names and descriptions are read with one query per race, and the messages quote that query,
    // so it also tells which race was at fault.
    const std::string filter = "UPPER(RACE_ID) = \"G000RR0001\"";
    const Case cases[] = {
        {"a name of 30 characters",
         [&] { m_world.Set("TLeader.dbf", "TEXT", "Aldric Venn", "TEXT", thirty); }, ""},
        {"a name of 31 characters",
         [&] { m_world.Set("TLeader.dbf", "TEXT", "Aldric Venn", "TEXT", thirty + "n"); },
         "DB: Name too long. Table '%T'. Query '" + filter + "'"},
        {"one male description twice for one race",
         [this] {
             m_world.Set("TPlayer.dbf", "TEXT_M", "A merchant prince of the coast", "TEXT_M",
                         "A captain of the harbour guard");
         },
         "DB: Error duplicate record. 'A captain of the harbour guard'. Table '%T', Query '" + filter + "'"},
        {"one male description for two races",
         [this] {
             m_world.Set("TPlayer.dbf", "TEXT_M", "A master of the deep forges", "TEXT_M",
                         "A captain of the harbour guard");
         },
         ""},
        {"a male and a female text alike",
         [this] {
             m_world.Set("TPlayer.dbf", "TEXT_F", "A captain of the harbour watch", "TEXT_F",
                         "A captain of the harbour guard");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_world.Reset();
        c.change();
        m_world.Build();
        std::string expected = c.message;
        // A message containing "Name" is about the leader names and gets that table's name; the
        // others get the player table's. The cases that expect success have an empty message
        // without a placeholder and stay as they are.
        if (size_t at = expected.find("%T"); at != std::string::npos)
            expected.replace(at, 2,
                             m_world.TableName(c.message.find("Name") != std::string::npos ? "TLeader.dbf"
                                                                                           : "TPlayer.dbf"));
        EXPECT_EQ(LoadRaces(), expected);
    }
    // A name of the longest length is held whole.
    m_world.Reset();
    // Reuses the 30-character case by its position, so that case has to stay first in the list.
    cases[0].change();
    m_world.Build();
    ASSERT_EQ(LoadRaces(), "");
    EXPECT_EQ(Race(kHuman)->GetLeaderNames()->GetName(0), thirty);
}

// Two faults in one race: the one met first is reported. A row is read city information, leader
// names, male then female player descriptions, then its own fields with the soldiers before the
// leaders; a race links its guardian, noble, leaders and soldiers, then the soldiers' branches,
// the city information (sizes in order) and the capital's protection; every race is linked before
// the required categories are looked for.
TEST_F(RaceTypes, TheFirstFaultInReadAndLinkOrderIsReported) {
    // Finds the row by the present text of a column, so a case that changes the same text twice
    // has to use the new text the second time.
    auto setRow = [this](const char* file, const char* key, const char* keyValue, const char* field,
                         const char* value) { m_world.Set(file, key, keyValue, field, value); };
    // A city information row is identified by race and size together, so both go into the key.
    auto setCityProtection = [this](const char* race, int size, const char* value) {
        m_world.Set("GCityInf.dbf", {{"RACE_ID", race}, {"SIZE", std::to_string(size)}},
                    {{"PROTECTION", value}});
    };
    auto dropCitySize = [this](const char* race, int size) {
        m_world.Remove("GCityInf.dbf", {{"RACE_ID", race}, {"SIZE", std::to_string(size)}});
    };
    const std::string dwarfQuery = "UPPER(RACE_ID) = \"G000RR0002\"";
    // Covers link faults of the human race only; a case about another race has to spell out its
    // message.
    const std::string link = "GLOBAL: Error linking 'G000RR0001' to '";
    // Each case plants two faults, and the message must be that of the one met first.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string message;
    };
    // The expected messages are built once, before the first Reset, so the table names in them
    // must stay the same across it. The two faults of a case carry different values or belong to
    // different tables, which lets the message show which of them was reported.
    const Case cases[] = {
        {"city information before leader names",
         [&] {
             // A missing size is reported with nothing but the city table's name, which cannot be
             // mistaken for the longer message about an empty leader name.
             dropCitySize(kDwarf, 3);
             setRow("TLeader.dbf", "TEXT", "Brokk Deephammer", "TEXT", "");
         },
         m_world.TableName("GCityInf.dbf")},
        {"leader names before player descriptions",
         [&] {
             // Both faults are empty texts of the same race, so only the table name in the message
             // tells them apart.
             setRow("TLeader.dbf", "TEXT", "Brokk Deephammer", "TEXT", "");
             setRow("TPlayer.dbf", "TEXT_M", "A master of the deep forges", "TEXT_M", "");
         },
         "DB: Error empty string. Table '" + m_world.TableName("TLeader.dbf") + "'. Query '" + dwarfQuery +
             "'"},
        {"every male description before the first female one",
         [&] {
             // The second change makes two male descriptions alike. That repeat is reported,
             // although a female text is empty as well, because the male list is read to its end
             // before the female one is begun.
             setRow("TPlayer.dbf", "TEXT_F", "A mistress of the deep forges", "TEXT_F", "");
             setRow("TPlayer.dbf", "TEXT_M", "A keeper of old grudges", "TEXT_M",
                    "A master of the deep forges");
         },
         "DB: Error duplicate record. 'A master of the deep forges'. Table '" +
             m_world.TableName("TPlayer.dbf") + "', Query '" + dwarfQuery + "'"},
        {"player descriptions before the race's own fields",
         [&] {
             setRow("TPlayer.dbf", "TEXT_F", "A mistress of the deep forges", "TEXT_F", "");
             SetRace(kDwarf, "REGEN_H", "101");
         },
         "DB: Error empty string. Table '" + m_world.TableName("TPlayer.dbf") + "'. Query '" + dwarfQuery +
             "'"},
        {"protection before guardian",
         [&] {
             // Neither text can be read as an identifier, so the load stops at the first such
             // field. The message names PROTECTION although GUARDIAN is just as unreadable. Its
             // query is the plain true value because the race table is read as a whole, not per
             // race.
             SetRace(kDwarf, "PROTECTION", "bad");
             SetRace(kDwarf, "GUARDIAN", "worse");
         },
         "DB: Invalid value 'bad' in field 'PROTECTION'.\n    Table is '" + m_world.TableName("Grace.dbf") +
             "'\n    Query is '.T.'"},
        {"soldiers before leaders",
         [&] {
             // Each group now repeats its own first identifier, 33 for the soldiers and 30 for the
             // leader, so the identifier in the message shows which group was read first.
             SetRace(kDwarf, "SOLDIER_3", "G000UU0033");
             SetRace(kDwarf, "LEADER_2", "G000UU0030");
         },
         "DB: Error duplicate record. id 'G000UU0033', table '" + m_world.TableName("Grace.dbf") + "'"},
        {"guardian before noble",
         [&] {
             // These identifiers are well formed, so reading accepts them, but no unit has them,
             // so they fail on linking. The fe one is always the fault expected first in the cases
             // that pair it with ff.
             SetRace(kHuman, "GUARDIAN", "G000UU00fe");
             SetRace(kHuman, "NOBLE", "G000UU00ff");
         },
         link + "G000UU00fe' in file 'Grace.dbf'"},
        {"noble before leaders",
         [&] {
             SetRace(kHuman, "NOBLE", "G000UU00fe");
             SetRace(kHuman, "LEADER_1", "G000UU00ff");
         },
         link + "G000UU00fe' in file 'Grace.dbf'"},
        {"leaders before soldiers",
         [&] {
             SetRace(kHuman, "LEADER_4", "G000UU00fe");
             SetRace(kHuman, "SOLDIER_1", "G000UU00ff");
         },
         link + "G000UU00fe' in file 'Grace.dbf'"},
        {"a soldier that is no unit type before the branches it lacks",
         [&] { SetRace(kHuman, "SOLDIER_5", "G000UU00ff"); }, link + "G000UU00ff' in file 'Grace.dbf'"},
        {"branches before city information",
         [&] {
             // An empty soldier field is not a link fault, so the load goes on to the branches and
             // finds that the race has lost its only L_SIDESHOW soldier.
             SetRace(kHuman, "SOLDIER_5", "G000000000");
             setCityProtection(kHuman, 1, "G000UM00ff");
         },
         "GLOBAL: Error missing unit branch 'L_SIDESHOW' for 'G000RR0001'"},
        {"city sizes in order",
         [&] {
             // Size 4 is changed before size 2, yet size 2 must be reported: the order of linking
             // decides, not the order in which the faults were planted.
             setCityProtection(kHuman, 4, "G000UM00fe");
             setCityProtection(kHuman, 2, "G000UM00fd");
         },
         "VillageInfo: Invalid protection 'G000UM00fd'"},
        {"city information before the capital's protection",
         [&] {
             // Both values are modifiers that do not exist; the message about the village shows
             // that the city information was linked before the race's own PROTECTION field was
             // looked at.
             setCityProtection(kHuman, 3, "G000UM00fe");
             SetRace(kHuman, "PROTECTION", "G000UM00ff");
         },
         "VillageInfo: Invalid protection 'G000UM00fe'"},
        {"every race linked before the categories are looked for",
         [&] {
             // Moving this race to another category leaves its old category without a race. If
             // categories were checked race by race, that would be reported before the link fault
             // of the neutral race, whose identifier comes later.
             SetRace("G000RR0004", "RACE_TYPE", Value("LRace.dbf", "TEXT", "L_NEUTRAL_WOLF", "ID"));
             SetRace(kNeutral, "NOBLE", "G000UU00ff");
         },
         "GLOBAL: Error linking 'G000RR0005' to 'G000UU00ff' in file 'Grace.dbf'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_world.Reset();
        c.change();
        GlobalLoadResult result = m_world.LoadAll();
        // A failed load gives the code -1 and its message, a passed one gives 0.
        EXPECT_EQ(result.code, -1);
        EXPECT_EQ(std::string(result.message.c_str()), c.message);
    }
}

// Only sizes 1 to 4 protect through a unit modifier; the size-5 protection is never checked.
TEST_F(RaceTypes, CityProtectionOfSizesOneToFour) {
    auto setProtection = [this](int size, const char* value) {
        m_world.Set("GCityInf.dbf", {{"RACE_ID", kHuman}, {"SIZE", std::to_string(size)}},
                    {{"PROTECTION", value}});
    };
    // This unknown modifier stays in place for the whole test, as Reset is not called. Every later
    // check therefore also shows that size 5 is left out.
    setProtection(5, "G000UM00ff");
    m_world.Build();
    ASSERT_EQ(LoadRaces(), "");
    const CVillageInfo* info = Race(kHuman)->GetCityInfo();
    SetModifiers({"G000UM0001", "G000UM0007"});
    // Passes although the size 5 modifier is not in the table, so sizes 1 to 4 of the human race
    // need no more than these two.
    EXPECT_EQ(TestWorld::Error([&] { info->Link(Holder()); }), "");
    // Without modifiers loaded there is nothing to check against.
    Holder().Tables().Set(kSlotModifiers, std::unique_ptr<CGlobalObjectTable>());
    // With the slot empty, linking skips the check instead of failing, and the same city
    // information can be linked a second time.
    EXPECT_EQ(TestWorld::Error([&] { info->Link(Holder()); }), "");

    setProtection(4, "G000UM00fe");
    m_world.Build();
    ASSERT_EQ(LoadRaces(), "");
    // The slot was emptied above and has to be filled again, because without modifiers linking
    // would let the unknown one at size 4 pass.
    SetModifiers({"G000UM0001", "G000UM0007"});
    EXPECT_EQ(TestWorld::Error([&] { Race(kHuman)->GetCityInfo()->Link(Holder()); }),
              "VillageInfo: Invalid protection 'G000UM00fe'");
    // The empty identifier is no modifier either.
    setProtection(4, "G000000000");
    m_world.Build();
    ASSERT_EQ(LoadRaces(), "");
    SetModifiers({"G000UM0001", "G000UM0007"});
    // Unlike a soldier or leader field, where the empty identifier is left out, a city protection
    // of size 1 to 4 has to name a modifier that exists.
    EXPECT_EQ(TestWorld::Error([&] { Race(kHuman)->GetCityInfo()->Link(Holder()); }),
              "VillageInfo: Invalid protection 'G000000000'");
}

TEST_F(RaceTypes, SubRaceTypes) {
    m_world.Build();
    ASSERT_EQ(TestWorld::Error([&] {
                  Holder().Tables().Set(kSlotSubRaces,
                                        LoadSubRaceTypes(Holder().Tables(), m_world.Globals().c_str(),
                                                         m_world.Env(), Holder()));
              }),
              "");
    const CGlobalObjectTable* subRaces = Holder().GetSubRaces();
    ASSERT_NE(subRaces, nullptr);
    EXPECT_EQ(subRaces->Size(), m_world.Table("GSubRace.dbf").rows.size());
    // One sub-race type of every category.
    for (const CSampleTable::Row& row : m_world.Table("LSubRace.dbf").rows) {
        // The first column of the category table is the number that Find expects, and the second
        // is the text shown when a category is missing.
        const LSubRaceCategory category = Holder().GetSubRaceCategoryTable()->Find(std::atoi(row[0].c_str()));
        bool found = false;
        // Goes through the whole table and looks for at least one match; several sub-races of one
        // category would pass too.
        for (const auto& pair : *subRaces)
            found |= static_cast<const TSubRaceType*>(pair.second)->GetCategory() == category;
        EXPECT_TRUE(found) << row[1];
    }
    const auto* custom = static_cast<const TSubRaceType*>(subRaces->Find(Id("G001RR0001")));
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->GetCategory() == LSubRaceCategory::L_CUSTOM);
    EXPECT_STREQ(custom->GetName(), "Freeholders");
}

// The whole load of the sample set fills the slots of these tables, and the look-ups that go
// through the loaded global data answer.
TEST_F(RaceTypes, WholeLoadAnswersThroughTheLoadedData) {
    GlobalLoadResult result = m_world.LoadAll();
    ASSERT_EQ(result.code, 0) << result.message.c_str();
    // From here on the test reads the loaded data through GlobalDataGet and not through the
    // fixture's holder, so it looks up the races itself instead of calling Race().
    const CGlobalData* holder = GlobalDataGet();
    ASSERT_NE(holder, nullptr);
    // Checks first that the slots are filled, with the slot number in the message.
    for (int slot :
         {kSlotBuildings, kSlotRaces, kSlotSubRaces, kSlotLords, kSlotLandmarks, kSlotTileVariations})
        EXPECT_FALSE(holder->Tables().IsEmpty(slot)) << slot;
    const CGlobalObjectTable* races = holder->GetRaces();
    const auto* neutral = static_cast<const TRaceType*>(races->Find(Id(kNeutral)));
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(holder->GetNeutralCityInfo(), neutral->GetCityInfo());
    EXPECT_EQ(holder->GetTileVariations()->Size(), m_world.Table("GTileDbi.dbf").rows.size());
    EXPECT_EQ(holder->GetTileVariations()->GetQuantity(0, LTerrainCategory::L_HU, LGroundCategory::L_FOREST),
              6);
    const auto* human = static_cast<const TRaceType*>(races->Find(Id(kHuman)));
    // Called without a holder, so the branches come from the loaded global data. The same call
    // gives the invalid identifier when that data is not loaded.
    EXPECT_EQ(human->FindSoldier(LUnitBranch::L_SIDESHOW), Id("G000UU0028"));
    // The human race does have leaders, but the search covers its soldiers alone, so a hero is not
    // found even with all units loaded.
    EXPECT_EQ(human->FindSoldier(LUnitBranch::L_HERO), g_invalidNorvastId);
}
