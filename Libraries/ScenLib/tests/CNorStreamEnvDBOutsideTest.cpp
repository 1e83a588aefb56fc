// The scenario tables against an outside dBASE reader (Debian's python3-dbfread): every table of
// the schema has the columns, types and widths the schema gives, and what the table environment
// writes reads there as meant: rows by "NO_SCEN", identifiers as their ten characters, amounts as
// their text, texts in the OEM code page, binary columns that decode, by the 6-bit rule written
// here in Python, to the bytes streamed, and no row of a longer list left after a shorter one.
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorStreamEnvDB.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace scentest;

namespace {

// argv: table path, comma-separated fields, comma-separated fields to decode from the 6-bit form.
// Prints one line per record (values joined by '|', decoded blocks in hex), then the deleted count.
constexpr const char kDumpScript[] = R"(
import sys, dbfread
sys.stdout.reconfigure(encoding='utf-8')
def six(text):
    bits = ''.join(format((ord(c) - 33) & 63, '06b') for c in text)
    return bytes(int(bits[8 * i:8 * i + 8], 2) for i in range(len(text) * 6 // 8)).hex()
fields = sys.argv[2].split(',')
sixes = sys.argv[3].split(',') if len(sys.argv) > 3 else []
t = dbfread.DBF(sys.argv[1], encoding='cp850', char_decode_errors='strict', load=True)
for r in t.records:
    print('|'.join(six(r[f]) if f in sixes else str(r[f]) for f in fields))
print('deleted: %d' % len(t.deleted))
)";

// Prints "name type length" per field of each table given.
constexpr const char kFieldsScript[] = R"(
import sys, dbfread
for path in sys.argv[1:]:
    t = dbfread.DBF(path, load=False)
    print(' '.join('%s %s %d' % (f.name, f.type, f.length) for f in t.fields))
)";

std::string Dump(const kytest::TempDir& dir, const std::string& table, const std::string& fields,
                 const std::string& sixes = "") {
    int status = 0;
    const std::string out =
        kytest::RunPython(dir.Path(), kDumpScript, table + " " + fields + " " + sixes, status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

} // namespace

TEST(ScenTablesOutside, EveryTableHasTheSchemasColumns) {
    KY_REQUIRE_PYTHON("dbfread");
    kytest::TempDir dir;
    CreateTestTables(dir.Path());
    size_t count = 0;
    const ScenTableSchema* schemas = GetScenTableSchemas(count);
    std::vector<const ScenTableSchema*> all;
    for (size_t i = 0; i < count; ++i)
        all.push_back(&schemas[i]);
    all.push_back(&kTestRecordSchema);
    all.push_back(&kTestEntrySchema);
    std::string args, expected;
    for (const ScenTableSchema* schema : all) {
        args += " " + (dir / schema->stream);
        expected += "NO_SCEN C 10";
        for (size_t i = 0; i < schema->columnCount; ++i) {
            const ScenTableColumn& c = schema->columns[i];
            expected += std::string(" ") + c.name + " " + ScenColumnType(c.kind) + " " +
                        std::to_string(ScenColumnWidth(c.kind));
        }
        expected += "\n";
    }
    int status = 0;
    EXPECT_EQ(kytest::RunPython(dir.Path(), kFieldsScript, args, status), expected);
    EXPECT_EQ(status, 0);
    // The kinds' dBASE forms, as the tables take them.
    EXPECT_NE(expected.find("NAME C 254 VALUE N 11 LEVEL N 11 FLAG L 1 BLOB C 255 BANK C 29"),
              std::string::npos);
    ASSERT_NE(FindScenTableSchema("scount.DBF"), nullptr);
    EXPECT_STREQ(FindScenTableSchema("scount.DBF")->stream, "SCount.dbf");
    EXPECT_EQ(FindScenTableSchema("SNone.dbf"), nullptr);
}

TEST(ScenTablesOutside, WhatTheEnvironmentWritesReadsOutside) {
    KY_REQUIRE_PYTHON("dbfread");
    RegisterTestRecord();
    kytest::TempDir dir;
    CreateTestTables(dir.Path());
    std::string expected;
    for (int number : {1, 2}) {
        CNorvastScenarioMap map(ScenarioId(number));
        for (int i = 0; i < 3; ++i) {
            CTestRecord* record =
                CTestRecord::Make(ObjectId(CTestRecord::kType, 9 + i, number), number * 3 + i);
            record->blob.clear();
            for (int b = 0; b < 6 * i + number; ++b)
                record->blob.push_back(static_cast<uint8_t>(0xF7 - 37 * b - i));
            record->name = i == 1 ? "\xC9lan" : "plain";
            ASSERT_TRUE(map.InsertObject(record));
        }
        std::string errors;
        ASSERT_TRUE(SaveMapToTables(map, dir.Path(), &errors)) << errors;
        for (const CScenarioObjectTable::Node* node = map.GetTable().First(); node;
             node = map.GetTable().Next(node)) {
            const auto* record = dynamic_cast<const CTestRecord*>(node->object.get());
            char bank[CCurrency::kTextSize];
            expected += Text(ScenarioId(number)) + "|" + Text(record->GetId()) + "|" +
                        (record->name == "plain" ? "plain" : "\xC3\x89lan") + "|" +
                        std::to_string(record->value) + "|" + record->bank.ToString(bank) + "|" +
                        Hex(record->blob) + "\n";
        }
    }
    EXPECT_EQ(Dump(dir, dir / "STest.dbf", "NO_SCEN,REC_ID,NAME,VALUE,BANK,BLOB", "BLOB"),
              expected + "deleted: 0\n");
}

// A list of 3 saved over 5 rows of S001: after the finishing call the reader sees the 3 and every
// row of S002, none of the 2 left over.
TEST(ScenTablesOutside, ThreeSpellsOverFiveRows) {
    KY_REQUIRE_PYTHON("dbfread");
    kytest::TempDir dir;
    CreateTestTables(dir.Path());
    auto save = [&](int number, int count, int first) {
        CStreamKeys keys;
        keys.AddId("KSPELLS_ID", ObjectId(6, 0, number));
        CNorStreamEnvDB env(ScenarioId(number), false, dir.Path().c_str());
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
    ASSERT_TRUE(save(1, 5, 1));
    ASSERT_TRUE(save(2, 4, 20));
    ASSERT_TRUE(save(1, 3, 10));
    std::string expected;
    for (int i = 0; i < 3; ++i)
        expected += "S001SC0000|" + Text(ObjectId(6, 0, 1)) + "|" +
                    Text(CNorvastID::FromParts(0, 0, 41, 10 + i)) + "\n";
    for (int i = 0; i < 4; ++i)
        expected += "S002SC0000|" + Text(ObjectId(6, 0, 2)) + "|" +
                    Text(CNorvastID::FromParts(0, 0, 41, 20 + i)) + "\n";
    // The last user of the tables has gone: the deleted rows are packed out of the file.
    EXPECT_EQ(Dump(dir, dir / "SSpell.dbf", "NO_SCEN,KSPELLS_ID,SPELL_ID"), expected + "deleted: 0\n");
}
