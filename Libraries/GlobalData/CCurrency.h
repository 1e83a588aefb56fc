#pragma once
// Small value types of the rule data: an amount of the five resources (CCurrency), a percentage
// (CPercent) and a turn number (TurnValue).
#include <cstdint>

class CDBTable;

// An amount of gold and the four kinds of mana. A valid amount has every part in 0..9999; the
// invalid amount (10000 in every part) is what default construction and a text that does not parse
// give. Parts are addressed by the fixed resource numbers of LResourceType.
class CCurrency {
public:
    enum Resource { kGold = 0, kRed = 1, kYellow = 2, kOrange = 3, kWhite = 4 };
    static constexpr int kMax = 9999;
    static constexpr int kInvalidPart = 10000;
    // The text form is 29 characters; its buffer holds 30 with the terminating zero.
    static constexpr int kTextSize = 30;
    // Texts longer than this are refused as the invalid amount.
    static constexpr int kMaxTextLength = 255;

    CCurrency() = default;
    explicit CCurrency(const char* text) { FromString(text); }
    static CCurrency Parse(const char* text) { return CCurrency(text); }

    // Parses "G0000:R0000:Y0000:E0000:W0000" (parts in any order, letters in either case); any
    // error makes the amount invalid.
    void FromString(const char* text);
    // Writes the text form, or "INVALID-CURRENCY", and a zero into kTextSize bytes; returns it.
    char* ToString(char* buffer) const;

    // The part of resource 0..4; 0 for any other number.
    int16_t Get(int resource) const;
    // Clamps the value into 0..9999 and stores it; another resource number changes nothing.
    void Set(int resource, int value);

    bool IsValid() const;
    bool IsZero() const;
    void Clear();
    // True when some part is smaller than the same part of `other`: this amount cannot pay it.
    bool IsLess(const CCurrency& other) const;

    // Part by part, each result clamped into 0..9999 (also for the invalid amount's parts).
    CCurrency& operator+=(const CCurrency& other);
    CCurrency& operator-=(const CCurrency& other);
    CCurrency& operator*=(int factor);
    // The quotient is truncated toward zero. A divisor of 0 leaves the amount unchanged.
    CCurrency& operator/=(int divisor);

    friend bool operator==(const CCurrency& a, const CCurrency& b);
    friend bool operator!=(const CCurrency& a, const CCurrency& b) { return !(a == b); }

private:
    int16_t* PartOf(int resource);
    // One part of the upper-cased text: its letter followed by exactly four digits, then ':' or the end.
    static bool ParsePart(int16_t& part, const char* text, char letter);

    // Declared in this order; the text form writes gold first.
    int16_t m_red = kInvalidPart;
    int16_t m_yellow = kInvalidPart;
    int16_t m_orange = kInvalidPart;
    int16_t m_white = kInvalidPart;
    int16_t m_gold = kInvalidPart;
};

// A percentage; valid values are -100..100. Construction stores a value unchecked; Set checks.
class CPercent {
public:
    constexpr CPercent() = default;
    explicit constexpr CPercent(int32_t value) : m_value(value) {}

    static constexpr bool IsValidValue(int32_t value) { return value >= -100 && value <= 100; }
    constexpr bool IsValid() const { return IsValidValue(m_value); }
    // Stores a valid value and answers true; keeps the old value and answers false otherwise.
    bool Set(int32_t value);
    constexpr int32_t Get() const { return m_value; }
    constexpr bool IsPositive() const { return m_value >= 0; }
    constexpr bool IsNegative() const { return m_value < 0; }

    // a + a * value / 100 and a * value / 100, truncated toward zero. The product is formed in 64
    // bits; a result beyond the 32-bit range is clamped to it.
    int32_t Apply(int32_t a) const;
    int32_t Of(int32_t a) const;

    friend constexpr bool operator==(const CPercent& a, const CPercent& b) { return a.m_value == b.m_value; }

private:
    int32_t m_value = 0;
};

// A turn number: -1 (no turn, the default) or 0..999.
class TurnValue {
public:
    constexpr TurnValue() = default;
    explicit constexpr TurnValue(int32_t value) : m_value(value) {}

    static constexpr bool IsValidTurnValue(int32_t value) {
        return value == -1 || (value >= 0 && value <= 999);
    }
    constexpr bool IsValid() const { return IsValidTurnValue(m_value); }
    constexpr int32_t Get() const { return m_value; }
    void Set(int32_t value) { m_value = value; }

    friend constexpr bool operator==(const TurnValue& a, const TurnValue& b) {
        return a.m_value == b.m_value;
    }

private:
    int32_t m_value = -1;
};

// Readers of global records. A character field holding a valid amount in its text form, and a
// numeric field holding a valid percentage; anything else throws a KyDbException.
void DbReadCurrency(CCurrency& out, CDBTable& table, const char* field);
void DbReadPercent(CPercent& out, CDBTable& table, const char* field);
