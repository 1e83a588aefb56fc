// Mountains: the pieces FillMountains lays on mountain ground, largest first, with the race of
// their land and the seeded image of their size; retiling; the checks of the two visitors; the
// numbers after reading; and the records of a save with the checks their reading makes.
#include "ScenMapFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "GlobalData/CTileVariation.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/MountainFill.h"
#include "ScenLib/MountainVisitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scentest;

namespace {

using T = LTerrainCategory;
using G = LGroundCategory;

// A piece as the tests compare it: number, position, side (the pieces laid are squares), race.
struct LaidPiece {
    // Pieces are numbered in the order they are laid, so a list of these also states the order of
    // laying.
    int32_t number;
    CKyPoint position;
    int32_t size;
    LRaceCategory race;
};

// Puts all that is compared about a piece into one line of text, so lists compare as strings and a
// mismatch prints both pieces in readable form.
std::string PieceText(int32_t number, const CKyPoint& at, const CScenSize& size, int32_t image,
                      const LRaceCategory& race) {
    return std::to_string(number) + " at " + std::to_string(at.x) + ":" + std::to_string(at.y) + " " +
           std::to_string(size.width) + "x" + std::to_string(size.height) + " image " +
           std::to_string(image) + " " + race.GetText();
}

// Each test starts with its own map world and a temporary directory for saves. The helpers fix the
// random seed, so the images a fill draws can be computed a second time and compared exactly.
class MountainsTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildMapWorld(m_map);
    }
    // Looks the object up at each call and dereferences it unchecked, so it must not be called
    // once the mountains have been erased from the map.
    CNorMountains& Mountains() { return *GetMountains(&m_map); }
    std::vector<std::string> Pieces() {
        std::vector<std::string> texts;
        for (const auto& entry : Mountains().GetPieces()) {
            const CMountainPiece& p = entry.second;
            texts.push_back(PieceText(p.number, p.position, p.size, p.image, p.race));
        }
        return texts;
    }
    // The pieces `laid` would be with images drawn, in their order, from the game generator seeded as
    // the fill was.
    static std::vector<std::string> Expected(const std::vector<LaidPiece>& laid) {
        // The same seed and start words as in Fill, followed by one draw per piece in the order
        // laid. One draw more or less in the fill would shift the images of the pieces after it.
        SetRandomState(17, R250StartWords());
        const CTileVariation* tiles = GlobalDataGet()->GetTileVariations();
        std::vector<std::string> texts;
        for (const LaidPiece& p : laid) {
            // The number of images depends on side, land and ground, and is read from the global
            // data now in force. Expected must therefore run while a variant used by the fill is
            // still active.
            const int32_t images =
                tiles->GetQuantity(p.size, RaceToTerrainCategory(p.race), LGroundCategory::L_MOUNTAIN);
            const int32_t image = static_cast<int32_t>(RandomUniform(static_cast<uint32_t>(images)));
            texts.push_back(PieceText(p.number, p.position, CScenSize{p.size, p.size}, image, p.race));
        }
        return texts;
    }
    // Seeds the generator right before the fill, so nothing drawn earlier in the test can change
    // the images. The numbers of the new pieces are optional.
    bool Fill(const CKyRect& rect, KyVector<int32_t>* numbers = nullptr) {
        SetRandomState(17, R250StartWords());
        return FillMountains(rect, &m_map, numbers);
    }
    // Lays a square with image 0 and the neutral race and returns its number, or -1 if it was
    // refused. It uses EXPECT because ASSERT cannot be used in a function that returns a value;
    // callers that must stop check the number.
    int32_t Create(const CKyPoint& at, int32_t size) {
        int32_t number = -1;
        EXPECT_TRUE(VisitorCreateMountain(at, CScenSize{size, size}, 0, LRaceCategory::L_NEUTRAL, &number,
                                          &m_map, kVisitorApply));
        return number;
    }
    std::string Path(const char* name) const { return m_dir / name; }

    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
};

} // namespace

TEST_F(MountainsTest, FillLaysTheLargestSquaresFirstWithTheirRaceAndImage) {
    // Quantities that differ by race and size, so the draws show which ones were asked.
    ScopedGlobalsVariant variant([](kytest::TestWorld& world) {
        const std::pair<const char*, const char*> rows[] = {
            {"HU", "5"}, {"DW", "3"}, {"DW", "1"}, {"DW", "2"}, {"UN", "2"}, {"UN", "1"}, {"NE", "1"}};
        // Counts up row by row, so each size and land gets its own quantity: human 5 gets 5, dwarf
        // 3 gets 6, and so on up to neutral 1 with 11. Asking for the wrong size or land would
        // then draw from another range.
        int quantity = 5;
        for (const auto& [terrain, size] : rows)
            world.Set("GTileDbi.dbf", {{"TERRAIN", terrain}, {"GROUND", "M"}, {"NDX", size}},
                      {{"QTY", std::to_string(quantity++)}});
    });
    ASSERT_EQ(variant.GetError(), "");
    const auto H = LRaceCategory::L_HUMAN;
    const auto D = LRaceCategory::L_DWARF;
    const auto U = LRaceCategory::L_UNDEAD;
    const auto N = LRaceCategory::L_NEUTRAL;
    struct Row {
        const char* what;
        // Mountain ground laid row by row from (10, 10): one letter per cell, H D U E N for the
        // lands, '.' for plain ground.
        std::vector<std::string> ground;
        std::vector<LaidPiece> expected;
    };
    // In the 4 x 4 row no piece of 4 is laid. The 3 covers 10 to 12 both ways, and what is left is
    // one cell wide: column 13 and row 13. No 2 fits there, so seven 1s follow row by row, from
    // (13, 10) to (13, 13). In the race rows the majority decides: three undead cells beat one
    // human cell, while two against two goes to the dwarf.
    const Row rows[] = {
        {"a 5 x 5 block of human land", {"HHHHH", "HHHHH", "HHHHH", "HHHHH", "HHHHH"}, {{0, {10, 10}, 5, H}}},
        {"a 4 x 4 block: a 3 and seven 1s at the border",
         {"DDDD", "DDDD", "DDDD", "DDDD"},
         {{0, {10, 10}, 3, D},
          {1, {13, 10}, 1, D},
          {2, {13, 11}, 1, D},
          {3, {13, 12}, 1, D},
          {4, {10, 13}, 1, D},
          {5, {11, 13}, 1, D},
          {6, {12, 13}, 1, D},
          {7, {13, 13}, 1, D}}},
        {"two dwarf and two undead cells tie to the dwarf", {"DU", "UD"}, {{0, {10, 10}, 2, D}}},
        {"three undead cells win", {"UH", "UU"}, {{0, {10, 10}, 2, U}}},
        {"neutral and heretic land under a neutral majority", {"EN", "NN"}, {{0, {10, 10}, 2, N}}},
        {"a row of 2 x 2 squares",
         {"UUUUU", "UUUUU"},
         {{0, {10, 10}, 2, U}, {1, {12, 10}, 2, U}, {2, {14, 10}, 1, U}, {3, {14, 11}, 1, U}}},
        {"plain ground splits the block", {"DD.DD", "DD.DD"}, {{0, {10, 10}, 2, D}, {1, {13, 10}, 2, D}}},
        {"no mountain ground", {"...", "..."}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row has a new map, so its numbers start at 0 and no ground or piece of the row
        // before is left over.
        CNorvastScenarioMap map(ScenarioId());
        BuildMapWorld(map);
        for (size_t y = 0; y < row.ground.size(); ++y) {
            for (size_t x = 0; x < row.ground[y].size(); ++x) {
                const char c = row.ground[y][x];
                // Both 'N' and '.' end in the neutral land; what tells them apart is the ground
                // chosen below, mountain or plain.
                const T terrain = c == 'H'   ? T::L_HU
                                  : c == 'D' ? T::L_DW
                                  : c == 'U' ? T::L_UN
                                  : c == 'E' ? T::L_HE
                                             : T::L_NE;
                PaintCells(map, {CKyPoint(10 + static_cast<int32_t>(x), 10 + static_cast<int32_t>(y))},
                           terrain, c == '.' ? G::L_PLAIN : G::L_MOUNTAIN);
            }
        }
        KyVector<int32_t> numbers;
        // This fill does not go through the helper, so the seed is set here, and it has to match
        // the one Expected sets again when it redraws.
        SetRandomState(17, R250StartWords());
        ASSERT_TRUE(FillMountains(CKyRect(10, 10, 20, 20), &map, &numbers));
        std::vector<std::string> laid;
        for (const auto& entry : GetMountains(&map)->GetPieces()) {
            const CMountainPiece& p = entry.second;
            laid.push_back(PieceText(p.number, p.position, p.size, p.image, p.race));
        }
        // Expected is called after the fill because it reseeds the generator; called between the
        // seeding and the fill, it would change the images laid.
        EXPECT_EQ(laid, Expected(row.expected));
        std::vector<int32_t> expectedNumbers;
        for (const LaidPiece& p : row.expected)
            expectedNumbers.push_back(p.number);
        // The numbers handed back must be those of the new pieces, in the order they were laid.
        EXPECT_EQ(std::vector<int32_t>(numbers.begin(), numbers.end()), expectedNumbers);
    }
}

TEST_F(MountainsTest, PiecesPresentAndTheMapsEdgeBoundTheFill) {
    // The right and bottom limits are exclusive, so this paints 3 x 3 cells, 10 to 12 both ways.
    PaintCells(m_map, MapRectCells(10, 10, 13, 13), T::L_UN, G::L_MOUNTAIN);
    // The single piece in the corner rules out a 3. The first free square of 2 is then at (11,
    // 10), covering 11 to 12 by 10 to 11, and the four cells left over become 1s: (10, 11) and the
    // whole of row 12.
    ASSERT_EQ(Create(CKyPoint(10, 10), 1), 0);
    ASSERT_TRUE(Fill(CKyRect(10, 10, 13, 13)));
    const auto U = LRaceCategory::L_UNDEAD;
    // Piece 0 was laid by hand with image 0 and took no draw, so it stays out of the list given to
    // Expected; otherwise the images of the other pieces would be shifted.
    std::vector<std::string> expected = {PieceText(0, {10, 10}, {1, 1}, 0, LRaceCategory::L_NEUTRAL)};
    for (const std::string& text : Expected({{1, {11, 10}, 2, U},
                                             {2, {10, 11}, 1, U},
                                             {3, {10, 12}, 1, U},
                                             {4, {11, 12}, 1, U},
                                             {5, {12, 12}, 1, U}}))
        expected.push_back(text);
    EXPECT_EQ(Pieces(), expected);
    // A second fill finds nothing free.
    KyVector<int32_t> numbers;
    // Finding no free ground still counts as success, and the empty list of numbers tells that
    // nothing was laid.
    ASSERT_TRUE(Fill(CKyRect(10, 10, 13, 13), &numbers));
    EXPECT_TRUE(numbers.empty());

    // A rectangle leaving the map is cut to it.
    PaintCells(m_map, MapRectCells(46, 46, 48, 48), T::L_NE, G::L_MOUNTAIN);
    // The map is 48 cells wide and high. Of the rectangle up to 60 only the part up to 48 is used,
    // and its 2 x 2 mountain cells become one piece.
    ASSERT_TRUE(Fill(CKyRect(44, 44, 60, 60), &numbers));
    ASSERT_EQ(numbers.size(), 1u);
    const CMountainPiece* piece = Mountains().FindMountain(numbers[0]);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetRect(), CKyRect(46, 46, 48, 48));

    // Without mountains there is nothing to fill.
    ASSERT_TRUE(m_map.EraseObject(GetMountainsId(m_map.GetId())));
    // False means that the map has no mountains object, unlike the fill above that had nothing to
    // lay and returned true.
    EXPECT_FALSE(Fill(CKyRect(0, 0, 48, 48)));
}

TEST_F(MountainsTest, VisitorsCheckGroundOverlapAndTheMap) {
    PaintCells(m_map, MapRectCells(0, 0, 6, 6), T::L_HU, G::L_MOUNTAIN);
    PaintCells(m_map, MapRectCells(44, 44, 48, 48), T::L_HU, G::L_MOUNTAIN);
    // Piece 0 covers cells 2 to 3 both ways, and the rows below are placed around it.
    ASSERT_EQ(Create(CKyPoint(2, 2), 2), 0);
    struct Row {
        const char* what;
        CKyPoint at;
        CScenSize size;
        LRaceCategory race;
        bool expected;
    };
    // The rows run on one map, and each accepted one leaves its piece: 1 at (0, 0), 2 at (4, 2)
    // and 3 at (46, 46). The refusals turn on single cells: (3, 3) belongs to piece 0, (6, 6) lies
    // just past the painted ground, and 46 + 3 = 49 is past the edge at 48.
    const Row rows[] = {
        {"free mountain ground", {0, 0}, {2, 2}, LRaceCategory::L_HUMAN, true},
        {"over a piece", {3, 3}, {2, 2}, LRaceCategory::L_HUMAN, false},
        {"touching a piece", {4, 2}, {1, 2}, LRaceCategory::L_HUMAN, true},
        {"partly on plain ground", {5, 5}, {2, 2}, LRaceCategory::L_HUMAN, false},
        {"partly outside the map", {46, 46}, {3, 3}, LRaceCategory::L_HUMAN, false},
        {"at the map's edge", {46, 46}, {2, 2}, LRaceCategory::L_HUMAN, true},
        {"of no cells", {0, 4}, {0, 1}, LRaceCategory::L_HUMAN, false},
        {"of no loaded race", {0, 4}, {1, 1}, LRaceCategory(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int32_t number = -1;
        // The next number is read before the attempt, since a refusal must leave it unchanged. A
        // refused piece uses up no number, leaves the output at -1 and marks no object as changed.
        const int32_t next = Mountains().GetNextNumber();
        m_map.ResetChanges();
        EXPECT_EQ(VisitorCreateMountain(row.at, row.size, 3, row.race, &number, &m_map, kVisitorApply),
                  row.expected);
        EXPECT_EQ(number, row.expected ? next : -1);
        EXPECT_EQ(Mountains().GetNextNumber(), row.expected ? next + 1 : next);
        EXPECT_EQ(m_map.GetChangedSet().size(), row.expected ? 1u : 0u);
    }
    // The object refuses an overlap by itself too.
    CVisitorCreateMountain create(CKyPoint(0, 0), CScenSize{1, 1}, 0, LRaceCategory::L_HUMAN, nullptr,
                                  &m_map);
    // AddMountain is called directly, with the visitor built but not applied. Cell (3, 3) is
    // mountain ground inside piece 0, so the overlap is what refuses it.
    EXPECT_FALSE(
        Mountains().AddMountain(create, CKyPoint(3, 3), CScenSize{1, 1}, 0, LRaceCategory::L_HUMAN, nullptr));

    KyVector<int32_t> found;
    // The rectangle covers cells 1 to 2. It meets piece 1 only in (1, 1) and piece 0 only in (2,
    // 2), so a partial overlap is enough to be collected.
    CollectMountainsIn(CKyRect(1, 1, 3, 3), &m_map, found);
    EXPECT_EQ(std::vector<int32_t>(found.begin(), found.end()), (std::vector<int32_t>{0, 1}));
    found.clear();
    // Piece 0 ends at column 3 and piece 3 starts at 46, both just outside the rectangle. Touching
    // its edge does not count, so piece 2 alone is found.
    CollectMountainsIn(CKyRect(4, 0, 46, 46), &m_map, found);
    EXPECT_EQ(std::vector<int32_t>(found.begin(), found.end()), (std::vector<int32_t>{2}));

    EXPECT_FALSE(VisitorDestroyMountain(7, &m_map, kVisitorApply));
    // In check mode the answer is the one an apply would give, but the piece stays. Only the apply
    // removes it, after which the number names nothing and a repeat fails.
    EXPECT_TRUE(VisitorDestroyMountain(1, &m_map, kVisitorCheck));
    EXPECT_NE(Mountains().FindMountain(1), nullptr);
    EXPECT_TRUE(VisitorDestroyMountain(1, &m_map, kVisitorApply));
    EXPECT_EQ(Mountains().FindMountain(1), nullptr);
    EXPECT_FALSE(VisitorDestroyMountain(1, &m_map, kVisitorApply));
}

TEST_F(MountainsTest, RetilingLaysTheListedPiecesAnew) {
    // Paints 6 x 5 cells: the 5 x 5 block to be retiled and one more column at 25.
    PaintCells(m_map, MapRectCells(20, 20, 26, 25), T::L_HE, G::L_MOUNTAIN);
    KyVector<int32_t> small;
    for (const CKyPoint& cell : MapRectCells(20, 20, 25, 25))
        small.push_back(Create(cell, 1));
    // The 25 pieces of the block took the numbers 0 to 24, so this one beside the block is 25 and
    // the next piece laid will be 26.
    ASSERT_EQ(Create(CKyPoint(25, 20), 1), 25);
    m_map.ResetChanges();
    KyVector<int32_t> numbers;
    // An empty list is a success that lays nothing and leaves the map without a change.
    EXPECT_TRUE(RetileMountains({}, &m_map, &numbers));
    EXPECT_TRUE(numbers.empty());
    EXPECT_TRUE(m_map.GetChangedSet().empty());

    // The 25 small pieces and a number that names none: one piece of 5 in their rectangle; the
    // piece beside them stays.
    KyVector<int32_t> listed = small;
    // An unknown number among valid ones is passed over and does not make the retiling fail.
    listed.push_back(99);
    SetRandomState(17, R250StartWords());
    ASSERT_TRUE(RetileMountains(listed, &m_map, &numbers));
    // The new piece gets 26 although 0 to 24 have become free: numbers of removed pieces are not
    // used again.
    EXPECT_EQ(std::vector<int32_t>(numbers.begin(), numbers.end()), std::vector<int32_t>{26});
    // Piece 25 keeps its image and race. The bare mountain cells below it stay bare too, because
    // the new pieces go only into the rectangle of the listed ones, columns 20 to 24.
    std::vector<std::string> expected = {PieceText(25, {25, 20}, {1, 1}, 0, LRaceCategory::L_NEUTRAL)};
    expected.push_back(Expected({{26, {20, 20}, 5, LRaceCategory::L_HERETIC}})[0]);
    EXPECT_EQ(Pieces(), expected);
    // Only numbers that name no piece: nothing to do.
    EXPECT_TRUE(RetileMountains({99, 100}, &m_map, &numbers));
    // The pieces 25 and 26 are both still there, so a list of unknown numbers removes nothing.
    EXPECT_EQ(Mountains().GetPieces().size(), 2u);
}

TEST_F(MountainsTest, ReadNumbersSetTheNextOne) {
    PaintCells(m_map, MapRectCells(0, 0, 8, 1), T::L_DW, G::L_MOUNTAIN);
    Create(CKyPoint(0, 0), 1);
    Create(CKyPoint(1, 0), 1);
    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, Path("m.sg"), &errors)) << errors;
    std::vector<uint8_t> file = kytest::ReadBytes(Path("m.sg"));
    // The saved bytes are edited because pieces laid in order cannot get numbers with gaps. 0
    // becomes 3 and 1 becomes 7, and neither new value equals one still to be replaced.
    ReplaceOnce(file, IntField("ID_MOUNT", 0), IntField("ID_MOUNT", 3));
    ReplaceOnce(file, IntField("ID_MOUNT", 1), IntField("ID_MOUNT", 7));
    kytest::WriteBytes(Path("m.sg"), file);
    CNorvastScenarioMap loaded(ScenarioId());
    ASSERT_TRUE(LoadMap(loaded, Path("m.sg"), &errors)) << errors;
    CNorMountains* mountains = GetMountains(&loaded);
    ASSERT_NE(mountains, nullptr);
    // The next number is one above the highest read, 7 + 1 = 8, and not the number of pieces,
    // which would be 2 and could run into a number in use later.
    EXPECT_EQ(mountains->GetNextNumber(), 8);
    ASSERT_NE(mountains->FindMountain(7), nullptr);
    // Piece 7 is the former piece 1, still at its own place, so only the number was changed.
    EXPECT_EQ(mountains->FindMountain(7)->position, CKyPoint(1, 0));
    int32_t number = -1;
    EXPECT_TRUE(VisitorCreateMountain(CKyPoint(2, 0), CScenSize{1, 1}, 0, LRaceCategory::L_DWARF, &number,
                                      &loaded, kVisitorApply));
    EXPECT_EQ(number, 8);
}

TEST_F(MountainsTest, ReadingRefusesBrokenPieces) {
    PaintCells(m_map, MapRectCells(5, 6, 7, 7), T::L_HU, G::L_MOUNTAIN);
    // The two pieces differ in number, race and column, which lets a row below pick out one of
    // them by its bytes.
    VisitorCreateMountain(CKyPoint(5, 6), CScenSize{1, 1}, 2, LRaceCategory::L_HUMAN, nullptr, &m_map,
                          kVisitorApply);
    VisitorCreateMountain(CKyPoint(6, 6), CScenSize{1, 1}, 2, LRaceCategory::L_DWARF, nullptr, &m_map,
                          kVisitorApply);
    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, Path("m.sg"), &errors)) << errors;
    const std::vector<uint8_t> saved = kytest::ReadBytes(Path("m.sg"));
    const int32_t human = LRaceCategory::L_HUMAN.GetValue();
    struct Row {
        const char* what;
        std::vector<uint8_t> from;
        std::vector<uint8_t> to;
        const char* expected;
        size_t pieces;
    };
    // Both pieces have SIZE_X 1 and SIZE_Y 1, so a size alone would not say which piece is meant.
    // Those rows join the neighbouring fields up to POS_X, 5 or 6, to pin it down. The number
    // 2147483647 is refused, since the one after it does not fit an int32_t. The tall piece ends
    // at 6 + 140 = 146, past the limit of 144, and the error names POS_Y, not the height.
    const Row rows[] = {
        {"valid pieces", IntField("ID_MOUNT", 0), IntField("ID_MOUNT", 0), "", 2},
        {"a second piece of a number is not entered", IntField("ID_MOUNT", 1), IntField("ID_MOUNT", 0), "",
         1},
        {"a race of no row", IntField("RACE", human), IntField("RACE", 200),
         "StreamLookup: Invalid lookup RACE: 200", 0},
        {"a negative number", IntField("ID_MOUNT", 1), IntField("ID_MOUNT", -1),
         "Scenario: Error invalid value '-1' in field 'ID_MOUNT'", 0},
        {"the last number", IntField("ID_MOUNT", 1), IntField("ID_MOUNT", 0x7FFFFFFF),
         "Scenario: Error invalid value '2147483647' in field 'ID_MOUNT'", 0},
        {"a width of 0", Join({IntField("SIZE_X", 1), IntField("SIZE_Y", 1), IntField("POS_X", 5)}),
         Join({IntField("SIZE_X", 0), IntField("SIZE_Y", 1), IntField("POS_X", 5)}),
         "Scenario: Error invalid value '0' in field 'SIZE_X'", 0},
        {"a height of 0", Join({IntField("SIZE_Y", 1), IntField("POS_X", 6)}),
         Join({IntField("SIZE_Y", 0), IntField("POS_X", 6)}),
         "Scenario: Error invalid value '0' in field 'SIZE_Y'", 0},
        {"beyond the largest map", IntField("POS_X", 5), IntField("POS_X", 144),
         "Scenario: Error invalid value '144' in field 'POS_X'", 0},
        {"a tall piece beyond the largest map", Join({IntField("SIZE_Y", 1), IntField("POS_X", 5)}),
         Join({IntField("SIZE_Y", 140), IntField("POS_X", 5)}),
         "Scenario: Error invalid value '6' in field 'POS_Y'", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts again from the intact bytes, so the damage of one row does not carry
        // over to the next.
        std::vector<uint8_t> file = saved;
        ReplaceOnce(file, row.from, row.to);
        kytest::WriteBytes(Path("broken.sg"), file);
        CNorvastScenarioMap loaded(ScenarioId());
        std::string errors;
        const bool ok = LoadMap(loaded, Path("broken.sg"), &errors);
        // Only the first line of the error text is compared, so lines after it do not matter here.
        EXPECT_EQ(errors.substr(0, errors.find('\n')), row.expected);
        // The load must succeed exactly when the row expects no text, that is, when the first
        // character is the terminating zero.
        EXPECT_EQ(ok, row.expected[0] == 0);
        if (ok) {
            ASSERT_NE(GetMountains(&loaded), nullptr);
            // The number of pieces is looked at only after a successful load, so the 0 in the
            // failing rows is not tested.
            EXPECT_EQ(GetMountains(&loaded)->GetPieces().size(), row.pieces);
            // With the numbers 0 and 1 read the next is 2. When the second piece repeats 0 it is
            // dropped, and the next is 1.
            EXPECT_EQ(GetMountains(&loaded)->GetNextNumber(), row.pieces == 2 ? 2 : 1);
        }
    }
}
