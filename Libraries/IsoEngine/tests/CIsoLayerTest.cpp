/*
 * Checks how the layer table is loaded into the shared IsoLayers objects. Rows go as raw text into
 * a dBASE file in a temporary folder, LoadIsoLayers reads them through a newly made database
 * environment, and the tests compare the error text, empty on success, and the layer values left
 * behind. The layers outlive a single test, so the fixture resets them before and after each one.
 */
#include "IsoEngine/CIsoLayer.h"

#include "GlobalData/KyDbException.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "KyDbf/IDBenvironment.h"
#include "PlatformDbf/KyDbfTable.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using IsoLayerRows = std::vector<std::pair<std::string, std::string>>;

// Writes "IIsoLay.dbf" with the raw text of each row's ID and NUM.
void WriteIsoLayerTable(const std::string& folder, const IsoLayerRows& rows) {
    ky::DbfTable table;
    const std::vector<ky::DbfField> fields = {{"ID", 'C', 40, 0}, {"NUM", 'N', 11, 0}};
    if (!table.Create(folder + "/IIsoLay.dbf", fields, true)) throw std::runtime_error(table.ErrorText());
    for (const auto& [id, num] : rows) {
        std::string number = num;
        // NUM is 11 characters wide and is set raw, so shorter text is padded on the left: "300"
        // gets eight spaces in front.
        if (number.size() < 11) number.insert(0, 11 - number.size(), ' ');
        if (!table.AppendBlank() || !table.SetRaw(0, id) || !table.SetRaw(1, number))
            throw std::runtime_error(table.ErrorText());
    }
    if (!table.Close()) throw std::runtime_error(table.ErrorText());
}

// Every layer, numbered 1.. in name order.
IsoLayerRows FullIsoLayerRows() {
    IsoLayerRows rows;
    int32_t number = 1;
    for (const auto& entry : IsoLayerRegistry())
        rows.emplace_back(entry.first, std::to_string(number++));
    return rows;
}

class IsoLayerTable : public ::testing::Test {
protected:
    void SetUp() override { ResetIsoLayers(); }
    void TearDown() override { ResetIsoLayers(); }

    // The message of the load, or "" when it succeeded.
    std::string Load(const IsoLayerRows& rows) {
        WriteIsoLayerTable(m_dir.Path(), rows);
        return LoadAgain();
    }
    // Loads whatever table is on disk without writing one, which serves both a repeated load and a
    // missing table. Only a KyDbException becomes text; any other exception fails the test.
    std::string LoadAgain() {
        std::unique_ptr<CProxyCodeBaseEnv> env(CDBEnvironmentFactory());
        try {
            LoadIsoLayers(m_dir.Path().c_str(), env.get());
        } catch (const KyDbException& e) {
            return e.what();
        }
        return "";
    }
    std::string TableName() const { return m_dir.Path() + "/IIsoLay.dbf"; }

    kytest::TempDir m_dir;
};

TEST_F(IsoLayerTable, RegistryHoldsTheFiftyTwoLayersByNameAnyCase) {
    EXPECT_EQ(IsoLayerRegistry().size(), 52u);
    EXPECT_EQ(FindIsoLayer("fog"), &IsoLayers::FOG);
    EXPECT_EQ(FindIsoLayer("Sym_Stack_Sel"), &IsoLayers::SYM_STACK_SEL);
    EXPECT_EQ(FindIsoLayer("FOGS"), nullptr);
    EXPECT_EQ(FindIsoLayer(""), nullptr);
}

TEST_F(IsoLayerTable, LoadsEveryLayerAtTwiceItsNumber) {
    IsoLayerRows rows = FullIsoLayerRows();
    for (auto& row : rows) {
        // 300 and the maximum lie outside 1..52, the range the other rows are numbered from, so
        // neither collides with another layer. The lower-case name shows that the table's names
        // match in any case.
        if (row.first == "FOG") row = {"fog", "300"};
        if (row.first == "BANNERS") row.second = std::to_string(kIsoLayerMaxNumber);
    }
    ASSERT_EQ(Load(rows), "");
    EXPECT_EQ(IsoLayers::FOG.GetValue(), 600);
    EXPECT_EQ(IsoLayers::FOG.GetValue() / 512, 1);
    EXPECT_EQ(IsoLayers::BANNERS.GetValue(), 2 * kIsoLayerMaxNumber);
    // BAGS comes first in name order, so its number is 1 and its value 2.
    EXPECT_EQ(IsoLayers::BAGS.GetValue(), 2);
    // The numbers stay used for the run: a second load fails at once.
    EXPECT_EQ(LoadAgain(),
              "LIsoLayer: Error duplicate layer '" + rows[0].first + "', Table '" + TableName() + "'");
}

TEST_F(IsoLayerTable, EachFaultStopsTheLoadWithItsMessage) {
    struct Case {
        const char* what;
        IsoLayerRows rows;
        std::string message; // %s stands for the table's name
        int32_t fogAfter;    // what was read before the fault stays
    };
    const std::vector<Case> cases = {
        {"unknown name",
         {{"FOG", "5"}, {"FOGGY", "6"}},
         "LIsoLayer: Error unknown layer 'FOGGY', Table '%s'",
         10},
        {"name twice",
         {{"FOG", "5"}, {"fog", "6"}},
         "LIsoLayer: Error duplicate layer 'fog', Table '%s'",
         10},
        {"number 0", {{"FOG", "0"}}, "LIsoLayer: Error invalid layer '0', Table '%s'", 0},
        {"negative number", {{"FOG", "-3"}}, "LIsoLayer: Error invalid layer '-3', Table '%s'", 0},
        {"number above the key", {{"FOG", "2048"}}, "LIsoLayer: Error invalid layer '2048', Table '%s'", 0},
        {"number twice",
         {{"FOG", "7"}, {"TREES", "7"}},
         "LIsoLayer: Error duplicate layer '7', Table '%s'",
         14},
    };
    for (const Case& c : cases) {
        // SetUp runs once per test, not once per case. Without this reset the FOG of the second
        // case would already count as a duplicate.
        ResetIsoLayers();
        std::string expected = c.message;
        // Every message must contain one %s: find would otherwise return npos and replace would
        // throw.
        expected.replace(expected.find("%s"), 2, TableName());
        EXPECT_EQ(Load(c.rows), expected) << c.what;
        // A 5 accepted before the fault reads back as 10, while a refused number leaves FOG at its
        // reset value of 0.
        EXPECT_EQ(IsoLayers::FOG.GetValue(), c.fogAfter) << c.what;
    }
}

TEST_F(IsoLayerTable, MissingLayersAreNamedInOneMessageInNameOrder) {
    IsoLayerRows rows;
    // The other rows keep their numbers, so the two absent names are the only fault. Finding both
    // in the text shows that the check goes on past the first missing layer.
    for (const auto& row : FullIsoLayerRows())
        if (row.first != "GRID" && row.first != "BANNERS") rows.push_back(row);
    EXPECT_EQ(Load(rows), "LIsoLayer: Missing 'BANNERS'\nLIsoLayer: Missing 'GRID'\n");
}

TEST_F(IsoLayerTable, MissingTableGivesTheOpenError) {
    std::string message = LoadAgain();
    // With a start of 0, rfind can match only at the beginning, so this compares the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(message.rfind("DB: Error opening '" + TableName() + "'", 0), 0u) << message;
}

} // namespace
