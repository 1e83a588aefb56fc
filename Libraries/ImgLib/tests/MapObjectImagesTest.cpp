/*
 * Checks which picture names the map object getters choose, not what the pictures look like.
 * Getters take an optional ImageNames pointer and report the chosen names through it, so
 * expectations are plain lists of text. The main fixture loads the global data once for the suite,
 * then gives each test its own image packs and sample scenario. Tests change the scenario or build
 * objects by hand, call a getter and compare names. Most checks sit in tables of rows, and in the
 * largest table the rows share objects and must keep their order. A second, smaller fixture needs
 * only global data and checks how a unit type leads to the type whose pictures it uses.
 */
#include "ImgLib/Images/ObjectImg/MapObjectImages.h"
#include "ImgLib/Images/ObjectImg/UnitCardImage.h"
#include "ImgLib/Images/UnitImageId.h"

#include "GlobalData/CUnitGenerator.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/CMultiLayerImg.h"
#include "ImgLibTestHelpers.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// One image pack of the fixture: stills drawn with their names, and animations of two of them.
// The packs the map object rules search, each holding the names of the cases below.
const std::vector<imglibtest::PicturePack> kMapObjectPacks = {
    {"IsoCmon.ff",
     {"G000FT0000HUC0S",  "G000FT0000NE3",   "G000FT0000NE3S",   "G000FT0000RIOT",  "G000BG00001",
      "G000BG0000005",    "G000BG0000101",   "G000SI0000MAGE01", "STACK_BANNER_00", "STACK_BANNER_00B",
      "STACK_BANNER_00A", "G000UU9999CREA8", "G000CR0000YE",     "G000CR0000WH",    "RUIN_ICON_1",
      "SITE_ICON_MAGE",   "G000MM0025S",     "RMVMOUNTAIN5",     "CLOUDI01",        "CLOUDI02",
      "CLOUDS01",         "CLOUDI1"},
     {}},
    {"IsoStill.ff",
     {"G000FT0000HUC0", "G000SI0000MAGE01", "G000SI0000MERH02", "G000SI0000TRAI07", "G000RU0000102",
      "G000RU0000001", "G000MM0025"},
     {}},
    {"IsoAnim.ff", {"G000FT0000HU0", "WATERBKGND1", "WATERBKGND2", "WATERBKGND3", "WATERBKGND12", "WF1"}, {}},
    {"IsoUnit.ff",
     {"G000UU0010STOP3", "G000UU0010SSTO3", "G000UU0010MOVE3", "G000UU0010SMOV3", "G000UU6001STOP3",
      "G000UU6001STO23", "G000UU6001MOVE3", "G000UU6001MOV23", "G000RR0001BOAT3", "G000RR0001SBOA3",
      "G000RR0001BTMV3", "G000RR0005BOAT3", "G000RR0005SBOA3", "ICNDEADL", "G000UU0069STOP3",
      "G000UU0069SSTO3", "G000UU0069MOVE3", "G000UU0069SMOV3"},
     {}},
    {"Events.ff", {"G000UU0010", "G000000000"}, {}},
    // Sorted, the road pictures are ROAD03, ROAD0301, ROAD0302; the pack lists its animation last.
    {"IsoTerrn.ff",
     {"ROAD03", "ROAD0302", "ROAD03123", "RF1", "MOMHU0201", "MOMNE0301"},
     {{"ROAD0301", {"RF1"}}}},
};

Names Texts(const ImageNames& names) {
    return imglibtest::NameList(names);
}

// The sample Globals with a second-layer leader type G000UU6001 (a copy of the plain-walking leader
// G000UU0010), the sample scenario on them, and the sample images with the fixture packs over them.
class MapObjectImagesTest : public imglibtest::PackLibraryTest {
protected:
    // Runs once for the suite. Both table edits must come before LoadAll, which reads them into
    // the global data. The GMAbi.dbf row is the only thing added to G000UU6001 beyond its copied
    // GUnits.dbf row, so it is what sets the type apart from G000UU0010 in the second-layer cases.
    static void SetUpTestSuite() {
        s_world = new kytest::TestWorld();
        s_world->AddCopy("GUnits.dbf", {{"UNIT_ID", "G000UU0010"}}, {{"UNIT_ID", "G000UU6001"}});
        s_world->Add("GMAbi.dbf", {{"UNIT_ID", "G000UU6001"}, {"M_ABILITY", "5"}});
        const GlobalLoadResult result = s_world->LoadAll();
        ASSERT_EQ(result.code, 0) << result.message.c_str();
    }
    // Runs after the last test's TearDown has dropped its map, so no scenario made from this world
    // is still held by the fixture when the world is deleted.
    static void TearDownTestSuite() {
        delete s_world;
        s_world = nullptr;
    }
    void SetUp() override {
        PackLibraryTest::SetUp();
        ASSERT_TRUE(GlobalDataGet());
        // A fatal assertion inside a called function only leaves that function. The wrapper passes
        // the failure on, so SetUp stops here instead of building a scenario without the packs.
        ASSERT_NO_FATAL_FAILURE(OpenLibrary(kMapObjectPacks));
        m_map = s_world->SampleScenario();
        ASSERT_TRUE(m_map);
        // The flag is set to false here and again in TearDown, so a test that turned it on and
        // then stopped at a failed assertion cannot change the pack search of the next test.
        SetAnimatedMap(false);
    }
    void TearDown() override {
        SetAnimatedMap(false);
        m_map.reset();
        PackLibraryTest::TearDown();
    }

    // Gives the first player whose race category matches. Finding none records a non-fatal failure
    // and answers null, because the fatal ASSERT macros cannot be used in a function that returns
    // a value.
    CNorPlayer* PlayerOf(const LRaceCategory& race) const {
        for (iterator_omap it(m_map.get(), kIdTypePlayer); !it.IsEnd(); it.Next()) {
            auto* player = dynamic_cast<CNorPlayer*>(it.GetObject());
            if (player && player->GetRaceCategory() == race) return player;
        }
        ADD_FAILURE() << "no player of " << race.GetText();
        return nullptr;
    }
    // Gives the first object of the id type that is also a T and passes the test. The cast filters
    // as well: kIdTypeFortification covers capitals and villages, so asking for CNorVillage passes
    // over objects of other classes. Null comes with a recorded, non-fatal failure.
    template <class T, class Test>
    T* FirstOf(int type, const Test& test) const {
        for (iterator_omap it(m_map.get(), type); !it.IsEnd(); it.Next())
            if (auto* object = dynamic_cast<T*>(it.GetObject()); object && test(*object)) return object;
        ADD_FAILURE() << "no such object";
        return nullptr;
    }
    // The ground is compared only after GetGround succeeds, so a cell for which no ground can be
    // read counts as not water.
    bool IsWater(const CKyPoint& cell) const {
        LGroundCategory ground;
        return GetNorvastMap(m_map.get())->GetGround(ground, cell, m_map.get()) &&
               ground == LGroundCategory::L_WATER;
    }
    // The first water cell whose right, lower and right-lower neighbours are (or, with `open` false, are
    // not all) water.
    CKyPoint WaterCell(bool open) const {
        // Goes row by row, so the lowest y wins and then the lowest x. At 199 the neighbours lie
        // at 200, outside the scanned square, and IsWater decides what they count as.
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                const CKyPoint c(x, y);
                if (!IsWater(c)) continue;
                const bool around = IsWater(CKyPoint(x + 1, y)) && IsWater(CKyPoint(x, y + 1)) &&
                                    IsWater(CKyPoint(x + 1, y + 1));
                // With `open` true this takes a cell in the middle of water. With `open` false it
                // takes a shore cell, where at least one of the three neighbours is something
                // else. The boat shadow cases need both kinds.
                if (around == open) return c;
            }
        ADD_FAILURE() << "no water cell";
        return CKyPoint(-1, -1);
    }
    // Looks along row 1 only. Being not water is not enough, because IsWater also answers false
    // when no ground can be read, so the cell must lie inside the map too. Finding none gives (-1,
    // -1).
    CKyPoint LandCell() const {
        for (int32_t x = 1; x < 200; ++x)
            if (!IsWater(CKyPoint(x, 1)) && GetNorvastMap(m_map.get())->IsInside(CKyPoint(x, 1)))
                return CKyPoint(x, 1);
        return CKyPoint(-1, -1);
    }
    // A new stack led by a unit of the type, owned by the player of the race and its first sub-race,
    // facing 3, put on `cell`.
    CNorStack* NewStack(const char* leaderType, const CKyPoint& cell,
                        const LRaceCategory& race = LRaceCategory::L_HUMAN) {
        // The stack starts at (0, 0) and is moved to its cell last, after the owner is settled.
        // Stacks of earlier calls stay on the map, so several may end up on the same cell within
        // one test.
        const CNorvastID id = kytest::CreateStackFrom(m_map.get(), leaderType, CKyPoint(0, 0));
        CNorStack* stack = GetStackForChange(m_map.get(), id);
        const CNorPlayer* owner = PlayerOf(race);
        if (!stack || !owner) return nullptr;
        KyVector<CNorvastID> subRaces;
        GetSubRacesOfPlayer(m_map.get(), owner->GetId(), subRaces);
        // The empty check comes first because subRaces[0] needs at least one entry. A null return
        // means the stack could not be given to the player, and callers assert on it.
        if (subRaces.empty() || !VisitorChangeStackOwner(id, owner->GetId(), subRaces[0], m_map.get(), 1))
            return nullptr;
        // The facing shows up as the last digit of the stack pictures: the standing, moving and
        // boat names in IsoUnit.ff all end in 3. Another facing would ask for names the pack does
        // not hold.
        EXPECT_TRUE(stack->SetFacing(3));
        stack->SetPosition(cell);
        return stack;
    }
    // Asks for a change of -9999 hit points, then checks that this was enough to kill the leader.
    // A failed ASSERT leaves only this helper, not the test that called it.
    void KillLeader(const CNorStack& stack) {
        ASSERT_TRUE(VisitorChangeUnitHP(stack.GetLeader(), -9999, m_map.get(), 1));
        ASSERT_FALSE(stack.IsLeaderAlive());
    }
    // Owns the image the getter returns and hands back only the names. It also checks two rules on
    // the way: an image exists exactly when a name was chosen, and more than one name means a
    // CMultiLayerImg.
    Names StackNames(const CNorStack& stack, bool moving = false) {
        ImageNames chosen;
        std::unique_ptr<IKyImage2> image(GetStackImage(stack, m_map.get(), moving, &chosen));
        EXPECT_EQ(image != nullptr, !chosen.empty());
        if (chosen.size() > 1) {
            EXPECT_TRUE(dynamic_cast<CMultiLayerImg*>(image.get()));
        }
        return Texts(chosen);
    }
    // Same ownership and same check as StackNames, but only the first chosen name is returned, so
    // a shadow made of several names would be judged by its first one.
    std::string ShadowName(const CNorStack& stack, bool moving = false) {
        ImageNames chosen;
        std::unique_ptr<IKyImage2> image(GetStackShadowImage(stack, m_map.get(), moving, &chosen));
        EXPECT_EQ(image != nullptr, !chosen.empty());
        return chosen.empty() ? "" : chosen.front().str();
    }

    // Shared by all tests of the suite, while m_map is made anew for each test. Tests may
    // therefore change the map freely, but a change to the world would reach the tests that
    // follow.
    static kytest::TestWorld* s_world;
    std::unique_ptr<CNorvastScenarioMap> m_map;
};
kytest::TestWorld* MapObjectImagesTest::s_world = nullptr;

// What a getter loaded: the names, or none when it answered null.
template <class Get>
Names Loaded(const Get& get) {
    ImageNames chosen;
    std::unique_ptr<IKyImage2> image(get(&chosen));
    // Holds each getter to one contract: it answers an image exactly when it reports a name. An
    // expected empty list therefore also proves that the getter returned null.
    EXPECT_EQ(image != nullptr, !chosen.empty());
    return Texts(chosen);
}

// Starts with checks on the capital's name as its owner changes, then runs a table over capitals,
// villages, bags, roads, sites, ruins, crystals, landmarks and mountains. The checks before the
// capture must stay before it, since it changes the human capital's name for the rest of the test.
TEST_F(MapObjectImagesTest, FortificationsBagsRoadsSitesAndMountainsComposeAndPickTheirNames) {
    const INorvastObjectMap* map = m_map.get();
    CNorPlayer* human = PlayerOf(LRaceCategory::L_HUMAN);
    CNorPlayer* heretic = PlayerOf(LRaceCategory::L_HERETIC);
    ASSERT_TRUE(human && heretic);
    auto* capital = FirstOf<CFortification>(kIdTypeFortification, [&](const CFortification& f) {
        return f.GetOwner() == human->GetId() && f.GetCategory() == LFortCategory::L_CAPITAL;
    });
    auto* village =
        FirstOf<CNorVillage>(kIdTypeFortification, [](const CNorVillage& v) { return v.GetSize() == 3; });
    ASSERT_TRUE(capital && village);

    // Not captured, the capital's picture is only in the animation pack.
    EXPECT_EQ(CapitalImageName(*capital, map, false).str(), "G000FT0000HU0");
    // The name is worked out either way, but G000FT0000HU0 is only in IsoAnim.ff. With the flag
    // off nothing is loaded. With it on, the same call finds the picture.
    EXPECT_EQ(Loaded([&](ImageNames* c) { return GetCapitalImage(*capital, map, false, c); }), Names{});
    SetAnimatedMap(true);
    EXPECT_EQ(Loaded([&](ImageNames* c) { return GetCapitalImage(*capital, map, false, c); }),
              Names{"G000FT0000HU0"});
    SetAnimatedMap(false);
    // The heretics' capital goes to the neutral player to show that the race letters follow the
    // current owner: HU for the human capital above, NE here.
    auto* neutralCapital = FirstOf<CFortification>(kIdTypeFortification, [&](const CFortification& f) {
        return f.GetOwner() == heretic->GetId() && f.GetCategory() == LFortCategory::L_CAPITAL;
    });
    ASSERT_TRUE(neutralCapital);
    ASSERT_TRUE(
        neutralCapital->SetOwner(PlayerOf(LRaceCategory::L_NEUTRAL)->GetId(), neutralCapital->GetSubRace()));
    EXPECT_EQ(CapitalImageName(*neutralCapital, map, false).str(), "G000FT0000NE0");
    ASSERT_TRUE(neutralCapital->SetOwner(CNorvastID(), CNorvastID()));
    EXPECT_EQ(CapitalImageName(*neutralCapital, map, true).str(), ""); // no owner, no race
    // From here on the human player counts as captured by the heretics, which turns G000FT0000HU0
    // into G000FT0000HUC0 in the first row of the table. That name is in IsoStill.ff, so it loads
    // with the animated flag off.
    ASSERT_TRUE(VisitorPlayerCapturedBy(human->GetId(), heretic->GetId(), m_map.get(), 1));

    CNorBag landBag(kytest::Id("G000BG0098")), waterBag(kytest::Id("G000BG0099"));
    CNorRoad road(kytest::Id("G000RA0099"));
    // These sites are built here so that their picture numbers can be chosen. The number is
    // written with two digits at the end of the name: 1 gives G000SI0000MAGE01 for the tower and 2
    // gives G000SI0000MERH02 for the merchant.
    CNorSiteMage tower(kytest::Id("G000SI0098"));
    CNorSiteMerchant merchant(kytest::Id("G000SI0099"));
    tower.SetIsoImage(1);
    merchant.SetIsoImage(2);
    // Race, size and image number make up the name: human, size 2 and image 1 give MOMHU0201.
    CMountainPiece mountain;
    mountain.race = LRaceCategory::L_HUMAN;
    mountain.size = CScenSize(2, 2);
    mountain.image = 1;
    // Bags have different names on land and on water. Bag 1 on land gives G000BG0000101, with a 1
    // before the two-digit number, while bag 5 on water gives G000BG0000005, with a 0 there. A bag
    // placed on land with -1 gets the short name G000BG00001.
    const CKyPoint land = LandCell(), water = WaterCell(true);
    // Whether a ruin has a looter changes one digit of its name. The looted ruin with image 2
    // gives G000RU0000102, the untouched one with image 1 gives G000RU0000001.
    auto* looted = FirstOf<CNorRuin>(kIdTypeRuin, [](const CNorRuin& r) { return !r.GetLooter().IsEmpty(); });
    auto* ruin = FirstOf<CNorRuin>(kIdTypeRuin, [](const CNorRuin& r) { return r.GetLooter().IsEmpty(); });
    auto* yellow = FirstOf<CNorCrystal>(
        kIdTypeCrystal, [](const CNorCrystal& c) { return c.GetResource() == LResourceType::L_YELLOW; });
    auto* landmark = FirstOf<CNorLandmark>(kIdTypeLandmark, [](const CNorLandmark& l) {
        return l.GetLandmarkType() == kytest::Id("G000MM0025");
    });
    ASSERT_TRUE(looted && ruin && yellow && landmark);
    // The expected ruin names in the table contain these two numbers, so a change in the sample
    // scenario shows up here rather than as a puzzling name mismatch.
    ASSERT_EQ(looted->GetImage(), 2);
    ASSERT_EQ(ruin->GetImage(), 1);
    // Gets an id and nothing else, so its resource stays as the constructor leaves it. The table
    // expects the WH picture for it, while the yellow crystal gets YE.
    CNorCrystal unresolved(kytest::Id("G000CR0099"));
    CNorSiteTrainer trainer(kytest::Id("G000SI0097"));
    trainer.SetIsoImage(7);

    struct Case {
        const char* what;
        // Runs just before `get` and is never undone, so later rows see its effect. The village
        // shadow row, for example, works on a village the humans already own, and the negative
        // mountain row keeps the race and size set one row earlier.
        std::function<void()> change;
        std::function<IKyImage2*(ImageNames*)> get;
        // Empty when nothing may be loaded. Numbers that do not fit the name, such as bag -7, bag
        // 100 or ruin 1000, must end here and not in some other picture.
        Names loaded;
    };
    // The road rows fit VAR modulo the number of sorted names. There are three for index 3: 7 % 3
    // = 1 gives ROAD0301 and 255 % 3 = 0 gives ROAD03. ROAD03123 is in the pack too but is not
    // counted. The tower row expects nothing because G000SI0000MAGE01 is in both IsoCmon.ff and
    // IsoStill.ff, and a name found twice is not loaded.
    const std::vector<Case> cases = {
        {"captured human capital",
         nullptr,
         [&](ImageNames* c) { return GetCapitalImage(*capital, map, false, c); },
         {"G000FT0000HUC0"}},
        {"its shadow, from the common pack",
         nullptr,
         [&](ImageNames* c) { return GetCapitalImage(*capital, map, true, c); },
         {"G000FT0000HUC0S"}},
        {"size-3 village",
         nullptr,
         [&](ImageNames* c) { return GetVillageImage(*village, false, c); },
         {"G000FT0000NE3"}},
        {"the village owned by the humans",
         [&] { village->SetOwner(human->GetId(), village->GetSubRace()); },
         [&](ImageNames* c) { return GetVillageImage(*village, false, c); },
         {"G000FT0000NE3"}},
        {"village shadow",
         nullptr,
         [&](ImageNames* c) { return GetVillageImage(*village, true, c); },
         {"G000FT0000NE3S"}},
        {"riot", nullptr, [&](ImageNames* c) { return GetRiotImage(c); }, {"G000FT0000RIOT"}},
        {"bag without picture on land",
         [&] { landBag.Place(m_map.get(), land, -1); },
         [&](ImageNames* c) { return GetBagImage(landBag, map, c); },
         {"G000BG00001"}},
        {"bag 1 on land",
         [&] { landBag.Place(m_map.get(), land, 1); },
         [&](ImageNames* c) { return GetBagImage(landBag, map, c); },
         {"G000BG0000101"}},
        {"bag 5 on water",
         [&] { waterBag.Place(m_map.get(), water, 5); },
         [&](ImageNames* c) { return GetBagImage(waterBag, map, c); },
         {"G000BG0000005"}},
        {"bag -7",
         [&] { landBag.Place(m_map.get(), land, -7); },
         [&](ImageNames* c) { return GetBagImage(landBag, map, c); },
         {}},
        {"bag 100",
         [&] { landBag.Place(m_map.get(), land, 100); },
         [&](ImageNames* c) { return GetBagImage(landBag, map, c); },
         {}},
        {"bag of the largest number",
         [&] { landBag.Place(m_map.get(), land, 2147483647); },
         [&](ImageNames* c) { return GetBagImage(landBag, map, c); },
         {}},
        {"road VAR 7 over three names",
         [&] { road.SetPicture(3, 7); },
         [&](ImageNames* c) { return GetRoadImage(road, c); },
         {"ROAD0301"}},
        {"road VAR 255",
         [&] { road.SetPicture(3, 255); },
         [&](ImageNames* c) { return GetRoadImage(road, c); },
         {"ROAD03"}},
        {"road of an index without names",
         [&] { road.SetPicture(4, 0); },
         [&](ImageNames* c) { return GetRoadImage(road, c); },
         {}},
        {"road INDEX 255",
         [&] { road.SetPicture(255, 1); },
         [&](ImageNames* c) { return GetRoadImage(road, c); },
         {}},
        {"a name in two packs", nullptr, [&](ImageNames* c) { return GetSiteImage(tower, c); }, {}},
        {"a site of the still pack",
         nullptr,
         [&](ImageNames* c) { return GetSiteImage(merchant, c); },
         {"G000SI0000MERH02"}},
        {"site of a negative picture",
         [&] { merchant.SetIsoImage(-2); },
         [&](ImageNames* c) { return GetSiteImage(merchant, c); },
         {}},
        {"a trainer", nullptr, [&](ImageNames* c) { return GetSiteImage(trainer, c); }, {"G000SI0000TRAI07"}},
        {"site icon", nullptr, [&](ImageNames* c) { return GetSiteIconImage(tower, c); }, {"SITE_ICON_MAGE"}},
        {"looted ruin", nullptr, [&](ImageNames* c) { return GetRuinImage(*looted, c); }, {"G000RU0000102"}},
        {"its icon", nullptr, [&](ImageNames* c) { return GetRuinIconImage(*looted, c); }, {"RUIN_ICON_1"}},
        {"ruin", nullptr, [&](ImageNames* c) { return GetRuinImage(*ruin, c); }, {"G000RU0000001"}},
        {"ruin icon missing", nullptr, [&](ImageNames* c) { return GetRuinIconImage(*ruin, c); }, {}},
        {"ruin of a huge picture",
         [&] { ruin->SetImage(1000); },
         [&](ImageNames* c) { return GetRuinImage(*ruin, c); },
         {}},
        {"yellow crystal",
         nullptr,
         [&](ImageNames* c) { return GetCrystalImage(*yellow, c); },
         {"G000CR0000YE"}},
        {"crystal of another resource",
         nullptr,
         [&](ImageNames* c) { return GetCrystalImage(unresolved, c); },
         {"G000CR0000WH"}},
        {"landmark",
         nullptr,
         [&](ImageNames* c) { return GetLandmarkImage(*landmark, false, c); },
         {"G000MM0025"}},
        {"landmark shadow",
         nullptr,
         [&](ImageNames* c) { return GetLandmarkImage(*landmark, true, c); },
         {"G000MM0025S"}},
        {"human mountain",
         nullptr,
         [&](ImageNames* c) { return GetMountainImage(mountain, c); },
         {"MOMHU0201"}},
        {"mountain of another race",
         [&] {
             // The elf race also leads to the letters NE. With size 3 and the image number still
             // at 1, the name becomes MOMNE0301.
             mountain.race = LRaceCategory::L_NEUTRAL_ELF;
             mountain.size = CScenSize(3, 3);
         },
         [&](ImageNames* c) { return GetMountainImage(mountain, c); },
         {"MOMNE0301"}},
        {"mountain of a negative picture",
         [&] { mountain.image = -1; },
         [&](ImageNames* c) { return GetMountainImage(mountain, c); },
         {}},
        {"stack creation",
         nullptr,
         [&](ImageNames* c) { return GetStackCreationImage(c); },
         {"G000UU9999CREA8"}},
        {"mountain removal of size 4",
         nullptr,
         [&](ImageNames* c) { return GetMountainRemovalImage(4, c); },
         {"RMVMOUNTAIN5"}},
        {"mountain removal of size -3",
         nullptr,
         [&](ImageNames* c) { return GetMountainRemovalImage(-3, c); },
         {}},
    };
    for (const Case& c : cases) {
        // Rows without a change hold an empty std::function, and calling that would throw. EXPECT
        // is used below so that one wrong row does not hide the rest.
        if (c.change) c.change();
        EXPECT_EQ(Loaded(c.get), c.loaded) << c.what;
    }
}

// Each table row gets a stack of its own, so unlike the table of map objects these rows do not
// build on one another. The situations a row cannot describe follow the table: a second unit in
// the stack, a transformed leader and the banners.
TEST_F(MapObjectImagesTest, StacksShowLeadersBoatsLayersAndShadows) {
    const INorvastObjectMap* map = m_map.get();
    // Both water cells put a stack in a boat, but only the open one, with water to the right,
    // below and diagonally, gives the boat a shadow.
    const CKyPoint land = LandCell(), open = WaterCell(true), shore = WaterCell(false);
    struct Case {
        const char* what;
        const char* leader;
        CKyPoint cell;
        bool killLeader;
        bool moving;
        // Compared in order: the leader or boat first, then the second layer if the type has one,
        // then ICNDEADL when the leader is dead.
        Names image;
        std::string shadow;
        // Has a default so that most rows can leave it out. The neutral row expects boat
        // G000RR0005 where the human rows expect G000RR0001.
        bool neutralOwner = false;
    };
    // Several rows rest on what IsoUnit.ff lacks. It has no shadows for G000UU6001, so those rows
    // expect none. It has no moving boat shadow, so the moving boat uses the standing one,
    // G000RR0001SBOA3. G000UU0011 has no pictures of its own and must be shown through G000UU0010.
    const Case cases[] = {
        {"standing leader", "G000UU0010", land, false, false, {"G000UU0010STOP3"}, "G000UU0010SSTO3"},
        {"a leader shown by its base type",
         "G000UU0011",
         land,
         false,
         false,
         {"G000UU0010STOP3"},
         "G000UU0010SSTO3"},
        {"a leader that enters water needs no boat",
         "G000UU0011",
         open,
         false,
         false,
         {"G000UU0010STOP3"},
         "G000UU0010SSTO3"},
        {"moving leader", "G000UU0010", land, false, true, {"G000UU0010MOVE3"}, "G000UU0010SMOV3"},
        {"dead leader", "G000UU0010", land, true, false, {"G000UU0010STOP3", "ICNDEADL"}, "G000UU0010SSTO3"},
        {"second layers", "G000UU6001", land, false, false, {"G000UU6001STOP3", "G000UU6001STO23"}, ""},
        {"second layers moving", "G000UU6001", land, false, true, {"G000UU6001MOVE3", "G000UU6001MOV23"}, ""},
        {"second layers of a dead leader",
         "G000UU6001",
         land,
         true,
         false,
         {"G000UU6001STOP3", "G000UU6001STO23", "ICNDEADL"},
         ""},
        {"boat on open water", "G000UU0010", open, false, false, {"G000RR0001BOAT3"}, "G000RR0001SBOA3"},
        {"boat by the shore has no shadow", "G000UU0010", shore, false, false, {"G000RR0001BOAT3"}, ""},
        {"neutral boat", "G000UU0060", open, false, false, {"G000RR0005BOAT3"}, "G000RR0005SBOA3", true},
        {"moving boat, its shadow falls back",
         "G000UU0010",
         open,
         false,
         true,
         {"G000RR0001BTMV3"},
         "G000RR0001SBOA3"},
        {"a water-only leader ashore casts no shadow",
         "G000UU0069",
         land,
         false,
         false,
         {"G000UU0069STOP3"},
         ""},
        {"unless it moves", "G000UU0069", land, false, true, {"G000UU0069MOVE3"}, "G000UU0069SMOV3"},
        {"a dead leader alone on water shows no boat",
         "G000UU0011",
         open,
         true,
         false,
         {"G000UU0010STOP3", "ICNDEADL"},
         "G000UU0010SSTO3"},
    };
    for (const Case& c : cases) {
        CNorStack* stack =
            NewStack(c.leader, c.cell, c.neutralOwner ? LRaceCategory::L_NEUTRAL : LRaceCategory::L_HUMAN);
        ASSERT_TRUE(stack) << c.what;
        // The leader must be dead before the names are taken, because the extra ICNDEADL layer
        // depends on it.
        if (c.killLeader) KillLeader(*stack);
        EXPECT_EQ(StackNames(*stack, c.moving), c.image) << c.what;
        EXPECT_EQ(ShadowName(*stack, c.moving), c.shadow) << c.what;
    }

    // A dead leader with a living unit in its stack on water: the boat and the dead-leader layer.
    CNorStack* stack = NewStack("G000UU0011", open);
    ASSERT_TRUE(stack);
    // The second unit makes the difference. G000UU0011 alive on open water needs no boat, and dead
    // and alone it shows none, as the table checks. With G000UU0020 still living in the stack, the
    // boat appears in place of the leader's picture. An empty id would mean that the unit was not
    // added.
    ASSERT_FALSE(kytest::AddUnitAt(m_map.get(), stack->GetId(), "G000UU0020", 0).IsEmpty());
    KillLeader(*stack);
    EXPECT_EQ(StackNames(*stack), (Names{"G000RR0001BOAT3", "ICNDEADL"}));

    // A transformed leader keeps the pictures of its type before the transformation.
    CNorStack* transformed = NewStack("G000UU0010", land);
    ASSERT_TRUE(transformed);
    // G000UU6001 has both of its standing layers in the pack, so if the new type were used, two
    // names would come back instead of the single one expected below.
    ASSERT_TRUE(
        VisitorTransformUnit(transformed->GetLeader(), kytest::Id("G000UU6001"), true, m_map.get(), 1));
    EXPECT_EQ(StackNames(*transformed), Names{"G000UU0010STOP3"});

    // The banner is picked among the sorted names by the stack's counter.
    const Names banners = {"STACK_BANNER_00", "STACK_BANNER_00A", "STACK_BANNER_00B"};
    for (const char* leader : {"G000UU0010", "G000UU0011", "G000UU6001"}) {
        CNorStack* each = NewStack(leader, land);
        ASSERT_TRUE(each);
        // A stack whose counter is 4, for example, gets 4 % 3 = 1, which is STACK_BANNER_00A. The
        // pack lists 00B before 00A, so picking in pack order would give a different banner.
        EXPECT_EQ(Loaded([&](ImageNames* c) { return GetStackBannerImage(*each, map, c); }),
                  Names{banners[each->GetId().GetCounter() % 3]})
            << leader;
    }
}

TEST_F(MapObjectImagesTest, UnitCardsShowTheBaseTypeOrTheDefaultPicture) {
    const CNorvastID generated =
        GlobalDataGet()->GetUnitGenerator()->GetGeneratedUnitId(kytest::Id("G000UU0011"), 5);
    // Makes sure the row below really tests a generated type and not a plain one that happens to
    // lead to the same card.
    ASSERT_EQ(generated.GetType(), kGeneratedUnitType);
    // Events.ff holds only G000UU0010 and G000000000. G000UU0011 and the type generated from it
    // reach the first through their base. G000UU0020 has no card there, G000UU7777 is an unknown
    // type and the last id is empty, so all three fall back to the default card.
    struct {
        CNorvastID type;
        const char* card;
    } const cases[] = {
        {kytest::Id("G000UU0010"), "G000UU0010"},
        {kytest::Id("G000UU0011"), "G000UU0010"},
        {generated, "G000UU0010"},
        {kytest::Id("G000UU0020"), "G000000000"},
        {kytest::Id("G000UU7777"), "G000000000"},
        {CNorvastID(), "G000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Loaded([&](ImageNames* chosen) { return GetUnitCardImage(c.type, chosen); }), Names{c.card})
            << c.type.ToString().c_str();
}

// Ties the random pictures to RandomModulo, so that the same seed gives the same picture, and
// checks which cloud names can be picked from.
TEST_F(MapObjectImagesTest, RandomPicksComeFromTheModuloGenerator) {
    const Names water = {"WATERBKGND1", "WATERBKGND2", "WATERBKGND3"};
    for (uint32_t seed : {1u, 7u, 99u}) {
        // The first seeding is used to learn the next number, the second rewinds the generator so
        // that the getter draws that same number. Without the second call the getter would draw
        // the one after it. The bound of 3 also shows that WATERBKGND12, though in the pack, is
        // not a candidate.
        SeedRandomModulo(seed);
        const uint32_t expected = RandomModulo(3);
        SeedRandomModulo(seed);
        EXPECT_EQ(Loaded([](ImageNames* c) { return GetWaterBackgroundImage(c); }), Names{water[expected]});
    }
    ImageNames clouds;
    // CLOUDI1 is in the pack as well but is left out, since it has one digit where the accepted
    // names have two.
    MatchCloudNames(clouds, true);
    EXPECT_EQ(Texts(clouds), (Names{"CLOUDI01", "CLOUDI02"}));
    // The same list is passed again without being emptied, so this also checks that the names of
    // the first call are replaced and not added to.
    MatchCloudNames(clouds, false);
    EXPECT_EQ(Texts(clouds), (Names{"CLOUDS01"}));
}

TEST_F(MapObjectImagesTest, WithoutALibraryNothingIsFound) {
    // Drops the library that SetUp opened. The scenario does not need it, so a stack can still be
    // made, and the getters must answer null with no names.
    ImageLibraryRelease();
    CNorStack* stack = NewStack("G000UU0010", LandCell());
    ASSERT_TRUE(stack);
    EXPECT_EQ(StackNames(*stack), Names{});
    EXPECT_EQ(Loaded([](ImageNames* c) { return GetRiotImage(c); }), Names{});
    EXPECT_EQ(Loaded([](ImageNames* c) { return GetWaterBackgroundImage(c); }), Names{});
}

// The unit image identifier follows generated types and the chain of bases.
class UnitImageIdTest : public ::testing::Test {
protected:
    // Uses a world of its own, since these changed bases would upset the other fixture's
    // expectations. Two chains are set up: G000UU0001 to G000UU0020 to G000UU0023 to G000UU0026,
    // and a circle of G000UU0014 and G000UU0015.
    static void SetUpTestSuite() {
        s_world = new kytest::TestWorld();
        s_world->Set("GUnits.dbf", "UNIT_ID", "G000UU0020", "BASE_UNIT", "G000UU0023"); // racial soldier
        s_world->Set("GUnits.dbf", "UNIT_ID", "G000UU0023", "BASE_UNIT", "G000UU0026");
        s_world->Set("GUnits.dbf", "UNIT_ID", "G000UU0001", "BASE_UNIT", "G000UU0020"); // a summon
        s_world->Set("GUnits.dbf", "UNIT_ID", "G000UU0014", "BASE_UNIT", "G000UU0015"); // a circle
        s_world->Set("GUnits.dbf", "UNIT_ID", "G000UU0015", "BASE_UNIT", "G000UU0014");
        // The load must succeed in spite of the circle, so it is left to the lookup to stop by
        // itself.
        const GlobalLoadResult result = s_world->LoadAll();
        ASSERT_EQ(result.code, 0) << result.message.c_str();
    }
    static void TearDownTestSuite() {
        delete s_world;
        s_world = nullptr;
    }
    static kytest::TestWorld* s_world;
};
kytest::TestWorld* UnitImageIdTest::s_world = nullptr;

// Needs no image packs, because the lookup works on global data alone and its result is compared
// as text.
TEST_F(UnitImageIdTest, GeneratedTypesAndChainsOfBases) {
    ASSERT_TRUE(GlobalDataGet());
    const CNorvastID generated =
        GlobalDataGet()->GetUnitGenerator()->GetGeneratedUnitId(kytest::Id("G000UU0011"), 5);
    ASSERT_EQ(generated.GetType(), kGeneratedUnitType);
    // In the circle, G000UU0014 leads to G000UU0015, whose base is G000UU0014 again, so the walk
    // stops at G000UU0015. G000UU0001 has a base too, yet stays as it is: having a base is not
    // enough, the kind of unit decides whether it is followed. A generated type takes one step
    // more, first to G000UU0011 and then to G000UU0010.
    struct {
        CNorvastID type;
        const char* image;
    } const cases[] = {
        {kytest::Id("G000UU0010"), "G000UU0010"}, // a leader without base
        {kytest::Id("G000UU0011"), "G000UU0010"}, // a leader's base
        {generated, "G000UU0010"},                // the type it was generated from, then its base
        {kytest::Id("G000UU0020"), "G000UU0026"}, // racial soldiers to the end of the chain
        {kytest::Id("G000UU0001"), "G000UU0001"}, // a summon keeps its own pictures
        {kytest::Id("G000UU0014"), "G000UU0015"}, // a circle ends where it closes
        {kytest::Id("G000UU7777"), "G000UU7777"}, // an unknown type
        {CNorvastID(), "G000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetUnitImageId(c.type).ToString().str(), c.image) << c.type.ToString().c_str();
}

} // namespace
