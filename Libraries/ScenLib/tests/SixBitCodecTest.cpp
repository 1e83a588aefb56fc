// The printable 6-bit form of binary fields: its fixed vectors, the round trip of every length a
// table column holds, and the buffers it touches.
#include "ScenLib/SixBitCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(SixBitCodec, KnownVectorsBothWays) {
    struct Case {
        std::vector<uint8_t> data;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{0xFF}, "`Q"}, // groups 111111 and 110000: 63 and 48
        {{'a', 'b', 'c'}, "97*D"},
        {{0, 0, 0}, "!!!!"},
        {{0xFF, 0xFF, 0xFF}, "````"},
        {{0x00, 0x10}, "!\"!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int32_t n = static_cast<int32_t>(c.data.size());
        char text[16];
        std::memset(text, 'x', sizeof text);
        int32_t length = -1;
        EncodeSixBit(text, &length, c.data.data(), n);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(length, static_cast<int32_t>(std::strlen(c.text)) + 1);
        EXPECT_EQ(text[length], 'x'); // nothing written past the zero

        uint8_t data[16];
        std::memset(data, 0xAA, sizeof data);
        int32_t count = -1;
        DecodeSixBit(data, &count, c.text, static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_EQ(count, n);
        EXPECT_EQ(std::vector<uint8_t>(data, data + count), c.data);
        EXPECT_EQ(data[count], 0xAA);
    }
}

// Every length up to 191 bytes, the most a 255-character column holds, comes back whole.
TEST(SixBitCodec, EveryLengthUpTo191RoundTrips) {
    for (int32_t n = 0; n <= 191; ++n) {
        std::vector<uint8_t> data(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            data[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 97 + n * 31 + (i >> 3));
        std::vector<char> text(static_cast<size_t>(SixBitTextLength(n)) + 1);
        int32_t length = 0;
        EncodeSixBit(text.data(), &length, data.data(), n);
        ASSERT_EQ(length, (8 * n + 5) / 6 + 1) << n;
        for (int32_t i = 0; i + 1 < length; ++i)
            ASSERT_TRUE(text[static_cast<size_t>(i)] >= '!' && text[static_cast<size_t>(i)] <= '`') << n;
        std::vector<uint8_t> back(static_cast<size_t>(n) + 1);
        int32_t count = 0;
        DecodeSixBit(back.data(), &count, text.data(), length - 1);
        ASSERT_EQ(count, n);
        back.resize(static_cast<size_t>(n));
        ASSERT_EQ(back, data) << n;
    }
    EXPECT_EQ(SixBitTextLength(191), 255);
    EXPECT_EQ(SixBitTextLength(192), 256);
    EXPECT_EQ(SixBitDataLength(255), 191);
}

// Characters outside "!".."`" decode to their low 6 bits; nothing fails and nothing past the
// given characters is read.
TEST(SixBitCodec, AnyCharactersDecodeWithoutError) {
    const char text[] = {' ', '~', '\x01'}; // no terminator: only these three may be read
    uint8_t data[4] = {0, 0, 0, 0x55};
    int32_t count = 0;
    DecodeSixBit(data, &count, text, 3);
    EXPECT_EQ(count, 2);
    // (32-33) & 63 = 63, (126-33) & 63 = 29, (1-33) & 63 = 32: 111111 011101 100000 ...
    EXPECT_EQ(data[0], 0xFD);
    EXPECT_EQ(data[1], 0xD8);
    EXPECT_EQ(data[3], 0x55);
}
