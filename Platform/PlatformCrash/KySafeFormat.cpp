/*
 * Formats text for a subset of printf's conversions and turns seconds into a UTC date, without
 * heap, locale or stdio. SafeVFormat scans the format, writes each number into a small local
 * buffer with Digits, and sends it through PutPadded into a Sink that drops what does not fit. The
 * returned length is what was stored, not what the full text would have needed as with snprintf,
 * so it cannot reveal a cut.
 */
#include "PlatformCrash/KySafeFormat.h"

namespace ky {

namespace {

// Appends to a fixed buffer, keeping room for the terminating zero and dropping what does not fit.
struct Sink {
    char* out;
    size_t size;
    size_t len = 0;

    void Put(char c) {
        // A size of 8 stores seven characters and leaves the eighth for the zero. Adding to `len`
        // instead of subtracting from `size` keeps a size of 0 from wrapping around.
        if (len + 1 < size) out[len++] = c;
    }
    void Repeat(char c, int count) {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
};

// Writes `text` (length `n`) padded to `width`: on the left with `pad`, or on the right when `left`.
// Zero padding goes after a sign so that "-0042" comes out as printf writes it.
void PutPadded(Sink& sink, const char* text, int n, int width, bool left, char pad) {
    // The sign is still counted here: "-42" in width 5 has a fill of 2, which gives "-", "00",
    // "42".
    int fill = width > n ? width - n : 0;
    // Left alignment fills with spaces even if zeros were asked for, since zeros behind a number
    // would change its value.
    if (left) {
        for (int i = 0; i < n; ++i)
            sink.Put(text[i]);
        sink.Repeat(' ', fill);
        return;
    }
    if (pad == '0' && n > 0 && text[0] == '-') {
        sink.Put('-');
        ++text;
        --n;
    }
    sink.Repeat(pad, fill);
    for (int i = 0; i < n; ++i)
        sink.Put(text[i]);
}

int Digits(char* buf, uint64_t value, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out lowest first and are then reversed; zero still yields one digit. The largest
    // value takes 20 digits in base 10, which fits, but base 2 would need 64. `buf` gets no
    // terminating zero.
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = digits[value % base];
        value /= base;
    } while (value != 0);
    for (int i = 0; i < n; ++i)
        buf[i] = tmp[n - 1 - i];
    return n;
}

} // namespace

size_t SafeVFormat(char* out, size_t size, const char* format, va_list args) {
    Sink sink{out, size};
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            sink.Put(*p);
            continue;
        }
        ++p;
        bool left = false;
        char pad = ' ';
        // Flags may come in any order. A zero here is a flag and not part of the width: "%08x"
        // sets the pad to '0' and then reads width 8.
        for (;; ++p) {
            if (*p == '-')
                left = true;
            else if (*p == '0')
                pad = '0';
            else
                break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        // Only %s obeys the precision; for numbers it is read and ignored. A bare '.' means 0.
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            while (*p >= '0' && *p <= '9')
                precision = precision * 10 + (*p++ - '0');
        }
        // One length covers l, ll, z and j because all these types are 64 bits wide on x86-64
        // Linux.
        int length = 0; // -2 hh, -1 h, 0 int, 1 long and wider
        if (*p == 'h') {
            length = -1;
            if (*++p == 'h') {
                length = -2;
                ++p;
            }
        } else if (*p == 'l') {
            length = 1;
            if (*++p == 'l') ++p;
        } else if (*p == 'z' || *p == 'j') {
            length = 1;
            ++p;
        }
        char buf[32];
        switch (*p) {
        case 'd':
        case 'i': {
            int64_t v = length == 1 ? va_arg(args, long) : va_arg(args, int);
            // Small types travel through varargs as int, so the value is narrowed after it is
            // fetched: %hhd with 200 prints -56.
            if (length == -1) v = static_cast<short>(v);
            if (length == -2) v = static_cast<signed char>(v);
            int n = 0;
            uint64_t magnitude = static_cast<uint64_t>(v);
            if (v < 0) {
                buf[n++] = '-';
                // Negating as unsigned also works for the smallest int64_t, whose positive value
                // does not fit in the signed type.
                magnitude = 0 - magnitude;
            }
            n += Digits(buf + n, magnitude, 10, false);
            PutPadded(sink, buf, n, width, left, pad);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint64_t v = length == 1 ? va_arg(args, unsigned long) : va_arg(args, unsigned int);
            // Narrowing removes the sign bits added by promotion: a signed char of -1 prints as ff
            // with %hhx, not ffffffff.
            if (length == -1) v = static_cast<unsigned short>(v);
            if (length == -2) v = static_cast<unsigned char>(v);
            int n = Digits(buf, v, *p == 'u' ? 10 : 16, *p == 'X');
            PutPadded(sink, buf, n, width, left, pad);
            break;
        }
        case 'p': {
            uint64_t v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            buf[0] = '0';
            buf[1] = 'x';
            int n = 2 + Digits(buf + 2, v, 16, false);
            // The pad is a space whatever the flags say, so zeros never land in front of "0x".
            // Null prints as 0x0.
            PutPadded(sink, buf, n, width, left, ' ');
            break;
        }
        case 'c':
            buf[0] = static_cast<char>(va_arg(args, int));
            PutPadded(sink, buf, 1, width, left, ' ');
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "(null)";
            int n = 0;
            while (s[n] && (precision < 0 || n < precision))
                ++n;
            PutPadded(sink, s, n, width, left, ' ');
            break;
        }
        case '%':
            sink.Put('%');
            break;
        case '\0':
            // Without the step back, the loop's own ++p would jump over the terminator and read
            // beyond the format.
            --p; // a lone '%' at the end: stop at the terminator
            break;
        default: // unknown conversion: shown as written
            // Flags and width are lost, and no argument is taken: if one was passed, the next
            // conversion reads it instead.
            sink.Put('%');
            sink.Put(*p);
            break;
        }
    }
    // Sink keeps `len` below `size`, so this write stays inside the buffer; with size 0 `out` is
    // not touched at all.
    if (size > 0) out[sink.len] = '\0';
    return sink.len;
}

size_t SafeFormat(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = SafeVFormat(out, size, format, args);
    va_end(args);
    return n;
}

void SafeUtcDate(int64_t seconds, int& year, int& month, int& day) {
    // Days since 1970 to a proleptic Gregorian date, counted in 400-year eras that start on 1 March.
    int64_t days = seconds / 86400;
    // Division rounds towards zero, so a negative remainder needs one day less: -1 second becomes
    // day -1, 31 December 1969.
    if (seconds % 86400 < 0) --days;
    // Moves day 0 from 1 January 1970 to 1 March of year 0, the start of an era. An era has 146097
    // days.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far before dividing by 365; otherwise they would add up
    // and push the last days of a year into the next.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Starting in March puts the leap day last and makes month lengths follow a pattern of 153
    // days per five months. For 1 January 1970 dayOfYear is 306, so `mp` is 10, the day 1 and the
    // month 1.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February still belong to the year that began the March before, hence the extra
    // 1: 369 + 4 * 400 + 1 is 1970.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace ky
