#pragma once
// A string held in a fixed array of N bytes: at most N - 1 characters and the terminating zero, no
// heap. Used for short keys and names kept inside records. Its text is never null; a request to hold
// more than N - 1 characters throws os_length_error and leaves the string unchanged.
#include "KyBase/b_s.h"
#include "KyBase/os_exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

template <size_t N>
class quick_string {
    static_assert(N >= 1, "room for the terminator is needed");

public:
    static constexpr size_t kCapacity = N - 1;

    quick_string() noexcept { m_text[0] = '\0'; }
    quick_string(const char* text) : quick_string() { assign(text); }
    quick_string(const char* bytes, size_t count) : quick_string() { assign(bytes, count); }
    explicit quick_string(std::string_view text) : quick_string() { assign(text.data(), text.size()); }
    explicit quick_string(const b_s& text) : quick_string() { assign(text.data(), text.size()); }
    template <size_t M>
    explicit quick_string(const quick_string<M>& other) : quick_string() {
        assign(other.data(), other.size());
    }

    quick_string& operator=(const char* text) { return assign(text); }

    // A null text is the empty text.
    quick_string& assign(const char* text) { return assign(text, text ? std::strlen(text) : 0); }
    quick_string& assign(const char* bytes, size_t count) {
        if (count > kCapacity) ThrowLengthError();
        if (count) std::memmove(m_text, bytes, count);
        m_length = static_cast<uint32_t>(count);
        m_text[count] = '\0';
        return *this;
    }
    // Keeps as many characters of `text` as fit, for keys that the data defines as cut to a length.
    quick_string& assign_cut(const char* text) {
        size_t count = text ? strnlen(text, kCapacity) : 0;
        return assign(text, count);
    }

    quick_string& append(const char* bytes, size_t count) {
        if (count > kCapacity - m_length) ThrowLengthError();
        if (count) std::memmove(m_text + m_length, bytes, count);
        m_length += static_cast<uint32_t>(count);
        m_text[m_length] = '\0';
        return *this;
    }
    quick_string& append(const char* text) { return append(text, text ? std::strlen(text) : 0); }
    quick_string& operator+=(const char* text) { return append(text); }
    quick_string& operator+=(char c) { return append(&c, 1); }

    // Makes the length `count`, padding with `fill`.
    void resize(size_t count, char fill = '\0') {
        if (count > kCapacity) ThrowLengthError();
        if (count > m_length) std::memset(m_text + m_length, fill, count - m_length);
        m_length = static_cast<uint32_t>(count);
        m_text[count] = '\0';
    }
    void clear() noexcept { resize(0); }

    const char* c_str() const noexcept { return m_text; }
    const char* data() const noexcept { return m_text; }
    // Writable characters (capacity() of them); set the length with resize() after writing.
    char* writable() noexcept { return m_text; }
    int32_t length() const noexcept { return static_cast<int32_t>(m_length); }
    size_t size() const noexcept { return m_length; }
    bool empty() const noexcept { return m_length == 0; }
    static constexpr size_t capacity() noexcept { return kCapacity; }
    char operator[](size_t i) const noexcept { return m_text[i]; }
    std::string_view view() const noexcept { return std::string_view(m_text, m_length); }

    // Byte-wise comparison (bytes unsigned, as strcmp), a shorter prefix first.
    int compare(const char* bytes, size_t count) const noexcept {
        size_t common = std::min<size_t>(m_length, count);
        int r = common ? std::memcmp(m_text, bytes, common) : 0;
        if (r) return r;
        return m_length < count ? -1 : (m_length > count ? 1 : 0);
    }
    template <size_t M>
    int compare(const quick_string<M>& other) const noexcept {
        return compare(other.data(), other.size());
    }

    template <size_t M>
    friend bool operator==(const quick_string& a, const quick_string<M>& b) {
        return a.compare(b) == 0;
    }
    friend bool operator==(const quick_string& a, const char* b) {
        return a.compare(b ? b : "", b ? std::strlen(b) : 0) == 0;
    }
    template <size_t M>
    friend bool operator<(const quick_string& a, const quick_string<M>& b) {
        return a.compare(b) < 0;
    }

private:
    char m_text[N];
    uint32_t m_length = 0;
};
