#include "GlobalData/CNorvastID.h"

#include "KyBase/KyStrUtil.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kCategoryLetters[] = "GCSX";
constexpr int kPaddedLength = 10;

struct TypeRow {
    int index;
    const char* code;
};

// The type table in index order.
constexpr std::array<TypeRow, CNorvastID::kTypeCount> MakeTypesByIndex() {
    std::array<TypeRow, CNorvastID::kTypeCount> rows{};
    for (int index = 0; index < CNorvastID::kTypeCount; ++index)
        rows[static_cast<size_t>(index)] = TypeRow{index, kNorvastIdTypeCodes[index]};
    return rows;
}

constexpr std::array<TypeRow, CNorvastID::kTypeCount> kTypesByIndex = MakeTypesByIndex();

// Compares two codes by their first character, then their second, as signed chars.
constexpr int CompareCode(const char* a, const char* b) {
    if (a[0] != b[0]) return static_cast<signed char>(a[0]) < static_cast<signed char>(b[0]) ? -1 : 1;
    if (a[0] == '\0') return 0;
    if (a[1] != b[1]) return static_cast<signed char>(a[1]) < static_cast<signed char>(b[1]) ? -1 : 1;
    return 0;
}

constexpr std::array<TypeRow, CNorvastID::kTypeCount>
SortByCode(std::array<TypeRow, CNorvastID::kTypeCount> rows) {
    std::sort(rows.begin(), rows.end(),
              [](const TypeRow& a, const TypeRow& b) { return CompareCode(a.code, b.code) < 0; });
    return rows;
}

// The same rows ordered by code, for the look-up by code.
constexpr std::array<TypeRow, CNorvastID::kTypeCount> kTypesByCode = SortByCode(kTypesByIndex);

// Copies at most ten characters of a text and fills the rest of the ten with blanks.
void PadText(char (&buffer)[kPaddedLength + 1], const char* text) {
    size_t n = text ? strnlen(text, kPaddedLength) : 0;
    if (n) std::memcpy(buffer, text, n);
    std::memset(buffer + n, ' ', kPaddedLength - n);
    buffer[kPaddedLength] = '\0';
}

int CategoryOfPadded(const char* padded) {
    const char* hit = padded[0] ? std::strchr(kCategoryLetters, padded[0]) : nullptr;
    return hit ? static_cast<int>(hit - kCategoryLetters) : CNorvastID::kBadCategory;
}

bool IsDecimal(char c) {
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit in either case, or -1.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Plain digits, as every written identifier has them, are read at once; whatever else atoi and
// strtol take (blanks, signs, a prefix, a shorter run) goes through them.
int NumberOfPadded(const char* padded) {
    if (IsDecimal(padded[1]) && IsDecimal(padded[2]) && IsDecimal(padded[3])) {
        const int n = (padded[1] - '0') * 100 + (padded[2] - '0') * 10 + (padded[3] - '0');
        return n <= 255 ? n : CNorvastID::kBadNumber;
    }
    char digits[4] = {padded[1], padded[2], padded[3], '\0'};
    int n = std::atoi(digits);
    return n >= 0 && n <= 255 ? n : CNorvastID::kBadNumber;
}

int TypeOfPadded(const char* padded) {
    if (padded[4] == '\0' || padded[5] == '\0') return CNorvastID::kBadType;
    char code[3] = {padded[4], padded[5], '\0'};
    int index = 0;
    return CNorvastID::TypeIndexFromCode(code, index) ? index : CNorvastID::kBadType;
}

int CounterOfPadded(const char* padded) {
    int plain = 0;
    for (int i = 6; i < 10 && plain >= 0; ++i)
        plain = HexValue(padded[i]) < 0 ? -1 : plain * 16 + HexValue(padded[i]);
    if (plain >= 0) return plain;
    char digits[5] = {padded[6], padded[7], padded[8], padded[9], '\0'};
    char* end = nullptr;
    long n = std::strtol(digits, &end, 16);
    if (end != digits + 4 || n < 0 || n > 0xFFFF) return CNorvastID::kBadCounter;
    return static_cast<int>(n);
}

// One part of any text, read the way FromString reads it: padded to ten characters first.
int PartOfText(const char* text, int (*partOfPadded)(const char*)) {
    char padded[kPaddedLength + 1];
    PadText(padded, text);
    return partOfPadded(padded);
}

} // namespace

CNorvastID CNorvastID::FromString(const char* text) {
    char padded[kPaddedLength + 1];
    PadText(padded, text);
    for (int i : {0, 4, 5})
        padded[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(padded[i])));
    int category = CategoryOfPadded(padded);
    int number = NumberOfPadded(padded);
    int type = TypeOfPadded(padded);
    int counter = CounterOfPadded(padded);
    if (category == kBadCategory || number == kBadNumber || type == kBadType || counter == kBadCounter)
        return MakeInvalid();
    return FromParts(category, number, type, counter);
}

CNorvastID CNorvastID::FromParts(int category, int number, int type, int counter) {
    if (category < 0 || category > 3 || number < 0 || number > 255 || counter < 0 || counter > 0xFFFF ||
        !TypeCodeFromIndex(nullptr, type))
        return MakeInvalid();
    CNorvastID id;
    id.m_value = (static_cast<uint32_t>(category) << 30) | (static_cast<uint32_t>(number) << 22) |
                 (static_cast<uint32_t>(type) << 16) | static_cast<uint32_t>(counter);
    return id;
}

CNorvastID CNorvastID::FromPoint(int number, int type, const CKyPoint& point) {
    if (point.x < 0 || point.x > 255 || point.y < 0 || point.y > 255) return MakeInvalid();
    return FromParts(2, number, type, point.y * 256 + point.x);
}

CKyPoint CNorvastID::GetPoint() const {
    int counter = GetCounter();
    return CKyPoint(counter & 0xFF, counter >> 8);
}

char* CNorvastID::ToString(char* buffer) const {
    if (IsInvalid()) {
        StrCopyN(buffer, "INVALID-ID", kTextSize);
        return buffer;
    }
    // The letter, three decimal digits, the type's code and four lower-case hexadecimal digits.
    static constexpr char kHex[] = "0123456789abcdef";
    const int number = GetNumber();
    const int counter = GetCounter();
    const char* code = kNorvastIdTypeCodes[GetType()];
    buffer[0] = kCategoryLetters[GetCategory()];
    buffer[1] = static_cast<char>('0' + number / 100);
    buffer[2] = static_cast<char>('0' + number / 10 % 10);
    buffer[3] = static_cast<char>('0' + number % 10);
    buffer[4] = code[0];
    buffer[5] = code[1];
    for (int i = 0; i < 4; ++i)
        buffer[6 + i] = kHex[(counter >> (12 - 4 * i)) & 0xF];
    buffer[10] = '\0';
    return buffer;
}

b_s CNorvastID::ToString() const {
    char text[kTextSize];
    return b_s(ToString(text));
}

bool CNorvastID::IsValidString(const char* text) {
    return !FromString(text).IsInvalid();
}

bool CNorvastID::PtrEqual(const CNorvastID* a, const CNorvastID* b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

bool CNorvastID::TypeIndexFromCode(const char* code, int& index) {
    if (!code) return false;
    auto it =
        std::lower_bound(kTypesByCode.begin(), kTypesByCode.end(), code,
                         [](const TypeRow& row, const char* c) { return CompareCode(row.code, c) < 0; });
    if (it == kTypesByCode.end() || std::strcmp(it->code, code) != 0) return false;
    index = it->index;
    return true;
}

bool CNorvastID::TypeCodeFromIndex(const char** code, int index) {
    auto it = std::lower_bound(kTypesByIndex.begin(), kTypesByIndex.end(), index,
                               [](const TypeRow& row, int i) { return row.index < i; });
    if (it == kTypesByIndex.end() || it->index != index) return false;
    if (code) *code = it->code;
    return true;
}

bool CNorvastID::ExtractTextPart(char* buffer, const char* text, int part) {
    static constexpr int kOffset[] = {0, 1, 4, 6};
    static constexpr int kLength[] = {1, 3, 2, 4};
    if (part < 0 || part > 3) return false;
    size_t available = text ? strnlen(text, kPaddedLength) : 0;
    size_t offset = static_cast<size_t>(kOffset[part]);
    size_t n = offset < available ? std::min(available - offset, static_cast<size_t>(kLength[part])) : 0;
    if (n) std::memcpy(buffer, text + offset, n);
    buffer[n] = '\0';
    return true;
}

int CNorvastID::ParseCategory(const char* text) {
    return PartOfText(text, CategoryOfPadded);
}

int CNorvastID::ParseNumber(const char* text) {
    return PartOfText(text, NumberOfPadded);
}

int CNorvastID::ParseTypeCode(const char* text) {
    return PartOfText(text, TypeOfPadded);
}

int CNorvastID::ParseCounter(const char* text) {
    return PartOfText(text, CounterOfPadded);
}
