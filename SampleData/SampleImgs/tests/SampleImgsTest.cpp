/*
 * Checks the written packs by reading them back and comparing names, pieces, animations and sizes
 * with lists spelled out here. The SampleImgsTest fixture writes one valid set for the whole
 * suite; its tests only read that set, and the broken variants go to folders of their own and are
 * compared with it byte by byte. Two further tests need no shared set: one looks at the pixels of
 * a single drawn picture, the other writes and reads the interface pack.
 */
#include "SampleData/SampleImgs/SampleImgs.h"
#include "SampleData/SampleImgs/SampleInterfPack.h"

#include "FFImgFactory/CFFPackWriter.h"
#include "KyPack/CNamedRecordDb.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The expected names in the IsoCmon.ff case below are built on these two identifiers, so the two
// must change together.
const std::vector<std::string> kSampleImgsRaces = {"G000RR0001", "G000RR0002"};

// The 21 image packs and the minimap's pack. The variant test looks only at files listed here, so
// a new pack has to be added to be covered.
const std::vector<std::string> kSampleImgsFiles = {
    "Thief.ff",   "Lords.ff",    "Ground.ff",   "GrBorder.ff", "Faces.ff",   "BatUnits.ff", "BatItems.ff",
    "Battle.ff",  "IsoCursr.ff", "IsoSpell.ff", "IsoTerrn.ff", "IsoCmon.ff", "IsoAnim.ff",  "IsoStill.ff",
    "IsoUnit.ff", "Events.ff",   "City.ff",     "IconSpel.ff", "IconBld.ff", "IconItem.ff", "Icons.ff",
    "PalMap.ff",
};

// Images are spread over pages, so the names are gathered from all of them. A set makes the
// comparison independent of the page layout, but it also hides a name that occurs twice.
std::set<std::string> SampleImageNames(const FFPackModel& model) {
    std::set<std::string> names;
    for (const FFPackPage& page : model.pages)
        for (const FFPagePart& part : page.desc.parts)
            names.insert(part.name);
    return names;
}

// ASSERT_TRUE cannot be used in a function that returns a value, so a failed open is recorded with
// EXPECT_TRUE and an empty list is returned.
std::vector<std::string> SampleRecordNames(const std::string& path) {
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
    EXPECT_TRUE(db) << path;
    std::vector<std::string> out;
    if (!db) return out;
    KyList<b_s> names;
    db->ListNames(names);
    for (const b_s& n : names)
        out.push_back(n.str());
    return out;
}

// Holds the folder of the one valid set, shared by the suite through a static pointer.
class SampleImgsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, which saves writing all packs for each test.
    // The tests must therefore leave the folder unchanged.
    static void SetUpTestSuite() {
        s_dir = new kytest::TempDir();
        std::string error;
        ASSERT_TRUE(WriteSampleImgs(s_dir->Path() + "/Imgs", kSampleImgsRaces, "", error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Imgs(const std::string& file) { return s_dir->Path() + "/Imgs/" + file; }

    static kytest::TempDir* s_dir;
};
kytest::TempDir* SampleImgsTest::s_dir = nullptr;

TEST_F(SampleImgsTest, TheImagePacksHoldAStillAManyPieceImageAndTheirOwnPictures) {
    // For an animated pack `more` does double duty: its names are expected as images and, in the
    // same order, as the frames of the pack's own animation.
    struct {
        const char* file;
        const char* stem;
        std::vector<std::string> more; // further images
        bool animated;
    } const cases[] = {
        {"Thief.ff", "THIEF", {}, false},
        {"IsoAnim.ff", "ISOANIM", {"ISOANIMF0", "ISOANIMF1", "ISOANIMF2"}, true},
        {"IsoUnit.ff", "ISOUNIT", {"ISOUNITF0", "ISOUNITF1", "ISOUNITF2"}, true},
        {"BatUnits.ff",
         "BATUNITS",
         {"G000UU0020IDLEA1A00", "G000UU0020IDLEA1D00", "G000UU0021IDLEA1B00"},
         false},
        {"IsoCmon.ff",
         "ISOCMON",
         {"G000RR0001RROD8", "G000RR0001SHLC8", "G000RR0001SHLV8", "G000RR0001FLAG8", "G000RR0002RROD8",
          "G000RR0002SHLC8", "G000RR0002SHLV8", "G000RR0002FLAG8", "G000RR8888SHLV8"},
         false},
        {"Icons.ff", "ICONS", {}, false},
    };
    for (const auto& c : cases) {
        FFPackModel model;
        std::string error;
        ASSERT_TRUE(CFFPackWriter::Read(Imgs(c.file).c_str(), model, &error)) << c.file << ": " << error;
        std::set<std::string> expected(c.more.begin(), c.more.end());
        expected.insert(c.stem);
        expected.insert(std::string(c.stem) + "BIG");
        // The map object pictures: stills, or in the animation pack two-frame animations.
        const std::vector<std::string> mapPictures = SampleMapPictureNames(c.stem);
        const bool mapAnimations = std::string(c.stem) == "ISOANIM";
        for (const std::string& name : mapPictures) {
            // An animation's own name is not an image, so only its two frames are expected in the
            // pages.
            if (mapAnimations) {
                expected.insert(name + "F0");
                expected.insert(name + "F1");
            } else {
                expected.insert(name);
            }
        }
        EXPECT_EQ(SampleImageNames(model), expected) << c.file;
        // This loop would pass silently if the image were absent; the name comparison above is
        // what proves it is there.
        for (const FFPackPage& page : model.pages)
            for (const FFPagePart& part : page.desc.parts)
                if (part.name == std::string(c.stem) + "BIG") {
                    EXPECT_EQ(part.pieces.size(), 6u) << c.file;
                }
        if (c.animated) {
            // One animation of the pack's own, plus one for each map object picture in IsoAnim.ff;
            // IsoUnit.ff has just the one.
            ASSERT_EQ(model.animations.size(), 1u + (mapAnimations ? mapPictures.size() : 0)) << c.file;
            // The pack keeps its animations in name order.
            std::map<std::string, std::vector<std::string>> animations;
            // Looked up by name, the animations may come in any order. A missing name yields an
            // empty frame list and so fails the comparison.
            for (const auto& animation : model.animations)
                animations[animation.name] = animation.frames;
            EXPECT_EQ(animations[std::string(c.stem) + "ANIM"], c.more) << c.file;
            if (mapAnimations) {
                for (const std::string& name : mapPictures)
                    EXPECT_EQ(animations[name], std::vector<std::string>({name + "F0", name + "F1"})) << name;
            }
        } else {
            EXPECT_TRUE(model.animations.empty()) << c.file;
        }
    }
}

// The border names, sorted: hill borders at five codes; for every code 1 to 31 but 16, shores of
// the water in one to three variants (1 + code mod 3) and land masks in one or two (1 + code mod 2).
std::vector<std::string> SampleBorderNames() {
    std::vector<std::string> names = {"HU_01_00.PNG", "HU_02_00.PNG", "HU_15_00.PNG", "HU_17_00.PNG",
                                      "HU_20_00.PNG"};
    // The list comes out sorted without a sort: HU, NE and WA are in letter order, and codes and
    // variants are padded to two digits. Code 16 is skipped in the inner loop's condition. Code 5,
    // for example, gives NE two names (1 + 5 % 2) and WA three (1 + 5 % 3). In all there are 5 +
    // 46 + 60 = 111 names.
    for (const char* set : {"NE", "WA"})
        for (int code = 1; code < 32; ++code)
            for (int v = 0; code != 16 && v < 1 + code % (set[0] == 'N' ? 2 : 3); ++v) {
                char name[32];
                std::snprintf(name, sizeof name, "%s_%02d_%02d.PNG", set, code, v);
                names.push_back(name);
            }
    return names;
}

TEST_F(SampleImgsTest, TheRecordPacksHoldTheirPngRecords) {
    struct {
        const char* file;
        std::vector<std::string> records; // as the database keeps them, upper-cased and sorted
    } const cases[] = {
        {"Ground.ff",
         {"BL_00.PNG", "BL_01.PNG", "DW_00.PNG", "DW_01.PNG", "DW_02.PNG", "HE_00.PNG", "HE_01.PNG",
          "HU_00.PNG", "HU_01.PNG", "HU_02.PNG", "NE_00.PNG", "NE_01.PNG", "NE_02.PNG", "UN_00.PNG",
          "UN_01.PNG", "WA_00.PNG"}},
        {"GrBorder.ff", SampleBorderNames()},
        {"Faces.ff",
         {"G000RR0001LORD1.PNG", "G000UU0020FACE.PNG", "G000UU0020FACEB.PNG", "G000UU0020FACES.PNG",
          "MASKDEADL.PNG", "MASKDEADS.PNG"}},
        {"IconBld.ff", {"G000BB0001.PNG", "G000BB0002.PNG", "G000BB0003.PNG"}},
    };
    // Sorting first frees the check from the order in which the database lists its names. As these
    // are vectors and not sets, a duplicate record would fail too.
    for (const auto& c : cases) {
        std::vector<std::string> names = SampleRecordNames(Imgs(c.file));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.records) << c.file;
    }
}

// Relies on the writer giving the same bytes for the same input: any pack the variant leaves alone
// must equal the shared set's copy.
TEST_F(SampleImgsTest, EachBrokenVariantChangesOnlyItsPack) {
    for (const SampleImgsVariant& v : SampleImgsVariants()) {
        kytest::TempDir dir;
        const std::string imgs = dir.Path() + "/Imgs";
        std::string error;
        ASSERT_TRUE(WriteSampleImgs(imgs, kSampleImgsRaces, v.name, error)) << v.name << ": " << error;
        for (const std::string& file : kSampleImgsFiles) {
            // A pack that was not written counts as changed, so a variant may break its pack by
            // leaving it out.
            const bool changed = kytest::PathExists(imgs + "/" + file)
                                     ? kytest::ReadBytes(imgs + "/" + file) != kytest::ReadBytes(Imgs(file))
                                     : true;
            // Checks both directions: the variant's pack must differ and every other listed file
            // must be identical.
            EXPECT_EQ(changed, file == v.pack) << v.name << " " << file;
        }
    }
    std::string error;
    kytest::TempDir dir;
    // An unknown variant has to be refused, with its name in the message.
    EXPECT_FALSE(WriteSampleImgs(dir.Path(), kSampleImgsRaces, "NoSuchVariant", error));
    EXPECT_NE(error.find("NoSuchVariant"), std::string::npos);
}

TEST(SampleImgsPicture, AFramedBodyWithAnArrowPointingRight) {
    const SamplePicture p = DrawSamplePicture("AB", 40, 20);
    // 40 x 20 pixels: the size asked is large enough for the two letters, so the picture does not
    // grow and the fixed coordinates below hold.
    ASSERT_EQ(p.pixels.size(), 800u);
    const auto at = [&](int32_t x, int32_t y) { return p.pixels[static_cast<size_t>(y) * 40 + x]; };
    // The outermost rows stay transparent over the full width.
    for (int32_t x = 0; x < 40; ++x) {
        EXPECT_EQ(at(x, 0), 0);
        EXPECT_EQ(at(x, 19), 0);
    }
    // The arrow's head is three pixels high one column before its tip and five two columns before,
    // so the picture and its mirror differ.
    const int32_t y = 14, tip = 37;
    // Counts the black pixels (index 2) of one column over rows 11 to 17, three either side of the
    // arrow's middle row.
    const auto column = [&](int32_t x) {
        int n = 0;
        for (int32_t r = y - 3; r <= y + 3; ++r)
            n += at(x, r) == 2;
        return n;
    };
    // Columns 34, 33 and 32 must widen as 1, 3, 5 going left, which is a head pointing right.
    // Column 4, near the other end, has a single black pixel, so there is only a shaft.
    EXPECT_EQ(column(tip - 3), 1);
    EXPECT_EQ(column(tip - 4), 3);
    EXPECT_EQ(column(tip - 5), 5);
    EXPECT_EQ(column(4), 1);
    // The name is drawn in white at the top left.
    EXPECT_EQ(at(3 + 2, 3), 1); // the top of the A
}

} // namespace

namespace {

// The interface pack holds every picture of its list, each at least the size asked, and the
// image factory opens it.
TEST(SampleInterfPackTest, HoldsEveryListedPictureAtItsSize) {
    kytest::TempDir dir;
    // The Interf folder does not exist yet, so this also checks that the writer makes it.
    const std::string path = dir.Path() + "/Interf/Interf.ff";
    std::string error;
    ASSERT_TRUE(WriteSampleInterfPack(path, error)) << error;
    FFPackModel model;
    ASSERT_TRUE(CFFPackWriter::Read(path.c_str(), model, &error)) << error;
    std::map<std::string, std::pair<int32_t, int32_t>> sizes;
    for (const FFPackPage& page : model.pages)
        for (const FFPagePart& part : page.desc.parts)
            sizes[part.name] = {part.width, part.height};
    // With equal counts and every listed name found below, the pack can hold nothing beyond the
    // list. A name listed twice would also fail here, as the map keeps it once.
    ASSERT_EQ(sizes.size(), SampleInterfPictures().size());
    for (const SampleInterfPicture& p : SampleInterfPictures()) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(sizes.count(p.name));
        // At least, not exactly: a picture asked at 16 x 16 grows to fit its name.
        EXPECT_GE(sizes[p.name].first, p.width);
        EXPECT_GE(sizes[p.name].second, p.height);
    }
    // The path uses the pack just written as if it were a folder, so making the parent folder
    // fails and the reason must be reported.
    EXPECT_FALSE(WriteSampleInterfPack(dir.Path() + "/Interf/Interf.ff/inside.ff", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
