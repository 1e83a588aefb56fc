/*
 * Pins down the value types for amounts, percentages and turns, and the two readers that fill an
 * amount or a percentage from a table field. Amount builds a value part by part and AmountText
 * turns one into text, so most checks compare readable strings instead of single parts. The tests
 * on plain values need no setup. The last test writes a small table, opens it and steps through
 * its rows in order, so each of its checks depends on the row reached before it.
 */
#include "GlobalData/CCurrency.h"
#include "GlobalData/KyDbException.h"
#include "KyDbf/CDBTable.h"
#include "TableWriterHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// The result is copied into a std::string before the local buffer goes out of scope, so the text
// can be kept by the caller.
std::string AmountText(const CCurrency& c) {
    char buffer[CCurrency::kTextSize];
    return c.ToString(buffer);
}

// gold, red, yellow, orange, white
CCurrency Amount(int gold, int red = 0, int yellow = 0, int orange = 0, int white = 0) {
    CCurrency c;
    // A new CCurrency holds 10000 in each part, which is the invalid amount; Clear turns it into
    // the valid zero amount.
    c.Clear();
    // Set clamps, so Amount(12000) would give 9999 gold. An out-of-range part cannot be built with
    // this helper.
    c.Set(CCurrency::kGold, gold);
    c.Set(CCurrency::kRed, red);
    c.Set(CCurrency::kYellow, yellow);
    c.Set(CCurrency::kOrange, orange);
    c.Set(CCurrency::kWhite, white);
    return c;
}

} // namespace

// Parts are recognised by their letter, in either case and any order, but each needs exactly four
// digits. Printing uses the fixed order G, R, Y, E, W, with E for the orange part.
TEST(CCurrency, ParsesTheTextForm) {
    struct Case {
        std::string text;
        bool valid;
        // Null for the refused texts; the loop reads it only when valid is true.
        const char* printed;
    };
    // The two long rows sit on the length limit: the five parts with their colons take 30
    // characters, so 225 dashes make 255 and still parse, while 226 make 256 and are refused.
    const Case cases[] = {
        {"G0000:R0000:Y0000:E0000:W0000", true, "G0000:R0000:Y0000:E0000:W0000"},
        {"G0150:R0020:Y0000:E0000:W0000", true, "G0150:R0020:Y0000:E0000:W0000"},
        {"w0001:e0002:y0003:r0004:g0005", true, "G0005:R0004:Y0003:E0002:W0001"},
        {"G9999:R9999:Y9999:E9999:W9999", true, "G9999:R9999:Y9999:E9999:W9999"},
        {"G0001:R0002:Y0003:E0004:W0005:", true, "G0001:R0002:Y0003:E0004:W0005"}, // a ':' may follow
        {"G0100:R0000:Y0000:E0000", false, nullptr},                               // no white part
        {"G100:R0000:Y0000:E0000:W0000", false, nullptr},                          // three digits
        {"G00100:R0000:Y0000:E0000:W0000", false, nullptr},                        // five digits
        {"G0000:R0000:Y0000:E0000:W0000 ", false, nullptr}, // text behind the last part
        {"G-100:R0000:Y0000:E0000:W0000", false, nullptr},
        {"G+100:R0000:Y0000:E0000:W0000", false, nullptr},
        {"G 100:R0000:Y0000:E0000:W0000", false, nullptr},
        {"G0000:R0000:Y0000:E0000:W00a0", false, nullptr},
        {"", false, nullptr},
        {"INVALID-CURRENCY", false, nullptr},
        // Texts beyond 255 characters are refused, even when they would otherwise parse.
        {"G0001:R0002:Y0003:E0004:W0005:" + std::string(225, '-'), true, "G0001:R0002:Y0003:E0004:W0005"},
        {"G0001:R0002:Y0003:E0004:W0005:" + std::string(226, '-'), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCurrency amount = CCurrency::Parse(c.text.c_str());
        EXPECT_EQ(amount.IsValid(), c.valid);
        if (c.valid) {
            EXPECT_EQ(AmountText(amount), c.printed);
            // Printing and parsing again must give the same amount, also where the input had
            // another order or lower-case letters.
            EXPECT_EQ(CCurrency::Parse(AmountText(amount).c_str()), amount);
        } else {
            EXPECT_EQ(AmountText(amount), "INVALID-CURRENCY");
            EXPECT_EQ(amount, CCurrency()); // every part 10000, also those read before the failure
        }
    }
    EXPECT_FALSE(CCurrency::Parse(nullptr).IsValid());

    // Five different values, so two parts that were swapped while reading would show up here.
    CCurrency parts = CCurrency::Parse("w0001:e0002:y0003:r0004:g0005");
    EXPECT_EQ(parts.Get(CCurrency::kGold), 5);
    EXPECT_EQ(parts.Get(CCurrency::kRed), 4);
    EXPECT_EQ(parts.Get(CCurrency::kYellow), 3);
    EXPECT_EQ(parts.Get(CCurrency::kOrange), 2);
    EXPECT_EQ(parts.Get(CCurrency::kWhite), 1);
    EXPECT_TRUE(CCurrency::Parse("G0000:R0000:Y0000:E0000:W0000").IsZero());
}

TEST(CCurrency, DefaultIsTheInvalidAmount) {
    CCurrency c;
    EXPECT_FALSE(c.IsValid());
    // Invalid and zero are separate states: a default amount is neither valid nor zero until Clear
    // is called.
    EXPECT_FALSE(c.IsZero());
    // 10000 is one above the largest value a part can be set to, so it cannot be mistaken for a
    // real amount.
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(c.Get(r), 10000);
    EXPECT_EQ(AmountText(c), "INVALID-CURRENCY");
    c.Clear();
    EXPECT_TRUE(c.IsValid());
    EXPECT_TRUE(c.IsZero());
}

TEST(CCurrency, ToStringStaysInItsBuffer) {
    // The eight extra bytes are filled with '#' to reveal a write beyond kTextSize.
    char buffer[CCurrency::kTextSize + 8];
    std::memset(buffer, '#', sizeof buffer);
    Amount(9999, 9999, 9999, 9999, 9999).ToString(buffer);
    // Five parts of a letter and four digits plus four colons: 5 * 5 + 4 = 29 characters, without
    // the terminator.
    EXPECT_EQ(std::strlen(buffer), 29u);
    EXPECT_EQ(buffer[CCurrency::kTextSize], '#');
}

// Values are clamped to 0..9999, while an index outside 0..4 is ignored by Set and answered with 0
// by Get. Get returning 0 therefore does not prove that the index exists.
TEST(CCurrency, SetClampsAndGetAddressesResources) {
    CCurrency c = Amount(0);
    c.Set(0, 12000);
    EXPECT_EQ(c.Get(CCurrency::kGold), 9999);
    c.Set(2, -5);
    EXPECT_EQ(c.Get(CCurrency::kYellow), 0);
    c.Set(3, 77);
    EXPECT_EQ(c.Get(CCurrency::kOrange), 77);
    EXPECT_EQ(c.Get(5), 0);
    EXPECT_EQ(c.Get(-1), 0);
    // The copy shows that the two calls with bad indices change none of the parts.
    CCurrency before = c;
    c.Set(7, 100);
    c.Set(-1, 100);
    EXPECT_EQ(c, before);
    EXPECT_EQ(AmountText(c), "G9999:R0000:Y0000:E0077:W0000");
}

// Each operator treats the five parts separately and brings each result back into 0..9999; nothing
// carries over from one colour to another.
TEST(CCurrency, ArithmeticClampsPartByPart) {
    struct Case {
        const char* what;
        CCurrency result;
        CCurrency expected;
    };
    // 10000 + 0 is clamped to 9999, so adding even nothing turns the invalid amount into a valid
    // one with all parts at the maximum. Validity has to be checked before the addition.
    CCurrency invalidPlusNothing;
    invalidPlusNothing += Amount(0);
    // 9999 * INT_MAX does not fit in 32 bits, so the product has to be clamped without wrapping
    // first. 9 / -2 is negative and ends at 0, and a division by zero leaves the amount as it was.
    const Case cases[] = {
        {"9000 + 2000", Amount(9000) += Amount(2000), Amount(9999)},
        {"100 - 300", Amount(100) -= Amount(300), Amount(0)},
        {"5000 * 10", Amount(5000) *= 10, Amount(9999)},
        {"7 * -3", Amount(7) *= -3, Amount(0)},
        {"9999 * INT_MAX", Amount(9999) *= INT_MAX, Amount(9999)},
        {"9999 / 2", Amount(9999) /= 2, Amount(4999)},
        {"1 / 2", Amount(1) /= 2, Amount(0)},
        {"9 / -2", Amount(9) /= -2, Amount(0)},
        {"/ 0 leaves the amount", Amount(120, 5) /= 0, Amount(120, 5)},
        {"mixed parts", Amount(1, 2, 3, 4, 5) += Amount(10, 20, 30, 40, 9999), Amount(11, 22, 33, 44, 9999)},
        {"invalid + nothing", invalidPlusNothing, Amount(9999, 9999, 9999, 9999, 9999)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AmountText(c.result), AmountText(c.expected)) << c.what;
}

// One smaller part is enough, so this answers whether an amount fails to cover a price. It is not
// an ordering and cannot serve as a sort comparison, because two amounts can each be less than the
// other.
TEST(CCurrency, IsLessWhenAnyPartIsSmaller) {
    CCurrency bank = Amount(10, 5);
    CCurrency price = Amount(5, 10);
    // The bank has 5 red against 10, and in the next check the price has 5 gold against 10, so
    // both directions are true.
    EXPECT_TRUE(bank.IsLess(price));
    EXPECT_TRUE(price.IsLess(bank));
    EXPECT_FALSE(Amount(10, 10).IsLess(Amount(10, 10)));
    EXPECT_FALSE(Amount(11, 10).IsLess(Amount(10, 10)));
    EXPECT_TRUE(Amount(0, 0, 0, 0, 1).IsLess(Amount(0, 0, 0, 0, 2)));
}

// Of gives the share of a value, cut toward zero, and Apply gives the value plus that share.
TEST(CPercent, ApplyAndOfTruncateTowardZero) {
    struct Case {
        int32_t percent, a, apply, of;
    };
    // The share is cut before it is added: -50% of 15 is -7.5, cut to -7, so Apply gives 15 - 7 =
    // 8, where cutting the final 7.5 would give 7. In the last row the sum would be twice
    // INT32_MAX, and Apply stays at INT32_MAX.
    const Case cases[] = {
        {50, 15, 22, 7},
        {50, -15, -22, -7},
        {-50, 15, 8, -7},
        {-50, -15, -8, 7},
        {100, 33, 66, 33},
        {-100, 33, 0, -33},
        {0, 123, 123, 0},
        {33, 10, 13, 3},
        {-33, 10, 7, -3},
        {1, 99, 99, 0},
        {100, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << "% of " << c.a);
        CPercent p(c.percent);
        EXPECT_EQ(p.Apply(c.a), c.apply);
        EXPECT_EQ(p.Of(c.a), c.of);
    }
}

// Set accepts -100..100 with both ends included. A refused value returns false and keeps the
// previous one.
TEST(CPercent, SetRefusesValuesOutsideTheRange) {
    CPercent p(10);
    EXPECT_FALSE(p.Set(101));
    EXPECT_EQ(p.Get(), 10);
    EXPECT_FALSE(p.Set(-101));
    EXPECT_EQ(p.Get(), 10);
    EXPECT_TRUE(p.Set(-100));
    EXPECT_EQ(p.Get(), -100);
    EXPECT_TRUE(p.IsNegative());
    EXPECT_TRUE(p.Set(0));
    // Zero counts as positive, so IsPositive does not mean greater than zero.
    EXPECT_TRUE(p.IsPositive());
    EXPECT_FALSE(CPercent(150).IsValid()); // construction stores unchecked
    EXPECT_TRUE(CPercent::IsValidValue(100));
}

TEST(TurnValue, ValidTurns) {
    // Both sides of each limit: -1 and 999 are the last valid values, -2 and 1000 the first
    // invalid ones.
    const std::pair<int32_t, bool> cases[] = {{-1, true}, {0, true}, {999, true}, {-2, false}, {1000, false}};
    for (const auto& [value, valid] : cases) {
        EXPECT_EQ(TurnValue::IsValidTurnValue(value), valid) << value;
        // The constructor accepts an out-of-range number, and IsValid reports it afterwards.
        EXPECT_EQ(TurnValue(value).IsValid(), valid) << value;
    }
    EXPECT_EQ(TurnValue().Get(), -1);
}

TEST(CCurrency, TableReadersCheckTheirFields) {
    kytest::TempDir dir;
    const std::string path = dir / "GCost.dbf";
    // The first row is good in both fields. The second has a three-digit gold part and a
    // percentage one above the limit. The third has a good amount and a percentage that is not a
    // whole number.
    gdtest::WriteTable(path, {{"COST", 'C', 40, 0}, {"PCT", 'N', 5, 0}},
                       {{"G0150:R0020:Y0000:E0000:W0000", "-100"},
                        {"G150:R0020:Y0000:E0000:W0000", "101"},
                        {"G0001:R0000:Y0000:E0000:W0000", "1.5"}});
    auto env = gdtest::MakeEnv();
    // The true literal is the query here, which is why the messages below end in '.T.'.
    CDBTable table = env->OpenTable(path.c_str(), env->TrueLiteral());
    ASSERT_TRUE(table.IsOpen());

    CCurrency cost;
    CPercent pct;
    // The first row is current right after opening, so no Next comes before this read.
    DbReadCurrency(cost, table, "COST");
    EXPECT_EQ(AmountText(cost), "G0150:R0020:Y0000:E0000:W0000");
    DbReadPercent(pct, table, "PCT");
    EXPECT_EQ(pct.Get(), -100);

    table.Next();
    try {
        DbReadCurrency(cost, table, "COST");
        // Reached only if the read did not throw; FAIL records the failure and leaves the test.
        FAIL() << "no exception";
    } catch (const KyDbException& e) {
        EXPECT_EQ(std::string(e.what()), "DB: Invalid value 'G150:R0020:Y0000:E0000:W0000' in field 'COST'.\n"
                                         "    Table is '" +
                                             path + "'\n    Query is '.T.'");
    }
    EXPECT_EQ(AmountText(cost), "G0150:R0020:Y0000:E0000:W0000"); // unchanged by the failed read
    try {
        DbReadPercent(pct, table, "PCT");
        FAIL() << "no exception";
    } catch (const KyDbException& e) {
        // The two readers lay out their messages differently: this one names the table on the same
        // line as the field, the amount reader on a line of its own.
        EXPECT_EQ(std::string(e.what()),
                  "DB: Invalid value '101' in field 'PCT' in table '" + path + "'\n    Query is '.T.'");
    }

    table.Next();
    try {
        DbReadPercent(pct, table, "PCT");
        FAIL() << "no exception";
    } catch (const KyDbException& e) {
        // rfind with position 0 tests only for a prefix, so the text behind it is left open. 1.5
        // already fails while being read, whereas 101 was read and then failed the range check.
        EXPECT_EQ(std::string(e.what()).rfind("DB: Error reading field 'PCT' in table '" + path + "' \n ", 0),
                  0u)
            << e.what();
    }
    // The current row holds a good COST, so the unknown field name is what makes this throw.
    EXPECT_THROW(DbReadCurrency(cost, table, "NOPE"), KyDbException);
}
