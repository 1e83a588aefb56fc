// Lords ("GLord.dbf" with "GBuiList.dbf", "GLeaUpg.dbf" and "GSpellR.dbf"), buildings
// ("GBuild.dbf") and landmarks ("GLmark.dbf") on the sample set: the lords' race-and-category check
// over every pair, the look-ups, the per-lord lists, the building classes and the landmark rows.
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/TBuildingType.h"
#include "GlobalData/TLandmark.h"
#include "GlobalData/TLordType.h"
#include "GlobalData/TRaceType.h"
#include "GlobalData/UnitTypeLoader.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

using kytest::Id;
using kytest::TestWorld;

namespace {

// Written in the same form that CCurrency::ToString gives in the tests below; the added research
// rows need a readable cost, but its amount is not checked.
const char* const kResearchCost = "G0010:R0000:Y0000:E0000:W0000";

// Every test gets its own fixture object and so its own m_world. A test first changes table rows,
// then calls Build, then loads through Fill or LoadAll. A test that runs several cases on one
// world calls Reset before each, so that the changes of one case do not reach the next.
class LordAndBuildingTypes : public ::testing::Test {
protected:
    void SetLord(const std::string& lord, const std::string& field, const std::string& value) {
        m_world.Set("GLord.dbf", "LORD_ID", lord, field, value);
    }
    // Finds the ID of the row whose TEXT is the given constant name, so that the cases can write a
    // category into "GLord.dbf" without fixing its number here.
    std::string Enum(const std::string& file, const std::string& text) {
        return m_world.Value(file, "TEXT", text, "ID");
    }
    template <class Load>
    std::string Fill(int slot, Load&& load) {
        // The loader runs inside the callable, so a failure comes back as message text, and the
        // empty text stands for success. The loaded table is an argument of Set: if the loader
        // throws, Set is not reached and the slot stays as it was.
        return TestWorld::Error([&] {
            Holder().Tables().Set(
                slot, load(Holder().Tables(), m_world.Globals().c_str(), m_world.Env(), Holder()));
        });
    }
    // Fills the lord slot alone. Reading the lords and checking their race and category pairs work
    // without the race slot, as the tests that call this straight after Build show.
    std::string LoadLords() { return Fill(kSlotLords, LoadLordTypes); }
    // One more row of a lord's building list, spell research or leader upgrades.
    void AddBuilding(const char* lord, const char* building) {
        m_world.Add("GBuiList.dbf", {{"LORD_ID", lord}, {"BUILD_ID", building}});
    }
    void AddResearch(const char* lord, const char* spell) {
        m_world.Add("GSpellR.dbf", {{"LORD_ID", lord}, {"SPELL_ID", spell}, {"RESEARCH", kResearchCost}});
    }
    void AddUpgrade(const char* lord, const char* modifier) {
        // The level 2 and the priority 60 lie inside the bounds that MinimumLevelAndPriorityBounds
        // checks, so an added row can fail only through its modifier: one the lord already has, or
        // one that does not exist.
        m_world.Add("GLeaUpg.dbf", {{"BELONGS_TO", lord},
                                    {"MODIF_ID", modifier},
                                    {"MIN_LEVEL", "2"},
                                    {"PRIORITY", "60"},
                                    {"NAME_TXT", "X017TA0065"},
                                    {"DESC_TXT", "X017TA0066"}});
    }
    const TLordType* Lord(const char* id) {
        const CGlobalObjectTable* lords = Holder().GetLords();
        // The cast is unchecked and relies on the lord slot holding only what LoadLordTypes made.
        // An empty slot gives null here instead of a call through a null table.
        return lords ? static_cast<const TLordType*>(lords->Find(Id(id))) : nullptr;
    }
    const TBuildingType* Building(const char* id) {
        const CGlobalObjectTable* buildings = Holder().GetBuildings();
        // Casts to the base class of the buildings only; a test that needs the unit upgrade class
        // asks for it with dynamic_cast on the result.
        return buildings ? static_cast<const TBuildingType*>(buildings->Find(Id(id))) : nullptr;
    }
    CGlobalData& Holder() { return m_world.Holder(); }

    TestWorld m_world;
};

} // namespace

// Two lords of one race and category fail the load wherever they stand in identifier order; the
// message names the first lord of the first such pair.
TEST_F(LordAndBuildingTypes, LordsOfOneRaceAndCategoryFailOverEveryPair) {
    const std::string human = "G000RR0001";
    const std::string warrior = Enum("LLord.dbf", "L_WARRIOR");
    const std::string mage = Enum("LLord.dbf", "L_MAGE");
    struct Case {
        const char* what;
        std::vector<std::tuple<const char*, std::string, std::string>> changes; // lord, race, category
        const char* named;                                                      // null: loads
    };
    // The name expected is that of the lower identifier of the clashing pair, not that of the
    // changed lord. In the two-pair case G000LR0009 becomes a human mage like G000LR0002, and
    // G000LR000b makes a second pair further on, so G000LR0002 is named. In the last case the
    // changed lord G000LR000a is itself the lower one of its pair, so its own name appears.
    const Case cases[] = {
        {"the sample set", {}, nullptr},
        {"neighbours: the human mage made a warrior", {{"G000LR0002", human, warrior}}, "G000LR0001"},
        {"far apart: the undead warrior made human", {{"G000LR000a", human, warrior}}, "G000LR0001"},
        {"far apart, the later lord first in the file", {{"G000LR000c", "G000RR0003", mage}}, "G000LR0008"},
        {"two pairs: the first in identifier order is named",
         {{"G000LR000b", "G000RR0002", warrior}, {"G000LR0009", human, mage}},
         "G000LR0002"},
        {"a neutral warrior meets nobody", {{"G000LR000a", "G000RR0005", warrior}}, nullptr},
        {"the undead warrior made a mage", {{"G000LR000a", "G000RR0004", mage}}, "G000LR000a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the changes would add up: the human warrior made in the second case would
        // still clash in the cases that follow, and G000LR0001 would be named again.
        m_world.Reset();
        for (const auto& [lord, race, category] : c.changes) {
            SetLord(lord, "RACE_ID", race);
            SetLord(lord, "CATEGORY", category);
        }
        // The case is picked by its text, which must stay word for word the same as in the table
        // above. If the two differ, the rows keep their file order and the case passes without
        // testing the reversal. The std::string makes this a comparison of characters, not of
        // pointers.
        if (std::string(c.what) == "far apart, the later lord first in the file") {
            // The row order of the file takes no part: identifier order decides.
            CSampleTable& lords = m_world.Table("GLord.dbf");
            std::reverse(lords.rows.begin(), lords.rows.end());
        }
        m_world.Build();
        // A null name becomes the empty text, which is what LoadLords returns after a load without
        // an error. The table is written as m_world.TableName gives it, not as the bare file name.
        std::string expected = c.named ? std::string("DB: Error duplicate record. id '") + c.named +
                                             "', table '" + m_world.TableName("GLord.dbf") + "'"
                                       : "";
        EXPECT_EQ(LoadLords(), expected);
    }
}

TEST_F(LordAndBuildingTypes, LordsAndTheirLists) {
    m_world.Build();
    // The races go in first because the look-ups by race category below find the race through the
    // holder. The look-ups by race identifier take no holder.
    ASSERT_EQ(Fill(kSlotRaces, LoadRaceTypes), "");
    ASSERT_EQ(LoadLords(), "");
    const CGlobalObjectTable* lords = Holder().GetLords();
    // Compared with the rows of the sample table, so the test still holds when lords are added to
    // the sample set.
    ASSERT_EQ(lords->Size(), m_world.Table("GLord.dbf").rows.size());

    const TLordType* magus = Lord("G000LR0002");
    ASSERT_NE(magus, nullptr);
    EXPECT_EQ(magus->GetRaceId(), Id("G000RR0001"));
    EXPECT_TRUE(magus->GetCategory() == LLordCategory::L_MAGE);
    EXPECT_STREQ(magus->GetName(), "Tide Magus");
    EXPECT_STREQ(magus->GetDescription(), "Reads the tides and bends the storms.");
    EXPECT_STREQ(magus->GetPicture(), "LHUMAG");

    // Look-ups by race category (through the given holder's races) and by race identifier.
    EXPECT_EQ(lords->FindLordByRaceAndCategory(LRaceCategory::L_HUMAN, LLordCategory::L_MAGE, Holder()),
              magus);
    // The undead warrior stands late in the table, so this look-up has to pass over lords of other
    // races and categories.
    EXPECT_EQ(lords->FindLordByRaceAndCategory(LRaceCategory::L_UNDEAD, LLordCategory::L_WARRIOR, Holder()),
              Lord("G000LR000a"));
    EXPECT_EQ(lords->FindLordByRaceAndCategory(LRaceCategory::L_NEUTRAL, LLordCategory::L_WARRIOR, Holder()),
              nullptr);
    // This overload compares the race identifier directly, so it is called without a holder.
    EXPECT_EQ(lords->FindLordByRaceAndCategory(Id("G000RR0002"), LLordCategory::L_DIPLOMAT),
              Lord("G000LR0006"));
    EXPECT_EQ(lords->FindLordByRaceAndCategory(Id("G000RR0005"), LLordCategory::L_DIPLOMAT), nullptr);
    // The global look-up needs the loaded data.
    EXPECT_EQ(lords->FindLordByRaceAndCategory(LRaceCategory::L_HUMAN, LLordCategory::L_MAGE), nullptr);

    // Buildings: the warrior may not build the magic tower, the mage may.
    const TLordType* warden = Lord("G000LR0001");
    ASSERT_NE(warden, nullptr);
    // G000BB0003 is asked of both lords, so the answer has to come from each lord's own rows in
    // "GBuiList.dbf" and not from the building.
    EXPECT_FALSE(warden->CanBuild(Id("G000BB0003")));
    EXPECT_TRUE(magus->CanBuild(Id("G000BB0003")));
    EXPECT_FALSE(magus->CanBuild(Id("G000BB000b")));
    // Walked in identifier order whatever the row order.
    CNorvastID previous;
    // The first step compares with a default-made identifier, which has to sort before every real
    // one. Less-than rather than less-or-equal also rules out a building listed twice. The loop
    // would pass on an empty list, but the CanBuild check above has shown that the list has
    // entries.
    for (const CNorvastID& building : *magus->GetBuildList()) {
        EXPECT_LT(previous, building);
        previous = building;
    }

    // Leader upgrades in table order, found by modifier.
    const CLordLeaderUpg* upgrades = warden->GetLeaderUpgrades();
    ASSERT_NE(upgrades, nullptr);
    ASSERT_EQ(upgrades->Size(), 3u);
    // Only the first entry is checked for the order; the other checks go through Find, which does
    // not depend on the position.
    EXPECT_EQ(upgrades->begin()->modifier, Id("G000UM0001"));
    const LeaderUpgrade* keen = upgrades->Find(Id("G000UM0005"));
    ASSERT_NE(keen, nullptr);
    EXPECT_EQ(keen->minLevel, 3);
    EXPECT_EQ(keen->priority, 80);
    EXPECT_STREQ(keen->name.GetText(), "Keen Blade");
    // A modifier that is not among this lord's three upgrades gives null, so callers have to test
    // the result of Find before they use it.
    EXPECT_EQ(upgrades->Find(Id("G000UM0002")), nullptr);

    // Spell research in table order, found by spell.
    const CLordSpellResearch* research = magus->GetSpellResearch();
    ASSERT_NE(research, nullptr);
    EXPECT_EQ(research->Size(), 6u);
    // Find hands out a pointer to the cost and uses null for a spell the lord cannot research;
    // Contains answers the same question without the cost.
    const CCurrency* cost = research->Find(Id("G000SS0003"));
    ASSERT_NE(cost, nullptr);
    // ToString writes into a buffer of the caller, which must have kTextSize characters, and
    // returns text that can be compared at once.
    char text[CCurrency::kTextSize];
    EXPECT_STREQ(cost->ToString(text), "G0080:R0000:Y0000:E0000:W0016");
    EXPECT_EQ(research->Find(Id("G000SS0002")), nullptr);
    EXPECT_TRUE(research->Contains(Id("G000SS0001")));
}

// A lord without rows in the per-lord tables has empty lists; one spell or one building for two
// lords is allowed.
TEST_F(LordAndBuildingTypes, PerLordListsMayBeEmptyOrShared) {
    // All rows of the lord go from the three tables before the load, so the sizes of 0 further
    // down come from missing rows and not from a skipped list.
    m_world.Remove("GSpellR.dbf", {{"LORD_ID", "G000LR0003"}});
    m_world.Remove("GLeaUpg.dbf", {{"BELONGS_TO", "G000LR0003"}});
    m_world.Remove("GBuiList.dbf", {{"LORD_ID", "G000LR0003"}});
    // The human warrior also researches a dwarf spell and may build a dwarf building.
    m_world.Add("GSpellR.dbf",
                {{"LORD_ID", "G000LR0001"}, {"SPELL_ID", "G000SS0002"}, {"RESEARCH", kResearchCost}});
    m_world.Add("GBuiList.dbf", {{"LORD_ID", "G000LR0001"}, {"BUILD_ID", "G000BB000a"}});
    // LoadAll is used here instead of LoadLords because it also links the lists, so code 0 shows
    // that the shared spell and building are accepted in that step too. It also fills the global
    // data that GlobalDataGet returns.
    GlobalLoadResult result = m_world.LoadAll();
    ASSERT_EQ(result.code, 0) << result.message.c_str();
    const CGlobalObjectTable* lords = GlobalDataGet()->GetLords();
    const auto* envoy = static_cast<const TLordType*>(lords->Find(Id("G000LR0003")));
    ASSERT_NE(envoy, nullptr);
    // The getters are dereferenced without a null check: a lord without rows is expected to hand
    // out an empty list object, not a null pointer.
    EXPECT_EQ(envoy->GetSpellResearch()->Size(), 0u);
    EXPECT_EQ(envoy->GetLeaderUpgrades()->Size(), 0u);
    EXPECT_EQ(envoy->GetBuildList()->Size(), 0u);
    const auto* warden = static_cast<const TLordType*>(lords->Find(Id("G000LR0001")));
    EXPECT_TRUE(warden->GetSpellResearch()->Contains(Id("G000SS0002")));
    EXPECT_TRUE(warden->CanBuild(Id("G000BB000a")));
    // With the data loaded, the global look-up answers too.
    EXPECT_EQ(lords->FindLordByRaceAndCategory(LRaceCategory::L_HUMAN, LLordCategory::L_WARRIOR), warden);
}

// A lord reads its building list, then its spell research, then its leader upgrades, and links the
// building list, then the leader upgrades, then the spell research: with faults in several lists,
// the list met first is reported.
TEST_F(LordAndBuildingTypes, PerLordListsReadAndLinkInOrder) {
    struct Case {
        const char* what;
        bool buildings; // a fault in "GBuiList.dbf"
        bool upgrades;  // in "GLeaUpg.dbf"
        bool research;  // in "GSpellR.dbf"
        std::string message;
    };
    const char* lord = "G000LR0001";
    // Builds the message for an identifier that the lord has twice in one table. The rows added
    // below repeat identifiers that the sample set already gives this lord.
    auto twice = [&](const char* file, const char* id) {
        return "DB: Error duplicate record. id '" + std::string(id) + "', table '" + m_world.TableName(file) +
               "'";
    };
    // A linking message names the lord, the identifier that was not found and the bare file name,
    // unlike the duplicate message, which uses m_world.TableName.
    auto unknown = [&](const char* id, const char* file) {
        return "GLOBAL: Error linking '" + std::string(lord) + "' to '" + id + "' in file '" + file + "'";
    };
    // Each case drops the fault that was reported before it, so the next list in reading order
    // comes to light. With faults in both the spell research and the leader upgrades,
    // "GSpellR.dbf" is named, which shows that it is read before "GLeaUpg.dbf".
    const Case reading[] = {
        {"building list first", true, true, true, twice("GBuiList.dbf", "G000BB0001")},
        {"spell research next", false, true, true, twice("GSpellR.dbf", "G000SS0001")},
        {"leader upgrades last", false, true, false, twice("GLeaUpg.dbf", "G000UM0001")},
    };
    for (const Case& c : reading) {
        SCOPED_TRACE(c.what);
        m_world.Reset();
        // The three calls write to different tables, so their order here has no part in which
        // fault is reported; only the order in which the lord reads its lists decides.
        if (c.buildings) AddBuilding(lord, "G000BB0001");
        if (c.research) AddResearch(lord, "G000SS0001");
        if (c.upgrades) AddUpgrade(lord, "G000UM0001");
        m_world.Build();
        EXPECT_EQ(LoadLords(), c.message);
    }
    // The second case has the same two faults as the second reading case but expects the other
    // file: linking takes the leader upgrades before the spell research. A change that makes both
    // orders alike breaks one of the two loops.
    const Case linking[] = {
        {"building list first", true, true, true, unknown("G000BB00ff", "GBuiList.dbf")},
        {"leader upgrades next", false, true, true, unknown("G000UM00ff", "GLeaUpg.dbf")},
        {"spell research last", false, false, true, unknown("G000SS00ff", "GSpellR.dbf")},
    };
    for (const Case& c : linking) {
        SCOPED_TRACE(c.what);
        m_world.Reset();
        if (c.buildings) AddBuilding(lord, "G000BB00ff");
        if (c.research) AddResearch(lord, "G000SS00ff");
        if (c.upgrades) AddUpgrade(lord, "G000UM00ff");
        // Identifiers ending in ff are well formed and pass the reading step; they fail only when
        // they are looked up in the other tables. That needs a full load, since LoadLords fills
        // one slot and links nothing.
        GlobalLoadResult result = m_world.LoadAll();
        EXPECT_EQ(result.code, -1);
        EXPECT_EQ(std::string(result.message.c_str()), c.message);
    }
}

TEST_F(LordAndBuildingTypes, MinimumLevelAndPriorityBounds) {
    struct Case {
        const char* field;
        const char* value;
        const char* bounds; // null: loads
    };
    // Both ranges include their ends. Each field is tried at its lowest and highest value and one
    // step outside: 1 and 99 load for the level while 0 and 100 fail, and 0 and 99 load for the
    // priority while -1 and 100 fail.
    const Case cases[] = {
        {"MIN_LEVEL", "1", nullptr},      {"MIN_LEVEL", "99", nullptr},   {"MIN_LEVEL", "0", "[+1:+99]"},
        {"MIN_LEVEL", "100", "[+1:+99]"}, {"PRIORITY", "0", nullptr},     {"PRIORITY", "99", nullptr},
        {"PRIORITY", "100", "[+0:+99]"},  {"PRIORITY", "-1", "[+0:+99]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value);
        m_world.Reset();
        CSampleTable& upgrades = m_world.Table("GLeaUpg.dbf");
        // Changes the first row of the table by column position, whichever lord owns it. The name
        // in c.field must be a column of the table, since the position is used directly as an
        // index.
        upgrades.rows[0][static_cast<size_t>(upgrades.FieldIndex(c.field))] = c.value;
        m_world.Build();
        // For MIN_LEVEL set to 100 the text reads: Value '100' from 'MIN_LEVEL' is out of bound
        // [+1:+99]. The value is quoted as it stands in the row, while the bounds carry their
        // sign.
        std::string expected = c.bounds ? std::string("DB: Value '") + c.value + "' from '" + c.field +
                                              "' is out of bound " + c.bounds + ". Table '" +
                                              m_world.TableName("GLeaUpg.dbf") + "'"
                                        : "";
        EXPECT_EQ(LoadLords(), expected);
    }
}

TEST_F(LordAndBuildingTypes, BuildingClassesAndFields) {
    // Sets the level that the yard check below expects, so that the 5 is known to come from this
    // row.
    m_world.Set("GBuild.dbf", "BUILD_ID", "G000BB0004", "LEVEL", "5");
    // Written in small letters on purpose for the picture check below, which expects "ABC": the
    // picture name is turned into capitals on loading.
    m_world.Set("GBuild.dbf", "BUILD_ID", "G000BB0001", "PIC_1", "abc");
    m_world.Build();
    ASSERT_EQ(Fill(kSlotBuildings, LoadBuildingTypes), "");
    const CGlobalObjectTable* buildings = Holder().GetBuildings();
    ASSERT_EQ(buildings->Size(), m_world.Table("GBuild.dbf").rows.size());

    const TBuildingType* guild = Building("G000BB0001");
    ASSERT_NE(guild, nullptr);
    // A building that upgrades no units is loaded as plain TBuildingType, so the cast to the unit
    // upgrade class has to give null.
    EXPECT_EQ(dynamic_cast<const TBuildingUnitUpgType*>(guild), nullptr);
    EXPECT_TRUE(guild->GetCategory() == LBuildingCategory::L_GUILD);
    EXPECT_STREQ(guild->GetPicture(), "ABC");
    EXPECT_STREQ(guild->GetName(), "Guildhall of Tides");
    // A building that needs no other one answers the empty identifier, and LinkAll below must
    // accept it without a look-up failure.
    EXPECT_EQ(guild->GetRequired(), g_emptyNorvastId);
    char text[CCurrency::kTextSize];
    EXPECT_STREQ(guild->GetCost().ToString(text), "G0300:R0000:Y0000:E0000:W0000");
    EXPECT_EQ(guild->GetFrame1(), 1);
    EXPECT_EQ(guild->GetPosX(), 40);
    EXPECT_EQ(guild->GetPosCy(), 72);
    EXPECT_EQ(guild->GetDepth(), 10);

    // The loader picks the class of the object by the row: this building has the category L_UNIT
    // and carries the branch and the level that the upgrade class adds.
    const auto* yard = dynamic_cast<const TBuildingUnitUpgType*>(Building("G000BB0004"));
    ASSERT_NE(yard, nullptr);
    EXPECT_TRUE(yard->GetCategory() == LBuildingCategory::L_UNIT);
    EXPECT_TRUE(yard->GetBranch() == LUnitBranch::L_FIGHTER);
    EXPECT_EQ(yard->GetLevel(), 5);
    const TBuildingType* hall = Building("G000BB0005");
    EXPECT_EQ(hall->GetRequired(), Id("G000BB0004"));

    // Links: the empty requirement and another building pass.
    EXPECT_EQ(TestWorld::Error([&] { buildings->LinkAll(Holder()); }), "");

    // The unit type that the building upgrades to, once the unit types are there.
    EXPECT_EQ(yard->FindUnitType(Holder()), nullptr);
    // The same yard gave null just above and is not loaded again, so FindUnitType has to look in
    // the holder's unit slot at the time of the call. This load does not go through Fill, so an
    // error here ends the test instead of becoming text to compare.
    Holder().Tables().Set(kSlotUnits, LoadUnitTypes(m_world.Globals().c_str(), m_world.Env(), Holder()));
    const IUsUnit* upgraded = yard->FindUnitType(Holder());
    ASSERT_NE(upgraded, nullptr);
    EXPECT_EQ(upgraded->GetId(), Id("G000UU0021"));
    EXPECT_EQ(hall->FindUnitType(Holder())->GetId(), Id("G000UU0022"));
    // A hiring building is no upgrade building; the guild upgrades nothing.
    EXPECT_EQ(Building("G000BB0021")->FindUnitType(Holder()), nullptr);
    EXPECT_EQ(guild->FindUnitType(Holder()), nullptr);
    // The call without a holder turns to the global data, which this test never loads, so it gives
    // null even though m_world's own holder now has the unit type.
    EXPECT_EQ(yard->FindUnitType(), nullptr);
}

// A landmark identifier seen twice keeps its first row; the size limits.
TEST_F(LordAndBuildingTypes, LandmarkRows) {
    // The copy has the same identifier but the size 4:4, so the size read back tells which of the
    // two rows was kept.
    m_world.AddCopy("GLmark.dbf", {{"LMARK_ID", "G000MM0001"}}, {{"CX", "4"}, {"CY", "4"}});
    m_world.Build();
    ASSERT_EQ(Fill(kSlotLandmarks, LoadLandmarks), "");
    const CGlobalObjectTable* landmarks = Holder().GetLandmarks();
    // One less than the number of rows, because the repeated row adds no landmark. Unlike a
    // repeated entry in a lord's lists, it does not fail the load.
    ASSERT_EQ(landmarks->Size(), m_world.Table("GLmark.dbf").rows.size() - 1);
    const auto* stones = static_cast<const TLandmark*>(landmarks->Find(Id("G000MM0001")));
    ASSERT_NE(stones, nullptr);
    // The first row says 2 and the added copy says 4, so 2 shows that the later row did not
    // overwrite the first.
    EXPECT_EQ(stones->GetCx(), 2);
    EXPECT_EQ(stones->GetCy(), 2);
    EXPECT_FALSE(stones->IsMountain());
    EXPECT_TRUE(stones->GetCategory() == LLandmarkCategory::L_STRUCTURE);
    EXPECT_STREQ(stones->GetName(), "Standing Stones");
    const auto* massif = static_cast<const TLandmark*>(landmarks->Find(Id("G000MM000a")));
    ASSERT_NE(massif, nullptr);
    EXPECT_TRUE(massif->IsMountain());
    EXPECT_EQ(massif->GetCx(), 5);

    struct Case {
        const char* cx;
        const char* cy;
        bool loads;
    };
    // Loading needs a square size with sides from 1 to 10. The pairs 11:11, 0:0 and -1:-1 are
    // square but out of range; 2:3 is in range but not square.
    for (const Case& c : {Case{"10", "10", true}, Case{"1", "1", true}, Case{"11", "11", false},
                          Case{"0", "0", false}, Case{"2", "3", false}, Case{"-1", "-1", false}}) {
        SCOPED_TRACE(std::string(c.cx) + ":" + c.cy);
        // Also drops the copied row added at the start of the test, so each size is tried on the
        // plain sample set.
        m_world.Reset();
        m_world.Set("GLmark.dbf", "LMARK_ID", "G000MM0002", "CX", c.cx);
        m_world.Set("GLmark.dbf", "LMARK_ID", "G000MM0002", "CY", c.cy);
        m_world.Build();
        // The message shows both sides as width and height, such as '2:3', even when only their
        // difference is at fault, and names the landmark by its identifier.
        EXPECT_EQ(Fill(kSlotLandmarks, LoadLandmarks), c.loads
                                                           ? ""
                                                           : std::string("Landmark: Invalid size '") + c.cx +
                                                                 ":" + c.cy + "'. Landmark 'G000MM0002'");
    }
}

// A lord identifier that is the invalid identifier has no rows to own.
TEST_F(LordAndBuildingTypes, PerLordListsRefuseTheInvalidLord) {
    m_world.Build();
    // The list is made directly, without loading any lord, so the refusal has to come from the
    // constructor of the list itself.
    EXPECT_EQ(TestWorld::Error([&] {
                  CLordBuildingList list(g_invalidNorvastId, m_world.Globals().c_str(), m_world.Env());
              }),
              "DB: Error invalid parent. id 'INVALID-ID', table 'GBuiList.dbf'");
    // The spell research refuses the same owner in the same words; only the table named in the
    // message differs.
    EXPECT_EQ(TestWorld::Error([&] {
                  CLordSpellResearch research(g_invalidNorvastId, m_world.Globals().c_str(), m_world.Env());
              }),
              "DB: Error invalid parent. id 'INVALID-ID', table 'GSpellR.dbf'");
}
