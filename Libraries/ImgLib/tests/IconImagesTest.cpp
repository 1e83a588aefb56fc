/*
 * Tests the functions that turn an id, a race or an index into a picture: cursors, building and
 * item icons, abilities, lords, cities, tombs and map marks. A test writes small packs whose
 * pictures differ in size, opens the library over them and recognises the picture it gets by that
 * size, with null for no picture. Where the size is not enough, the pixels are read back through
 * the recording renderer. Packs have to be written before the library is opened, and the changes
 * to the world's tables are made once for the suite.
 */
#include "ImgLib/Images/BuildingImg/CBuildingImg.h"
#include "ImgLib/Images/IconImg/IconImages.h"

#include "Display2/IKyTexture.h"
#include "GameIconsFixture.h"
#include "GlobalData/CUnitTypeTable.h"
#include "ImgLib/CImageLibrary.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CImageLayer.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "GlobalData/TRaceType.h"
#include "KyBase/KyRandom.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace imglibtest;
using kytest::Id;

// The size of a picture, or nothing for null (which is deleted).
std::optional<CKyPoint> IconSize(IKyImage2* image) {
    // The getters hand over ownership, so the image is freed here and the caller must not use the
    // pointer after this call.
    std::unique_ptr<IKyImage2> owned(image);
    if (!owned) return std::nullopt;
    CKyPoint size;
    return *owned->GetSize(&size);
}

// G000UU0015, a leader with the rod ability, loses it and learns to cross water and forest.
class IconImagesTest : public GameIconsTest {
public:
    static void SetUpTestSuite() {
        kytest::TestWorld& world = NewWorld();
        world.Remove("GLAbi.dbf", {{"UNIT_ID", "G000UU0015"}});
        world.Add("GMAbi.dbf", {{"UNIT_ID", "G000UU0015"}, {"M_ABILITY", "7"}});
        world.Add("GMAbi.dbf", {{"UNIT_ID", "G000UU0015"}, {"M_ABILITY", "3"}});
        // Scrolls of spells that dwarf lords (SS000d), heretic ones (SS000b), dwarf and undead ones
        // (SS000e) and no lord (SS0010) research.
        for (const auto& [item, spell] :
             {std::pair{"G000IG0101", "G000SS000d"}, std::pair{"G000IG0102", "G000SS000b"},
              std::pair{"G000IG0103", "G000SS000e"}, std::pair{"G000IG0104", "G000SS0010"}})
            world.AddCopy("GItem.dbf", {{"ITEM_ID", "G000IG0009"}}, {{"ITEM_ID", item}, {"SPELL_ID", spell}});
        // Comes after the edits, so that the loaded data holds the changed leader and the four
        // scrolls.
        LoadWorld();
    }
};

TEST_F(IconImagesTest, CursorsByIndexWithAWhiteSquareForAMissingPicture) {
    // ENTERCITY (5) is missing from the pack.
    WriteImagePack("IsoCursr.ff", {{"DEFAULT", 16, 12}, {"DYNLEVELINV", 30, 21}, {"WAIT", 9, 9}});
    OpenLibrary();
    struct Case {
        int32_t index;
        const char* name;
        std::optional<CKyPoint> size;
    };
    // Indexes 0 to 30 are cursors. One in range whose picture is missing gets the 32 x 32 square,
    // so ENTERCITY still makes a cursor; one out of range, on either side, gives no name, no image
    // and no cursor.
    const Case cases[] = {
        {0, "DEFAULT", CKyPoint(16, 12)},      {1, "WAIT", CKyPoint(9, 9)},
        {30, "DYNLEVELINV", CKyPoint(30, 21)}, {5, "ENTERCITY", CKyPoint(32, 32)},
        {31, nullptr, std::nullopt},           {-1, nullptr, std::nullopt},
        {1000, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetCursorName(c.index), c.name) << c.index;
        EXPECT_EQ(IconSize(GetCursorImage(c.index)), c.size) << c.index;
        EXPECT_EQ(static_cast<bool>(MakeCursor(c.index)), c.size.has_value()) << c.index;
    }
    EXPECT_STREQ(GetCursorName(22), "NODRAGDROP");

    // The stand-in square is white all over.
    std::unique_ptr<IKyImage2> square(GetCursorImage(5));
    // The highest texture id is taken for the square's, as it was the last image made.
    const uint32_t texture = Renderer().textures.rbegin()->first;
    const std::vector<uint16_t> pixels = Pixels(texture);
    // The texture may be larger than the picture, so its size is checked as a lower bound and the
    // first 1024 pixels are counted. White is 0xFFFF in RGB565.
    ASSERT_GE(pixels.size(), 32u * 32u);
    EXPECT_EQ(std::count(pixels.begin(), pixels.begin() + 32 * 32, 0xFFFF), 32 * 32);

    // A cursor holds its picture with the hot spot at the picture's centre.
    refcount_ptr<CImageLayer> cursor = MakeCursor(30);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->GetCount(), 1u);
    // Earlier draws are forgotten, so that front() below is the cursor's own.
    Renderer().draws.clear();
    Renderer().inFrame = true;
    const CKyPoint mouse(100, 100);
    cursor->Draw(&Renderer(), &mouse);
    Renderer().inFrame = false;
    ASSERT_FALSE(Renderer().draws.empty());
    // Half of 21 is cut to 10, so the corner lies at (100 - 15, 100 - 10).
    EXPECT_EQ(Renderer().draws.front().position, CKyPoint(85, 90)); // 30 x 21: the hot spot at (15, 10)
}

TEST_F(IconImagesTest, ABuildingIconInStateTwoIsHalfRedAroundItsTransparentMagenta) {
    // The palette picture's index 1 is magenta: a quarter of its pixels.
    WriteRecordPack("IconBld.ff", {{"G000BB0001.PNG", PalettePng(4, 4)},
                                   {"G000BB0002.PNG", Bytes{9, 9, 9}},
                                   {"G000BB0003.PNG", GreyPng(4, 4)}});
    OpenLibrary();
    for (const char* id : {"G000BB0002", "G000BB0003", "G000BB0004", "G000000000"}) {
        std::unique_ptr<CBuildingImg::IIconImg> none(GetBuildingIconImage(Id(id)));
        EXPECT_FALSE(none) << id;
    }
    std::unique_ptr<CBuildingImg::IIconImg> icon(GetBuildingIconImage(Id("G000BB0001")));
    ASSERT_TRUE(icon);
    CKyPoint size;
    EXPECT_EQ(*icon->GetSize(&size), CKyPoint(4, 4));
    EXPECT_EQ(icon->GetState(), 0);
    const uint32_t texture = Renderer().textures.rbegin()->first;
    IKyTexture* owner = Renderer().textures[texture].owner;
    const int textureWidth = Renderer().textures[texture].size.x;
    // Cuts the 4 x 4 picture out of a texture that may be wider: rows lie textureWidth pixels
    // apart, so pixel (1, 2) is at 2 x textureWidth + 1. Reading the pixels also makes the owner
    // write them, after which it no longer needs an upload.
    const auto corner = [&] {
        const std::vector<uint16_t> all = Pixels(texture);
        std::vector<uint16_t> out;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                out.push_back(all[static_cast<size_t>(y) * textureWidth + x]);
        return out;
    };
    // Full red and blue without green in RGB565. A tint must leave this value exact, or the pixel
    // would no longer count as transparent.
    const uint16_t magenta = 0xF81F;
    const std::vector<uint16_t> plain = corner();
    EXPECT_EQ(std::count(plain.begin(), plain.end(), magenta), 4);

    struct Case {
        int32_t state;
        std::optional<uint32_t> tint; // 0xBBGGRR
    };
    // State 2 mixes in red, state 1 a blue of 0xC4 = 196 and state 3 black. The values 4 and -7
    // show the plain picture, yet GetState returns them as they were set.
    const Case cases[] = {{2, 0x0000FF}, {1, 0xC40000}, {3, 0x000000}, {4, std::nullopt}, {-7, std::nullopt}};
    for (const Case& c : cases) {
        icon->SetState(c.state);
        EXPECT_TRUE(owner->NeedsUpload()) << c.state;
        // Each state is worked out from the plain pixels and not from the state before, so going
        // through 2, 1 and 3 does not pile up tints. Under black at alpha 128 a channel of 200
        // becomes 200 x 127 / 255 = 99.
        std::vector<uint16_t> expected = plain;
        for (uint16_t& p : expected)
            if (p != magenta && c.tint) p = MixRgb565(p, *c.tint, 128);
        EXPECT_EQ(kytest::HexRows16(corner(), 4), kytest::HexRows16(expected, 4)) << c.state;
        EXPECT_FALSE(owner->NeedsUpload()) << c.state;
        // Setting the state the icon already has must not ask for another upload.
        icon->SetState(c.state);
        EXPECT_FALSE(owner->NeedsUpload()) << "again " << c.state;
        EXPECT_EQ(icon->GetState(), c.state);
    }
}

TEST_F(IconImagesTest, AnItemWithoutAnIconOfItsOwnShowsTheEmptyItemsIconAndScrollsShowTheirRaces) {
    WriteImagePack("IconItem.ff", {{"G000IG0001", 10, 11},
                                   {"G000000000", 12, 13},
                                   {"G000IG0003", 14, 15},
                                   {"g000ig0003", 16, 17},
                                   {"SCROLLHU", 20, 21},
                                   {"SCROLLUN", 20, 22},
                                   {"SCROLLHE", 20, 23},
                                   {"SCROLLDW", 20, 24},
                                   {"G000IG0009", 20, 25}});
    OpenLibrary();
    struct Case {
        const char* id;
        bool unmirrored;
        std::optional<CKyPoint> size;
    };
    // The size tells which rule applied: 10 x 11 is the item's own icon, 12 x 13 the empty item's.
    // G000IG0003 is in the pack twice, in upper and lower case, so no single match is found and
    // the empty item's icon is shown. Asked for directly, the empty id gives null although its
    // picture is there. The scroll G000IG0009 has a 20 x 25 picture in the pack, but the race's is
    // shown instead; G000IG0104, whose spell no lord researches, gets the human one.
    const Case cases[] = {
        {"G000IG0001", true, CKyPoint(10, 11)},
        {"G000IG0001", false, CKyPoint(10, 11)},
        {"G000IG0002", false, CKyPoint(12, 13)},
        {"G000IG0003", true, CKyPoint(12, 13)}, // two names: none
        {"G000000000", true, std::nullopt},
        // Scrolls by the race whose lords research their spell: G000SS0001 is human.
        {"G000IG0009", true, CKyPoint(20, 21)},
        {"G000IG0101", true, CKyPoint(20, 24)},
        {"G000IG0102", true, CKyPoint(20, 23)},
        {"G000IG0103", true, CKyPoint(20, 22)}, // undead before dwarf
        {"G000IG0104", true, CKyPoint(20, 21)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconSize(GetItemIconImage(Id(c.id), c.unmirrored)), c.size) << c.id;

    // Without the empty item's icon nothing is left to show.
    ImageLibraryRelease();
    WriteImagePack("IconItem.ff", {{"G000IG0001", 10, 11}});
    OpenLibrary();
    EXPECT_EQ(IconSize(GetItemIconImage(Id("G000IG0002"), true)), std::nullopt);
}

TEST_F(IconImagesTest, LeaderAbilityIconsInTableOrderAndTheIconOfThreeGrounds) {
    WriteImagePack("Icons.ff", {{"ABIL0001", 8, 9},
                                {"ABIL0004", 8, 10},
                                {"ABIL0005", 8, 11},
                                {"ABIL0009", 8, 12},
                                {"ICNSY001", 8, 13},
                                {"BUILDING_HIGHLIGHT", 8, 14}});
    OpenLibrary();
    const CUnitTypeTable* units = GlobalDataGet()->GetUnits();
    struct Case {
        const char* leader;
        std::vector<int32_t> heights;
    };
    // Heights stand for pictures: 11 is ABIL0005, 12 is ABIL0009 and 9 is ABIL0001. Height 10, the
    // rod's ABIL0004, must not appear for G000UU0015, since the suite took that ability away. An
    // ability without a picture adds no entry rather than a null one, which the IconSize(icon)->y
    // below relies on.
    const Case cases[] = {
        {"G000UU0015", {11}},    // no abilities, plain, water and forest
        {"G000UU0014", {12, 9}}, // orb use comes before wand and scroll use in the table; plain only
        {"G000UU0016", {}},      // incorruptible has no icon in the pack
        {"G000UU0001", {}},      // not a leader
    };
    for (const Case& c : cases) {
        std::vector<IKyImage2*> icons{new CImage2Fill(8, 8)}; // replaced
        GetLeaderAbilityIcons(units->Find(Id(c.leader)), icons);
        std::vector<int32_t> heights;
        for (IKyImage2* icon : icons)
            heights.push_back(IconSize(icon)->y);
        EXPECT_EQ(heights, c.heights) << c.leader;
    }
    std::vector<IKyImage2*> none;
    GetLeaderAbilityIcons(nullptr, none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(IconSize(GetSymbolImage()), CKyPoint(8, 13));
    EXPECT_EQ(IconSize(GetBuildingHighlightImage()), CKyPoint(8, 14));
    EXPECT_EQ(IconSize(GetAbilityIconImage(LLeaderAbility::L_ROD)), CKyPoint(8, 10));
}

TEST_F(IconImagesTest, NamedIconsOfTheirPacks) {
    // Each pack has a width of its own, from 8 here to 13 for the spells, and heights differ
    // within a pack, so a size names both the pack and the picture.
    WriteImagePack("Icons.ff", {{"LOGOHU", 8, 9}, {"LOGOUD", 8, 10}});
    WriteImagePack("Lords.ff", {{"LORDHUS01", 9, 8}, {"LORDDWL04", 9, 9}, {"LORDNES01", 9, 10}});
    WriteImagePack("City.ff", {{"ALH0", 10, 8}, {"ALN3", 10, 9}, {"ALN0", 10, 10}});
    WriteImagePack("Thief.ff", {{"G000NA0001", 11, 8}, {"G000NA0001_BIG", 11, 9}, {"G000NA9999", 11, 10}});
    WriteImagePack("IsoCmon.ff", {{"LOCATION3", 12, 8},
                                  {"LOCATIONT3", 12, 9},
                                  {"OBJECTIVE2", 12, 10},
                                  {"SPLAREA7", 12, 11},
                                  {"SPLAREAFOG", 12, 12},
                                  {"SPLAREAFOGN", 12, 13},
                                  {"TILE_HIGHLIGHT", 12, 14}});
    WriteImagePack("IconSpel.ff", {{"G000SS0001", 13, 8}});
    OpenLibrary();
    using Getter = std::function<IKyImage2*()>;
    struct Case {
        const char* what;
        // The call is wrapped so that the image is made in the loop below and freed there by
        // IconSize before the next one is asked for.
        Getter get;
        std::optional<CKyPoint> size;
    };
    // Lords count from 0 in the calls and from 1 in the names: dwarf lord 3, large, is LORDDWL04,
    // while the neutral elves get LORDNES01 even for index 2. Human alliance 0 is ALH0, but human
    // alliance 3 is ALN3, and a neutral race at 0 takes ALN0. The pack has no big form of the
    // default action G000NA9999, so asking for it gives null and not the small picture.
    const Case cases[] = {
        {"human logo", [] { return GetIconsPackImage(LRaceCategory::L_HUMAN); }, CKyPoint(8, 9)},
        {"undead logo", [] { return GetIconsPackImage(LRaceCategory::L_UNDEAD); }, CKyPoint(8, 10)},
        {"neutral logo", [] { return GetIconsPackImage(LRaceCategory::L_NEUTRAL); }, std::nullopt},
        {"small lord", [] { return GetLordIconImage(LRaceCategory::L_HUMAN, 0, false); }, CKyPoint(9, 8)},
        {"large lord", [] { return GetLordIconImage(LRaceCategory::L_DWARF, 3, true); }, CKyPoint(9, 9)},
        {"neutral lord", [] { return GetLordIconImage(LRaceCategory::L_NEUTRAL_ELF, 2, false); },
         CKyPoint(9, 10)},
        {"lord 4", [] { return GetLordIconImage(LRaceCategory::L_DWARF, 4, true); }, std::nullopt},
        {"lord -1", [] { return GetLordIconImage(LRaceCategory::L_HUMAN, -1, false); }, std::nullopt},
        {"human alliance", [] { return GetAllianceIconImage(LRaceCategory::L_HUMAN, 0); }, CKyPoint(10, 8)},
        {"alliance 3", [] { return GetAllianceIconImage(LRaceCategory::L_HUMAN, 3); }, CKyPoint(10, 9)},
        {"neutral alliance", [] { return GetAllianceIconImage(LRaceCategory::L_NEUTRAL, 0); },
         CKyPoint(10, 10)},
        {"alliance 6", [] { return GetAllianceIconImage(LRaceCategory::L_HUMAN, 6); }, std::nullopt},
        {"noble action", [] { return GetNobleActionImage(Id("G000NA0001"), false); }, CKyPoint(11, 8)},
        {"big noble action", [] { return GetNobleActionImage(Id("G000NA0001"), true); }, CKyPoint(11, 9)},
        {"default action", [] { return GetDefaultNobleActionImage(false); }, CKyPoint(11, 10)},
        {"no big default", [] { return GetDefaultNobleActionImage(true); }, std::nullopt},
        {"location", [] { return GetLocationImage(3, false); }, CKyPoint(12, 8)},
        {"location top", [] { return GetLocationImage(3, true); }, CKyPoint(12, 9)},
        {"objective", [] { return GetObjectiveImage(2); }, CKyPoint(12, 10)},
        {"objective -2", [] { return GetObjectiveImage(-2); }, std::nullopt},
        {"spell area", [] { return GetSpellAreaImage(7); }, CKyPoint(12, 11)},
        {"spell area 17", [] { return GetSpellAreaImage(17); }, std::nullopt},
        {"area fog", [] { return GetSpellAreaFogImage(true); }, CKyPoint(12, 12)},
        {"area fog N", [] { return GetSpellAreaFogImage(false); }, CKyPoint(12, 13)},
        {"highlight", [] { return GetTileHighlightImage(); }, CKyPoint(12, 14)},
        {"spell icon", [] { return GetSpellIconImage(Id("G000SS0001")); }, CKyPoint(13, 8)},
        {"no spell icon", [] { return GetSpellIconImage(Id("G000SS0002")); }, std::nullopt},
        {"icons by name", [] { return GetIconsPackImage("LOGOHU"); }, CKyPoint(8, 9)},
        {"null name", [] { return GetIconsPackImage(static_cast<const char*>(nullptr)); }, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconSize(c.get()), c.size) << c.what;

    // Without a library there are no icons, but the cursor's stand-in square.
    ImageLibraryRelease();
    EXPECT_EQ(IconSize(GetIconsPackImage(LRaceCategory::L_HUMAN)), std::nullopt);
    EXPECT_EQ(IconSize(GetCursorImage(0)), CKyPoint(32, 32));
}

// The objects of one class in the sample scenario, in the map's order.
template <class T>
std::vector<const T*> IconTestObjects(const INorvastObjectMap& map) {
    // Walks the map by id and keeps the objects whose dynamic_cast to T succeeds. The pointers
    // refer to the map's own objects, so the map must outlive the list.
    std::vector<const T*> found;
    for (auto it = map.Begin(), end = map.End(); !it->Equals(*end); it->Next())
        if (const auto* object = dynamic_cast<const T*>(map.FindObject(*it->GetCurrentId())))
            found.push_back(object);
    return found;
}

TEST_F(IconImagesTest, CityIconsByVillageSizeOrCapitalRaceAndTombsByTheirGround) {
    std::unique_ptr<CNorvastScenarioMap> map = s_world->SampleScenario();
    ASSERT_TRUE(map);
    WriteImagePack("Icons.ff", {{"CITYHU", 8, 9},
                                {"CITYHE", 8, 10},
                                {"CITYUN", 8, 11},
                                {"CITYDW", 8, 12},
                                {"CITY1", 9, 1},
                                {"CITY2", 9, 2},
                                {"CITY3", 9, 3},
                                {"CITY4", 9, 4},
                                {"CITY5", 9, 5}});
    WriteImagePack("IsoCmon.ff", {{"G000TB0000G", 10, 8}, {"G000TB0000W", 10, 9}});
    OpenLibrary();

    const std::vector<const CCapital*> capitals = IconTestObjects<CCapital>(*map);
    // An empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(capitals.empty());
    for (const CCapital* capital : capitals) {
        const TRaceType* race = capital->GetOwnerRace(map.get());
        ASSERT_TRUE(race);
        const std::optional<CKyPoint> size = IconSize(GetCityIconImage(*capital, map.get()));
        const LRaceCategory& category = race->GetCategory();
        // Repeats the heights written above for CITYHU, CITYHE, CITYUN and CITYDW; 0 marks a race
        // without a picture in the pack, for which null is expected.
        const int height = category == LRaceCategory::L_HUMAN     ? 9
                           : category == LRaceCategory::L_HERETIC ? 10
                           : category == LRaceCategory::L_UNDEAD  ? 11
                           : category == LRaceCategory::L_DWARF   ? 12
                                                                  : 0;
        EXPECT_EQ(size, height ? std::optional<CKyPoint>(CKyPoint(8, height)) : std::nullopt)
            << category.GetText();
    }
    const std::vector<const CNorVillage*> villages = IconTestObjects<CNorVillage>(*map);
    ASSERT_FALSE(villages.empty());
    // CITY1 to CITY5 were written with their number as the height, so a village of size 3 must
    // give 9 x 3.
    for (const CNorVillage* village : villages)
        EXPECT_EQ(IconSize(GetCityIconImage(*village, map.get())), CKyPoint(9, village->GetSize()));

    // Tombs: the ground of the cell decides; a cell off the map or an object that is no tomb gives none.
    const CNorvastMap* ground = GetNorvastMap(map.get());
    ASSERT_TRUE(ground);
    std::optional<CKyPoint> water, land;
    // The outer loop stops once both kinds have been seen, but the row in hand is finished first,
    // so the cells kept are the last of their kind met, not the first. Whatever is not water
    // counts as land.
    for (int32_t y = 0; y < ground->GetSide() && !(water && land); ++y)
        for (int32_t x = 0; x < ground->GetSide(); ++x) {
            LGroundCategory category;
            ASSERT_TRUE(ground->GetGround(category, CKyPoint(x, y), map.get()));
            (category == LGroundCategory::L_WATER ? water : land) = CKyPoint(x, y);
        }
    ASSERT_TRUE(water && land);
    // The cells were picked by ground alone, so no tomb has to stand there: water gives the W
    // picture and land the G one.
    EXPECT_EQ(IconSize(GetTombImageAt(map.get(), *water)), CKyPoint(10, 9));
    EXPECT_EQ(IconSize(GetTombImageAt(map.get(), *land)), CKyPoint(10, 8));
    EXPECT_EQ(IconSize(GetTombImageAt(map.get(), CKyPoint(-1, 0))), std::nullopt);
    // Rows run from 0 to GetSide() - 1, so this is the first one past the map's edge.
    EXPECT_EQ(IconSize(GetTombImageAt(map.get(), CKyPoint(0, ground->GetSide()))), std::nullopt);
    EXPECT_EQ(IconSize(GetTombImageAt(nullptr, *land)), std::nullopt);
    EXPECT_EQ(IconSize(GetTombImage(map.get(), villages.front()->GetId())), std::nullopt);
    // Which of the two pictures comes depends on the ground under the tomb, so the check is that
    // there is one.
    for (const CNorTomb* tomb : IconTestObjects<CNorTomb>(*map))
        EXPECT_TRUE(IconSize(GetTombImage(map.get(), tomb->GetId())));
}

} // namespace
