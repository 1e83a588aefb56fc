/*
 * Checks the minimap's data side: creating it from a pack of pictures, choosing ground tiles and
 * marks for scenario objects, and rendering the result. The fixture builds a scenario and a pack,
 * a test creates the minimap, calls the update functions with objects found in the scenario, and
 * reads the flat map back through the shared holder. Two helpers turn icons back into record
 * names, so that expectations read as text. Only one minimap can live at a time, so a test that
 * creates several has to reset between them.
 */
#include "PalMapLib/PalMap.h"

#include "Display2/CFlatMap.h"
#include "Display2/CKyPresentationManager.h"
#include "Display2/CLockedSurface.h"
#include "KyFile/CLogFile.h"
#include "PalMapTestHelpers.h"
#include "SampleData/CSampleObjectMaker.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using palmaptest::Bytes;
using palmaptest::PackChanges;

// The mark's record name at a cell and level, "" for none, "?" for an icon of no mark.
std::string MarkAt(const CKyPoint& cell, int32_t level) {
    refcount_ptr<CPalMapData> data = GetIsoViewHolder();
    // Overwritten when an object is found; the loop below then searches for the mark whose icon
    // has this index.
    int32_t icon = -1;
    if (!data || !data->GetFlatMap()->FindObject(cell, level, &icon)) return "";
    for (int32_t mark = 0; mark < kPalMapMarkCount; ++mark)
        if (data->GetIcon(mark) == icon) return PalMapMarkName(mark);
    return "?";
}

// Every mark on the flat map as "NAME@x,y,z".
std::vector<std::string> AllMarks() {
    // The list follows the flat map's draw order, so comparing it with an expected list also
    // checks which mark is drawn over which. Without a minimap it is empty, just as for a map with
    // no marks.
    std::vector<std::string> out;
    refcount_ptr<CPalMapData> data = GetIsoViewHolder();
    if (!data) return out;
    for (const CFlatMap::CObject& o : data->GetFlatMap()->GetObjectsInDrawOrder())
        out.push_back(MarkAt(CKyPoint(o.x, o.y), o.z) + "@" + std::to_string(o.x) + "," +
                      std::to_string(o.y) + "," + std::to_string(o.z));
    return out;
}

// The sample Globals, the four-race scenario on them (72 cells a side) and the sample minimap pack
// in a folder of its own.
class PalMapTest : public kytest::WorldSuiteOn<::testing::Test> {
protected:
    // A fatal failure in the base setup would otherwise only leave that function; the wrapper
    // makes it stop here too, before the scenario is built.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuiteOn::SetUp());
        std::string error;
        m_map = CSampleScenarioBuilder(CSampleScenarioBuilder::FourContent()).Build(error);
        ASSERT_TRUE(m_map) << error;
        palmaptest::WritePalMapPack(m_dir.Path());
    }
    // The minimap and both switches are shared by the whole process, so they go back to their
    // defaults for the next test.
    void TearDown() override {
        PalMapReset();
        SetPalMapActive(true);
        SetPalMapInversed(false);
    }
    // The default 72 is the side of the fixture's scenario, so that map cells and minimap cells
    // match one to one.
    void Create(int32_t n = 72) { ASSERT_TRUE(PalMapCreate(n, m_dir.Path().c_str())); }

    const CNorPlayer* Player(int counter) const {
        return GetPlayer(m_map.get(), CSampleScenarioBuilder::PlayerId(m_map->GetId(), counter));
    }
    // An owner that is no player of the scenario gives a default category rather than a null
    // access.
    LRaceCategory OwnerRace(const CNorvastID& owner) const {
        const CNorPlayer* player = GetPlayer(m_map.get(), owner);
        return player ? player->GetRaceCategory() : LRaceCategory();
    }
    // Walks the scenario's objects of one type and returns the first that is a T and passes the
    // test. The scenario keeps ownership. Finding none records a failure but does not stop the
    // test, so the caller has to check for null before using the result.
    template <class T>
    T* First(int type, const std::function<bool(const T&)>& test) const {
        for (iterator_omap it(m_map.get(), type); !it.IsEnd(); it.Next())
            if (auto* object = dynamic_cast<T*>(it.GetObject()); object && test(*object)) return object;
        ADD_FAILURE() << "no such object";
        return nullptr;
    }
    // The race is that of the present owner, so a change of owner changes what a later call finds.
    // With capital false, any other fortification category will do.
    CFortification* Fortification(const LRaceCategory& race, bool capital) const {
        return First<CFortification>(kIdTypeFortification, [&](const CFortification& f) {
            return OwnerRace(f.GetOwner()) == race &&
                   (f.GetCategory() == LFortCategory::L_CAPITAL) == capital;
        });
    }
    // Stacks inside a fortification are left out, because updating one of them changes no mark.
    CNorStack* Stack(const LRaceCategory& race) const {
        return First<CNorStack>(kIdTypeStack, [&](const CNorStack& s) {
            return !s.IsInside() && OwnerRace(s.GetOwner()) == race;
        });
    }
    CNorCrystal* Crystal(const LResourceType& resource) const {
        return First<CNorCrystal>(kIdTypeCrystal,
                                  [&](const CNorCrystal& c) { return c.GetResource() == resource; });
    }

    kytest::ConverterScope m_converter{CColorConversion::RGB565};
    kytest::TempDir m_dir;
    // The objects that the lookup functions return live in this map and must not be used after it.
    std::unique_ptr<CNorvastScenarioMap> m_map;
};

TEST_F(PalMapTest, CreationTakesSizesFrom48To144AndAWholePack) {
    const Bytes grey = palmaptest::AsGrey(palmaptest::SampleRecord("CAPHU.png"));
    const Bytes rgbMark = palmaptest::AsRgb(palmaptest::SampleRecord("CAPHU.png"));
    // The "cut picture" case keeps 30 bytes of this. A PNG opens with an 8-byte signature and a
    // 25-byte header chunk, 33 bytes together, so the cut falls inside the header chunk and no
    // image data is left.
    const Bytes ground = palmaptest::SampleRecord("ISOHU.png");
    struct Case {
        const char* name;
        int32_t n;
        bool nullFolder;
        // Two levels of absence: nullopt here writes no pack, while a nullopt beside a record name
        // inside the changes leaves out just that record.
        std::optional<PackChanges> pack; // nullopt: no pack at all
        bool made;
    };
    // The sizes come in pairs around each limit: 47 fails and 48 passes, 144 passes and 145 fails.
    // The failing cases below them keep the valid size 72, so that only the folder or the pack can
    // be the cause.
    const Case cases[] = {
        {"47", 47, false, PackChanges{}, false},
        {"48", 48, false, PackChanges{}, true},
        {"144", 144, false, PackChanges{}, true},
        {"145", 145, false, PackChanges{}, false},
        {"no folder", 72, true, PackChanges{}, false},
        {"no pack", 72, false, std::nullopt, false},
        {"a mark missing", 72, false, PackChanges{{"RUIN.png", std::nullopt}}, false},
        {"a ground missing", 72, false, PackChanges{{"ISOFO.png", std::nullopt}}, false},
        {"a grey picture", 72, false, PackChanges{{"CAPHU.png", grey}}, false},
        {"bytes that are no picture", 72, false, PackChanges{{"ISOWA.png", Bytes(40, 0x42)}}, false},
        {"a cut picture", 72, false, PackChanges{{"ISOHU.png", Bytes(ground.begin(), ground.begin() + 30)}},
         false},
        {"a mark in 24-bit colour", 72, false, PackChanges{{"CAPHU.png", rgbMark}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kytest::TempDir dir;
        if (c.pack) palmaptest::WritePalMapPack(dir.Path(), *c.pack);
        EXPECT_EQ(PalMapCreate(c.n, c.nullFolder ? nullptr : dir.Path().c_str()), c.made);
        refcount_ptr<CPalMapData> data = GetIsoViewHolder();
        // A failed creation must leave no holder behind, not even a half-filled one.
        ASSERT_EQ(bool(data), c.made);
        if (c.made) {
            EXPECT_EQ(data->GetSize(), c.n);
            EXPECT_EQ(data->GetFlatMap()->GetSize(), CKyPoint(c.n, c.n));
            // The flat map is new and the marks are loaded in order, so each icon index equals its
            // mark number.
            for (int32_t mark = 0; mark < kPalMapMarkCount; ++mark)
                EXPECT_EQ(data->GetIcon(mark), mark);
            // The last ground picture is there and the next index is not, so exactly
            // kPalMapGroundCount were loaded.
            EXPECT_NE(data->GetFlatMap()->GetGroundImage(kPalMapGroundCount - 1), nullptr);
            EXPECT_EQ(data->GetFlatMap()->GetGroundImage(kPalMapGroundCount), nullptr);
            EXPECT_EQ(data->GetFlatMap()->GetHiddenTile(), kPalMapTileFog);
            // A second minimap is refused while the first lives, whatever the folder.
            EXPECT_FALSE(PalMapCreate(c.n, dir.Path().c_str()));
            // The refused call must not have replaced the living minimap.
            EXPECT_EQ(GetIsoViewHolder().get(), data.get());
        }
        // The local reference goes first, since a reference still held keeps the minimap alive
        // past the reset.
        data = refcount_ptr<CPalMapData>();
        PalMapReset();
    }
}

TEST_F(PalMapTest, PaletteAndRgbPicturesGiveTheSamePixels) {
    // The RGB picture's red and blue trade places on loading: both forms must show the same colours.
    kytest::TempDir rgbDir;
    // Only the human stack's mark is in the other format; the rest of the pack is the same as in
    // the fixture's folder.
    palmaptest::WritePalMapPack(rgbDir.Path(),
                                {{"STCKHU.png", palmaptest::AsRgb(palmaptest::SampleRecord("STCKHU.png"))}});
    // Creates a minimap from the folder, copies out the pixels of the human stack's picture and
    // takes the minimap down again, so that the next call can create its own. The copy is needed
    // because the pixels belong to the image. A failed load gives an empty vector, which the size
    // check below reports.
    auto pixels = [](const char* folder) {
        EXPECT_TRUE(PalMapCreate(48, folder));
        refcount_ptr<CPalMapData> data = GetIsoViewHolder();
        std::vector<uint16_t> out;
        const IFlatMapImage* image = data ? data->GetFlatMap()->GetObjectImage(kPalMapStackHuman) : nullptr;
        if (image)
            out.assign(image->GetPixels(), image->GetPixels() + image->GetSize().x * image->GetSize().y);
        data = refcount_ptr<CPalMapData>();
        PalMapReset();
        return out;
    };
    const std::vector<uint16_t> palette = pixels(m_dir.Path().c_str());
    // The sample's 5 x 5 stack mark: magenta around a cross of the human blue (70, 130, 230).
    ASSERT_EQ(palette.size(), 25u);
    EXPECT_EQ(palette[0], 0xF81F);
    // Index 12 is the middle of the cross. 70 >> 3 is 8, 130 >> 2 is 32 and 230 >> 3 is 28;
    // shifted into their places they give 0x4000 + 0x0400 + 0x001C = 0x441C.
    EXPECT_EQ(palette[2 * 5 + 2], (70 >> 3) << 11 | (130 >> 2) << 5 | (230 >> 3));
    EXPECT_EQ(pixels(rgbDir.Path().c_str()), palette);
}

TEST_F(PalMapTest, AFailedCreationIsLogged) {
    // The log is on when its file exists before it opens.
    const std::string path = m_dir / "display.log";
    kytest::WriteText(path, "");
    {
        // This block ends the log before the file is read back. The presentation manager was given
        // the log's address, so it is released inside the block, while the log still exists.
        CLogFile log(path.c_str());
        ASSERT_TRUE(log.IsOn());
        ASSERT_TRUE(CreatePresentationManager(std::make_unique<kytest::RecordingRenderer>(), &log));
        // The size is one over the limit and the pack is complete, so the size must be the reason
        // that is logged.
        EXPECT_FALSE(PalMapCreate(145, m_dir.Path().c_str()));
        EXPECT_TRUE(PalMapCreate(48, m_dir.Path().c_str()));
        PalMapReset();
        ReleasePresentationManager();
    }
    // The whole file is compared, so this also shows that the successful creation wrote nothing.
    EXPECT_EQ(kytest::ReadText(path), "Minimap for a map of 145 cells (images folder " + m_dir.Path() +
                                          ") not made: the size is not 48 to 144\n");
}

TEST_F(PalMapTest, WithoutAMinimapUpdatesDoNothing) {
    // An empty folder makes the creation fail. The objects passed to the updates below are valid,
    // which leaves the absent minimap as the only reason for them to do nothing.
    kytest::TempDir empty;
    EXPECT_FALSE(PalMapCreate(72, empty.Path().c_str()));
    const CNorvastMap* map = GetNorvastMap(m_map.get());
    CNorStack* stack = Stack(LRaceCategory::L_HUMAN);
    ASSERT_TRUE(stack);
    PalMapClear();
    PalMapSetCellGround(CKyPoint(1, 1), map, m_map.get());
    PalMapSetCellFog(CKyPoint(1, 1), true);
    PalMapUpdateStack(stack, nullptr, m_map.get(), true);
    PalMapUpdateObject(Crystal(LResourceType::L_GOLD), nullptr, m_map.get(), true);
    PalMapUpdateMountain(CMountainPiece{}, true);
    EXPECT_FALSE(GetIsoViewHolder());
}

TEST_F(PalMapTest, CellTilesFollowGroundAndTerrain) {
    struct Case {
        // The cases refer to the category constants themselves and copy none of them.
        const LGroundCategory& ground;
        const LTerrainCategory& terrain;
        int32_t tile;
    };
    const Case cases[] = {
        {LGroundCategory::L_WATER, LTerrainCategory::L_HU, kPalMapTileWater},
        {LGroundCategory::L_MOUNTAIN, LTerrainCategory::L_DW, kPalMapTileMountain},
        {LGroundCategory::L_PLAIN, LTerrainCategory::L_HE, kPalMapTileHeretic},
        {LGroundCategory::L_FOREST, LTerrainCategory::L_HU, kPalMapTileHuman},
        {LGroundCategory::L_PLAIN, LTerrainCategory::L_DW, kPalMapTileDwarf},
        {LGroundCategory::L_PLAIN, LTerrainCategory::L_UN, kPalMapTileUndead},
        {LGroundCategory::L_PLAIN, LTerrainCategory::L_NE, kPalMapTileNeutral},
    };
    // Water and mountain ground decide the tile whatever the terrain is: water on human land gives
    // the water tile. On plain and forest the terrain decides, so human forest looks like human
    // land.
    for (const Case& c : cases)
        EXPECT_EQ(PalMapCellTile(c.ground, c.terrain), c.tile)
            << c.ground.GetText() << " " << c.terrain.GetText();

    // From the scenario: each cell's tile as its ground and terrain give it; cells off the map change
    // nothing.
    Create();
    const CNorvastMap* map = GetNorvastMap(m_map.get());
    CFlatMap* flat = GetIsoViewHolder()->GetFlatMap();
    // Counts how often each tile turns up, so that the loop cannot pass on a map that has just one
    // kind of ground.
    int seen[kPalMapGroundCount] = {};
    for (int32_t y = 0; y < 72; ++y)
        for (int32_t x = 0; x < 72; ++x) {
            const CKyPoint cell(x, y);
            PalMapSetCellGround(cell, map, m_map.get());
            LGroundCategory ground;
            LTerrainCategory terrain;
            ASSERT_TRUE(map->GetGround(ground, cell, m_map.get()) &&
                        map->GetTerrain(terrain, cell, m_map.get()));
            // The tile the update stored must be the one that the direct call gives for the same
            // ground and terrain.
            ASSERT_EQ(flat->GetCellTile(cell), PalMapCellTile(ground, terrain));
            ++seen[flat->GetCellTile(cell)];
        }
    // The four races' lands, the neutral cross and water all appear on this map.
    for (int32_t tile :
         {kPalMapTileNeutral, kPalMapTileHuman, kPalMapTileDwarf, kPalMapTileUndead, kPalMapTileHeretic})
        EXPECT_GT(seen[tile], 0) << tile;
    // The side is 72, so valid coordinates run from 0 to 71; -1 and 72 are the first cells off
    // either end.
    PalMapSetCellGround(CKyPoint(-1, 3), map, m_map.get());
    PalMapSetCellGround(CKyPoint(72, 3), map, m_map.get());
    EXPECT_EQ(flat->GetCellTile(CKyPoint(-1, 3)), -1);

    // Fog, then a clear: every cell back to tile 0 and open, no marks, the fog and water tiles set.
    PalMapSetCellFog(CKyPoint(5, 6), true);
    EXPECT_TRUE(flat->IsCellHidden(CKyPoint(5, 6)));
    // Puts a mark on the map, so that the clear below has one to remove besides the ground and the
    // fog.
    PalMapUpdateObject(Crystal(LResourceType::L_GOLD), nullptr, m_map.get(), true);
    PalMapClear();
    EXPECT_TRUE(AllMarks().empty());
    for (int32_t y = 0; y < 72; ++y)
        for (int32_t x = 0; x < 72; ++x) {
            ASSERT_EQ(flat->GetCellTile(CKyPoint(x, y)), kPalMapTileNeutral);
            ASSERT_FALSE(flat->IsCellHidden(CKyPoint(x, y)));
        }
    EXPECT_EQ(flat->GetHiddenTile(), kPalMapTileFog);
}

TEST_F(PalMapTest, EachKindOfObjectShowsItsMarkOnItsLevel) {
    // A capital given to the neutral player shows a neutral city, not a capital.
    CFortification* neutralCapital = Fortification(LRaceCategory::L_UNDEAD, true);
    ASSERT_TRUE(neutralCapital);
    const CNorPlayer* neutral = Player(5);
    ASSERT_TRUE(neutral);
    // A change of owner also needs a subrace; the neutral player's first one is taken.
    KyVector<CNorvastID> subRaces;
    GetSubRacesOfPlayer(m_map.get(), neutral->GetId(), subRaces);
    ASSERT_FALSE(subRaces.empty());
    ASSERT_TRUE(neutralCapital->SetOwner(neutral->GetId(), subRaces[0]));

    struct Case {
        const char* name;
        // The lookups are functions so that they run inside the loop: after the change of owner
        // above, and under the trace that names the case if nothing is found.
        std::function<const INorScenarioObject*()> object;
        const char* mark; // "" none
        // Fortifications other than capitals share level 1 with ruins; capitals have level 2,
        // crystals 3 and stacks 4.
        int32_t level;
    };
    const Case cases[] = {
        {"human capital", [&] { return Fortification(LRaceCategory::L_HUMAN, true); }, "CAPHU", 2},
        {"dwarf capital", [&] { return Fortification(LRaceCategory::L_DWARF, true); }, "CAPDW", 2},
        {"heretic capital", [&] { return Fortification(LRaceCategory::L_HERETIC, true); }, "CAPHE", 2},
        {"neutral capital", [&] { return neutralCapital; }, "CITYNE", 1},
        {"human village", [&] { return Fortification(LRaceCategory::L_HUMAN, false); }, "CITYHU", 1},
        {"dwarf village", [&] { return Fortification(LRaceCategory::L_DWARF, false); }, "CITYDW", 1},
        {"heretic village", [&] { return Fortification(LRaceCategory::L_HERETIC, false); }, "CITYHE", 1},
        {"undead village", [&] { return Fortification(LRaceCategory::L_UNDEAD, false); }, "CITYUN", 1},
        {"neutral village", [&] { return Fortification(LRaceCategory::L_NEUTRAL, false); }, "CITYNE", 1},
        {"human stack", [&] { return Stack(LRaceCategory::L_HUMAN); }, "STCKHU", 4},
        {"dwarf stack", [&] { return Stack(LRaceCategory::L_DWARF); }, "STCKDW", 4},
        {"heretic stack", [&] { return Stack(LRaceCategory::L_HERETIC); }, "STCKHE", 4},
        {"undead stack", [&] { return Stack(LRaceCategory::L_UNDEAD); }, "STCKUN", 4},
        {"neutral stack", [&] { return Stack(LRaceCategory::L_NEUTRAL); }, "STCKNE", 4},
        {"gold", [&] { return Crystal(LResourceType::L_GOLD); }, "CRYSGOLD", 3},
        {"red mana", [&] { return Crystal(LResourceType::L_RED); }, "CRYSRED", 3},
        {"orange mana", [&] { return Crystal(LResourceType::L_ORANGE); }, "CRYSORANGE", 3},
        {"yellow mana", [&] { return Crystal(LResourceType::L_YELLOW); }, "CRYSYELLOW", 3},
        {"white mana", [&] { return Crystal(LResourceType::L_WHITE); }, "CRYSWHITE", 3},
        {"ruin", [&] { return First<CNorRuin>(kIdTypeRuin, [](const CNorRuin&) { return true; }); }, "RUIN",
         1},
        {"a player", [&] { return Player(1); }, "", 0},
    };
    Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const INorScenarioObject* object = c.object();
        ASSERT_TRUE(object);
        const int32_t mark = PalMapObjectMark(object, m_map.get());
        // An object without a mark has no name to look up, so it is compared as an empty string.
        EXPECT_STREQ(mark == kPalMapNoMark ? "" : PalMapMarkName(mark), c.mark);
        // A player is no map element; leaving here keeps the cast below to objects that have a
        // position.
        if (!*c.mark) continue;
        EXPECT_EQ(PalMapMarkLevel(mark), c.level);
        const CKyPoint cell = dynamic_cast<const IMapElement*>(object)->GetPosition();
        PalMapUpdateObject(object, nullptr, m_map.get(), true);
        EXPECT_EQ(MarkAt(cell, c.level), c.mark);
        // Each mark is taken off again, so the next case starts from an empty map and the check
        // after the loop can expect no marks at all.
        PalMapUpdateObject(object, nullptr, m_map.get(), false);
        EXPECT_EQ(MarkAt(cell, c.level), "");
    }
    EXPECT_TRUE(AllMarks().empty());
}

TEST_F(PalMapTest, OneMarkPerCellAndLevel) {
    Create();
    CNorCrystal* crystal = Crystal(LResourceType::L_GOLD);
    ASSERT_TRUE(crystal);
    const CKyPoint cell = crystal->GetPosition();
    const std::string at = "@" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ",3";
    // Shown twice on purpose: the second update must replace the first mark and not add another to
    // the cell.
    PalMapUpdateObject(crystal, nullptr, m_map.get(), true);
    PalMapUpdateObject(crystal, nullptr, m_map.get(), true);
    EXPECT_EQ(AllMarks(), std::vector<std::string>{"CRYSGOLD" + at});
    // The resource changes: the new icon takes the level's place.
    crystal->SetResource(LResourceType::L_YELLOW);
    PalMapUpdateObject(crystal, nullptr, m_map.get(), true);
    EXPECT_EQ(AllMarks(), std::vector<std::string>{"CRYSYELLOW" + at});
    // Hiding removes whatever the level holds.
    crystal->SetResource(LResourceType::L_RED);
    // The level still holds the yellow icon while the crystal is now red. The mark goes all the
    // same, so hiding works by cell and level and not by icon.
    PalMapUpdateObject(crystal, nullptr, m_map.get(), false);
    EXPECT_TRUE(AllMarks().empty());

    // A stack on a fortification's cell is another level, drawn after it.
    CFortification* village = Fortification(LRaceCategory::L_HUMAN, false);
    CNorStack* stack = Stack(LRaceCategory::L_DWARF);
    ASSERT_TRUE(village && stack);
    PalMapUpdateObject(village, nullptr, m_map.get(), true);
    // The cell is given by hand: the mark goes to the village while the stack itself stays where
    // it is in the scenario.
    PalMapUpdateStackAt(village->GetPosition(), stack, nullptr, m_map.get(), true);
    const CKyPoint v = village->GetPosition();
    const std::string where = std::to_string(v.x) + "," + std::to_string(v.y);
    // The list is in draw order: level 1 comes before level 4, so the stack is drawn over the
    // city.
    EXPECT_EQ(AllMarks(), (std::vector<std::string>{"CITYHU@" + where + ",1", "STCKDW@" + where + ",4"}));
}

TEST_F(PalMapTest, StacksAndRuinsShowOnlyWhatTheViewerMaySee) {
    CNorStack* inside = First<CNorStack>(kIdTypeStack, [](const CNorStack& s) { return s.IsInside(); });
    CNorStack* human = Stack(LRaceCategory::L_HUMAN);
    CNorRuin* ruin = First<CNorRuin>(kIdTypeRuin, [](const CNorRuin&) { return true; });
    ASSERT_TRUE(inside && human && ruin);
    const CNorvastID humanPlayer = human->GetOwner();
    // The viewer for the cases in which somebody other than the human stack's owner looks at it.
    const CNorvastID otherPlayer = Player(2)->GetId();
    const CKyPoint free(30, 30);
    struct Case {
        const char* name;
        // The updates may change the objects as well: some make the human stack invisible, and the
        // last one loots the ruin.
        std::function<void()> update;
        std::string before; // the mark at the cell first
        std::string after;
        CKyPoint cell;
        int32_t level;
    };
    // The order of the two ruin cases matters: looting is not undone between cases, so the
    // unlooted ruin has to come first. The stack's invisibility is undone, so those cases can
    // stand in any order. An inside stack is tried both shown and hidden, because hiding it must
    // not remove a mark that something else left on the cell.
    const Case cases[] = {
        {"a stack inside a fortification changes nothing",
         [&] { PalMapUpdateStack(inside, nullptr, m_map.get(), true); }, "", "", inside->GetPosition(), 4},
        {"nor does hiding it", [&] { PalMapUpdateStack(inside, nullptr, m_map.get(), false); }, "STCKNE",
         "STCKNE", inside->GetPosition(), 4},
        {"a visible stack for any viewer", [&] { PalMapUpdateStack(human, &otherPlayer, m_map.get(), true); },
         "", "STCKHU", human->GetPosition(), 4},
        {"another player's invisible stack is taken off",
         [&] {
             // The mark is there beforehand and the call asks to show the stack, so it is the
             // viewer's lack of sight that takes the mark off.
             human->SetInvisible(true);
             PalMapUpdateStack(human, &otherPlayer, m_map.get(), true);
         },
         "STCKHU", "", human->GetPosition(), 4},
        {"an invisible stack without a viewer",
         [&] {
             // Without a viewer nobody counts as the owner, so an invisible stack stays unseen.
             human->SetInvisible(true);
             PalMapUpdateStack(human, nullptr, m_map.get(), true);
         },
         "", "", human->GetPosition(), 4},
        {"the owner sees the own invisible stack",
         [&] {
             // Here the viewer is the stack's own player, so invisibility makes no difference.
             human->SetInvisible(true);
             PalMapUpdateStack(human, &humanPlayer, m_map.get(), true);
         },
         "", "STCKHU", human->GetPosition(), 4},
        {"at a given cell", [&] { PalMapUpdateStackAt(free, human, &humanPlayer, m_map.get(), true); }, "",
         "STCKHU", free, 4},
        {"a ruin not looted", [&] { PalMapUpdateRuin(ruin, nullptr, m_map.get(), true); }, "", "RUIN",
         ruin->GetPosition(), 1},
        {"a looted ruin is taken off",
         [&] {
             ASSERT_TRUE(VisitorChangeRuinLootState(ruin->GetId(), humanPlayer, m_map.get(), 1));
             PalMapUpdateRuin(ruin, &humanPlayer, m_map.get(), true);
         },
         "RUIN", "", ruin->GetPosition(), 1},
    };
    Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        human->SetInvisible(false);
        PalMapClear();
        // The starting mark is placed by its record name, directly on the cell, without any
        // scenario object.
        if (!c.before.empty()) {
            for (int32_t mark = 0; mark < kPalMapMarkCount; ++mark)
                if (c.before == PalMapMarkName(mark)) PalMapUpdateMark(mark, c.cell, true);
        }
        // Makes sure that the case really starts from the state it names; otherwise a mark that
        // never appeared would pass as one taken off.
        ASSERT_EQ(MarkAt(c.cell, c.level), c.before);
        c.update();
        EXPECT_EQ(MarkAt(c.cell, c.level), c.after);
    }
}

TEST_F(PalMapTest, MountainsShowByTheirWidth) {
    Create();
    // Landmarks: only a mountain type shows, by the landmark's width in cells.
    auto* landmark = new CNorLandmark(m_map->CreateId(CNorLandmark::kType));
    ASSERT_TRUE(m_map->InsertObject(landmark));
    landmark->SetPosition(CKyPoint(4, 4));
    struct Case {
        const char* type;
        int32_t width;
        const char* mark;
    };
    // Widths 1 to 5 each have a mark of their own, and 6 has none. The last case has a width that
    // would show, 1, but its type is no mountain, so the type alone decides.
    const Case landmarks[] = {
        {"G000MM0008", 1, "MOUNTNE1"}, {"G000MM0008", 2, "MOUNTNE2"}, {"G000MM0008", 3, "MOUNTNE3"},
        {"G000MM0008", 4, "MOUNTNE4"}, {"G000MM0008", 5, "MOUNTNE5"}, {"G000MM0008", 6, ""},
        {"G000MM0003", 1, ""},
    };
    for (const Case& c : landmarks) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.width));
        // Without this, the mark of the case before could pass for the one expected, or show up
        // where none is.
        PalMapClear();
        ASSERT_TRUE(
            landmark->SetLandmarkType(CSampleBuildVisitor(m_map.get()), CNorvastID::FromString(c.type)));
        // Set after the type, so that the width tested is the one in the table.
        landmark->SetSize(CKyPoint(c.width, c.width));
        PalMapUpdateLandmark(landmark, nullptr, m_map.get(), true);
        EXPECT_EQ(MarkAt(CKyPoint(4, 4), 0), c.mark);
    }
    // Pieces of the map's mountains, by their size.
    const Case pieces[] = {{"", 1, "MOUNTNE1"}, {"", 2, "MOUNTNE2"}, {"", 3, "MOUNTNE3"},
                           {"", 5, "MOUNTNE5"}, {"", 0, ""},         {"", 6, ""}};
    for (const Case& c : pieces) {
        SCOPED_TRACE(c.width);
        PalMapClear();
        // A piece is a plain value here: the update needs its position and size, and no scenario
        // object stands behind it.
        CMountainPiece piece;
        piece.position = CKyPoint(9, 2);
        piece.size.width = piece.size.height = c.width;
        PalMapUpdateMountain(piece, true);
        EXPECT_EQ(MarkAt(CKyPoint(9, 2), 0), c.mark);
        // For sizes 0 and 6 this hides a piece that never had a mark, which must do no harm
        // either.
        PalMapUpdateMountain(piece, false);
        EXPECT_EQ(MarkAt(CKyPoint(9, 2), 0), "");
    }
}

// The whole minimap of the sample and the large scenarios, every cell's ground and every object's
// mark, with fog over a quarter and along the far edges: the texture's pixels against digests taken
// from a plain cell-by-cell renderer, and an area of it rendered alone matching the same pixels while
// leaving everything outside the area untouched.
TEST_F(PalMapTest, WholeScenarioMinimapsKeepTheirPixels) {
    struct Case {
        const char* name;
        CSampleScenarioContent content;
        // A hash over all pixels of the rendered texture. A change to the scenario content, the
        // sample pack or the drawing gives another value.
        uint64_t digest;
    };
    const Case cases[] = {
        {"S001", CSampleScenarioBuilder::SampleContent(), 14088338361846563970u},
        {"S003", CSampleScenarioBuilder::LargeContent(), 323863602394145775u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::unique_ptr<CNorvastScenarioMap> scenario = CSampleScenarioBuilder(c.content).Build(error);
        ASSERT_TRUE(scenario) << error;
        const CNorvastMap* grid = GetNorvastMap(scenario.get());
        ASSERT_TRUE(grid);
        const int32_t n = grid->GetSide();
        ASSERT_TRUE(PalMapCreate(n, m_dir.Path().c_str()));
        for (int32_t x = 0; x < n; ++x)
            for (int32_t y = 0; y < n; ++y)
                PalMapSetCellGround(CKyPoint(x, y), grid, scenario.get());
        // The viewer is null, so no object is shown by right of ownership: invisible stacks stay
        // off, as do stacks inside fortifications.
        for (int type : {kIdTypeFortification, kIdTypeStack, kIdTypeCrystal, kIdTypeRuin, kIdTypeLandmark})
            for (iterator_omap it(scenario.get(), type); !it.IsEnd(); it.Next())
                PalMapUpdateObject(it.GetObject(), nullptr, scenario.get(), true);
        // Pieces come after the landmarks and use the same level, so a piece takes the place of a
        // landmark's mark on the same cell.
        if (const CNorMountains* mountains = GetMountains(scenario.get()))
            for (const auto& piece : mountains->GetPieces())
                PalMapUpdateMountain(piece.second, true);
        // Every cell is set, to hidden or to open. On a side of 72 the quarter is x and y from 0
        // to 35. Along the last row and column two cells of three are hidden: (71, 0) has the sum
        // 71 and is fogged, (71, 1) has 72 and stays open.
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x)
                PalMapSetCellFog(CKyPoint(x, y), (x < n / 2 && y < n / 2) ||
                                                     ((x == n - 1 || y == n - 1) && (x + y) % 3 != 0));
        CFlatMap* flat = GetIsoViewHolder()->GetFlatMap();
        // Guards against a digest taken from a map that is nearly bare of marks.
        ASSERT_GT(flat->GetObjectsInDrawOrder().size(), 10u);
        const CKyPoint size = flat->GetTextureSize();
        // Renders only the given area into a buffer of the full texture size. The buffer starts
        // out as 0x1234, so a pixel that was not written can be told apart. The surface has two
        // bytes a pixel, hence the row length size.x * 2, and its masks are those of RGB565.
        auto render = [&](const CKyRect& area) {
            std::vector<uint16_t> pixels(static_cast<size_t>(size.x) * size.y, 0x1234);
            CLockedSurface surface(pixels.data(), area, size.x, size.y, size.x * 2, 0xF800, 0x7E0, 0x1F, 0);
            flat->GetTexture()->WritePixels(surface);
            return pixels;
        };
        const std::vector<uint16_t> whole = render(CKyRect(0, 0, size.x, size.y));
        kytest::SnapshotPng16(whole.data(), size.x, size.y, size.x * 2, CColorConversion::RGB565);
        EXPECT_EQ(kytest::HashPixels16(whole.data(), size.x, size.y, size.x * 2), c.digest);
        // Off the edges on all four sides, so that clipping is tried at each of them. A texture of
        // 300 x 200 would give (101, 51) to (293, 197).
        const CKyRect area(size.x / 3 + 1, size.y / 4 + 1, size.x - 7, size.y - 3);
        const std::vector<uint16_t> part = render(area);
        int32_t wrong = 0;
        for (int32_t y = 0; y < size.y; ++y)
            for (int32_t x = 0; x < size.x; ++x) {
                const size_t i = static_cast<size_t>(y) * size.x + x;
                // The right and bottom edges do not belong to the area: x2 and y2 are the first
                // column and row outside it.
                const bool inside = x >= area.x1 && y >= area.y1 && x < area.x2 && y < area.y2;
                // Differences are counted and checked once after the loop, so a broken area gives
                // one failure and not thousands.
                wrong += part[i] != (inside ? whole[i] : 0x1234);
            }
        EXPECT_EQ(wrong, 0);
        // The next scenario needs a minimap of its own, and creation is refused while this one
        // lives.
        PalMapReset();
    }
}

} // namespace
