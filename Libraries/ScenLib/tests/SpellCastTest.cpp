// The players' spell and wand casts: what the cast visitors record, count and erase, the lists
// through the file, the tables and a message, and the stored lists a load refuses.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/SpellVisitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scentest;

namespace {

// Turns a list into one line per entry, "player origin turn", in list order. Comparing two such
// lists therefore checks the number of entries and their order as well as their values, and a
// mismatch prints as readable text.
std::vector<std::string> CastTexts(const CNorSpellCast::Entries& entries) {
    std::vector<std::string> result;
    for (const CSpellCastEntry& e : entries)
        result.push_back(Text(e.player) + " " + Text(e.origin) + " " + std::to_string(e.turnStop.Get()));
    return result;
}

// The object world with a casts object and one item whose id serves as the wand. A spell cast's
// origin is the global id of a spell, while a wand cast's origin is the id of an item that lies in
// the map, so the item has to be added before a test can record a wand cast.
class SpellCasts : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
        // The quest log has no table: it would not come back from the tables.
        m_map.EraseObject(GetQuestLogId(m_map.GetId()));
        // The visitors refuse every cast while the map has no casts object, so it has to be in
        // place before a test body runs. A failed assertion in SetUp makes gtest skip the body.
        ASSERT_TRUE(m_map.InsertObject(new CNorSpellCast(GetSpellCastId(m_map.GetId()))));
        m_wand = AddTestItem(m_map, sample::kScroll);
        ASSERT_TRUE(m_map.RebuildIdCounters());
    }
    // Looks the object up on each call and dereferences the result unchecked. It may be used only
    // while the casts object is in the map: a test that erases the object must not call it
    // afterwards.
    CNorSpellCast& Casts() { return *GetSpellCast(&m_map); }

    CNorvastScenarioMap m_map{ScenarioId()};
    CNorvastID m_human = PlayerIdsOf(kHumanPlayer).player;
    CNorvastID m_dwarf = PlayerIdsOf(kDwarfPlayer).player;
    CNorvastID m_spell = Gid(sample::kAttackSpell);
    CNorvastID m_wand;
    kytest::TempDir m_dir;
};

} // namespace

// Each refused spell case differs from the allowed one in a single argument, so the refusal can
// only come from that argument. The refused ids include both the wrong kind of object and the
// right kind with nothing behind it.
TEST_F(SpellCasts, TheVisitorsCheckEveryIdAndChangeNothingInModeZero) {
    const CNorvastID missingPlayer = PlayerIdsOf(9).player;
    const CNorvastID missingItem = ObjectId(kIdTypeItem, 99);
    struct Case {
        const char* what;
        // Takes the mode as its argument, so that the same call can be run as a check and then as
        // a real change.
        std::function<bool(int)> run;
        bool allowed;
    };
    // Turn 1000 is refused here and -1 is accepted. Together with the 999 that a later test
    // records and the -2 that a load refuses, this fixes the range of a turn at -1 to 999.
    const std::vector<Case> cases = {
        {"spell: a missing player",
         [&](int m) { return VisitorAddSpellCast(missingPlayer, m_spell, 3, &m_map, m); }, false},
        {"spell: a unit id as player",
         [&](int m) { return VisitorAddSpellCast(ObjectId(kIdTypeUnit, 1), m_spell, 3, &m_map, m); }, false},
        {"spell: an item type as spell",
         [&](int m) { return VisitorAddSpellCast(m_human, Gid(sample::kScroll), 3, &m_map, m); }, false},
        {"spell: an unknown spell",
         [&](int m) { return VisitorAddSpellCast(m_human, Gid("G000SS00ff"), 3, &m_map, m); }, false},
        {"spell: a turn no record holds",
         [&](int m) { return VisitorAddSpellCast(m_human, m_spell, 1000, &m_map, m); }, false},
        {"spell: allowed", [&](int m) { return VisitorAddSpellCast(m_human, m_spell, 3, &m_map, m); }, true},
        {"wand: a missing item",
         [&](int m) { return VisitorAddWandCast(m_human, missingItem, 3, &m_map, m); }, false},
        {"wand: a player as item", [&](int m) { return VisitorAddWandCast(m_human, m_dwarf, 3, &m_map, m); },
         false},
        {"wand: a missing player",
         [&](int m) { return VisitorAddWandCast(missingPlayer, m_wand, 3, &m_map, m); }, false},
        {"wand: allowed", [&](int m) { return VisitorAddWandCast(m_human, m_wand, -1, &m_map, m); }, true},
        {"delete: a missing player", [&](int m) { return VisitorDelCast(missingPlayer, 5, &m_map, m); },
         false},
        {"delete: an item as player", [&](int m) { return VisitorDelCast(m_wand, 5, &m_map, m); }, false},
        {"delete: allowed", [&](int m) { return VisitorDelCast(m_human, 5, &m_map, m); }, true},
    };
    // A refused call is repeated in apply mode, because it must leave the map alone there too. The
    // allowed calls stay in check mode: applying one would add or delete entries and break the
    // comparison around the loop.
    ExpectNothingChanges(m_map, m_dir / "scenario.sg", [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(c.run(kVisitorCheck), c.allowed);
            if (!c.allowed) {
                EXPECT_FALSE(c.run(kVisitorApply));
            }
        }
    });
    // The allowed cases passed their check as well, so an empty list shows that a check alone
    // records nothing.
    EXPECT_TRUE(Casts().GetSpellCasts().empty());
    EXPECT_TRUE(Casts().GetWandCasts().empty());
    // Without the casts object nothing is allowed.
    m_map.EraseObject(GetSpellCastId(m_map.GetId()));
    // These are the arguments of the allowed spell case above, so the erased object is the only
    // reason left for a refusal.
    EXPECT_FALSE(VisitorAddSpellCast(m_human, m_spell, 3, &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorAddWandCast(m_human, m_wand, 3, &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorDelCast(m_human, 3, &m_map, kVisitorCheck));
}

// A deletion takes one player's entries whose turn is at or below the given turn, from both lists
// and whatever the origin. The turns below lie on and beside the limits 5 and 10 to show that the
// limit itself is included.
TEST_F(SpellCasts, CountsAndDeletionByPlayerAndTurn) {
    const CNorvastID other = Gid(sample::kBoostSpell);
    for (int32_t turn : {3, 5, 6, 10, 11})
        ASSERT_TRUE(VisitorAddSpellCast(m_human, m_spell, turn, &m_map, kVisitorApply));
    // The dwarf's turns, 1 here and 4 for the wand, lie below both limits. They would vanish if
    // the deletion ignored the player.
    ASSERT_TRUE(VisitorAddSpellCast(m_dwarf, m_spell, 1, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorAddSpellCast(m_human, other, 2, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorAddWandCast(m_human, m_wand, 10, &m_map, kVisitorApply));
    // The same player and wand with another turn makes a second entry and does not replace the
    // first, hence the count of 2 below.
    ASSERT_TRUE(VisitorAddWandCast(m_human, m_wand, 12, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorAddWandCast(m_dwarf, m_wand, 4, &m_map, kVisitorApply));
    EXPECT_EQ(Casts().CountSpellCasts(m_human, m_spell), 5);
    EXPECT_EQ(Casts().CountSpellCasts(m_dwarf, m_spell), 1);
    // The human has wand casts with this id, but the spell count looks only at the spell list and
    // gives 0. The wand count treats a spell id the same way.
    EXPECT_EQ(Casts().CountSpellCasts(m_human, m_wand), 0);
    EXPECT_EQ(Casts().CountWandCasts(m_human, m_wand), 2);
    EXPECT_EQ(Casts().CountWandCasts(m_human, m_spell), 0);

    // Of the turns 3, 5, 6, 10 and 11 the first two go, which leaves 3 casts of this spell. The
    // cast of the other spell at turn 2 goes too.
    ASSERT_TRUE(VisitorDelCast(m_human, 5, &m_map, kVisitorApply));
    EXPECT_EQ(Casts().CountSpellCasts(m_human, m_spell), 3);
    // Now 6 and 10 go from the spell list and 10 from the wand list. Turn 11 and turn 12 are left
    // for the human.
    ASSERT_TRUE(VisitorDelCast(m_human, 10, &m_map, kVisitorApply));
    const std::string h = Text(m_human) + " ";
    const std::string d = Text(m_dwarf) + " ";
    EXPECT_EQ(CastTexts(Casts().GetSpellCasts()),
              (std::vector<std::string>{h + Text(m_spell) + " 11", d + Text(m_spell) + " 1"}));
    EXPECT_EQ(CastTexts(Casts().GetWandCasts()),
              (std::vector<std::string>{h + Text(m_wand) + " 12", d + Text(m_wand) + " 4"}));
}

TEST_F(SpellCasts, TheFileTheTablesAndAMessageGiveTheSameLists) {
    // The turns 7, -1 and 999 include both ends of the accepted range, so a store that lost the
    // sign or a digit would show.
    ASSERT_TRUE(VisitorAddSpellCast(m_human, m_spell, 7, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorAddSpellCast(m_dwarf, m_spell, -1, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorAddWandCast(m_dwarf, m_wand, 999, &m_map, kVisitorApply));
    const auto spells = CastTexts(Casts().GetSpellCasts());
    const auto wands = CastTexts(Casts().GetWandCasts());

    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, m_dir / "1.sg", &errors)) << errors;
    CNorvastScenarioMap fromFile(ScenarioId());
    ASSERT_TRUE(LoadMap(fromFile, m_dir / "1.sg", &errors)) << errors;
    EXPECT_TRUE(fromFile.RebuildIdCounters());
    ASSERT_TRUE(GetSpellCast(&fromFile));
    EXPECT_EQ(CastTexts(GetSpellCast(&fromFile)->GetSpellCasts()), spells);
    EXPECT_EQ(CastTexts(GetSpellCast(&fromFile)->GetWandCasts()), wands);
    // The map read from the file is the reference for the two other ways, so all three are
    // compared record by record.
    const auto records = ObjectRecords(fromFile);

    CreateTestTables(m_dir.Path());
    ASSERT_TRUE(SaveMapToTables(fromFile, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(TableRows(m_dir / "SCSpell.dbf", {"PLAYER_ID", "ORIGIN", "TURN_STOP"}),
              (std::vector<std::string>{
                  "PLAYER_ID=" + Text(m_human) + "|ORIGIN=" + Text(m_spell) + "|TURN_STOP=7",
                  "PLAYER_ID=" + Text(m_dwarf) + "|ORIGIN=" + Text(m_spell) + "|TURN_STOP=-1"}));
    EXPECT_EQ(TableRows(m_dir / "SCWand.dbf", {"ORIGIN"}).size(), 1u);
    CNorvastScenarioMap fromTables(ScenarioId());
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    EXPECT_TRUE(fromTables.RebuildIdCounters());
    EXPECT_EQ(ObjectRecords(fromTables), records);

    const std::unique_ptr<CNorvastScenarioMap> fromMessage = ThroughMessage(fromFile);
    ASSERT_TRUE(fromMessage);
    EXPECT_EQ(ObjectRecords(*fromMessage), records);

    // Empty lists write no records, and reading them empties lists that held entries.
    CTestVisitor visitor(&m_map);
    // No entry can have a turn above 999, so deleting up to 999 clears a player's casts: the
    // human's 7, and the dwarf's -1 and 999.
    ASSERT_TRUE(Casts().DeleteCasts(visitor, m_human, 999));
    ASSERT_TRUE(Casts().DeleteCasts(visitor, m_dwarf, 999));
    ASSERT_TRUE(SaveMap(m_map, m_dir / "2.sg", &errors)) << errors;
    CNorvastScenarioMap emptied(ScenarioId());
    ASSERT_TRUE(LoadMap(emptied, m_dir / "2.sg", &errors)) << errors;
    // The casts object is still stored when both its lists are empty, and it comes back as a valid
    // object.
    ASSERT_TRUE(GetSpellCast(&emptied));
    EXPECT_TRUE(GetSpellCast(&emptied)->GetSpellCasts().empty());
    EXPECT_TRUE(GetSpellCast(&emptied)->GetWandCasts().empty());
    EXPECT_TRUE(GetSpellCast(&emptied)->IsValid(&emptied));
}

TEST_F(SpellCasts, StoredListsALoadRefuses) {
    ASSERT_TRUE(VisitorAddSpellCast(m_human, m_spell, 7, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorAddWandCast(m_dwarf, m_wand, 8, &m_map, kVisitorApply));
    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, m_dir / "1.sg", &errors)) << errors;
    const std::vector<uint8_t> saved = kytest::ReadBytes(m_dir / "1.sg");
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        std::string error;
    };
    // The values 1000 and -2 are the nearest ones outside the range. In the last case 4 is the
    // size of the stored number, which is removed together with its field name, so the reader
    // meets other bytes where it expects "TURN_STOP".
    const std::vector<Case> cases = {
        {"a turn stop out of range", [](std::vector<uint8_t>& f) { EditIntField(f, "TURN_STOP", 1000); },
         "Scenario: Error invalid value '1000' in field 'TURN_STOP'"},
        {"a turn stop below -1", [](std::vector<uint8_t>& f) { EditIntField(f, "TURN_STOP", -2); },
         "Scenario: Error invalid value '-2' in field 'TURN_STOP'"},
        {"a record without its turn", [](std::vector<uint8_t>& f) { DropField(f, "TURN_STOP", 4); },
         "Scenario: 'TURN_STOP' StreamFile: Invalid field id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case edits its own copy of the saved bytes, so the changes do not add up.
        std::vector<uint8_t> file = saved;
        c.change(file);
        CNorvastScenarioMap map(ScenarioId());
        EXPECT_EQ(LoadBytes(map, m_dir / "load.sg", file), c.error);
    }
}
