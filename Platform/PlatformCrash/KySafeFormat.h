#pragma once
// A printf-like formatter for code that runs inside a signal handler: no allocation, no locks and no
// locale, only the caller's fixed buffer.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace ky {

// Understands the flags '-' and '0', a decimal width, a precision for strings, the length modifiers
// hh, h, l, ll, z and j, and the conversions d, i, u, x, X, c, s, p and %%. Output that does not fit
// is cut; the buffer is always terminated when size > 0. Returns the number of characters stored.
size_t SafeFormat(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t SafeVFormat(char* out, size_t size, const char* format, va_list args);

// The calendar date (UTC) of a time in seconds since 1970, without the C library's time-zone lock.
void SafeUtcDate(int64_t seconds, int& year, int& month, int& day);

} // namespace ky
