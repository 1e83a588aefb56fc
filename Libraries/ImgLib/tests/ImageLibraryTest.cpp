/*
 * Runs the process-wide image library over sample packs written to temporary folders: making it,
 * refusing a second one, failing at a spoilt pack, switching the water, loading pictures, matching
 * names and finding the race pictures. Tests make the library with ImageLibraryCreate and look at
 * it through a counted reference of their own. The base fixture releases the process's handle in
 * its TearDown, which is why each test can demand an empty start. ImageLibraryTest shares one
 * sample folder over the whole suite, so a test that moves a file there has to put it back.
 */
#include "ImgLib/CGroundTiles.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/CImgMatcher.h"
#include "ImgLib/GroundBorderTiles.h"

#include "FFImgFactory/CFFImgFactory.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "ImgLibTestHelpers.h"
#include "KyBase/KyRandom.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kLibraryRaces = {"G000RR0001", "G000RR0002", "G000RR0003", "G000RR0004",
                                                "G000RR0005"};

// The number of file descriptors the process holds.
size_t OpenDescriptors() {
    // The iterator's own descriptor is among those counted, so the number is only good for
    // comparing one call with another. The path exists on Linux only.
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Takes a fresh reference to the process's library. The pointer starts empty and stays so when
// there is no library, so the result doubles as the test for whether one exists.
refcount_ptr<CImageLibrary> Library() {
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    return library;
}

// The sample images, written once for the suite; every test starts without a library and leaves
// none behind.
class ImageLibraryTest : public imglibtest::RendererTest {
protected:
    static void SetUpTestSuite() {
        // Owned by the suite and freed in TearDownTestSuite. Imgs() dereferences it, so it can be
        // used only between the two.
        s_dir = new kytest::TempDir();
        std::string error;
        ASSERT_TRUE(WriteSampleImgs(Imgs(), kLibraryRaces, "", error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        // The base fixture comes first, as its device and display format have to stand before a
        // test makes a library. The check after it catches a library that an earlier test left
        // behind.
        RendererTest::SetUp();
        ASSERT_FALSE(Library());
    }

    static std::string Imgs() { return s_dir->Path() + "/Imgs"; }
    static kytest::TempDir* s_dir;
};
kytest::TempDir* ImageLibraryTest::s_dir = nullptr;

TEST_F(ImageLibraryTest, OpensEverySlotOfTheSampleAndOnlyOnce) {
    // Only the address counts: the library has to hand back this same pointer, and the 7 is not
    // read.
    const int context = 7;
    // Filled beforehand, so the check after the creation shows that success leaves the path
    // parameter alone.
    b_s failed("unchanged");
    ASSERT_TRUE(ImageLibraryCreate(Imgs().c_str(), false, &context, &failed));
    EXPECT_EQ(failed.str(), "unchanged");
    refcount_ptr<CImageLibrary> library = Library();
    ASSERT_TRUE(library);
    EXPECT_EQ(library->GetContext(), &context);
    EXPECT_FALSE(library->IsAnimatedWater());

    // Each pack in its slot, of its kind.
#define KY_TEST_SLOT(slot, file, kind, name, loader)                                                         \
    EXPECT_TRUE(library->Get##name()) << file;                                                               \
    EXPECT_EQ(library->GetPack(kImageSlot##name) != nullptr, std::string(#kind) == "FF") << file;            \
    EXPECT_EQ(library->GetRecords(kImageSlot##name) != nullptr, std::string(#kind) == "Records") << file;
    // Expands KY_TEST_SLOT for each entry of the pack list. A slot of kind FF must answer GetPack
    // and give null from GetRecords, and one of kind Records the other way round, so a pack opened
    // as the wrong kind fails under its file name.
    KY_IMAGE_LIBRARY_PACKS(KY_TEST_SLOT)
#undef KY_TEST_SLOT
    EXPECT_EQ(library->GetPack(kImageSlotGroundTiles), nullptr);
    // The count is used as a slot number that belongs to no pack; the answer has to be null.
    EXPECT_EQ(library->GetPack(kImageSlotCount), nullptr);
    EXPECT_EQ(library->GetIsoUnit()->GetPath(), Imgs() + "/IsoUnit.ff");
    ASSERT_TRUE(library->GetGroundTiles());
    // 15 land tiles and the still water; 5 hill borders, 60 shores and 46 land masks.
    EXPECT_EQ(library->GetGroundTiles()->GetCount(), 16u);
    ASSERT_TRUE(library->GetBorderTiles());
    EXPECT_EQ(library->GetBorderTiles()->GetCount(), 111u);

    // A second library is refused and the first stays.
    EXPECT_FALSE(ImageLibraryCreate(Imgs().c_str(), true, nullptr, &failed));
    // The refused call asked for animated water, so the flag checked next would show it if that
    // call had touched the first library.
    EXPECT_EQ(Library().get(), library.get());
    EXPECT_FALSE(library->IsAnimatedWater());

    // The process's handle goes; the copy keeps the library.
    ImageLibraryRelease();
    EXPECT_FALSE(Library());
    EXPECT_TRUE(library->GetThief());
}

// Each variant spoils one pack of an otherwise whole folder and says which. The failed creation
// has to report that pack's full path, close what it had opened before reaching it, and leave no
// library for the process.
TEST_F(ImageLibraryTest, ABrokenImagesFolderFailsAtItsPackAndLeavesNothingOpen) {
    struct Case {
        std::string variant;
        std::string pack;
    };
    std::vector<Case> cases;
    for (const SampleImgsVariant& v : SampleImgsVariants())
        cases.push_back({v.name, v.pack});
    for (const Case& c : cases) {
        kytest::TempDir dir;
        const std::string imgs = dir.Path() + "/Imgs";
        std::string error;
        ASSERT_TRUE(WriteSampleImgs(imgs, kLibraryRaces, c.variant, error)) << c.variant << ": " << error;
        // Counted after the sample is written and before the library is tried, so a difference can
        // only come from the creation itself.
        const size_t before = OpenDescriptors();
        b_s failed;
        EXPECT_FALSE(ImageLibraryCreate(imgs.c_str(), false, nullptr, &failed)) << c.variant;
        EXPECT_EQ(failed.str(), imgs + "/" + c.pack) << c.variant;
        EXPECT_EQ(OpenDescriptors(), before) << c.variant;
        EXPECT_FALSE(Library()) << c.variant;
        // Without asking for the path.
        EXPECT_FALSE(ImageLibraryCreate(imgs.c_str(), false, nullptr)) << c.variant;
    }
    b_s failed;
    // With no folder at all the creation stops at the first pack it tries, and the expected path
    // shows that to be Thief.ff.
    EXPECT_FALSE(ImageLibraryCreate((s_dir->Path() + "/NoSuchFolder").c_str(), false, nullptr, &failed));
    EXPECT_EQ(failed.str(), s_dir->Path() + "/NoSuchFolder/Thief.ff");
    // After the failures a library is made as usual.
    EXPECT_TRUE(ImageLibraryCreate(Imgs().c_str(), false, nullptr));
}

TEST_F(ImageLibraryTest, TheWaterSwitchRefiltersTheGroundTilesOnlyWhenItChanges) {
    // Starts with animated water, which leaves the still water tile out: WA is missing and 15 of
    // the 16 tiles remain.
    ASSERT_TRUE(ImageLibraryCreate(Imgs().c_str(), true, nullptr));
    refcount_ptr<CImageLibrary> library = Library();
    CGroundTiles* tiles = library->GetGroundTiles();
    ASSERT_TRUE(tiles);
    CGroundTiles::Tile water, ne;
    EXPECT_FALSE(tiles->GetTile("WA", 0, water));
    ASSERT_TRUE(tiles->GetTile("NE", 0, ne));

    // The same value reads nothing: the pack's file may even be gone.
    const std::string moved = s_dir->Path() + "/Ground.moved";
    // The folder belongs to the whole suite. Between the two renames there is an EXPECT and no
    // ASSERT, because an early return would leave the later tests without Ground.ff.
    std::filesystem::rename(Imgs() + "/Ground.ff", moved);
    EXPECT_TRUE(library->SetAnimatedWater(true));
    std::filesystem::rename(moved, Imgs() + "/Ground.ff");
    EXPECT_EQ(tiles->GetCount(), 15u);

    EXPECT_TRUE(library->SetAnimatedWater(false));
    EXPECT_FALSE(library->IsAnimatedWater());
    // The tiles are refilled in the same object, so a CGroundTiles pointer taken before the switch
    // stays good. The NE pixels compared below show that the land tiles come back unchanged.
    EXPECT_EQ(library->GetGroundTiles(), tiles);
    EXPECT_TRUE(tiles->GetTile("WA", 0, water));
    CGroundTiles::Tile again;
    ASSERT_TRUE(tiles->GetTile("NE", 0, again));
    EXPECT_EQ(again.pixels, ne.pixels);

    EXPECT_TRUE(library->SetAnimatedWater(true));
    EXPECT_FALSE(tiles->GetTile("WA", 0, water));
}

TEST_F(ImageLibraryTest, LoadersHandOutNewPicturesWithRandomFramesFromTheModuloGenerator) {
    ASSERT_TRUE(ImageLibraryCreate(Imgs().c_str(), false, nullptr));
    refcount_ptr<CImageLibrary> library = Library();

    // The loaders return a new picture that the caller must delete, hence the unique_ptr around
    // each one that is found.
    std::unique_ptr<IKyImage2> still(library->LoadThief("THIEF"));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->GetFrameCount(), 1u);
    EXPECT_FALSE(library->LoadThief("NOPE"));
    EXPECT_FALSE(library->LoadThief("thief")); // names in a pack keep their case
    EXPECT_FALSE(library->LoadImage(kImageSlotFaces, "MASKDEADS", false, false));
    EXPECT_TRUE(std::unique_ptr<IKyImage2>(library->LoadEvents("EVENTSBIG", true)));
    EXPECT_TRUE(std::unique_ptr<IKyImage2>(library->LoadIconItem("ICONITEM", false)));

    // Two IsoUnit pictures draw their first frames one after the other from RandomModulo, and the
    // game's own generator does not move.
    std::array<uint32_t, 251> r250Before{}, r250After{};
    // The state is written to two places: element 0 takes the first part and the 250 elements from
    // index 1 on take the second. One array comparison then covers both.
    GetRandomState(&r250Before[0], &r250Before[1]);
    SeedRandomModulo(1234);
    std::vector<uint32_t> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back(RandomModulo(3));
    // Seeding again with 1234 replays the sequence just recorded. ISOUNITANIM has 3 frames, so
    // each load must take exactly one RandomModulo(3); a load that drew twice, or not at all,
    // would shift the frames after it.
    SeedRandomModulo(1234);
    std::vector<uint32_t> frames;
    for (int i = 0; i < 8; ++i) {
        std::unique_ptr<IKyImage2> unit(library->LoadIsoUnit("ISOUNITANIM"));
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->GetFrameCount(), 3u);
        frames.push_back(unit->GetFrame());
    }
    EXPECT_EQ(frames, expected);
    GetRandomState(&r250After[0], &r250After[1]);
    EXPECT_EQ(r250After, r250Before);

    // The caller's flag decides for IsoAnim; without it no draw is taken.
    SeedRandomModulo(99);
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<IKyImage2> anim(library->LoadIsoAnim("ISOANIMANIM", false));
        ASSERT_TRUE(anim);
        EXPECT_EQ(anim->GetFrame(), 0u);
    }
    // If the four loads drew nothing, this is the first number after seed 99, the same one that a
    // fresh seeding gives two lines down.
    const uint32_t next = RandomModulo(1000);
    SeedRandomModulo(99);
    EXPECT_EQ(RandomModulo(1000), next);
}

TEST_F(ImageLibraryTest, MatchingOverThePacks) {
    ASSERT_TRUE(ImageLibraryCreate(Imgs().c_str(), false, nullptr));
    refcount_ptr<CImageLibrary> library = Library();
    CImgMatcher matcher;
    KyList<b_s> found;
    // An entry that matches nothing, to show that the matcher empties the list before it fills it.
    found.push_back(b_s("left over"));
    // Images first, though the animation's name sorts before most of them.
    matcher.MatchPack(found, *library->GetIsoAnim(), "isoAnim", 7, 11);
    // The two numbers bound the length of the whole name, both ends included: ISOANIM has 7
    // characters, ISOANIMF0 9, ISOANIMBIG 10 and ISOANIMANIM 11. The prefix was given as isoAnim,
    // so its letter case does not matter.
    EXPECT_EQ(imglibtest::NameList(found),
              (std::vector<std::string>{"ISOANIM", "ISOANIMBIG", "ISOANIMF0", "ISOANIMF1", "ISOANIMF2",
                                        "ISOANIMANIM"}));
    // With both bounds at 9 only ISOANIMF0, ISOANIMF1 and ISOANIMF2 fit.
    matcher.MatchPack(found, *library->GetIsoAnim(), "ISOANIMF", 9, 9);
    EXPECT_EQ(found.size(), 3u);

    KyList<CImgMatcher::PackHit> hits;
    // The number beside each name says which argument it came from, 0 for the first pack and 1 for
    // the second.
    matcher.MatchTwoPacks(hits, *library->GetIsoAnim(), *library->GetIsoUnit(), "ISO", 7, 7);
    std::vector<std::pair<std::string, int32_t>> pairs;
    for (const auto& [name, pack] : hits)
        pairs.emplace_back(name.str(), pack);
    EXPECT_EQ(pairs, (std::vector<std::pair<std::string, int32_t>>{{"ISOANIM", 0}, {"ISOUNIT", 1}}));
    matcher.MatchTwoPacks(hits, *library->GetIsoAnim(), *library->GetIsoAnim(), "ISOANIM", 7, 7);
    EXPECT_EQ(hits.size(), 2u); // a name in both packs counts twice
    EXPECT_EQ(hits.back().second, 1);

    // For G000UU0020 flagA chooses between the name ending in A00 and the one ending in D00;
    // G000UU0021 gives its B00 name either way. The last row sets flagS and finds nothing, and
    // since the row before it left a name in the list, it also shows that a failed match empties
    // it.
    struct {
        const char* identifier;
        bool flagS;
        bool flagA;
        std::vector<std::string> found;
    } const battle[] = {
        {"G000UU0020", false, true, {"G000UU0020IDLEA1A00"}},
        {"G000UU0020", false, false, {"G000UU0020IDLEA1D00"}},
        {"G000UU0021", false, true, {"G000UU0021IDLEA1B00"}}, // the fallback ending in B
        {"G000UU0021", false, false, {"G000UU0021IDLEA1B00"}},
        {"G000UU0020", true, true, {}},
    };
    for (const auto& c : battle) {
        matcher.MatchBattleAnimation(found, *library->GetBatUnits(), c.identifier, "IDLE", c.flagS, 1,
                                     c.flagA);
        EXPECT_EQ(imglibtest::NameList(found), c.found) << c.identifier << " " << c.flagS << c.flagA;
    }
    // The same identifier and flags found a name with 1 in place of the 2.
    matcher.MatchBattleAnimation(found, *library->GetBatUnits(), "G000UU0020", "IDLE", false, 2, true);
    EXPECT_TRUE(found.empty());
}

// The race pictures of the common pack, on the sample's global data.
class RaceImagesTest : public kytest::WorldSuiteOn<imglibtest::RendererTest> {
protected:
    void SetUp() override {
        // An ASSERT inside the base SetUp returns only from that function. The wrapper stops this
        // one too, so the global data is not asked for after a failed start.
        ASSERT_NO_FATAL_FAILURE(WorldSuiteOn::SetUp());
        ASSERT_TRUE(GlobalDataGet());
        std::string error;
        ASSERT_TRUE(WriteSampleImgs(m_dir.Path(), kLibraryRaces, "", error)) << error;
    }

    // A member, so each test has its own folder and may overwrite a pack in it.
    kytest::TempDir m_dir;
};

TEST_F(RaceImagesTest, OnePictureOfTheRaceOrNone) {
    using Getter = IKyImage2* (*)(const LRaceCategory&);
    EXPECT_FALSE(std::unique_ptr<IKyImage2>(GetRodImage(LRaceCategory::L_HUMAN))); // no library yet
    ASSERT_TRUE(ImageLibraryCreate(m_dir.Path().c_str(), false, nullptr));
    struct {
        const char* name;
        Getter get;
        LRaceCategory category;
        bool found;
    } const cases[] = {
        {"rod", GetRodImage, LRaceCategory::L_HUMAN, true},
        {"capital shield", GetCapitalShieldImage, LRaceCategory::L_DWARF, true},
        {"village shield", GetVillageShieldImage, LRaceCategory::L_UNDEAD, true},
        {"neutral village shield", GetVillageShieldImage, LRaceCategory::L_NEUTRAL, true},
        {"flag", GetFlagImage, LRaceCategory::L_HERETIC, true},
        {"neutral flag", GetFlagImage, LRaceCategory::L_NEUTRAL, true},
        {"no race of the category", GetFlagImage, LRaceCategory::L_NEUTRAL_ELF, false},
        {"neutral races share the shield", GetVillageShieldImage, LRaceCategory::L_NEUTRAL_ELF, true},
    };
    // The getters hand over ownership, and the temporary unique_ptr deletes the picture once it
    // has been compared with null.
    for (const auto& c : cases)
        EXPECT_EQ(std::unique_ptr<IKyImage2>(c.get(c.category)) != nullptr, c.found) << c.name;
}

TEST_F(RaceImagesTest, TwoMatchesGiveNoPicture) {
    // A common pack that holds the human flag twice, in two letter cases.
    CFFPackWriter writer;
    writer.SetImageFormat(SampleImgsPalette(), 0, 255);
    for (const char* name : {"G000RR0001FLAG8", "g000rr0001flag8", "G000RR0001RROD8"}) {
        const SamplePicture p = DrawSamplePicture(name, 100, 24);
        ASSERT_TRUE(writer.AddImage(name, p.width, p.height, p.pixels.data(), p.width)) << name;
    }
    // Replaces the sample's IsoCmon.ff. This has to happen before the library is made, since
    // creation opens the packs.
    ASSERT_TRUE(writer.Write((m_dir.Path() + "/IsoCmon.ff").c_str())) << writer.GetError();
    ASSERT_TRUE(ImageLibraryCreate(m_dir.Path().c_str(), false, nullptr));
    EXPECT_FALSE(std::unique_ptr<IKyImage2>(GetFlagImage(LRaceCategory::L_HUMAN)));
    // The rod is in the same pack once. Finding it shows that the missing flag comes from the
    // double match and not from an unusable pack.
    EXPECT_TRUE(std::unique_ptr<IKyImage2>(GetRodImage(LRaceCategory::L_HUMAN)));
}

} // namespace
