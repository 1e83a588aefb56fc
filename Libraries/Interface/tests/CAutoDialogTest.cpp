/*
 * Feeds dialog scripts to the tokenizer and the registry, and checks what was loaded together with
 * what was logged. Most script cases are rows of two tables, one for the fields of a dialog line
 * and one for whole blocks. A row's text is written to a temporary file and loaded while the
 * ScriptRegistry is constructed, so the test bodies only compare results. Loading ends at the
 * first error but keeps the blocks before it, which the block table relies on. The control kinds'
 * lookup and creation order are checked at the end.
 */
#include "Interface/CAutoDialog.h"

#include "Interface/CAutoDialogFile.h"
#include "Interface/CDlgControlKinds.h"
#include "Interface/CDlgProtoControls.h"
#include "Interface/CDlgProtoDialog.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class ScriptLogRecorder : public CAutoDialog::ILogError {
public:
    explicit ScriptLogRecorder(std::vector<std::string>* lines) : m_lines(lines) {}
    void LogError(const char* text) override { m_lines->push_back(text); }

private:
    // Not owned: the vector has to outlive the registry that holds this recorder.
    std::vector<std::string>* m_lines;
};

// A registry over a script written into a temporary folder, its messages recorded.
struct ScriptRegistry {
    // The image and text loaders are null, which is enough here because the tests load scripts but
    // build no dialog.
    explicit ScriptRegistry(const std::string& text)
        : registry(refcount_ptr<CAutoDialog::IImageLoader>(),
                   refcount_ptr<CAutoDialog::ILogError>(new ScriptLogRecorder(&log)),
                   refcount_ptr<CAutoDialog::ITextLoader>()) {
        kytest::WriteText(path, text);
        loaded = registry.LoadScript(path.c_str());
    }
    // The order of these members matters. The path is built from the folder, and the recorder
    // inside the registry keeps the log's address. Destruction runs in reverse, so the registry
    // goes before the log and the folder.
    kytest::TempDir dir;
    std::string path = dir / "Interf.dlg";
    std::vector<std::string> log;
    CAutoDialog registry;
    bool loaded = false;
};

// Collects the tokens and also checks that asking for one past the last gives an empty token
// instead of failing.
std::vector<std::string> TokensOf(const char* line) {
    CDlgTokens tokens(line);
    std::vector<std::string> out;
    for (int32_t n = 0; n < tokens.GetCount(); ++n)
        out.push_back(tokens.GetToken(n).str());
    EXPECT_TRUE(tokens.GetToken(tokens.GetCount()).empty());
    return out;
}

TEST(CDlgTokensTest, SplitsAtCommasTabsAndAfterClosingQuotes) {
    using V = std::vector<std::string>;
    EXPECT_EQ(TokensOf(" \tDIALOG\tDLG_A,1,2\r\n"), (V{"DIALOG", "DLG_A", "1", "2"}));
    // An empty field between two commas counts as a token, but a comma at the end of the line
    // opens no further one.
    EXPECT_EQ(TokensOf("a b,,c,"), (V{"a b", "", "c"}));
    // The one character after a closing quote is taken as the separator, whatever it is; here '#'
    // is swallowed.
    EXPECT_EQ(TokensOf("\"x,y\"#z,w"), (V{"x,y", "z", "w"}));
    // A doubled quote is no escape: the second quote closes the token, the third is swallowed as
    // the separator, and y" remains as plain text.
    EXPECT_EQ(TokensOf("\"x\"\"y\""), (V{"x", "y\""}));
    // A quote has its meaning only at the start of a token, and a tab ends even a quoted one, so
    // d" keeps its quote.
    EXPECT_EQ(TokensOf("a\"b,\"c\td\""), (V{"a\"b", "c", "d\""}));
    EXPECT_EQ(TokensOf("\"open,to end"), (V{"open,to end"}));
    // A blank line has no tokens, while a pair of quotes makes one empty token.
    EXPECT_EQ(TokensOf(" "), V{});
    EXPECT_EQ(TokensOf("\"\""), (V{""}));
}

TEST(CDlgTokensTest, NumbersOfAnyFormReadWithoutFailing) {
    CDlgTokens tokens(" 12x,-7,,abc,+3,99999999999,-99999999999");
    // Reading stops at the first character that is no digit, a field without a number gives 0, and
    // values too large are held at the 32-bit limits. There are seven tokens, so the eighth
    // expected value is for a read past the end.
    const int32_t expected[] = {12, -7, 0, 0, 3, INT32_MAX, INT32_MIN, 0};
    for (int32_t n = 0; n < 8; ++n)
        EXPECT_EQ(TokenToInt(tokens, n), expected[n]) << n;
}

// The fields after the message are compared only for scripts that load, so failing rows can leave
// them at their defaults.
struct DialogCase {
    const char* name;
    std::string script;
    bool loads;
    std::string message; // the one logged line; empty: nothing logged
    CKyRect area{};
    CKyRect clip{};
    const char* background = "";
    const char* cursor = "";
    CKyPoint offset{};
    bool autoBackground = false;
};

// The log holds exactly the message, or nothing when the message is empty.
void ExpectLoggedOnly(const std::vector<std::string>& log, const std::string& message) {
    // The streamed text is evaluated only when the check fails, and then the log has a line, so
    // front() is valid.
    if (message.empty())
        EXPECT_TRUE(log.empty()) << log.front();
    else
        EXPECT_EQ(log, std::vector<std::string>{message});
}

std::string Block(const std::string& dialogLine) {
    return dialogLine + "\nBEGIN\nEND\n";
}

// Two names made of this and one more letter differ only in their 48th character, and the registry
// takes them for the same name. It must stand above the table, which uses it during its own
// initialization.
const std::string kName47(47, 'N');

class DialogLineTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogLineTest, ReadsFieldsOrLogsTheFirstError) {
    const DialogCase& c = GetParam();
    ScriptRegistry script(c.script);
    EXPECT_EQ(script.loaded, c.loads);
    ExpectLoggedOnly(script.log, c.message);
    if (!c.loads) return;
    const auto& prototypes = script.registry.GetPrototypes();
    // Stops the test before begin() is dereferenced. Each row that loads has a single block, so
    // the first entry is the dialog in question.
    ASSERT_FALSE(prototypes.empty());
    const CDlgProtoDialog* dialog = prototypes.begin()->second;
    EXPECT_EQ(dialog->GetArea(), c.area);
    EXPECT_EQ(dialog->GetClipArea(), c.clip);
    EXPECT_STREQ(dialog->GetBackgroundName(), c.background);
    EXPECT_STREQ(dialog->GetCursorName(), c.cursor);
    EXPECT_EQ(dialog->GetCursorOffset(), c.offset);
    EXPECT_EQ(dialog->GetAutoBackground(), c.autoBackground);
}

// Six tokens are the keyword, the name and the area; the clip area is then 0,0,1,1. The cursor's
// offset is read only when a cursor is named. With the auto background flag at 1, the background
// name is dropped and the clip area becomes the dialog's area, 5,6,100,50 instead of 0,0,5,5. The
// area is checked before the name, so a line wrong in both logs the area.
const DialogCase kDialogCases[] = {
    {"six tokens lower case keyword",
     Block("dialog\tDLG_A,0,0,100,50"),
     true,
     "",
     {0, 0, 100, 50},
     {0, 0, 1, 1}},
    {"eight tokens cursor without offset",
     Block("DIALOG,DLG_A,0,0,100,50,BACK,CUR"),
     true,
     "",
     {0, 0, 100, 50},
     {0, 0, 1, 1},
     "BACK",
     "CUR"},
    {"nine tokens", Block("DIALOG,DLG_A,0,0,100,50,BACK,,5"), false,
     ": Invalid dialog (wrong param count)\n\tDIALOG,DLG_A,0,0,100,50,BACK,,5"},
    {"fifteen tokens with clip and cursor offset",
     Block("DIALOG,DLG_A,10,20,110,70,BACK,CUR,3,-4,12,22,100,60,0"),
     true,
     "",
     {10, 20, 110, 70},
     {12, 22, 100, 60},
     "BACK",
     "CUR",
     {3, -4}},
    {"both offsets empty",
     Block("DIALOG,DLG_A,0,0,100,50,BACK,CUR,,,0,0,5,5,\"\""),
     true,
     "",
     {0, 0, 100, 50},
     {0, 0, 5, 5},
     "BACK",
     "CUR"},
    {"one offset empty", Block("DIALOG,DLG_A,0,0,100,50,BACK,CUR,3,,0,0,5,5,0"), false,
     ": Invalid dialog cursor\n\tDIALOG,DLG_A,0,0,100,50,BACK,CUR,3,,0,0,5,5,0"},
    {"offset not a number", Block("DIALOG,DLG_A,0,0,100,50,BACK,CUR,x,4,0,0,5,5,0"), false,
     ": Invalid dialog cursor\n\tDIALOG,DLG_A,0,0,100,50,BACK,CUR,x,4,0,0,5,5,0"},
    {"offsets ignored without cursor",
     Block("DIALOG,DLG_A,0,0,100,50,BACK,,x,,0,0,5,5,0"),
     true,
     "",
     {0, 0, 100, 50},
     {0, 0, 5, 5},
     "BACK"},
    {"auto background",
     Block("DIALOG,DLG_A,5,6,100,50,BACK,,,,0,0,5,5,1"),
     true,
     "",
     {5, 6, 100, 50},
     {5, 6, 100, 50},
     "",
     "",
     {},
     true},
    {"auto background not a flag", Block("DIALOG,DLG_A,5,6,100,50,BACK,,,,0,0,5,5,2"), false,
     ": Invalid dialog auto background\n\tDIALOG,DLG_A,5,6,100,50,BACK,,,,0,0,5,5,2"},
    {"bad clip area", Block("DIALOG,DLG_A,5,6,100,50,BACK,,,,5,0,5,5,0"), false,
     ": Invalid dialog clip area\n\tDIALOG,DLG_A,5,6,100,50,BACK,,,,5,0,5,5,0"},
    {"empty area", Block("DIALOG,DLG_A,7,0,7,50"), false, ": Invalid dialog area\n\tDIALOG,DLG_A,7,0,7,50"},
    {"negative area", Block("DIALOG,DLG_A,-1,0,7,50"), false,
     ": Invalid dialog area\n\tDIALOG,DLG_A,-1,0,7,50"},
    {"area before name", Block("DIALOG,1A,0,0,0,0"), false, ": Invalid dialog area\n\tDIALOG,1A,0,0,0,0"},
    {"name of digit first", Block("DIALOG,1A,0,0,9,9"), false, ": Invalid dialog name\n\tDIALOG,1A,0,0,9,9"},
    {"name of one letter", Block("DIALOG,A,0,0,9,9"), false, ": Invalid dialog name\n\tDIALOG,A,0,0,9,9"},
    {"line of one space", Block(" "), false, ": Missing Type\n\t "},
    {"quoted comma and separator after the quote",
     Block("DIALOG,DLG_A,0,0,9,9,\"B,G\"xCUR"),
     true,
     "",
     {0, 0, 9, 9},
     {0, 0, 1, 1},
     "B,G",
     "CUR"},
    {"unclosed quote",
     Block("DIALOG,DLG_A,0,0,9,9,\"B,G,CUR"),
     true,
     "",
     {0, 0, 9, 9},
     {0, 0, 1, 1},
     "B,G,CUR"},
    {"crlf line ends",
     "DIALOG,DLG_A,0,0,9,9,BACK\r\nBEGIN\r\nEND\r\n",
     true,
     "",
     {0, 0, 9, 9},
     {0, 0, 1, 1},
     "BACK"},
    {"names colliding in 47 characters",
     Block("DIALOG," + kName47 + "A,0,0,9,9") + Block("DIALOG," + kName47 + "B,0,0,9,9"),
     false,
     "",
     {0, 0, 9, 9},
     {0, 0, 1, 1}},
    {"line of 1100 characters read as two",
     "DIALOG,DLG_A,0,0,9,9\nBEGIN\n\tIMAGE\tPIC,0,0,9,9,IMG,\"" + std::string(1075, 'x') + "\"\nEND\n", false,
     "DLG_A: Invalid control type\n\t" + std::string(1075 - (1023 - 24), 'x') + "\""},
};

// In the last row above, the control line has 24 characters before the x's and is read in pieces
// of 1023. The first piece takes 1023 - 24 = 999 of them; the other 76 and the closing quote are
// read as a line of their own, which is no known control.
INSTANTIATE_TEST_SUITE_P(Cases, DialogLineTest, ::testing::ValuesIn(kDialogCases), kytest::CaseName());

struct BlockCase {
    const char* name;
    std::string script;
    bool loads;
    std::string message;
    std::vector<std::string> dialogs; // loaded, in name order
};

class DialogBlockTest : public ::testing::TestWithParam<BlockCase> {};

// Unlike the dialog line test, this one compares the loaded names after a failure too, which shows
// that an error leaves the earlier blocks registered.
TEST_P(DialogBlockTest, LoadsBlocksUntilTheFirstError) {
    const BlockCase& c = GetParam();
    ScriptRegistry script(c.script);
    EXPECT_EQ(script.loaded, c.loads);
    ExpectLoggedOnly(script.log, c.message);
    std::vector<std::string> names;
    for (const auto& entry : script.registry.GetPrototypes())
        names.push_back(entry.first);
    EXPECT_EQ(names, c.dialogs);
}

// Put in front of a broken block, it has to remain in the registry when that block fails.
const std::string kGood = Block("DIALOG,DLG_GOOD,0,0,9,9");

// Of BEGIN and END only the first token counts, in either case. An error in a line logs the
// dialog's name and the line, while a control area error has the name alone. A second block of the
// same name fails without a message. The radio's dialog is refused although its toggle lies inside
// the dialog's area.
const BlockCase kBlockCases[] = {
    {"empty file", "", true, "", {}},
    {"blank lines between blocks",
     kGood + "\n\n" + Block("DIALOG,DLG_TWO,0,0,9,9"),
     true,
     "",
     {"DLG_GOOD", "DLG_TWO"}},
    {"end as last line without line feed", "DIALOG,DLG_A,0,0,9,9\nbegin,x\nend,y", true, "", {"DLG_A"}},
    {"second line not begin",
     kGood + "DIALOG,DLG_A,0,0,9,9\nBEGAN\nEND\n",
     false,
     "DLG_A: Unexpected token\n\tBEGAN",
     {"DLG_GOOD"}},
    {"file ends after the dialog line",
     kGood + "DIALOG,DLG_A,0,0,9,9\n",
     false,
     "DLG_A: Unexpected end of file found\n\t",
     {"DLG_GOOD"}},
    {"file ends without end",
     kGood + "DIALOG,DLG_A,0,0,9,9\nBEGIN\n\tIMAGE\tPIC,0,0,9,9,IMG,\"\"\n",
     false,
     "DLG_A: Unexpected end of file found\n\t",
     {"DLG_GOOD"}},
    {"unknown control keyword",
     kGood + "DIALOG,DLG_A,0,0,9,9\nBEGIN\n\tPICTURE\tPIC,0,0,9,9\nEND\n",
     false,
     "DLG_A: Invalid control type\n\t\tPICTURE\tPIC,0,0,9,9",
     {"DLG_GOOD"}},
    {"two controls of one name",
     kGood + "DIALOG,DLG_A,0,0,9,9\nBEGIN\n\tIMAGE\tPIC,0,0,9,9,I\n\ttext\tPIC,0,0,9,9,F,T\nEND\n",
     false,
     "DLG_A: Duplicate control name\n\t\ttext\tPIC,0,0,9,9,F,T",
     {"DLG_GOOD"}},
    {"names differing in case",
     "DIALOG,DLG_A,0,0,9,9\nBEGIN\n\tIMAGE\tPIC,0,0,9,9,I\n\tIMAGE\tpic,0,0,9,9,I\nEND\n",
     true,
     "",
     {"DLG_A"}},
    {"two blocks of one name", kGood + kGood, false, "", {"DLG_GOOD"}},
    {"radio in a dialog away from the origin",
     kGood + "DIALOG,DLG_A,1,0,90,90\nBEGIN\n\tTOGGLESD\tTG,1,0,9,9,a\n\tRADIO\tRAD,TG\nEND\n",
     false,
     "DLG_A: Invalid control area",
     {"DLG_GOOD"}},
    {"control outside the dialog",
     kGood + "DIALOG,DLG_A,1,1,9,9\nBEGIN\n\tIMAGE\tPIC,0,0,9,9,I\nEND\n",
     false,
     "DLG_A: Invalid control area",
     {"DLG_GOOD"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DialogBlockTest, ::testing::ValuesIn(kBlockCases), kytest::CaseName());

// A file that cannot be found fails silently, whereas an empty one loads successfully.
TEST(CAutoDialogTest, MissingScriptFailsWithoutMessage) {
    std::vector<std::string> log;
    CAutoDialog registry(refcount_ptr<CAutoDialog::IImageLoader>(),
                         refcount_ptr<CAutoDialog::ILogError>(new ScriptLogRecorder(&log)),
                         refcount_ptr<CAutoDialog::ITextLoader>());
    kytest::TempDir dir;
    EXPECT_FALSE(registry.LoadScript((dir / "none.dlg").c_str()));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(registry.FindPrototype("DLG_A"), nullptr);
}

TEST(CDlgControlKindsTest, KeywordsCodesAndCreationOrder) {
    for (const SDlgControlKind& kind : DlgControlKinds()) {
        // Compares addresses: the lookup has to return the table's own entry, not an equal copy.
        EXPECT_EQ(FindDlgControlKind(kind.code), &kind);
        std::string lower = kind.keyword;
        for (char& ch : lower)
            ch = static_cast<char>(tolower(ch));
        EXPECT_EQ(FindDlgControlKind(lower.c_str()), &kind);
    }
    // BUTTONS lies between the keywords BUTTON and BUTTONSD, so a match on only part of a word
    // would show here.
    EXPECT_EQ(FindDlgControlKind("BUTTONS"), nullptr);
    EXPECT_EQ(FindDlgControlKind(12), nullptr);
    // Holds each number from 0 to 11 once, and 12 above is the first beyond them. The whole order
    // is compared, so a new kind or a changed place has to be entered here as well.
    const std::array<int32_t, kDlgControlKindCount> order = {5, 0, 1, 10, 11, 9, 2, 3, 4, 6, 7, 8};
    EXPECT_EQ(DlgCreationOrder(), order);
}

} // namespace
