/*
 * Works on text byte by byte, in b_s strings and plain character arrays. The tokeniser and both
 * trimmers ask InSet whether a byte belongs to a set, and measure that set once before their loop.
 * No state is kept between calls: the progress of NextToken lives in the caller's position.
 */
#include "KyBase/KyStrUtil.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Membership by byte value over the set's own length, so that a zero byte inside a text is never
// taken for the set's terminator.
bool InSet(const char* set, size_t setLength, char c) {
    // The length test comes first so that a null set, which callers pass with length 0, never
    // reaches memchr.
    return setLength != 0 && std::memchr(set, static_cast<unsigned char>(c), setLength) != nullptr;
}

} // namespace

b_s IntToString(int32_t value) {
    // The longest result, -2147483648, takes 11 characters and a terminator.
    char buffer[16];
    int n = std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    return b_s(buffer, static_cast<size_t>(n));
}

bool ReplaceTag(b_s& text, const b_s& tag, const b_s& value) {
    if (tag.empty()) return false;
    const int32_t at = text.find(tag);
    if (at < 0) return false;
    // The inserted value is not searched here, but a repeated call would find a tag that the value
    // itself contains.
    text.replace(at, tag.length(), value);
    return true;
}

bool ReplaceTagInt(b_s& text, const b_s& tag, int32_t value) {
    return ReplaceTag(text, tag, IntToString(value));
}

b_s NextToken(const b_s& text, const char* delimiters, int32_t& position) {
    const int32_t end = text.length();
    if (position < 0) position = 0;
    if (position > end) position = end;
    const char* chars = text.c_str();
    const size_t setLength = delimiters ? std::strlen(delimiters) : 0;
    while (position < end && std::isspace(static_cast<unsigned char>(chars[position])))
        ++position;
    const int32_t start = position;
    while (position < end && !InSet(delimiters, setLength, chars[position]))
        ++position;
    // With " a, b" and the delimiter "," the first call answers "a" and leaves position 3; the
    // second skips the blank, answers "b" and leaves 5.
    b_s token(chars + start, static_cast<size_t>(position - start));
    if (position < end) ++position; // past the delimiter
    return token;
}

void StrTrimLeft(b_s& text, const char* set) {
    const size_t setLength = set ? std::strlen(set) : 0;
    int32_t n = 0;
    while (n < text.length() && InSet(set, setLength, text[static_cast<size_t>(n)]))
        ++n;
    if (n > 0) text.replace(0, n, "", 0);
}

void StrTrimRight(b_s& text, const char* set) {
    const size_t setLength = set ? std::strlen(set) : 0;
    size_t n = text.size();
    while (n > 0 && InSet(set, setLength, text[n - 1]))
        --n;
    if (n < text.size()) text.resize(n);
}

void StrUpper(b_s& text) {
    if (text.empty()) return;
    char* chars = text.writable();
    for (size_t i = 0; i < text.size(); ++i)
        chars[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(chars[i])));
}

void StrUpper(char* text) {
    if (!text) return;
    for (; *text; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

void StrCopyN(char* destination, const char* source, size_t size) {
    if (!destination || size == 0) return;
    if (!source) {
        std::memset(destination, 0, size);
        return;
    }
    // strncpy pads a short source with zeros but writes no terminator when the source fills the
    // room, so the last byte is set separately.
    std::strncpy(destination, source, size - 1);
    destination[size - 1] = '\0';
}

const char* NewlineString() {
    return "\n";
}

b_s FormatArgs(const char* format, va_list args) {
    // Each formatting pass uses up its va_list, so the two passes need a copy each.
    va_list measure, write;
    va_copy(measure, args);
    va_copy(write, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    b_s text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, write);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(write);
    return text;
}
