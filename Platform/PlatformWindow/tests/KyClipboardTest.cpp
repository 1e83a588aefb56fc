/*
 * Checks the conversion between program text, where a line break is a space and a line feed, and
 * clipboard text, first on plain strings and then through CopyText and PasteText with a headless
 * window. The second test also covers the change between the code page's single bytes and the
 * clipboard's UTF-8.
 */
#include "PlatformWindowFixture.h"

#include "PlatformWindow/KyClipboard.h"

#include <gtest/gtest.h>

#include <string>

using namespace ky;
using kytest::MainWindowTest;

TEST(KyClipboard, LineBreaksChangeFormBetweenProgramAndClipboard) {
    const struct {
        const char* name;
        std::string text;      // program form
        std::string clipboard; // what a copy puts there
    } copies[] = {
        {"letter, space, line feed, letter", "a \nb", "a\n\rb"},
        {"a line feed without its space", "a\nb", "a\n\rb"},
        {"only the space right before goes", "a  \nb", "a \n\rb"},
        {"a space elsewhere stays", "a b \n", "a b\n\r"},
        {"two breaks", " \n \n", "\n\r\n\r"},
        {"no break", "abc", "abc"},
    };
    for (const auto& c : copies)
        EXPECT_EQ(ClipboardFromText(c.text), c.clipboard) << c.name;

    // Each form of break pastes as one space and a line feed. A space already there isn't doubled,
    // and the reversed pair that a copy writes comes back in program form.
    const struct {
        const char* name;
        std::string clipboard;
        std::string text; // what a paste gives
    } pastes[] = {
        {"windows line break", "a\r\nb", "a \nb"},     {"our own copy", "a\n\rb", "a \nb"},
        {"unix line break", "a\nb", "a \nb"},          {"a space there already", "a \nb", "a \nb"},
        {"a lone carriage return goes", "a\rb", "ab"}, {"break at the start", "\nb", " \nb"},
    };
    for (const auto& p : pastes)
        EXPECT_EQ(TextFromClipboard(p.clipboard), p.text) << p.name;
}

TEST_F(MainWindowTest, HeadlessClipboardIsTheInMemoryOneAndConvertsTheCodePage) {
    // The dummy driver keeps no clipboard of its own.
    EXPECT_EQ(&Clipboard(), &MemoryClipboard());

    ASSERT_TRUE(CopyText("\xE9t\xE9 \n\x80"));
    std::string raw;
    // Reads the stored bytes without PasteText, which would convert them back: 0xE9 has become C3
    // A9, and 0x80, the euro sign, E2 82 AC.
    ASSERT_TRUE(Clipboard().GetUtf8(raw));
    EXPECT_EQ(raw, "\xC3\xA9t\xC3\xA9\n\r\xE2\x82\xAC");

    // Text another program left: converted, characters without a byte dropped.
    ASSERT_TRUE(Clipboard().SetUtf8("na\xC3\xAFve\r\n\xE6\xBC\xA2!"));
    std::string text;
    ASSERT_TRUE(PasteText(text));
    EXPECT_EQ(text, "na\xEFve \n!");
}
