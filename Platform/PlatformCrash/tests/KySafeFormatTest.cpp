/*
 * Checks the signal-handler formatter against the C library, which serves as the reference. Safe()
 * and Libc() run the same format and arguments through SafeFormat and snprintf, and the results
 * must be equal. Truncation and null strings are checked against fixed results, and dates against
 * gmtime_r.
 */
#include "PlatformCrash/KySafeFormat.h"

#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace {

template <typename... Args>
std::string Safe(const char* format, Args... args) {
    char buf[256];
    ky::SafeFormat(buf, sizeof buf, format, args...);
    return buf;
}

template <typename... Args>
std::string Libc(const char* format, Args... args) {
    char buf[256];
    snprintf(buf, sizeof buf, format, args...);
    return buf;
}

} // namespace

// The report's line shapes must come out exactly as the C library's printf writes them.
TEST(KySafeFormat, MatchesPrintfForTheShapesInUse) {
// The arguments are expanded twice, once for each formatter, and also printed as source text when
// a case fails.
#define CASE(...) EXPECT_EQ(Safe(__VA_ARGS__), Libc(__VA_ARGS__)) << #__VA_ARGS__
    CASE("Exception code: %08X %s\r\n", 0xC0000005u, "ACCESS_VIOLATION");
    CASE("%08X", 6u);
    CASE("Fault address:  %016lX %02X:%08lX %s", 0x559cdddfe882ul, 15u, 0x152ul, "/x/y");
    CASE("%s location %08lx caused", "Write to", 0ul);
    CASE("%08lx", 0x7f6286600000ul);
    CASE("Creation: %4hu-%02hu-%02hu", static_cast<unsigned short>(2001), static_cast<unsigned short>(2),
         static_cast<unsigned short>(3));
    CASE("%4hu|", static_cast<unsigned short>(7));
    CASE("Size    : %u", 4294967295u);
    CASE("%02x ", 0xabu);
    CASE("%16s  %16s", "Address", "Frame");
    CASE("%-6s|%6s|", "ab", "cd");
    CASE("%.3s|%.512s", "abcdef", "xy");
    CASE("%d %i %d %ld", 0, -42, 2147483647, -9223372036854775807L - 1);
    CASE("%05d|%-5d|%5d", -42, -42, 42);
    CASE("%lu %lX %x", 18446744073709551615ul, 0xFFFFFFFFFFFFFFFFul, 0u);
    CASE("%hhu %hd", static_cast<unsigned char>(255), static_cast<short>(-2));
    CASE("%zu %c %% %0X", static_cast<size_t>(12), 'Z', 0x1Fu);
    CASE("%p", reinterpret_cast<void*>(0x1234));
#undef CASE
}

TEST(KySafeFormat, CutsAtTheBufferAndAlwaysTerminates) {
    char buf[8];
    // The full text abc-00001234 has 12 characters; 8 bytes hold 7 of them and the terminator.
    EXPECT_EQ(ky::SafeFormat(buf, sizeof buf, "%s-%08X", "abc", 0x1234u), 7u);
    EXPECT_STREQ(buf, "abc-000");
    EXPECT_EQ(ky::SafeFormat(buf, 1, "xyz"), 0u);
    EXPECT_STREQ(buf, "");
    // volatile keeps the compiler from seeing a null argument for %s at compile time.
    const char* volatile none = nullptr;
    EXPECT_EQ(ky::SafeFormat(buf, sizeof buf, "%s", none), 6u);
    EXPECT_STREQ(buf, "(null)");
}

TEST(KySafeFormat, UtcDatesMatchTheCalendar) {
    // Time -1 is 1969-12-31, which a division rounding towards zero would put on 1970-01-01.
    // 4107542399 is the last second of 2100-02-28, and 2100 has no leap day.
    const int64_t times[] = {0,          -1,         86399,       86400,       951782400 /* 2000-02-29 */,
                             4107542399, 1709164800, -2208988800, 253402300799 /* 9999-12-31 */};
    for (int64_t t : times) {
        time_t tt = static_cast<time_t>(t);
        tm expected;
        ASSERT_NE(gmtime_r(&tt, &expected), nullptr);
        int year, month, day;
        ky::SafeUtcDate(t, year, month, day);
        EXPECT_EQ(year, expected.tm_year + 1900) << t;
        EXPECT_EQ(month, expected.tm_mon + 1) << t;
        EXPECT_EQ(day, expected.tm_mday) << t;
    }
}
