// The fog of a player: where a cell's bit lies, the change list with the neighbours of changed
// cells, the look-up through the player, and the rows of a save with the checks its reading makes.
#include "ScenMapFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorvastMapFog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

using namespace scentest;

namespace {

// Checks CNorvastMapFog as a square bit map with one bit per cell, where a set bit means hidden.
// Fogs are filled through SetFog and SetFogCell, then examined through their raw bytes,
// single-cell queries or the set of changes collected on the way. For saves, a map holding one fog
// is written to a file, bytes are replaced where a test wants an odd or broken record, and Load
// reads the result into a new map, returning an empty text on success and the error otherwise.
class FogTest : public ScenGlobalsTest {
protected:
    std::string Path(const char* name) const { return m_dir / name; }
    std::string Load(const std::vector<uint8_t>& bytes, CNorvastScenarioMap& map) {
        return LoadBytes(map, Path("load.sg"), bytes);
    }

    kytest::TempDir m_dir;
};

using Change = std::tuple<int32_t, int32_t, bool>;

// Keeps the order in which the set iterates, so a comparison with the result checks that order
// too.
std::vector<Change> FogEntries(const FogChangeSet& set) {
    std::vector<Change> changes;
    for (const FogChange& c : set)
        changes.emplace_back(c.x, c.y, c.value);
    return changes;
}

} // namespace

TEST_F(FogTest, ACellIsBitXMod8OfByteXDiv8OfItsRow) {
    struct Row {
        CKyPoint cell;
        size_t byte;
        uint8_t bit;
    };
    // With a side of 48 a row takes 6 bytes. Cell (13, 2) lies in byte 2 * 6 + 13 / 8 = 13 at bit
    // 13 % 8 = 5, which is 0x20. The last cell lies in byte 47 * 6 + 5 = 287 at bit 7.
    const Row rows[] = {
        {{0, 0}, 0, 0x01}, {{7, 0}, 0, 0x80}, {{8, 0}, 1, 0x01}, {{13, 2}, 13, 0x20}, {{47, 47}, 287, 0x80},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.cell.x) + ":" + std::to_string(row.cell.y));
        CNorvastMapFog fog(PlayerIdsOf(1).fog, 48, false);
        ASSERT_EQ(fog.GetBits().size(), 288u);
        ASSERT_TRUE(fog.SetFogCell(true, row.cell));
        for (size_t i = 0; i < fog.GetBits().size(); ++i)
            EXPECT_EQ(fog.GetBits()[i], i == row.byte ? row.bit : 0) << i;
        bool fogged = false;
        EXPECT_TRUE(fog.GetFog(fogged, row.cell));
        EXPECT_TRUE(fogged);
    }
}

TEST_F(FogTest, RectanglesReachingOutsideAreRefused) {
    CNorvastMapFog fog(PlayerIdsOf(1).fog, 48, true);
    // Right and bottom edges are exclusive, so 48 is the largest allowed and 49 is one too far.
    // Each rectangle overlaps the map, yet it is refused as a whole and not cut to fit: no bit
    // changes and the list stays empty.
    for (const CKyRect& rect :
         {CKyRect(-1, 0, 2, 2), CKyRect(0, -1, 2, 2), CKyRect(46, 0, 49, 2), CKyRect(0, 46, 2, 49)}) {
        FogChangeSet changes;
        EXPECT_FALSE(fog.SetFog(false, rect, &changes));
        EXPECT_TRUE(changes.empty());
    }
    EXPECT_EQ(fog.GetBits(), KyVector<uint8_t>(288, uint8_t{0xFF}));
    bool fogged = false;
    EXPECT_FALSE(fog.GetFog(fogged, CKyPoint(48, 0)));
    EXPECT_FALSE(fog.GetFog(fogged, CKyPoint(0, -1)));
    EXPECT_TRUE(fog.IsInside(CKyPoint(47, 47)));
    EXPECT_FALSE(fog.IsInside(CKyPoint(47, 48)));
}

TEST_F(FogTest, ChangeListsHoldTheChangedCellsAndTheirNeighbours) {
    // A fogged map with (1, 1) open; the list entries are (x, y, bit).
    struct Row {
        const char* what;
        bool value;
        CKyRect rect;
        std::vector<Change> before;
        std::vector<Change> expected;
    };
    // In the last row (1, 1) is already open, so only (2, 1) changes. The block of nine cells
    // around it joins the block of nine around the present entry (3, 2); four cells belong to
    // both, which leaves 14. The present entry keeps its false although the fog's bit there is
    // true.
    const Row rows[] = {
        {"the whole map enters nothing", false, CKyRect(0, 0, 48, 48), {}, {}},
        {"the whole map keeps what the list held, with its neighbours",
         false,
         CKyRect(0, 0, 48, 48),
         {{47, 47, true}},
         {{46, 46, false}, {47, 46, false}, {46, 47, false}, {47, 47, true}}},
        {"a bit that does not change enters nothing", true, CKyRect(5, 5, 6, 6), {}, {}},
        {"a corner cell and its neighbours inside the map",
         false,
         CKyRect(0, 0, 1, 1),
         {},
         {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, false}}},
        {"only the changed cells of a rectangle, and a present entry stays",
         false,
         CKyRect(1, 1, 3, 2),
         {{3, 2, false}},
         {{1, 0, true},
          {2, 0, true},
          {3, 0, true},
          {1, 1, false},
          {2, 1, false},
          {3, 1, true},
          {4, 1, true},
          {1, 2, true},
          {2, 2, true},
          {3, 2, false},
          {4, 2, true},
          {2, 3, true},
          {3, 3, true},
          {4, 3, true}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CNorvastMapFog fog(PlayerIdsOf(1).fog, 48, true);
        ASSERT_TRUE(fog.SetFogCell(false, CKyPoint(1, 1)));
        FogChangeSet changes;
        for (const Change& c : row.before)
            changes.insert(FogChange{std::get<0>(c), std::get<1>(c), std::get<2>(c)});
        // Clearing the whole map changes bits but adds no cells of its own to the list. Entries
        // put in beforehand still get their neighbours, with the bits as they are after the
        // change.
        ASSERT_TRUE(fog.SetFog(row.value, row.rect, &changes));
        std::vector<Change> expected = row.expected;
        // The rows may list their cells in any order; the set iterates by y and then by x.
        std::sort(expected.begin(), expected.end(), [](const Change& a, const Change& b) {
            return std::get<1>(a) != std::get<1>(b) ? std::get<1>(a) < std::get<1>(b)
                                                    : std::get<0>(a) < std::get<0>(b);
        });
        EXPECT_EQ(FogEntries(changes), expected);
    }
}

TEST_F(FogTest, TheWholeMapAtOnce) {
    CNorvastMapFog fog(PlayerIdsOf(1).fog, 72, false);
    ASSERT_TRUE(fog.SetFog(true, CKyRect(0, 0, 72, 72)));
    // A side of 72 takes 9 bytes a row, 648 in all.
    EXPECT_EQ(fog.GetBits(), KyVector<uint8_t>(72 * 9, uint8_t{0xFF}));
    ASSERT_TRUE(fog.SetFog(false, CKyRect(0, 0, 72, 72)));
    EXPECT_EQ(fog.GetBits(), KyVector<uint8_t>(72 * 9, uint8_t{0}));
    // A fog that was never read has no cells.
    CNorvastMapFog empty(PlayerIdsOf(1).fog);
    EXPECT_EQ(empty.GetSide(), 0);
    // An empty rectangle fits even a side of 0, while cell (0, 0) already lies outside it.
    EXPECT_TRUE(empty.SetFog(true, CKyRect(0, 0, 0, 0)));
    EXPECT_FALSE(empty.SetFogCell(true, CKyPoint(0, 0)));
}

TEST_F(FogTest, APlayersFogThroughItsFogId) {
    CNorvastScenarioMap map(ScenarioId());
    BuildPlayerWorld(map);
    const PlayerIds human = PlayerIdsOf(kHumanPlayer);
    auto* fog = new CNorvastMapFog(human.fog, 48, true);
    ASSERT_TRUE(fog->SetFogCell(false, CKyPoint(4, 5)));
    ASSERT_TRUE(map.InsertObject(fog));
    // The map hands back the very pointer it was given, not a copy.
    EXPECT_EQ(GetPlayerFog(&map, human.player), fog);
    EXPECT_FALSE(GetFogAt(&map, human.player, CKyPoint(4, 5)));
    EXPECT_TRUE(GetFogAt(&map, human.player, CKyPoint(5, 5)));
    // Outside the map and without a fog every cell counts as hidden.
    EXPECT_TRUE(GetFogAt(&map, human.player, CKyPoint(-1, 5)));
    EXPECT_TRUE(GetFogAt(&map, human.player, CKyPoint(4, 48)));
    EXPECT_EQ(GetPlayerFog(&map, PlayerIdsOf(kDwarfPlayer).player), nullptr);
    EXPECT_TRUE(GetFogAt(&map, PlayerIdsOf(kDwarfPlayer).player, CKyPoint(4, 5)));
    // The look-up starts from a player's id; the fog's own id finds nothing.
    EXPECT_EQ(GetPlayerFog(&map, human.fog), nullptr);
    // Cleared first, so that the single entry counted below comes from the look-up for change,
    // which registers the fog as changed.
    map.ResetChanges();
    EXPECT_EQ(GetPlayerFogForChange(&map, human.player), fog);
    EXPECT_EQ(map.GetChangedSet().size(), 1u);
    EXPECT_EQ(GetPlayerFogForChange(&map, PlayerIdsOf(kDwarfPlayer).player), nullptr);
}

TEST_F(FogTest, ASaveHoldsOneRecordPerRow) {
    CNorvastScenarioMap map(ScenarioId());
    auto* fog = new CNorvastMapFog(PlayerIdsOf(1).fog, 48, false);
    ASSERT_TRUE(fog->SetFog(true, CKyRect(6, 0, 17, 1)));
    ASSERT_TRUE(fog->SetFogCell(true, CKyPoint(47, 1)));
    ASSERT_TRUE(map.InsertObject(fog));
    std::string errors;
    ASSERT_TRUE(SaveMap(map, Path("fog.sg"), &errors)) << errors;
    const std::vector<uint8_t> file = kytest::ReadBytes(Path("fog.sg"));
    // Cells 6 to 16 of row 0 are bits 6 and 7 of byte 0, all of byte 1 and bit 0 of byte 2. Cell
    // 47 of row 1 is the top bit of byte 5. Ahead of its bytes each record has the row number, the
    // tag and a four-byte length, lowest byte first.
    const std::vector<uint8_t> rows =
        Join({IntField("POS_Y", 0), Chars("FOG"), Octets({6, 0, 0, 0}), Octets({0xC0, 0xFF, 0x01, 0, 0, 0}),
              IntField("POS_Y", 1), Chars("FOG"), Octets({6, 0, 0, 0}), Octets({0, 0, 0, 0, 0, 0x80})});
    // Both records are sought as one run of bytes, so nothing may stand between them; where they
    // start is left open.
    EXPECT_NE(std::search(file.begin(), file.end(), rows.begin(), rows.end()), file.end());

    CNorvastScenarioMap loaded(ScenarioId());
    ASSERT_EQ(Load(file, loaded), "");
    const auto* read = dynamic_cast<const CNorvastMapFog*>(loaded.FindObject(PlayerIdsOf(1).fog));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSide(), 48);
    EXPECT_EQ(read->GetBits(), fog->GetBits());
}

TEST_F(FogTest, ReadingRefusesBrokenFogs) {
    // The head of the first record without its six data bytes. Replacing it leaves the data as
    // saved, so a broken row differs from a good one in a single number.
    const std::vector<uint8_t> row0 = Join({IntField("POS_Y", 0), Chars("FOG"), Octets({6, 0, 0, 0})});
    // The number stored under the fog's id is read back as the side of the map.
    const std::vector<uint8_t> count = IntField("S001FG0001", 48);
    struct Row {
        const char* what;
        std::vector<uint8_t> from;
        std::vector<uint8_t> to;
        const char* expected;
    };
    // The first case replaces bytes by themselves and shows that an unbroken file passes. 64 and
    // -48 are multiples of 8 like 48, so that alone does not make a side valid. A row must hold
    // exactly 48 / 8 = 6 bytes, and row numbers end at 47.
    const Row rows[] = {
        {"a valid fog", row0, row0, ""},
        {"a side of 64", count, IntField("S001FG0001", 64), "NorvastMap: Invalid map side '64'"},
        {"a side of -48", count, IntField("S001FG0001", -48), "NorvastMap: Invalid map side '-48'"},
        {"a side too large for any bit map", count, IntField("S001FG0001", 1 << 30),
         "NorvastMap: Invalid map side '1073741824'"},
        {"a row of 5 bytes", row0, Join({IntField("POS_Y", 0), Chars("FOG"), Octets({5, 0, 0, 0})}),
         "CNorvastMapFog::StreamCells"},
        {"a row of 7 bytes", row0, Join({IntField("POS_Y", 0), Chars("FOG"), Octets({7, 0, 0, 0})}),
         "CNorvastMapFog::StreamCells"},
        {"row 48", row0, Join({IntField("POS_Y", 48), Chars("FOG"), Octets({6, 0, 0, 0})}),
         "FOGMAP: Invalid row '48'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CNorvastScenarioMap map(ScenarioId());
        ASSERT_TRUE(map.InsertObject(new CNorvastMapFog(PlayerIdsOf(1).fog, 48, true)));
        std::string errors;
        ASSERT_TRUE(SaveMap(map, Path("fog.sg"), &errors)) << errors;
        std::vector<uint8_t> file = kytest::ReadBytes(Path("fog.sg"));
        ReplaceOnce(file, row.from, row.to);
        CNorvastScenarioMap loaded(ScenarioId());
        EXPECT_EQ(Load(file, loaded), row.expected);
    }
}

TEST_F(FogTest, RowsAreFilledWhereTheirNumberSays) {
    CNorvastScenarioMap map(ScenarioId());
    auto* fog = new CNorvastMapFog(PlayerIdsOf(1).fog, 48, false);
    ASSERT_TRUE(fog->SetFogCell(true, CKyPoint(0, 47)));
    ASSERT_TRUE(map.InsertObject(fog));
    std::string errors;
    ASSERT_TRUE(SaveMap(map, Path("fog.sg"), &errors)) << errors;
    std::vector<uint8_t> file = kytest::ReadBytes(Path("fog.sg"));
    // The last record names row 0: row 0 gets its bytes, row 47 is never filled.
    ReplaceOnce(file, IntField("POS_Y", 47), IntField("POS_Y", 0));
    CNorvastScenarioMap loaded(ScenarioId());
    ASSERT_EQ(Load(file, loaded), "");
    const auto* read = dynamic_cast<const CNorvastMapFog*>(loaded.FindObject(PlayerIdsOf(1).fog));
    ASSERT_NE(read, nullptr);
    bool fogged = false;
    EXPECT_TRUE(read->GetFog(fogged, CKyPoint(0, 0)));
    EXPECT_TRUE(fogged);
    // The variable is true from the call before, so the false below was written by this one.
    EXPECT_TRUE(read->GetFog(fogged, CKyPoint(0, 47)));
    EXPECT_FALSE(fogged);
}
