#include "Interface/CEditBoxInterf.h"

#include "InterfTestFixture.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/IFormatString.h"
#include "Interface/IFormattedText.h"
#include "KyBase/b_s.h"
#include "PlatformWindow/KyClipboard.h"
#include "PlatformWindow/KyInputInjection.h"
#include "PlatformWindow/KyTimerClock.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using kytest::InterfTest;

// Edit boxes under a pushed full-screen root, typed at through the window's input road. The fixture
// fonts: "Normal" is 6 pixels a character, lines 10 high.
class EditBoxTest : public InterfTest {
protected:
    void SetUp() override {
        InterfTest::SetUp();
        ASSERT_TRUE(kytest::RegisterFixtureFonts());
        root = Root("root", true);
    }

    CEditBoxInterf* Box(CInterface* parent, const CKyRect& area = CKyRect(100, 100, 400, 200)) {
        auto* box = new CEditBoxInterf(parent, &area);
        parent->AddChild(box);
        return box;
    }
    // A plain interface grouping edit boxes, as a dialog does.
    CInterface* Panel() {
        auto* panel = new CInterface(root, root->GetArea());
        root->AddChild(panel);
        return panel;
    }

    // Types each byte (Windows-1252) as a keyboard would.
    void Type(const std::string& text) {
        for (const char c : text)
            ASSERT_TRUE(ky::InjectCharacter(static_cast<uint8_t>(c))) << "character " << int(uint8_t(c));
        Pump();
    }
    void Keys(std::initializer_list<int> vks) {
        for (const int vk : vks) {
            kytest::PushKey(vk, true);
            kytest::PushKey(vk, false);
        }
        Pump();
    }
    // A key with a modifier held.
    void Chord(int modifier, int vk) {
        kytest::PushKey(modifier, true);
        kytest::PushKey(vk, true);
        kytest::PushKey(vk, false);
        kytest::PushKey(modifier, false);
        Pump();
    }
    static std::string RawClipboard() {
        std::string raw;
        EXPECT_TRUE(ky::Clipboard().GetUtf8(raw));
        return raw;
    }

    CInterface* root = nullptr;
};

TEST_F(EditBoxTest, FiltersOverTypedCharacters) {
    // Enter and Escape go with the rest; neither is typed in a single-line box.
    const std::string typed = "aZ9 -_'/:\\?*\"<>|+.,\xE9`^~\xA8\xB8!\xF1\x80\r\x1B";
    const struct {
        int filter;
        std::string expected;
    } cases[] = {
        {0, "aZ9 -_'/:\\?*\"<>|+.,\xE9`^~\xA8\xB8!\xF1\x80"},
        {1, "aZ \xE9"},
        {2, "aZ9 -_'/:\\?*\"<>|+.,\xE9!"},
        {3, "9"},
        {4, "aZ9 -_:\\.,\xE9`^~\xA8\xB8!\xF1\x80"},
        {5, "aZ9 -_.,\xE9`^~\xA8\xB8!\xF1\x80"},
        {6, "aZ9 -_'"},
    };
    for (const auto& c : cases) {
        CEditBoxInterf* box = Box(root);
        box->SetFilter(c.filter);
        ASSERT_TRUE(box->HasFocus());
        Type(typed);
        EXPECT_EQ(box->GetString(), c.expected) << "filter " << c.filter;
        delete box;
    }

    // Out-of-range filters change nothing.
    CEditBoxInterf* box = Box(root);
    box->SetFilter(3);
    box->SetFilter(7);
    box->SetFilter(-1);
    EXPECT_EQ(box->GetFilter(), 3);
}

TEST_F(EditBoxTest, MaximumLengthAndEnter) {
    const struct {
        const char* name;
        int maxLength;
        bool multiLine;
        const char* start;
        std::string typed;
        std::string expected;
    } cases[] = {
        {"full box types nothing", 5, false, "abcde", "x", "abcde"},
        {"last place taken", 5, false, "abcd", "xy", "abcdx"},
        {"line break fills the last two places", 6, true, "abcd", "\r", "abcd \n"},
        {"line break needs two places", 5, true, "abcd", "\r", "abcd"},
        {"then a letter still fits", 5, true, "abcd", "\rx", "abcdx"},
        {"single-line takes no line break", 10, false, "ab", "\r", "ab"},
        {"escape is never typed", 10, true, "ab", "\x1B", "ab"},
        {"line break in the middle", 10, true, "ab", "\r", "ab \n"},
    };
    for (const auto& c : cases) {
        CEditBoxInterf* box = Box(root);
        box->SetMaxLength(c.maxLength);
        box->SetMultiLine(c.multiLine);
        box->SetString(c.start);
        Keys({ky::VK_END});
        Type(c.typed);
        EXPECT_EQ(box->GetString(), c.expected) << c.name;
        delete box;
    }
}

TEST_F(EditBoxTest, SetStringAndSetMaxLength) {
    CEditBoxInterf* box = Box(root);
    box->SetMaxLength(4);
    box->SetString("abcdef");
    EXPECT_STREQ(box->GetString(), "abcd");
    EXPECT_EQ(box->GetCaret(), 0);
    box->SetString(nullptr);
    EXPECT_STREQ(box->GetString(), "");

    box->SetMaxLength(10);
    box->SetString("abcdef");
    Keys({ky::VK_END});
    ASSERT_EQ(box->GetCaret(), 6);
    for (const int refused : {0, -1, 4097, 5000}) {
        box->SetMaxLength(refused);
        EXPECT_EQ(box->GetMaxLength(), 10) << refused;
        EXPECT_STREQ(box->GetString(), "abcdef") << refused;
    }
    // The cut keeps the caret within the text.
    box->SetMaxLength(3);
    EXPECT_STREQ(box->GetString(), "abc");
    EXPECT_EQ(box->GetCaret(), 3);
    Type("x");
    EXPECT_STREQ(box->GetString(), "abc");
    Keys({ky::VK_BACK});
    Type("x");
    EXPECT_STREQ(box->GetString(), "abx");
}

TEST_F(EditBoxTest, LineBreakPairsGoWhole) {
    // "ab", line break, "cd"; the caret placed from the start.
    const struct {
        const char* name;
        int caret;
        int key;
        const char* expected;
        int caretAfter;
    } cases[] = {
        {"backspace after the line feed", 4, ky::VK_BACK, "abcd", 2},
        {"backspace between space and line feed", 3, ky::VK_BACK, "abcd", 2},
        {"delete on the space", 2, ky::VK_DELETE, "abcd", 2},
        {"delete on the line feed", 3, ky::VK_DELETE, "abcd", 2},
        {"backspace of a letter after the break", 5, ky::VK_BACK, "ab \nd", 4},
        {"backspace of a letter before the break", 2, ky::VK_BACK, "a \ncd", 1},
        {"delete of a letter before the break", 1, ky::VK_DELETE, "a \ncd", 1},
        {"backspace at the start", 0, ky::VK_BACK, "ab \ncd", 0},
        {"delete at the end", 6, ky::VK_DELETE, "ab \ncd", 6},
    };
    for (const auto& c : cases) {
        CEditBoxInterf* box = Box(root);
        box->SetMultiLine(true);
        box->SetString("ab \ncd");
        for (int i = 0; i < c.caret; ++i)
            Keys({ky::VK_RIGHT});
        ASSERT_EQ(box->GetCaret(), c.caret) << c.name;
        Keys({c.key});
        EXPECT_STREQ(box->GetString(), c.expected) << c.name;
        EXPECT_EQ(box->GetCaret(), c.caretAfter) << c.name;
        delete box;
    }
}

TEST_F(EditBoxTest, NavigationKeysMoveTheCaretWithinTheText) {
    CEditBoxInterf* box = Box(root);
    box->SetMultiLine(true);
    box->SetString("abc \ndef");
    const struct {
        int key;
        int caret;
    } steps[] = {{ky::VK_LEFT, 0}, {ky::VK_END, 8},  {ky::VK_RIGHT, 8}, {ky::VK_LEFT, 7}, {ky::VK_UP, 2},
                 {ky::VK_UP, 2},   {ky::VK_DOWN, 7}, {ky::VK_DOWN, 7},  {ky::VK_HOME, 0}, {ky::VK_RIGHT, 1}};
    int i = 0;
    for (const auto& s : steps) {
        Keys({s.key});
        EXPECT_EQ(box->GetCaret(), s.caret) << "step " << i++;
    }
}

TEST_F(EditBoxTest, TabAndShiftTabCrossGroupsInTheOrderTheirParentsWereMade) {
    // Two panels made first and second; the second one's box is made first and takes the focus.
    CInterface* first = Panel();
    CInterface* second = Panel();
    CEditBoxInterf* c = Box(second, CKyRect(100, 300, 400, 330));
    CEditBoxInterf* a = Box(first, CKyRect(100, 100, 400, 130));
    CEditBoxInterf* b = Box(first, CKyRect(100, 200, 400, 230));
    CEditBoxInterf* boxes[] = {a, b, c};
    auto focused = [&] {
        std::string names;
        for (int i = 0; i < 3; ++i)
            if (boxes[i]->HasFocus()) names += static_cast<char>('a' + i);
        return names;
    };
    ASSERT_EQ(focused(), "c");
    const struct {
        bool shift;
        const char* expected;
    } steps[] = {{false, "a"}, {false, "b"}, {false, "c"}, {false, "a"},
                 {true, "c"},  {true, "b"},  {true, "a"},  {true, "c"}};
    int i = 0;
    for (const auto& s : steps) {
        if (s.shift)
            Chord(ky::VK_SHIFT, ky::VK_TAB);
        else
            Keys({ky::VK_TAB});
        EXPECT_EQ(focused(), s.expected) << "step " << i++;
    }

    // Only the focused box takes keys: typing goes to it alone.
    Type("x");
    EXPECT_STREQ(c->GetString(), "x");
    EXPECT_STREQ(a->GetString(), "");

    // A click takes the focus.
    Button(true, true, 150, 110);
    Button(true, false, 150, 110);
    EXPECT_EQ(focused(), "a");

    // The focused group's last box going passes the focus to the group after it.
    Keys({ky::VK_TAB, ky::VK_TAB});
    ASSERT_EQ(focused(), "c");
    int index = -1;
    root->FindChild(&index, second);
    root->RemoveChild(&index);
    EXPECT_EQ(CEditBoxFocus::GetRef()->GetFocused(), a);
}

TEST_F(EditBoxTest, AMovedBoxJoinsTheGroupOfItsNewParent) {
    CInterface* first = Panel();
    CInterface* second = Panel();
    CInterface* third = Panel();
    CEditBoxInterf* a = Box(first, CKyRect(100, 100, 400, 130));
    CEditBoxInterf* b = Box(second, CKyRect(100, 200, 400, 230));
    CEditBoxInterf* c = Box(second, CKyRect(100, 300, 400, 330));
    // Focused before its parent adopts it, a box keeps the focus through the adoption.
    const CKyRect area(100, 400, 400, 430);
    auto* d = new CEditBoxInterf(third, &area);
    d->Focus();
    third->AddChild(d);
    EXPECT_TRUE(d->HasFocus());

    // Moved under the second panel a box comes last there.
    second->AddChild(a);
    ASSERT_EQ(a->GetParent(), second);
    b->Focus();
    const CEditBoxInterf* order[] = {c, a, d, b};
    int i = 0;
    for (const CEditBoxInterf* next : order) {
        Keys({ky::VK_TAB});
        EXPECT_TRUE(next->HasFocus()) << "step " << i++;
    }
}

TEST_F(EditBoxTest, ANonEditableBoxPassesTabOnAndRefusesOtherKeys) {
    CEditBoxInterf* a = Box(root, CKyRect(100, 100, 400, 130));
    CEditBoxInterf* b = Box(root, CKyRect(100, 200, 400, 230));
    ASSERT_TRUE(a->HasFocus());
    a->SetEditable(false);
    EXPECT_TRUE(b->HasFocus());
    a->Focus();
    ASSERT_TRUE(a->HasFocus());
    EXPECT_FALSE(a->OnKeyboard('X', 1));
    EXPECT_TRUE(a->OnKeyboard(ky::VK_TAB, 1));
    EXPECT_TRUE(b->HasFocus());
    // A box without the focus passes every key on.
    EXPECT_FALSE(a->OnKeyboard(ky::VK_TAB, 1));
    // Taking editing away from a box without the focus leaves the focus where it is.
    a->SetEditable(false);
    EXPECT_TRUE(b->HasFocus());
}

TEST_F(EditBoxTest, ClicksPlaceTheCaretAtTheNearestCharacter) {
    const CKyRect area(100, 100, 400, 200);
    const struct {
        const char* text;
        int target; // the caret the click aims at
    } cases[] = {{"abcdef", 0},  {"abcdef", 3},  {"abcdef", 6},        {"ab \ncd", 1},
                 {"ab \ncd", 4}, {"ab \ncd", 5}, {"one two three", 5}, {"one two three", 13}};
    for (const auto& c : cases) {
        CEditBoxInterf* box = Box(root, area);
        box->SetMultiLine(true);
        box->SetString(c.text);
        // Where the text engine stands a caret before that character, in the same layout (the box
        // shows its text after the no-codes code, which draws nothing).
        b_s prefix;
        GetFormattedText()->GetFormatString()->AddLiteral(prefix, "");
        const std::string shown = std::string(prefix.c_str()) + c.text;
        CKyPoint at;
        GetFormattedText()->GetCaretPos(at, shown.c_str(), shown.c_str() + prefix.size() + c.target, area);
        Button(true, true, at.x + 1, at.y - 3);
        Button(true, false, at.x + 1, at.y - 3);
        EXPECT_EQ(box->GetCaret(), c.target) << c.text << " at " << c.target;
        delete box;
    }

    // Outside the area a click is not the box's.
    CEditBoxInterf* box = Box(root, area);
    box->SetString("abc");
    Keys({ky::VK_END});
    EXPECT_FALSE(box->OnMouseButton(513, CKyPoint(50, 50)));
    EXPECT_EQ(box->GetCaret(), 3);
    // A right press takes the focus but leaves the caret.
    EXPECT_TRUE(box->OnMouseButton(516, CKyPoint(101, 101)));
    EXPECT_EQ(box->GetCaret(), 3);
}

TEST_F(EditBoxTest, CopyPutsClipboardLineBreaksAndWindows1252AsUtf8) {
    CEditBoxInterf* box = Box(root);
    box->SetMultiLine(true);
    box->SetString("a \nb");
    Chord(ky::VK_CONTROL, 'C');
    EXPECT_EQ(RawClipboard(), "a\n\rb");

    // "é" typed, copied, replaced and pasted back.
    box->SetString("");
    Type("\xE9");
    ASSERT_STREQ(box->GetString(), "\xE9");
    Chord(ky::VK_CONTROL, ky::VK_INSERT);
    EXPECT_EQ(RawClipboard(), "\xC3\xA9");
    box->SetString("xyz");
    Chord(ky::VK_CONTROL, 'V');
    EXPECT_STREQ(box->GetString(), "\xE9");
    EXPECT_EQ(box->GetCaret(), 0);
}

TEST_F(EditBoxTest, PastedTextIsConvertedCutAndFilteredAsTyped) {
    const struct {
        const char* name;
        int filter;
        bool multiLine;
        int maxLength;
        std::string clipboard; // UTF-8, as another program leaves it
        std::string expected;
    } cases[] = {
        {"strict file name", 5, false, 254, "a/b:c", "abc"},
        {"file name keeps colon and backslash", 4, false, 254, "a/b:c\\d*e", "ab:c\\de"},
        {"digits", 3, false, 254, "1a2b3", "123"},
        {"line breaks in a multi-line box", 0, true, 254, "a\r\nb\nc", "a \nb \nc"},
        {"line breaks dropped in a single-line box", 0, false, 254, "a\r\nb", "a b"},
        {"no line breaks where Enter types none", 4, true, 254, "a\r\nb", "a b"},
        {"control characters dropped", 0, true, 254,
         "a\tb\x01"
         "c\x7F",
         "abc"},
        {"converted and cut", 0, false, 3,
         "\xE2\x82\xAC"
         "uro\xE2\x82\xAC",
         "\x80ur"},
        {"characters without a byte dropped", 0, false, 254, "x\xE6\xBC\xA2y", "xy"},
        {"letters keep accented ones", 1, false, 254, "\xC3\xA9t\xC3\xA9 1", "\xE9t\xE9 "},
    };
    for (const auto& c : cases) {
        CEditBoxInterf* box = Box(root);
        box->SetFilter(c.filter);
        box->SetMultiLine(c.multiLine);
        box->SetMaxLength(c.maxLength);
        box->SetString("old");
        Keys({ky::VK_END});
        ASSERT_TRUE(ky::Clipboard().SetUtf8(c.clipboard));
        Chord(ky::VK_CONTROL, 'V');
        EXPECT_EQ(box->GetString(), c.expected) << c.name;
        EXPECT_EQ(box->GetCaret(), 0) << c.name;
        delete box;
    }

    // Shift+Insert pastes too; with Ctrl held as well it copies instead.
    CEditBoxInterf* box = Box(root);
    ASSERT_TRUE(ky::Clipboard().SetUtf8("pasted"));
    Chord(ky::VK_SHIFT, ky::VK_INSERT);
    EXPECT_STREQ(box->GetString(), "pasted");
    box->SetString("kept");
    kytest::PushKey(ky::VK_CONTROL, true);
    Chord(ky::VK_SHIFT, ky::VK_INSERT);
    kytest::PushKey(ky::VK_CONTROL, false);
    Pump();
    EXPECT_STREQ(box->GetString(), "kept");
    EXPECT_EQ(RawClipboard(), "kept");
}

TEST_F(EditBoxTest, CaretStandsOnItsLineAndTheBackgroundIsCentred) {
    const CKyRect area(100, 100, 400, 200);
    CEditBoxInterf* box = Box(root, area);
    box->SetMultiLine(true);
    auto draws = [&] {
        renderer->draws.clear();
        renderer->BeginFrame();
        box->Draw(renderer);
        renderer->EndFrame();
        return renderer->draws;
    };
    b_s prefix;
    GetFormattedText()->GetFormatString()->AddLiteral(prefix, "");
    const struct {
        const char* text;
        int caret;
    } cases[] = {{"abc", 3}, {"abc", 0}, {"ab \ncd", 5}, {"", 0}};
    for (const auto& c : cases) {
        box->SetString(c.text);
        for (int i = 0; i < c.caret; ++i)
            Keys({ky::VK_RIGHT});
        const std::string shown = std::string(prefix.c_str()) + c.text;
        CKyPoint bottom;
        GetFormattedText()->GetCaretPos(bottom, shown.c_str(), shown.c_str() + prefix.size() + c.caret, area);
        const auto drawn = draws();
        ASSERT_FALSE(drawn.empty());
        // The caret is drawn last: 2 pixels wide, a line (10 pixels) high from the line's top.
        const auto& caret = drawn.back();
        EXPECT_EQ(caret.position, CKyPoint(bottom.x, bottom.y - 10)) << c.text << " " << c.caret;
        EXPECT_EQ(caret.size, CKyPoint(2, 10)) << c.text;
        EXPECT_TRUE(caret.clipped);
        EXPECT_EQ(caret.clip, area);
        EXPECT_GE(caret.position.y, area.y1);
    }

    // Mark-up typed into the text stays text: the caret after it stands where it does after as many
    // letters, on the first line.
    const std::string codes = "\\n\\c255;000;000;x";
    box->SetString(codes.c_str());
    Keys({ky::VK_END});
    const CKyPoint afterCodes = draws().back().position;
    box->SetString(std::string(codes.size(), 'a').c_str());
    Keys({ky::VK_END});
    EXPECT_EQ(afterCodes, draws().back().position);
    EXPECT_EQ(afterCodes.y, area.y1);

    // The background goes first, centred, and moves with the area.
    box->SetBackground(new CImage2Fill(20, 10));
    EXPECT_EQ(draws().front().position, CKyPoint(240, 145));
    const CKyRect moved(200, 200, 300, 300);
    ASSERT_TRUE(box->SetArea(&moved));
    EXPECT_EQ(draws().front().position, CKyPoint(240, 245));
    // The text is laid out in the new area: the caret follows it.
    box->SetString("a");
    EXPECT_EQ(draws().back().position.y, 200);
    EXPECT_GE(draws().back().position.x, 200);
}

TEST_F(EditBoxTest, CaretBlinksOnTheSteppedClock) {
    ky::ManualTimerClock clock;
    CEditBoxInterf* box = Box(root);
    box->SetString("abc");
    ASSERT_TRUE(box->HasFocus());
    auto drawCount = [&] {
        renderer->draws.clear();
        renderer->BeginFrame();
        box->Draw(renderer);
        renderer->EndFrame();
        return renderer->draws.size();
    };
    Keys({ky::VK_END}); // a key restarts the blink
    const size_t shown = drawCount();
    // Three ticks of 200 ms shown, three hidden, then shown again.
    const bool expected[] = {true, true, false, false, false, true, true, true, false};
    int tick = 1;
    for (const bool visible : expected) {
        clock.Advance(CEditBoxFocus::kBlinkPeriodMs);
        Pump();
        EXPECT_EQ(CEditBoxFocus::GetRef()->IsCaretVisible(), visible) << "tick " << tick;
        EXPECT_EQ(drawCount(), visible ? shown : shown - 1) << "tick " << tick;
        ++tick;
    }
    // Typing shows it again at once.
    Type("d");
    EXPECT_EQ(drawCount(), shown);
    // Only the focused box draws a caret.
    CEditBoxInterf* other = Box(root, CKyRect(100, 300, 400, 330));
    renderer->draws.clear();
    renderer->BeginFrame();
    other->Draw(renderer);
    renderer->EndFrame();
    EXPECT_EQ(renderer->draws.size(), shown - 1);
}

} // namespace
