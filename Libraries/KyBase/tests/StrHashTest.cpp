#include "KyBase/StrHash.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(StrHash, KnownValues) {
    struct Case {
        const char* bytes;
        int length;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"A", 1, 0x61},               // (1 << 5) ^ 0 ^ 0x41
        {"AB", 2, 0x62},              // 0x40 ^ 0x41 = 0x01, then 0x20 ^ 0x42
        {"\x80", 1, 0xFFFFFFA0u},     // the byte is sign-extended: 0x20 ^ 0xFFFFFF80
        {"\x80\0", 2, 0x000007FFu},   // a negative h shifts in ones: 0xFFFFF800 ^ 0xFFFFFFFF
        {"ignored", -3, 0xFFFFFFFDu}, // length <= 0 answers the length
        {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(StrHash(c.bytes, c.length), c.hash);
    }
}

} // namespace
