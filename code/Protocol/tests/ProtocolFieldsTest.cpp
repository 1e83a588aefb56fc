// The shared field encodings: what each writes, what each reads back, and the inputs each refuses.
#include "Protocol/ProtocolFields.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs one encoder over a fresh writing stream and returns the bytes it produced. A failed write
// is reported but doesn't stop here, so the caller's comparison still runs on whatever was
// written.
template <class Fn>
Bytes FieldsWrite(Fn fn) {
    CStreamBits stream;
    EXPECT_TRUE(fn(stream));
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Builds the expected integer low byte first, independently of the stream code: 257 gives 01 01 00
// 00 and -2 gives FE FF FF FF.
Bytes FieldsI32(int32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

Bytes FieldsCat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Adds no ending zero, so each case has to append Bytes{0} where the wire should carry one.
Bytes FieldsText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

} // namespace

TEST(ProtocolFields, SetsGoOutAscendingWithDuplicatesCollapsed) {
    KySet<CNorvastID> ids;
    // 10 is inserted twice, so three ids remain and the count written is 3, not 4.
    for (uint32_t raw : {30u, 10u, 20u, 10u})
        ids.insert(CNorvastID::FromRaw(raw));
    EXPECT_EQ(FieldsWrite([&](CKyStream& s) { return NetStreamIdSet(s, ids); }),
              FieldsCat({FieldsI32(3), FieldsI32(10), FieldsI32(20), FieldsI32(30)}));

    // A sender's set with repeats and out of order reads back as the ascending set.
    const Bytes wire = FieldsCat({FieldsI32(4), FieldsI32(7), FieldsI32(-2), FieldsI32(7), FieldsI32(3)});
    CStreamBits in(wire.data(), int32_t(wire.size()), false);
    // Starts with 99, which isn't on the wire: the read has to replace the old contents, not add
    // to them. -2 is expected last because its unsigned value is 0xFFFFFFFE.
    KySet<int32_t> values{99};
    ASSERT_TRUE(NetStreamIntSet(in, values));
    // Integers order as the sets order them, by their unsigned value.
    EXPECT_EQ(std::vector<int32_t>(values.begin(), values.end()), (std::vector<int32_t>{3, 7, -2}));
}

TEST(ProtocolFields, CountsTheBytesCannotHoldAreRefused) {
    struct Case {
        const char* what;
        Bytes wire;
        bool ok;
    };
    // The same bytes feed both the id set and the integer list, since each is a count followed by
    // four-byte elements. "huge" matters because 0x7FFFFFFF times 4 doesn't fit in 32 bits, so a
    // size check done in 32-bit arithmetic could let it through.
    const Case cases[] = {
        {"empty", FieldsI32(0), true},
        {"exact", FieldsCat({FieldsI32(2), FieldsI32(1), FieldsI32(2)}), true},
        {"one short", FieldsCat({FieldsI32(3), FieldsI32(1), FieldsI32(2)}), false},
        {"negative", FieldsI32(-1), false},
        {"huge", FieldsI32(0x7FFFFFFF), false},
        {"no count", Bytes{1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStreamBits a(c.wire.data(), int32_t(c.wire.size()), false);
        KySet<CNorvastID> ids;
        EXPECT_EQ(NetStreamIdSet(a, ids), c.ok);
        // A second stream over the same bytes, because the first read has already moved its own
        // position.
        CStreamBits b(c.wire.data(), int32_t(c.wire.size()), false);
        KyVector<int32_t> list;
        EXPECT_EQ(NetStreamIntList(b, list), c.ok);
        if (c.ok) {
            // Holds only while accepted cases carry distinct values; a repeat would collapse in
            // the set but stay in the list.
            EXPECT_EQ(list.size(), ids.size());
        }
    }
}

TEST(ProtocolFields, StringsCountTheirZeroAndRefuseBadLengths) {
    EXPECT_EQ(FieldsWrite([](CKyStream& s) {
                  std::string t = "abc";
                  return NetStreamString(s, t, kNetStringMax);
              }),
              FieldsCat({FieldsI32(4), FieldsText(std::string("abc", 4))}));

    struct Case {
        const char* what;
        Bytes wire;
        int32_t max;
        bool ok;
        std::string text;
    };
    // 255 characters plus the zero make a length of 256, the largest accepted under kNetStringMax;
    // the next case sends 257 and is refused.
    const std::string full(255, 'x');
    const Case cases[] = {
        {"empty text", FieldsCat({FieldsI32(1), Bytes{0}}), kNetStringMax, true, ""},
        {"longest", FieldsCat({FieldsI32(256), FieldsText(full), Bytes{0}}), kNetStringMax, true, full},
        {"257", FieldsCat({FieldsI32(257), FieldsText(full + "y"), Bytes{0}}), kNetStringMax, false, ""},
        {"501 for 500", FieldsCat({FieldsI32(501), Bytes(501, 'a')}), kNetStackStringMax, false, ""},
        {"zero length", FieldsI32(0), kNetStringMax, false, ""},
        {"negative", FieldsI32(-5), kNetStringMax, false, ""},
        {"beyond the bytes", FieldsCat({FieldsI32(10), FieldsText("abc"), Bytes{0}}), kNetStringMax, false,
         ""},
        {"no final zero", FieldsCat({FieldsI32(3), FieldsText("abc")}), kNetStringMax, false, ""},
        {"inner zero ends it", FieldsCat({FieldsI32(4), Bytes{'a', 0, 'b', 0}}), kNetStringMax, true, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStreamBits in(c.wire.data(), int32_t(c.wire.size()), false);
        // The old text makes the "empty text" case meaningful: a read that left the string alone
        // would fail it. After a refusal the contents are not checked.
        std::string text = "before";
        EXPECT_EQ(NetStreamString(in, text, c.max), c.ok);
        if (c.ok) {
            EXPECT_EQ(text, c.text);
        }
    }

    // What the reader would refuse is not written either.
    CStreamBits out;
    // 256 characters need a length of 257 once the zero is counted, one more than the reader
    // takes.
    std::string tooLong(256, 'z');
    EXPECT_FALSE(NetStreamString(out, tooLong, kNetStringMax));
}

TEST(ProtocolFields, FixedTextsAreCutAndNeverReadPastTheirWidth) {
    struct Case {
        std::string sent;
        std::string read;
    };
    // The last two cases sit on either side of the width: eight characters fill the field and
    // leave no room for a zero, and the ninth is dropped.
    const Case cases[] = {{"", ""}, {"abc", "abc"}, {"12345678", "12345678"}, {"123456789", "12345678"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        std::string sent = c.sent;
        Bytes wire = FieldsWrite([&](CKyStream& s) { return NetStreamFixedText(s, sent, 8); });
        ASSERT_EQ(wire.size(), 8u);
        // A byte after the field that is not a zero stays outside the text.
        wire.push_back('!');
        CStreamBits in(wire.data(), int32_t(wire.size()), false);
        std::string read;
        ASSERT_TRUE(NetStreamFixedText(in, read, 8));
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(in.GetPosition(), 8);
    }
    // One byte less than the width is refused, even though the text could have ended early.
    const Bytes shortWire(7, 'a');
    CStreamBits in(shortWire.data(), int32_t(shortWire.size()), false);
    std::string read;
    EXPECT_FALSE(NetStreamFixedText(in, read, 8));
}

TEST(ProtocolFields, CurrencyIsItsThirtyByteText) {
    // Five groups of five characters and four colons make 29 bytes; the zero is the thirtieth.
    CCurrency amount("G0012:R0003:Y0000:E0400:W9999");
    const Bytes wire = FieldsWrite([&](CKyStream& s) { return NetStreamCurrency(s, amount); });
    EXPECT_EQ(wire, FieldsCat({FieldsText("G0012:R0003:Y0000:E0400:W9999"), Bytes{0}}));

    struct Case {
        const char* what;
        Bytes wire;
        bool ok;
        bool valid;
    };
    // The text is already 30 characters long, so the added '9' is byte 31. The read must stop at
    // 30 without finding a zero, and the position check below confirms it.
    Bytes noZero = FieldsText("G0001:R0000:Y0000:E0000:W00009");
    noZero.push_back('9');
    const Case cases[] = {
        {"zero", FieldsCat({FieldsText("G0000:R0000:Y0000:E0000:W0000"), Bytes{0}}), true, true},
        {"no zero in the field", noZero, true, true},
        {"garbage", Bytes(30, 'x'), true, false},
        {"short", Bytes(29, 0), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStreamBits in(c.wire.data(), int32_t(c.wire.size()), false);
        CCurrency read;
        EXPECT_EQ(NetStreamCurrency(in, read), c.ok);
        if (c.ok) {
            // A successful read only means that 30 bytes were there: "garbage" reads fine yet
            // gives an invalid amount, so validity is a separate check.
            EXPECT_EQ(read.IsValid(), c.valid);
            EXPECT_EQ(in.GetPosition(), kNetCurrencyWidth);
        }
    }
}

TEST(ProtocolFields, BoolBytesAndEnumValues) {
    for (uint8_t byte : {0, 1, 2, 255}) {
        CStreamBits in(&byte, 1, false);
        // Starts as the opposite of the expected result, so a read that never assigns it fails for
        // every byte.
        bool value = byte == 0;
        ASSERT_TRUE(NetStreamBool(in, value));
        EXPECT_EQ(value, byte != 0) << int(byte);
    }

    kytest::TestWorld world;
    // The world is loaded before the category is used, and the test stops if L_HUMAN is still
    // unresolved, as the expected bytes come from its value.
    ASSERT_EQ(world.LoadAll().code, 0);
    LRaceCategory race = LRaceCategory::L_HUMAN;
    ASSERT_TRUE(race.IsResolved());
    const Bytes wire = FieldsWrite([&](CKyStream& s) { return NetStreamEnum(s, race); });
    EXPECT_EQ(wire, FieldsI32(race.GetValue()));
    struct Case {
        Bytes wire;
        bool resolved;
    };
    const Case cases[] = {{wire, true}, {FieldsI32(12345), false}, {FieldsI32(-1), false}};
    for (const Case& c : cases) {
        CStreamBits in(c.wire.data(), int32_t(c.wire.size()), false);
        // Starts resolved, so the unknown numbers must overwrite it. The read itself succeeds for
        // them: 12345 comes back unresolved with the value -1, and the number sent is not kept.
        LRaceCategory read = LRaceCategory::L_HUMAN;
        ASSERT_TRUE(NetStreamEnum(in, read));
        EXPECT_EQ(read.IsResolved(), c.resolved);
        EXPECT_EQ(read.GetValue(), c.resolved ? LRaceCategory::L_HUMAN.GetValue() : -1);
    }
}
