/*
 * Checks that a control's script line parses into a prototype, that the prototype writes a
 * normalised line, and that bad fields are refused. ParsedProto looks up the keyword, builds the
 * matching prototype in raw memory and lets it parse the tokens; Written turns it back into text.
 * One table drives the round trip and another the error messages, while a separate test reads the
 * getters directly, since comparing text alone would not show which getter a token feeds.
 */
#include "Interface/CDlgPrototype.h"

#include "Interface/CAutoDialogFile.h"
#include "Interface/CDlgControlKinds.h"
#include "Interface/CDlgProtoControls.h"
#include "TestSupport/KyTestCaseName.h"

#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>

namespace {

// ParsedProto constructs into a block from ::operator new, so destruction and release are two
// separate steps here.
struct ProtoDeleter {
    void operator()(CDlgPrototype* proto) const {
        proto->~CDlgPrototype();
        ::operator delete(proto);
    }
};
using ProtoPtr = std::unique_ptr<CDlgPrototype, ProtoDeleter>;

// The prototype of the line's keyword, its fields read from the line.
ProtoPtr ParsedProto(const std::string& line) {
    // Token 0 is the keyword, with or without a leading tab. An unknown keyword gives null and not
    // an exception.
    CDlgTokens tokens(line.c_str());
    const SDlgControlKind* kind = FindDlgControlKind(tokens.GetToken(0).c_str());
    if (!kind) return nullptr;
    // The kind supplies both the size and the constructor, so the block fits the concrete type.
    // The pointer from create has to be the start of the block, because the deleter hands it back
    // to ::operator delete.
    ProtoPtr proto(kind->create(::operator new(kind->size)));
    // May throw on a bad field; proto already owns the object by then, so it is released on the
    // way out.
    proto->Parse(tokens);
    return proto;
}

std::string Written(CDlgPrototype& proto) {
    b_s out;
    proto.Write(out);
    return out.str();
}

struct WriteCase {
    const char* name;
    std::string line;
    std::string written; // the writer's form of the same fields
};

class ControlLineTest : public ::testing::TestWithParam<WriteCase> {};

// Parses the line, compares the written form, then parses that form again. The second writing must
// equal the first, so the writer's form is stable under a further round trip.
TEST_P(ControlLineTest, WrittenLineReadsBackWithEqualFields) {
    const WriteCase& c = GetParam();
    ProtoPtr proto = ParsedProto(c.line);
    ASSERT_TRUE(proto);
    EXPECT_EQ(Written(*proto), c.written);
    ProtoPtr again = ParsedProto(c.written);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetKind(), proto->GetKind());
    EXPECT_EQ(Written(*again), c.written);
}

// Where the two lines differ, the writer normalises: the keyword becomes upper case, separators
// take their usual form and the tooltip gets quotes. Hot key 0 is left out, so 13,0,27,65 becomes
// 13,27,65. A radio list ends at its first empty toggle, which drops T2 after the gap. A tooltip
// of 60 characters is shortened to 47 without an error.
const WriteCase kWriteCases[] = {
    {"picture", "\tIMAGE\tPIC,1,2,30,40,DEMO_PIC,\"Tip, with comma\"",
     "\tIMAGE\tPIC,1,2,30,40,DEMO_PIC,\"Tip, with comma\""},
    {"picture from a plain line", "image,PIC,1,2,30,40,DEMO_PIC,tip",
     "\tIMAGE\tPIC,1,2,30,40,DEMO_PIC,\"tip\""},
    {"image button with hot keys", "\tBUTTON\tBTN_A,0,0,20,10,N,O,P,D,\"Tip\",1,13,0,27,65",
     "\tBUTTON\tBTN_A,0,0,20,10,N,O,P,D,\"Tip\",1,13,27,65"},
    {"self drawn button", "\tBUTTONSD\tBTN_B,0,0,20,10,\"Ok, go\",\"X100TA0001\",0,1,7,112,57",
     "\tBUTTONSD\tBTN_B,0,0,20,10,\"Ok, go\",\"X100TA0001\",0,1,7,112,57"},
    {"edit", "\tEDIT\tED,0,0,50,10,\"F\",5,\"tip\",1,0", "\tEDIT\tED,0,0,50,10,\"F\",5,\"tip\",1,0"},
    {"picture list", "\tLBOX\tLB,0,0,50,50,10,12,1,2,B1,B2,B3,B4,B5,B6,BD,S1,S0,3,\"tip\",1",
     "\tLBOX\tLB,0,0,50,50,10,12,1,2,B1,B2,B3,B4,B5,B6,BD,S1,S0,3,\"tip\",1"},
    {"text list", "\tTLBOX\tTL,0,0,50,50,3,1,2,B1,B2,,,,,BD,\"[a,b]\",\"[c]\",S1,S0,2,\"tip\",0",
     "\tTLBOX\tTL,0,0,50,50,3,1,2,B1,B2,,,,,BD,\"[a,b]\",\"[c]\",S1,S0,2,\"tip\",0"},
    {"radio", "\tRADIO\tRAD,T1,T2", "\tRADIO\tRAD,T1,T2"},
    {"radio stops at an empty toggle", "RADIO,RAD,T1,,T2", "\tRADIO\tRAD,T1"},
    {"scroll", "\tSCROLL\tSC,0,0,10,50,BACK,THUMB,B1,B2,\"tip\"",
     "\tSCROLL\tSC,0,0,10,50,BACK,THUMB,B1,B2,\"tip\""},
    {"spin", "\tSPIN\tSP,0,0,30,10,B1,B2,\"%d\",\"tip\",1", "\tSPIN\tSP,0,0,30,10,B1,B2,\"%d\",\"tip\",1"},
    {"text", "\tTEXT\tTX,0,0,30,10,FMT,\"Hello, world\",\"X100TA0002\"",
     "\tTEXT\tTX,0,0,30,10,FMT,\"Hello, world\",\"X100TA0002\""},
    {"image toggle", "\tTOGGLE\tTG,0,0,10,10,I0,I1,I2,I6,I3,I4,I5,\"tip\",32,9",
     "\tTOGGLE\tTG,0,0,10,10,I0,I1,I2,I6,I3,I4,I5,\"tip\",32,9"},
    {"self drawn toggle", "\tTOGGLESD\tTS,0,0,10,10,\"a\",\"b, c\",\"\",\"tip\",70",
     "\tTOGGLESD\tTS,0,0,10,10,\"a\",\"b, c\",\"\",\"tip\",70"},
    {"long tooltip cut to 47", "\tIMAGE\tPIC,0,0,9,9,I,\"" + std::string(60, 't') + "\"",
     "\tIMAGE\tPIC,0,0,9,9,I,\"" + std::string(47, 't') + "\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ControlLineTest, ::testing::ValuesIn(kWriteCases), kytest::CaseName());

TEST(ControlFieldsTest, FieldsLandWhereTheirTokensSay) {
    ProtoPtr toggle = ParsedProto("\tTOGGLE\tTG,0,0,10,10,I0,I1,I2,I6,I3,I4,I5,\"tip\",32,0,9");
    // The cast is unchecked and relies on the TOGGLE keyword having chosen this type, so keyword
    // and cast must change together.
    auto& images = static_cast<CDlgProtoToggleImage&>(*toggle);
    // Images are named after their state, not their position: the fourth image token is I6, so
    // state 3 has to come from the fifth.
    for (int32_t state = 0; state < 7; ++state)
        EXPECT_EQ(images.GetImage(state), "I" + std::to_string(state));
    EXPECT_EQ(images.GetHotKeys(), (std::vector<int32_t>{32, 9}));
    EXPECT_STREQ(images.GetTooltip(), "tip");

    ProtoPtr list = ParsedProto("\tTLBOX\tTL,2,3,50,60,3,4,5,B0,B1,B2,B3,B4,B5,BD,F1,F0,S1,S0,6,tip,1");
    auto& text = static_cast<CDlgProtoListText&>(*list);
    EXPECT_EQ(text.GetArea(), (CKyRect{2, 3, 50, 60}));
    EXPECT_EQ(text.GetColumnCount(), 3);
    EXPECT_EQ(text.GetSpacingX(), 4);
    EXPECT_EQ(text.GetSpacingY(), 5);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(text.GetButton(i), "B" + std::to_string(i));
    EXPECT_STREQ(text.GetDoubleClickButton(), "BD");
    // The format and border image pairs are stored against line order: the first token of each
    // pair has index 1, the second index 0.
    EXPECT_STREQ(text.GetFormat(1), "F1");
    EXPECT_STREQ(text.GetFormat(0), "F0");
    EXPECT_STREQ(text.GetBorderImage(1), "S1");
    EXPECT_STREQ(text.GetBorderImage(0), "S0");
    EXPECT_EQ(text.GetBorderSize(), 6);
    EXPECT_TRUE(text.GetAutoBackground());

    ProtoPtr spin = ParsedProto("\tSPIN\tSP,0,0,30,10,UP,DOWN,\"%d\",\"tip\",1");
    EXPECT_STREQ(static_cast<CDlgProtoSpin&>(*spin).GetButton(0), "UP");
    EXPECT_STREQ(static_cast<CDlgProtoSpin&>(*spin).GetButton(1), "DOWN");
    ProtoPtr radio = ParsedProto("\tRADIO\tRAD,T1,T2");
    // A radio line has no coordinates, so its area stays at zero.
    EXPECT_EQ(radio->GetArea(), (CKyRect{0, 0, 0, 0}));
}

// The message is compared in full, so it shows which check failed first.
struct ErrorCase {
    const char* name;
    std::string line;
    const char* message;
};

class ControlErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ControlErrorTest, FirstBadFieldNamesItself) {
    const ErrorCase& c = GetParam();
    // A line that parses, or whose keyword is unknown, throws nothing and is reported as a
    // failure. Another exception type is not caught here and fails the test through gtest.
    try {
        ParsedProto(c.line);
        ADD_FAILURE() << "no error";
    } catch (const CAutoDialogException& error) {
        EXPECT_STREQ(error.what(), c.message);
    }
}

// Several lines stop early or have two faults, which pins the order of the checks: an edit line
// that is both too short and of zero width reports its area. An edit line has exactly 11 tokens,
// and even an empty quoted twelfth counts. Its filter ends at 5, although the edit box itself
// accepts 6. An overlong name, caption or text is refused, unlike a tooltip, and the caption
// shares its message with the button images.
const ErrorCase kErrorCases[] = {
    {"hot key 200", "\tBUTTON\tB,0,0,9,9,,,,,\"\",0,13,200", "Invalid button hotkey"},
    {"toggle hot key lower case letter", "\tTOGGLESD\tT,0,0,9,9,a,b,c,tip,97", "Invalid toggle hotkey"},
    {"edit with a twelfth empty token", "\tEDIT\tE,0,0,9,9,\"F\",1,\"t\",0,0,\"\"", "Invalid param count"},
    {"edit count checked after the area", "\tEDIT\tE,0,0,0,9", "Invalid control area"},
    {"edit filter 6", "\tEDIT\tE,0,0,9,9,\"F\",6,\"t\",0,0", "Invalid edit filter"},
    {"text list of no columns", "\tTLBOX\tL,0,0,9,9,0", "Invalid listbox column count"},
    {"radio toggle twice ignoring case", "\tRADIO\tR,Tog,TOG", "Invalid radio toggle"},
    {"name with a blank", "\tIMAGE\tMY PIC,0,0,9,9", "Invalid control name"},
    {"name of 48 characters", "\tIMAGE\t" + std::string(48, 'P') + ",0,0,9,9", "Invalid control name"},
    {"caption of 32 characters", "\tBUTTONSD\tB,0,0,9,9,\"" + std::string(32, 'c') + "\"",
     "Invalid button image"},
    {"text of 256 characters", "\tTEXT\tT,0,0,9,9,F,\"" + std::string(256, 't') + "\"",
     "Invalid textbox text"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ControlErrorTest, ::testing::ValuesIn(kErrorCases), kytest::CaseName());

} // namespace
