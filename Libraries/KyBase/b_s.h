#pragma once
// The engine's growable 8-bit string. Bytes are kept as they are (the data's own code page); the
// text is always zero-terminated and never null (an empty string reads as a static empty text).
// Capacity grows in steps of 16 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class b_s {
public:
    // The largest length a string may reach; growing beyond it throws os_length_error.
    static constexpr int32_t kMaxLength = 0x7FFFFFEF;

    b_s() = default;
    b_s(const char* text);
    b_s(const char* bytes, size_t count);
    explicit b_s(std::string_view text) : b_s(text.data(), text.size()) {}
    b_s(const b_s& other);
    b_s(b_s&& other) noexcept;
    ~b_s();

    b_s& operator=(const b_s& other);
    b_s& operator=(b_s&& other) noexcept;
    b_s& operator=(const char* text);

    b_s& assign(const char* bytes, size_t count);
    b_s& append(const char* bytes, size_t count);
    b_s& append(const char* text);
    b_s& append(const b_s& other) { return append(other.data(), other.size()); }
    b_s& operator+=(const b_s& other) { return append(other); }
    b_s& operator+=(const char* text) { return append(text); }
    b_s& operator+=(char c) { return append(&c, 1); }

    // Byte-wise comparison with a byte range: <0, 0, >0 as memcmp, a shorter prefix first.
    int compare(const char* bytes, size_t count) const;
    int compare(const b_s& other) const { return compare(other.data(), other.size()); }

    int32_t length() const { return m_length; }
    size_t size() const { return static_cast<size_t>(m_length); }
    bool empty() const { return m_length == 0; }
    size_t capacity() const { return m_capacity; }
    const char* c_str() const { return m_text ? m_text : ""; }
    const char* data() const { return c_str(); }
    // Writable characters; a string without storage gets one first.
    char* writable();
    char operator[](size_t i) const { return c_str()[i]; }
    std::string_view view() const { return std::string_view(c_str(), size()); }
    std::string str() const { return std::string(c_str(), size()); }

    void clear();
    // Makes the length `count`, padding with `fill`.
    void resize(size_t count, char fill = '\0');
    void reserve(size_t count);

    // The first occurrence of `bytes` at or after `start`: its position, or -1 when absent or when
    // the start lies at or after the end.
    int32_t find(const char* bytes, size_t count, int32_t start = 0) const;
    int32_t find(const char* text, int32_t start = 0) const;
    int32_t find(const b_s& what, int32_t start = 0) const { return find(what.data(), what.size(), start); }
    // Up to `count` characters from `start`; os_out_of_range when the start lies beyond the end.
    b_s substr(int32_t start, int32_t count = kMaxLength) const;
    // Replaces up to `count` characters from `start` by `text`; os_out_of_range when the start lies
    // beyond the end, os_length_error when the result would be longer than kMaxLength.
    b_s& replace(int32_t start, int32_t count, const char* bytes, size_t n);
    b_s& replace(int32_t start, int32_t count, const b_s& text) {
        return replace(start, count, text.data(), text.size());
    }

    friend bool operator==(const b_s& a, const b_s& b) { return a.compare(b) == 0; }
    friend bool operator==(const b_s& a, const char* b);
    friend bool operator<(const b_s& a, const b_s& b) { return a.compare(b) < 0; }
    friend bool operator>(const b_s& a, const b_s& b) { return a.compare(b) > 0; }
    friend bool operator<=(const b_s& a, const b_s& b) { return a.compare(b) <= 0; }
    friend bool operator>=(const b_s& a, const b_s& b) { return a.compare(b) >= 0; }
    friend b_s operator+(const b_s& a, const b_s& b) {
        b_s r(a);
        r += b;
        return r;
    }

private:
    void Grow(size_t length); // ensures room for `length` characters and the terminator

    char* m_text = nullptr;
    int32_t m_length = 0;
    size_t m_capacity = 0;
};
