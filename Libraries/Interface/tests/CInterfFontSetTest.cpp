#include "Interface/CInterfFontSet.h"

#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the fixture font under each of the set's file names but the one skipped.
void WriteSetFonts(const std::string& folder, const char* skipped) {
    const CTextFontWriter writer = kytest::MakeFixtureFont(kytest::kFixtureNormal);
    for (const char* name : CInterfFontSet::kNames)
        if (std::string(name) != (skipped ? skipped : "")) {
            ASSERT_TRUE(writer.Write((folder + "/" + name + ".mft").c_str()));
        }
}

TEST(InterfFontSet, LoadsOnceAndOnlyWhole) {
    ReleaseFonts();
    kytest::TempDir broken;
    WriteSetFonts(broken.Path(), "menu");
    EXPECT_FALSE(LoadFonts(broken.Path().c_str()));
    EXPECT_FALSE(GetFonts());

    kytest::TempDir folder;
    WriteSetFonts(folder.Path(), nullptr);
    // A trailing separator joins like none.
    ASSERT_TRUE(LoadFonts((folder.Path() + "/").c_str()));
    refcount_ptr<CInterfFontSet> set = GetFonts();
    ASSERT_TRUE(set);
    for (const CTextFontRef& font : set->fonts)
        EXPECT_TRUE(font.IsValid());
    EXPECT_EQ(GetSmallFont(set).Get(), LoadTextFont((folder.Path() + "/small.mft").c_str()).Get());
    EXPECT_EQ(GetNormalFont(set).Get(), LoadTextFont((folder.Path() + "/normal.mft").c_str()).Get());

    // A second call fails and keeps the first set.
    EXPECT_FALSE(LoadFonts(folder.Path().c_str()));
    EXPECT_EQ(GetFonts(), set);
    ReleaseFonts();
    EXPECT_FALSE(GetFonts());
    EXPECT_FALSE(GetNormalFont(GetFonts()).IsValid());
}

} // namespace
