/*
 * Checks the identifier that packs a category, a number, a type and a counter into 32 bits and
 * prints them as ten characters. Texts, raw values, separate parts and map positions all lead to
 * the same packed form, and input that does not fit gives one shared invalid identifier. Expected
 * values come from Pack and kCodes, which repeat the bit layout and the type codes here, so a
 * change in the class has to be matched by hand. The exhaustive test near the end compares
 * ToString with text made by snprintf.
 */
#include "GlobalData/CNorvastID.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Copies the text out of the local buffer before it goes out of scope.
std::string IdString(const CNorvastID& id) {
    char buffer[CNorvastID::kTextSize];
    return id.ToString(buffer);
}

// Category takes the top two bits, number the next eight, type six and counter the low sixteen.
// Pack(2, 143, 35, 0xA1) gives 0xA3E300A1. Nothing is masked, so an argument that is too large
// would spill into the part above it.
constexpr uint32_t Pack(uint32_t category, uint32_t number, uint32_t type, uint32_t counter) {
    return (category << 30) | (number << 22) | (type << 16) | counter;
}

// The 58 type codes in index order.
const char kCodes[] = "00TABBRRLRSSUUUGUMAATGMGIGNADUDAALDCACCCCWCOPNOBSCMPMBIFETFTPLKSFGPBRAKCUNMMIMBGSIRU"
                      "TBRDCRDPSTLOTMEVSDTCMTMLSRBRQLTS";

} // namespace

// The letters G, C, S and X stand for the categories 0 to 3, and the type is the position of its
// two-letter code in kCodes. S143KC00a1 is thus category 2, number 143, type 35 and counter 0xA1.
TEST(CNorvastID, ParsesAndFormatsTexts) {
    struct Case {
        const char* text;
        bool valid;
        uint32_t raw;        // when valid
        const char* printed; // when valid
    };
    const Case cases[] = {
        // Valid texts; the type code prints in capitals, the counter in lower case.
        {"G000UU0021", true, Pack(0, 0, 6, 0x21), "G000UU0021"},
        {"g000uu0021", true, Pack(0, 0, 6, 0x21), "G000UU0021"},
        {"G000UU00AB", true, Pack(0, 0, 6, 0xAB), "G000UU00ab"},
        {"G000UU00ab", true, Pack(0, 0, 6, 0xAB), "G000UU00ab"},
        {"C000CC0001", true, Pack(1, 0, 19, 1), "C000CC0001"},
        {"S143KC00a1", true, Pack(2, 143, 35, 0xA1), "S143KC00a1"},
        {"X005TA0517", true, Pack(3, 5, 1, 0x517), "X005TA0517"},
        {"S255TSffff", true, Pack(2, 255, 57, 0xFFFF), "S255TSffff"},
        {"G000000000", true, 0, "G000000000"},
        // Lenient: cut after ten characters; the C library's number readers.
        {"G000UU0021XYZ", true, Pack(0, 0, 6, 0x21), "G000UU0021"},
        {"G  7UU0001", true, Pack(0, 7, 6, 1), "G007UU0001"},
        {"G+07UU0001", true, Pack(0, 7, 6, 1), "G007UU0001"},
        {"GabcUU0001", true, Pack(0, 0, 6, 1), "G000UU0001"}, // a number without digits reads 0
        {"G7abUU0001", true, Pack(0, 7, 6, 1), "G007UU0001"},
        {"G000UU0x1f", true, Pack(0, 0, 6, 0x1F), "G000UU001f"},
        {"G000UU  1f", true, Pack(0, 0, 6, 0x1F), "G000UU001f"},
        {"G000UU+fff", true, Pack(0, 0, 6, 0xFFF), "G000UU0fff"},
        // Invalid.
        {"G000UU021", false, 0, nullptr},  // nine characters: the padding blank stops the counter
        {"G000UU1f  ", false, 0, nullptr}, // trailing blanks are not consumed
        {"Q000UU0001", false, 0, nullptr},
        {" 000UU0001", false, 0, nullptr},
        {"G256UU0001", false, 0, nullptr},
        {"G-01UU0001", false, 0, nullptr},
        {"G000ZZ0001", false, 0, nullptr},
        {"G000U 0001", false, 0, nullptr},
        {"G000UU-001", false, 0, nullptr},
        {"G000UU00g1", false, 0, nullptr},
        {"G999UU0001", false, 0, nullptr}, // three digits above 255
        {"G000:U0001", false, 0, nullptr}, // a character between the digits and the letters
        {"G000U@0001", false, 0, nullptr},
        {"G000U", false, 0, nullptr}, // the text ends inside the code
        {"", false, 0, nullptr},
        {"INVALID-ID", false, 0, nullptr},
    };
    // IsValidString, the constructor and FromString have to agree on each text, the leniently read
    // ones included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CNorvastID id = CNorvastID::FromString(c.text);
        EXPECT_EQ(CNorvastID::IsValidString(c.text), c.valid);
        EXPECT_EQ(CNorvastID(c.text), id);
        if (c.valid) {
            EXPECT_EQ(id.GetRaw(), c.raw);
            EXPECT_EQ(IdString(id), c.printed);
            // The printed form is the normal form: G+07UU0001 prints as G007UU0001, and both texts
            // give the same identifier.
            EXPECT_EQ(CNorvastID::FromString(IdString(id).c_str()), id);
        } else {
            EXPECT_TRUE(id.IsInvalid());
            EXPECT_EQ(IdString(id), "INVALID-ID");
        }
    }
    // A null text gives the invalid identifier and not the empty one.
    EXPECT_TRUE(CNorvastID::FromString(nullptr).IsInvalid());
}

TEST(CNorvastID, EveryTypeCodeParsesAndFormats) {
    // The loop below steps through kCodes two characters at a time, so a wrong length, 116 being
    // right for 58 codes, has to stop the test before it reads past the end.
    ASSERT_EQ(std::strlen(kCodes), 2u * CNorvastID::kTypeCount);
    for (int type = 0; type < CNorvastID::kTypeCount; ++type) {
        const std::string code(kCodes + 2 * type, 2);
        SCOPED_TRACE(code);
        const char* found = nullptr;
        ASSERT_TRUE(CNorvastID::TypeCodeFromIndex(&found, type));
        // Building a string from the pointer also checks that the code is terminated right after
        // its two characters.
        EXPECT_EQ(std::string(found), code);
        int index = -1;
        ASSERT_TRUE(CNorvastID::TypeIndexFromCode(code.c_str(), index));
        EXPECT_EQ(index, type);

        // Gives S for category 2, three digits for 17 and four hexadecimal digits for 0x1c3, so
        // each part has to be padded with zeros.
        CNorvastID id = CNorvastID::FromParts(2, 17, type, 0x1c3);
        EXPECT_EQ(id.GetType(), type);
        EXPECT_EQ(IdString(id), "S017" + code + "01c3");
        std::string lower = "s017" + code + "01C3";
        // The cast to unsigned char is required because std::tolower is undefined for negative
        // values other than EOF, which a plain char could hold.
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(CNorvastID::FromString(lower.c_str()), id);
    }
    // Six bits can hold 58 to 63, but no code belongs to them. The look-up reports failure for
    // these even with a null output pointer.
    for (int type : {-1, 58, 63})
        EXPECT_FALSE(CNorvastID::TypeCodeFromIndex(nullptr, type)) << type;
}

TEST(CNorvastID, CodeLookUpIsExact) {
    // 99 is not a type index, so a failed look-up that wrote to the output would be noticed.
    int index = 99;
    // The code must be two capitals or digits with nothing behind them. Lower case is refused
    // here, although FromString accepts it.
    for (const char* code : {"UUX", "U", "uu", "", "ZZ", "0"}) {
        EXPECT_FALSE(CNorvastID::TypeIndexFromCode(code, index)) << code;
        EXPECT_EQ(index, 99);
    }
    EXPECT_FALSE(CNorvastID::TypeIndexFromCode(nullptr, index));
}

TEST(CNorvastID, SpecialValues) {
    EXPECT_EQ(g_emptyNorvastId.GetRaw(), 0u);
    // This is type 63 with all other parts 0, since 63 << 16 is 0x3F0000. No valid identifier has
    // that type, so the value cannot collide with one.
    EXPECT_EQ(g_invalidNorvastId.GetRaw(), 0x003F0000u);
    // A default identifier is the empty one, which is valid and prints as G000000000. Testing for
    // invalid does not catch an identifier that was never set.
    EXPECT_EQ(CNorvastID(), g_emptyNorvastId);
    EXPECT_TRUE(CNorvastID().IsEmpty());
    EXPECT_NE(g_emptyNorvastId, g_invalidNorvastId);

    EXPECT_EQ(IdString(g_emptyNorvastId), "G000000000");
    EXPECT_EQ(IdString(g_invalidNorvastId), "INVALID-ID");
    EXPECT_TRUE(CNorvastID::IsValidString("G000000000"));
    EXPECT_EQ(CNorvastID::FromString("G000000000"), g_emptyNorvastId);

    const CNorvastID& e = g_emptyNorvastId;
    EXPECT_EQ(e.GetCategory(), 0);
    EXPECT_EQ(e.GetNumber(), 0);
    EXPECT_EQ(e.GetType(), 0);
    EXPECT_EQ(e.GetCounter(), 0);
    // The getters do not hand out the stored bits of the invalid identifier, which would be 0, 0,
    // 63 and 0. Each answers one more than its largest valid value, so the result can be told from
    // a real part.
    const CNorvastID& i = g_invalidNorvastId;
    EXPECT_EQ(i.GetCategory(), 4);
    EXPECT_EQ(i.GetNumber(), 256);
    EXPECT_EQ(i.GetType(), 58);
    EXPECT_EQ(i.GetCounter(), 0x10000);
}

TEST(CNorvastID, RawValuesKeepOnlyValidTypes) {
    // Category, number and counter use their bits completely, so the type is the only part that
    // can make a raw value bad.
    const std::pair<uint32_t, bool> cases[] = {
        {0, true},
        {Pack(3, 255, 57, 0xFFFF), true},
        {Pack(1, 9, 57, 3), true},
        {Pack(1, 9, 58, 3), false},
        {Pack(0, 0, 63, 0), false}, // the invalid value itself
        {Pack(3, 255, 63, 0xFFFF), false},
    };
    for (const auto& [raw, kept] : cases) {
        SCOPED_TRACE(raw);
        CNorvastID id = CNorvastID::FromRaw(raw);
        EXPECT_EQ(CNorvastID(raw), id);
        // A refused raw value is replaced as a whole; its other parts are lost, and all invalid
        // identifiers compare equal.
        EXPECT_EQ(id.GetRaw(), kept ? raw : CNorvastID::kInvalidRaw);
    }
}

TEST(CNorvastID, PartsPackOrGiveTheInvalidIdentifier) {
    struct Case {
        int category, number, type, counter;
        bool valid;
    };
    // Each part is tried just above its limit and at -1, with the others valid. A single bad part
    // makes the whole identifier invalid instead of being cut to its field.
    const Case cases[] = {
        {0, 0, 0, 0, true},   {3, 255, 57, 0xFFFF, true}, {2, 143, 35, 0xA1, true}, {4, 0, 6, 0, false},
        {-1, 0, 6, 0, false}, {0, 256, 6, 0, false},      {0, -1, 6, 0, false},     {0, 0, 58, 0, false},
        {0, 0, -1, 0, false}, {0, 0, 6, 0x10000, false},  {0, 0, 6, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.category << "/" << c.number << "/" << c.type << "/" << c.counter);
        CNorvastID id = CNorvastID::FromParts(c.category, c.number, c.type, c.counter);
        // Stops on a mismatch, since the part checks below only make sense for the expected kind
        // of identifier.
        ASSERT_EQ(!id.IsInvalid(), c.valid);
        if (c.valid) {
            EXPECT_EQ(id.GetRaw(), Pack(c.category, c.number, c.type, c.counter));
            EXPECT_EQ(id.GetCategory(), c.category);
            EXPECT_EQ(id.GetNumber(), c.number);
            EXPECT_EQ(id.GetType(), c.type);
            EXPECT_EQ(id.GetCounter(), c.counter);
        }
    }
}

TEST(CNorvastID, PositionIdentifiers) {
    // The position goes into the counter, y in the high byte and x in the low one: (8, 4) becomes
    // 0x0408. The category is 2 without being passed.
    CNorvastID block = CNorvastID::FromPoint(12, 26, CKyPoint(8, 4));
    EXPECT_EQ(block.GetCategory(), 2);
    EXPECT_EQ(block.GetNumber(), 12);
    EXPECT_EQ(block.GetType(), 26);
    EXPECT_EQ(block.GetCounter(), 0x0408);
    EXPECT_EQ(block.GetPoint(), CKyPoint(8, 4));
    EXPECT_EQ(IdString(block), "S012MB0408");
    // The largest position fills all sixteen bits of the counter and still comes back unchanged.
    EXPECT_EQ(CNorvastID::FromPoint(0, 26, CKyPoint(255, 255)).GetPoint(), CKyPoint(255, 255));
    // A coordinate outside 0..255 would fold into another position.
    for (CKyPoint p : {CKyPoint(256, 0), CKyPoint(300, 1), CKyPoint(-1, 0), CKyPoint(0, 256)})
        EXPECT_TRUE(CNorvastID::FromPoint(0, 26, p).IsInvalid()) << p.x << "," << p.y;
    // Number and type keep the limits they have in FromParts, also when the point itself is good.
    EXPECT_TRUE(CNorvastID::FromPoint(256, 26, CKyPoint(1, 1)).IsInvalid());
    EXPECT_TRUE(CNorvastID::FromPoint(0, 58, CKyPoint(1, 1)).IsInvalid());
}

TEST(CNorvastID, PtrEqual) {
    CNorvastID a = CNorvastID::FromString("G000UU0021");
    // A copy at another address, which shows that PtrEqual compares the identifiers and not the
    // pointers. Two null pointers count as equal, a single one does not.
    CNorvastID b = a;
    CNorvastID c = CNorvastID::FromString("G000UU0022");
    EXPECT_TRUE(CNorvastID::PtrEqual(nullptr, nullptr));
    EXPECT_FALSE(CNorvastID::PtrEqual(&a, nullptr));
    EXPECT_FALSE(CNorvastID::PtrEqual(nullptr, &a));
    EXPECT_TRUE(CNorvastID::PtrEqual(&a, &b));
    EXPECT_FALSE(CNorvastID::PtrEqual(&a, &c));
}

TEST(CNorvastID, OrdersAsUnsignedNumbers) {
    CNorvastID text = CNorvastID::FromString("X000TA0001");
    // The category sits in the top bits and decides first: this is 0xBFF90000, still below
    // 0xC0010001 for the text identifier despite its highest number. Compared as signed numbers,
    // both would sort before the global one.
    CNorvastID scenario = CNorvastID::FromString("S255TS0000");
    CNorvastID global = CNorvastID::FromString("G000UU0001");
    EXPECT_LT(global, scenario);
    EXPECT_LT(scenario, text); // bit 31 set sorts last
    EXPECT_LT(g_emptyNorvastId, global);
}

TEST(CNorvastID, ExtractTextPart) {
    struct Case {
        const char* text;
        int part;
        bool ok;
        const char* out;
    };
    const Case cases[] = {
        {"S143KC00a1", 0, true, "S"},
        {"S143KC00a1", 1, true, "143"},
        {"S143KC00a1", 2, true, "KC"},
        {"S143KC00a1", 3, true, "00a1"},
        {"S143KC00a1XY", 3, true, "00a1"},
        {"S14", 1, true, "14"},
        {"S14", 2, true, ""},
        {"", 0, true, ""},
        {"S143KC00a1", 4, false, nullptr},
        {"S143KC00a1", -1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " part " << c.part);
        // The filler makes a missing terminator visible. The longest part needs five bytes with
        // its terminator.
        char buffer[8] = "~~~~~~~";
        ASSERT_EQ(CNorvastID::ExtractTextPart(buffer, c.text, c.part), c.ok);
        if (c.ok) {
            EXPECT_STREQ(buffer, c.out);
        }
    }
}

// Each parser takes the whole text and reads only its own position. A failure is reported as one
// more than the largest valid value, the same numbers the getters give for the invalid identifier.
TEST(CNorvastID, PartParsersAnswerTheirOutOfRangeValues) {
    EXPECT_EQ(CNorvastID::ParseCategory("X005TA0517"), 3);
    EXPECT_EQ(CNorvastID::ParseCategory("x005TA0517"), 4); // upper-casing is FromString's step
    EXPECT_EQ(CNorvastID::ParseCategory(""), 4);
    EXPECT_EQ(CNorvastID::ParseNumber("X005TA0517"), 5);
    EXPECT_EQ(CNorvastID::ParseNumber("X999TA0517"), 256);
    EXPECT_EQ(CNorvastID::ParseTypeCode("X005TA0517"), 1);
    EXPECT_EQ(CNorvastID::ParseTypeCode("X005ta0517"), 58);
    EXPECT_EQ(CNorvastID::ParseTypeCode("X005"), 58);
    EXPECT_EQ(CNorvastID::ParseCounter("X005TA0517"), 0x517);
    // Only two of the four counter digits are there, so this fails instead of reading 5.
    EXPECT_EQ(CNorvastID::ParseCounter("X005TA05"), 0x10000);
    EXPECT_EQ(CNorvastID::ParseCounter("X005TA-001"), 0x10000);
}

// Every category letter with every number, every type code and every counter comes out as the
// letter, three decimal digits, the code and four lower-case hexadecimal digits.
TEST(CNorvastID, ToStringWritesEveryPartOfEveryIdentifier) {
    const auto expected = [](int category, int number, int type, int counter) {
        char text[32];
        // The codes in kCodes stand next to each other without terminators, so %.2s is needed to
        // take just two characters.
        std::snprintf(text, sizeof text, "%c%03d%.2s%04x", "GCSX"[category], number, kCodes + 2 * type,
                      counter);
        return std::string(text);
    };
    for (int category = 0; category < 4; ++category)
        for (int number = 0; number < 256; ++number) {
            // The running index goes from 0 to 1023, so all 58 types come up many times. Testing
            // each combination of all four parts would take about 3.9 billion identifiers.
            const int type = (category * 256 + number) % CNorvastID::kTypeCount;
            // number * 257 puts the number into both bytes and the category term shifts the
            // result: category 1 with number 2 gives 514 + 4099 = 0x1205. The mask keeps large
            // sums within sixteen bits, as FromParts would refuse them.
            const int counter = (number * 257 + category * 4099) & 0xFFFF;
            ASSERT_EQ(IdString(CNorvastID::FromParts(category, number, type, counter)),
                      expected(category, number, type, counter));
        }
    // All 65536 counters with the other parts fixed, which covers each hexadecimal digit in each
    // place.
    for (int counter = 0; counter <= 0xFFFF; ++counter)
        ASSERT_EQ(IdString(CNorvastID::FromParts(2, 7, 5, counter)), expected(2, 7, 5, counter));
    for (int type = 0; type < CNorvastID::kTypeCount; ++type)
        ASSERT_EQ(IdString(CNorvastID::FromParts(1, 255, type, 0xbeef)), expected(1, 255, type, 0xbeef));
}

TEST(CNorvastID, ToStringTextForm) {
    EXPECT_EQ(CNorvastID::FromString("S143KC00A1").ToString(), b_s("S143KC00a1"));
    // Four spare bytes filled with '#' to catch a write behind the text.
    char buffer[CNorvastID::kTextSize + 4];
    std::memset(buffer, '#', sizeof buffer);
    g_invalidNorvastId.ToString(buffer);
    EXPECT_STREQ(buffer, "INVALID-ID");
    EXPECT_EQ(buffer[CNorvastID::kTextSize], '#'); // no byte beyond the eleven
}
