#include "GlobalData/CNorvastID.h"

#include "KyBase/KyStrUtil.h"

#include <algorithm>
#include <array>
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

// Every code is two characters of '0'..'Z'; the direct table of the type index by code (-1 for no
// type) spares the search for each identifier a file or a table names.
constexpr int kCodeSpan = 'Z' - '0' + 1;

constexpr std::array<int8_t, kCodeSpan * kCodeSpan> MakeTypeIndexByCode() {
    std::array<int8_t, kCodeSpan * kCodeSpan> table{};
    for (int8_t& entry : table)
        entry = -1;
    for (const TypeRow& row : kTypesByIndex)
        table[static_cast<size_t>((row.code[0] - '0') * kCodeSpan + (row.code[1] - '0'))] =
            static_cast<int8_t>(row.index);
    return table;
}

constexpr std::array<int8_t, kCodeSpan* kCodeSpan> kTypeIndexByCode = MakeTypeIndexByCode();

// The text of the identifier's top ten bits: the category's letter and the number's three digits.
struct LetterAndNumber {
    char text[4];
};

constexpr std::array<LetterAndNumber, 1024> MakeLetterAndNumber() {
    std::array<LetterAndNumber, 1024> table{};
    for (int category = 0; category < 4; ++category)
        for (int number = 0; number < 256; ++number) {
            char* text = table[static_cast<size_t>(category * 256 + number)].text;
            text[0] = kCategoryLetters[category];
            text[1] = static_cast<char>('0' + number / 100);
            text[2] = static_cast<char>('0' + number / 10 % 10);
            text[3] = static_cast<char>('0' + number % 10);
        }
    return table;
}

constexpr std::array<LetterAndNumber, 1024> kLetterAndNumber = MakeLetterAndNumber();

// A byte's two lower-case hexadecimal digits.
struct HexPair {
    char text[2];
};

constexpr std::array<HexPair, 256> MakeHexPairs() {
    constexpr char kHex[] = "0123456789abcdef";
    std::array<HexPair, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[static_cast<size_t>(byte)].text[0] = kHex[byte >> 4];
        table[static_cast<size_t>(byte)].text[1] = kHex[byte & 0xF];
    }
    return table;
}

constexpr std::array<HexPair, 256> kHexPairs = MakeHexPairs();

// The offset of a code character from '0', or -1 outside '0'..'Z'.
int CodeOffset(char c) {
    return c >= '0' && c <= 'Z' ? c - '0' : -1;
}

// Upper case of the C locale, the only locale the programs run in.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Copies at most ten characters of a text and fills the rest of the ten with blanks.
void PadText(char (&buffer)[kPaddedLength + 1], const char* text) {
    size_t n = text ? strnlen(text, kPaddedLength) : 0;
    if (n) std::memcpy(buffer, text, n);
    std::memset(buffer + n, ' ', kPaddedLength - n);
    buffer[kPaddedLength] = '\0';
}

// The index of a category letter in kCategoryLetters.
int CategoryOfLetter(char letter) {
    switch (letter) {
    case 'G':
        return 0;
    case 'C':
        return 1;
    case 'S':
        return 2;
    case 'X':
        return 3;
    default:
        return CNorvastID::kBadCategory;
    }
}

int CategoryOfPadded(const char* padded) {
    return CategoryOfLetter(padded[0]);
}

bool IsDecimal(char c) {
    return c >= '0' && c <= '9';
}

constexpr std::array<int8_t, 256> MakeHexValues() {
    std::array<int8_t, 256> values{};
    for (int c = 0; c < 256; ++c)
        values[static_cast<size_t>(c)] = static_cast<int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                                             : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                                    : -1);
    return values;
}

constexpr std::array<int8_t, 256> kHexValues = MakeHexValues();

// The value of a hexadecimal digit in either case, or -1.
int HexValue(char c) {
    return kHexValues[static_cast<unsigned char>(c)];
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
    // The form every writer gives (a letter, three decimal digits, a code and four hexadecimal
    // digits) is read in place; each check reads a character only when those before it are there.
    if (text) {
        const int category = CategoryOfLetter(AsciiUpper(text[0]));
        if (category != kBadCategory && IsDecimal(text[1]) && IsDecimal(text[2]) && IsDecimal(text[3])) {
            const int first = CodeOffset(AsciiUpper(text[4]));
            const int second = first < 0 ? -1 : CodeOffset(AsciiUpper(text[5]));
            int counter = 0;
            int i = 6;
            for (; second >= 0 && i < kPaddedLength; ++i) {
                const int digit = HexValue(text[i]);
                if (digit < 0) break;
                counter = counter * 16 + digit;
            }
            if (i == kPaddedLength) {
                const int number = (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
                const int type = kTypeIndexByCode[static_cast<size_t>(first * kCodeSpan + second)];
                if (number > 255 || type < 0) return MakeInvalid();
                return FromParts(category, number, type, counter);
            }
        }
    }
    char padded[kPaddedLength + 1];
    PadText(padded, text);
    for (int i : {0, 4, 5})
        padded[i] = AsciiUpper(padded[i]);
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
        type < 0 || type >= kTypeCount)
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
    // The letter and three decimal digits, the type's code and four lower-case hexadecimal digits,
    // each part copied from a table: saves and streams write this text for every identifier.
    const uint32_t raw = m_value;
    std::memcpy(buffer, kLetterAndNumber[raw >> 22].text, 4);
    std::memcpy(buffer + 4, kNorvastIdTypeCodes[(raw >> 16) & 0x3F], 2);
    std::memcpy(buffer + 6, kHexPairs[(raw >> 8) & 0xFF].text, 2);
    std::memcpy(buffer + 8, kHexPairs[raw & 0xFF].text, 2);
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
    const int first = CodeOffset(code[0]);
    if (first < 0) return false;
    const int second = CodeOffset(code[1]);
    if (second < 0 || code[2] != '\0') return false;
    const int found = kTypeIndexByCode[static_cast<size_t>(first * kCodeSpan + second)];
    if (found < 0) return false;
    index = found;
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
