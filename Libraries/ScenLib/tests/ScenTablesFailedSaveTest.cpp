// A table save that the data makes fail changes no table: it reports why, the scenario stored
// before in the same tables loads with the records it had, and another scenario there is untouched.
#include "ScenEventFixture.h"
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStreamEnvDB.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/CStreamKeys.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// How a CFsRefusingRecord makes the table save fail, after its row went to "STest.dbf".
enum class EFsRefusal { kBinaryTooLong, kCountTwice, kTextTwice };

// A record that the tables refuse in one of those ways.
class CFsRefusingRecord : public INorScenarioObject {
public:
    // The same name builds the register entry and files it in the registry, so both uses take it
    // from here.
    static constexpr const char* kRegisteredName = ".?AVCFsRefusingRecord@@";

    // The title gets the record's own id, the one that the expected error for a repeated text
    // quotes.
    explicit CFsRefusingRecord(const CNorvastID& id) : INorScenarioObject(id), title(id) {}

    // The refusals strike at different points: the long binary while the row is still being
    // filled, the repeated text just before EndRecord, and the repeated count after the row has
    // ended. A save therefore has to undo different amounts of finished work.
    void Stream(INorvastObjectMap*, INorvastStreamEnv* env) override {
        StreamOpener opener(env, "STest.dbf", CStreamKeys());
        // Leaves before the opener is dereferenced when the table could not be opened.
        if (opener.HasFailed()) ThrowInvalidStream("");
        INorvastStream& s = *opener;
        s.BegRecord();
        // A local copy is streamed, so the stream gets no pointer to m_id, which keys the count
        // further down.
        CNorvastID id = m_id;
        s.StreamId("REC_ID", &id);
        // The buffer is one byte longer than the limit, so even the oversized length stays inside
        // the array and the refusal comes from the length alone. The other refusals use length 1,
        // which passes, so that the save gets as far as their own step.
        uint8_t bytes[CNorStreamDB::kMaxBinary + 1] = {};
        int32_t length = refusal == EFsRefusal::kBinaryTooLong ? CNorStreamDB::kMaxBinary + 1 : 1;
        s.StreamBinary("BLOB", bytes, &length, sizeof bytes);
        s.StreamText("TITLE", &title);
        if (refusal == EFsRefusal::kTextTwice) s.StreamText("TITLE", &title);
        s.EndRecord();
        int32_t count = 0;
        // This first count is streamed for every refusal and is valid by itself; only a second one
        // with the same type and id makes the duplicate.
        env->GetCountStream()->StreamCount(kCountInventoryContent, m_id, &count);
        if (refusal == EFsRefusal::kCountTwice)
            env->GetCountStream()->StreamCount(kCountInventoryContent, m_id, &count);
    }

    EFsRefusal refusal = EFsRefusal::kBinaryTooLong;
    ScenarioText title;
};

// The registry is handed the entry's address, so the entry is static: it outlives this call, and a
// repeated call passes the same object again.
void RegisterFsRefusingRecord() {
    static const CStreamRegister<CFsRefusingRecord> entry(CFsRefusingRecord::kRegisteredName);
    StreamRegisterClass(&entry, CFsRefusingRecord::kRegisteredName);
}

// Every file of the folder by name, with its bytes.
std::map<std::string, std::vector<uint8_t>> FsFolderBytes(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    // The directory is walked in no fixed order; keying by file name makes two snapshots
    // comparable, and a file added or removed shows up as well as a changed one.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = kytest::ReadBytes(entry.path().string());
    return files;
}

// Scenario 1 as it is first stored: the object world, an event with one unfog effect and a record.
struct FsStored {
    // The map receives the objects, while the two pointers let a failing case alter them after
    // they were inserted. Both stay null until FsBuildStored has run.
    CNorvastScenarioMap map{ScenarioId()};
    CNorEvent* event = nullptr;
    CTestRecord* record = nullptr;
};

// Fills the caller's struct in place and returns void, which the ASSERT macros require.
void FsBuildStored(FsStored& s) {
    BuildObjectWorld(s.map);
    s.event = new CNorEvent(EventOf(1));
    s.event->SetName("Open the pass");
    s.event->SetRaces({LRaceCategory::L_HUMAN});
    s.event->SetVerifierRaces({LRaceCategory::L_HUMAN});
    s.event->AddCondition(std::make_unique<CNorCondFrequency>());
    std::unique_ptr<CNorEvEffect> unfog = CreateEvEffect(LEventEffectCategory::L_UNFOG, s.event->GetId());
    ASSERT_TRUE(unfog);
    FillEffect(*unfog);
    // The failing case adds its unfog effect as number 2, so the two differ in number and only the
    // repeated kind is left to refuse.
    unfog->SetNumber(1);
    s.event->AddEffect(std::move(unfog));
    ASSERT_TRUE(s.map.InsertObject(s.event));
    // Counter 1 is taken here; the failing cases insert their records under counters 5 and 9,
    // which keeps the ids apart.
    s.record = CTestRecord::Make(ObjectId(CTestRecord::kType, 1), 3);
    ASSERT_TRUE(s.map.InsertObject(s.record));
}

// A change of scenario 1 that the tables refuse, with the errors of its save.
struct FsFailingCase {
    const char* name;
    // Runs on the map after its first good save, so the refused change is the only difference
    // between the two saves.
    std::function<void(FsStored&)> change;
    std::string errors;
};

// Wraps one message in the heading line for scenario 1 and a closing line break, because the test
// compares the whole error text and not a part of it.
std::string FsScenarioErrors(const std::string& text) {
    return "StreamDB: Scenario '" + Text(ScenarioId()) + "'\n" + text + "\n";
}

CFsRefusingRecord* FsAddRefusing(FsStored& s, EFsRefusal refusal) {
    auto* record = new CFsRefusingRecord(ObjectId(CTestRecord::kType, 9));
    record->refusal = refusal;
    EXPECT_TRUE(s.map.InsertObject(record));
    return record;
}

// Each change must be refused for one reason only, since the expected text holds a single message.
// Texts that are too long are reported under 'TEXT', not under the record's own field 'TITLE',
// whereas the long string is reported under 'NAME'.
std::vector<FsFailingCase> FsFailingCases() {
    const std::string record = Text(ObjectId(CTestRecord::kType, 9));
    return {
        {"a second unfog effect",
         [](FsStored& s) {
             auto second = std::make_unique<CNorEffectUnfog>(s.event->GetId());
             second->location = kLocationId;
             second->players = {PlayerIdsOf(kHumanPlayer).player};
             second->SetNumber(2);
             s.event->AddEffect(std::move(second));
         },
         FsScenarioErrors("Scenario: '" + Text(EventOf(1)) + "' Event: more than one unfog effect")},
        {"a text too long for its column",
         [](FsStored& s) { s.record->title.SetText(std::string(255, 't').c_str()); },
         FsScenarioErrors("Scenario: 'TEXT' value does not fit the field")},
        {"a text too long for its column after texts that fit",
         [](FsStored& s) {
             // The stored record 1 keeps the title that was already saved once, so only this added
             // record holds a text that does not fit.
             CTestRecord* later = CTestRecord::Make(ObjectId(CTestRecord::kType, 5), 3);
             later->title.SetText(std::string(255, 't').c_str());
             EXPECT_TRUE(s.map.InsertObject(later));
         },
         FsScenarioErrors("Scenario: 'TEXT' value does not fit the field")},
        {"a string too long for its column",
         [](FsStored& s) { s.record->name = std::string(255, 'n').c_str(); },
         FsScenarioErrors("Scenario: 'NAME' value does not fit the field")},
        {"a binary too long for its column",
         [](FsStored& s) { FsAddRefusing(s, EFsRefusal::kBinaryTooLong); },
         FsScenarioErrors("Scenario: Error invalid value '192' in field 'BLOB'")},
        {"a count given twice", [](FsStored& s) { FsAddRefusing(s, EFsRefusal::kCountTwice); },
         FsScenarioErrors("Scenario: '" + record + "' CNorStreamCountDB::StreamCount: duplicate")},
        {"a text given twice", [](FsStored& s) { FsAddRefusing(s, EFsRefusal::kTextTwice); },
         FsScenarioErrors("Scenario: 'TITLE' StreamTextDB: Duplicate string. Field 'TITLE', ID '" + record +
                          "'")},
        {"an object of a class not registered",
         [](FsStored& s) {
             EXPECT_TRUE(s.map.InsertObject(new CUnregisteredRecord(ObjectId(CTestRecord::kType, 9))));
         },
         FsScenarioErrors("Scenario: '" + record +
                          "' CNorvastScenarioMap::SaveObjects: Class not registered for streaming")},
    };
}

class ScenTablesFailedSaveTest : public ScenGlobalsTest {
protected:
    // Both classes must be registered before a map holding them is saved; the last failing case
    // shows that an unregistered class is refused.
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        RegisterTestRecord();
        RegisterFsRefusingRecord();
    }
};

// Every case gets its own folder and its own maps, so a refused change cannot leak into the next
// case.
TEST_F(ScenTablesFailedSaveTest, AFailedSaveChangesNoTable) {
    for (const FsFailingCase& c : FsFailingCases()) {
        SCOPED_TRACE(c.name);
        kytest::TempDir dir;
        CreateTestTables(dir.Path());
        std::string errors;
        FsStored stored;
        FsBuildStored(stored);
        ASSERT_TRUE(SaveMapToTables(stored.map, dir.Path(), &errors)) << errors;
        CNorvastScenarioMap other(ScenarioId(2));
        // The counters 1 to 3 overlap with record 1 of scenario 1, so only the scenario part of
        // the id tells those records apart. The last arguments 5, 6 and 7 differ from the 3 used
        // there.
        for (int counter = 1; counter <= 3; ++counter)
            ASSERT_TRUE(
                other.InsertObject(CTestRecord::Make(ObjectId(CTestRecord::kType, counter, 2), counter + 4)));
        ASSERT_TRUE(SaveMapToTables(other, dir.Path(), &errors)) << errors;
        // Loaded after scenario 2 was saved, so it also shows that the second save left scenario 1
        // alone. It serves as the reference later, because the stored map is about to change.
        CNorvastScenarioMap before(ScenarioId());
        ASSERT_TRUE(LoadMapFromTables(before, dir.Path(), &errors)) << errors;
        EXPECT_EQ(RecordDifferences(before, stored.map, false), std::vector<std::string>{});
        // Taken after both good saves and before the change, so any later difference comes from
        // the failed save.
        const auto bytes = FsFolderBytes(dir.Path());

        c.change(stored);
        EXPECT_FALSE(SaveMapToTables(stored.map, dir.Path(), &errors));
        EXPECT_EQ(errors, c.errors);

        // Comparing inside EXPECT_TRUE keeps a failure to a short message instead of a dump of
        // every file's bytes.
        EXPECT_TRUE(FsFolderBytes(dir.Path()) == bytes) << "a table changed";
        CNorvastScenarioMap after(ScenarioId());
        EXPECT_TRUE(LoadMapFromTables(after, dir.Path(), &errors)) << errors;
        // The comparison is with the map loaded earlier, since the stored map now holds the change
        // that was refused.
        EXPECT_EQ(RecordDifferences(after, before), std::vector<std::string>{});
        CNorvastScenarioMap otherAfter(ScenarioId(2));
        EXPECT_TRUE(LoadMapFromTables(otherAfter, dir.Path(), &errors)) << errors;
        EXPECT_EQ(RecordDifferences(otherAfter, other), std::vector<std::string>{});
    }
}

} // namespace
