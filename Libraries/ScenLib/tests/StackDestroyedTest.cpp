// The destroyed-stacks record: what the visitor records or refuses, its records through the file,
// the tables and a message, and the stored lists a load refuses or reads with defaults.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenLib/StackTemplateVisitors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// An empty id prints as "G000000000", so an entry without a killer or a template still gives three
// words.
std::string EntryText(const CStackDestroyedEntry& e) {
    return Text(e.stack) + " " + Text(e.killer) + " " + Text(e.sourceTemplate);
}

// Gives the entries in list order. A map without the record gives an empty list, just as an empty
// record does, so a test that expects entries must also check that there are some.
std::vector<std::string> EntriesOf(const CNorvastScenarioMap& map) {
    std::vector<std::string> result;
    const CNorStackDestroyed* destroyed = GetStackDestroyed(&map);
    if (destroyed)
        for (const CStackDestroyedEntry& e : destroyed->GetEntries())
            result.push_back(EntryText(e));
    return result;
}

// The unit world with an empty destroyed-stacks record and one stack template that entries can
// name as their source. The template belongs to the dwarves while the tests name the human player
// as killer, so the two need not match.
class StackDestroyed : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildUnitWorld(m_map);
        // The quest log has no table: it would not come back from the tables.
        m_map.EraseObject(GetQuestLogId(m_map.GetId()));
        ASSERT_TRUE(m_map.InsertObject(new CNorStackDestroyed(GetStackDestroyedId(m_map.GetId()))));
        auto* t = new CNorStackTemplate(m_map.CreateId(CNorStackTemplate::kType));
        t->SetOwner(PlayerIdsOf(kDwarfPlayer).player);
        ASSERT_TRUE(m_map.InsertObject(t));
        m_template = t->GetId();
        ASSERT_TRUE(m_map.RebuildIdCounters());
    }
    std::string Load(const std::vector<uint8_t>& bytes, CNorvastScenarioMap& map) {
        return LoadBytes(map, m_dir / "load.sg", bytes);
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    CNorvastID m_template;
    kytest::TempDir m_dir;
};

} // namespace

// The cases run in order on one map and build on each other: the expected entries of a row are the
// whole list up to that point. Moving or removing a row changes what the later rows must expect.
TEST_F(StackDestroyed, TheVisitorRecordsEachStackOnce) {
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID neutral = PlayerIdsOf(kNeutralPlayer).player;
    const CNorvastID gone1 = ObjectId(CNorStack::kType, 7);
    const CNorvastID gone2 = ObjectId(CNorStack::kType, 8);
    const CNorvastID gone3 = ObjectId(CNorStack::kType, 9);
    struct Case {
        const char* what;
        CNorvastID stack;
        CNorvastID killer;
        CNorvastID sourceTemplate;
        bool allowed;
        std::vector<std::string> entries; // after a mode-1 run
    };
    const std::string first = Text(gone1) + " " + Text(human) + " " + Text(m_template);
    // The row for this entry passes an empty killer, which is recorded as the neutral player's id.
    // The empty template is recorded as it is.
    const std::string second = Text(gone2) + " " + Text(neutral) + " " + "G000000000";
    // Recording a stack again returns true but leaves its first entry as it was: the repeated row
    // passes an empty killer and template, and the list still shows the human and the template.
    const std::vector<Case> cases = {
        {"a unit id", ObjectId(kIdTypeUnit, 3), human, {}, false, {}},
        {"a killer that is no player", gone1, ObjectId(CNorStack::kType, 1), {}, false, {}},
        {"a missing killer", gone1, PlayerIdsOf(9).player, {}, false, {}},
        {"a template that is no template", gone1, human, ObjectId(CNorStack::kType, 1), false, {}},
        {"recorded", gone1, human, m_template, true, {first}},
        {"an empty killer names the neutral player", gone2, {}, {}, true, {first, second}},
        {"the same stack again: kept out, still true", gone1, {}, {}, true, {first, second}},
        {"a template's id is no stack id", m_template, human, {}, false, {first, second}},
        {"a third stack",
         gone3,
         human,
         m_template,
         true,
         {first, second, Text(gone3) + " " + Text(human) + " " + Text(m_template)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset the changes of an earlier row would still be in the set, and the
        // check for an empty set after the mode-0 call would fail.
        m_map.ResetChanges();
        EXPECT_EQ(VisitorCreateStackDestroyed(c.stack, c.killer, c.sourceTemplate, &m_map, 0), c.allowed);
        EXPECT_TRUE(m_map.GetChangedSet().empty());
        // Applying must give the same answer as the check before it.
        EXPECT_EQ(VisitorCreateStackDestroyed(c.stack, c.killer, c.sourceTemplate, &m_map, 1), c.allowed);
        // A refused row does not compare the list itself. An entry it had added by mistake would
        // show in the next allowed row, which compares the whole list.
        if (c.allowed) {
            EXPECT_EQ(EntriesOf(m_map), c.entries);
        }
    }
    // Look-ups match source templates too: the record refuses an id listed as a source template.
    CTestVisitor visitor(&m_map);
    CNorStackDestroyed* destroyed = GetStackDestroyedForChange(&m_map);
    // No stack with this id was recorded; it appears only as the source template of the first and
    // third entries. That is enough for the record to refuse it.
    EXPECT_FALSE(destroyed->AddDestroyedStack(visitor, &m_map, m_template, human, CNorvastID()));
    // Two entries name this template, and the search gives the first of them.
    EXPECT_EQ(destroyed->FindDestroyedStack(m_template), destroyed->GetEntries().begin());
    // The second entry has an empty source template, yet an empty id does not match it. Otherwise
    // each search with an empty id would find an entry that names no template.
    EXPECT_EQ(destroyed->FindDestroyedStack(CNorvastID()), destroyed->GetEntries().end());
    // Without the record, the visitor's check fails.
    m_map.EraseObject(GetStackDestroyedId(m_map.GetId()));
    EXPECT_FALSE(VisitorCreateStackDestroyed(ObjectId(CNorStack::kType, 20), human, {}, &m_map, 1));
}

TEST_F(StackDestroyed, TheFileTheTablesAndAMessageGiveTheSameList) {
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    // Stack 7 is recorded before stack 3, so a store that sorted entries by id would change the
    // list and fail the comparisons. The second entry also carries the neutral killer and an empty
    // template through each form.
    ASSERT_TRUE(VisitorCreateStackDestroyed(ObjectId(CNorStack::kType, 7), human, m_template, &m_map, 1));
    ASSERT_TRUE(VisitorCreateStackDestroyed(ObjectId(CNorStack::kType, 3), {}, {}, &m_map, 1));
    const std::vector<std::string> entries = EntriesOf(m_map);
    // Guards the comparisons below, which two empty lists would pass as well.
    ASSERT_EQ(entries.size(), 2u);

    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, m_dir / "1.sg", &errors)) << errors;
    CNorvastScenarioMap fromFile(ScenarioId());
    ASSERT_TRUE(LoadMap(fromFile, m_dir / "1.sg", &errors)) << errors;
    EXPECT_TRUE(fromFile.RebuildIdCounters());
    EXPECT_EQ(EntriesOf(fromFile), entries);
    // These records of the map read from the file are what the tables and the message must give
    // back.
    const auto records = ObjectRecords(fromFile);

    CreateTestTables(m_dir.Path());
    ASSERT_TRUE(SaveMapToTables(fromFile, m_dir.Path(), &errors)) << errors;
    CNorvastScenarioMap fromTables(ScenarioId());
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    EXPECT_TRUE(fromTables.RebuildIdCounters());
    EXPECT_EQ(EntriesOf(fromTables), entries);
    EXPECT_EQ(ObjectRecords(fromTables), records);
    EXPECT_EQ(TableRows(m_dir / "SStkDstr.dbf", {"ID_STACK", "SRCTMPL_ID"}).size(), 2u);

    const std::unique_ptr<CNorvastScenarioMap> fromMessage = ThroughMessage(fromFile);
    ASSERT_TRUE(fromMessage);
    EXPECT_TRUE(fromMessage->RebuildIdCounters());
    EXPECT_EQ(ObjectRecords(*fromMessage), records);
}

TEST_F(StackDestroyed, StoredListsThatAreReadWithDefaultsOrRefused) {
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    ASSERT_TRUE(VisitorCreateStackDestroyed(ObjectId(CNorStack::kType, 7), human, m_template, &m_map, 1));
    ASSERT_TRUE(VisitorCreateStackDestroyed(ObjectId(CNorStack::kType, 8), human, {}, &m_map, 1));
    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, m_dir / "1.sg", &errors)) << errors;
    const std::vector<uint8_t> saved = kytest::ReadBytes(m_dir / "1.sg");
    // The size of a stored id: a 4-byte length and the 11 bytes it counts, of which the first ten
    // are the id's characters. DropField needs it to remove the value along with the field name.
    const size_t idField = 4 + 11;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        std::string error;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases = {
        {"a record without killer and template",
         [&](std::vector<uint8_t>& f) {
             // Both fields go from the first record, stack 7's, and stack 8 keeps its killer. A
             // missing field reads as an empty id: the load does not put in the neutral player as
             // the visitor does.
             DropField(f, "ID_KILLER", idField);
             DropField(f, "SRCTMPL_ID", idField);
         },
         "",
         {"S001KC0007 G000000000 G000000000", "S001KC0008 " + Text(human) + " G000000000"}},
        {"the same stack twice",
         [](std::vector<uint8_t>& f) {
             // The search starts behind the file header, and the one for the second stack starts
             // at the first, so it finds the entry that follows.
             const size_t first = Find(f, "S001KC0007", kScenarioFileHeaderSize);
             // A failed assertion leaves only this function. The loop then loads the unchanged
             // file, and the missing error fails the case as well.
             ASSERT_NE(first, std::string::npos);
             const size_t second = Find(f, "S001KC0008", first);
             ASSERT_NE(second, std::string::npos);
             // Offset 9 is the last of the id's ten characters, so "S001KC0008" becomes
             // "S001KC0007" and the file keeps its length.
             f[second + 9] = '7';
         },
         "CNorStackDestroyed::Stream: duplicate",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = saved;
        c.change(file);
        CNorvastScenarioMap map(ScenarioId());
        EXPECT_EQ(Load(file, map), c.error);
        // A refused load leaves no list worth comparing, so a case with an error gives only the
        // error text.
        if (c.error.empty()) {
            EXPECT_EQ(EntriesOf(map), c.entries);
        }
    }
}
