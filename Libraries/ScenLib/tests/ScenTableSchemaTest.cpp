// The scenario tables' schema: recorded from the classes' stream routines without the global data,
// pinned to the bytes of the empty tables, and refused with the class's name when a class's row or
// sample is wrong.
#include "ScenTestFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDataLoader.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorStreamEnvSchema.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/ScenClassRows.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenTableSchema.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// FNV-1a of a table's file with the header's date of the last update (bytes 1 to 3) left out.
std::string TableDigest(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (size_t i = 0; i < bytes.size(); ++i) {
        hash ^= i >= 1 && i <= 3 ? 0 : bytes[i];
        hash *= 0x100000001b3u;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// A road that has not been placed: its position is off the map.
class CRoadOffTheMap : public CNorRoad {
public:
    using CNorRoad::CNorRoad;
    void FillSchemaSample() override {}
};

// Streams one column as an integer in one record and as a flag in the next.
class CTwoKindsRecord : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeUnit;
    using INorScenarioObject::INorScenarioObject;
    void Stream(INorvastObjectMap*, INorvastStreamEnv* env) override {
        StreamOpener opener(env, "STwo.dbf", CStreamKeys());
        int32_t value = 0;
        bool flag = false;
        opener->BegRecord();
        opener->StreamInt("VALUE", &value);
        opener->EndRecord();
        opener->BegRecord();
        opener->StreamBool("VALUE", &flag);
        opener->EndRecord();
    }
};

std::string ColumnText(const std::string& name, EScenColumnKind kind) {
    return name + " " + ScenColumnType(kind) + " " + std::to_string(ScenColumnWidth(kind)) + ", ";
}

std::string SchemaColumnsText(const ScenTableSchema& schema) {
    std::string text;
    for (size_t i = 0; i < schema.columnCount; ++i)
        text += ColumnText(schema.columns[i].name, schema.columns[i].kind);
    return text;
}

} // namespace

// A class whose sample streams into another table than its row names, fails to stream, or streams
// a column with two kinds: the record fails, naming the class.
TEST(ScenTableSchemaTest, ARowOrSampleThatIsWrongFailsWithTheClassName) {
    struct Case {
        const char* what;
        ScenClassRow row;
        std::string error;
    };
    const auto makeUnit = [](const CNorvastID& id) {
        return std::unique_ptr<INorScenarioObject>(new CNorUnit(id));
    };
    const auto makeTwoKinds = [](const CNorvastID& id) {
        return std::unique_ptr<INorScenarioObject>(new CTwoKindsRecord(id));
    };
    const std::vector<Case> cases = {
        {"another table",
         {"CNorUnit", ".?AVCNorUnit@@", kIdTypeUnit, "SStack.dbf", makeUnit},
         "CNorUnit: streams into 'SUnit.dbf', its row names 'SStack.dbf'"},
        {"no table",
         {"CNorUnit", ".?AVCNorUnit@@", kIdTypeUnit, nullptr, makeUnit},
         "CNorUnit: streams into 'SUnit.dbf', its row names 'none'"},
        // A road's position is checked: one off the map cannot be written.
        {"a sample that cannot stream",
         {"CRoadOffTheMap", ".?AVCNorRoad@@", kIdTypeRoad, "SRoad.dbf",
          [](const CNorvastID& id) { return std::unique_ptr<INorScenarioObject>(new CRoadOffTheMap(id)); }},
         "CRoadOffTheMap: NorvastRoad: Invalid road position 255:255"},
        {"a column of two kinds",
         {"CTwoKindsRecord", ".?AVCTwoKindsRecord@@", kIdTypeUnit, "STwo.dbf", makeTwoKinds},
         "CTwoKindsRecord: CNorStreamEnvSchema: Column 'VALUE' of 'STwo.dbf' streamed as two kinds\n"},
    };
    for (const Case& c : cases) {
        std::vector<ScenRecordedTable> tables;
        b_s error;
        EXPECT_FALSE(RecordScenClassTables(&c.row, 1, tables, error)) << c.what;
        EXPECT_EQ(std::string(error.c_str()), c.error) << c.what;
    }
}

class ScenTableSchemaRecord : public ScenGlobalsTest {
protected:
    // Every recorded table's name and columns, in order.
    static std::string RecordedText() {
        size_t count = 0;
        const ScenClassRow* rows = GetScenClassRows(count);
        std::vector<ScenRecordedTable> tables;
        b_s error;
        EXPECT_TRUE(RecordScenClassTables(rows, count, tables, error)) << error.c_str();
        std::string text;
        for (const ScenRecordedTable& table : tables) {
            text += table.stream + ": ";
            for (const ScenRecordedColumn& column : table.columns)
                text += ColumnText(column.name, column.kind);
            text += "\n";
        }
        return text;
    }
};

// The record needs no global data: made with it and without it, it gives the same tables, those of
// the schema.
TEST_F(ScenTableSchemaRecord, TheRecordNeedsNoGlobalData) {
    ASSERT_NE(GlobalDataGet(), nullptr);
    const std::string loaded = RecordedText();
    GlobalDataResetForTests();
    const std::string none = RecordedText();
    // The tests after this one find the sample Globals loaded again.
    ASSERT_EQ(World()->LoadAll().code, 0);
    EXPECT_EQ(none, loaded);
    size_t count = 0;
    const ScenTableSchema* schemas = GetScenTableSchemas(count);
    std::string schemaText;
    // The table environment's count and text tables stand first.
    for (size_t i = 2; i < count; ++i)
        schemaText += std::string(schemas[i].stream) + ": " + SchemaColumnsText(schemas[i]) + "\n";
    EXPECT_EQ(loaded, schemaText);
}

// Each empty table keeps its bytes: the columns' names, order, types and widths.
TEST(ScenTableSchemaTest, EmptyTablesKeepTheirBytes) {
    const std::map<std::string, std::string> expected = {
        {"SObjMap.dbf", "1d517bac07119e23"},  {"SCount.dbf", "26a746a0967ab3aa"},
        {"TScen.dbf", "deb9b7235b04cd37"},    {"SInfo.dbf", "805358d98d314d38"},
        {"SMapBlck.dbf", "90d108e0e848c6ab"}, {"SFog.dbf", "fdc238f0ef985924"},
        {"SMounts.dbf", "017bf8e3d97facb7"},  {"SPlayer.dbf", "f09ab4164dca924b"},
        {"SBuild.dbf", "d63a742e773e018b"},   {"SSpell.dbf", "c919f769d65566e9"},
        {"SSubRace.dbf", "8831cd1be0698750"}, {"SRel.dbf", "db584964a9fa7fc6"},
        {"SMapEl.dbf", "b16ec2588331790b"},   {"SUnit.dbf", "c0143e668d16d86c"},
        {"SUnitM.dbf", "7dbfbc360c67ad66"},   {"SUGroup.dbf", "37c23061aaedc072"},
        {"SStack.dbf", "8f36a76d63c77418"},   {"SFort.dbf", "fe559d88e0216b10"},
        {"SItem.dbf", "0793d20d678a77b2"},    {"SInventr.dbf", "f1031f65ae6b6afb"},
        {"STalisCh.dbf", "4c81c2b803e50fac"}, {"SSEffec.dbf", "4374655efd7be464"},
        {"SBag.dbf", "15080a501cba21a6"},     {"SLoc.dbf", "056fee9d4020bf47"},
        {"STomb.dbf", "8f42e643ba9550ad"},    {"STombE.dbf", "fe0d0e8e7764ffe9"},
        {"SCrys.dbf", "90e3d74a259c3bdd"},    {"SRoad.dbf", "d197a693d0f1106c"},
        {"SLmark.dbf", "e8ab52f33119f0f1"},   {"SRod.dbf", "3737ffa2fd094c38"},
        {"SRuin.dbf", "8b6227a9c7e013f3"},    {"SRuinV.dbf", "7b983d4bd3258cbb"},
        {"SSite.dbf", "079e22437b0dc03c"},    {"SSiteV.dbf", "179b4c3191c14642"},
        {"SMerch.dbf", "b56173c788134e16"},   {"SMercs.dbf", "27354548a1075491"},
        {"SMage.dbf", "552e6e2e3b4483b4"},    {"SStkTemp.dbf", "9d8159569fe0cc0c"},
        {"SStkTemM.dbf", "774b9a6fae4c8522"}, {"SStkDstr.dbf", "1fac8c4a1f9ccf16"},
        {"SCSpell.dbf", "1b69def602271fce"},  {"SCWand.dbf", "1b69def602271fce"},
        {"SEvent.dbf", "169718569377e7b8"},   {"SEvCond.dbf", "e4ccea2773020dc1"},
        {"SEvEffec.dbf", "b9f8e4dc97834388"}, {"SEvUnfog.dbf", "db18c4a81768c6b0"},
    };
    kytest::TempDir dir;
    b_s error;
    ASSERT_TRUE(CreateScenTables(dir.Path().c_str(), false, error)) << error.c_str();
    size_t count = 0;
    const ScenTableSchema* schemas = GetScenTableSchemas(count);
    std::map<std::string, std::string> digests;
    for (size_t i = 0; i < count; ++i)
        digests[schemas[i].stream] = TableDigest(kytest::ReadBytes(dir / schemas[i].stream));
    EXPECT_EQ(digests, expected);
}
