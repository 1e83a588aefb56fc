/*
 * Does the text conversion, range-limited arithmetic and record reading for amounts and
 * percentages. Parsing either fills all five parts or leaves the whole amount invalid, and every
 * arithmetic result passes through Clamp, so it can be stored in 16 bits. The record readers parse
 * into a local first and assign their output last, so a field that is refused leaves the caller's
 * value as it was.
 */
#include "GlobalData/CCurrency.h"

#include "GlobalData/KyDbException.h"
#include "KyBase/KyStrUtil.h"
#include "KyBase/b_s.h"
#include "KyDbf/CDBTable.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

int16_t Clamp(int64_t value) {
    // The 64-bit parameter lets callers pass sums and products that have not been narrowed yet;
    // 9999 fits int16_t, so the cast loses nothing.
    return static_cast<int16_t>(std::clamp<int64_t>(value, 0, CCurrency::kMax));
}

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

bool CCurrency::ParsePart(int16_t& part, const char* text, char letter) {
    part = 0;
    const char* start = std::strchr(text, letter);
    if (!start) return false;
    const char* digits = start + 1;
    // The part runs from its letter to the next colon or the end: in "G0100:R0050" the letter G
    // gives the digits "0100" and the value 100. "G100" fails the length test, as does "G00100".
    const char* end = std::strchr(digits, ':');
    if (!end) end = digits + std::strlen(digits);
    if (end - digits != 4) return false;
    int value = 0;
    for (const char* p = digits; p != end; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
    }
    part = static_cast<int16_t>(value);
    return true;
}

void CCurrency::FromString(const char* text) {
    // Looks at no more than 256 characters, enough to tell that a text is too long without running
    // to its end.
    size_t length = text ? strnlen(text, kMaxTextLength + 1) : 0;
    char buffer[kMaxTextLength + 1];
    bool ok = text && length <= kMaxTextLength;
    if (ok) {
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        for (size_t i = 0; i < length; ++i)
            if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
        // Each call searches the whole buffer for its letter, which is why the parts may come in
        // any order. The chain stops at the first failure, when earlier parts may already be
        // stored; the reset below removes them.
        ok = ParsePart(m_red, buffer, 'R') && ParsePart(m_yellow, buffer, 'Y') &&
             ParsePart(m_orange, buffer, 'E') && ParsePart(m_white, buffer, 'W') &&
             ParsePart(m_gold, buffer, 'G');
    }
    if (!ok) *this = CCurrency();
}

char* CCurrency::ToString(char* buffer) const {
    char text[64];
    // Only parts of 0..9999 print as exactly four digits, which keeps the text at 5 * 5 + 4 = 29
    // characters; an invalid part of 10000 would take five.
    if (!IsValid())
        std::strcpy(text, "INVALID-CURRENCY");
    else
        std::snprintf(text, sizeof text, "%c%04d%c%c%04d%c%c%04d%c%c%04d%c%c%04d", 'G', m_gold, ':', 'R',
                      m_red, ':', 'Y', m_yellow, ':', 'E', m_orange, ':', 'W', m_white);
    StrCopyN(buffer, text, kTextSize);
    return buffer;
}

int16_t* CCurrency::PartOf(int resource) {
    switch (resource) {
    case kGold:
        return &m_gold;
    case kRed:
        return &m_red;
    case kYellow:
        return &m_yellow;
    case kOrange:
        return &m_orange;
    case kWhite:
        return &m_white;
    default:
        return nullptr;
    }
}

int16_t CCurrency::Get(int resource) const {
    // The cast only lets the const method share PartOf; the part is read, not written.
    const int16_t* part = const_cast<CCurrency*>(this)->PartOf(resource);
    return part ? *part : 0;
}

void CCurrency::Set(int resource, int value) {
    // Out-of-range values are stored at the nearest limit: 12000 becomes 9999 and -5 becomes 0.
    // Set therefore cannot make a part invalid.
    if (int16_t* part = PartOf(resource)) *part = Clamp(value);
}

bool CCurrency::IsValid() const {
    for (int16_t p : {m_red, m_yellow, m_orange, m_white, m_gold})
        if (p < 0 || p > kMax) return false;
    return true;
}

bool CCurrency::IsZero() const {
    // A default-constructed amount is not zero, since its parts are 10000; Clear is what makes it
    // zero.
    return !m_red && !m_yellow && !m_orange && !m_white && !m_gold;
}

void CCurrency::Clear() {
    m_red = m_yellow = m_orange = m_white = m_gold = 0;
}

bool CCurrency::IsLess(const CCurrency& other) const {
    // Not an ordering: 100 gold and 100 red are each "less" than the other, so do not sort by it
    // or negate it to mean "greater or equal" in reverse.
    return m_red < other.m_red || m_yellow < other.m_yellow || m_orange < other.m_orange ||
           m_white < other.m_white || m_gold < other.m_gold;
}

CCurrency& CCurrency::operator+=(const CCurrency& o) {
    // The sum is formed as int, so 9999 + 9999 does not wrap before it is cut to 9999. An invalid
    // amount becomes valid here: 10000 + 0 is stored as 9999.
    m_red = Clamp(m_red + o.m_red);
    m_yellow = Clamp(m_yellow + o.m_yellow);
    m_orange = Clamp(m_orange + o.m_orange);
    m_white = Clamp(m_white + o.m_white);
    m_gold = Clamp(m_gold + o.m_gold);
    return *this;
}

CCurrency& CCurrency::operator-=(const CCurrency& o) {
    // A shortfall disappears: 50 - 80 gives 0. Call IsLess first where the amount must cover the
    // cost.
    m_red = Clamp(m_red - o.m_red);
    m_yellow = Clamp(m_yellow - o.m_yellow);
    m_orange = Clamp(m_orange - o.m_orange);
    m_white = Clamp(m_white - o.m_white);
    m_gold = Clamp(m_gold - o.m_gold);
    return *this;
}

CCurrency& CCurrency::operator*=(int factor) {
    for (int16_t* p : {&m_red, &m_yellow, &m_orange, &m_white, &m_gold})
        *p = Clamp(static_cast<int64_t>(*p) * factor);
    return *this;
}

CCurrency& CCurrency::operator/=(int divisor) {
    if (divisor == 0) return *this;
    for (int16_t* p : {&m_red, &m_yellow, &m_orange, &m_white, &m_gold})
        *p = Clamp(static_cast<int64_t>(*p) / divisor); // C++ division truncates toward zero
    return *this;
}

bool operator==(const CCurrency& a, const CCurrency& b) {
    return a.m_red == b.m_red && a.m_yellow == b.m_yellow && a.m_orange == b.m_orange &&
           a.m_white == b.m_white && a.m_gold == b.m_gold;
}

bool CPercent::Set(int32_t value) {
    if (!IsValidValue(value)) return false;
    m_value = value;
    return true;
}

int32_t CPercent::Apply(int32_t a) const {
    // With a = 250 and -10 percent, -2500 / 100 is -25 and the result 225. With a = 7 and 50
    // percent, 350 / 100 truncates to 3 and the result is 10.
    return ClampToInt32(a + static_cast<int64_t>(a) * m_value / 100);
}

int32_t CPercent::Of(int32_t a) const {
    return ClampToInt32(static_cast<int64_t>(a) * m_value / 100);
}

void DbReadCurrency(CCurrency& out, CDBTable& table, const char* field) {
    b_s text;
    if (!table.ReadString(field, text)) ThrowDbFieldReadError(field, table);
    CCurrency amount(text.c_str());
    if (!amount.IsValid()) ThrowDbInvalidFieldValue(text.c_str(), field, table);
    out = amount;
}

void DbReadPercent(CPercent& out, CDBTable& table, const char* field) {
    int32_t value = 0;
    if (!table.ReadInt(field, value)) ThrowDbFieldReadError(field, table);
    // Checked before construction because the CPercent constructor accepts any number.
    if (!CPercent::IsValidValue(value)) ThrowDbInvalidFieldInt(value, field, table);
    out = CPercent(value);
}
