/*
 * Checks how typed characters reach the program: first the code page conversion by itself, then
 * the pairing of a text event with its key-down. A paired character travels in the lParam of the
 * key-down message, and retrieving that message makes it the character KeyCharacter returns for
 * the key. Pairing depends on the order of the queued events, so the tests push keys and text in a
 * set order and drain the queue between cases.
 */
#include "PlatformWindowFixture.h"

#include "PlatformWindow/KyCodePage.h"
#include "PlatformWindow/KyInputInjection.h"
#include "PlatformWindow/KyInputState.h"
#include "PlatformWindow/KyKeyCharacter.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "PlatformWindow/KyWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ky;
using kytest::DrainMessages;
using kytest::MainWindowTest;
using kytest::Only;

namespace {

// Queues a text event for the window with this id. The event starts out zeroed and the copy stops
// one byte short of the buffer, so the text ends in a nul even when a longer one is cut.
void PushText(uint32_t id, const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

} // namespace

TEST(KyCodePage, Utf8ToWindows1252KeepsWhatTheCodePageHasAndDropsTheRest) {
    // Some literals are split because a hex escape takes in every hex digit after it, and a
    // following 'b' or 'c' would become part of the number. Those letters show that a dropped or
    // malformed sequence doesn't take its neighbour with it.
    const struct {
        const char* name;
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"ascii", "abc 09~", "abc 09~"},
        {"control characters pass", "a\r\n\tb", "a\r\n\tb"},
        {"latin-1 letters", "\xC3\xA9\xC3\x80\xC3\xBF", "\xE9\xC0\xFF"},
        {"the 0x80 row", "\xE2\x82\xAC\xC5\xB8\xE2\x80\x9C\xC5\x92", "\x80\x9F\x93\x8C"},
        {"characters the code page lacks",
         "a\xE6\xBC\xA2"
         "b\xF0\x9F\x98\x80"
         "c\xC4\x80",
         "abc"},
        {"overlong form",
         "a\xC0\xAF"
         "b",
         "ab"},
        {"stray continuation byte",
         "a\x80"
         "b",
         "ab"},
        {"cut sequence at the end", "a\xE2\x82", "a"},
        {"surrogate",
         "a\xED\xA0\x80"
         "b",
         "ab"},
        {"past unicode",
         "a\xF4\x90\x80\x80"
         "b",
         "ab"},
        {"nul", std::string("a\0b", 3), "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp1252FromUtf8(c.utf8), c.expected) << c.name;
}

TEST(KyCodePage, EveryByteRoundTripsThroughUtf8) {
    // Starts at 1 because the conversion from UTF-8 drops nul, as the last case above shows, so
    // byte 0 can't make the round trip.
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = Utf8FromCp1252(one);
        EXPECT_EQ(Cp1252FromUtf8(utf8), one) << "byte " << b;
        EXPECT_EQ(Cp1252FromCodePoint(CodePointFromCp1252(static_cast<uint8_t>(b))), b) << "byte " << b;
    }
    EXPECT_EQ(Utf8FromCp1252("\xE9\x80"), "\xC3\xA9\xE2\x82\xAC");
}

TEST_F(MainWindowTest, TypedCharactersRideOnTheirKeyDown) {
    const struct {
        const char* name;
        uint8_t ch;
        int vk;
    } cases[] = {
        {"letter", 'a', 'A'},
        {"capital through shift", 'Q', 'Q'},
        {"digit", '7', '7'},
        {"punctuation of its own key", '.', VK_OEM_PERIOD},
        {"shifted symbol from the spare key", ':', VK_OEM_102},
        {"accented letter", 0xE9, VK_OEM_102},
        {"euro sign", 0x80, VK_OEM_102},
        {"enter", '\r', VK_RETURN},
        {"backspace", '\b', VK_BACK},
        {"tab", '\t', VK_TAB},
        {"escape", 27, VK_ESCAPE},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(InjectCharacter(c.ch)) << c.name;
        const auto downs = Only(DrainMessages(), {WM_KEYDOWN});
        ASSERT_FALSE(downs.empty()) << c.name;
        // A capital presses Shift before its own key, so the key-down that carries the character
        // is the last one. For 'Q' that makes two downs, with Shift in front.
        const Msg& key = downs.back();
        EXPECT_EQ(static_cast<int>(key.wParam), c.vk) << c.name;
        EXPECT_EQ(KeyCharFromLParam(key.lParam), c.ch) << c.name;
        // Retrieving the message made it the key's character.
        EXPECT_EQ(KeyCharacter(c.vk), c.ch) << c.name;
        if (c.ch == 'Q') {
            ASSERT_EQ(downs.size(), 2u);
            EXPECT_EQ(downs.front().wParam, static_cast<WParam>(VK_SHIFT));
        }
    }
    // 0 stands for no character, and '\x01' isn't among the control characters that have a key
    // here, so both are refused.
    EXPECT_FALSE(InjectCharacter(0));
    EXPECT_FALSE(InjectCharacter('\x01'));
}

TEST_F(MainWindowTest, OnlyTheTextRightBehindAKeyDownIsItsCharacter) {
    // A key alone types nothing; neither does a text event before it or one left without a key.
    InjectKey('A', true);
    InjectKey('A', false);
    DrainMessages();
    // A character kept from an earlier press of the key would show up here; a press without text
    // has to leave 0.
    EXPECT_EQ(KeyCharacter('A'), 0);

    // This text stands ahead of the key-down, so it must not be held over for B.
    PushText(Id(), "x");
    kytest::PushKey(Id(), SDL_SCANCODE_B, SDLK_b, true);
    kytest::PushKey(Id(), SDL_SCANCODE_B, SDLK_b, false);
    auto downs = Only(DrainMessages(), {WM_KEYDOWN});
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(KeyCharFromLParam(downs[0].lParam), 0);
    EXPECT_EQ(KeyCharacter('B'), 0);

    // An input method's text may come after the key-up, but not after the next key-down.
    kytest::PushKey(Id(), SDL_SCANCODE_B, SDLK_b, true);
    kytest::PushKey(Id(), SDL_SCANCODE_B, SDLK_b, false);
    PushText(Id(), "b");
    // The text for B is already queued at this point, behind B's key-up but ahead of this
    // key-down, so it still belongs to B.
    kytest::PushKey(Id(), SDL_SCANCODE_C, SDLK_c, true);
    PushText(Id(), "c");
    kytest::PushKey(Id(), SDL_SCANCODE_C, SDLK_c, false);
    downs = Only(DrainMessages(), {WM_KEYDOWN});
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(KeyCharFromLParam(downs[0].lParam), 'b');
    EXPECT_EQ(KeyCharFromLParam(downs[1].lParam), 'c');
    kytest::PushKey(Id(), SDL_SCANCODE_B, SDLK_b, true);
    kytest::PushKey(Id(), SDL_SCANCODE_C, SDLK_c, true);
    // C's key-down now stands between B's and the text, so the text goes to C and B gets 0, even
    // though B is still held.
    PushText(Id(), "c");
    kytest::PushKey(Id(), SDL_SCANCODE_B, SDLK_b, false);
    kytest::PushKey(Id(), SDL_SCANCODE_C, SDLK_c, false);
    downs = Only(DrainMessages(), {WM_KEYDOWN});
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(KeyCharFromLParam(downs[0].lParam), 0);
    EXPECT_EQ(KeyCharFromLParam(downs[1].lParam), 'c');

    // Paired with its key: the first character, or nothing for one the code page lacks.
    const struct {
        const char* text;
        uint8_t expected;
    } pairs[] = {{"b", 'b'}, {"\xC3\xBC", 0xFC}, {"\xE6\xBC\xA2", 0}, {"yz", 'y'}};
    for (const auto& p : pairs) {
        kytest::PushKey(Id(), SDL_SCANCODE_B, SDLK_b, true);
        PushText(Id(), p.text);
        kytest::PushKey(Id(), SDL_SCANCODE_B, SDLK_b, false);
        // WM_CHAR is let through the filter as well, so a count of one also shows that the text
        // makes no character message of its own.
        downs = Only(DrainMessages(), {WM_KEYDOWN, WM_CHAR});
        ASSERT_EQ(downs.size(), 1u) << p.text;
        // The same key is used in each pass, so the third pair also checks that 0 replaces the
        // 0xFC left by the second.
        EXPECT_EQ(KeyCharacter('B'), p.expected) << p.text;
    }
}
