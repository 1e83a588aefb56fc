/*
 * Checks two name helpers: the lookup of PNG records in a pack by prefix and length, and the
 * composing of a sound name from a race and a suffix. Each test walks a table of inputs and
 * expected names, and hands over an output that already holds something, so stale content would
 * show.
 */
#include "ImgLib/CImgMatcher.h"
#include "ImgLib/RaceSoundName.h"

#include "ImgLibTestHelpers.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace imglibtest;

TEST(ImgMatcher, RecordsMatchByPrefixAndLengthWithoutExtension) {
    kytest::TempDir dir;
    const Bytes png = PalettePng(2, 2);
    // The database keeps names upper-cased and sorted.
    auto pack = MakePack(dir / "Faces.ff", {{"abcdef.png", png},
                                            {"ABCDEF1.PNG", png},
                                            {"AbCdEf12.PNG", png},
                                            {"ABCDEF123.PNG", png},
                                            {"ABCDEG.PNG", png},
                                            {"ABCDEF1.BMP", png},
                                            {"ABCDEFGHIJKLMNO.PNG", png},
                                            {"X.PNG", png}});
    ASSERT_TRUE(pack);
    // The length range is inclusive and counts the name without its extension: for 6..8, ABCDEF
    // (6), ABCDEF1 (7) and ABCDEF12 (8) match, while ABCDEF123 (9) does not. A minimum above the
    // maximum matches nothing.
    struct {
        const char* prefix;
        int32_t minLength, maxLength;
        std::vector<std::string> found;
    } const cases[] = {
        {"aBcDeF", 6, 8, {"ABCDEF.PNG", "ABCDEF1.PNG", "ABCDEF12.PNG"}},
        {"ABCDEF", 9, 9, {"ABCDEF123.PNG"}},
        {"ABCDEF", 15, 15, {"ABCDEFGHIJKLMNO.PNG"}},
        {"", 1, 1, {"X.PNG"}},
        {"ABCDEF1", 7, 7, {"ABCDEF1.PNG"}}, // the BMP record is never found
        {"ABCDEF", 8, 6, {}},
    };
    CImgMatcher matcher;
    for (const auto& c : cases) {
        KyList<b_s> result;
        // The entry already in the list must be gone afterwards; in the 8..6 row the result has to
        // be empty.
        result.push_back(b_s("left over"));
        matcher.MatchRecords(result, *pack, c.prefix, c.minLength, c.maxLength);
        EXPECT_EQ(imglibtest::NameList(result), c.found)
            << c.prefix << " " << c.minLength << ".." << c.maxLength;
    }
}

class RaceSoundNameTest : public kytest::WorldSuite {};

TEST_F(RaceSoundNameTest, TheRaceIdentifierAndTheSuffix) {
    struct {
        LRaceCategory category;
        const char* suffix;
        const char* name;
    } const cases[] = {
        {LRaceCategory::L_HUMAN, "ACKN", "G000RR0001ACKN"},
        {LRaceCategory::L_NEUTRAL, "ATTK", "G000RR0005ATTK"},
        // No race of this category in the table: no name rather than a crash.
        {LRaceCategory::L_NEUTRAL_ELF, "MOVE", ""},
        {LRaceCategory(), "IDLE", ""},
    };
    for (const auto& c : cases) {
        b_s name("left over");
        // The name must be overwritten even when the race is not found, as the last two rows
        // expect an empty string.
        RaceSoundName(name, c.category, c.suffix);
        EXPECT_EQ(name.str(), c.name) << c.suffix;
    }
}

} // namespace
