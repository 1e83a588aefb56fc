// A scenario of a map, its blocks, fogs, mountains and plan through every environment: each gives
// the same objects back, and what was read writes the same bytes again; an outside dBASE reader
// (Debian's python3-dbfread) sees the block words little-endian row by row and the fog rows bit by
// bit, decoded by the 6-bit rule written here in Python.
#include "ScenMapFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenRoundTripFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/CNorvastMapFog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// argv: table path, comma-separated fields, the field to decode from the 6-bit form. Prints one
// line per record, values joined by '|', the decoded field in hex.
constexpr const char kMapTableScript[] = R"(
import sys, dbfread
def six(text):
    bits = ''.join(format((ord(c) - 33) & 63, '06b') for c in text)
    return bytes(int(bits[8 * i:8 * i + 8], 2) for i in range(len(text) * 6 // 8)).hex()
fields = sys.argv[2].split(',')
t = dbfread.DBF(sys.argv[1], encoding='cp850', load=True)
for r in t.records:
    print('|'.join(six(r[f]) if f == sys.argv[3] else str(r[f]) for f in fields))
)";

std::string HexOf(const uint8_t* bytes, size_t count) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// The lines of a text, sorted.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class MapEnvironments : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildMapScenario(m_map);
    }
    std::string Path(const char* name) const { return m_dir / name; }

    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
};

} // namespace

class MapRoundTrip : public MapEnvironments, public ::testing::WithParamInterface<ScenEnvironment> {};

TEST_P(MapRoundTrip, TheSameObjectsAndBytesComeBack) {
    // What the scenario holds, so that a round trip of nothing proves nothing.
    ASSERT_EQ(m_map.GetObjectCount(), 1 + 72 + 1 + 1 + 3);
    ASSERT_EQ(GetMountains(&m_map)->GetPieces().size(), 1u + 8u + 1u + 1u);
    CreateTestTables(m_dir.Path());
    ExpectRoundTrip(
        m_map, GetParam(), ScenBytesSettle::kAtOnce,
        [](CNorvastScenarioMap& written, CNorvastScenarioMap& read) { ExpectSameObjects(written, read); },
        m_dir.Path());
}

INSTANTIATE_TEST_SUITE_P(Environments, MapRoundTrip, ::testing::ValuesIn(AllScenEnvironments()),
                         [](const auto& info) { return ScenEnvironmentName(info.param); });

// Read from the tables, sent in a message and read again, the map saves the file it saves directly.
TEST_F(MapEnvironments, ThroughTablesAndAMessageTheFileIsTheSame) {
    CreateTestTables(m_dir.Path());
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    CNorvastScenarioMap fromTables(ScenarioId());
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    const std::unique_ptr<CNorvastScenarioMap> fromMessage = ThroughMessage(fromTables);
    ASSERT_TRUE(fromMessage);
    ExpectSameObjects(m_map, *fromMessage);
    ASSERT_TRUE(SaveMap(m_map, Path("direct.sg"), &errors)) << errors;
    ASSERT_TRUE(SaveMap(*fromMessage, Path("through.sg"), &errors)) << errors;
    EXPECT_EQ(kytest::ReadBytes(Path("through.sg")), kytest::ReadBytes(Path("direct.sg")));
}

TEST_F(MapEnvironments, AnOutsideReaderSeesTheWordsAndBits) {
    KY_REQUIRE_PYTHON("dbfread");
    CreateTestTables(m_dir.Path());
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;

    std::string blocks, fogs, mountains;
    for (const CScenarioObjectTable::Node* node = m_map.GetTable().First(); node;
         node = m_map.GetTable().Next(node)) {
        const std::string id = Text(node->id);
        if (const auto* block = dynamic_cast<const CNorvastMapBlock*>(node->object.get())) {
            uint8_t bytes[128];
            for (size_t i = 0; i < 32; ++i)
                for (size_t b = 0; b < 4; ++b)
                    bytes[4 * i + b] = static_cast<uint8_t>(block->GetCells()[i] >> (8 * b));
            blocks += "S001SC0000|" + id + "|" + HexOf(bytes, sizeof bytes) + "\n";
        } else if (const auto* fog = dynamic_cast<const CNorvastMapFog*>(node->object.get())) {
            for (int32_t y = 0; y < 48; ++y) {
                // Cell x of the row in bit x mod 8 of byte x / 8, built from the cells.
                uint8_t row[6] = {};
                for (int32_t x = 0; x < 48; ++x) {
                    bool fogged = false;
                    ASSERT_TRUE(fog->GetFog(fogged, CKyPoint(x, y)));
                    if (fogged) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (1 << (x % 8)));
                }
                fogs += id + "|" + std::to_string(y) + "|" + HexOf(row, sizeof row) + "\n";
            }
        } else if (const auto* all = dynamic_cast<const CNorMountains*>(node->object.get())) {
            for (const auto& entry : all->GetPieces()) {
                const CMountainPiece& p = entry.second;
                mountains += std::to_string(p.number) + "|" + std::to_string(p.position.x) + "|" +
                             std::to_string(p.position.y) + "|" + std::to_string(p.size.width) + "|" +
                             std::to_string(p.size.height) + "|" + std::to_string(p.image) + "|" +
                             std::to_string(p.race.GetValue()) + "\n";
            }
        }
    }
    auto dump = [&](const char* table, const char* fields, const char* six) {
        int status = 0;
        const std::string out = kytest::RunPython(m_dir.Path(), kMapTableScript,
                                                  (m_dir / table) + " " + fields + " " + six, status);
        EXPECT_EQ(status, 0) << out;
        return SortedLines(out);
    };
    EXPECT_EQ(dump("SMapBlck.dbf", "NO_SCEN,BLOCKID,BLOCKDATA", "BLOCKDATA"), SortedLines(blocks));
    EXPECT_EQ(dump("SFog.dbf", "FOG_ID,POS_Y,FOG", "FOG"), SortedLines(fogs));
    EXPECT_EQ(dump("SMounts.dbf", "ID_MOUNT,POS_X,POS_Y,SIZE_X,SIZE_Y,IMAGE,RACE", "-"),
              SortedLines(mountains));
    EXPECT_EQ(SortedLines(blocks).size(), 72u);
    EXPECT_EQ(SortedLines(fogs).size(), 3u * 48u);
}
