// The turn summary: its seven kinds of entry through a file and a message, the tables that carry
// none of it, a stored entry of an unknown kind, the lists per player, and the entries the server
// adds for stacks, fortifications and ruins.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// Every field of an entry, named.
std::string Describe(const CTurnSummaryEntry& e) {
    // Type, player and position are always printed; an empty id, an empty name and a false flag
    // leave no text. Comparing two descriptions therefore also shows that a field the entry's kind
    // does not use has stayed unset.
    std::ostringstream out;
    out << "type " << e.type << " for " << Text(e.player) << " at " << e.position.x << "," << e.position.y;
    auto id = [&out](const char* name, const CNorvastID& value) {
        if (!value.IsEmpty()) out << " " << name << "=" << Text(value);
    };
    auto text = [&out](const char* name, const b_s& value) {
        if (value.length() > 0) out << " " << name << "='" << value.c_str() << "'";
    };
    id("spellOther", e.spellOtherPlayer);
    id("spell", e.spell);
    id("spellTarget", e.spellTargetStack);
    text("spellTargetName", e.spellTargetStackName);
    id("battleOther", e.battleOtherPlayer);
    id("attacker", e.attacker);
    text("attackerName", e.attackerName);
    id("defender", e.defender);
    text("defenderName", e.defenderName);
    id("killed", e.killedStack);
    text("killedName", e.killedStackName);
    id("city", e.capturedCity);
    id("created", e.createdStack);
    text("createdName", e.createdStackName);
    id("changed", e.changedStack);
    text("changedName", e.changedStackName);
    if (e.acquired) out << " acquired";
    return out.str();
}

// The descriptions keep the order of the entries, so comparing two such lists checks the order as
// well as the contents.
std::vector<std::string> Described(const CTurnSummary::Entries& entries) {
    std::vector<std::string> result;
    for (const CTurnSummaryEntry& e : entries)
        result.push_back(Describe(e));
    return result;
}

std::vector<std::string> SummaryOf(const CNorvastScenarioMap& map) {
    // A map without the summary object gives one marker string, while a summary with no entries
    // gives an empty list. The test of the tables relies on this difference.
    const CTurnSummary* summary = GetTurnSummary(&map);
    return summary ? Described(summary->GetEntries()) : std::vector<std::string>{"no turn summary"};
}

// One entry of each kind, every field its kind streams set.
std::vector<CTurnSummaryEntry> EveryKind() {
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID dwarf = PlayerIdsOf(kDwarfPlayer).player;
    // The index of an entry is its type, so tests can name the entry of kind 3 as entries[3].
    std::vector<CTurnSummaryEntry> entries(7);
    for (int32_t type = 0; type < 7; ++type) {
        entries[type].type = type;
        // Odd types go to the human and even types to the dwarf: 1, 3 and 5 against 0, 2, 4 and 6.
        // The test of the lists per player counts on this split.
        entries[type].player = type % 2 ? human : dwarf;
        // The positions all differ and x never equals y, from 1,40 for type 0 to 7,34 for type 6,
        // so mixed-up entries or swapped coordinates show in the text.
        entries[type].position = CKyPoint(type + 1, 40 - type);
    }
    // From here each kind gets the fields of its own. Kind 4 has no assignment because type,
    // player and position are all it carries.
    entries[0].spellOtherPlayer = human;
    entries[0].spell = Gid(sample::kAttackSpell);
    entries[0].spellTargetStack = ObjectId(CNorStack::kType, 1);
    entries[0].spellTargetStackName = "Thorin";
    entries[1].battleOtherPlayer = dwarf;
    entries[1].attacker = ObjectId(CNorStack::kType, 2);
    entries[1].attackerName = "Gimli";
    entries[1].defender = ObjectId(kIdTypeFortification, 3);
    entries[1].defenderName = "Highkeep";
    entries[2].killedStack = ObjectId(CNorStack::kType, 4);
    entries[2].killedStackName = "Red Company";
    entries[3].capturedCity = ObjectId(kIdTypeFortification, 5);
    entries[5].createdStack = ObjectId(CNorStack::kType, 6);
    entries[5].createdStackName = "New band";
    entries[6].changedStack = ObjectId(CNorStack::kType, 7);
    entries[6].changedStackName = "Turncoats";
    entries[6].acquired = true;
    return entries;
}

class TurnSummary : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildUnitWorld(m_map);
        // The quest log is taken out because one of the tests sends this map through the tables,
        // and the schema has no table for the log's entries.
        m_map.EraseObject(GetQuestLogId(m_map.GetId()));
        // The summary's id is derived from the scenario's id, so the last test can build the same
        // id again to erase the object.
        ASSERT_TRUE(m_map.InsertObject(new CTurnSummary(GetTurnSummaryId(m_map.GetId()))));
        // Rebuilding comes after the objects were exchanged by hand. It also fails on a reference
        // to an object the map does not hold, so a broken test world stops here.
        ASSERT_TRUE(m_map.RebuildIdCounters());
    }
    std::string Load(const std::vector<uint8_t>& bytes, CNorvastScenarioMap& map) {
        // The result is the loader's error text, which is empty when the load succeeds.
        return LoadBytes(map, m_dir / "load.sg", bytes);
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
};

} // namespace

TEST_F(TurnSummary, EveryKindOfEntryTravelsThroughAFileAndAMessageButNotTheTables) {
    for (const CTurnSummaryEntry& e : EveryKind())
        GetTurnSummaryForChange(&m_map)->AddEntry(e);
    // The expected list is taken from the map in memory before any save, so all the trips are
    // measured against the same source and not against each other.
    const std::vector<std::string> expected = SummaryOf(m_map);
    // Seven entries are required here because a list that was already too short would still match
    // a trip that loses the same entries.
    ASSERT_EQ(expected.size(), 7u);

    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, m_dir / "1.sg", &errors)) << errors;
    CNorvastScenarioMap fromFile(ScenarioId());
    ASSERT_TRUE(LoadMap(fromFile, m_dir / "1.sg", &errors)) << errors;
    EXPECT_TRUE(fromFile.RebuildIdCounters());
    EXPECT_EQ(SummaryOf(fromFile), expected);

    const std::unique_ptr<CNorvastScenarioMap> fromMessage = ThroughMessage(m_map);
    ASSERT_TRUE(fromMessage);
    EXPECT_EQ(SummaryOf(*fromMessage), expected);

    // The tables hold no entry: the summary comes back empty.
    CreateTestTables(m_dir.Path());
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    EXPECT_FALSE(kytest::PathExists(m_dir / "STurnSum.dbf"));
    CNorvastScenarioMap fromTables(ScenarioId());
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    // The expected value is an empty list and not the marker for a missing summary: after a load
    // from tables the object exists, with nothing in it.
    EXPECT_EQ(SummaryOf(fromTables), std::vector<std::string>());
}

TEST_F(TurnSummary, AStoredEntryOfAnUnknownKindIsAnInvalidStream) {
    // A scenario of the turn summary alone, so that "TYPE" is the entry's field.
    CNorvastScenarioMap alone(ScenarioId());
    auto* summary = new CTurnSummary(GetTurnSummaryId(alone.GetId()));
    ASSERT_TRUE(alone.InsertObject(summary));
    // The summary has to be in the map before this call, since adding an entry to a map without
    // one returns false.
    ASSERT_TRUE(AddRodEntry(&alone, PlayerIdsOf(kHumanPlayer).player, CKyPoint(3, 4)));
    std::string errors;
    ASSERT_TRUE(SaveMap(alone, m_dir / "1.sg", &errors)) << errors;
    std::vector<uint8_t> file = kytest::ReadBytes(m_dir / "1.sg");
    {
        // The unedited bytes are loaded first. Once they are known to load with one entry, the
        // failure below can come only from the edited field.
        CNorvastScenarioMap back(ScenarioId());
        EXPECT_EQ(Load(file, back), "");
        EXPECT_EQ(SummaryOf(back).size(), 1u);
    }
    // The kinds run from 0 to 6, so 7 is the first value past the end.
    EditIntField(file, "TYPE", 7);
    CNorvastScenarioMap back(ScenarioId());
    // One bad kind fails the whole load; the entry is not skipped.
    EXPECT_EQ(Load(file, back), "Scenario: '' Invalid Stream");
    // The refused load must not leave a half-read summary in the map.
    EXPECT_EQ(GetTurnSummary(&back), nullptr);
}

TEST_F(TurnSummary, EntriesArePerPlayerAndRemovedPerPlayer) {
    CTurnSummary* summary = GetTurnSummaryForChange(&m_map);
    const std::vector<CTurnSummaryEntry> entries = EveryKind();
    for (const CTurnSummaryEntry& e : entries)
        summary->AddEntry(e);
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID dwarf = PlayerIdsOf(kDwarfPlayer).player;
    CTurnSummary::Entries list;
    // The list starts with an entry that belongs to neither player's result. It has to be gone
    // after the call, which shows that GetEntriesOfPlayer replaces the contents and does not
    // append.
    list.push_back(CTurnSummaryEntry());
    summary->GetEntriesOfPlayer(human, list);
    // The human's entries come back in the order in which they were added.
    EXPECT_EQ(Described(list),
              (std::vector<std::string>{Describe(entries[1]), Describe(entries[3]), Describe(entries[5])}));
    summary->RemoveEntriesOfPlayer(human);
    // The list still holds three entries from the call above, so finding it empty shows that a
    // player without entries also clears it.
    summary->GetEntriesOfPlayer(human, list);
    EXPECT_TRUE(list.empty());
    summary->GetEntriesOfPlayer(dwarf, list);
    EXPECT_EQ(Described(list), (std::vector<std::string>{Describe(entries[0]), Describe(entries[2]),
                                                         Describe(entries[4]), Describe(entries[6])}));
    // Removing the human's three of the seven entries leaves four.
    EXPECT_EQ(summary->GetEntries().size(), 4u);
}

TEST_F(TurnSummary, AddedEntriesDescribeStacksFortificationsAndRuins) {
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID dwarf = PlayerIdsOf(kDwarfPlayer).player;
    CNorStack* stack = AddTestStack(m_map, kHumanPlayer, unitsample::kLeader, CKyPoint(5, 6));
    CTestVisitor visitor(&m_map);
    // An entry names a stack by its leader, so the leader gets a known name for the expected
    // texts.
    ASSERT_TRUE(GetUnitForChange(&m_map, stack->GetLeader())->ChangeName(visitor, "Aldric"));
    const CNorvastID s = stack->GetId();
    CNorVillage* village = NewVillage(m_map, kDwarfPlayer, CKyPoint(20, 20), 2);
    ASSERT_TRUE(village->SetName("Stonebridge"));
    const CNorvastID v = village->GetId();
    CKyPoint entrance;
    // Entries about a town carry its entrance and not the position it was created at. The place is
    // asked for here so that the expected text does not fix the offset between the two.
    ASSERT_TRUE(GetFortificationEntrance(v, &m_map, entrance));
    auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
    ruin->SetPosition(CKyPoint(30, 30));
    ruin->SetTitle("Broken Tower");
    ASSERT_TRUE(m_map.InsertObject(ruin));
    const CNorvastID r = ruin->GetId();
    CKyPoint ruinEntrance;
    ASSERT_TRUE(GetRuinEntrance(&m_map, r, ruinEntrance));
    // The id is of the right kind, but no stack has this number, so refusals come from the lookup
    // and not from the kind.
    const CNorvastID missing = ObjectId(CNorStack::kType, 40);
    const CNorvastID player = human; // an object of another kind

    const std::string at = " at 5,6";
    const std::string cityAt = " at " + std::to_string(entrance.x) + "," + std::to_string(entrance.y);
    const std::string ruinAt = " at " + std::to_string(ruinEntrance.x) + "," + std::to_string(ruinEntrance.y);
    struct Case {
        const char* what;
        // The call is stored and not run while the table is built, so the loop can count the
        // entries before and after it.
        std::function<bool()> add;
        // The result and the entry are checked apart because a call may succeed and add nothing: a
        // stack attacking a ruin returns true, yet there is no owner to tell.
        bool result;
        std::string entry; // "" for none
    };
    // An entry of a battle goes to the defender's owner at the defender's place, and the
    // attacker's owner is named only if there is one, which a ruin's guard lacks. A capture is
    // given no position and reads 0,0. An owner change goes to the player passed in, not to the
    // owner of the object.
    const std::vector<Case> cases = {
        {"a spell on a stack",
         [&] { return AddSpellEntry(&m_map, human, dwarf, Gid(sample::kAttackSpell), CKyPoint(7, 8), s); },
         true,
         "type 0 for " + Text(human) + " at 7,8 spellOther=" + Text(dwarf) +
             " spell=" + sample::kAttackSpell + " spellTarget=" + Text(s) + " spellTargetName='Aldric'"},
        {"a spell on no stack",
         [&] { return AddSpellEntry(&m_map, human, dwarf, Gid(sample::kAttackSpell), CKyPoint(7, 8), {}); },
         true,
         "type 0 for " + Text(human) + " at 7,8 spellOther=" + Text(dwarf) +
             " spell=" + sample::kAttackSpell},
        {"a spell on a missing stack",
         [&] {
             // An empty target id means a spell without a target and is accepted, as in the case
             // above; an id that finds no stack is refused.
             return AddSpellEntry(&m_map, human, dwarf, Gid(sample::kAttackSpell), CKyPoint(7, 8), missing);
         },
         false, ""},
        {"a stack attacks a town", [&] { return AddBattleEntry(&m_map, s, v); }, true,
         "type 1 for " + Text(dwarf) + cityAt + " battleOther=" + Text(human) + " attacker=" + Text(s) +
             " attackerName='Aldric' defender=" + Text(v) + " defenderName='Stonebridge'"},
        {"a ruin's guard attacks a stack", [&] { return AddBattleEntry(&m_map, r, s); }, true,
         "type 1 for " + Text(human) + at + " attacker=" + Text(r) +
             " attackerName='Broken Tower' defender=" + Text(s) + " defenderName='Aldric'"},
        {"a stack attacks a ruin: no owner, no entry", [&] { return AddBattleEntry(&m_map, s, r); }, true,
         ""},
        {"an attacker of another kind", [&] { return AddBattleEntry(&m_map, player, s); }, false, ""},
        {"a missing defender", [&] { return AddBattleEntry(&m_map, s, missing); }, false, ""},
        {"a killed stack", [&] { return AddKilledStackEntry(&m_map, s); }, true,
         "type 2 for " + Text(human) + at + " killed=" + Text(s) + " killedName='Aldric'"},
        {"a killed town", [&] { return AddKilledStackEntry(&m_map, v); }, true,
         "type 2 for " + Text(dwarf) + cityAt + " killed=" + Text(v) + " killedName='Stonebridge'"},
        {"a killed ruin has no owner", [&] { return AddKilledStackEntry(&m_map, r); }, false, ""},
        {"a killed player", [&] { return AddKilledStackEntry(&m_map, player); }, false, ""},
        {"a killed missing stack", [&] { return AddKilledStackEntry(&m_map, missing); }, false, ""},
        {"a capture", [&] { return AddCaptureEntry(&m_map, dwarf, v); }, true,
         "type 3 for " + Text(dwarf) + " at 0,0 city=" + Text(v)},
        {"a broken rod", [&] { return AddRodEntry(&m_map, dwarf, CKyPoint(9, 9)); }, true,
         "type 4 for " + Text(dwarf) + " at 9,9"},
        {"a created stack", [&] { return AddCreatedStackEntry(&m_map, s); }, true,
         "type 5 for " + Text(human) + at + " created=" + Text(s) + " createdName='Aldric'"},
        {"a created missing stack", [&] { return AddCreatedStackEntry(&m_map, missing); }, false, ""},
        {"a stack gained", [&] { return AddOwnerChangeEntry(&m_map, dwarf, s, true); }, true,
         "type 6 for " + Text(dwarf) + at + " changed=" + Text(s) + " changedName='Aldric' acquired"},
        {"a town lost", [&] { return AddOwnerChangeEntry(&m_map, dwarf, v, false); }, true,
         "type 6 for " + Text(dwarf) + cityAt + " changed=" + Text(v) + " changedName='Stonebridge'"},
        {"an owner change of another kind", [&] { return AddOwnerChangeEntry(&m_map, dwarf, player, true); },
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one summary that keeps growing, so the count is taken anew for each of
        // them.
        const size_t before = GetTurnSummary(&m_map)->GetEntries().size();
        EXPECT_EQ(c.add(), c.result);
        const std::vector<std::string> after = SummaryOf(m_map);
        if (c.entry.empty()) {
            EXPECT_EQ(after.size(), before);
        } else {
            // The count is asserted before the last entry is read; if nothing had been added, the
            // last entry would belong to an earlier case.
            ASSERT_EQ(after.size(), before + 1);
            EXPECT_EQ(after.back(), c.entry);
        }
    }
    // Without a turn summary nothing is added.
    m_map.EraseObject(GetTurnSummaryId(m_map.GetId()));
    // The same call succeeded in the table above, so the missing summary is the reason for this
    // refusal.
    EXPECT_FALSE(AddRodEntry(&m_map, dwarf, CKyPoint(9, 9)));
}
