#include "Interface/CTextFont.h"
#include "Interface/CTextFontList.h"
#include "Interface/CTextFontWriter.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

namespace {

TEST(CTextFontTest, FixtureFontsRegisterAndMeasure) {
    ASSERT_TRUE(kytest::RegisterFixtureFonts());
    CTextFontRef normal = GetTextFont("normal");
    ASSERT_TRUE(normal.IsValid());
    CKyPoint size;
    EXPECT_EQ(normal->Measure(size, "abc", -1), CKyPoint(18, 10));
    CTextFontRef big = GetTextFont("BIG");
    ASSERT_TRUE(big.IsValid());
    EXPECT_EQ(big->Measure(size, "abc", -1), CKyPoint(30, 16));
}

} // namespace
