/*
 * Keeps text in one heap block with room for the length plus a terminator; a string without
 * storage has capacity 0 and reads as empty. Writes that lengthen the text go through Grow, which
 * may move the block, so pointers from c_str() or writable() can go stale. For the same reason
 * assign and append first copy a source that lies inside the string, while replace builds a
 * separate string and moves it in.
 */
#include "KyBase/b_s.h"

#include "KyBase/KyHeap.h"
#include "KyBase/os_throw.h"

#include <cstring>
#include <new>

b_s::b_s(const char* text) : b_s(text, text ? std::strlen(text) : 0) {}

b_s::b_s(const char* bytes, size_t count) {
    assign(bytes, count);
}

b_s::b_s(const b_s& other) {
    assign(other.data(), other.size());
}

b_s::b_s(b_s&& other) noexcept
    : m_text(other.m_text), m_length(other.m_length), m_capacity(other.m_capacity) {
    // The source is left without storage, so its destructor cannot free the block taken here.
    other.m_text = nullptr;
    other.m_length = 0;
    other.m_capacity = 0;
}

b_s::~b_s() {
    KyHeapFree(m_text);
}

b_s& b_s::operator=(const b_s& other) {
    if (this != &other) assign(other.data(), other.size());
    return *this;
}

b_s& b_s::operator=(b_s&& other) noexcept {
    if (this != &other) {
        KyHeapFree(m_text);
        m_text = other.m_text;
        m_length = other.m_length;
        m_capacity = other.m_capacity;
        other.m_text = nullptr;
        other.m_length = 0;
        other.m_capacity = 0;
    }
    return *this;
}

b_s& b_s::operator=(const char* text) {
    return assign(text, text ? std::strlen(text) : 0);
}

void b_s::Grow(size_t length) {
    // Checked before the rounding: the largest length plus 1 and 15 is 0x7FFFFFFF, so the sum
    // cannot wrap.
    if (length > static_cast<size_t>(kMaxLength)) ThrowLengthError();
    if (length + 1 <= m_capacity) return;
    // Rounds length and terminator up together: length 15 takes 16 bytes, length 16 takes 32.
    size_t cap = (length + 1 + 15) & ~static_cast<size_t>(15);
    char* p = static_cast<char*>(KyHeapResize(m_text, cap));
    if (!p) throw std::bad_alloc();
    // reserve and writable write no terminator after growing, so a first block gets one here.
    if (!m_text) p[0] = '\0';
    m_text = p;
    m_capacity = cap;
}

b_s& b_s::assign(const char* bytes, size_t count) {
    if (!bytes) count = 0;
    if (count == 0) {
        clear();
        return *this;
    }
    // The source may lie inside this string: copy through a temporary when it does.
    if (m_text && bytes >= m_text && bytes < m_text + m_capacity) {
        b_s tmp(bytes, count);
        return *this = std::move(tmp);
    }
    Grow(count);
    std::memcpy(m_text, bytes, count);
    m_text[count] = '\0';
    m_length = static_cast<int32_t>(count);
    return *this;
}

b_s& b_s::append(const char* bytes, size_t count) {
    if (!bytes || count == 0) return *this;
    // Subtracting from the limit avoids a sum of size and count that could wrap.
    if (count > static_cast<size_t>(kMaxLength) - size()) ThrowLengthError();
    if (m_text && bytes >= m_text && bytes < m_text + m_capacity) {
        b_s tmp(bytes, count);
        return append(tmp.data(), tmp.size());
    }
    Grow(size() + count);
    std::memcpy(m_text + m_length, bytes, count);
    m_length += static_cast<int32_t>(count);
    m_text[m_length] = '\0';
    return *this;
}

b_s& b_s::append(const char* text) {
    return append(text, text ? std::strlen(text) : 0);
}

int b_s::compare(const char* bytes, size_t count) const {
    if (!bytes) count = 0;
    size_t n = size() < count ? size() : count;
    int r = n ? std::memcmp(c_str(), bytes, n) : 0;
    if (r != 0) return r;
    if (size() < count) return -1;
    if (size() > count) return 1;
    return 0;
}

bool operator==(const b_s& a, const char* b) {
    return a.compare(b, b ? std::strlen(b) : 0) == 0;
}

char* b_s::writable() {
    // Grow(0) still needs the terminator's byte, so it allocates 16 bytes; the length stays 0.
    if (!m_text) Grow(0);
    return m_text;
}

void b_s::clear() {
    m_length = 0;
    if (m_text) m_text[0] = '\0';
}

void b_s::resize(size_t count, char fill) {
    if (count > size()) {
        Grow(count);
        std::memset(m_text + m_length, fill, count - size());
    }
    // Shrinking only moves the terminator; the block keeps its capacity.
    m_length = static_cast<int32_t>(count);
    if (m_text) m_text[m_length] = '\0';
}

void b_s::reserve(size_t count) {
    Grow(count);
}

int32_t b_s::find(const char* bytes, size_t count, int32_t start) const {
    // The start is tested before the empty pattern, so an empty pattern in an empty string gives
    // -1.
    if (start < 0 || start >= m_length || !bytes) return -1;
    if (count == 0) return start;
    const char* text = c_str();
    for (size_t i = static_cast<size_t>(start); i + count <= size(); ++i)
        if (std::memcmp(text + i, bytes, count) == 0) return static_cast<int32_t>(i);
    return -1;
}

int32_t b_s::find(const char* text, int32_t start) const {
    return find(text, text ? std::strlen(text) : 0, start);
}

b_s b_s::substr(int32_t start, int32_t count) const {
    if (start < 0 || start > m_length) ThrowOutOfRange();
    if (count < 0) count = 0;
    // Comparing with the remainder avoids start + count, which could overflow with the default
    // count; from 3 in 5 characters it takes 2.
    int32_t n = m_length - start < count ? m_length - start : count;
    return b_s(c_str() + start, static_cast<size_t>(n));
}

b_s& b_s::replace(int32_t start, int32_t count, const char* bytes, size_t n) {
    if (start < 0 || start > m_length) ThrowOutOfRange();
    if (!bytes) n = 0;
    if (count < 0) count = 0;
    size_t removed = static_cast<size_t>(m_length - start < count ? m_length - start : count);
    size_t newLength = size() - removed + n;
    if (newLength > static_cast<size_t>(kMaxLength)) ThrowLengthError();
    // Built apart because `bytes` may point into this string. Replacing 2 characters from 1 in
    // "abcdef" by "XYZ" gives 6 - 2 + 3 = 7: "a", "XYZ", "def".
    b_s result;
    result.Grow(newLength);
    std::memcpy(result.m_text, c_str(), static_cast<size_t>(start));
    if (n) std::memcpy(result.m_text + start, bytes, n);
    std::memcpy(result.m_text + start + n, c_str() + start + removed, size() - start - removed);
    result.m_length = static_cast<int32_t>(newLength);
    result.m_text[newLength] = '\0';
    return *this = std::move(result);
}
