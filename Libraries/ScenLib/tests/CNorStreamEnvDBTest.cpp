// The table stream environment: stream filters and opening, the write that overwrites, appends and
// deletes what it did not reuse, the finishing call and its failures, the count and text tables,
// every field kind in its column and the errors of stored rows.
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "GlobalData/OemAnsi.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "PlatformDbf/KyDbfError.h"
#include "PlatformDbf/KyDbfTable.h"
#include "ScenLib/CNorStreamEnvDB.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/CStreamTableMap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/ScenarioText.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace scentest;

namespace {

constexpr int kRecordType = CTestRecord::kType;

class StreamEnvDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestRecord();
        CreateTestTables(m_dir.Path());
    }
    const char* Folder() const { return m_dir.Path().c_str(); }
    std::string Table(const char* name) const { return m_dir / name; }

    // Rows of a table for one scenario (all scenarios for 0).
    std::vector<std::string> Rows(const char* table, const std::vector<std::string>& fields, int number = 0) {
        const std::string filter =
            number ? "UPPER(NO_SCEN) = \"" + Text(ScenarioId(number)) + "\"" : std::string(".T.");
        return TableRows(Table(table), fields, filter.c_str());
    }

    // Writes one record of stream `name` (keys `keys`) of scenario 1 through `write`; answers Close.
    bool WriteRecord(const char* name, const std::function<void(INorvastStream&)>& write, std::string* errors,
                     const CStreamKeys& keys = CStreamKeys()) {
        CNorStreamEnvDB env(ScenarioId(), false, Folder());
        *errors = ErrorOf([&] {
            StreamOpener opener(&env, name, keys);
            opener->BegRecord();
            write(*opener);
            opener->EndRecord();
        });
        // As a whole scenario's save does: the failure becomes an error of the transfer.
        if (!errors->empty()) env.AddError(errors->c_str());
        return env.Close();
    }
    // Reads the first record of `name` of scenario 1 through `read`; the error it throws.
    std::string ReadRecord(const char* name, const std::function<void(INorvastStream&)>& read) {
        CNorStreamEnvDB env(ScenarioId(), true, Folder());
        return ErrorOf([&] {
            StreamOpener opener(&env, name, CStreamKeys());
            opener->BegRecord();
            read(*opener);
            opener->EndRecord();
        });
    }

    kytest::TempDir m_dir;
};

// Changes the first row of `path` that `filter` selects, through the dBASE layer.
void EditRow(const std::string& path, const char* filter, const std::function<void(CDBTable&)>& edit) {
    std::unique_ptr<IDBenvironment> env(CDBEnvironmentFactory(""));
    CDBTable table = env->OpenTable(path.c_str(), filter);
    ASSERT_TRUE(table.IsOpen()) << env->ErrorText();
    ASSERT_FALSE(table.Eof());
    ASSERT_TRUE(table.BeginEdit());
    edit(table);
    ASSERT_TRUE(table.EndEdit());
    ASSERT_TRUE(table.Next());
}

// Stores characters as they are into a field of the first row of `path`, right-aligned in a
// numeric field as a dBASE writer would put them.
void SetRawField(const std::string& path, const char* field, const std::string& text) {
    ky::DbfTable table;
    ASSERT_TRUE(table.Open(path, ".T.")) << table.ErrorText();
    const int index = table.FieldIndex(field);
    ASSERT_GE(index, 0) << field;
    const ky::DbfField* f = table.Field(index);
    const size_t width = static_cast<size_t>(f->width);
    ASSERT_LE(text.size(), width);
    ASSERT_TRUE(table.SetRaw(index, f->type == 'N' ? std::string(width - text.size(), ' ') + text : text));
    ASSERT_TRUE(table.Close());
}

// Reads the "ENTRY" of as many records of stream `name` with `keys` as `expected` holds: they are
// to be those values, and the stream's rows are then to end.
void ExpectEntries(CNorStreamEnvDB& env, const char* name, const CStreamKeys& keys,
                   const std::vector<int32_t>& expected) {
    StreamOpener stream(&env, name, keys);
    std::vector<int32_t> read;
    for (size_t i = 0; i < expected.size(); ++i) {
        int32_t value = 0;
        stream->BegRecord();
        stream->StreamInt("ENTRY", &value);
        stream->EndRecord();
        read.push_back(value);
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(ErrorOf([&] { stream->BegRecord(); }), "Error reading past end of file");
}

// A map of scenario `number` with records of the given entry counts.
std::unique_ptr<CNorvastScenarioMap> RecordMap(int number, const std::vector<int>& entryCounts) {
    auto map = std::make_unique<CNorvastScenarioMap>(ScenarioId(number));
    for (size_t i = 0; i < entryCounts.size(); ++i) {
        const int seed = number * 10 + static_cast<int>(i);
        CTestRecord* record = CTestRecord::Make(ObjectId(kRecordType, static_cast<int>(i), number), seed);
        record->entries.clear();
        for (int e = 0; e < entryCounts[i]; ++e)
            record->entries.push_back(seed * 100 + e);
        EXPECT_TRUE(map->InsertObject(record));
    }
    return map;
}

// Runs a script as a map's save does: its failure becomes an error of the transfer.
void RunAsSave(INorvastStreamEnv& env, const std::function<void(INorvastStreamEnv&)>& script) {
    const std::string error = ErrorOf([&] { script(env); });
    if (!error.empty()) env.AddError(error.c_str());
}

} // namespace

TEST_F(StreamEnvDBTest, FilterIsTheScenarioAndEachKeyUpperCased) {
    CNorStreamEnvDB env(ScenarioId(), true, Folder());
    EXPECT_EQ(env.GetEnvType(), kStreamEnvDatabase);
    EXPECT_TRUE(env.IsReading());
    EXPECT_FALSE(env.IsWriting());
    CStreamKeys count;
    count.AddString("TYPE", "COUNTSTREAM");
    CStreamKeys lower;
    lower.AddString("type", "countstream");
    CStreamKeys record;
    record.AddId("REC_ID", ObjectId(kRecordType, 10));
    struct Case {
        const char* table;
        CStreamKeys keys;
        const char* filter;
    } cases[] = {
        {"SPlayer.dbf", CStreamKeys(), "UPPER(NO_SCEN) = \"S001SC0000\""},
        {"SCount.dbf", count, "UPPER(NO_SCEN) = \"S001SC0000\" .AND. UPPER(TYPE) = \"COUNTSTREAM\""},
        {"STestE.dbf", record, "UPPER(NO_SCEN) = \"S001SC0000\" .AND. UPPER(REC_ID) = \"S001UN000A\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        env.OpenStream(c.table, c.keys);
        auto* stream = dynamic_cast<CNorStreamDB*>(env.FindStream(c.table, c.keys));
        ASSERT_NE(stream, nullptr);
        EXPECT_STREQ(stream->GetFilter().c_str(), c.filter);
        EXPECT_STREQ(stream->GetTable().GetName(), Table(c.table).c_str());
    }
    // A key typed in lower case gives the same filter: it is upper-cased whole.
    EXPECT_STREQ(CNorStreamEnvDB::BuildFilter(ScenarioId(), lower).c_str(),
                 "UPPER(NO_SCEN) = \"S001SC0000\" .AND. UPPER(TYPE) = \"COUNTSTREAM\"");
    CStreamKeys quoted;
    quoted.AddString("NAME", "a\"b");
    EXPECT_EQ(ErrorOf([&] { CNorStreamEnvDB::BuildFilter(ScenarioId(), quoted); }),
              "DB: Invalid value 'a\"b' in field 'NAME'");
}

TEST_F(StreamEnvDBTest, OpeningAndClosingStreams) {
    CNorStreamEnvDB env(ScenarioId(), false, Folder());
    env.OpenStream("SPlayer.dbf", CStreamKeys());
    INorvastStream* stream = env.FindStream("SPlayer.dbf", CStreamKeys());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetEnv(), &env);
    EXPECT_TRUE(stream->HasField("ANYTHING"));
    // Closing only checks: the stream stays for the rest of the transfer.
    env.CloseStream(stream, "SPlayer.dbf", CStreamKeys());
    EXPECT_EQ(env.FindStream("SPlayer.dbf", CStreamKeys()), stream);

    const std::string missing = Table("SNone.dbf");
    struct Case {
        const char* what;
        std::function<void()> action;
        std::string message;
    } cases[] = {
        {"open twice", [&] { env.OpenStream("SPlayer.dbf", CStreamKeys()); },
         "Scenario: 'SPlayer.dbf' CNorStreamEnvDB::OpenStream"},
        {"close what is not open", [&] { env.CloseStream(nullptr, "SUnit.dbf", CStreamKeys()); },
         "Scenario: 'SUnit.dbf' CNorStreamEnvDB::CloseStream: Not found"},
        {"no such table", [&] { env.OpenStream("SNone.dbf", CStreamKeys()); },
         "Scenario: 'SNone.dbf' StreamEnvDB: Error opening file '" + missing + "'. " +
             ky::DbfErrorText(ky::DbfError::FileNotFound)},
        {"name of 13 characters", [&] { env.OpenStream("SPlayers.dbff", CStreamKeys()); },
         "Scenario: 'SPlayers.dbff' CNorStreamEnvDB::OpenStream: Name"},
        // The stream just opened, closed under a name or keys it was not opened with.
        {"close under another name", [&] { env.CloseStream(stream, "SUnit.dbf", CStreamKeys()); },
         "Scenario: 'SUnit.dbf' CNorStreamEnvDB::CloseStream: Not found"},
        {"close under other keys",
         [&] {
             CStreamKeys keys;
             keys.AddString("PLAYER_ID", "S001PL0000");
             env.CloseStream(stream, "SPlayer.dbf", keys);
         },
         "Scenario: 'SPlayer.dbf' CNorStreamEnvDB::CloseStream: Not found"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.action), c.message) << c.what;

    EXPECT_EQ(env.GetErrors(), nullptr);
    stream->AddError("boom");
    EXPECT_STREQ(env.GetErrors(), ("StreamDB: Scenario 'S001SC0000'\nStreamDB: boom \nTable: '" +
                                   Table("SPlayer.dbf") + "' \nQuery: ''\n")
                                      .c_str());
    EXPECT_FALSE(env.Close());
    EXPECT_EQ(ErrorOf([&] { env.OpenStream("SUnit.dbf", CStreamKeys()); }),
              "Scenario: 'SUnit.dbf' CNorStreamEnvDB::OpenStream: Closed");
    EXPECT_EQ(ErrorOf([&] { env.CloseStream(stream, "SPlayer.dbf", CStreamKeys()); }),
              "Scenario: 'SPlayer.dbf' CNorStreamEnvDB::CloseStream: Not found");
}

// Tables whose names share a slot of the tables named last, and one whose name has the next slot:
// a checking write and then a write whose objects' streams take turns among them leave each
// table its own rows, as a reader of the files finds them.
TEST_F(StreamEnvDBTest, TablesWhoseNamesShareASlotTakeTheirOwnRows) {
    auto slotOf = [](const std::string& name) {
        uint64_t words[2] = {};
        EXPECT_TRUE(StreamNameWords(name.c_str(), words));
        return StreamNameSlot(words, 6);
    };
    std::vector<std::string> names = {"E0.dbf"};
    std::string next;
    for (int i = 1; names.size() < 3 || next.empty(); ++i) {
        const std::string name = "E" + std::to_string(i) + ".dbf";
        if (slotOf(name) == slotOf(names[0]) && names.size() < 3)
            names.push_back(name);
        else if (slotOf(name) == (slotOf(names[0]) + 1) % 64 && next.empty())
            next = name;
    }
    names.push_back(next);
    for (const std::string& name : names)
        std::filesystem::copy_file(Table("STestE.dbf"), Table(name.c_str()));
    constexpr int kObjects = 3;
    for (const bool checking : {true, false}) {
        SCOPED_TRACE(checking ? "checking" : "writing");
        std::unique_ptr<CNorStreamEnvDB> env =
            checking ? std::make_unique<CNorStreamEnvDB>(ScenarioId(), Folder(), CNorStreamEnvDB::CheckOnly{})
                     : std::make_unique<CNorStreamEnvDB>(ScenarioId(), false, Folder());
        const std::string errors = ErrorOf([&] {
            for (int object = 1; object <= kObjects; ++object)
                for (size_t table = 0; table < names.size(); ++table) {
                    CStreamKeys keys;
                    keys.AddId("REC_ID", ObjectId(kRecordType, object));
                    StreamOpener opener(env.get(), names[table].c_str(), keys);
                    int32_t entry = static_cast<int32_t>(100 * table) + object;
                    opener->BegRecord();
                    opener->StreamInt("ENTRY", &entry);
                    opener->EndRecord();
                }
        });
        EXPECT_EQ(errors, "");
        EXPECT_TRUE(env->Close()) << (env->GetErrors() ? env->GetErrors() : "");
        for (size_t table = 0; table < names.size(); ++table) {
            std::vector<std::string> expected;
            for (int object = 1; checking == false && object <= kObjects; ++object)
                expected.push_back("REC_ID=" + Text(ObjectId(kRecordType, object)) +
                                   "|ENTRY=" + std::to_string(100 * table + static_cast<size_t>(object)));
            EXPECT_EQ(Rows(names[table].c_str(), {"REC_ID", "ENTRY"}), expected) << names[table];
        }
    }
}

// The calls that also take the name's two words (an opener's) find, open and close as the calls with
// the name alone, with the same errors, in a write and in a checking write.
TEST_F(StreamEnvDBTest, TheCallsWithTheNamesWordsAnswerAsThoseWithTheName) {
    using Open = std::function<INorvastStream*(CNorStreamEnvDB&, const char*, const CStreamKeys&, bool&)>;
    using Close = std::function<void(CNorStreamEnvDB&, INorvastStream*, const char*, const CStreamKeys&)>;
    struct Words {
        uint64_t words[2];
    };
    auto wordsOf = [](const char* name) {
        Words words{};
        EXPECT_TRUE(StreamNameWords(name, words.words)) << name;
        return words;
    };
    const struct {
        const char* what;
        Open open;
        Close close;
    } calls[] = {
        {"by name",
         [](CNorStreamEnvDB& env, const char* name, const CStreamKeys& keys, bool& opened) {
             return env.FindOrOpenStream(name, keys, opened);
         },
         [](CNorStreamEnvDB& env, INorvastStream* stream, const char* name, const CStreamKeys& keys) {
             env.CloseStream(stream, name, keys);
         }},
        {"by words",
         [&](CNorStreamEnvDB& env, const char* name, const CStreamKeys& keys, bool& opened) {
             return env.FindOrOpenShort(name, wordsOf(name).words, keys, opened);
         },
         [&](CNorStreamEnvDB& env, INorvastStream* stream, const char* name, const CStreamKeys& keys) {
             env.CloseShort(stream, name, wordsOf(name).words, keys);
         }},
    };
    CStreamKeys none;
    CStreamKeys unitA;
    unitA.AddString("UNIT_ID", "S001UN0001");
    CStreamKeys unitB;
    unitB.AddString("UNIT_ID", "S001UN0002");
    // Each step opens (or finds) or closes; `stream` is the step whose stream it finds or closes
    // (-1: none). The answer is "opened", "found" or the error.
    const struct Step {
        bool open;
        const char* name;
        const CStreamKeys* keys;
        int stream;
        std::string answer;
    } steps[] = {
        {true, "SPlayer.dbf", &none, -1, "opened"},
        {true, "SPlayer.dbf", &none, 0, "found"},
        {true, "SUnit.dbf", &unitA, -1, "opened"},
        {true, "SUnit.dbf", &unitA, 2, "found"},
        {true, "SUnit.dbf", &unitB, -1, "opened"},
        {true, "SPlayer.dbf", &none, 0, "found"},
        // The stream opened last, under its own name and keys, under another name or other keys.
        {false, "SUnit.dbf", &unitB, 4, ""},
        {false, "SPlayer.dbf", &unitB, 4, "Scenario: 'SPlayer.dbf' CNorStreamEnvDB::CloseStream: Not found"},
        {false, "SUnit.dbf", &unitA, 4, ""},
        {false, "SUnit.dbf", &none, 4, "Scenario: 'SUnit.dbf' CNorStreamEnvDB::CloseStream: Not found"},
        // Older streams are found by a search.
        {false, "SUnit.dbf", &unitA, 2, ""},
        {false, "SPlayer.dbf", &none, 0, ""},
        {false, "SBag.dbf", &none, -1, "Scenario: 'SBag.dbf' CNorStreamEnvDB::CloseStream: Not found"},
        {true, "SPlayers.dbff", &none, -1, "Scenario: 'SPlayers.dbff' CNorStreamEnvDB::OpenStream: Name"},
        {true, "SNone.dbf", &none, -1,
         "Scenario: 'SNone.dbf' StreamEnvDB: Error opening file '" + Table("SNone.dbf") + "'. " +
             ky::DbfErrorText(ky::DbfError::FileNotFound)},
    };
    for (const bool checking : {false, true}) {
        for (const auto& call : calls) {
            SCOPED_TRACE(std::string(call.what) + (checking ? ", checking" : ", writing"));
            std::unique_ptr<CNorStreamEnvDB> env =
                checking
                    ? std::make_unique<CNorStreamEnvDB>(ScenarioId(), Folder(), CNorStreamEnvDB::CheckOnly{})
                    : std::make_unique<CNorStreamEnvDB>(ScenarioId(), false, Folder());
            std::vector<INorvastStream*> streams;
            for (size_t i = 0; i < std::size(steps); ++i) {
                const Step& step = steps[i];
                INorvastStream* given = step.stream < 0 ? nullptr : streams[static_cast<size_t>(step.stream)];
                INorvastStream* stream = nullptr;
                bool opened = false;
                std::string answer = ErrorOf([&] {
                    if (step.open)
                        stream = call.open(*env, step.name, *step.keys, opened);
                    else
                        call.close(*env, given, step.name, *step.keys);
                });
                if (step.open && answer.empty()) {
                    answer = opened ? "opened" : "found";
                    EXPECT_EQ(stream, env->FindStream(step.name, *step.keys)) << i;
                    if (!opened) {
                        EXPECT_EQ(stream, given) << i;
                    }
                }
                EXPECT_EQ(answer, step.answer) << i;
                streams.push_back(stream);
            }
            const std::string errors = env->GetErrors() ? env->GetErrors() : "";
            EXPECT_EQ(errors, "");
            env->Close();
            // A closed transfer finds no stream, not even the one it opened last.
            EXPECT_EQ(ErrorOf([&] { call.close(*env, streams[4], "SUnit.dbf", unitB); }),
                      "Scenario: 'SUnit.dbf' CNorStreamEnvDB::CloseStream: Not found");
            bool opened = false;
            EXPECT_EQ(ErrorOf([&] { call.open(*env, "SUnit.dbf", unitA, opened); }),
                      "Scenario: 'SUnit.dbf' CNorStreamEnvDB::OpenStream: Closed");
        }
    }
}

// Two scenarios in one set of tables: each loads back as saved, and saving one leaves the other's
// rows alone.
TEST_F(StreamEnvDBTest, ScenariosShareTheTablesAndRoundTrip) {
    auto s1 = RecordMap(1, {2, 0, 3});
    auto s2 = RecordMap(2, {1, 4});
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(*s1, m_dir.Path(), &errors)) << errors;
    ASSERT_TRUE(SaveMapToTables(*s2, m_dir.Path(), &errors)) << errors;

    const std::vector<std::string> entryFields = {"NO_SCEN", "REC_ID", "ENTRY"};
    const auto s2Entries = Rows("STestE.dbf", entryFields, 2);
    EXPECT_EQ(s2Entries.size(), 5u);
    for (int number : {1, 2}) {
        CNorvastScenarioMap loaded(ScenarioId(number));
        ASSERT_TRUE(LoadMapFromTables(loaded, m_dir.Path(), &errors)) << errors;
        EXPECT_EQ(ObjectRecords(loaded), ObjectRecords(number == 1 ? *s1 : *s2)) << number;
    }

    // Loaded and saved again, S001's rows stay as they were, and S002's too.
    const std::vector<const char*> tables = {"SObjMap.dbf", "STest.dbf", "STestE.dbf", "SCount.dbf",
                                             "TScen.dbf"};
    const std::vector<std::vector<std::string>> fields = {
        {"NO_SCEN", "WHAT", "OBJ_ID"},
        {"NO_SCEN", "REC_ID", "NAME", "VALUE", "BLOB", "BANK"},
        entryFields,
        {"NO_SCEN", "ID", "COUNT", "TYPE"},
        {"NO_SCEN", "ID_OBJECT", "ID_STRING", "TEXT", "SEQ_NUM"}};
    std::vector<std::vector<std::string>> before;
    for (size_t i = 0; i < tables.size(); ++i)
        before.push_back(Rows(tables[i], fields[i]));
    CNorvastScenarioMap again(ScenarioId(1));
    ASSERT_TRUE(LoadMapFromTables(again, m_dir.Path(), &errors)) << errors;
    ASSERT_TRUE(SaveMapToTables(again, m_dir.Path(), &errors)) << errors;
    for (size_t i = 0; i < tables.size(); ++i)
        EXPECT_EQ(Rows(tables[i], fields[i]), before[i]) << tables[i];
}

// A list saved over a longer one overwrites the first rows and deletes the rest when the write
// finishes; a new one appends.
TEST_F(StreamEnvDBTest, FewerRowsOverwriteAndTheRestGo) {
    const CNorvastID list = ObjectId(kIdTypeScenarioInfo, 5); // any identifier serves as a key
    CStreamKeys keys;
    keys.AddId("KSPELLS_ID", list);
    auto writeSpells = [&](int number, int count, int first) {
        CNorStreamEnvDB env(ScenarioId(number), false, Folder());
        {
            StreamOpener opener(&env, scenstream::kKnownSpells, keys);
            for (int i = 0; i < count; ++i) {
                CNorvastID spell = CNorvastID::FromParts(0, 0, 41, first + i);
                opener->BegRecord();
                opener->StreamId("SPELL_ID", &spell);
                opener->EndRecord();
            }
        }
        return env.Close();
    };
    ASSERT_TRUE(writeSpells(1, 5, 0));
    ASSERT_TRUE(writeSpells(2, 2, 100));
    const std::vector<std::string> fields = {"NO_SCEN", "KSPELLS_ID", "SPELL_ID"};
    const auto s2 = Rows("SSpell.dbf", fields, 2);
    ASSERT_EQ(Rows("SSpell.dbf", fields, 1).size(), 5u);

    ASSERT_TRUE(writeSpells(1, 3, 50));
    std::vector<std::string> expected;
    for (int i = 50; i < 53; ++i)
        expected.push_back("NO_SCEN=S001SC0000|KSPELLS_ID=" + Text(list) +
                           "|SPELL_ID=" + Text(CNorvastID::FromParts(0, 0, 41, i)));
    EXPECT_EQ(Rows("SSpell.dbf", fields, 1), expected);
    EXPECT_EQ(Rows("SSpell.dbf", fields, 2), s2);
    ASSERT_TRUE(writeSpells(1, 4, 60));
    EXPECT_EQ(Rows("SSpell.dbf", fields, 1).size(), 4u);
    EXPECT_EQ(Rows("SSpell.dbf", fields).size(), 6u);
}

// Streams of one table take turns, even within a record: each writes and reads its own rows, in
// order, reusing, appending and deleting as it alone would. Reading, a key name typed in lower case
// selects the same rows.
TEST_F(StreamEnvDBTest, StreamsOfOneTableTakeTurnsOnTheirOwnRows) {
    const CNorvastID a = ObjectId(kRecordType, 1), b = ObjectId(kRecordType, 2), c = ObjectId(kRecordType, 3);
    auto keysOf = [](const char* name, const CNorvastID& id) {
        CStreamKeys keys;
        keys.AddId(name, id);
        return keys;
    };
    // Per stream the entries it writes, one record each; the records interleave, the first two
    // also field by field.
    auto write = [&](const std::vector<int>& forA, const std::vector<int>& forB,
                     const std::vector<int>& forC) {
        CNorStreamEnvDB env(ScenarioId(), false, Folder());
        std::string error = ErrorOf([&] {
            StreamOpener sa(&env, "STestE.dbf", keysOf("REC_ID", a));
            StreamOpener sb(&env, "STestE.dbf", keysOf("REC_ID", b));
            StreamOpener sc(&env, "STestE.dbf", keysOf("REC_ID", c));
            int32_t value = 0;
            for (size_t i = 0; i < std::max({forA.size(), forB.size(), forC.size()}); ++i) {
                if (i < forA.size()) sa->BegRecord();
                if (i < forB.size()) sb->BegRecord();
                if (i < forA.size()) sa->StreamInt("ENTRY", &(value = forA[i]));
                if (i < forB.size()) sb->StreamInt("ENTRY", &(value = forB[i]));
                if (i < forC.size()) {
                    sc->BegRecord();
                    sc->StreamInt("ENTRY", &(value = forC[i]));
                    sc->EndRecord();
                }
                if (i < forB.size()) sb->EndRecord();
                if (i < forA.size()) sa->EndRecord();
            }
        });
        EXPECT_EQ(error, "");
        return env.Close();
    };
    auto entries = [&](const CNorvastID& id) {
        const std::string filter =
            "NO_SCEN = \"" + Text(ScenarioId()) + "\" .AND. REC_ID = \"" + Text(id) + "\"";
        return TableRows(Table("STestE.dbf"), {"ENTRY"}, filter.c_str());
    };
    auto values = [](const std::vector<int>& list) {
        std::vector<std::string> rows;
        for (int v : list)
            rows.push_back("ENTRY=" + std::to_string(v));
        return rows;
    };
    struct Case {
        std::vector<int> a, b, c;
    } cases[] = {{{1, 2}, {10, 11, 12}, {20}}, {{3}, {13, 14, 15, 16}, {21, 22}}, {{4, 5, 6}, {}, {23}}};
    for (const Case& k : cases) {
        ASSERT_TRUE(write(k.a, k.b, k.c));
        EXPECT_EQ(entries(a), values(k.a));
        EXPECT_EQ(entries(b), values(k.b));
        EXPECT_EQ(entries(c), values(k.c));
        EXPECT_EQ(Rows("STestE.dbf", {"ENTRY"}).size(), k.a.size() + k.b.size() + k.c.size());
    }

    // Reading takes turns the same way.
    CNorStreamEnvDB env(ScenarioId(), true, Folder());
    StreamOpener sa(&env, "STestE.dbf", keysOf("REC_ID", a));
    StreamOpener sc(&env, "STestE.dbf", keysOf("rec_id", c));
    std::vector<int32_t> read;
    for (int i = 0; i < 3; ++i) {
        int32_t value = 0;
        sa->BegRecord();
        if (i == 0) {
            sc->BegRecord();
            sc->StreamInt("ENTRY", &value);
            read.push_back(value);
        }
        sa->StreamInt("ENTRY", &value);
        read.push_back(value);
        sa->EndRecord();
        if (i == 0) sc->EndRecord();
    }
    EXPECT_EQ(read, (std::vector<int32_t>{23, 4, 5, 6}));
    EXPECT_EQ(ErrorOf([&] { sa->BegRecord(); }), "Error reading past end of file");
}

// Dozens of owners of one table whose key values differ only in their last characters: each stream
// writes, rewrites and reads its own rows, whatever order the owners' streams open in, and a write
// that gives an owner fewer rows or none deletes the rest.
TEST_F(StreamEnvDBTest, ManyOwnersWhoseKeysDifferAtTheirEnds) {
    constexpr int kOwners = 40;
    auto owner = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "ABCDEFGH%02d", i);
        return std::string(text);
    };
    auto keysOf = [](const std::string& id) {
        CStreamKeys keys;
        keys.AddString("REC_ID", id.c_str());
        return keys;
    };
    auto entriesOf = [](int i, int count, int base) {
        std::vector<std::string> rows;
        for (int e = 0; e < count; ++e)
            rows.push_back("ENTRY=" + std::to_string(base + i * 10 + e));
        return rows;
    };
    struct Pass {
        bool reversed;
        int (*count)(int);
        int base;
    } passes[] = {{false, [](int i) { return i % 3 + 1; }, 1000},
                  {true, [](int i) { return (i * 7) % 4; }, 2000},
                  {false, [](int i) { return i % 5 == 0 ? 3 : 1; }, 3000}};
    for (const Pass& pass : passes) {
        {
            CNorStreamEnvDB env(ScenarioId(), false, Folder());
            RunAsSave(env, [&](INorvastStreamEnv& e) {
                for (int k = 0; k < kOwners; ++k) {
                    const int i = pass.reversed ? kOwners - 1 - k : k;
                    StreamOpener opener(&e, "STestE.dbf", keysOf(owner(i)));
                    for (int32_t entry = 0; entry < pass.count(i); ++entry) {
                        int32_t value = pass.base + i * 10 + entry;
                        opener->BegRecord();
                        opener->StreamInt("ENTRY", &value);
                        opener->EndRecord();
                    }
                }
            });
            ASSERT_TRUE(env.Close()) << env.GetErrors();
        }
        CNorStreamEnvDB env(ScenarioId(), true, Folder());
        for (int i = 0; i < kOwners; ++i) {
            SCOPED_TRACE(owner(i));
            const std::string filter =
                "NO_SCEN = \"" + Text(ScenarioId()) + "\" .AND. REC_ID = \"" + owner(i) + "\"";
            EXPECT_EQ(TableRows(Table("STestE.dbf"), {"ENTRY"}, filter.c_str()),
                      entriesOf(i, pass.count(i), pass.base));
            // Read back in another order than written: the last owners first.
            const int j = kOwners - 1 - i;
            StreamOpener opener(&env, "STestE.dbf", keysOf(owner(j)));
            std::vector<std::string> read;
            for (int e = 0; e < pass.count(j); ++e) {
                int32_t value = 0;
                opener->BegRecord();
                opener->StreamInt("ENTRY", &value);
                opener->EndRecord();
                read.push_back("ENTRY=" + std::to_string(value));
            }
            EXPECT_EQ(read, entriesOf(j, pass.count(j), pass.base));
            EXPECT_EQ(ErrorOf([&] { opener->BegRecord(); }), "Error reading past end of file");
        }
    }
}

// Only the letters a to z are one with their capitals: the characters just outside them ('`', '{',
// '~', a byte past 127) are not those 32 below them, wherever in the value they stand.
TEST_F(StreamEnvDBTest, OnlyLettersAreOneWithTheirCapitals) {
    const struct Row {
        const char* id;
        int entry;
    } rows[] = {{"`{abcdz\xe1~q", 1}, {"@{ABCDZ\xe1~Q", 2}, {"`[ABCDZ\xe1~Q", 3}, {"`{ABCDZ\xe1^Q", 4},
                {"`{ABCDZ\xc1~Q", 5}, {"`{ABCDZ\xe1~Q", 6}, {"`{abcdz\xe1~", 7}};
    {
        ky::DbfTable table;
        ASSERT_TRUE(table.Open(Table("STestE.dbf"), ".T.")) << table.ErrorDetail();
        for (const Row& row : rows) {
            ASSERT_TRUE(table.AppendBlank());
            ASSERT_TRUE(table.SetString("NO_SCEN", Text(ScenarioId())));
            ASSERT_TRUE(table.SetString("REC_ID", row.id));
            ASSERT_TRUE(table.SetInteger("ENTRY", row.entry));
        }
        ASSERT_TRUE(table.Close());
    }
    // Each value but the first differs from the capitals of the first in one character.
    const std::pair<const char*, std::vector<int32_t>> owners[] = {
        {"`{abcdz\xe1~q", {1, 6}}, {"@{ABCDZ\xe1~Q", {2}}, {"`[ABCDZ\xe1~Q", {3}},
        {"`{ABCDZ\xe1^Q", {4}},    {"`{ABCDZ\xc1~Q", {5}}, {"`{ABCDZ\xe1~", {7}}};
    CNorStreamEnvDB env(ScenarioId(), true, Folder());
    for (const auto& [owner, entries] : owners) {
        SCOPED_TRACE(owner);
        CStreamKeys keys;
        keys.AddString("REC_ID", owner);
        ExpectEntries(env, "STestE.dbf", keys, entries);
    }
}

// Rows another writer stored: a stream reads the rows whose key column holds its value in any letter
// case, in table order, wherever they lie among other owners' and other scenarios' rows; a row
// whose scenario is written in small letters is the scenario's, a deleted row is no one's. The
// streams open in either order: the first groups the rows the table's filter finds.
TEST_F(StreamEnvDBTest, AStreamReadsItsRowsWhereverTheyLie) {
    const std::string a = Text(ObjectId(kRecordType, 1)), b = Text(ObjectId(kRecordType, 2));
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string lowerA = lower(a);
    struct Row {
        int scenario;
        std::string id;
        int entry;
        bool lowerScenario = false;
        bool deleted = false;
    } rows[] = {{1, a, 1},
                {1, a, 2},
                {1, b, 10},
                {1, lowerA, 3},
                {2, a, 99},
                {1, b, 11},
                {1, a, 4},
                {2, b, 98},
                {1, a, 77, false, true},
                {1, a, 5, true},
                {1, b, 97, true, true}};
    {
        ky::DbfTable table;
        ASSERT_TRUE(table.Open(Table("STestE.dbf"), ".T.")) << table.ErrorDetail();
        for (const Row& row : rows) {
            ASSERT_TRUE(table.AppendBlank());
            const std::string scenario = Text(ScenarioId(row.scenario));
            ASSERT_TRUE(table.SetString("NO_SCEN", row.lowerScenario ? lower(scenario) : scenario));
            ASSERT_TRUE(table.SetString("REC_ID", row.id));
            ASSERT_TRUE(table.SetInteger("ENTRY", row.entry));
        }
        ASSERT_TRUE(table.Close());
    }
    // The deleted marks, as another writer leaves them before the table is packed.
    std::vector<uint8_t> bytes = kytest::ReadBytes(Table("STestE.dbf"));
    const size_t header = bytes[8] | size_t(bytes[9]) << 8, length = bytes[10] | size_t(bytes[11]) << 8;
    for (size_t i = 0; i < std::size(rows); ++i)
        if (rows[i].deleted) bytes[header + i * length] = '*';
    kytest::WriteBytes(Table("STestE.dbf"), bytes);
    const std::pair<const char*, std::vector<int32_t>> owners[] = {
        {"", {1, 2, 10, 3, 11, 4, 5}}, {b.c_str(), {10, 11}}, {lowerA.c_str(), {1, 2, 3, 4, 5}}};
    for (bool keysFirst : {false, true}) {
        CNorStreamEnvDB env(ScenarioId(), true, Folder());
        for (size_t k = 0; k < std::size(owners); ++k) {
            const auto& [owner, entries] = owners[keysFirst ? std::size(owners) - 1 - k : k];
            SCOPED_TRACE(std::string(owner) + (keysFirst ? " (keys first)" : ""));
            CStreamKeys keys;
            if (*owner) keys.AddString("REC_ID", owner);
            ExpectEntries(env, "STestE.dbf", keys, entries);
        }
    }
}

// Transfers one after another, over two folders that hold the scenario with other rows: each finds
// the rows of its own folder alone, whatever the transfer before it grouped.
TEST_F(StreamEnvDBTest, EachTransferGroupsItsOwnRows) {
    kytest::TempDir other;
    CreateTestTables(other.Path());
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(*RecordMap(1, {2, 3}), m_dir.Path(), &errors)) << errors;
    ASSERT_TRUE(SaveMapToTables(*RecordMap(1, {4, 0, 1}), other.Path(), &errors)) << errors;
    const std::vector<std::vector<int32_t>> here = {{1000, 1001}, {1100, 1101, 1102}, {}};
    const std::vector<std::vector<int32_t>> there = {{1000, 1001, 1002, 1003}, {}, {1200}};
    for (const bool inOther : {false, true, false, true}) {
        SCOPED_TRACE(inOther ? "the other folder" : "the first folder");
        CNorStreamEnvDB env(ScenarioId(), true, inOther ? other.Path().c_str() : Folder());
        const auto& expected = inOther ? there : here;
        // The stream without keys first, as a load opens them, then each record's.
        std::vector<int32_t> all;
        for (const auto& entries : expected)
            all.insert(all.end(), entries.begin(), entries.end());
        ExpectEntries(env, "STestE.dbf", CStreamKeys(), all);
        for (int i = 0; i < 3; ++i) {
            CStreamKeys keys;
            keys.AddId("REC_ID", ObjectId(kRecordType, i, 1));
            ExpectEntries(env, "STestE.dbf", keys, expected[static_cast<size_t>(i)]);
        }
        EXPECT_TRUE(env.Close()) << env.GetErrors();
    }
}

// A key column the stream's filter cannot compare fails the stream's open with the filter's error,
// reading and writing alike; a column in another letter case is the same column. A stream of a new
// key list opened after another stream of the table has read finds its own rows.
TEST_F(StreamEnvDBTest, KeyColumnsTheFilterCannotCompare) {
    auto s1 = RecordMap(1, {2, 3});
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(*s1, m_dir.Path(), &errors)) << errors;
    const std::string opening =
        "Scenario: 'STestE.dbf' StreamEnvDB: Error opening file '" + Table("STestE.dbf") + "'. ";
    struct Case {
        const char* column;
        ky::DbfError error;
    } cases[] = {{"ENTRY", ky::DbfError::FilterField},
                 {"NOPE", ky::DbfError::FilterField},
                 {"REC ID", ky::DbfError::BadFilter}};
    for (const bool reading : {true, false}) {
        for (const Case& c : cases) {
            CNorStreamEnvDB env(ScenarioId(), reading, Folder());
            CStreamKeys keys;
            keys.AddString(c.column, "1");
            EXPECT_EQ(ErrorOf([&] { env.OpenStream("STestE.dbf", keys); }),
                      opening + ky::DbfErrorText(c.error))
                << c.column << (reading ? " reading" : " writing");
        }
    }

    CNorStreamEnvDB env(ScenarioId(), true, Folder());
    CStreamKeys first, second;
    first.AddId("REC_ID", ObjectId(kRecordType, 0, 1));
    second.AddId("Rec_Id", ObjectId(kRecordType, 1, 1));
    StreamOpener a(&env, "STestE.dbf", first);
    std::vector<int32_t> read;
    int32_t value = 0;
    a->BegRecord();
    a->StreamInt("ENTRY", &value);
    read.push_back(value);
    StreamOpener b(&env, "STestE.dbf", second);
    for (int i = 0; i < 3; ++i) {
        b->BegRecord();
        b->StreamInt("ENTRY", &value);
        read.push_back(value);
        b->EndRecord();
    }
    a->EndRecord();
    a->BegRecord();
    a->StreamInt("ENTRY", &value);
    read.push_back(value);
    a->EndRecord();
    EXPECT_EQ(read, (std::vector<int32_t>{1000, 1100, 1101, 1102, 1001}));
    EXPECT_EQ(ErrorOf([&] { b->BegRecord(); }), "Error reading past end of file");
}

// The count table fails to take its rows: the finishing call answers false with the error, and no
// row of any table is deleted. The destructor does the same for a caller that never finished.
TEST_F(StreamEnvDBTest, FailedCountWriteDeletesNothing) {
    auto full = RecordMap(1, {3, 2, 1});
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(*full, m_dir.Path(), &errors)) << errors;
    const auto records = Rows("STest.dbf", {"REC_ID", "VALUE"});
    const auto entries = Rows("STestE.dbf", {"REC_ID", "ENTRY"});
    ky::DbfTable table;
    ASSERT_TRUE(table.Create(Table("SCount.dbf"),
                             {{"NO_SCEN", 'C', 10, 0}, {"ID", 'C', 10, 0}, {"COUNT", 'N', 11, 0}}, true));
    ASSERT_TRUE(table.Close());

    auto fewer = RecordMap(1, {1});
    for (bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "destroyed");
        {
            CNorStreamEnvDB env(ScenarioId(), false, Folder());
            EXPECT_TRUE(fewer->StreamObjects(&env));
            if (finish) {
                EXPECT_FALSE(env.Close());
                ASSERT_NE(env.GetErrors(), nullptr);
                EXPECT_NE(std::string(env.GetErrors()).find("Scenario: 'TYPE' unknown field"),
                          std::string::npos)
                    << env.GetErrors();
                EXPECT_FALSE(env.Close()); // once only
            }
        }
        EXPECT_EQ(Rows("STest.dbf", {"REC_ID", "VALUE"}).size(), records.size());
        EXPECT_EQ(Rows("STestE.dbf", {"REC_ID", "ENTRY"}).size(), entries.size());
    }
}

// While another user keeps the tables open, a record that a failure left half written must not
// reach the file after a later save of the same rows.
TEST_F(StreamEnvDBTest, AFailedRecordCannotOverwriteALaterSave) {
    std::unique_ptr<IDBenvironment> keep(CDBEnvironmentFactory(""));
    auto write = [&](int32_t value, const char* unknownField) {
        std::string errors;
        const bool ok = WriteRecord(
            "STest.dbf",
            [&](INorvastStream& s) {
                s.StreamInt("VALUE", &value);
                if (unknownField) s.StreamInt(unknownField, &value);
            },
            &errors);
        EXPECT_EQ(ok, unknownField == nullptr) << errors;
    };
    write(1, nullptr);
    write(2, "NOPE");
    write(3, nullptr);
    keep.reset();
    EXPECT_EQ(Rows("STest.dbf", {"VALUE"}), std::vector<std::string>{"VALUE=3"});
}

TEST_F(StreamEnvDBTest, CountTableHoldsItsOwnRow) {
    const CNorvastID objects = ObjectId(kIdTypeObjectMap, 0);
    {
        CNorStreamEnvDB env(ScenarioId(), false, Folder());
        int32_t n = 4, texts = 0;
        env.GetCountStream()->StreamCount(kCountText, ScenarioId(), &texts);
        env.GetCountStream()->StreamCount(kCountMapObject, objects, &n);
        EXPECT_TRUE(env.GetCountStream()->HasCount(CNorvastID()));
        int32_t again = 1;
        EXPECT_EQ(ErrorOf([&] { env.GetCountStream()->StreamCount(kCountMapObject, objects, &again); }),
                  "Scenario: 'S001OB0000' CNorStreamCountDB::StreamCount: duplicate");
        EXPECT_EQ(ErrorOf([&] { env.GetCountStream()->StreamCount(99, objects, &again); }),
                  "Scenario: 'S001OB0000' CNorStreamCountDB::StreamCount: invalid type");
        EXPECT_EQ(ErrorOf([&] { env.GetCountStream()->StreamCount(kCountFog, objects, nullptr); }),
                  "Scenario: 'S001OB0000' CNorStreamCountDB::StreamCount: param");
        ASSERT_TRUE(env.Close()) << env.GetErrors();
    }
    EXPECT_EQ(Rows("SCount.dbf", {"NO_SCEN", "ID", "COUNT", "TYPE"}),
              (std::vector<std::string>{"NO_SCEN=S001SC0000|ID=S001OB0000|COUNT=4|TYPE=MAP_OBJECT",
                                        "NO_SCEN=S001SC0000|ID=S001SC0000|COUNT=0|TYPE=TEXT",
                                        "NO_SCEN=S001SC0000|ID=S001SC0000|COUNT=3|TYPE=COUNTSTREAM"}));

    CNorStreamEnvDB env(ScenarioId(), true, Folder());
    int32_t n = 0;
    env.GetCountStream()->StreamCount(kCountMapObject, objects, &n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(ErrorOf([&] { env.GetCountStream()->StreamCount(kCountFog, objects, &n); }),
              "Scenario: 'S001OB0000' CNorStreamCountDB::StreamCount: not found");
    // A key in lower case selects the same row.
    CStreamKeys lower;
    lower.AddString("type", "countstream");
    StreamOpener head(&env, scenstream::kCountTable, lower);
    int32_t rows = 0;
    head->BegRecord();
    head->StreamInt("COUNT", &rows);
    head->EndRecord();
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(env.GetErrors(), nullptr);
}

TEST_F(StreamEnvDBTest, BrokenCountTablesLeaveTheCountStreamInvalid) {
    const std::string scen = Text(ScenarioId());
    const std::string filter = "UPPER(NO_SCEN) = \"" + scen + "\"";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> edit;
        const char* error;
    } cases[] = {
        {"no rows", [](const std::string&) {}, "Error reading past end of file"},
        {"an unknown type",
         [&](const std::string& path) {
             EditRow(path, (filter + " .AND. UPPER(TYPE) = \"MAP_OBJECT\"").c_str(),
                     [](CDBTable& t) { EXPECT_TRUE(t.WriteString("TYPE", "MAP_OBJECTS")); });
         },
         "StreamCountRecord"},
        {"a pair twice",
         [&](const std::string& path) {
             EditRow(path, (filter + " .AND. UPPER(TYPE) = \"TEXT\"").c_str(),
                     [](CDBTable& t) { EXPECT_TRUE(t.WriteString("TYPE", "MAP_OBJECT")); });
             EditRow(
                 path,
                 (filter + " .AND. UPPER(ID) = \"" + scen + "\" .AND. UPPER(TYPE) = \"MAP_OBJECT\"").c_str(),
                 [](CDBTable& t) { EXPECT_TRUE(t.WriteString("ID", "S001OB0000")); });
         },
         "StreamCountTable: Duplicate"},
        {"a blank count identifier",
         [&](const std::string& path) {
             EditRow(path, (filter + " .AND. UPPER(TYPE) = \"COUNTSTREAM\"").c_str(),
                     [](CDBTable& t) { EXPECT_TRUE(t.WriteString("ID", "")); });
         },
         "Scenario: Error invalid value '' in field 'ID'"},
        {"a negative row count",
         [&](const std::string& path) {
             EditRow(path, (filter + " .AND. UPPER(TYPE) = \"COUNTSTREAM\"").c_str(),
                     [](CDBTable& t) { EXPECT_TRUE(t.WriteInt("COUNT", -1)); });
         },
         "Scenario: Error invalid value '-1' in field 'COUNT'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        CreateTestTables(dir.Path());
        if (std::string(c.error) != "Error reading past end of file") {
            CNorStreamEnvDB env(ScenarioId(), false, dir.Path().c_str());
            int32_t n = 2, texts = 0;
            env.GetCountStream()->StreamCount(kCountMapObject, ObjectId(kIdTypeObjectMap, 0), &n);
            env.GetCountStream()->StreamCount(kCountText, ScenarioId(), &texts);
            ASSERT_TRUE(env.Close()) << env.GetErrors();
        }
        c.edit(dir / "SCount.dbf");
        CNorStreamEnvDB env(ScenarioId(), true, dir.Path().c_str());
        int32_t n = 0;
        EXPECT_EQ(ErrorOf([&] {
                      env.GetCountStream()->StreamCount(kCountMapObject, ObjectId(kIdTypeObjectMap, 0), &n);
                  }),
                  "CNorStreamCountDB::StreamCount: invalid map");
        EXPECT_STREQ(env.GetErrors(),
                     ("StreamDB: Scenario 'S001SC0000'\n" + std::string(c.error) + "\n").c_str());
    }
}

// A read takes the row count from the first of the scenario's rows, in table order, whose type
// is the row count's, whatever the letter case; none gives the read past the end.
TEST_F(StreamEnvDBTest, TheRowCountComesFromTheFirstRowOfItsType) {
    const std::string filter = "UPPER(NO_SCEN) = \"" + Text(ScenarioId()) + "\"";
    const CNorvastID object = ObjectId(kIdTypeObjectMap, 0);
    struct Case {
        const char* what;
        const char* type; // the row whose type is changed
        const char* newType;
        const char* countError; // of a read of the map object's count
        const char* envError;
    } cases[] = {
        // It is found, and then read as a count of no known type.
        {"in small letters", "COUNTSTREAM", "countstream", "CNorStreamCountDB::StreamCount: invalid map",
         "StreamDB: Scenario 'S001SC0000'\nStreamCountRecord\n"},
        // The text's row comes first and counts no rows: the map object's row is not read.
        {"another row of its type before it", "TEXT", "CountStream",
         "Scenario: 'S001OB0000' CNorStreamCountDB::StreamCount: not found", nullptr},
        {"no row of its type", "COUNTSTREAM", "COUNTSTREAMS", "CNorStreamCountDB::StreamCount: invalid map",
         "StreamDB: Scenario 'S001SC0000'\nError reading past end of file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        CreateTestTables(dir.Path());
        {
            CNorStreamEnvDB env(ScenarioId(), false, dir.Path().c_str());
            int32_t n = 2, texts = 0;
            env.GetCountStream()->StreamCount(kCountMapObject, object, &n);
            env.GetCountStream()->StreamCount(kCountText, ScenarioId(), &texts);
            ASSERT_TRUE(env.Close()) << env.GetErrors();
        }
        EditRow(dir / "SCount.dbf", (filter + " .AND. UPPER(TYPE) = \"" + c.type + "\"").c_str(),
                [&c](CDBTable& t) { EXPECT_TRUE(t.WriteString("TYPE", c.newType)); });
        CNorStreamEnvDB env(ScenarioId(), true, dir.Path().c_str());
        int32_t n = 0;
        EXPECT_EQ(ErrorOf([&] { env.GetCountStream()->StreamCount(kCountMapObject, object, &n); }),
                  c.countError);
        EXPECT_STREQ(env.GetErrors(), c.envError);
    }
}

TEST_F(StreamEnvDBTest, TextsGoToTheTextTable) {
    const CNorvastID a = ObjectId(kRecordType, 0);
    const CNorvastID b = ObjectId(kRecordType, 1);
    auto text = [](const CNorvastID& owner, int index, const char* value) {
        ScenarioText t(owner);
        t.SetIndex(index);
        t.SetText(value);
        return t;
    };
    {
        CNorStreamEnvDB env(ScenarioId(), false, Folder());
        StreamOpener opener(&env, "STest.dbf", CStreamKeys());
        ScenarioText first = text(a, 0, "Alpha"), second = text(a, 1, "Beta"), third = text(b, 0, "Gamma");
        opener->StreamText("NAME_TXT", &first);
        opener->StreamText("NAME_TXT", &second);
        opener->StreamText("DESC_TXT", &third);
        ScenarioText twice = text(a, 1, "again");
        EXPECT_EQ(ErrorOf([&] { opener->StreamText("NAME_TXT", &twice); }),
                  "Scenario: 'NAME_TXT' StreamTextDB: Duplicate string. Field 'NAME_TXT', ID 'S001UN0000'");
        EXPECT_EQ(ErrorOf([&] { opener->StreamText("NAME_TXT", nullptr); }),
                  "Scenario: 'NAME_TXT' CNorStreamTextDB::StreamText: param");
        opener.Close();
        ASSERT_TRUE(env.Close()) << env.GetErrors();
    }
    EXPECT_EQ(Rows("TScen.dbf", {"ID_OBJECT", "ID_STRING", "TEXT", "SEQ_NUM"}),
              (std::vector<std::string>{"ID_OBJECT=S001UN0000|ID_STRING=NAME_TXT|TEXT=Alpha|SEQ_NUM=0",
                                        "ID_OBJECT=S001UN0000|ID_STRING=NAME_TXT|TEXT=Beta|SEQ_NUM=1",
                                        "ID_OBJECT=S001UN0001|ID_STRING=DESC_TXT|TEXT=Gamma|SEQ_NUM=0"}));
    EXPECT_EQ(Rows("SCount.dbf", {"ID", "COUNT", "TYPE"}, 1).front(), "ID=S001SC0000|COUNT=3|TYPE=TEXT");
    // A row numbered 64 answers a text of any number.
    EditRow(Table("TScen.dbf"), "UPPER(ID_OBJECT) = \"S001UN0001\"",
            [](CDBTable& t) { EXPECT_TRUE(t.WriteInt("SEQ_NUM", 64)); });

    CNorStreamEnvDB env(ScenarioId(), true, Folder());
    StreamOpener opener(&env, "STest.dbf", CStreamKeys());
    struct Case {
        CNorvastID owner;
        int index;
        const char* field;
        const char* text; // null: missing
    } cases[] = {
        {a, 1, "NAME_TXT", "Beta"},  {a, 0, "NAME_TXT", "Alpha"}, {b, 7, "DESC_TXT", "Gamma"},
        {a, 2, "NAME_TXT", nullptr}, {a, 0, "name_txt", nullptr}, {b, 0, "NAME_TXT", nullptr},
    };
    for (const Case& c : cases) {
        ScenarioText t = text(c.owner, c.index, "");
        const std::string error = ErrorOf([&] { opener->StreamText(c.field, &t); });
        if (c.text) {
            EXPECT_EQ(error, "") << c.field << c.index;
            EXPECT_STREQ(t.c_str(), c.text);
        } else {
            EXPECT_EQ(error, "Scenario: '" + std::string(c.field) +
                                 "' StreamTextDB: Missing string. Field '" + c.field + "', ID '" +
                                 Text(c.owner) + "'");
        }
    }
}

// A write finds a text entered twice for one owner and field among many, by the field's text
// wherever it is held, after its index of owners and fields has grown.
TEST_F(StreamEnvDBTest, AWriteFindsATextTwiceAmongManyOwners) {
    CNorStreamEnvDB check(ScenarioId(), Folder(), CNorStreamEnvDB::CheckOnly{});
    StreamOpener opener(&check, "STest.dbf", CStreamKeys());
    auto enter = [&](int owner, const char* field, int number) {
        ScenarioText text(ObjectId(kRecordType, owner));
        text.SetIndex(number);
        text.SetText("x");
        // The field's characters at an address of their own.
        const std::string copy = field;
        return ErrorOf([&] { opener->StreamText(copy.c_str(), &text); });
    };
    for (int owner = 0; owner < 300; ++owner) {
        ASSERT_EQ(enter(owner, "NAME_TXT", 0), "");
        if (owner % 3 == 0) {
            ASSERT_EQ(enter(owner, "DESC_TXT", 1), "");
        }
    }
    ASSERT_EQ(enter(7, "LONG_FIELD_NAME", CNorStreamTextDB::kAnyNumber), "");
    const std::string twice = "StreamTextDB: Duplicate string";
    struct Case {
        int owner;
        const char* field;
        int number;
        bool duplicate;
    } cases[] = {
        {150, "NAME_TXT", 0, true},      {150, "NAME_TXT", 1, false},      {150, "NAME_TXT", 1, true},
        {150, "NAME_TX", 0, false},      {150, "NAME_TXTS", 0, false},     {151, "DESC_TXT", 1, false},
        {153, "DESC_TXT", 1, true},      {299, "NAME_TXT", 0, true},       {300, "NAME_TXT", 0, false},
        {7, "LONG_FIELD_NAME", 3, true}, {7, "LONG_FIELD_NAMF", 3, false}, {8, "LONG_FIELD_NAME", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + " " + c.field + " " + std::to_string(c.number));
        const std::string error = enter(c.owner, c.field, c.number);
        EXPECT_EQ(error.find(twice) != std::string::npos, c.duplicate) << error;
    }
}

// Every field kind as its column holds it, and what writing refuses.
TEST_F(StreamEnvDBTest, FieldKindsInTheirColumns) {
    // "Élan" in the ANSI code page; the table holds the OEM bytes.
    const std::string ansi = "\xC9lan \xE0 la carte";
    std::vector<uint8_t> blob(CNorStreamDB::kMaxBinary);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<uint8_t>(255 - i * 7);
    CCurrency bank("G0012:R0000:Y0003:E0000:W9999");
    std::string errors;
    ASSERT_TRUE(WriteRecord(
        "STest.dbf",
        [&](INorvastStream& s) {
            CNorvastID id = ObjectId(kRecordType, 10);
            s.StreamId("REC_ID", &id);
            char name[64] = {};
            ansi.copy(name, ansi.size());
            s.StreamString("NAME", name, sizeof name);
            int32_t value = -2147483647 - 1;
            s.StreamInt("VALUE", &value);
            uint8_t level = 255;
            s.StreamByte("LEVEL", &level);
            bool flag = true;
            s.StreamBool("FLAG", &flag);
            int32_t length = static_cast<int32_t>(blob.size());
            s.StreamBinary("BLOB", blob.data(), &length, length);
            s.StreamCurrency("BANK", &bank);
        },
        &errors))
        << errors;
    ASSERT_EQ(errors, "");
    std::string oem = ansi;
    AnsiToOem(oem.data());
    const auto rows = Rows("STest.dbf", {"REC_ID", "NAME", "VALUE", "LEVEL", "FLAG", "BANK"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "REC_ID=S001UN000a|NAME=" + oem +
                           "|VALUE=-2147483648|LEVEL=255|FLAG=T|BANK=G0012:R0000:Y0003:E0000:W9999");
    EXPECT_EQ(Rows("STest.dbf", {"BLOB"})[0].size(), std::string("BLOB=").size() + 255);

    EXPECT_EQ(ReadRecord("STest.dbf",
                         [&](INorvastStream& s) {
                             CNorvastID id;
                             s.StreamId("REC_ID", &id);
                             EXPECT_EQ(id, ObjectId(kRecordType, 10));
                             char name[kStreamStringBuffer];
                             s.StreamString("NAME", name, sizeof name);
                             EXPECT_EQ(name, ansi);
                             int32_t value = 0;
                             s.StreamInt("VALUE", &value);
                             EXPECT_EQ(value, -2147483647 - 1);
                             uint8_t level = 0;
                             s.StreamByte("LEVEL", &level);
                             EXPECT_EQ(level, 255);
                             bool flag = false;
                             s.StreamBool("FLAG", &flag);
                             EXPECT_TRUE(flag);
                             std::vector<uint8_t> read(200, 0);
                             int32_t length = 0;
                             s.StreamBinary("BLOB", read.data(), &length, 200);
                             read.resize(static_cast<size_t>(length));
                             EXPECT_EQ(read, blob);
                             CCurrency amount;
                             s.StreamCurrency("BANK", &amount);
                             EXPECT_EQ(amount, bank);
                             // A stored block longer than the caller's storage is refused.
                             EXPECT_EQ(ErrorOf([&] { s.StreamBinary("BLOB", read.data(), &length, 190); }),
                                       "Scenario: Error invalid value '191' in field 'BLOB'");
                             char small[4];
                             EXPECT_EQ(ErrorOf([&] { s.StreamString("NAME", small, sizeof small); }),
                                       "Scenario: 'NAME' text does not fit the buffer");
                         }),
              "");

    // What writing refuses, each before its column changes.
    std::vector<uint8_t> tooLong(CNorStreamDB::kMaxBinary + 1);
    struct Case {
        const char* what;
        std::function<void(INorvastStream&)> write;
        const char* error;
    } cases[] = {
        {"a block of 192 bytes",
         [&](INorvastStream& s) {
             int32_t length = static_cast<int32_t>(tooLong.size());
             s.StreamBinary("BLOB", tooLong.data(), &length, length);
         },
         "Scenario: Error invalid value '192' in field 'BLOB'"},
        {"the invalid identifier",
         [](INorvastStream& s) {
             CNorvastID id = CNorvastID::MakeInvalid();
             s.StreamId("REC_ID", &id);
         },
         "Scenario: Error invalid value 'INVALID-ID' in field 'REC_ID'"},
        {"an invalid amount",
         [](INorvastStream& s) {
             CCurrency amount;
             s.StreamCurrency("BANK", &amount);
         },
         "Scenario: Error invalid value 'INVALID-CURRENCY' in field 'BANK'"},
        {"a text longer than its column",
         [](INorvastStream& s) {
             char text[kStreamStringBuffer] = {};
             std::memset(text, 'x', 255);
             s.StreamString("NAME", text, sizeof text);
         },
         "Scenario: 'NAME' value does not fit the field"},
        {"an unknown column",
         [](INorvastStream& s) {
             int32_t v = 1;
             s.StreamInt("NOPE", &v);
         },
         "Scenario: 'NOPE' unknown field"},
        {"a number in a character column",
         [](INorvastStream& s) {
             int32_t v = 1;
             s.StreamInt("NAME", &v);
         },
         "Scenario: 'NAME' wrong field type"},
        {"a record in a record", [](INorvastStream& s) { s.BegRecord(); },
         "CNorStreamDB: Already in a record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(WriteRecord("STest.dbf", c.write, &errors));
        EXPECT_EQ(errors, c.error);
    }
    EXPECT_EQ(Rows("STest.dbf", {"REC_ID", "NAME", "BANK"}).size(), 1u);
}

TEST_F(StreamEnvDBTest, NullValuesAndRecordOrder) {
    CNorStreamEnvDB env(ScenarioId(), true, Folder());
    StreamOpener opener(&env, "STest.dbf", CStreamKeys());
    INorvastStream& s = *opener;
    struct Case {
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {[&] { s.StreamString("F", nullptr, 10); }, "Scenario: 'F' CNorStreamDB::StreamString: param"},
        {[&] { s.StreamInt("F", nullptr); }, "Scenario: 'F' CNorStreamDB::StreamInt: param"},
        {[&] { s.StreamByte("F", nullptr); }, "Scenario: 'F' CNorStreamDB::StreamByte: param"},
        {[&] { s.StreamBool("F", nullptr); }, "Scenario: 'F' CNorStreamDB::StreamBool: param"},
        {[&] { s.StreamBinary("F", nullptr, nullptr, 0); },
         "Scenario: 'F' CNorStreamDB::StreamBinary: param"},
        {[&] { s.StreamId("F", nullptr); }, "Scenario: 'F' CNorStreamDB::StreamId: param"},
        {[&] { s.StreamCurrency("F", nullptr); }, "Scenario: 'F' CNorStreamDB::StreamCurrency: param"},
        {[&] { s.EndRecord(); }, "CNorStreamDB: Not in a record"},
        {[&] { s.BegRecord(); }, "Error reading past end of file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.call), c.error);
}

// Blank and malformed values of stored rows fail with the invalid-value message, which reaches
// the environment's errors through the load.
TEST_F(StreamEnvDBTest, StoredValuesThatDoNotParse) {
    auto map = RecordMap(1, {1});
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(*map, m_dir.Path(), &errors)) << errors;
    struct Case {
        const char* table;
        const char* field;
        const char* value;
        const char* error;
    } cases[] = {
        {"STest.dbf", "REC_ID", "", "Scenario: Error invalid value '' in field 'REC_ID'"},
        {"STest.dbf", "REC_ID", "S001XX0000", "Scenario: Error invalid value 'S001XX0000' in field 'REC_ID'"},
        {"SObjMap.dbf", "OBJ_ID", "  ", "Scenario: Error invalid value '' in field 'OBJ_ID'"},
        {"STest.dbf", "BANK", "", "Scenario: Error invalid value '' in field 'BANK'"},
        {"STest.dbf", "BANK", "G0001:R0002", "Scenario: Error invalid value 'G0001:R0002' in field 'BANK'"},
        {"STest.dbf", "LEVEL", "256", "Scenario: Error invalid value '256' in field 'LEVEL'"},
        {"STest.dbf", "VALUE", "12a", "Scenario: 'VALUE' field does not hold a number"},
    };
    auto expectError = [&](const char* table, const char* field, const std::string& value,
                           const std::string& error) {
        SCOPED_TRACE(std::string(field) + "=" + value);
        kytest::TempDir dir;
        CreateTestTables(dir.Path());
        ASSERT_TRUE(SaveMapToTables(*map, dir.Path(), &errors)) << errors;
        SetRawField(dir / table, field, value);
        CNorvastScenarioMap loaded(ScenarioId());
        EXPECT_FALSE(LoadMapFromTables(loaded, dir.Path(), &errors));
        EXPECT_EQ(errors, "StreamDB: Scenario 'S001SC0000'\n" + error + "\n");
        EXPECT_EQ(loaded.GetObjectCount(), 0);
    };
    for (const Case& c : cases)
        expectError(c.table, c.field, c.value, c.error);
    // An identifier's characters are converted from the stored code page before they are read, so
    // the error shows them converted.
    const std::string stored = "S001\x82"
                               "N000A";
    std::string shown = stored;
    OemToAnsi(shown.data(), shown.size());
    ASSERT_NE(shown, stored);
    expectError("STest.dbf", "REC_ID", stored,
                "Scenario: Error invalid value '" + shown + "' in field 'REC_ID'");
}

// An identifier reads as CNorvastID::FromString reads its stored characters, whatever they are: the
// form every writer gives, letters in either case, and every character in every place of it, which
// either still reads (digits in other forms) or is an invalid value.
TEST_F(StreamEnvDBTest, AStoredIdentifierReadsAsItsTextParses) {
    std::string errors;
    ASSERT_TRUE(WriteRecord(
        "STest.dbf",
        [](INorvastStream& s) {
            CNorvastID id = ObjectId(kRecordType, 1);
            s.StreamId("REC_ID", &id);
        },
        &errors))
        << errors;
    std::vector<std::string> texts = {"S001UN000a", "s001un000A", "G255TS0000", "X000TS0fFf", "S256UN0000",
                                      "S001ZZ0000", "S001UN000",  "S1",         " S001UN000", "S001UN000A"};
    const std::string valid = "C123BB4c5D";
    for (size_t place = 0; place < valid.size(); ++place)
        for (const char c : std::string(" +-/09:@AFGZ[`afgz~"))
            texts.push_back(valid.substr(0, place) + c + valid.substr(place + 1));
    for (const std::string& text : texts) {
        SCOPED_TRACE("'" + text + "'");
        SetRawField(Table("STest.dbf"), "REC_ID", text);
        // The stored characters without their trailing blanks.
        const std::string stored = text.substr(0, text.find_last_not_of(' ') + 1);
        const CNorvastID expected = CNorvastID::FromString(stored.c_str());
        CNorvastID id;
        const std::string error =
            ReadRecord("STest.dbf", [&](INorvastStream& s) { s.StreamId("REC_ID", &id); });
        if (expected.IsInvalid()) {
            EXPECT_EQ(error, "Scenario: Error invalid value '" + stored + "' in field 'REC_ID'");
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(id.GetRaw(), expected.GetRaw());
        }
    }
}

// A text column gives its characters without the trailing blanks, whatever their number: texts of
// every length around the steps the blanks are passed over in, inner blanks, and a full column.
TEST_F(StreamEnvDBTest, AStoredTextLosesOnlyItsTrailingBlanks) {
    std::string errors;
    ASSERT_TRUE(WriteRecord(
        "STest.dbf",
        [](INorvastStream& s) {
            char name[8] = "x";
            s.StreamString("NAME", name, sizeof name);
        },
        &errors))
        << errors;
    std::vector<std::string> texts = {"",
                                      " ",
                                      "a",
                                      "a b",
                                      std::string(40, ' ') + "z",
                                      std::string(254, 'w'),
                                      std::string(253, 'v') + " ",
                                      "a" + std::string(252, ' ') + "b"};
    for (const size_t length : {7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 222, 223, 224, 225})
        texts.push_back(std::string(length - 1, 'q') + "r" + std::string(length % 5, ' '));
    for (const std::string& text : texts) {
        SCOPED_TRACE(std::to_string(text.size()) + " '" + text + "'");
        SetRawField(Table("STest.dbf"), "NAME", text);
        char name[300];
        std::memset(name, '#', sizeof name);
        EXPECT_EQ(
            ReadRecord("STest.dbf", [&](INorvastStream& s) { s.StreamString("NAME", name, sizeof name); }),
            "");
        EXPECT_EQ(std::string(name), text.substr(0, text.find_last_not_of(' ') + 1));
    }
}

// Counts read whatever the order of their rows: a table a write left in (type, owner) order, and one
// whose rows another writer put out of order, where a pair twice is still refused.
TEST_F(StreamEnvDBTest, CountsReadWhateverTheOrderOfTheirRows) {
    const CNorvastID owners[] = {ObjectId(kIdTypeObjectMap, 0), ObjectId(kIdTypeObjectMap, 1),
                                 ObjectId(kIdTypeObjectMap, 2)};
    const CNorvastID moved = ObjectId(kIdTypeObjectMap, 7);
    struct Case {
        const char* what;
        std::vector<std::pair<CNorvastID, CNorvastID>> renamed; // rows whose owner changes
        std::vector<std::pair<CNorvastID, int32_t>> counts;     // the map objects' counts then read
        const char* error;                                      // null: none
    } cases[] = {
        {"as written", {}, {{owners[0], 10}, {owners[1], 11}, {owners[2], 12}, {moved, -1}}, nullptr},
        {"the first row last",
         {{owners[0], moved}},
         {{moved, 10}, {owners[1], 11}, {owners[2], 12}, {owners[0], -1}},
         nullptr},
        {"a pair twice out of order",
         {{owners[0], moved}, {owners[2], moved}},
         {},
         "StreamCountTable: Duplicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        CreateTestTables(dir.Path());
        {
            CNorStreamEnvDB env(ScenarioId(), false, dir.Path().c_str());
            for (int32_t i = 0; i < 3; ++i) {
                int32_t n = 10 + i;
                env.GetCountStream()->StreamCount(kCountMapObject, owners[i], &n);
                n = 20 + i;
                env.GetCountStream()->StreamCount(kCountFog, owners[i], &n);
            }
            ASSERT_TRUE(env.Close()) << env.GetErrors();
        }
        for (const auto& [from, to] : c.renamed)
            EditRow(dir / "SCount.dbf",
                    ("UPPER(ID) = \"" + Text(from) + "\" .AND. UPPER(TYPE) = \"MAP_OBJECT\"").c_str(),
                    [&](CDBTable& t) { EXPECT_TRUE(t.WriteString("ID", Text(to).c_str())); });
        CNorStreamEnvDB env(ScenarioId(), true, dir.Path().c_str());
        INorvastStreamCount* counts = env.GetCountStream();
        if (c.error) {
            EXPECT_STREQ(env.GetErrors(),
                         ("StreamDB: Scenario 'S001SC0000'\n" + std::string(c.error) + "\n").c_str());
            continue;
        }
        for (const auto& [owner, expected] : c.counts) {
            int32_t n = 0;
            const std::string error = ErrorOf([&] { counts->StreamCount(kCountMapObject, owner, &n); });
            if (expected < 0) {
                EXPECT_EQ(error, "Scenario: '" + Text(owner) + "' CNorStreamCountDB::StreamCount: not found");
            } else {
                EXPECT_EQ(error, "");
                EXPECT_EQ(n, expected) << Text(owner);
            }
        }
        for (int32_t i = 0; i < 3; ++i) {
            int32_t n = 0;
            counts->StreamCount(kCountFog, owners[i], &n);
            EXPECT_EQ(n, 20 + i);
        }
        EXPECT_EQ(env.GetErrors(), nullptr);
    }
}

// A write's count rows come in (type, owner) order whatever the order the counts came in, each
// with its own count, whether the write streams them or replays its check's log.
TEST_F(StreamEnvDBTest, CountRowsComeInTypeAndOwnerOrder) {
    const auto un = [](int i) { return ObjectId(kRecordType, i); };
    const auto ob = [](int i) { return ObjectId(kIdTypeObjectMap, i); };
    struct Entry {
        int32_t type;
        CNorvastID owner;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    } cases[] = {
        {"in order", {{kCountMapObject, un(0)}, {kCountMapObject, un(1)}, {kCountFog, un(0)}}},
        {"a run of each kind of owner, one order",
         {{kCountMapObject, un(0)},
          {kCountMapObject, un(1)},
          {kCountMapObject, ob(0)},
          {kCountMapObject, ob(1)}}},
        {"a run of each kind of owner, the other order",
         {{kCountMapObject, ob(0)},
          {kCountMapObject, ob(1)},
          {kCountMapObject, un(0)},
          {kCountMapObject, un(1)}}},
        {"runs that reach into each other",
         {{kCountFog, un(0)},
          {kCountFog, un(2)},
          {kCountFog, un(1)},
          {kCountFog, un(3)},
          {kCountFog, ob(0)}}},
        {"owners descending",
         {{kCountFog, un(3)}, {kCountFog, un(2)}, {kCountFog, un(1)}, {kCountFog, un(0)}}},
        {"types taking turns",
         {{kCountFog, un(1)}, {kCountMapObject, un(0)}, {kCountFog, un(0)}, {kCountMapObject, un(1)}}},
    };
    for (const Case& c : cases) {
        // The rows as a model orders them: by type, then by the owner's value.
        std::map<std::pair<int32_t, uint32_t>, std::string> model;
        for (size_t i = 0; i < c.entries.size(); ++i)
            model[{c.entries[i].type, c.entries[i].owner.GetRaw()}] =
                "ID=" + Text(c.entries[i].owner) + "|COUNT=" + std::to_string(100 + i) +
                "|TYPE=" + CStreamCountTypes::Get().GetName(c.entries[i].type);
        model[{kCountCountStream, ScenarioId().GetRaw()}] = "ID=" + Text(ScenarioId()) +
                                                            "|COUNT=" + std::to_string(c.entries.size() + 1) +
                                                            "|TYPE=COUNTSTREAM";
        std::vector<std::string> expected;
        for (const auto& [key, row] : model)
            expected.push_back(row);
        const auto enter = [&](INorvastStreamEnv& env) {
            for (size_t i = 0; i < c.entries.size(); ++i) {
                int32_t count = static_cast<int32_t>(100 + i);
                env.GetCountStream()->StreamCount(c.entries[i].type, c.entries[i].owner, &count);
            }
        };
        for (const bool replayed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (replayed ? ", replayed" : ", streamed"));
            kytest::TempDir dir;
            CreateTestTables(dir.Path());
            CNorStreamEnvDB env(ScenarioId(), false, dir.Path().c_str());
            if (replayed) {
                CNorStreamDBLog log;
                CNorStreamEnvDB check(ScenarioId(), dir.Path().c_str(), CNorStreamEnvDB::CheckOnly{}, &log);
                RunAsSave(check, enter);
                ASSERT_TRUE(check.Close()) << check.GetErrors();
                ASSERT_TRUE(env.Replay(log)) << env.GetErrors();
            } else {
                RunAsSave(env, enter);
            }
            ASSERT_TRUE(env.Close()) << env.GetErrors();
            EXPECT_EQ(TableRows(dir / "SCount.dbf", {"ID", "COUNT", "TYPE"}, ".T."), expected);
        }
    }
}

// Many owners' texts read back, each from its own rows, in table order; a field of one owner is
// not another's, and a field's name is compared exactly.
TEST_F(StreamEnvDBTest, EveryOwnersTextsReadBack) {
    constexpr int kOwners = 300;
    // Owners of every type; texts of 14 to 29 characters, most with a character of the upper half
    // (which the table holds in its own code page) at a different place.
    auto ownerId = [](int owner) { return ObjectId(owner % CNorvastID::kTypeCount, owner); };
    auto textOf = [](int owner, const char* field, int number) {
        std::string text = std::string(field) + "-" + std::to_string(owner) + "-" + std::to_string(number);
        if (owner % 4 != 3) text[static_cast<size_t>(owner * 5 + number) % text.size()] = '\xe9';
        return text;
    };
    {
        CNorStreamEnvDB env(ScenarioId(), false, Folder());
        StreamOpener opener(&env, "STest.dbf", CStreamKeys());
        for (int owner = 0; owner < kOwners; ++owner)
            for (const char* field : {"NAME_TXT", "A_LONGER_FIELD_NAME_TXT"})
                for (int number = 0; number < 1 + owner % 3; ++number) {
                    ScenarioText t(ownerId(owner));
                    t.SetIndex(number);
                    t.SetText(textOf(owner, field, number).c_str());
                    opener->StreamText(field, &t);
                }
        opener.Close();
        ASSERT_TRUE(env.Close()) << env.GetErrors();
    }
    CNorStreamEnvDB env(ScenarioId(), true, Folder());
    StreamOpener opener(&env, "STest.dbf", CStreamKeys());
    for (int owner = kOwners - 1; owner >= 0; --owner)
        for (const char* field : {"A_LONGER_FIELD_NAME_TXT", "NAME_TXT"})
            for (int number = 0; number < 4; ++number) {
                ScenarioText t(ownerId(owner));
                t.SetIndex(number);
                const std::string error = ErrorOf([&] { opener->StreamText(field, &t); });
                if (number < 1 + owner % 3) {
                    EXPECT_EQ(error, "");
                    EXPECT_EQ(t.c_str(), textOf(owner, field, number));
                } else {
                    EXPECT_NE(error.find("StreamTextDB: Missing string"), std::string::npos) << error;
                }
            }
    for (const char* field : {"NAME_TX", "NAME_TXT_", "name_txt", ""}) {
        ScenarioText t(ownerId(0));
        EXPECT_NE(ErrorOf([&] { opener->StreamText(field, &t); }).find("Missing string"), std::string::npos)
            << field;
    }
    ScenarioText stranger(ObjectId(kRecordType, kOwners));
    EXPECT_NE(ErrorOf([&] { opener->StreamText("NAME_TXT", &stranger); }).find("Missing string"),
              std::string::npos);
    EXPECT_EQ(env.GetErrors(), nullptr);
}

// A field name's words are its characters and then zeros, whatever follows its end and wherever it
// lies: near the end of a page too, where the words are not read whole. A name of 16 characters or
// more has none.
TEST(StreamNameWords, TheCharactersThenZerosWhereverTheNameLies) {
    alignas(4096) static char pages[2 * 4096];
    for (size_t length = 0; length <= 17; ++length) {
        for (size_t offset = 4064; offset < 4096; ++offset) {
            SCOPED_TRACE(std::to_string(length) + " characters at " + std::to_string(offset));
            std::memset(pages, 'z', sizeof pages);
            char* name = pages + offset;
            for (size_t i = 0; i < length; ++i)
                name[i] = static_cast<char>('A' + i);
            name[length] = '\0';
            uint64_t words[2] = {1, 1};
            ASSERT_EQ(StreamNameWords(name, words), length < 16);
            if (length >= 16) continue;
            char expected[16] = {};
            std::memcpy(expected, name, length);
            EXPECT_EQ(std::memcmp(words, expected, sizeof expected), 0);
        }
    }
}

// A checking write refuses what the write refuses, with its error, whatever the puts before found:
// a stream puts the same fields in the same order in every record, so a check may answer a put from
// the one at the same place of a record before, of the stream or of another stream of the table.
// Names are compared by their characters: callers build them in buffers of their own.
TEST_F(StreamEnvDBTest, ACheckRefusesWhatTheWriteRefusesWhateverCameBefore) {
    using Script = std::function<void(INorvastStreamEnv&)>;
    const std::string fits(40, 'x'), tooLong(255, 'x');
    // The name buffer of the puts below: at an ordinary place, or ending a page, where a learned
    // name is compared character by character.
    alignas(4096) static char pages[2 * 4096];
    char* name = pages + 64;
    // Puts one field per record of a key-less stream of STest.dbf, then of a keyed one, through one
    // name buffer: `name` and `put` give the field of each record.
    auto puts = [&name](std::vector<std::function<void(INorvastStream&, char*)>> records) -> Script {
        return [records, &name](INorvastStreamEnv& env) {
            CStreamKeys keys;
            keys.AddString("NAME", "other");
            StreamOpener plain(&env, "STest.dbf", CStreamKeys());
            StreamOpener keyed(&env, "STest.dbf", keys);
            for (size_t i = 0; i < records.size(); ++i) {
                INorvastStream& s = i % 2 ? *keyed : *plain;
                s.BegRecord();
                records[i](s, name);
                s.EndRecord();
            }
        };
    };
    auto text = [](const char* field, const std::string& value) {
        return [field, value](INorvastStream& s, char* name) {
            std::strcpy(name, field);
            char buffer[kStreamStringBuffer] = {};
            value.copy(buffer, value.size());
            s.StreamString(name, buffer, sizeof buffer);
        };
    };
    auto number = [](const char* field, int32_t value) {
        return [field, value](INorvastStream& s, char* name) {
            std::strcpy(name, field);
            int32_t v = value;
            s.StreamInt(name, &v);
        };
    };
    auto flag = [](const char* field) {
        return [field](INorvastStream& s, char* name) {
            std::strcpy(name, field);
            bool v = true;
            s.StreamBool(name, &v);
        };
    };
    auto ident = [](const char* field) {
        return [field](INorvastStream& s, char* name) {
            std::strcpy(name, field);
            CNorvastID id = ObjectId(kRecordType, 10);
            s.StreamId(name, &id);
        };
    };
    auto block = [](const char* field, int32_t length) {
        return [field, length](INorvastStream& s, char* name) {
            std::strcpy(name, field);
            std::vector<uint8_t> bytes(static_cast<size_t>(length), 0xA5);
            int32_t n = length;
            s.StreamBinary(name, bytes.data(), &n, length);
        };
    };
    // `count` puts in one record: `last` after `count - 1` of `put`.
    auto many = [](int count, std::function<void(INorvastStream&, char*)> put,
                   std::function<void(INorvastStream&, char*)> last) {
        return [=](INorvastStream& s, char* name) {
            for (int i = 1; i < count; ++i)
                put(s, name);
            last(s, name);
        };
    };
    // Two puts in one record: `second` at the place after `first`.
    auto then = [](std::function<void(INorvastStream&, char*)> first,
                   std::function<void(INorvastStream&, char*)> second) {
        return [=](INorvastStream& s, char* name) {
            first(s, name);
            second(s, name);
        };
    };
    // Streams of `table` with the key lists given (names and values in turn), one record each that
    // puts a number (ENTRY of STestE.dbf, VALUE of any other).
    auto keyLists = [](const char* table, std::vector<std::vector<std::string>> lists) -> Script {
        return [table, lists](INorvastStreamEnv& env) {
            const char* field = std::strcmp(table, "STestE.dbf") == 0 ? "ENTRY" : "VALUE";
            for (const std::vector<std::string>& list : lists) {
                CStreamKeys keys;
                for (size_t k = 0; k + 1 < list.size(); k += 2)
                    keys.AddString(list[k].c_str(), list[k + 1].c_str());
                StreamOpener s(&env, table, keys);
                int32_t entry = 1;
                s->BegRecord();
                s->StreamInt(field, &entry);
                s->EndRecord();
            }
        };
    };
    // Streams of STestE.dbf whose key values are the ones given, one record each.
    auto keyValues = [&keyLists](std::vector<std::string> values) -> Script {
        std::vector<std::vector<std::string>> lists;
        for (const std::string& value : values)
            lists.push_back({"REC_ID", value});
        return keyLists("STestE.dbf", lists);
    };
    struct Case {
        const char* what;
        Script write;
        const char* error; // null when both pass
    } cases[] = {
        {"a text that fitted the record before", puts({text("NAME", "short"), text("NAME", tooLong)}),
         "Scenario: 'NAME' value does not fit the field"},
        {"a wider column's name before, of the same length", puts({text("BLOB", fits), text("BANK", fits)}),
         "Scenario: 'BANK' value does not fit the field"},
        {"a name of the same length that no column has", puts({number("VALUE", 1), number("VALUX", 1)}),
         "Scenario: 'VALUX' unknown field"},
        {"a longer name that begins with the name before", puts({number("VALUE", 1), number("VALUES", 1)}),
         "Scenario: 'VALUES' unknown field"},
        {"a shorter name that begins the name before", puts({number("VALUE", 1), number("VAL", 1)}),
         "Scenario: 'VAL' unknown field"},
        {"a name of more than eight characters that begins with the name before",
         puts({text("NAME", "a"), text("NAMEPLATES", "a")}), "Scenario: 'NAMEPLATES' unknown field"},
        {"a text in a logical column, after a text column's name",
         puts({text("NAME", "a"), text("FLAG", "a")}), "Scenario: 'FLAG' wrong field type"},
        {"a number where a text went", puts({text("NAME", "a"), number("NAME", 1)}),
         "Scenario: 'NAME' wrong field type"},
        {"a logical where a number went", puts({number("VALUE", 1), flag("VALUE")}),
         "Scenario: 'VALUE' wrong field type"},
        {"an identifier where a number went", puts({number("VALUE", 1), ident("VALUE")}),
         "Scenario: 'VALUE' wrong field type"},
        {"an identifier's name of the same length that no column has",
         puts({ident("REC_ID"), ident("REC_IX")}), "Scenario: 'REC_IX' unknown field"},
        {"an identifier in another text column, and a text in the identifier's",
         puts({ident("REC_ID"), ident("NAME"), text("REC_ID", "S001UN0001"), ident("REC_ID")}), nullptr},
        {"a text too long for the identifier's column",
         puts({ident("REC_ID"), text("REC_ID", "S001UN00012")}),
         "Scenario: 'REC_ID' value does not fit the field"},
        {"columns of one kind and width in turn",
         puts({number("VALUE", 1), number("LEVEL", 2), number("VALUE", -3), flag("FLAG")}), nullptr},
        // A column that a check found at one place of a record, its name put at another.
        {"a text too long for the column its name found at another place",
         puts({text("NAME", "short"), then(number("VALUE", 1), text("NAME", tooLong))}),
         "Scenario: 'NAME' value does not fit the field"},
        {"a number in the text column its name found at another place",
         puts({text("NAME", "a"), then(flag("FLAG"), number("NAME", 1))}),
         "Scenario: 'NAME' wrong field type"},
        {"a logical in the number column its name found at another place",
         puts({number("VALUE", 1), then(ident("REC_ID"), flag("VALUE"))}),
         "Scenario: 'VALUE' wrong field type"},
        {"a name of the same length that no column has, at the place of another",
         puts({then(number("VALUE", 1), flag("FLAG")), then(flag("FLAG"), number("VALUX", 1))}),
         "Scenario: 'VALUX' unknown field"},
        {"columns found at one place put at others",
         puts({then(ident("REC_ID"), number("VALUE", 1)), then(number("VALUE", 999), ident("REC_ID")),
               then(text("NAME", "a"), then(ident("REC_ID"), number("VALUE", -99)))}),
         nullptr},
        {"a record of more puts than the places kept",
         puts({many(70, text("NAME", "a"), text("NAME", "a")),
               many(70, text("NAME", "a"), text("NAME", tooLong))}),
         "Scenario: 'NAME' value does not fit the field"},
        {"a key value too long for its column after one that fitted",
         keyValues({"S001UN000a", "S001UN000b", "S001UN000ab"}),
         "Scenario: 'REC_ID' value does not fit the field"},
        // Streams of one table whose heads the head of the stream before answered.
        {"a key name of the same length as the one before, of a narrower column",
         keyLists("STest.dbf", {{"BLOB", fits}, {"BLOB", fits + "a"}, {"BANK", fits + "b"}}),
         "Scenario: 'BANK' value does not fit the field"},
        {"a second key after heads of the first alone",
         keyLists("STest.dbf", {{"NAME", "a"}, {"NAME", "b", "BANK", fits}}),
         "Scenario: 'BANK' value does not fit the field"},
        {"a key name the table has again after another",
         keyLists("STest.dbf", {{"NAME", "a"}, {"REC_ID", "S001UN000b"}, {"NAME", "b"}, {"NAME", tooLong}}),
         "Scenario: 'NAME' value does not fit the field"},
        // The filter takes no double quote, wherever it stands in a key value's words.
        {"a key value that is a double quote", keyValues({"S001UN000a", "\""}),
         "Invalid value '\"' in field 'REC_ID'"},
        {"a double quote that ends a key value's first word", keyValues({"S001UN000a", "S001UN0\""}),
         "Invalid value 'S001UN0\"' in field 'REC_ID'"},
        {"a double quote that begins a key value's second word", keyValues({"S001UN000a", "S001UN00\"a"}),
         "Invalid value 'S001UN00\"a' in field 'REC_ID'"},
        {"a stream name of thirteen characters", keyLists("STestEEEE.dbf", {{"REC_ID", "S001UN000a"}}),
         "CNorStreamEnvDB::OpenStream: Name"},
        {"blocks of every length that fit",
         [&block, &name](INorvastStreamEnv& env) {
             StreamOpener plain(&env, "STest.dbf", CStreamKeys());
             for (int32_t length = 0; length <= CNorStreamDB::kMaxBinary; ++length) {
                 plain->BegRecord();
                 block("BLOB", length)(*plain, name);
                 plain->EndRecord();
             }
         },
         nullptr},
        {"a block too long for the column after one that fitted",
         puts({block("BLOB", 30), block("BANK", 30)}), "Scenario: 'BANK' value does not fit the field"},
        {"a block of more bytes than a field holds",
         puts({block("BLOB", CNorStreamDB::kMaxBinary), block("BLOB", CNorStreamDB::kMaxBinary + 1)}),
         "Scenario: Error invalid value '192' in field 'BLOB'"},
    };
    for (const size_t offset : {size_t(64), size_t(4096 - 11)})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", names at " + std::to_string(offset));
            name = pages + offset;
            kytest::TempDir checked, written;
            CreateTestTables(checked.Path());
            CreateTestTables(written.Path());
            CNorStreamDBLog log;
            CNorStreamEnvDB check(ScenarioId(), checked.Path().c_str(), CNorStreamEnvDB::CheckOnly{}, &log);
            RunAsSave(check, c.write);
            check.Close();
            CNorStreamEnvDB env(ScenarioId(), false, written.Path().c_str());
            RunAsSave(env, c.write);
            env.Close();
            const std::string errors[2] = {check.GetErrors() ? check.GetErrors() : "",
                                           env.GetErrors() ? env.GetErrors() : ""};
            EXPECT_EQ(errors[0], errors[1]);
            if (c.error)
                EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
            else
                EXPECT_EQ(errors[0], "");
        }
}

// The close writes the text and count rows, whose fields go by the columns the first row found:
// a later row's value that does not fit them, or that converts, is refused or written as by name,
// alike by a checking write and a write.
TEST_F(StreamEnvDBTest, TheCloseRowsAfterTheFirstAsTheFirst) {
    const CNorvastID a = ObjectId(kRecordType, 0), b = ObjectId(kRecordType, 1);
    struct Entered {
        CNorvastID owner;
        std::string field;
        std::string text;
    };
    const std::string upper = "caf\xE9";
    std::string upperOem = upper;
    AnsiToOem(upperOem.data());
    struct Case {
        const char* what;
        std::vector<Entered> texts;
        std::vector<CNorvastID> counted; // owners of a count of type MAP, after the texts
        const char* error;               // null when both pass
        std::vector<std::string> rows;   // TScen's rows (ID_STRING|TEXT) when they pass
    } cases[] = {
        {"a text too long for its column",
         {{a, "NAME_TXT", "short"}, {b, "NAME_TXT", std::string(255, 'x')}},
         {},
         "Scenario: 'TEXT' value does not fit the field",
         {}},
        {"a text too long for the stream's buffer",
         {{a, "NAME_TXT", "short"}, {b, "NAME_TXT", std::string(257, 'x')}},
         {},
         "Scenario: 'TEXT' StreamString: param size",
         {}},
        {"a field name too long for its column",
         {{a, "NAME_TXT", "short"}, {b, std::string(255, 'N'), "short"}},
         {},
         "Scenario: 'ID_STRING' value does not fit the field",
         {}},
        {"a text's owner that is no identifier",
         {{a, "NAME_TXT", "short"}, {CNorvastID::MakeInvalid(), "NAME_TXT", "short"}},
         {},
         "Scenario: Error invalid value 'INVALID-ID' in field 'ID_OBJECT'",
         {}},
        {"a count's owner that is no identifier",
         {},
         {a, CNorvastID::MakeInvalid()},
         "Scenario: Error invalid value 'INVALID-ID' in field 'ID'",
         {}},
        {"a text of the upper half, and texts as wide as their column",
         {{a, "NAME_TXT", "short"},
          {b, "NAME_TXT", upper},
          {b, std::string(254, 'N'), std::string(254, 'x')}},
         {a, b},
         nullptr,
         {"ID_STRING=NAME_TXT|TEXT=short", "ID_STRING=NAME_TXT|TEXT=" + upperOem,
          "ID_STRING=" + std::string(254, 'N') + "|TEXT=" + std::string(254, 'x')}},
    };
    auto script = [](const Case& c) {
        return [&c](INorvastStreamEnv& env) {
            StreamOpener opener(&env, "STest.dbf", CStreamKeys());
            for (const Entered& t : c.texts) {
                ScenarioText text(t.owner);
                text.SetText(t.text.c_str());
                opener->StreamText(t.field.c_str(), &text);
            }
            for (const CNorvastID& owner : c.counted) {
                int32_t count = 1;
                env.GetCountStream()->StreamCount(kCountMap, owner, &count);
            }
        };
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir checked, written;
        CreateTestTables(checked.Path());
        CreateTestTables(written.Path());
        CNorStreamEnvDB check(ScenarioId(), checked.Path().c_str(), CNorStreamEnvDB::CheckOnly{});
        RunAsSave(check, script(c));
        check.Close();
        CNorStreamEnvDB env(ScenarioId(), false, written.Path().c_str());
        RunAsSave(env, script(c));
        env.Close();
        const std::string errors[2] = {check.GetErrors() ? check.GetErrors() : "",
                                       env.GetErrors() ? env.GetErrors() : ""};
        EXPECT_EQ(errors[0], errors[1]);
        if (c.error) {
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
            continue;
        }
        EXPECT_EQ(errors[0], "");
        EXPECT_EQ(TableRows(written / "TScen.dbf", {"ID_STRING", "TEXT"}, ".T."), c.rows);
        EXPECT_EQ(TableRows(written / "SCount.dbf", {"ID", "COUNT", "TYPE"}, ".T."),
                  (std::vector<std::string>{
                      "ID=" + Text(a) + "|COUNT=1|TYPE=MAP", "ID=" + Text(b) + "|COUNT=1|TYPE=MAP",
                      "ID=S001SC0000|COUNT=3|TYPE=TEXT", "ID=S001SC0000|COUNT=4|TYPE=COUNTSTREAM"}));
    }
}

// A write that follows a checking write's log writes the bytes the write that streams for itself
// writes, and fails with its error where the check could not foresee the failure: streams of one
// table taking turns within records, a second key-name list, texts and counts, over rows of an
// earlier save that it reuses, appends to and deletes.
TEST_F(StreamEnvDBTest, AWriteAfterItsCheckWritesWhatTheStreamedWriteWrites) {
    using Script = std::function<void(INorvastStreamEnv&)>;
    const CNorvastID a = ObjectId(kRecordType, 1), b = ObjectId(kRecordType, 2);
    auto keysOf = [](const char* name, const CNorvastID& id) {
        CStreamKeys keys;
        keys.AddId(name, id);
        return keys;
    };
    // Entries of two streams of one table, interleaved; rows of a second key-name list over the
    // table whose stream has none, and of a third with two keys (each key in its own column); a
    // record of every field kind; `n` of each.
    auto records = [&](int n) -> Script {
        return [=](INorvastStreamEnv& env) {
            StreamOpener sa(&env, "STestE.dbf", keysOf("REC_ID", a));
            StreamOpener sb(&env, "STestE.dbf", keysOf("REC_ID", b));
            CStreamKeys named;
            named.AddString("NAME", "second");
            StreamOpener other(&env, "STest.dbf", named);
            CStreamKeys pair = keysOf("REC_ID", b);
            pair.AddString("NAME", "Pair");
            StreamOpener two(&env, "STest.dbf", pair);
            StreamOpener fields(&env, "STest.dbf", CStreamKeys());
            for (int i = 0; i < n; ++i) {
                int32_t value = i;
                sa->BegRecord();
                sb->BegRecord();
                sa->StreamInt("ENTRY", &value);
                sb->StreamInt("ENTRY", &(value = -1000 * i));
                sb->EndRecord();
                sa->EndRecord();
                other->BegRecord();
                other->StreamInt("VALUE", &value);
                other->EndRecord();
                // One place of the record, two columns of one kind and width in turn.
                char column[8];
                std::strcpy(column, i % 2 ? "VALUE" : "LEVEL");
                two->BegRecord();
                two->StreamInt(column, &value);
                two->EndRecord();

                CNorvastID id = ObjectId(kRecordType, i);
                b_s name = i % 2 ? "caf\xe9 " : "plain";
                uint8_t level = static_cast<uint8_t>(200 + i);
                bool flag = i % 2 == 0;
                uint8_t blob[4] = {1, 2, static_cast<uint8_t>(i), 255};
                int32_t length = i % 5;
                CCurrency bank("G0012:R0000:Y0003:E0000:W9999");
                ScenarioText title(id);
                title.SetIndex(i % 3);
                title.SetText(i % 2 ? "T\xe9tel" : "Title");
                fields->BegRecord();
                fields->StreamId("REC_ID", &id);
                StreamString(*fields, "NAME", &name);
                fields->StreamInt("VALUE", &(value = i * 7));
                fields->StreamByte("LEVEL", &level);
                fields->StreamBool("FLAG", &flag);
                fields->StreamBinary("BLOB", blob, &length, sizeof blob);
                fields->StreamCurrency("BANK", &bank);
                fields->StreamText("TITLE", &title);
                fields->EndRecord();
                int32_t count = i;
                env.GetCountStream()->StreamCount(kCountInventoryContent, id, &count);
            }
        };
    };
    // Two streams of one table whose records are open at once, each writing its row again after
    // the other wrote its own, past the rows there were before.
    auto turns = [&](int n) -> Script {
        return [=](INorvastStreamEnv& env) {
            StreamOpener sa(&env, "STestE.dbf", keysOf("REC_ID", a));
            StreamOpener sb(&env, "STestE.dbf", keysOf("REC_ID", b));
            for (int i = 0; i < n; ++i) {
                int32_t value = i;
                sa->BegRecord();
                sa->StreamInt("ENTRY", &value);
                sb->BegRecord();
                sb->StreamInt("ENTRY", &(value = -i));
                sa->StreamInt("ENTRY", &(value = 10 * i));
                sa->StreamInt("ENTRY", &(value = 100 * i));
                sb->StreamInt("ENTRY", &(value = -100 * i));
                sa->EndRecord();
                sb->EndRecord();
            }
        };
    };
    // Records begun while another's is open, whose own fields do not come first: the fields after
    // a record's begin go to the stream that streams them, of the same table or another, and a
    // record may end with no field at all.
    auto nested = [&](int n) -> Script {
        return [=](INorvastStreamEnv& env) {
            StreamOpener sa(&env, "STestE.dbf", keysOf("REC_ID", a));
            StreamOpener sb(&env, "STestE.dbf", keysOf("REC_ID", b));
            StreamOpener other(&env, "STest.dbf", CStreamKeys());
            for (int i = 0; i < n; ++i) {
                int32_t value = i;
                sa->BegRecord();
                sb->BegRecord();
                sa->StreamInt("ENTRY", &value);
                other->BegRecord();
                sb->StreamInt("ENTRY", &(value = -i));
                other->StreamInt("VALUE", &(value = 7 * i));
                sa->StreamInt("ENTRY", &(value = 10 * i));
                other->EndRecord();
                sb->EndRecord();
                sb->BegRecord();
                sb->EndRecord();
                sa->StreamInt("ENTRY", &(value = 100 * i));
                sa->EndRecord();
            }
        };
    };
    // Identifiers of every type, category and width of number, with hexadecimal digits and
    // letters; numbers and bytes at each count of digits and past it, negative ones too.
    auto values = [](INorvastStreamEnv& env) {
        StreamOpener fields(&env, "STest.dbf", CStreamKeys());
        const int idNumbers[] = {0, 9, 10, 99, 100, 255};
        const int counters[] = {0x0000, 0x09af, 0xabcd, 0xffff, 0x1f2e};
        const int32_t numbers[] = {0, 9, 10, 99, 100, 999, 1000, 99999, -1, -100, INT32_MAX, INT32_MIN};
        for (int type = 0; type < CNorvastID::kTypeCount; ++type) {
            CNorvastID id = CNorvastID::FromParts(type % 4, idNumbers[type % 6], type, counters[type % 5]);
            int32_t value = numbers[type % std::size(numbers)];
            uint8_t level = static_cast<uint8_t>(type * 37 % 256);
            bool flag = type % 3 == 0;
            fields->BegRecord();
            fields->StreamId("REC_ID", &id);
            fields->StreamInt("VALUE", &value);
            fields->StreamByte("LEVEL", &level);
            fields->StreamBool("FLAG", &flag);
            fields->EndRecord();
        }
    };
    // Texts through buffers of their own size: of every length about a word and about the buffer's
    // end, with a byte of the upper half at each place of the text or only past its end, and texts
    // that fill their buffer with no zero after them.
    auto texts = [](INorvastStreamEnv& env) {
        StreamOpener fields(&env, "STest.dbf", CStreamKeys());
        auto put = [&](const std::string& text, size_t capacity, char after) {
            std::vector<char> buffer(capacity, after);
            text.copy(buffer.data(), capacity);
            if (text.size() < capacity) buffer[text.size()] = '\0';
            fields->BegRecord();
            fields->StreamString("NAME", buffer.data(), static_cast<int32_t>(capacity));
            fields->EndRecord();
        };
        for (size_t length = 0; length <= 18; ++length) {
            const std::string plain(length, static_cast<char>('a' + length));
            for (const size_t capacity :
                 {length + 1, length + 2, size_t(8), size_t(9), size_t(16), size_t(24)}) {
                if (capacity <= length) continue;
                put(plain, capacity, 'z');
                put(plain, capacity, '\xe9');
            }
            for (size_t at = 0; at < length; ++at) {
                std::string upper = plain;
                upper[at] = '\xe9';
                put(upper, length + 1, 'z');
                put(upper, 24, 'z');
            }
            if (length > 0) put(plain, length, 'z');
        }
    };
    // Streams of one table whose key values are of every length about a word and two, in either
    // letter case, with blanks after them or a byte of the upper half: values that differ only in
    // letter case or in the blanks after them select the same rows, which the first stream of them
    // takes. `n` records each.
    auto keyed = [](int n) -> Script {
        return [=](INorvastStreamEnv& env) {
            const char* values[] = {"",
                                    "a",
                                    "Abc",
                                    "abcdefg",
                                    "abcdefgh",
                                    "ABCDEFGH",
                                    "abcdefghi",
                                    "abcdefghijklmno",
                                    "abcdefghijklmnop",
                                    "abcdefghijklmnopq",
                                    "ABCDEFGHIJKLMNOPQ",
                                    "trail  ",
                                    "TRAIL",
                                    "caf\xe9"};
            for (const char* value : values) {
                CStreamKeys keys;
                keys.AddString("NAME", value);
                StreamOpener stream(&env, "STest.dbf", keys);
                for (int i = 0; i < n; ++i) {
                    int32_t number = i * 3 + static_cast<int32_t>(std::strlen(value));
                    stream->BegRecord();
                    stream->StreamInt("VALUE", &number);
                    stream->EndRecord();
                }
            }
        };
    };
    // Records of one table that put their fields in different orders, each order in turn.
    auto orders = [](int n) -> Script {
        return [=](INorvastStreamEnv& env) {
            StreamOpener fields(&env, "STest.dbf", CStreamKeys());
            for (int i = 0; i < n; ++i) {
                CNorvastID id = ObjectId(kRecordType, i);
                b_s name = i % 2 ? "odd" : "even";
                int32_t value = i * 11;
                uint8_t level = static_cast<uint8_t>(i);
                bool flag = i % 2 == 1;
                fields->BegRecord();
                switch (i % 3) {
                case 0:
                    fields->StreamId("REC_ID", &id);
                    StreamString(*fields, "NAME", &name);
                    fields->StreamInt("VALUE", &value);
                    fields->StreamBool("FLAG", &flag);
                    break;
                case 1:
                    fields->StreamInt("VALUE", &value);
                    fields->StreamBool("FLAG", &flag);
                    StreamString(*fields, "NAME", &name);
                    fields->StreamId("REC_ID", &id);
                    fields->StreamByte("LEVEL", &level);
                    break;
                default:
                    fields->StreamBool("FLAG", &flag);
                    fields->StreamByte("LEVEL", &level);
                    fields->StreamId("REC_ID", &id);
                    fields->StreamInt("VALUE", &value);
                    break;
                }
                fields->EndRecord();
            }
        };
    };
    // Streams of one table whose key-name lists come in turn, so that each list's head is checked
    // again after another's, with records of blocks of every length.
    auto heads = [](INorvastStreamEnv& env) {
        for (int i = 0; i < 12; ++i) {
            CStreamKeys keys;
            const std::string text = "v" + std::to_string(i);
            if (i % 3 != 0) keys.AddId("REC_ID", ObjectId(kRecordType, i));
            if (i % 3 != 2) keys.AddString("NAME", text.c_str());
            StreamOpener s(&env, "STest.dbf", keys);
            for (int k = 0; k < 16; ++k) {
                std::vector<uint8_t> blob(static_cast<size_t>((i * 16 + k) % (CNorStreamDB::kMaxBinary + 1)),
                                          static_cast<uint8_t>(k * 37 + i));
                int32_t length = static_cast<int32_t>(blob.size());
                int32_t value = k;
                s->BegRecord();
                s->StreamInt("VALUE", &value);
                s->StreamBinary("BLOB", blob.data(), &length, length);
                s->EndRecord();
            }
        }
    };
    // Streams of one table of one key in a column of ten, opened in the order given with as many
    // records as given: a steady save finds their rows in the streams' order, runs of one value.
    auto listed = [](std::vector<std::pair<const char*, int>> streams) -> Script {
        return [=](INorvastStreamEnv& env) {
            for (const auto& [value, n] : streams) {
                CStreamKeys keys;
                keys.AddString("REC_ID", value);
                StreamOpener stream(&env, "STestE.dbf", keys);
                for (int i = 0; i < n; ++i) {
                    int32_t entry = i * 10 + static_cast<int32_t>(std::strlen(value));
                    stream->BegRecord();
                    stream->StreamInt("ENTRY", &entry);
                    stream->EndRecord();
                }
            }
        };
    };
    const Script steady = listed({{"K1", 2}, {"K2", 1}, {"", 2}, {"K345678901", 3}});
    struct Case {
        const char* what;
        Script earlier; // scenario 1's save before, in both folders
        Script write;
        const char* error; // what the write fails with, in part; null when it does not fail
        Script after = {}; // streams opened after the write's own, outside its log
    } cases[] = {
        {"one key's streams over the rows of a save of the same streams", steady, steady, nullptr},
        {"one key's streams with fewer and more rows than before", steady,
         listed({{"K1", 1}, {"K2", 4}, {"", 0}, {"K345678901", 3}}), nullptr},
        {"one key's new streams between those with rows", listed({{"K1", 2}, {"K3", 2}}),
         listed({{"K0", 1}, {"K1", 2}, {"K2", 2}, {"K3", 2}, {"K4", 1}}), nullptr},
        {"one key's streams in another order than their rows", steady,
         listed({{"K345678901", 1}, {"K1", 2}, {"", 1}, {"K2", 1}}), nullptr},
        {"rows of a key whose stream is gone", steady, listed({{"K1", 2}, {"", 2}, {"K345678901", 3}}),
         nullptr},
        {"one key's values in small letters and with blanks after them over rows of their capitals", steady,
         listed({{"k1", 2}, {"K2 ", 1}, {"", 2}, {"K345678901", 3}}), nullptr},
        {"one key's values of one key text in either letter case or with blanks after them",
         listed({{"k1", 2}, {"K2", 2}}), listed({{"K1", 1}, {"k1", 2}, {"K2", 1}, {"K2 ", 2}}), nullptr},
        {"one key's values in small letters over the rows they wrote", listed({{"k1", 2}, {"K2a", 1}}),
         listed({{"k1", 1}, {"K2a", 2}}), nullptr},
        {"one key's values in capitals over rows of small letters", listed({{"k1", 2}, {"k2", 2}}),
         listed({{"K1", 2}, {"K2", 3}}), nullptr},
        {"streams of one key's key texts opened after the write's own", steady,
         listed({{"K1", 2}, {"K2 ", 1}, {"", 2}, {"K345678901", 3}}), nullptr,
         listed({{"k2", 2}, {"K9", 1}})},
        {"more rows than before", records(2), records(5), nullptr},
        {"fewer rows than before", records(6), records(3), nullptr},
        // The replay takes the log's texts and counts whole; those after it join them.
        {"texts and counts after the replay's", records(2), records(4), nullptr,
         [&](INorvastStreamEnv& env) {
             StreamOpener later(&env, "STestE.dbf", keysOf("REC_ID", b));
             for (int i = 0; i < 3; ++i) {
                 ScenarioText title(ObjectId(kRecordType, 100 + i));
                 title.SetIndex(i);
                 title.SetText(i % 2 ? "Sp\xe4ter" : "Later");
                 later->StreamText("TITLE", &title);
                 int32_t count = i;
                 env.GetCountStream()->StreamCount(kCountInventoryContent, ObjectId(kRecordType, 100 - i),
                                                   &count);
             }
         }},
        {"streams taking turns within their records", records(2), turns(4), nullptr},
        {"records begun within another's, their own fields not first", records(2), nested(3), nullptr},
        {"identifiers, numbers, bytes and flags of every form", records(2), values, nullptr},
        {"records of one table whose fields come in different orders", records(2), orders(9), nullptr},
        {"texts of every length about a word, of either half, ended or not", records(2), texts, nullptr},
        {"keys of every length about a word and two, more rows than before", keyed(2), keyed(3), nullptr},
        {"keys of every length about a word and two, fewer rows than before", keyed(3), keyed(1), nullptr},
        {"streams whose key-name lists come in turn, with blocks of every length", records(2), heads,
         nullptr},
        // The check looks at the columns a record writes; the write's open finds the column missing.
        {"a key column that no record writes", records(2),
         [&](INorvastStreamEnv& env) {
             records(1)(env);
             StreamOpener missing(&env, "STest.dbf", keysOf("NO_COLUMN", a));
         },
         "Error opening file '<folder>/STest.dbf'"},
        // The check's handle stays in edit mode; the write's leaves it between records.
        {"a field outside a record", records(3),
         [&](INorvastStreamEnv& env) {
             records(2)(env);
             StreamOpener sa(&env, "STestE.dbf", keysOf("REC_ID", a));
             int32_t value = 5;
             sa->StreamInt("ENTRY", &value);
         },
         "Scenario: 'ENTRY' table is not in edit mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir logged, streamed;
        std::string errors[2];
        for (int side = 0; side < 2; ++side) {
            const std::string folder = side == 0 ? logged.Path() : streamed.Path();
            CreateTestTables(folder);
            {
                CNorStreamEnvDB earlier(ScenarioId(), false, folder.c_str());
                RunAsSave(earlier, c.earlier);
                ASSERT_TRUE(earlier.Close()) << earlier.GetErrors();
            }
            CNorStreamEnvDB env(ScenarioId(), false, folder.c_str());
            if (side == 0) {
                CNorStreamDBLog log;
                CNorStreamEnvDB check(ScenarioId(), folder.c_str(), CNorStreamEnvDB::CheckOnly{}, &log);
                RunAsSave(check, c.write);
                ASSERT_TRUE(check.Close()) << check.GetErrors();
                ASSERT_TRUE(log.complete);
                env.Replay(log);
            } else {
                RunAsSave(env, c.write);
            }
            if (c.after) RunAsSave(env, c.after);
            env.Close();
            // The errors name the table by its path, which differs only in the folder.
            errors[side] = env.GetErrors() ? env.GetErrors() : "";
            for (size_t at; (at = errors[side].find(folder)) != std::string::npos;)
                errors[side].replace(at, folder.size(), "<folder>");
        }
        EXPECT_EQ(errors[0], errors[1]);
        if (c.error)
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        else
            EXPECT_EQ(errors[0], "");
        for (const char* table : {"STest.dbf", "STestE.dbf", "SCount.dbf", "TScen.dbf"}) {
            // The header's date of the last update (bytes 1 to 3) may differ across midnight.
            std::vector<uint8_t> bytes[2] = {kytest::ReadBytes(logged / table),
                                             kytest::ReadBytes(streamed / table)};
            for (auto& file : bytes)
                if (file.size() > 3) file[1] = file[2] = file[3] = 0;
            EXPECT_TRUE(bytes[0] == bytes[1]) << table;
        }
    }
}

// The streams that a write opened following its check's log are found afterwards as any stream
// opened is, whichever look-up comes first: it gives the stream that wrote the records, which goes
// on after them, and a second open of it is refused.
TEST_F(StreamEnvDBTest, AReplayedWritesStreamsAreThereAfterIt) {
    const CNorvastID a = ObjectId(kRecordType, 1), b = ObjectId(kRecordType, 2);
    auto keysOf = [](const CNorvastID& id) {
        CStreamKeys keys;
        keys.AddId("REC_ID", id);
        return keys;
    };
    auto script = [&](INorvastStreamEnv& env) {
        for (const CNorvastID& id : {a, b}) {
            StreamOpener stream(&env, "STestE.dbf", keysOf(id));
            for (int32_t i = 0; i < 2; ++i) {
                int32_t value = i;
                stream->BegRecord();
                stream->StreamInt("ENTRY", &value);
                stream->EndRecord();
            }
        }
    };
    struct Case {
        const char* what;
        // The first look-up after the replay, of the stream of `a`: the stream it gives, if any.
        std::function<INorvastStream*(CNorStreamEnvDB&)> first;
    } cases[] = {
        {"found", [&](CNorStreamEnvDB& env) { return env.FindStream("STestE.dbf", keysOf(a)); }},
        {"found or opened",
         [&](CNorStreamEnvDB& env) {
             bool opened = true;
             INorvastStream* stream = env.FindOrOpenStream("STestE.dbf", keysOf(a), opened);
             EXPECT_FALSE(opened);
             return stream;
         }},
        {"opened again",
         [&](CNorStreamEnvDB& env) -> INorvastStream* {
             EXPECT_EQ(ErrorOf([&] { env.OpenStream("STestE.dbf", keysOf(a)); }),
                       "Scenario: 'STestE.dbf' CNorStreamEnvDB::OpenStream");
             return env.FindStream("STestE.dbf", keysOf(a));
         }},
        {"used", [&](CNorStreamEnvDB& env) { return env.UseStream("STestE.dbf", keysOf(a)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir folder;
        CreateTestTables(folder.Path());
        CNorStreamDBLog log;
        CNorStreamEnvDB check(ScenarioId(), folder.Path().c_str(), CNorStreamEnvDB::CheckOnly{}, &log);
        RunAsSave(check, script);
        ASSERT_TRUE(check.Close()) << check.GetErrors();
        CNorStreamEnvDB env(ScenarioId(), false, folder.Path().c_str());
        ASSERT_TRUE(env.Replay(log)) << env.GetErrors();
        INorvastStream* stream = c.first(env);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(ErrorOf([&] { env.CloseStream(stream, "STestE.dbf", keysOf(a)); }), "");
        bool opened = true;
        EXPECT_NE(env.FindOrOpenStream("STestE.dbf", keysOf(b), opened), stream);
        EXPECT_FALSE(opened);
        int32_t value = 7;
        stream->BegRecord();
        stream->StreamInt("ENTRY", &value);
        stream->EndRecord();
        ASSERT_TRUE(env.Close()) << env.GetErrors();
        CNorStreamEnvDB read(ScenarioId(), true, folder.Path().c_str());
        ExpectEntries(read, "STestE.dbf", keysOf(a), {0, 1, 7});
        ExpectEntries(read, "STestE.dbf", keysOf(b), {0, 1});
    }
}

// A write takes the rows of its key value as the filter selects them, whatever their letter case
// and the blanks after them: the rows stored under the value are written again and none is added,
// for values of a word, of two and longer, in the table's first stream and in a later one.
TEST_F(StreamEnvDBTest, AWriteTakesTheRowsOfItsKeyInAnyLetterCase) {
    const struct Case {
        const char* stored;
        const char* written;
        const char* reads; // the value as the rows hold it then
    } cases[] = {{"Key", "kEY  ", "kEY"},
                 {"abcdefgh", "ABCDEFGH", "ABCDEFGH"},
                 {"abcdefghijklmnop", "ABCDEFGHIJKLMNOP ", "ABCDEFGHIJKLMNOP"},
                 {"abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        kytest::TempDir folder;
        CreateTestTables(folder.Path());
        for (const auto& [value, first] : {std::pair{c.stored, 0}, std::pair{c.written, 10}}) {
            CStreamKeys keys;
            keys.AddString("NAME", value);
            CNorStreamEnvDB env(ScenarioId(), false, folder.Path().c_str());
            CStreamKeys before;
            before.AddString("NAME", first == 0 ? "before" : "BEFORE");
            RunAsSave(env, [&](INorvastStreamEnv& save) {
                for (const CStreamKeys* opened : {&before, &keys}) {
                    StreamOpener stream(&save, "STest.dbf", *opened);
                    for (int32_t i = 0; i < 2; ++i) {
                        int32_t number = first + i;
                        stream->BegRecord();
                        stream->StreamInt("VALUE", &number);
                        stream->EndRecord();
                    }
                }
            });
            ASSERT_TRUE(env.Close()) << env.GetErrors();
        }
        const std::string name = std::string("NAME=") + c.reads;
        EXPECT_EQ(TableRows(folder / "STest.dbf", {"NAME", "VALUE"}, ".T."),
                  (std::vector<std::string>{"NAME=BEFORE|VALUE=10", "NAME=BEFORE|VALUE=11",
                                            name + "|VALUE=10", name + "|VALUE=11"}));
    }
}
