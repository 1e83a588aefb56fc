#include "ScenLib/CNorStreamEnvDB.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/OemAnsi.h"
#include "KyBase/KyStrUtil.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "PlatformBase/KyPath.h"
#include "PlatformBase/KyShortCopy.h"
#include "PlatformDbf/KyDbfFile.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/ScenarioText.h"
#include "ScenLib/SixBitCodec.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/ThreadKept.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <exception>
#include <iterator>

namespace {

constexpr const char kDbNoScen[] = "NO_SCEN";
constexpr const char kCountStreamType[] = "COUNTSTREAM";
// The buffer the 6-bit text of a binary field passes through: 255 characters and the zero.
constexpr int32_t kBinaryText = 256;
// The stack buffer of a text written: the width of the widest column and its zero.
constexpr size_t kShortText = 256;
// The buffer a count row's type name is read into.
constexpr int32_t kTypeBuffer = 256;
// The buffer a text row's field name and text are read into: room for more than the 256 characters
// a field may hold.
constexpr int32_t kTextRowBuffer = 260;

const char* DbText(const char* s) {
    return s ? s : "";
}

// Whether a text of `length` characters holds a byte of the code pages' upper halves, the only
// bytes the conversions between them change.
bool HasUpperHalf(const char* text, size_t length) {
    uint64_t bits = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        bits |= word;
    }
    for (; i < length; ++i)
        bits |= static_cast<unsigned char>(text[i]);
    return (bits & 0x8080808080808080ull) != 0;
}

// Whether a checking write's put of a row field passes as the field's put by column would (see
// CNorStreamDB::PutRowByColumn): its column is known and the characters, of the lower half, fit.
// Whether `length` characters fit the field's column, as a put by column checks them.
bool RowLengthFits(const CNorStreamDB::RowField& field, size_t length) {
    return field.column >= 0 && length <= static_cast<size_t>(field.width);
}

bool RowCharsPass(const CNorStreamDB::RowField& field, const char* text, size_t length) {
    return RowLengthFits(field, length) && !HasUpperHalf(text, length);
}

// The characters of `value` before its first zero byte (all of them when it has none), in one pass
// a word at a time; whether they are all of the lower half, as HasUpperHalf would answer. The last
// characters short of a word are read as one word too, unless it would cross into another page.
KY_DBF_READS_WORDS bool LowerHalfBeforeZero(std::string_view value, std::string_view& chars) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    const char* text = value.data();
    uint64_t bits = 0;
    size_t i = 0;
    for (; i + 8 <= value.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        // The lowest byte flagged is the first zero byte (flags above it may be false).
        if (const uint64_t zeros = (word - kOnes) & ~word & kHighBits) {
            const auto before = static_cast<size_t>(std::countr_zero(zeros)) / 8;
            bits |= word & ((uint64_t(1) << (8 * before)) - 1);
            chars = std::string_view(text, i + before);
            return (bits & kHighBits) == 0;
        }
        bits |= word;
    }
    if (i < value.size() && reinterpret_cast<uintptr_t>(text + i) % 4096 <= 4096 - 8) {
        const char* at = text + i;
        asm("" : "+r"(at)); // the compiler is not to reason about the object behind `at`
        uint64_t word;
        std::memcpy(&word, at, sizeof word);
        const uint64_t zeros = (word - kOnes) & ~word & kHighBits;
        const size_t rest = value.size() - i;
        const size_t before = zeros ? std::min(rest, static_cast<size_t>(std::countr_zero(zeros)) / 8) : rest;
        bits |= word & ((uint64_t(1) << (8 * before)) - 1);
        chars = std::string_view(text, i + before);
        return (bits & kHighBits) == 0;
    }
    for (; i < value.size() && text[i] != '\0'; ++i)
        bits |= static_cast<unsigned char>(text[i]);
    chars = std::string_view(text, i);
    return (bits & kHighBits) == 0;
}

// The characters that CNorStreamDB::PutRowString gives to a put by column: a value's characters
// before a zero byte, of the lower half. False for a value it gives to the field's own write.
bool StringRowChars(std::string_view value, std::string_view& chars) {
    return value.size() < static_cast<size_t>(kStreamStringBuffer) && LowerHalfBeforeZero(value, chars);
}

// The characters without their trailing blanks, as a read of the column gives them. Text columns
// are wide and their texts mostly short: the blanks are passed over 32 at a time.
std::string_view WithoutTrailingBlanks(std::string_view chars) {
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    const char* at = chars.data();
    size_t n = chars.size();
    const auto other = [at](size_t from) {
        uint64_t word;
        std::memcpy(&word, at + from, sizeof word);
        return word ^ kBlanks;
    };
    // Most texts are shorter than 32 characters: the rest of their column is compared with blanks
    // at once.
    static constexpr auto kBlankRun = [] {
        std::array<char, 256> blanks{};
        blanks.fill(' ');
        return blanks;
    }();
    if (n > 32 && n - 32 <= kBlankRun.size() && std::memcmp(at + 32, kBlankRun.data(), n - 32) == 0) n = 32;
    for (; n >= 32; n -= 32)
        if ((other(n - 32) | other(n - 24) | other(n - 16) | other(n - 8)) != 0) break;
    for (; n >= 8; n -= 8)
        if (const uint64_t last = other(n - 8); last != 0)
            return std::string_view(at, n - static_cast<size_t>(__builtin_clzll(last) / 8));
    while (n > 0 && at[n - 1] == ' ')
        --n;
    return std::string_view(at, n);
}

// What each character stands for in an identifier's text as every writer gives it, kNoValue for
// a character that cannot stand there: a category letter's number, a type code character's offset
// from '0' (upper-cased), a hexadecimal digit's value; and the type index of each pair of code
// offsets (-1 for none).
struct IdCharTable {
    static constexpr uint8_t kNoValue = 0xFF;
    uint8_t category[256] = {};
    uint8_t code[256] = {};
    uint8_t hex[256] = {};
    int8_t typeByCode[43 * 43] = {};
};

constexpr IdCharTable MakeIdCharTable() {
    IdCharTable t;
    constexpr char kCategories[] = "GCSX";
    for (int c = 0; c < 256; ++c) {
        const int upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        const auto at = static_cast<size_t>(c);
        t.category[at] = t.code[at] = t.hex[at] = IdCharTable::kNoValue;
        for (int k = 0; k < 4; ++k)
            if (upper == kCategories[k]) t.category[at] = static_cast<uint8_t>(k);
        if (upper >= '0' && upper <= 'Z') t.code[at] = static_cast<uint8_t>(upper - '0');
        if (c >= '0' && c <= '9') t.hex[at] = static_cast<uint8_t>(c - '0');
        if (upper >= 'A' && upper <= 'F') t.hex[at] = static_cast<uint8_t>(upper - 'A' + 10);
    }
    for (int8_t& type : t.typeByCode)
        type = -1;
    for (int index = 0; index < CNorvastID::kTypeCount; ++index) {
        const char* code = kNorvastIdTypeCodes[index];
        t.typeByCode[(code[0] - '0') * 43 + (code[1] - '0')] = static_cast<int8_t>(index);
    }
    return t;
}

constexpr IdCharTable kIdChars = MakeIdCharTable();

// The text of an identifier that is not the invalid one and whose type has a code: ten characters
// of the lower half (a category letter, three digits, the type's two code characters of '0'..'Z',
// four hexadecimal digits), with the zero after them.
constexpr size_t kIdTextLength = CNorvastID::kTextSize - 1;
static_assert([] {
    for (const auto& code : kNorvastIdTypeCodes)
        if (code[0] < '0' || code[0] > 'Z' || code[1] < '0' || code[1] > 'Z' || code[2] != '\0') return false;
    return true;
}());
static_assert(CNorvastID::kTextSize <= CNorStreamDBLog::kSlack);

// The text CNorvastID::ToString gives such an identifier, without the zero: the category's letter
// and the number's three digits, the type's code, four lower-case hexadecimal digits, each part
// from a table. A save puts an identifier for nearly every object and list entry.
struct IdTextTable {
    char letterAndNumber[1024][4] = {};
    char hexPairs[256][2] = {};
};

constexpr IdTextTable MakeIdTextTable() {
    IdTextTable t;
    constexpr char kCategories[] = "GCSX";
    constexpr char kHex[] = "0123456789abcdef";
    for (int category = 0; category < 4; ++category)
        for (int number = 0; number < 256; ++number) {
            char* text = t.letterAndNumber[category * 256 + number];
            text[0] = kCategories[category];
            text[1] = static_cast<char>('0' + number / 100);
            text[2] = static_cast<char>('0' + number / 10 % 10);
            text[3] = static_cast<char>('0' + number % 10);
        }
    for (int byte = 0; byte < 256; ++byte) {
        t.hexPairs[byte][0] = kHex[byte >> 4];
        t.hexPairs[byte][1] = kHex[byte & 0xF];
    }
    return t;
}

constexpr IdTextTable kIdText = MakeIdTextTable();

// The ten characters, from `at`, of an identifier that is not the invalid one and whose type has
// a code.
[[gnu::always_inline]] inline void WriteIdText(const CNorvastID& id, char* at) {
    const uint32_t raw = id.GetRaw();
    std::memcpy(at, kIdText.letterAndNumber[raw >> 22], 4);
    std::memcpy(at + 4, kNorvastIdTypeCodes[(raw >> 16) & 0x3F], 2);
    std::memcpy(at + 6, kIdText.hexPairs[(raw >> 8) & 0xFF], 2);
    std::memcpy(at + 8, kIdText.hexPairs[raw & 0xFF], 2);
}

// The decimal digits of `value`, as std::to_chars writes them, into a buffer of kSlack bytes; their
// count. Most numbers streamed are below 100.
constexpr size_t kDigitsBuffer = CNorStreamDBLog::kSlack;
[[gnu::always_inline]] inline size_t DecimalDigits(int32_t value, char (&digits)[kDigitsBuffer]) {
    const auto small = static_cast<uint32_t>(value);
    if (small < 10) {
        digits[0] = static_cast<char>('0' + small);
        return 1;
    }
    if (small < 100) {
        digits[0] = static_cast<char>('0' + small / 10);
        digits[1] = static_cast<char>('0' + small % 10);
        return 2;
    }
    return static_cast<size_t>(std::to_chars(digits, digits + kDigitsBuffer, value).ptr - digits);
}

// The text CNorvastID::ToString gives an identifier that is not the invalid one, without the zero:
// from the tables when its type has a code (a close writes one per text and count row).
[[gnu::always_inline]] inline std::string_view IdChars(const CNorvastID& id,
                                                       char (&text)[CNorvastID::kTextSize]) {
    if (id.GetType() < CNorvastID::kTypeCount) [[likely]] {
        WriteIdText(id, text);
        return std::string_view(text, kIdTextLength);
    }
    return std::string_view(text, std::strlen(id.ToString(text)));
}

[[gnu::always_inline]] inline bool RowIdPasses(const CNorStreamDB::RowField& field, const CNorvastID& id) {
    if (id.IsInvalid()) return false;
    // The text of a type with a code is ten characters of the lower half: only its length is put
    // to the check.
    if (id.GetType() < CNorvastID::kTypeCount) [[likely]]
        return RowLengthFits(field, kIdTextLength);
    char text[CNorvastID::kTextSize];
    const std::string_view chars = IdChars(id, text);
    return RowCharsPass(field, chars.data(), chars.size());
}

// The characters that CNorStreamDB::PutRowId gives to a put by column: the identifier's text, of
// the lower half. False for an identifier it gives to the field's own write.
[[gnu::always_inline]] inline bool IdRowChars(const CNorvastID& id, char (&text)[CNorvastID::kTextSize],
                                              std::string_view& chars) {
    if (id.IsInvalid()) return false;
    chars = IdChars(id, text);
    return id.GetType() < CNorvastID::kTypeCount || !HasUpperHalf(chars.data(), chars.size());
}

bool RowIntPasses(const CNorStreamDB::RowField& field, int32_t value) {
    char digits[kDigitsBuffer];
    return RowLengthFits(field, DecimalDigits(value, digits));
}

// The identifier of a text of exactly ten characters, as CNorvastID::FromString reads the same
// characters followed by a zero: the form every writer gives (a category letter, three decimal
// digits, a type code and four hexadecimal digits) at once, any other text through FromString.
CNorvastID IdOfTenChars(const char* text) {
    const auto* c = reinterpret_cast<const unsigned char*>(text);
    const unsigned category = kIdChars.category[c[0]];
    const unsigned first = kIdChars.code[c[4]], second = kIdChars.code[c[5]];
    const unsigned h0 = kIdChars.hex[c[6]], h1 = kIdChars.hex[c[7]], h2 = kIdChars.hex[c[8]],
                   h3 = kIdChars.hex[c[9]];
    const unsigned d0 = c[1] - unsigned('0'), d1 = c[2] - unsigned('0'), d2 = c[3] - unsigned('0');
    // Every value that stands is below kNoValue's top bit; a digit's is at most 9.
    if (((category | first | second | h0 | h1 | h2 | h3) & 0x80) != 0 || (d0 > 9) | (d1 > 9) | (d2 > 9))
        [[unlikely]] {
        char zeroEnded[CNorvastID::kTextSize];
        std::memcpy(zeroEnded, text, 10);
        zeroEnded[10] = '\0';
        return CNorvastID::FromString(zeroEnded);
    }
    const unsigned number = d0 * 100 + d1 * 10 + d2;
    const int type = kIdChars.typeByCode[first * 43 + second];
    if (number > 255 || type < 0) return CNorvastID::MakeInvalid();
    return CNorvastID::FromRaw(category << 30 | number << 22 | unsigned(type) << 16 | h0 << 12 | h1 << 8 |
                               h2 << 4 | h3);
}

// Key-row lists of closed transfers, emptied, kept by the thread for its next transfer: a transfer
// groups the rows of a few dozen tables and frees their lists when it closes. Only so many are
// kept, and only lists whose room a small table's rows fit.
struct SpareKeyRows {
    static constexpr size_t kKept = 128;
    static constexpr size_t kRows = 1024;
    static constexpr size_t kGroups = 256;
    static constexpr size_t kTextChars = 4096;
    std::vector<std::unique_ptr<CNorStreamTableDB::KeyRows>> kept;
};
std::unique_ptr<CNorStreamTableDB::KeyRows> TakeKeyRows() {
    SpareKeyRows* spares = ThreadKept<SpareKeyRows>();
    if (!spares || spares->kept.empty()) return std::make_unique<CNorStreamTableDB::KeyRows>();
    std::unique_ptr<CNorStreamTableDB::KeyRows> rows = std::move(spares->kept.back());
    spares->kept.pop_back();
    return rows;
}

// Frees the list, or empties it into the thread's pool.
void GiveKeyRows(std::unique_ptr<CNorStreamTableDB::KeyRows> rows) {
    SpareKeyRows* spares = ThreadKept<SpareKeyRows>();
    if (!rows || !spares || spares->kept.size() == SpareKeyRows::kKept ||
        rows->rows.capacity() > SpareKeyRows::kRows || rows->list.capacity() > SpareKeyRows::kGroups ||
        rows->slots.capacity() > 4 * SpareKeyRows::kGroups ||
        rows->texts.capacity() > SpareKeyRows::kTextChars)
        return;
    rows->names.clear();
    rows->list.clear();
    rows->slots.clear();
    rows->texts.clear();
    rows->rows.clear();
    rows->order.clear();
    rows->orderAt = 0;
    rows->indexed = true;
    spares->kept.push_back(std::move(rows));
}

} // namespace

// ---- CNorStreamDBLog ----

void CNorStreamDBLog::Grow(size_t more) {
    const size_t capacity = std::max<size_t>(4096, std::max(m_capacity * 2, m_size + more));
    auto data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (m_size) std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}

void CNorStreamDBLog::Reserve(const Sizes& sizes) {
    if (m_capacity < sizes.bytes + kSlack) Grow(sizes.bytes + kSlack - m_size);
    opened.reserve(sizes.opened);
    texts.reserve(sizes.texts);
    textChars.reserve(sizes.textChars);
    counts.reserve(sizes.counts);
    heads.reserve(sizes.heads);
}

// ---- CNorStreamDB ----

void CNorStreamDB::operator delete(void* room) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(room, sizeof(CNorStreamDB));
#else
    (void)room;
#endif
}

CNorStreamDB::CNorStreamDB(const CDBTable& table, CNorStreamEnvDB* env, const CStreamKeys& keys)
    : m_table(table), m_handle(&m_table), m_env(env), m_reading(env->IsReading()),
      m_checking(env->IsChecking()), m_keys(keys) {}

CNorStreamDB::CNorStreamDB(CNorStreamCheckTableDB* checkTable, CNorStreamEnvDB* env, const CStreamKeys& keys)
    : m_handle(&checkTable->handle), m_env(env), m_reading(env->IsReading()), m_checking(env->IsChecking()),
      m_keys(keys), m_checkTable(checkTable) {}

CNorStreamDB::CNorStreamDB(CNorStreamTableDB& table, const uint32_t* rows, size_t count, CNorStreamEnvDB* env,
                           const CStreamKeys& keys)
    : m_shared(&table), m_handle(&table.handle), m_rows(rows), m_rowCount(count), m_env(env),
      m_reading(env->IsReading()), m_checking(env->IsChecking()), m_keys(keys) {}

const char* CNorStreamDB::KeyName(size_t index) {
    const size_t count = static_cast<size_t>(m_keys.GetCount());
    if (!m_keyNamesFound) {
        for (size_t i = 0; i < count; ++i) {
            const char* name = m_env->FieldName(m_keys.GetKey(static_cast<int32_t>(i))->name.c_str());
            if (i < kKeptKeys)
                m_keyNamesKept[i] = name;
            else
                m_keyNames.push_back(name);
        }
        m_keyNamesFound = true;
    }
    return index < kKeptKeys ? m_keyNamesKept[index] : m_keyNames[index - kKeptKeys];
}

void CNorStreamDB::SetHeadColumns(const int32_t* columns) {
    const size_t count = 1 + static_cast<size_t>(m_keys.GetCount());
    if (count <= std::size(m_headKept))
        std::copy(columns, columns + count, m_headKept);
    else
        m_headMore.assign(columns, columns + count);
    for (size_t i = 0; i + 1 < count && i < kKeptKeys; ++i)
        m_headValues[i] = m_keys.GetKey(static_cast<int32_t>(i))->value.view();
    m_hasHeadColumns = true;
    MakeHeadImage();
}

void CNorStreamDB::MakeHeadShape(CNorStreamTableDB::HeadShape& shape, const CNorStreamTableDB& table,
                                 const int32_t* columns, size_t count, std::string_view scenario) {
    shape.columns.assign(columns, columns + count);
    shape.usable = false;
    shape.keys.clear();
    size_t used = 0, pieces = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto column = static_cast<size_t>(columns[i]);
        if (column >= table.columnCount) return;
        const ky::DbfField& field = table.columns[column];
        const auto width = static_cast<size_t>(field.width);
        if (used + width > sizeof shape.image || field.offset > UINT16_MAX) return;
        if (i == 0) {
            if (scenario.size() > width) return;
            ky::DbfTable::LayChars(shape.image + used, width, scenario, false);
        } else {
            shape.keys.emplace_back(static_cast<uint16_t>(used), static_cast<uint16_t>(width));
        }
        used += width;
        CNorStreamTableDB::HeadShape::Piece* last = pieces ? &shape.pieces[pieces - 1] : nullptr;
        if (last && last->offset + last->length == field.offset) {
            last->length = static_cast<uint16_t>(last->length + width);
        } else {
            if (pieces == std::size(shape.pieces)) return;
            shape.pieces[pieces++] = {static_cast<uint16_t>(field.offset), static_cast<uint16_t>(width)};
        }
    }
    shape.usable = true;
    shape.used = used;
    shape.pieceCount = static_cast<uint8_t>(pieces);
}

void CNorStreamDB::MakeHeadImage() {
    m_headPieceCount = 0;
    if (!m_shared) return;
    const int32_t* columns = HeadColumns();
    const size_t keyCount = static_cast<size_t>(m_keys.GetCount());
    CNorStreamTableDB::HeadShape& shape = m_shared->head;
    if (shape.columns.size() != keyCount + 1 ||
        !std::equal(columns, columns + keyCount + 1, shape.columns.begin()))
        MakeHeadShape(shape, *m_shared, columns, keyCount + 1, m_env->ScenarioTextView());
    if (!shape.usable) return;
    const auto value = [this](size_t key) {
        return key < kKeptKeys ? m_headValues[key] : m_keys.GetKey(static_cast<int32_t>(key))->value.view();
    };
    for (size_t i = 0; i < keyCount; ++i)
        if (value(i).size() > shape.keys[i].second) return;
    std::memcpy(m_headImage, shape.image, shape.used);
    for (size_t i = 0; i < keyCount; ++i)
        ky::DbfTable::LayChars(m_headImage + shape.keys[i].first, shape.keys[i].second, value(i), false);
    std::copy(shape.pieces, shape.pieces + shape.pieceCount, m_headPieces);
    m_headPieceCount = shape.pieceCount;
}

CNorStreamDB::~CNorStreamDB() {
    if (m_shared) {
        if (m_env->IsDeletingUnusedRows()) DeleteUnusedRows();
        return;
    }
    // A record a failure left open goes to the file now: the table's handle stays cached while any
    // user of the tables lives, and written back later it would overwrite a later save of the row.
    // A checking write changed nothing in it, and does not move.
    if (m_inRecord && m_env->IsWriting() && !m_env->IsChecking()) {
        m_table.EndEdit();
        m_table.Next();
    }
    if (m_env->IsDeletingUnusedRows()) DeleteUnusedRows();
}

// Stops at the first failure: the rows left over are never read, since every read is counted.
void CNorStreamDB::DeleteUnusedRows() {
    if (m_shared) {
        CDBTable& table = m_shared->handle;
        m_shared->at = nullptr;
        for (size_t i = m_next; i < m_rowCount; ++i) {
            if (!table.Go(m_rows[i]) || !table.BeginEdit() || !table.Delete() || !table.EndEdit()) return;
        }
        return;
    }
    while (!m_table.Eof()) {
        if (!m_table.BeginEdit() || !m_table.Delete() || !m_table.EndEdit() || !m_table.Next()) return;
    }
}

INorvastStreamEnv* CNorStreamDB::GetEnv() const {
    return m_env;
}

const char* CNorStreamDB::GetErrors() const {
    return m_env->GetErrors();
}

b_s CNorStreamDB::GetFilter() const {
    return CNorStreamEnvDB::BuildFilter(m_env->GetScenarioId(), m_keys);
}

void CNorStreamDB::AddError(const char* text) {
    const CDBTable& handle = GetTable();
    const char* table = handle.IsOpen() ? handle.GetName() : "Unknown table";
    m_env->AddError(ScenarioFormat("StreamDB: %s \nTable: '%s' \nQuery: '%s'", DbText(text), DbText(table),
                                   m_keys.ToText().c_str())
                        .c_str());
}

void CNorStreamDB::ThrowFieldError(const char* name) const {
    ThrowScenarioFieldError(name, GetTable().GetErrorText());
}

void CNorStreamDB::ThrowTableError() const {
    ThrowScenarioError(GetTable().GetErrorText());
}

bool CNorStreamCheckTableDB::Column::NamesNearPageEnd(const char* text) const {
    uint64_t words[2];
    return StreamNameWords(text, words) && words[0] == name[0] && words[1] == name[1];
}

CNorStreamDBLog* CNorStreamDB::Log() const {
    return m_env->GetLog();
}

[[gnu::always_inline]] inline bool CNorStreamDB::LearnedPut(const char* name, char type, size_t length,
                                                            bool right, char*& room) {
    int32_t column = LearnedColumn(m_put, name, type, length);
    if (column < 0) [[unlikely]] {
        column = NamedColumn(LearnedPuts(), m_put, name, type, length);
        if (column < 0) return false;
    }
    ++m_put;
    CNorStreamDBLog* log = Log();
    room = log ? log->PutRoom(m_logIndex, column, length, right) : nullptr;
    return true;
}

[[gnu::always_inline]] inline char* CNorStreamDB::QuickPut(const char* name, char type, size_t length,
                                                           bool right) {
    const int32_t column = LearnedColumn(m_put, name, type, length, true);
    if (column < 0) return nullptr;
    // A column is learned only when the log can name it (CheckColumnOfTable).
    if (column > 0xFFFF) __builtin_unreachable();
    CNorStreamDBLog* log = Log();
    if (!log) return nullptr;
    char* room = log->PutRoomAsItStands(m_logIndex, column, length, right);
    if (room) ++m_put;
    return room;
}

namespace {

// Per number below 1000: its digits as std::to_chars writes them, the first in the lowest byte,
// and their count in the highest byte.
constexpr auto kSmallDigits = [] {
    std::array<uint32_t, 1000> table{};
    for (uint32_t n = 0; n < table.size(); ++n) {
        if (n < 10)
            table[n] = ('0' + n) | 1u << 24;
        else if (n < 100)
            table[n] = ('0' + n / 10) | ('0' + n % 10) << 8 | 2u << 24;
        else
            table[n] = ('0' + n / 100) | ('0' + n / 10 % 10) << 8 | ('0' + n % 10) << 16 | 3u << 24;
    }
    return table;
}();

} // namespace

[[gnu::always_inline]] inline bool CNorStreamDB::QuickPutInt(const char* name, int32_t value) {
    const auto small = static_cast<uint32_t>(value);
    if (small >= kSmallDigits.size()) return false;
    const uint64_t digits = kSmallDigits[small] & 0xFFFFFF;
    const size_t length = kSmallDigits[small] >> 24;
    char* room = QuickPut(name, 'N', length, true);
    if (!room) return false;
    static_assert(sizeof digits <= CNorStreamDBLog::kSlack);
    std::memcpy(room, &digits, sizeof digits);
    return true;
}

int32_t CNorStreamDB::NamedColumn(std::span<CNorStreamCheckTableDB::Column> learned, size_t slot,
                                  const char* name, char type, size_t length) {
    uint64_t words[2];
    if (!m_checkTable || !StreamNameWords(name, words)) return -1;
    const CNorStreamCheckTableDB::Column& c =
        m_checkTable->named[StreamNameSlot(words, CNorStreamCheckTableDB::kNamedBits)];
    // A free entry has no type.
    if (c.type != type || (type != 'L' && length > static_cast<size_t>(c.width)) || c.name[0] != words[0] ||
        c.name[1] != words[1])
        return -1;
    if (slot < learned.size()) learned[slot] = c;
    return c.number;
}

int32_t CNorStreamDB::CheckColumnOfTable(std::span<CNorStreamCheckTableDB::Column> learned, size_t slot,
                                         const char* name, char type, const char* chars, size_t length,
                                         int32_t value) {
    // A name learned at another place passes the same check.
    if (const int32_t column = NamedColumn(learned, slot, name, type, length); column >= 0) return column;
    uint64_t words[2];
    const bool named = m_checkTable && StreamNameWords(name, words);
    CDBTable& table = RecordTable();
    int column = -1;
    const bool passed = type == 'C'   ? table.CanWriteString(name, chars, column)
                        : type == 'N' ? table.CanWriteInt(name, value, column)
                                      : table.CanWriteBool(name, column);
    if (!passed) ThrowFieldError(name);
    char columnType = 0;
    int width = 0;
    // Only a column the log can name is learned (see QuickPut).
    if (named && column >= 0 && column <= 0xFFFF && table.ColumnShape(column, columnType, width)) {
        CNorStreamCheckTableDB::Column c{{words[0], words[1]}, {0, 0}, column, width, columnType};
        // The name has at most 15 characters; the mask takes the zero after them too.
        const size_t nameLength = strnlen(name, 16);
        for (size_t k = 0; k <= nameLength; ++k)
            c.mask[k / 8] |= uint64_t(0xFF) << (8 * (k % 8));
        m_checkTable->named[StreamNameSlot(words, CNorStreamCheckTableDB::kNamedBits)] = c;
        if (slot < learned.size()) learned[slot] = c;
    }
    return column;
}

// A checking write's log takes each put that passes, with the characters the write stores: the
// text as it stands, a number's digits, T or F.
void CNorStreamDB::PutString(const char* name, const char* text, size_t length) {
    if (!m_checking) {
        if (!RecordTable().WriteString(name, text)) ThrowFieldError(name);
        return;
    }
    const int32_t column = CheckColumn(LearnedPuts(), m_put++, name, 'C', text, length, 0);
    if (CNorStreamDBLog* log = Log()) log->Put(m_logIndex, column, std::string_view(text, length), false);
}

void CNorStreamDB::PutInt(const char* name, int32_t value) {
    if (!m_checking) {
        if (!RecordTable().WriteInt(name, value)) ThrowFieldError(name);
        return;
    }
    char digits[kDigitsBuffer];
    const size_t length = DecimalDigits(value, digits);
    // The digits are copied as one block of the buffer's size: the log has that room past them.
    if (char* room; LearnedPut(name, 'N', length, true, room)) {
        if (room) std::memcpy(room, digits, sizeof digits);
        return;
    }
    const int32_t column = CheckColumn(LearnedPuts(), m_put++, name, 'N', digits, length, value);
    // The digits are copied as one block of the buffer's size: the log has that room past them.
    if (CNorStreamDBLog* log = Log())
        if (char* at = log->PutRoom(m_logIndex, column, length, true)) std::memcpy(at, digits, sizeof digits);
}

void CNorStreamDB::PutBool(const char* name, bool value) {
    if (!m_checking) {
        if (!RecordTable().WriteBool(name, value)) ThrowFieldError(name);
        return;
    }
    const char* letter = value ? "T" : "F";
    if (char* room; LearnedPut(name, 'L', 1, false, room)) {
        if (room) *room = *letter;
        return;
    }
    const int32_t column = CheckColumn(LearnedPuts(), m_put++, name, 'L', letter, 1, 0);
    if (CNorStreamDBLog* log = Log())
        if (char* at = log->PutRoom(m_logIndex, column, 1, false)) *at = *letter;
}

void CNorStreamDB::PutLoggedByTable(int32_t column, std::string_view text, bool right) {
    CDBTable& table = RecordTable();
    if (!table.WriteRaw(column, text, right)) ThrowFieldError(table.ColumnName(column));
}

bool CNorStreamDB::PutRowByColumn(const RowField& field, std::string_view text, bool right) {
    if (field.column < 0 || text.size() > static_cast<size_t>(field.width)) return false;
    // A checking write's check of a value that fits the column passes; its handle stays in edit mode.
    if (m_env->IsChecking()) {
        ++m_put;
        return true;
    }
    // Into the record in place when the handle stands on it; a failure goes by name, which gives
    // its error.
    if (m_inRecord && LayInPlace(field.column, text, right)) return true;
    return RecordTable().WriteRaw(field.column, text, right);
}

bool CNorStreamDB::ChecksOnlyPuts() const {
    return m_env->IsChecking() && !m_shared && m_headChecked && !m_inRecord;
}

void CNorStreamDB::LearnRowField(RowField& field, char type) {
    CDBTable& table = Handle();
    if (field.column >= 0 || !table.ReadsInPlace()) return;
    const int column = table.ReadColumn(field.name);
    char columnType = 0;
    int width = 0;
    if (column >= 0 && table.ColumnShape(column, columnType, width) && columnType == type) {
        field.column = column;
        field.width = width;
    }
}

void CNorStreamDB::PutRowChars(RowField& field, const char* text, size_t length) {
    if (PutRowByColumn(field, std::string_view(text, length), false)) return;
    PutString(field.name, text, length);
    LearnRowField(field, 'C');
}

void CNorStreamDB::PutRowId(RowField& field, const CNorvastID& id) {
    char written[CNorvastID::kTextSize];
    if (!id.IsInvalid()) {
        const size_t length = std::strlen(id.ToString(written));
        if (!HasUpperHalf(written, length)) return PutRowChars(field, written, length);
    }
    CNorvastID copy = id;
    CNorStreamDB::StreamId(field.name, &copy);
}

void CNorStreamDB::PutRowString(RowField& field, b_s& value) {
    // What the copy into StreamString's buffer gives: the characters before a zero byte.
    if (value.size() < static_cast<size_t>(kStreamStringBuffer)) {
        const size_t length = strnlen(value.c_str(), value.size());
        if (!HasUpperHalf(value.c_str(), length)) return PutRowChars(field, value.c_str(), length);
    }
    ::StreamString(*this, field.name, &value);
}

void CNorStreamDB::PutRowInt(RowField& field, int32_t value) {
    char digits[16];
    const auto length =
        static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (PutRowByColumn(field, std::string_view(digits, length), true)) return;
    PutInt(field.name, value);
    LearnRowField(field, 'N');
}

void CNorStreamDB::StandOnRow() {
    CDBTable& table = m_shared->handle;
    m_shared->at = this;
    m_edit = nullptr;
    if (m_inRecord) {
        if (!table.Go(m_row) || (IsWriting() && !table.BeginEdit())) ThrowTableError();
    } else if (m_next < m_rowCount) {
        if (!table.Go(m_rows[m_next])) ThrowTableError();
    } else {
        // Out of edit mode, so that nothing of another stream's record is written through this one.
        table.EndEdit();
    }
}

void CNorStreamDB::BegSharedRecord() {
    CDBTable& table = m_shared->handle;
    // The row goes to this stream before anything can fail, so that no other stream's record is
    // written through it.
    m_shared->at = this;
    m_edit = nullptr;
    if (m_next < m_rowCount) {
        m_row = m_rows[m_next];
        if (IsReading()) {
            if (!table.Go(m_row)) ThrowTableError();
            return;
        }
        // The move and the edit mode in one call, which also takes the record that the head image
        // is laid into.
        if (!table.GoEdit(m_row, m_headPieceCount > 0 ? &m_edit : nullptr)) ThrowTableError();
    } else if (IsReading()) {
        ThrowScenarioError("Error reading past end of file");
    } else {
        // Past the scenario's rows with these keys: a new row at the end.
        if (!table.AppendBlank()) ThrowTableError();
        m_row = table.RecordNumber();
        if (!table.BeginEdit()) ThrowTableError();
    }
    // A replaying write's head as its one image (see PutHead), without the call.
    if (m_headPieceCount > 0 && (m_edit || (m_edit = table.EditRecord()))) {
        const uint8_t* image = m_headImage;
        for (size_t i = 0; i < m_headPieceCount; ++i) {
            ky::CopyBytes(m_edit + m_headPieces[i].offset, image, m_headPieces[i].length);
            image += m_headPieces[i].length;
        }
        return;
    }
    PutHead();
}

void CNorStreamDB::PutHead() {
    if (m_hasHeadColumns) {
        // The whole head at once, where LayInPlace would lay each of its columns.
        if (m_headPieceCount > 0 && m_shared->at == this && (m_edit || (m_edit = Handle().EditRecord()))) {
            const uint8_t* image = m_headImage;
            for (size_t i = 0; i < m_headPieceCount; ++i) {
                ky::CopyBytes(m_edit + m_headPieces[i].offset, image, m_headPieces[i].length);
                image += m_headPieces[i].length;
            }
            return;
        }
        CDBTable& table = Handle();
        const int32_t* columns = HeadColumns();
        const std::string_view scenario = m_env->ScenarioTextView();
        if (!LayInPlace(columns[0], scenario, false) && !table.WriteRaw(columns[0], scenario, false))
            ThrowFieldError(kDbNoScen);
        for (int32_t i = 0; i < m_keys.GetCount(); ++i) {
            const size_t at = static_cast<size_t>(i);
            const std::string_view value = at < kKeptKeys ? m_headValues[at] : m_keys.GetKey(i)->value.view();
            if (!LayInPlace(columns[at + 1], value, false) && !table.WriteRaw(columns[at + 1], value, false))
                ThrowFieldError(KeyName(at));
        }
        return;
    }
    if (!m_env->IsChecking()) {
        const char* scenario = m_env->GetScenarioText();
        PutString(kDbNoScen, scenario, std::strlen(scenario));
        for (int32_t i = 0; i < m_keys.GetCount(); ++i) {
            const auto& value = m_keys.GetKey(i)->value;
            PutString(KeyName(static_cast<size_t>(i)), value.c_str(), value.size());
        }
        return;
    }
    if (m_headChecked || TakeLastHead()) return;
    // The checks of the first record answer for every record: the texts and the columns are the
    // same, and the checking handle stays in edit mode.
    const size_t count = static_cast<size_t>(m_keys.GetCount());
    int32_t columns[1 + 8];
    std::vector<int32_t> more;
    int32_t* found = columns;
    if (count + 1 > std::size(columns)) {
        more.resize(count + 1);
        found = more.data();
    }
    std::span<CNorStreamCheckTableDB::Column> learned;
    if (m_checkTable) learned = m_checkTable->head;
    const char* scenario = m_env->GetScenarioText();
    found[0] = CheckColumn(learned, 0, kDbNoScen, 'C', scenario, std::strlen(scenario), 0);
    for (size_t i = 0; i < count; ++i) {
        const auto* key = m_keys.GetKey(static_cast<int32_t>(i));
        const auto& value = key->value;
        // A learned place compares the name's characters: the key's own copy serves. The table's
        // check takes the environment's copy, by whose address the table remembers its look-ups.
        int32_t column = -1;
        if (i + 1 < learned.size()) {
            const CNorStreamCheckTableDB::Column& c = learned[i + 1];
            if (c.type == 'C' && value.size() <= static_cast<size_t>(c.width) && c.Names(key->name.c_str()))
                column = c.number;
        }
        found[i + 1] =
            column >= 0 ? column
                        : CheckColumnOfTable(learned, i + 1, KeyName(i), 'C', value.c_str(), value.size(), 0);
    }
    m_headChecked = true;
    LearnLastHead(found);
    if (!m_log) return;
    CNorStreamDBLog::Opened& opened = m_log->opened[m_logIndex];
    opened.head = static_cast<uint32_t>(m_log->heads.size());
    for (size_t i = 0; i <= count; ++i) {
        if (found[i] < 0) m_log->complete = false;
        m_log->heads.push_back(found[i]);
    }
    if (m_checkTable && m_checkTable->lastHead.keyCount == count) {
        m_checkTable->lastHead.log = m_log;
        m_checkTable->lastHead.logAt = opened.head;
    }
}

bool CNorStreamDB::TakeLastHead() {
    if (!m_checkTable) return false;
    CNorStreamCheckTableDB::LastHead& last = m_checkTable->lastHead;
    const auto count = static_cast<uint32_t>(m_keys.GetCount());
    if (count != last.keyCount) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const CStreamKey& key = *m_keys.GetKey(static_cast<int32_t>(i));
        // The check passes exactly when the column has the name and the characters fit.
        if (key.name.Word(0) != last.names[i][0] || key.name.Word(1) != last.names[i][1] ||
            key.value.size() > static_cast<size_t>(last.widths[i]))
            return false;
    }
    m_headChecked = true;
    if (!m_log) return true;
    // The log's heads hold these columns once.
    if (last.log != m_log) {
        last.log = m_log;
        last.logAt = static_cast<uint32_t>(m_log->heads.size());
        m_log->heads.insert(m_log->heads.end(), last.columns, last.columns + 1 + count);
    }
    m_log->opened[m_logIndex].head = last.logAt;
    return true;
}

void CNorStreamDB::LearnLastHead(const int32_t* columns) {
    if (!m_checkTable) return;
    CNorStreamCheckTableDB::LastHead& last = m_checkTable->lastHead;
    last.keyCount = UINT32_MAX;
    last.log = nullptr;
    const auto count = static_cast<size_t>(m_keys.GetCount());
    if (count > CNorStreamCheckTableDB::LastHead::kKeys || columns[0] < 0) return;
    // A key's column is known by the place of the head that found it, whose width it keeps.
    for (size_t i = 0; i < count; ++i) {
        const CNorStreamCheckTableDB::Column& c = m_checkTable->head[i + 1];
        const CStreamKey& key = *m_keys.GetKey(static_cast<int32_t>(i));
        if (columns[i + 1] < 0 || c.number != columns[i + 1] || c.type != 'C' || !c.Names(key.name.c_str()))
            return;
        last.names[i][0] = key.name.Word(0);
        last.names[i][1] = key.name.Word(1);
        last.widths[i] = c.width;
    }
    std::copy(columns, columns + 1 + count, last.columns);
    last.keyCount = static_cast<uint32_t>(count);
}

void CNorStreamDB::BegRecord() {
    if (m_checking) return BegCheckRecord();
    if (m_inRecord) ThrowScenarioError("CNorStreamDB: Already in a record");
    if (m_shared) {
        BegSharedRecord();
    } else if (IsWriting()) {
        if (!m_table.BeginEdit()) ThrowTableError();
        // At the end a new row; before it the scenario's next row, reused.
        if (m_table.Eof() && !m_table.AppendBlank()) ThrowTableError();
        m_put = 0;
        PutHead();
    } else if (m_table.Eof()) {
        ThrowScenarioError("Error reading past end of file");
    }
    m_inRecord = true;
}

void CNorStreamDB::BegCheckRecord() {
    if (!m_inRecord && m_headChecked) [[likely]] {
        CNorStreamDBLog* log = Log();
        if (!log || log->BeginAsItStands(m_logIndex)) [[likely]] {
            m_put = 0;
            m_inRecord = true;
            return;
        }
    }
    BegCheckRecordSlow();
}

// A checking write stays where it is: the checks look at the columns only. It checks the scenario
// and the keys in the stream's first record only.
void CNorStreamDB::BegCheckRecordSlow() {
    if (m_inRecord) ThrowScenarioError("CNorStreamDB: Already in a record");
    m_put = 0;
    // A checking write's head, without the call, when the table's last head answers for it (as
    // PutHead finds it).
    if (!m_headChecked && (m_hasHeadColumns || !TakeLastHead())) PutHead();
    if (CNorStreamDBLog* log = Log()) log->Begin(m_logIndex);
    m_inRecord = true;
}

void CNorStreamDB::EndCheckRecord() {
    if (m_inRecord) [[likely]] {
        CNorStreamDBLog* log = Log();
        if (!log || log->AddAsItStands(CNorStreamDBLog::kEnd, m_logIndex)) [[likely]] {
            m_inRecord = false;
            return;
        }
    }
    EndCheckRecordSlow();
}

// A checking write's handle is shared by the table's streams and stays in edit mode.
void CNorStreamDB::EndCheckRecordSlow() {
    if (!m_inRecord) ThrowScenarioError("CNorStreamDB: Not in a record");
    m_inRecord = false;
    if (CNorStreamDBLog* log = Log()) log->Add(CNorStreamDBLog::kEnd, m_logIndex);
}

void CNorStreamDB::EndRecord() {
    if (m_checking) return EndCheckRecord();
    if (!m_inRecord) ThrowScenarioError("CNorStreamDB: Not in a record");
    m_inRecord = false;
    if (m_shared) {
        // The record goes to the file when the handle next moves, at the latest when the transfer
        // closes.
        ++m_next;
        m_edit = nullptr;
        if (IsWriting() && m_shared->at == this) m_shared->handle.EndEdit();
        return;
    }
    bool ok = !IsWriting() || m_table.EndEdit();
    ok = m_table.Next() && ok;
    if (!ok) ThrowTableError();
}

void CNorStreamDB::StreamString(const char* name, char* buffer, int32_t capacity) {
    if (!buffer || capacity < 1) ThrowScenarioFieldError(name, "CNorStreamDB::StreamString: param");
    if (m_checking) return CheckString(name, buffer, static_cast<size_t>(capacity));
    if (IsReading()) {
        CDBTable& table = RecordTable();
        // The text is taken from the record in place; one too long for the buffer is left to
        // ReadString, which refuses it with its error.
        if (table.ReadsInPlace()) {
            const int column = table.ReadColumn(name);
            if (column < 0) ThrowFieldError(name);
            const std::string_view chars = WithoutTrailingBlanks(table.ColumnChars(column));
            if (chars.size() < static_cast<size_t>(capacity)) [[likely]] {
                std::memcpy(buffer, chars.data(), chars.size());
                buffer[chars.size()] = '\0';
                // The text is what comes before a zero byte.
                if (HasUpperHalf(chars.data(), chars.size())) OemToAnsi(buffer, std::strlen(buffer));
                return;
            }
        }
        if (!table.ReadString(name, buffer, static_cast<size_t>(capacity))) ThrowFieldError(name);
        if (const size_t length = std::strlen(buffer); HasUpperHalf(buffer, length))
            OemToAnsi(buffer, length);
        return;
    }
    WriteString(name, buffer, capacity);
}

void CNorStreamCheckDB::StreamString(const char* name, char* buffer, int32_t capacity) {
    if (!buffer || capacity < 1) ThrowScenarioFieldError(name, "CNorStreamDB::StreamString: param");
    CheckString(name, buffer, static_cast<size_t>(capacity));
}

void CNorStreamDB::CheckString(const char* name, const char* buffer, size_t capacity) {
    // The usual text: of the lower half and ended within the buffer.
    std::string_view chars;
    if (LowerHalfBeforeZero(std::string_view(buffer, capacity), chars) && chars.size() < capacity) [[likely]]
        if (char* room = QuickPut(name, 'C', chars.size(), false)) {
            std::memcpy(room, buffer, chars.size());
            return;
        }
    WriteString(name, buffer, static_cast<int32_t>(capacity));
}

void CNorStreamDB::WriteString(const char* name, const char* buffer, int32_t capacity) {
    const size_t length = strnlen(buffer, static_cast<size_t>(capacity));
    // A text of the lower half is the same in both code pages: it is written as it stands.
    if (length < static_cast<size_t>(capacity) && !HasUpperHalf(buffer, length)) {
        if (char* room; m_checking && LearnedPut(name, 'C', length, false, room)) {
            if (room) std::memcpy(room, buffer, length);
            return;
        }
        return PutString(name, buffer, length);
    }
    // The usual field converts on the stack; only a longer text takes a heap copy.
    char shortText[kShortText];
    if (length < sizeof shortText) {
        std::memcpy(shortText, buffer, length);
        shortText[length] = '\0';
        AnsiToOem(shortText);
        PutString(name, shortText, std::strlen(shortText));
        return;
    }
    b_s text(buffer, length);
    AnsiToOem(text.writable());
    PutString(name, text.c_str(), std::strlen(text.c_str()));
}

bool CNorStreamDB::CheckBinary(const char* name, const void* bytes, int32_t length) {
    // The characters of a block of the usual length, all of the lower half and with no zero among
    // them, are the text that StreamString would check: they are made in the log, and their zero
    // goes to the room past them.
    if (length < 0 || length > kMaxBinary) return false;
    char* room = QuickPut(name, 'C', static_cast<size_t>(SixBitTextLength(length)), false);
    if (!room) return false;
    static_assert(CNorStreamDBLog::kSlack >= 1);
    EncodeSixBit(room, nullptr, bytes, length);
    return true;
}

// A checking write's fields go their own way, which keeps the reads' code as it is.
void CNorStreamDB::CheckInt(const char* name, int32_t* value) {
    if (value && QuickPutInt(name, *value)) [[likely]]
        return;
    CheckIntByTable(name, value);
}

void CNorStreamDB::CheckIntByTable(const char* name, int32_t* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamDB::StreamInt: param");
    PutInt(name, *value);
}

void CNorStreamDB::CheckByte(const char* name, uint8_t* value) {
    // A byte written is within 0..255: nothing to check after the put.
    if (value && QuickPutInt(name, *value)) [[likely]]
        return;
    CheckByteByTable(name, value);
}

void CNorStreamDB::CheckByteByTable(const char* name, uint8_t* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamDB::StreamByte: param");
    PutInt(name, *value);
}

void CNorStreamDB::CheckBool(const char* name, bool* value) {
    if (value) [[likely]]
        if (char* room = QuickPut(name, 'L', 1, false)) {
            *room = *value ? 'T' : 'F';
            return;
        }
    CheckBoolByTable(name, value);
}

void CNorStreamDB::CheckBoolByTable(const char* name, bool* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamDB::StreamBool: param");
    PutBool(name, *value);
}

// The invalid identifier is of no type: the usual identifier is known by its type alone.
static_assert((CNorvastID::kInvalidRaw >> 16 & 0x3F) >= CNorvastID::kTypeCount);

void CNorStreamDB::CheckId(const char* name, CNorvastID* id) {
    // The usual identifier: its text goes straight into the log.
    if (id && (id->GetRaw() >> 16 & 0x3F) < CNorvastID::kTypeCount) [[likely]]
        if (char* room = QuickPut(name, 'C', kIdTextLength, false)) {
            WriteIdText(*id, room);
            return;
        }
    CheckIdByTable(name, id);
}

void CNorStreamDB::CheckIdByTable(const char* name, CNorvastID* id) {
    if (!id) ThrowScenarioFieldError(name, "CNorStreamDB::StreamId: param");
    PutId(name, *id);
}

void CNorStreamDB::StreamInt(const char* name, int32_t* value) {
    if (m_checking) return CheckInt(name, value);
    if (!value) ThrowScenarioFieldError(name, "CNorStreamDB::StreamInt: param");
    if (!IsReading()) return PutInt(name, *value);
    if (!RecordTable().ReadInt(name, *value)) ThrowFieldError(name);
}

void CNorStreamDB::StreamByte(const char* name, uint8_t* value) {
    if (m_checking) return CheckByte(name, value);
    if (!value) ThrowScenarioFieldError(name, "CNorStreamDB::StreamByte: param");
    int32_t widened = *value;
    CNorStreamDB::StreamInt(name, &widened);
    if (widened < 0 || widened > 255) ThrowInvalidIntValue(name, widened);
    *value = static_cast<uint8_t>(widened);
}

void CNorStreamDB::StreamBool(const char* name, bool* value) {
    if (m_checking) return CheckBool(name, value);
    if (!value) ThrowScenarioFieldError(name, "CNorStreamDB::StreamBool: param");
    if (!IsReading()) return PutBool(name, *value);
    if (!RecordTable().ReadBool(name, *value)) ThrowFieldError(name);
}

void CNorStreamDB::StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity) {
    if (!length || (!bytes && (IsReading() ? capacity > 0 : *length > 0)))
        ThrowScenarioFieldError(name, "CNorStreamDB::StreamBinary: param");
    if (m_checking && CheckBinary(name, bytes, *length)) return;
    char text[kBinaryText] = {};
    if (IsWriting()) {
        // A longer block would not fit its column and could never be read back whole.
        if (*length < 0 || *length > kMaxBinary) ThrowInvalidIntValue(name, *length);
        EncodeSixBit(text, nullptr, bytes, *length);
        CNorStreamDB::StreamString(name, text, kBinaryText);
        return;
    }
    CNorStreamDB::StreamString(name, text, kBinaryText);
    const int32_t characters = static_cast<int32_t>(std::strlen(text));
    const int32_t count = SixBitDataLength(characters);
    if (count > capacity) ThrowInvalidIntValue(name, count);
    uint8_t data[kMaxBinary + 1] = {};
    DecodeSixBit(data, nullptr, text, characters);
    if (count > 0) std::memcpy(bytes, data, static_cast<size_t>(count));
    *length = count;
}

bool CNorStreamDB::ReadIdInPlace(const char* name, CNorvastID* id) {
    CDBTable& table = RecordTable();
    if (!table.ReadsInPlace()) return false;
    std::string_view chars;
    if (!table.ReadChars(name, chars)) ThrowFieldError(name);
    // A text with a byte of the upper half converts first, as StreamString converts it.
    char text[16];
    // The usual text has the ten characters every writer gives: their bytes are looked at in two
    // words.
    const bool ten = chars.size() == CNorvastID::kTextSize - 1;
    if (ten) {
        uint64_t first;
        uint16_t last;
        std::memcpy(&first, chars.data(), sizeof first);
        std::memcpy(&last, chars.data() + sizeof first, sizeof last);
        if (((first | last) & 0x8080808080808080ull) != 0) return false;
    } else if (chars.size() >= sizeof text || HasUpperHalf(chars.data(), chars.size())) {
        return false;
    }
    const CNorvastID parsed = ten ? IdOfTenChars(chars.data()) : [&] {
        std::memcpy(text, chars.data(), chars.size());
        text[chars.size()] = '\0';
        return CNorvastID::FromString(text);
    }();
    if (parsed.IsInvalid()) [[unlikely]] {
        std::memcpy(text, chars.data(), chars.size());
        text[chars.size()] = '\0';
        ThrowInvalidValue(name, text);
    }
    *id = parsed;
    return true;
}

void CNorStreamDB::StreamId(const char* name, CNorvastID* id) {
    if (m_checking) return CheckId(name, id);
    if (!id) ThrowScenarioFieldError(name, "CNorStreamDB::StreamId: param");
    // An identifier is read from the record's characters in place.
    if (IsReading() && ReadIdInPlace(name, id)) return;
    if (IsWriting()) return PutId(name, *id);
    char text[kStreamStringBuffer] = {};
    CNorStreamDB::StreamString(name, text, kStreamStringBuffer);
    const CNorvastID parsed = CNorvastID::FromString(text);
    if (parsed.IsInvalid()) ThrowInvalidValue(name, text);
    *id = parsed;
}

// Apart from StreamId, whose reads it would slow.
[[gnu::noinline]] void CNorStreamDB::PutId(const char* name, const CNorvastID& id) {
    // A checking write's usual identifier, whose column a learned place answers: its text goes
    // straight into the log.
    if (m_checking && !id.IsInvalid() && id.GetType() < CNorvastID::kTypeCount) {
        if (char* room; LearnedPut(name, 'C', kIdTextLength, false, room)) {
            if (room) id.ToString(room);
            return;
        }
    }
    char written[CNorvastID::kTextSize];
    // Its text would not read back as an identifier.
    if (id.IsInvalid()) ThrowInvalidValue(name, id.ToString(written));
    id.ToString(written);
    const size_t length = std::strlen(written);
    // The usual text is of the lower half, the same in both code pages: written as it stands.
    if (HasUpperHalf(written, length))
        return CNorStreamDB::StreamString(name, written, CNorvastID::kTextSize);
    PutString(name, written, length);
}

void CNorStreamDB::StreamCurrency(const char* name, CCurrency* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamDB::StreamCurrency: param");
    char text[kStreamStringBuffer] = {};
    if (IsWriting()) {
        // Checked before anything is written: an invalid amount would not read back.
        if (!value->IsValid()) ThrowInvalidValue(name, value->ToString(text));
        value->ToString(text);
    }
    CNorStreamDB::StreamString(name, text, kStreamStringBuffer);
    const CCurrency parsed(text);
    if (!parsed.IsValid()) ThrowInvalidValue(name, text);
    *value = parsed;
}

void CNorStreamDB::StreamText(const char* name, ScenarioText* text) {
    m_env->StreamText(name, text);
}

// The room of a stream is of the size of a CNorStreamDB.
static_assert(sizeof(CNorStreamCheckDB) == sizeof(CNorStreamDB));

// ---- CNorStreamCountDB ----

bool CNorStreamCountDB::CountKeyLess::operator()(const std::pair<int32_t, CNorvastID>& a,
                                                 const std::pair<int32_t, CNorvastID>& b) const {
    if (a.first != b.first) return a.first < b.first;
    return a.second.GetRaw() < b.second.GetRaw();
}

CNorStreamCountDB::CNorStreamCountDB(CNorStreamEnvDB* env, const CNorvastID& scenarioId)
    : m_env(env), m_scenarioId(scenarioId) {
    if (!env->IsReading()) {
        m_stream = env->UseStream(scenstream::kCountTable, CStreamKeys());
        m_valid = env->GetErrors() == nullptr;
        return;
    }
    try {
        ReadTable();
        m_valid = true;
    } catch (const CNorScenException& e) {
        m_counts.clear();
        m_ordered.clear();
        env->AddError(e.what());
    }
}

bool CNorStreamCountDB::EnterRead(const Key& key, int32_t count) {
    if (m_inOrder) {
        if (m_ordered.empty() || CountKeyLess()(m_ordered.back().first, key)) {
            m_ordered.emplace_back(key, count);
            return true;
        }
        if (!CountKeyLess()(key, m_ordered.back().first)) return false;
        for (const auto& [entered, value] : m_ordered)
            m_counts.insert({entered, value});
        m_ordered.clear();
        m_inOrder = false;
    }
    return m_counts.insert({key, count}).second;
}

CNorStreamCountDB::~CNorStreamCountDB() = default;

void CNorStreamCountDB::ReadTable() {
    m_stream = m_env->UseStream(scenstream::kCountTable, CStreamKeys());
    if (!m_stream) ThrowInvalidStream("");
    CStreamKeys keys;
    keys.AddString("TYPE", kCountStreamType);
    // Only the first row of the type is read: the stream need not group the table's rows by type.
    INorvastStream* head = m_env->UseHeadStream(scenstream::kCountTable, keys);
    if (!head) ThrowInvalidStream("");
    CNorvastID id;
    int32_t rows = 0;
    head->BegRecord();
    head->StreamId("ID", &id);
    head->StreamInt("COUNT", &rows);
    head->EndRecord();
    if (rows < 0) ThrowInvalidIntValue("COUNT", rows);

    const CStreamCountTypes& types = CStreamCountTypes::Get();
    m_ordered.reserve(std::min(static_cast<size_t>(rows), static_cast<CNorStreamDB*>(m_stream)->RowCount()));
    // The rows come ordered by type: a type's name is looked up when it changes.
    char lastType[kTypeBuffer] = {};
    const int32_t* lastKind = nullptr;
    for (int32_t i = 0; i < rows; ++i) {
        CNorvastID owner;
        int32_t count = 0;
        char type[kTypeBuffer]; // StreamString fills it or throws
        type[0] = '\0';
        m_stream->BegRecord();
        m_stream->StreamId("ID", &owner);
        m_stream->StreamInt("COUNT", &count);
        m_stream->StreamString("TYPE", type, kTypeBuffer);
        m_stream->EndRecord();
        if (!lastKind || std::strcmp(type, lastType) != 0) {
            lastKind = types.FindType(type);
            std::memcpy(lastType, type, std::strlen(type) + 1);
        }
        const int32_t* kind = lastKind;
        if (!kind) ThrowScenarioError("StreamCountRecord");
        if (!EnterRead({*kind, owner}, count)) ThrowScenarioError("StreamCountTable: Duplicate");
    }
}

void CNorStreamCountDB::StreamCount(int32_t type, const CNorvastID& owner, int32_t* count) {
    // The owner's text is made for an error only: a save enters thousands of counts.
    char text[CNorvastID::kTextSize];
    if (!count) ThrowScenarioFieldError(owner.ToString(text), "CNorStreamCountDB::StreamCount: param");
    if (!m_valid) ThrowScenarioError("CNorStreamCountDB::StreamCount: invalid map");
    if (m_env->IsWriting()) {
        EndLogCounts();
        // A type without a name could not be written to the table. A type keeps its name once it
        // has one: the types named before need no look-up.
        const bool kept = static_cast<uint32_t>(type) < 64;
        if (!kept || (m_namedTypes >> type & 1) == 0) {
            if (!CStreamCountTypes::Get().GetName(type))
                ThrowScenarioFieldError(owner.ToString(text), "CNorStreamCountDB::StreamCount: invalid type");
            if (kept) m_namedTypes |= uint64_t(1) << type;
        }
        const Key key{type, owner};
        if (m_unindexed) {
            if (FindWritten(key) != m_written.size())
                ThrowScenarioFieldError(owner.ToString(text), "CNorStreamCountDB::StreamCount: duplicate");
            m_written.emplace_back(key, *count);
        } else {
            uint32_t& slot = WrittenSlot(key);
            if (slot != 0)
                ThrowScenarioFieldError(owner.ToString(text), "CNorStreamCountDB::StreamCount: duplicate");
            m_written.emplace_back(key, *count);
            slot = static_cast<uint32_t>(m_written.size());
        }
        if (CNorStreamDBLog* log = m_env->GetLog()) {
            log->Add(CNorStreamDBLog::kCount, static_cast<uint32_t>(log->counts.size()));
            log->counts.push_back({type, owner, *count});
        }
        return;
    }
    const Key key{type, owner};
    if (m_inOrder) {
        const auto found =
            std::lower_bound(m_ordered.begin(), m_ordered.end(), key,
                             [](const auto& entry, const Key& k) { return CountKeyLess()(entry.first, k); });
        if (found == m_ordered.end() || CountKeyLess()(key, found->first))
            ThrowScenarioFieldError(owner.ToString(text), "CNorStreamCountDB::StreamCount: not found");
        *count = found->second;
        return;
    }
    auto found = m_counts.find(key);
    if (found == m_counts.end())
        ThrowScenarioFieldError(owner.ToString(text), "CNorStreamCountDB::StreamCount: not found");
    *count = found->second;
}

void CNorStreamCountDB::Reserve(size_t count) {
    if (!m_written.empty()) return;
    m_written.reserve(count);
    // As WrittenSlot grows them: at most half of the slots taken once the counts are in.
    size_t size = 64;
    while (size < 2 * (count + 1))
        size *= 2;
    if (size > m_writtenSlots.size()) m_writtenSlots.assign(size, 0);
}

void CNorStreamCountDB::AppendCheckedSlow(const CNorStreamDBLog& log, uint32_t index) {
    if (!m_valid) ThrowScenarioError("CNorStreamCountDB::StreamCount: invalid map");
    EndLogCounts();
    const CNorStreamDBLog::Count& entry = log.counts[index];
    // Room for every count of the log at once, and the rows of the close.
    if (m_written.empty()) m_written.reserve(log.counts.size() + 2);
    m_unindexed = true;
    m_writtenSlots.clear();
    if (index != 0) {
        m_written.emplace_back(Key{entry.type, entry.owner}, entry.count);
        return;
    }
    m_written.reserve(m_written.size() + log.counts.size() + 2);
    m_logBase = m_written.size();
    for (const CNorStreamDBLog::Count& count : log.counts)
        m_written.emplace_back(Key{count.type, count.owner}, count.count);
    m_fromLog = true;
    m_logNext = 1;
}

size_t CNorStreamCountDB::FindWritten(const Key& key) const {
    for (size_t i = 0; i < m_written.size(); ++i)
        if (m_written[i].first.first == key.first && m_written[i].first.second == key.second) return i;
    return m_written.size();
}

uint32_t& CNorStreamCountDB::WrittenSlot(const Key& key) {
    // At most half the slots taken, the new pair's among them.
    if (2 * (m_written.size() + 1) > m_writtenSlots.size()) {
        size_t size = 64;
        while (size < 4 * (m_written.size() + 1))
            size *= 2;
        m_writtenSlots.assign(size, 0);
        for (size_t i = 0; i < m_written.size(); ++i)
            WrittenSlot(m_written[i].first) = static_cast<uint32_t>(i + 1);
    }
    const uint64_t bits = (uint64_t(static_cast<uint32_t>(key.first)) << 32) | key.second.GetRaw();
    uint64_t hash = bits * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
    const size_t mask = m_writtenSlots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        uint32_t& slot = m_writtenSlots[at];
        if (slot == 0) return slot;
        const Key& entered = m_written[slot - 1].first;
        if (entered.first == key.first && entered.second == key.second) return slot;
    }
}

void CNorStreamCountDB::SortWritten() {
    // The pairs are distinct: the order is the map's, whatever the sort.
    const auto packed = SortKey;
    if (m_written.size() < 2) return;
    if (SortWrittenByType()) return;
    // By SortKey, a byte at a time from the lowest, in passes over the bytes in which pairs differ.
    const uint64_t first = packed(m_written.front().first);
    uint64_t differ = 0;
    for (const auto& entry : m_written)
        differ |= packed(entry.first) ^ first;
    std::vector<std::pair<Key, int32_t>> other(m_written.size());
    std::vector<std::pair<Key, int32_t>>* from = &m_written;
    std::vector<std::pair<Key, int32_t>>* to = &other;
    for (unsigned shift = 0; shift < 64; shift += 8) {
        if ((differ >> shift & 0xFF) == 0) continue;
        std::array<uint32_t, 256> places{};
        for (const auto& entry : *from)
            ++places[packed(entry.first) >> shift & 0xFF];
        uint32_t at = 0;
        for (uint32_t& place : places)
            at += std::exchange(place, at);
        for (const auto& entry : *from)
            (*to)[places[packed(entry.first) >> shift & 0xFF]++] = entry;
        std::swap(from, to);
    }
    if (from != &m_written) m_written.swap(other);
}

bool CNorStreamCountDB::SortWrittenByType() {
    // A save enters the counts of a few types, each type's owners in ascending runs, one run per
    // kind of owner: the counts go to their types' places in one pass, and then each type's runs
    // in the order of their owners when no run reaches into another; any other type is sorted.
    constexpr size_t kTypes = 64;
    std::array<uint32_t, kTypes + 1> places{};
    for (const auto& entry : m_written) {
        if (static_cast<uint32_t>(entry.first.first) >= kTypes) return false;
        ++places[static_cast<size_t>(entry.first.first) + 1];
    }
    for (size_t type = 1; type <= kTypes; ++type)
        places[type] += places[type - 1];
    const std::array<uint32_t, kTypes + 1> starts = places;
    std::vector<std::pair<Key, int32_t>> byType(m_written.size());
    for (const auto& entry : m_written)
        byType[places[static_cast<size_t>(entry.first.first)]++] = entry;
    const auto owner = [](const std::pair<Key, int32_t>& entry) { return entry.first.second.GetRaw(); };
    struct Run {
        uint32_t begin, end;
    };
    std::vector<Run> runs;
    for (size_t type = 0; type < kTypes; ++type) {
        const uint32_t begin = starts[type], end = starts[type + 1];
        if (begin == end) continue;
        runs.clear();
        uint32_t from = begin;
        for (uint32_t i = begin + 1; i < end; ++i)
            if (owner(byType[i]) < owner(byType[i - 1])) {
                runs.push_back({from, i});
                from = i;
            }
        runs.push_back({from, end});
        std::sort(runs.begin(), runs.end(), [&](const Run& a, const Run& b) {
            return owner(byType[a.begin]) < owner(byType[b.begin]);
        });
        bool apart = true;
        for (size_t r = 1; r < runs.size() && apart; ++r)
            apart = owner(byType[runs[r - 1].end - 1]) < owner(byType[runs[r].begin]);
        auto at = m_written.begin() + begin;
        for (const Run& run : runs)
            at = std::copy(byType.begin() + run.begin, byType.begin() + run.end, at);
        if (!apart)
            std::sort(m_written.begin() + begin, m_written.begin() + end,
                      [&](const auto& a, const auto& b) { return owner(a) < owner(b); });
    }
    return true;
}

void CNorStreamCountDB::Write() {
    if (!m_valid || !m_stream) return;
    EndLogCounts();
    // The row that says how many rows there are counts itself.
    const Key self{kCountCountStream, m_scenarioId};
    size_t at = 0;
    if (m_unindexed) {
        at = FindWritten(self);
        if (at == m_written.size()) m_written.emplace_back(self, 0);
    } else {
        uint32_t& slot = WrittenSlot(self);
        if (slot == 0) {
            m_written.emplace_back(self, 0);
            slot = static_cast<uint32_t>(m_written.size());
        }
        at = slot - 1;
    }
    m_written[at].second = static_cast<int32_t>(m_written.size());
    m_writtenSlots.clear();
    const CStreamCountTypes& types = CStreamCountTypes::Get();
    CNorStreamDB& stream = *static_cast<CNorStreamDB*>(m_stream);
    CNorStreamDB::RowField id{"ID"};
    CNorStreamDB::RowField count{"COUNT"};
    CNorStreamDB::RowField typeField{"TYPE"};
    // A type's name, looked up once for the first types: a name of the lower half within the
    // buffer goes as it stands; any other as the buffer holds it.
    struct TypeName {
        const char* name = nullptr;
        size_t length = 0;
        bool asItStands = false;
    };
    std::array<TypeName, 64> known;
    TypeName other;
    const auto typeName = [&](int32_t type) -> const TypeName& {
        TypeName& name =
            static_cast<uint32_t>(type) < known.size() ? known[static_cast<size_t>(type)] : other;
        if (!name.name || &name == &other) {
            name.name = DbText(types.GetName(type));
            name.length = strnlen(name.name, kTypeBuffer - 1);
            name.asItStands = name.length < kTypeBuffer - 1 && !HasUpperHalf(name.name, name.length);
        }
        return name;
    };
    const bool checking = m_env->IsChecking();
    // As the texts: a checking write's row whose puts pass as they stand needs no call. A name that
    // goes as it stands is of the lower half: only its length is put to the check.
    const auto checksOnly = [&](const std::pair<Key, int32_t>& entry) {
        if (!checking) return false;
        const TypeName& type = typeName(entry.first.first);
        return type.asItStands && stream.ChecksOnlyPuts() && RowIdPasses(id, entry.first.second) &&
               RowIntPasses(count, entry.second) && RowLengthFits(typeField, type.length);
    };
    const auto writeRow = [&](const std::pair<Key, int32_t>& entry) {
        if (checksOnly(entry)) return;
        const TypeName& type = typeName(entry.first.first);
        stream.BegSharedWriteRecord();
        // Once a row found the columns, a row whose values go by column is laid whole.
        char idText[CNorvastID::kTextSize];
        std::string_view idChars;
        if (!checking && type.asItStands && IdRowChars(entry.first.second, idText, idChars)) {
            char digits[kDigitsBuffer];
            const CNorStreamDB::RowChars row[] = {
                {&id, idChars, false},
                {&count, std::string_view(digits, DecimalDigits(entry.second, digits)), true},
                {&typeField, std::string_view(type.name, type.length), false}};
            if (stream.LayRow(row)) {
                stream.EndSharedWriteRecord();
                return;
            }
        }
        stream.PutRowId(id, entry.first.second);
        stream.PutRowInt(count, entry.second);
        if (type.asItStands) {
            stream.PutRowChars(typeField, type.name, type.length);
        } else {
            char text[kTypeBuffer] = {};
            std::strncpy(text, type.name, kTypeBuffer - 1);
            stream.StreamString("TYPE", text, kTypeBuffer);
        }
        stream.EndSharedWriteRecord();
    };
    if (!checking) {
        SortWritten();
        for (const auto& entry : m_written)
            writeRow(entry);
        return;
    }
    // A check goes as in (type, owner) order without the sort: a row's checks only learn columns,
    // so a row that needs no call once the first row is checked needs none at its turn either.
    // The first row, then the rows that need a call, in that order, are all the order decides.
    const auto packed = SortKey;
    size_t first = 0;
    for (size_t i = 1; i < m_written.size(); ++i)
        if (packed(m_written[i].first) < packed(m_written[first].first)) first = i;
    writeRow(m_written[first]);
    std::vector<std::pair<Key, int32_t>> calls;
    for (size_t i = 0; i < m_written.size(); ++i)
        if (i != first && !checksOnly(m_written[i])) calls.push_back(m_written[i]);
    m_written.swap(calls);
    SortWritten();
    for (const auto& entry : m_written)
        writeRow(entry);
}

// ---- CNorStreamTextDB ----

CNorStreamTextDB::CNorStreamTextDB(CNorStreamEnvDB* env, const CNorvastID& scenarioId)
    : m_env(env), m_scenarioId(scenarioId) {
    m_stream = env->UseStream(scenstream::kTextTable, CStreamKeys());
    if (!m_stream) ThrowInvalidStream("");
    if (!env->IsReading()) {
        m_valid = env->GetErrors() == nullptr;
        return;
    }
    int32_t rows = 0;
    env->GetCountStream()->StreamCount(kCountText, scenarioId, &rows);
    if (rows < 0) ThrowInvalidIntValue("COUNT", rows);
    // Each text goes straight from the stream's buffer into its entry, which moves into the list;
    // the list and its look-up take every row at once, as far as the scenario has rows: a count
    // beyond them fails at the row past the last one.
    const size_t reserved =
        std::min(static_cast<size_t>(rows), static_cast<CNorStreamDB*>(m_stream)->RowCount());
    m_rows.reserve(reserved);
    char buffer[kTextRowBuffer];
    for (int32_t i = 0; i < rows; ++i) {
        Row& row = m_rows.emplace_back();
        m_stream->BegRecord();
        m_stream->StreamId("ID_OBJECT", &row.owner);
        m_stream->StreamString("ID_STRING", buffer, kTextRowBuffer);
        row.field = m_chars.size();
        row.fieldLength = std::strlen(buffer);
        m_chars.append(buffer, row.fieldLength + 1);
        m_stream->StreamString("TEXT", buffer, kTextRowBuffer);
        row.text = m_chars.size();
        m_chars.append(buffer, std::strlen(buffer) + 1);
        m_stream->StreamInt("SEQ_NUM", &row.number);
        m_stream->EndRecord();
    }
    IndexRows();
    m_valid = true;
}

uint64_t CNorStreamTextDB::RowKeyHash(const CNorvastID& owner, const char* field, size_t length) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = (owner.GetRaw() ^ (uint64_t(length) << 32)) * kMul;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, field + i, sizeof word);
        h = (h ^ word) * kMul;
        h ^= h >> 29;
    }
    if (i < length) {
        uint64_t word = 0;
        std::memcpy(&word, field + i, length - i);
        h = (h ^ word) * kMul;
    }
    return h ^ (h >> 32);
}

CNorStreamTextDB::Slot& CNorStreamTextDB::RowSlot(const CNorvastID& owner, const char* field, size_t length,
                                                  uint64_t hash) {
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (slot.first == kNoRow) return slot;
        if (slot.hash != hash) continue;
        const Row& row = m_rows[slot.first];
        if (row.owner == owner && row.fieldLength == length &&
            std::memcmp(m_chars.data() + row.field, field, length) == 0)
            return slot;
    }
}

void CNorStreamTextDB::IndexRows() {
    size_t size = 16;
    while (size < 2 * m_rows.size())
        size *= 2;
    m_slots.assign(size, Slot{});
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        const char* field = m_chars.data() + row.field;
        const uint64_t hash = RowKeyHash(row.owner, field, row.fieldLength);
        Slot& slot = RowSlot(row.owner, field, row.fieldLength, hash);
        const auto at = static_cast<uint32_t>(i);
        if (slot.first == kNoRow)
            slot = Slot{hash, at, at};
        else
            m_rows[std::exchange(slot.last, at)].next = at;
    }
}

const CNorStreamTextDB::Row* CNorStreamTextDB::FindRow(const CNorvastID& owner, const char* field,
                                                       int32_t number) {
    const size_t length = std::strlen(field);
    const Slot& slot = RowSlot(owner, field, length, RowKeyHash(owner, field, length));
    for (uint32_t at = slot.first; at != kNoRow; at = m_rows[at].next) {
        const Row& row = m_rows[at];
        if (row.number == number || row.number == kAnyNumber) return &row;
    }
    return nullptr;
}

CNorStreamTextDB::~CNorStreamTextDB() = default;

CNorStreamTextDB::KeySlot& CNorStreamTextDB::FindKeySlot(const CNorvastID& owner, const char* field,
                                                         size_t length, uint64_t hash) {
    const size_t mask = m_keySlots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        KeySlot& slot = m_keySlots[at];
        if (slot.first == kNoEntry) return slot;
        if (slot.hash != hash) continue;
        const CNorStreamDBLog::Text& first = m_texts[slot.first];
        if (first.owner == owner && first.fieldLength == length &&
            std::memcmp(m_textChars.data() + first.field, field, length) == 0)
            return slot;
    }
}

void CNorStreamTextDB::GrowKeySlots(size_t count) {
    // Mostly the slots have the room: a write asks for every text.
    if (2 * count <= m_keySlots.size()) return;
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    if (size <= m_keySlots.size()) return;
    std::vector<KeySlot> old(size);
    old.swap(m_keySlots);
    for (const KeySlot& slot : old) {
        if (slot.first == kNoEntry) continue;
        const size_t mask = m_keySlots.size() - 1;
        size_t at = slot.hash & mask;
        while (m_keySlots[at].first != kNoEntry)
            at = (at + 1) & mask;
        m_keySlots[at] = slot;
    }
}

void CNorStreamTextDB::StreamText(const char* field, ScenarioText* text) {
    if (!field || !text) ThrowScenarioFieldError(field, "CNorStreamTextDB::StreamText: param");
    if (!m_valid) ThrowScenarioFieldError(field, "StreamTextDB: Invalid text table");
    char owner[CNorvastID::kTextSize];
    if (m_env->IsReading()) {
        const Row* found = FindRow(text->GetOwnerId(), field, text->GetIndex());
        if (!found) {
            text->GetOwnerId().ToString(owner);
            ThrowScenarioFieldError(
                field,
                ScenarioFormat("StreamTextDB: Missing string. Field '%s', ID '%s'", field, owner).c_str());
        }
        // The characters end at the first zero, as the text read from the row did.
        text->SetText(m_chars.data() + found->text);
        return;
    }
    if (m_logTaken != 0) OwnLogTexts();
    // One look-up of the owner's field: the text joins the end of its chain unless a text there
    // answers its number.
    const CNorvastID id = text->GetOwnerId();
    const int32_t number = text->GetIndex();
    const size_t length = std::strlen(field);
    const uint64_t hash = RowKeyHash(id, field, length);
    if (2 * (m_keysUsed + 1) > m_keySlots.size()) GrowKeySlots(m_keysUsed + 1);
    KeySlot& slot = FindKeySlot(id, field, length, hash);
    if (slot.first != kNoEntry) {
        for (uint32_t k = slot.first; k != kNoEntry; k = m_next[k])
            if (m_texts[k].number == number || m_texts[k].number == kAnyNumber) {
                id.ToString(owner);
                ThrowScenarioFieldError(
                    field, ScenarioFormat("StreamTextDB: Duplicate string. Field '%s', ID '%s'", field, owner)
                               .c_str());
            }
    }
    const auto at = static_cast<uint32_t>(m_texts.size());
    const b_s& chars = text->GetText();
    m_texts.push_back(
        {id, number, m_textChars.size(), static_cast<uint32_t>(length), static_cast<uint32_t>(chars.size())});
    m_textChars.append(field, length);
    m_textChars.append(chars.data(), chars.size());
    if (m_next.size() + 1 == m_texts.size())
        m_next.push_back(kNoEntry);
    else
        m_next.resize(m_texts.size(), kNoEntry);
    if (slot.first == kNoEntry) {
        slot = KeySlot{hash, at, at};
        ++m_keysUsed;
    } else {
        m_next[std::exchange(slot.last, at)] = at;
    }
}

void CNorStreamTextDB::Reserve(size_t count, size_t chars) {
    m_texts.reserve(count);
    m_textChars.reserve(chars);
    m_next.reserve(count);
    GrowKeySlots(count);
}

void CNorStreamTextDB::AppendCheckedSlow(CNorStreamDBLog& log, uint32_t index) {
    // Once the log's texts are taken, its entries are those kept here.
    const bool taken = !m_logTexts.empty();
    const std::vector<CNorStreamDBLog::Text>& texts = taken ? m_logTexts : log.texts;
    const std::string& chars = taken ? m_logChars : log.textChars;
    const CNorStreamDBLog::Text& entry = texts[index];
    const std::string_view field = entry.Field(chars);
    if (!m_valid) ThrowScenarioFieldError(std::string(field).c_str(), "StreamTextDB: Invalid text table");
    if (m_texts.empty() && index == m_logTaken) {
        if (!taken) {
            m_logTexts.swap(log.texts);
            m_logChars.swap(log.textChars);
        }
        ++m_logTaken;
        return;
    }
    OwnLogTexts();
    AppendText(entry, chars);
}

void CNorStreamTextDB::AppendText(const CNorStreamDBLog::Text& entry, const std::string& chars) {
    m_texts.push_back(
        {entry.owner, entry.number, m_textChars.size(), entry.fieldLength, entry.textLength, entry.plain});
    m_textChars.append(entry.Field(chars).data(), size_t(entry.fieldLength) + entry.textLength);
}

void CNorStreamTextDB::OwnLogTexts() {
    if (m_logTaken == 0) return;
    // Room for every text of the log at once.
    m_texts.reserve(m_logTexts.size());
    m_textChars.reserve(m_logChars.size());
    for (size_t i = 0; i < m_logTaken; ++i)
        AppendText(m_logTexts[i], m_logChars);
    m_logTaken = 0;
}

void CNorStreamTextDB::MoveTexts(CNorStreamDBLog& log) {
    OwnLogTexts();
    if (log.texts.empty()) {
        log.texts.swap(m_texts);
        log.textChars.swap(m_textChars);
    } else {
        log.texts.reserve(log.texts.size() + m_texts.size());
        for (CNorStreamDBLog::Text entry : m_texts) {
            entry.field += log.textChars.size();
            log.texts.push_back(entry);
        }
        log.textChars += m_textChars;
    }
    m_texts.clear();
    m_textChars.clear();
    m_next.clear();
    m_keySlots.clear();
    m_keysUsed = 0;
}

void CNorStreamTextDB::Write() {
    if (!m_valid) return;
    const bool fromLog = m_logTaken != 0;
    std::vector<CNorStreamDBLog::Text>& texts = fromLog ? m_logTexts : m_texts;
    const std::string& allChars = fromLog ? m_logChars : m_textChars;
    const size_t count = fromLog ? m_logTaken : m_texts.size();
    int32_t rows = static_cast<int32_t>(count);
    m_env->GetCountStream()->StreamCount(kCountText, m_scenarioId, &rows);
    CNorStreamDB& stream = *static_cast<CNorStreamDB*>(m_stream);
    CNorStreamDB::RowField owner{"ID_OBJECT"};
    CNorStreamDB::RowField field{"ID_STRING"};
    CNorStreamDB::RowField text{"TEXT"};
    CNorStreamDB::RowField number{"SEQ_NUM"};
    // A checking write's records check nothing but their puts once the first has passed: a text
    // whose puts pass as they stand needs no call.
    const bool checking = m_env->IsChecking();
    for (size_t i = 0; i < count; ++i) {
        CNorStreamDBLog::Text& entry = texts[i];
        const std::string_view fieldName = entry.Field(allChars), chars = entry.Chars(allChars);
        // The characters the puts by column take (StringRowChars), as the check found them.
        std::string_view fieldChars = fieldName, textChars = chars;
        bool byColumn = entry.plain;
        if (!byColumn) {
            byColumn = StringRowChars(fieldName, fieldChars) && StringRowChars(chars, textChars);
            if (checking)
                entry.plain =
                    byColumn && fieldChars.size() == fieldName.size() && textChars.size() == chars.size();
        }
        // Whether a text's characters pass their column's check, as its put by column would find.
        const auto fits = [](const CNorStreamDB::RowField& column, std::string_view put) {
            return column.column >= 0 && put.size() <= static_cast<size_t>(column.width);
        };
        if (checking && stream.ChecksOnlyPuts() && RowIdPasses(owner, entry.owner) && byColumn &&
            fits(field, fieldChars) && fits(text, textChars) && RowIntPasses(number, entry.number))
            continue;
        stream.BegSharedWriteRecord();
        // Once a row found the columns, a row whose values go by column is laid whole.
        char idText[CNorvastID::kTextSize];
        std::string_view idChars;
        if (!checking && byColumn && IdRowChars(entry.owner, idText, idChars)) {
            char digits[kDigitsBuffer];
            const CNorStreamDB::RowChars row[] = {
                {&owner, idChars, false},
                {&field, fieldChars, false},
                {&text, textChars, false},
                {&number, std::string_view(digits, DecimalDigits(entry.number, digits)), true}};
            if (stream.LayRow(row)) {
                stream.EndSharedWriteRecord();
                continue;
            }
        }
        b_s fieldValue(fieldName), textValue(chars);
        stream.PutRowId(owner, entry.owner);
        stream.PutRowString(field, fieldValue);
        stream.PutRowString(text, textValue);
        stream.PutRowInt(number, entry.number);
        stream.EndSharedWriteRecord();
    }
}

// ---- CNorStreamEnvDB ----

CNorStreamEnvDB::CNorStreamEnvDB(const CNorvastID& scenarioId, bool reading, const char* folder)
    : m_scenarioId(scenarioId), m_reading(reading), m_folder(DbText(folder)),
      m_db(CDBEnvironmentFactory("")) {
    m_scenarioId.ToString(m_scenarioText);
    m_scenarioLength = std::strlen(m_scenarioText);
}

CNorStreamEnvDB::CNorStreamEnvDB(const CNorvastID& scenarioId, const char* folder, CheckOnly,
                                 CNorStreamDBLog* log)
    : CNorStreamEnvDB(scenarioId, false, folder) {
    m_checking = true;
    m_log = log;
}

CNorStreamEnvDB::~CNorStreamEnvDB() {
    try {
        Close();
    } catch (...) {
        // A destructor lets nothing out; Close itself records its failures.
    }
}

bool CNorStreamEnvDB::Close() {
    if (m_closed) return GetErrors() == nullptr;
    m_closed = true;
    // The texts and counts a write enters, it writes when it closes itself.
    CNorStreamDBLog* log = std::exchange(m_log, nullptr);
    // Every error is recorded before the streams go, so that a failed write deletes nothing.
    if (!m_reading) {
        for (int step = 0; step < 2; ++step) {
            try {
                if (step == 0 && m_text) m_text->Write();
                if (step == 1 && m_count) m_count->Write();
            } catch (const os_exception& e) {
                AddError(e.what());
            } catch (const std::exception& e) {
                AddError(e.what());
            }
        }
    }
    // A checking write's texts, which its log numbers in the order they came, go to the log whole.
    if (log && m_text) m_text->MoveTexts(*log);
    m_text.reset();
    m_count.reset();
    // The record each table's handle holds goes to the file (a record a failure left open too: the
    // handle stays cached while any user of the tables lives, and written back later it would
    // overwrite a later save of the row); then the held records, before anything is deleted, so
    // that a failure to write them deletes nothing. The deletions are written as they are made.
    if (!m_reading && !m_checking) {
        for (auto& [path, table] : m_tables) {
            table->at = nullptr;
            const uint32_t row = table->handle.RecordNumber();
            if (row != 0 && !table->handle.Go(row))
                AddError(ScenarioFormat("StreamEnvDB: Error writing file '%s'. %s", path.c_str(),
                                        DbText(table->handle.GetErrorText()))
                             .c_str());
        }
    }
    for (auto& [path, table] : m_tables) {
        if (table->held && !table->handle.HoldWrites(false))
            AddError(ScenarioFormat("StreamEnvDB: Error writing file '%s'. %s", path.c_str(),
                                    DbText(table->handle.GetErrorText()))
                         .c_str());
        table->held = false;
    }
    m_deletingUnused = !m_reading && !m_checking && GetErrors() == nullptr;
    m_recentKeyless.fill(RecentKeyless{});
    for (Replayed& replayed : m_replayed)
        delete replayed.stream;
    m_replayed.clear();
    m_streams.Clear();
#if defined(__SANITIZE_ADDRESS__)
    for (const auto& block : m_streamBlocks)
        ASAN_UNPOISON_MEMORY_REGION(block.get(), sizeof(StreamRoom) * kStreamsPerBlock);
#endif
    m_streamBlocks.clear();
    m_streamsInBlock = kStreamsPerBlock;
    m_lastOpened = nullptr;
    m_lastOpenedKeys = CStreamKeys();
    m_checkTables.clear();
    for (auto& [path, table] : m_tables)
        for (auto& list : table->lists)
            GiveKeyRows(std::move(list));
    m_tables.clear();
    m_paths.clear();
    m_recentNames.fill(RecentName{});
    m_replayedName = RecentName{};
    m_deletingUnused = false;
    // The last user of the tables closes them, which packs out the deleted rows.
    m_db.reset();
    return GetErrors() == nullptr;
}

const char* CNorStreamEnvDB::GetErrors() const {
    return m_errors.empty() ? nullptr : m_errors.c_str();
}

void CNorStreamEnvDB::AddError(const char* text) {
    char id[CNorvastID::kTextSize];
    m_errors += ScenarioFormat("StreamDB: Scenario '%s'\n", m_scenarioId.ToString(id));
    m_errors += DbText(text);
    m_errors += "\n";
}

INorvastStreamCount* CNorStreamEnvDB::GetCountStream() {
    if (!m_count) {
        m_count = std::make_unique<CNorStreamCountDB>(this, m_scenarioId);
        if (m_log) {
            m_log->Add(CNorStreamDBLog::kCountStream);
            // As many counts as the log has room for: those of the last save of the scenario.
            m_count->Reserve(m_log->counts.capacity());
        }
    }
    return m_count.get();
}

INorvastStream* CNorStreamEnvDB::FindStream(const char* name, const CStreamKeys& keys) {
    INorvastStream* stream = m_streams.Find(name, keys);
    if (!stream && !m_replayed.empty() && keys.GetCount() > 0) {
        InsertReplayed();
        stream = m_streams.Find(name, keys);
    }
    return stream;
}

b_s CNorStreamEnvDB::BuildFilter(const CNorvastID& scenarioId, const CStreamKeys& keys) {
    // The conditions of BuildFieldCondition joined as AndConditions joins them, built in one text:
    // a transfer builds one per stream it opens.
    b_s filter;
    filter.reserve(64);
    auto addCondition = [&filter](const char* field, const char* value) {
        if (std::strchr(value, '"')) {
            try {
                b_s refused;
                BuildFieldCondition(refused, field, value);
            } catch (const KyDbException& e) {
                ThrowScenarioError(e.what());
            }
        }
        if (!filter.empty()) filter += " .AND. ";
        filter += "UPPER(";
        filter += field;
        filter += ") = \"";
        filter += value;
        filter += '"';
    };
    char id[CNorvastID::kTextSize];
    addCondition(kDbNoScen, scenarioId.ToString(id));
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        const CStreamKey* key = keys.GetKey(i);
        addCondition(key->name.c_str(), key->value.c_str());
    }
    StrUpper(filter);
    return filter;
}

void CNorStreamEnvDB::ThrowOpenError(const char* name, const b_s& path) {
    ThrowScenarioFieldError(name, ScenarioFormat("StreamEnvDB: Error opening file '%s'. %s", path.c_str(),
                                                 DbText(m_db->ErrorText()))
                                      .c_str());
}

void CNorStreamEnvDB::OpenStream(const char* name, const CStreamKeys& keys) {
    if (FindStream(name, keys)) ThrowScenarioFieldError(name, "CNorStreamEnvDB::OpenStream");
    Open(name, keys);
}

INorvastStream* CNorStreamEnvDB::FindOrOpenStream(const char* name, const CStreamKeys& keys, bool& opened) {
    opened = false;
    uint64_t words[2];
    if (keys.GetCount() == 0 && name && StreamNameWords(name, words) && (words[1] >> 32) == 0) {
        const RecentKeyless& recent = m_recentKeyless[StreamNameSlot(words, 4)];
        if (recent.stream && recent.word[0] == words[0] && recent.word[1] == words[1]) return recent.stream;
    }
    return FindOrOpen(name, keys, opened);
}

INorvastStream* CNorStreamEnvDB::FindOrOpenShort(const char* name, const uint64_t (&words)[2],
                                                 const CStreamKeys& keys, bool& opened) {
    opened = false;
    if (keys.GetCount() == 0 && (words[1] >> 32) == 0) {
        const RecentKeyless& recent = m_recentKeyless[StreamNameSlot(words, 4)];
        if (recent.stream && recent.word[0] == words[0] && recent.word[1] == words[1]) return recent.stream;
    }
    return FindOrOpen(name, words, keys, opened);
}

INorvastStream* CNorStreamEnvDB::FindOrOpen(const char* name, const CStreamKeys& keys, bool& opened) {
    uint64_t words[2];
    if (!name || !StreamNameWords(name, words)) {
        INorvastStream* stream = Open(name, keys);
        opened = true;
        return stream;
    }
    return FindOrOpen(name, words, keys, opened);
}

INorvastStream* CNorStreamEnvDB::FindOrOpen(const char* name, const uint64_t (&words)[2],
                                            const CStreamKeys& keys, bool& opened) {
    // A name no table can have goes the whole way, to its error.
    if ((words[1] >> 32) != 0) {
        INorvastStream* stream = Open(name, keys);
        opened = true;
        return stream;
    }
    RecentKeyless* recent = keys.GetCount() == 0 ? &m_recentKeyless[StreamNameSlot(words, 4)] : nullptr;
    INorvastStream* stream = m_streams.Find(name, words, keys, m_place);
    // A replayed stream is in the map once a look-up found nothing (see m_replayed).
    if (!stream && !m_replayed.empty()) {
        InsertReplayed();
        stream = m_streams.Find(name, words, keys, m_place);
    }
    if (!stream) {
        stream = m_checking ? OpenChecking(name, words, keys) : Open(name, keys, &m_place);
        opened = true;
    }
    if (recent) *recent = RecentKeyless{{words[0], words[1]}, stream};
    return stream;
}

namespace {

// Whether a key value holds a double quote, which no filter can hold: eight characters at a time.
bool AnyQuote(const CStreamKeys& keys) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    constexpr uint64_t kQuotes = kOnes * '"';
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        const auto& value = keys.GetKey(i)->value;
        // The words hold zeros past the characters, which are no quotes.
        for (size_t word = 0; word * 8 < value.size(); ++word) {
            const uint64_t other = value.Word(word) ^ kQuotes;
            if (((other - kOnes) & ~other & kHighBits) != 0) return true;
        }
    }
    return false;
}

} // namespace

[[gnu::always_inline]] inline INorvastStream*
CNorStreamEnvDB::OpenChecking(const char* name, const uint64_t (&words)[2], const CStreamKeys& keys) {
    // The usual open of a checking write: of a table whose checking handle is open, with key values
    // a filter can hold. Any other goes through Open, with its errors.
    NamedTable* named = m_db ? &Named(name, words) : nullptr;
    if (!named || !named->check || AnyQuote(keys)) return Open(name, keys, &m_place);
    std::unique_ptr<INorvastStream> stream(new (TakeStreamRoom())
                                               CNorStreamCheckDB(named->check, this, keys));
    CNorStreamDB* opened = static_cast<CNorStreamDB*>(stream.get());
    if (!m_streams.Insert(name, m_place, stream))
        ThrowScenarioFieldError(name, "CNorStreamEnvDB::OpenStream: Duplicate");
    NoteOpened(opened, words, keys, &m_place);
    return opened;
}

void CNorStreamEnvDB::NoteOpened(CNorStreamDB* opened, const uint64_t (&words)[2], const CStreamKeys& keys,
                                 const CStreamTableMap::Place* place) {
    // The name is a valid table name: it fits.
    m_lastOpened = opened;
    m_lastOpenedKeys = keys;
    std::memcpy(m_lastOpenedWords, words, sizeof m_lastOpenedWords);
    if (!m_log) return;
    const auto index = static_cast<uint32_t>(m_log->opened.size());
    opened->SetLog(m_log, index);
    CNorStreamDBLog::Opened& logged = m_log->opened.emplace_back();
    std::memcpy(logged.name.chars, words, sizeof logged.name.chars);
    logged.keys = keys;
    // A look-up's place holds the hash of a key list that is not empty.
    logged.keyHash = place && keys.GetCount() > 0 ? place->hash : CStreamTableMap::KeyHash(keys);
    m_log->Add(CNorStreamDBLog::kOpen, index);
}

CNorStreamEnvDB::NamedTable& CNorStreamEnvDB::Named(const char* name, const uint64_t (&words)[2]) {
    static_assert(std::tuple_size_v<decltype(m_recentNames)> == 64);
    const size_t slot = StreamNameSlot(words, 6);
    const RecentName& recent = m_recentNames[slot];
    if (recent.named && recent.word[0] == words[0] && recent.word[1] == words[1]) [[likely]]
        return *recent.named;
    return NameTable(name, words, slot);
}

CNorStreamEnvDB::NamedTable& CNorStreamEnvDB::NameTable(const char* name, const uint64_t (&words)[2],
                                                        size_t slot) {
    // Names are not dropped until the transfer closes.
    RecentName* free = nullptr;
    if (const RecentName* found = ProbeNameSet(
            m_recentNames, slot, words, [](const RecentName& recent) { return recent.named != nullptr; },
            free))
        return *found->named;
    const std::string_view key(name);
    auto found = m_paths.find(key);
    if (found == m_paths.end())
        found = m_paths.emplace(std::string(key), NamedTable{b_s(ky::JoinPath(m_folder.view(), key).c_str())})
                    .first;
    if (free) *free = RecentName{{words[0], words[1]}, &found->second};
    return found->second;
}

void* CNorStreamEnvDB::TakeStreamRoom() {
    if (m_streamsInBlock == kStreamsPerBlock) [[unlikely]]
        AddStreamBlock();
    return &m_streamBlocks.back()[m_streamsInBlock++];
}

void CNorStreamEnvDB::AddStreamBlock() {
    m_streamBlocks.push_back(std::make_unique_for_overwrite<StreamRoom[]>(kStreamsPerBlock));
    m_streamsInBlock = 0;
}

INorvastStream* CNorStreamEnvDB::Open(const char* name, const CStreamKeys& keys,
                                      CStreamTableMap::Place* place) {
    if (!m_db) ThrowScenarioFieldError(name, "CNorStreamEnvDB::OpenStream: Closed");
    // The table map keeps names of at most 12 characters; every scenario table's name fits. Its
    // characters are taken once, as two words with zeros after them.
    uint64_t words[2];
    static_assert(CStreamTableMap::kMaxTableName == 12);
    if (!name || !StreamNameWords(name, words) || (words[1] >> 32) != 0)
        ThrowScenarioFieldError(name, "CNorStreamEnvDB::OpenStream: Name");
    NamedTable& named = Named(name, words);
    const b_s& path = named.path;
    // The filter refuses a value with a double quote.
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        const std::string_view value = keys.GetKey(i)->value.view();
        if (value.find('"') != std::string_view::npos) BuildFilter(m_scenarioId, keys);
    }
    std::unique_ptr<INorvastStream> stream;
    if (m_checking) {
        // A checking write looks at the columns only: the table need not find the scenario's rows,
        // and every stream of one table checks through the one handle, which stays in edit mode.
        const std::string_view key(path.c_str(), path.size());
        if (!named.check) {
            auto found = m_checkTables.find(key);
            if (found != m_checkTables.end()) named.check = &found->second;
        }
        if (named.check) {
            stream.reset(new (TakeStreamRoom()) CNorStreamCheckDB(named.check, this, keys));
        } else {
            CDBTable table = m_db->OpenTable(path.c_str(), m_db->TrueLiteral());
            if (table.IsOpen() && table.BeginEdit()) {
                // A check that logs for a write: the write walks the table and rewrites the
                // scenario's rows, and its file is read meanwhile, while the check goes on.
                if (m_log) table.ReadAhead();
                // The map's nodes stay where they are as it grows.
                CNorStreamCheckTableDB& kept = m_checkTables.try_emplace(std::string(key)).first->second;
                kept.handle = table;
                named.check = &kept;
                stream.reset(new (TakeStreamRoom()) CNorStreamCheckDB(&kept, this, keys));
            } else {
                if (!table.IsOpen()) ThrowOpenError(name, path);
                stream.reset(new (TakeStreamRoom()) CNorStreamDB(table, this, keys));
            }
        }
    } else {
        stream = OpenWriteStream(named, name, keys);
    }
    CNorStreamDB* opened = static_cast<CNorStreamDB*>(stream.get());
    const bool inserted =
        place ? m_streams.Insert(name, *place, stream) : m_streams.Insert(name, keys, stream);
    if (!inserted) ThrowScenarioFieldError(name, "CNorStreamEnvDB::OpenStream: Duplicate");
    NoteOpened(opened, words, keys, place);
    return opened;
}

std::unique_ptr<INorvastStream> CNorStreamEnvDB::OpenWriteStream(NamedTable& named, const char* name,
                                                                 const CStreamKeys& keys) {
    const b_s& path = named.path;
    if (!named.table) named.table = &UseTable(name, path);
    CNorStreamTableDB& table = *named.table;
    size_t count = 0;
    const uint32_t* rows = m_headOnly ? TakeHeadRow(table, keys, count) : nullptr;
    if (!rows) rows = TakeRows(table, name, path, keys, count);
    if (rows)
        return std::unique_ptr<INorvastStream>(new (TakeStreamRoom())
                                                   CNorStreamDB(table, rows, count, this, keys));
    // A handle of its own that walks the rows of the stream's filter, as the file has them.
    CDBTable own = m_db->OpenTable(path.c_str(), BuildFilter(m_scenarioId, keys).c_str());
    if (!own.IsOpen()) ThrowOpenError(name, path);
    return std::unique_ptr<INorvastStream>(new (TakeStreamRoom()) CNorStreamDB(own, this, keys));
}

CNorStreamDB* CNorStreamEnvDB::OpenReplayed(const CNorStreamDBLog::Opened& opened) {
    const char* name = opened.name.c_str();
    const CStreamKeys& keys = opened.keys;
    if (!m_db) ThrowScenarioFieldError(name, "CNorStreamEnvDB::OpenStream: Closed");
    // The check opened the stream under this name: a valid table name, with keys the filter takes.
    uint64_t words[2];
    if (!StreamNameWords(name, words) || (words[1] >> 32) != 0)
        ThrowScenarioFieldError(name, "CNorStreamEnvDB::OpenStream: Name");
    // A log opens the streams of a table in runs: its objects' lists one after the other.
    if (!m_replayedName.named || m_replayedName.word[0] != words[0] || m_replayedName.word[1] != words[1])
        m_replayedName = RecentName{{words[0], words[1]}, &Named(name, words)};
    NamedTable& named = *m_replayedName.named;
    std::unique_ptr<INorvastStream> stream = OpenWriteStream(named, name, keys);
    auto* made = static_cast<CNorStreamDB*>(stream.get());
    if (keys.GetCount() > 0) {
        // The check refused the duplicates: the stream joins the map only when a look-up may ask.
        m_replayed.push_back({made, &named, opened.keyHash, {words[0], words[1]}});
        stream.release();
        return made;
    }
    named.replayed.keys = &keys;
    named.replayed.hash = opened.keyHash;
    if (!m_streams.InsertNew(name, named.replayed, stream))
        ThrowScenarioFieldError(name, "CNorStreamEnvDB::OpenStream: Duplicate");
    return made;
}

void CNorStreamEnvDB::InsertReplayed() {
    for (Replayed& replayed : m_replayed) {
        char name[sizeof replayed.name];
        std::memcpy(name, replayed.name, sizeof name);
        CStreamTableMap::Place& place = replayed.named->replayed;
        place.keys = &replayed.stream->GetKeys();
        place.hash = replayed.hash;
        std::unique_ptr<INorvastStream> stream(std::exchange(replayed.stream, nullptr));
        m_streams.InsertNew(name, place, stream);
    }
    m_replayed.clear();
}

CNorStreamTableDB& CNorStreamEnvDB::UseTable(const char* name, const b_s& path) {
    const std::string_view key(path.c_str(), path.size());
    auto found = m_tables.find(key);
    if (found != m_tables.end()) return *found->second;
    // Every table's filter selects the scenario's rows: one text for the transfer's tables.
    if (m_tableFilter.empty()) m_tableFilter = BuildFilter(m_scenarioId, CStreamKeys());
    // The handle is made in its place: a copy would bind it and unbind the one it came from.
    std::unique_ptr<CNorStreamTableDB> table(
        new CNorStreamTableDB{.handle = m_db->OpenTable(path.c_str(), m_tableFilter.c_str()),
                              .at = nullptr,
                              .held = false,
                              .first = 0,
                              .lists = {},
                              .columns = nullptr,
                              .columnCount = 0,
                              .headRow = 0,
                              .headTaken = false,
                              .head = {}});
    if (!table->handle.IsOpen()) ThrowOpenError(name, path);
    table->first = table->handle.RecordNumber();
    // A write is one operation: its record writes go to each file in runs, written at the latest
    // when the write closes.
    if (!m_reading) {
        table->held = table->handle.HoldWrites(true);
        table->columns = table->handle.Columns(table->columnCount);
    }
    return *m_tables.emplace(std::string(key), std::move(table)).first->second;
}

std::string CNorStreamEnvDB::KeyText(const CStreamKeys& keys) {
    std::string text;
    AppendKeyText(keys, text);
    return text;
}

namespace {

// The characters as the tables' filters compare them: ASCII letters upper-cased (the program keeps
// the C locale, in which this is also what StrUpper does to BuildFilter's text), written from `at`.
void PutUpper(char* at, std::string_view chars) {
    // Eight characters at a time: a byte below 0x80 gets the high bit of its low seven bits plus
    // 0x1f from 'a' up and plus 0x05 past 'z' (no carry between bytes); a letter loses 0x20.
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= chars.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, chars.data() + i, sizeof word);
        const uint64_t low = word & ~kHighBits;
        const uint64_t letters =
            (low + 0x1f1f1f1f1f1f1f1full) & ~(low + 0x0505050505050505ull) & ~word & kHighBits;
        word -= letters >> 2;
        std::memcpy(at + i, &word, sizeof word);
    }
    for (; i < chars.size(); ++i) {
        const char c = chars[i];
        at[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

// Whether `n` characters at `a` are those at `b`: a word at a time, the last word ending with the
// last character (key columns are mostly 10 wide); a wide column (a type's name) by the library's
// compare, which takes many words at once.
bool SameChars(const char* a, const char* b, size_t n) {
    if (n < 8 || n > 32) return std::memcmp(a, b, n) == 0;
    uint64_t x, y;
    for (size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y) return false;
    }
    std::memcpy(&x, a + n - 8, sizeof x);
    std::memcpy(&y, b + n - 8, sizeof y);
    return x == y;
}

// Whether `names` holds the key names of `keys`, joined by zero bytes.
bool SameKeyNames(const std::string& names, const CStreamKeys& keys) {
    size_t at = 0;
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        if (i > 0 && (at >= names.size() || names[at++] != '\0')) return false;
        const std::string_view name = keys.GetKey(i)->name.view();
        if (names.compare(at, name.size(), name) != 0) return false;
        at += name.size();
    }
    return at == names.size();
}

// The text a key column's characters compare as (see KeyText), appended to `value`: what a read
// of the column gives, as far as a zero byte in it, upper-cased.
std::string_view ColumnKeyChars(std::string_view chars);

void AppendColumnKeyText(std::string_view chars, std::string& value) {
    const std::string_view text = ColumnKeyChars(chars);
    // Appended as they are, then upper-cased in place: a resize would clear them first.
    const size_t start = value.size();
    value.append(text);
    PutUpper(value.data() + start, std::string_view(value.data() + start, text.size()));
}

// PutUpper on the eight characters of a word.
uint64_t UpperWord(uint64_t word) {
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    const uint64_t low = word & ~kHighBits;
    return word - (((low + 0x1f1f1f1f1f1f1f1full) & ~(low + 0x0505050505050505ull) & ~word & kHighBits) >> 2);
}

// The short key of `length` characters (at most kShortText) at `chars`, upper-cased, with the hash
// that KeyRows::Hash gives their text: the words it takes are those of the key.
void MakeShortKey(const char* chars, size_t length, CNorStreamTableDB::ShortKey& key) {
    static_assert(std::endian::native == std::endian::little);
    static_assert(CNorStreamTableDB::kShortText == 2 * sizeof(uint64_t));
    constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    unsigned char bytes[CNorStreamTableDB::kShortText] = {};
    ky::CopyShort(bytes, chars, length);
    uint64_t words[2];
    std::memcpy(words, bytes, sizeof words);
    key.words[0] = UpperWord(words[0]);
    key.words[1] = UpperWord(words[1]);
    key.length = length;
    // Hash's whole words, then the characters past them as one word (zero when there are none).
    uint64_t hash = length * kGolden;
    uint64_t rest = key.words[0];
    if (length >= 8) {
        hash = (hash ^ key.words[0]) * kGolden;
        hash ^= hash >> 32;
        rest = key.words[1];
        if (length == 16) {
            hash = (hash ^ key.words[1]) * kGolden;
            hash ^= hash >> 32;
            rest = 0;
        }
    }
    hash = (hash ^ rest) * kGolden;
    key.hash = hash ^ (hash >> 29);
}

// The short key of a list of one key whose text (see KeyText) is short; false for any other list.
bool ShortKeyOf(const CStreamKeys& keys, CNorStreamTableDB::ShortKey& key) {
    if (keys.GetCount() != 1) return false;
    std::string_view value = keys.GetKey(0)->value.view();
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    if (value.size() > CNorStreamTableDB::kShortText) return false;
    MakeShortKey(value.data(), value.size(), key);
    return true;
}

// The characters of a key column's text (see AppendColumnKeyText), before they are upper-cased.
std::string_view ColumnKeyChars(std::string_view chars) {
    std::string_view text = WithoutTrailingBlanks(chars);
    if (const void* zero = std::memchr(text.data(), 0, text.size()))
        text.remove_suffix(text.size() - static_cast<size_t>(static_cast<const char*>(zero) - text.data()));
    return text;
}

// The characters of a short key column (at most kShortText) as two words, blanks past them: those
// stored in a row, or a key value as a write lays it into its column.
std::array<uint64_t, 2> StoredKeyWords(std::string_view chars) {
    unsigned char bytes[CNorStreamTableDB::kShortText];
    std::memset(bytes, ' ', sizeof bytes);
    ky::CopyShort(bytes, chars.data(), std::min(chars.size(), sizeof bytes));
    std::array<uint64_t, 2> words;
    std::memcpy(words.data(), bytes, sizeof bytes);
    return words;
}

// The key value of a stream of one key as a write lays it into a column `width` wide (see
// StoredKeyWords), when it fits and holds no zero byte: the key text of characters stored so is then
// the stream's own (KeyText), whatever their letter case and blanks.
bool LaidKeyValue(const CStreamKeys& keys, size_t width, std::array<uint64_t, 2>& words) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    const std::string_view value = keys.GetKey(0)->value.view();
    if (value.size() > width) return false;
    words = StoredKeyWords(value);
    for (const uint64_t word : words)
        if (((word - kOnes) & ~word & kHighBits) != 0) return false;
    return true;
}

// Matches each run of rows of one key column (its characters as stored, blanks past the column) to
// the stream of `values` (streams of distinct key texts, their values as LaidKeyValue lays them)
// that lays those characters, each stream at most one run and the runs in the streams' order;
// `groups` gets each run's stream. False when a run matches no stream after the last one matched:
// its rows could be those of another stream's key text, which only the groups' index finds. Done,
// every row belongs to the one stream whose key text its own is, and a stream without a run has no
// rows.
bool MatchRunsToStreams(const std::vector<std::array<uint64_t, 2>>& runs,
                        const std::vector<std::array<uint64_t, 2>>& values, std::vector<uint32_t>& groups) {
    groups.resize(runs.size());
    size_t next = 0;
    for (size_t run = 0; run < runs.size(); ++run) {
        while (next < values.size() && values[next] != runs[run])
            ++next;
        if (next == values.size()) return false;
        groups[run] = static_cast<uint32_t>(next++);
    }
    return true;
}

} // namespace

bool CNorStreamEnvDB::LogStreamsOfList(const CStreamKeys& keys, size_t width) {
    m_logStreams.clear();
    m_logValues.clear();
    const CNorStreamDBLog* log = m_replayLog;
    if (!log || m_replayIndex >= log->opened.size() || &log->opened[m_replayIndex].keys != &keys ||
        keys.GetCount() != 1)
        return false;
    if (m_replayNext.size() != log->opened.size()) {
        // Each open's next of the same name, from the last open back: the log names a few dozen
        // tables.
        struct Last {
            uint64_t name[2];
            uint32_t open;
        };
        constexpr unsigned kBits = 7;
        std::array<Last, size_t(1) << kBits> lasts;
        for (Last& last : lasts)
            last.open = kNoOpen;
        m_replayNext.assign(log->opened.size(), kNoOpen);
        for (size_t i = log->opened.size(); i-- > 0;) {
            uint64_t name[2];
            std::memcpy(name, log->opened[i].name.chars, sizeof name);
            size_t slot = StreamNameSlot(name, kBits);
            for (size_t tried = 0;; ++tried, slot = (slot + 1) % lasts.size()) {
                if (tried == lasts.size()) {
                    m_replayNext.clear();
                    return false;
                }
                Last& last = lasts[slot];
                if (last.open != kNoOpen && (last.name[0] != name[0] || last.name[1] != name[1])) continue;
                m_replayNext[i] = last.open;
                last = Last{{name[0], name[1]}, static_cast<uint32_t>(i)};
                break;
            }
        }
    }
    // The streams of the table with other key lists take handles of their own (TakeRows).
    const CStreamKey& first = *keys.GetKey(0);
    m_logStreams.reserve(log->opened.size());
    m_logValues.reserve(log->opened.size());
    for (uint32_t i = m_replayIndex; i != kNoOpen; i = m_replayNext[i]) {
        const CStreamKeys& other = log->opened[i].keys;
        if (other.GetCount() != 1) continue;
        const CStreamKey& key = *other.GetKey(0);
        if (key.name.size() != first.name.size() || key.name.Word(0) != first.name.Word(0) ||
            key.name.Word(1) != first.name.Word(1))
            continue;
        std::array<uint64_t, 2> value;
        if (!LaidKeyValue(other, width, value)) return false;
        m_logStreams.push_back(i);
        m_logValues.push_back(value);
    }
    // Values that differ only in letter case or in the blanks after them have one key text, whose
    // rows the first of them takes: the groups then come from the index. Their laid characters in
    // capitals are the same; an open-addressed set of those finds them.
    const size_t count = m_logValues.size();
    unsigned bits = 4;
    while ((size_t(1) << bits) < 2 * count)
        ++bits;
    const size_t size = size_t(1) << bits;
    std::vector<uint32_t>& slots = m_logSlots;
    slots.assign(size, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t upper[2] = {UpperWord(m_logValues[i][0]), UpperWord(m_logValues[i][1])};
        size_t slot = StreamNameSlot(upper, bits);
        for (;; slot = (slot + 1) & (size - 1)) {
            if (slots[slot] == 0) {
                slots[slot] = static_cast<uint32_t>(i + 1);
                break;
            }
            const std::array<uint64_t, 2>& other = m_logValues[slots[slot] - 1];
            if (UpperWord(other[0]) == upper[0] && UpperWord(other[1]) == upper[1]) return false;
        }
    }
    return true;
}

void CNorStreamEnvDB::AppendKeyText(const CStreamKeys& keys, std::string& text) {
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        if (i > 0) text += '\0';
        std::string_view value = keys.GetKey(i)->value.view();
        while (!value.empty() && value.back() == ' ')
            value.remove_suffix(1);
        // Appended as they are, then upper-cased in place: a resize would clear them first.
        const size_t start = text.size();
        text.append(value);
        PutUpper(text.data() + start, value);
    }
}

const uint32_t* CNorStreamEnvDB::TakeRows(CNorStreamTableDB& table, const char* name, const b_s& path,
                                          const CStreamKeys& keys, size_t& count) {
    // Not null for a stream without rows: null asks for a handle of its own.
    static const uint32_t kNoRows[1] = {};
    count = 0;
    const auto take = [&count](CNorStreamTableDB::KeyRows& list,
                               CNorStreamTableDB::Group& group) -> const uint32_t* {
        if (group.taken) return nullptr;
        group.taken = true;
        count = group.count;
        return count ? list.rows.data() + group.first : kNoRows;
    };
    // A replayed stream of a list whose groups came from the log, in the log's order.
    const auto takeInOrder = [this](CNorStreamTableDB::KeyRows& list) {
        return list.orderAt < list.order.size() && list.order[list.orderAt] == m_replayIndex;
    };
    CNorStreamTableDB::KeyRows* list = nullptr;
    if (!m_reading && table.lists.size() == 1 && takeInOrder(*table.lists.front())) {
        list = table.lists.front().get();
        return take(*list, list->list[list->orderAt++]);
    }
    // A write's usual stream: one key of a short value, of the name of the table's one list.
    CNorStreamTableDB::ShortKey shortKey;
    if (!m_reading && table.lists.size() == 1 && keys.GetCount() == 1 &&
        table.lists.front()->names == keys.GetKey(0)->name.view() && ShortKeyOf(keys, shortKey)) {
        list = table.lists.front().get();
        return take(*list, list->list[list->Use(shortKey)]);
    }
    for (const auto& rows : table.lists)
        if (SameKeyNames(rows->names, keys)) list = rows.get();
    // A write changes the rows it walks: one key-name list keeps every stream's rows apart.
    if (!m_reading && (list ? list != table.lists.front().get() : !table.lists.empty())) return nullptr;
    if (!list) {
        std::string names;
        for (int32_t i = 0; i < keys.GetCount(); ++i) {
            if (i > 0) names += '\0';
            names += keys.GetKey(i)->name.c_str();
        }
        list = &ReadKeyRows(table, name, path, keys, std::move(names));
        if (!m_reading && takeInOrder(*list)) return take(*list, list->list[list->orderAt++]);
    }
    // The key text is built in a buffer the transfer keeps.
    std::string& text = m_keyText;
    text.clear();
    AppendKeyText(keys, text);
    const uint64_t hash = CNorStreamTableDB::KeyRows::Hash(text);
    if (m_reading) {
        const uint32_t found = list->Find(text, hash);
        if (found == CNorStreamTableDB::KeyRows::kNone) return kNoRows;
        const CNorStreamTableDB::Group& group = list->list[found];
        count = group.count;
        return count ? list->rows.data() + group.first : kNoRows;
    }
    // Values that differ only in letter case select the same rows.
    return take(*list, list->list[list->Use(text, hash)]);
}

const uint32_t* CNorStreamEnvDB::TakeHeadRow(CNorStreamTableDB& table, const CStreamKeys& keys,
                                             size_t& count) {
    // A read's stream of one key over a table whose list without keys holds the scenario's rows,
    // while no list of the key's name is there; any other goes through TakeRows.
    if (!m_reading || keys.GetCount() != 1 || table.headTaken || table.first == 0) return nullptr;
    const CNorStreamTableDB::KeyRows* all = nullptr;
    for (const auto& rows : table.lists) {
        if (SameKeyNames(rows->names, keys)) return nullptr;
        if (rows->names.empty() && rows->list.size() == 1 && rows->list.front().count == rows->rows.size())
            all = rows.get();
    }
    CDBTable& scan = table.handle;
    const char* key = keys.GetKey(0)->name.c_str();
    if (!all || !scan.ReadsInPlace() || !scan.IsFilterText(key)) return nullptr;
    // The key's column as ReadKeyRows finds it.
    table.at = nullptr;
    if (!scan.Go(table.first)) ThrowScenarioError(scan.GetErrorText());
    const int number = scan.ReadColumn(KeyColumnName(scan, key));
    if (number < 0) return nullptr;
    std::string& wanted = m_keyText;
    wanted.clear();
    AppendKeyText(keys, wanted);
    // The first of the scenario's rows, in table order, whose value is the key's. A row whose
    // characters are those of the row before, which did not match, does not match either.
    std::string& value = m_keyValue;
    std::string& last = m_keyLast;
    bool lastKnown = false;
    for (const uint32_t row : all->rows) {
        if (!scan.Go(row)) ThrowScenarioError(scan.GetErrorText());
        const std::string_view chars = scan.ColumnChars(number);
        if (lastKnown && last.size() == chars.size() && SameChars(last.data(), chars.data(), chars.size()))
            continue;
        last.assign(chars);
        lastKnown = true;
        value.clear();
        AppendColumnKeyText(chars, value);
        if (value == wanted) {
            table.headRow = row;
            table.headTaken = true;
            count = 1;
            return &table.headRow;
        }
    }
    static const uint32_t kNoRows[1] = {};
    count = 0;
    return kNoRows;
}

uint64_t CNorStreamTableDB::KeyRows::Hash(std::string_view text) {
    // A word at a time, mixed by multiplication.
    constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    uint64_t hash = text.size() * kGolden;
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        hash = (hash ^ word) * kGolden;
        hash ^= hash >> 32;
    }
    // The characters past the last whole word: those of a text's last eight, moved down, or of a
    // shorter text one by one.
    uint64_t rest = 0;
    if (const size_t left = text.size() - at; left > 0 && text.size() >= 8) {
        std::memcpy(&rest, text.data() + text.size() - 8, sizeof rest);
        rest >>= 8 * (8 - left);
    } else {
        for (size_t k = 0; k < left; ++k)
            rest |= uint64_t(static_cast<unsigned char>(text[at + k])) << (8 * k);
    }
    hash = (hash ^ rest) * kGolden;
    return hash ^ (hash >> 29);
}

uint32_t CNorStreamTableDB::KeyRows::Find(std::string_view text, uint64_t hash) const {
    if (slots.empty()) return kNone;
    // A short text compares as its words: its group keeps no characters in `texts`.
    const bool isShort = text.size() <= kShortText;
    uint64_t words[2] = {0, 0};
    if (isShort && !text.empty()) std::memcpy(words, text.data(), text.size());
    const size_t mask = slots.size() - 1;
    for (size_t slot = static_cast<size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        const uint32_t taken = slots[slot];
        if (taken == 0) return kNone;
        const Group& group = list[taken - 1];
        if (group.hash == hash && group.textLength == text.size() &&
            (isShort ? group.words[0] == words[0] && group.words[1] == words[1]
                     : std::memcmp(texts.data() + group.textAt, text.data(), text.size()) == 0))
            return taken - 1;
    }
}

uint32_t CNorStreamTableDB::KeyRows::Use(std::string_view text, uint64_t hash) {
    if (!indexed) Index();
    const uint32_t found = Find(text, hash);
    return found != kNone ? found : Add(text, hash);
}

uint32_t CNorStreamTableDB::KeyRows::Find(const ShortKey& key) const {
    if (slots.empty()) return kNone;
    const size_t mask = slots.size() - 1;
    for (size_t slot = static_cast<size_t>(key.hash) & mask;; slot = (slot + 1) & mask) {
        const uint32_t taken = slots[slot];
        if (taken == 0) return kNone;
        // A group of a text as short has its words.
        const Group& group = list[taken - 1];
        if (group.hash == key.hash && group.textLength == key.length && group.words[0] == key.words[0] &&
            group.words[1] == key.words[1])
            return taken - 1;
    }
}

uint32_t CNorStreamTableDB::KeyRows::Use(const ShortKey& key) {
    if (!indexed) Index();
    const uint32_t found = Find(key);
    if (found != kNone) return found;
    char text[kShortText];
    std::memcpy(text, key.words, sizeof text);
    return Add(std::string_view(text, key.length), key.hash);
}

void CNorStreamTableDB::KeyRows::Reserve(size_t groups) {
    list.reserve(groups);
    // Room for twice as many without growing: a write's streams of keys without rows add theirs.
    size_t size = std::max<size_t>(16, slots.size());
    while (size < 4 * (groups + 1))
        size *= 2;
    if (size == slots.size()) return;
    slots.assign(size, 0);
    const size_t mask = size - 1;
    for (size_t i = 0; i < list.size(); ++i) {
        size_t slot = static_cast<size_t>(list[i].hash) & mask;
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = static_cast<uint32_t>(i + 1);
    }
}

void CNorStreamTableDB::KeyRows::Index() {
    // Groups made from a log hold their streams' short values, whose key texts they take (KeyText).
    for (Group& group : list) {
        char chars[kShortText];
        std::memcpy(chars, group.words, sizeof chars);
        std::string_view value(chars, group.textLength);
        while (!value.empty() && value.back() == ' ')
            value.remove_suffix(1);
        ShortKey key;
        MakeShortKey(value.data(), value.size(), key);
        group.hash = key.hash;
        group.textLength = static_cast<uint32_t>(key.length);
        group.words[0] = key.words[0];
        group.words[1] = key.words[1];
    }
    indexed = true;
    slots.clear();
    Reserve(list.size());
}

uint32_t CNorStreamTableDB::KeyRows::Add(std::string_view text, uint64_t hash) {
    if ((list.size() + 1) * 2 > slots.size()) {
        // Four times the room, and every group placed again from its hash: a table holds a few
        // groups or thousands. A list taken again keeps the room it had.
        slots.assign(std::max<size_t>(16, slots.size() * 4), 0);
        const size_t mask = slots.size() - 1;
        for (size_t i = 0; i < list.size(); ++i) {
            size_t slot = static_cast<size_t>(list[i].hash) & mask;
            while (slots[slot] != 0)
                slot = (slot + 1) & mask;
            slots[slot] = static_cast<uint32_t>(i + 1);
        }
    }
    const size_t mask = slots.size() - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    while (slots[slot] != 0)
        slot = (slot + 1) & mask;
    Group& group = list.emplace_back();
    slots[slot] = static_cast<uint32_t>(list.size());
    group.hash = hash;
    group.textLength = static_cast<uint32_t>(text.size());
    if (text.size() <= kShortText) {
        if (!text.empty()) std::memcpy(group.words, text.data(), text.size());
    } else {
        group.textAt = static_cast<uint32_t>(texts.size());
        texts.append(text);
    }
    return static_cast<uint32_t>(list.size() - 1);
}

CNorStreamTableDB::KeyRows& CNorStreamEnvDB::ReadKeyRows(CNorStreamTableDB& table, const char* name,
                                                         const b_s& path, const CStreamKeys& keys,
                                                         std::string names) {
    // The stream's own filter first: it refuses a key column that is missing or holds no text. The
    // table's fields answer that for the usual column; another is opened with the filter for its error.
    CDBTable& scan = table.handle;
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        if (scan.IsFilterText(keys.GetKey(i)->name.c_str())) continue;
        CDBTable check = m_db->OpenTable(path.c_str(), BuildFilter(m_scenarioId, keys).c_str());
        if (!check.IsOpen()) ThrowOpenError(name, path);
        break;
    }
    std::unique_ptr<CNorStreamTableDB::KeyRows> list = TakeKeyRows();
    list->names = std::move(names);
    // The list joins the table only once it is whole.
    auto keep = [&table, &list]() -> CNorStreamTableDB::KeyRows& {
        table.lists.push_back(std::move(list));
        return *table.lists.back();
    };
    if (table.first == 0) return keep();
    // The scan walks the one handle from the scenario's first row; every stream goes back to its own
    // row before it reads or writes.
    table.at = nullptr;
    if (keys.GetCount() == 0) {
        // Every row is in the one group of no key values.
        list->Use(std::string_view(), CNorStreamTableDB::KeyRows::Hash(std::string_view()));
        // Gathered in a buffer the transfer keeps, then taken in one allocation of their size.
        std::vector<uint32_t>& rows = m_scanRows;
        rows.clear();
        if (scan.ReadsInPlace()) {
            if (!scan.Scan(table.first, [&rows](uint32_t row, const uint8_t*) { rows.push_back(row); }))
                ThrowScenarioError(scan.GetErrorText());
        } else {
            if (!scan.Go(table.first)) ThrowScenarioError(scan.GetErrorText());
            while (!scan.Eof()) {
                rows.push_back(scan.RecordNumber());
                if (!scan.Next()) ThrowScenarioError(scan.GetErrorText());
            }
        }
        list->rows.assign(rows.begin(), rows.end());
        list->list.front().count = static_cast<uint32_t>(rows.size());
        return keep();
    }
    // The key columns' names, numbers and places, in buffers the transfer keeps: it reads a few
    // key lists of each table.
    std::vector<const char*>& columns = m_keyColumns;
    columns.clear();
    char text[kBinaryText];
    if (!scan.Go(table.first)) ThrowScenarioError(scan.GetErrorText());
    for (int32_t i = 0; i < keys.GetCount(); ++i)
        columns.push_back(KeyColumnName(scan, keys.GetKey(i)->name.c_str()));
    // Each row's group first, then the rows placed group after group, each group in table order.
    // On a table of the engine's kind the key columns are read in place by number; a column the
    // read by name does not find leaves the rows to those reads, which give its error.
    const size_t keyCount = columns.size();
    std::vector<int>& numbers = m_keyNumbers;
    numbers.assign(keyCount, -1);
    bool inPlace = scan.ReadsInPlace();
    for (size_t i = 0; i < keyCount && inPlace; ++i)
        inPlace = (numbers[i] = scan.ReadColumn(columns[i])) >= 0;
    std::string& value = m_keyValue;
    value.clear();
    auto groupOf = [&list](const std::string& key) {
        return list->Use(key, CNorStreamTableDB::KeyRows::Hash(key));
    };
    // (group, row) in table order, in a buffer the transfer's tables share: it grows to the largest
    // table's rows once rather than for each table.
    std::vector<std::pair<uint32_t, uint32_t>>& found = m_foundRows;
    found.clear();
    // A read that holds the scenario's rows already, in table order in the list without keys,
    // walks those rather than having the table's filter find them again.
    const CNorStreamTableDB::KeyRows* all = nullptr;
    for (const auto& rows : table.lists)
        if (m_reading && rows->names.empty() && rows->list.size() == 1 &&
            rows->list.front().count == rows->rows.size())
            all = rows.get();
    if (inPlace) {
        // The key columns lie at the same places in every row (from the record's start, how wide).
        size_t columnCount = 0;
        const ky::DbfField* fields = scan.Columns(columnCount);
        std::vector<std::pair<size_t, size_t>>& places = m_keyPlaces;
        places.clear();
        size_t keyBytes = 0;
        for (size_t i = 0; i < keyCount; ++i) {
            const ky::DbfField& field = fields[numbers[i]];
            places.emplace_back(static_cast<size_t>(field.offset), static_cast<size_t>(field.width));
            keyBytes += static_cast<size_t>(field.width);
        }
        // A replay's first list of a table, of one key in a short column, whose streams the log
        // holds: the runs of rows are kept as stored, to be matched to those streams in order.
        const bool fromLog = keyCount == 1 && places[0].second <= CNorStreamTableDB::kShortText &&
                             table.lists.empty() && all == nullptr &&
                             LogStreamsOfList(keys, places[0].second);
        // The key columns' characters in the row before, as stored: rows of one owner lie
        // together, and a row whose characters are those of the row before has its key, which is
        // made only for new characters. The rows' keys come first; then their groups, made with
        // room for all of them at once.
        std::string& last = m_keyLast;
        last.assign(keyBytes, '\0');
        std::vector<std::pair<CNorStreamTableDB::ShortKey, size_t>>& seen = m_seenKeys;
        std::vector<std::array<uint64_t, 2>>& runs = m_runChars;
        std::string& seenTexts = m_seenTexts;
        seen.clear();
        runs.clear();
        seenTexts.clear();
        constexpr size_t kShort = SIZE_MAX;
        // The key of one key column's characters.
        auto keyOfChars = [&](std::string_view chars) -> std::pair<CNorStreamTableDB::ShortKey, size_t> {
            CNorStreamTableDB::ShortKey key;
            const std::string_view keyChars = ColumnKeyChars(chars);
            if (keyChars.size() <= CNorStreamTableDB::kShortText) {
                MakeShortKey(keyChars.data(), keyChars.size(), key);
                return {key, kShort};
            }
            value.clear();
            AppendColumnKeyText(chars, value);
            key.length = value.size();
            key.hash = CNorStreamTableDB::KeyRows::Hash(value);
            const size_t at = seenTexts.size();
            seenTexts += value;
            return {key, at};
        };
        auto keyOfRecord = [&](const char* record) -> std::pair<CNorStreamTableDB::ShortKey, size_t> {
            // The text of a single key, when short, is a short key.
            if (keyCount == 1)
                return keyOfChars(std::string_view(record + places[0].first, places[0].second));
            CNorStreamTableDB::ShortKey key;
            value.clear();
            for (size_t i = 0; i < keyCount; ++i) {
                if (i > 0) value += '\0';
                AppendColumnKeyText(std::string_view(record + places[i].first, places[i].second), value);
            }
            key.length = value.size();
            key.hash = CNorStreamTableDB::KeyRows::Hash(value);
            const size_t at = seenTexts.size();
            seenTexts += value;
            return {key, at};
        };
        auto enter = [&](uint32_t row, const char* record) {
            bool same = !seen.empty();
            for (size_t i = 0, at = 0; i < keyCount && same; ++i) {
                const auto [offset, width] = places[i];
                same = SameChars(last.data() + at, record + offset, width);
                at += width;
            }
            if (!same) {
                for (size_t i = 0, at = 0; i < keyCount; ++i) {
                    std::memcpy(last.data() + at, record + places[i].first, places[i].second);
                    at += places[i].second;
                }
                seen.push_back(keyOfRecord(record));
            }
            found.emplace_back(static_cast<uint32_t>(seen.size() - 1), row);
        };
        if (fromLog) {
            // A run is the rows whose characters are those of the row before.
            const size_t offset = places[0].first, width = places[0].second;
            if (!scan.Scan(table.first, [&](uint32_t row, const uint8_t* record) {
                    const std::array<uint64_t, 2> chars = StoredKeyWords(
                        std::string_view(reinterpret_cast<const char*>(record) + offset, width));
                    if (runs.empty() || chars != runs.back()) runs.push_back(chars);
                    found.emplace_back(static_cast<uint32_t>(runs.size() - 1), row);
                }))
                ThrowScenarioError(scan.GetErrorText());
        } else if (all) {
            for (size_t walked = 0; walked < all->rows.size(); ++walked) {
                if (!scan.Go(all->rows[walked])) ThrowScenarioError(scan.GetErrorText());
                enter(all->rows[walked], scan.ColumnChars(numbers[0]).data() - places[0].first);
            }
        } else if (!scan.Scan(table.first, [&enter](uint32_t row, const uint8_t* record) {
                       enter(row, reinterpret_cast<const char*>(record));
                   })) {
            ThrowScenarioError(scan.GetErrorText());
        }
        std::vector<uint32_t>& groups = m_seenGroups;
        if (fromLog && MatchRunsToStreams(runs, m_logValues, m_runGroups)) {
            // One group per stream of the log, in its order, with its value (see KeyRows::Index).
            list->list.resize(m_logStreams.size());
            for (size_t i = 0; i < m_logStreams.size(); ++i) {
                const auto& stored = m_replayLog->opened[m_logStreams[i]].keys.GetKey(0)->value;
                CNorStreamTableDB::Group& group = list->list[i];
                group.textLength = static_cast<uint32_t>(stored.size());
                group.words[0] = stored.Word(0);
                group.words[1] = stored.Word(1);
            }
            list->order.assign(m_logStreams.begin(), m_logStreams.end());
            list->orderAt = 0;
            list->indexed = false;
            groups.assign(m_runGroups.begin(), m_runGroups.end());
        } else {
            // The runs kept as stored get their keys as the rows would have.
            if (fromLog)
                for (const std::array<uint64_t, 2>& chars : runs) {
                    char stored[CNorStreamTableDB::kShortText];
                    std::memcpy(stored, chars.data(), sizeof stored);
                    seen.push_back(keyOfChars(std::string_view(stored, places[0].second)));
                }
            list->Reserve(list->list.size() + seen.size());
            groups.resize(seen.size());
            for (size_t i = 0; i < seen.size(); ++i) {
                const auto& [key, at] = seen[i];
                groups[i] = at == kShort
                                ? list->Use(key)
                                : list->Use(std::string_view(seenTexts.data() + at, key.length), key.hash);
            }
        }
        for (auto& [group, row] : found) {
            group = groups[group];
            ++list->list[group].count;
        }
    } else {
        size_t walked = 0; // with `all`: the index of the row the scan stands on
        while (all ? walked < all->rows.size() : !scan.Eof()) {
            value.clear();
            for (size_t i = 0; i < keyCount; ++i) {
                if (!scan.ReadString(columns[i], text))
                    ThrowScenarioFieldError(columns[i], scan.GetErrorText());
                if (i > 0) value += '\0';
                const size_t start = value.size();
                value += text;
                for (size_t k = start; k < value.size(); ++k)
                    if (value[k] >= 'a' && value[k] <= 'z')
                        value[k] = static_cast<char>(value[k] - 'a' + 'A');
            }
            const uint32_t group = groupOf(value);
            ++list->list[group].count;
            found.emplace_back(group, scan.RecordNumber());
            const bool moved = !all                          ? scan.Next()
                               : ++walked < all->rows.size() ? scan.Go(all->rows[walked])
                                                             : true;
            if (!moved) ThrowScenarioError(scan.GetErrorText());
        }
    }
    uint32_t first = 0;
    for (CNorStreamTableDB::Group& group : list->list) {
        group.first = first;
        first += group.count;
        group.count = 0;
    }
    list->rows.resize(found.size());
    for (const auto& [group, row] : found) {
        CNorStreamTableDB::Group& into = list->list[group];
        list->rows[into.first + into.count++] = row;
    }
    return keep();
}

void CNorStreamEnvDB::CloseStream(INorvastStream* stream, const char* name, const CStreamKeys& keys) {
    // The streams stay in the map until the environment closes.
    uint64_t words[2];
    if (stream && stream == m_lastOpened && !m_closed && name && keys.SameKeys(m_lastOpenedKeys) &&
        StreamNameWords(name, words) && words[0] == m_lastOpenedWords[0] && words[1] == m_lastOpenedWords[1])
        return;
    if (!FindStream(name, keys)) ThrowScenarioFieldError(name, "CNorStreamEnvDB::CloseStream: Not found");
}

void CNorStreamEnvDB::CloseShort(INorvastStream* stream, const char* name, const uint64_t (&words)[2],
                                 const CStreamKeys& keys) {
    if (stream && stream == m_lastOpened && !m_closed && words[0] == m_lastOpenedWords[0] &&
        words[1] == m_lastOpenedWords[1] && keys.SameKeys(m_lastOpenedKeys))
        return;
    if (!FindStream(name, keys)) ThrowScenarioFieldError(name, "CNorStreamEnvDB::CloseStream: Not found");
}

INorvastStream* CNorStreamEnvDB::UseStream(const char* name, const CStreamKeys& keys) {
    if (INorvastStream* stream = FindStream(name, keys)) return stream;
    OpenStream(name, keys);
    return FindStream(name, keys);
}

INorvastStream* CNorStreamEnvDB::UseHeadStream(const char* name, const CStreamKeys& keys) {
    if (INorvastStream* stream = FindStream(name, keys)) return stream;
    m_headOnly = true;
    try {
        OpenStream(name, keys);
    } catch (...) {
        m_headOnly = false;
        throw;
    }
    m_headOnly = false;
    return FindStream(name, keys);
}

const char* CNorStreamEnvDB::KeyColumnName(CDBTable& scan, const char* key) {
    const char* column = FieldName(key);
    char text[kBinaryText];
    if (scan.ReadString(column, text)) return column;
    std::string upper(column);
    for (char& c : upper)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return FieldName(upper.c_str());
}

const char* CNorStreamEnvDB::FieldName(const char* name) {
    // The set's nodes stay where they are as it grows.
    const std::string_view key(name);
    auto found = m_fieldNames.find(key);
    if (found != m_fieldNames.end()) return found->c_str();
    return m_fieldNames.emplace(key).first->c_str();
}

void CNorStreamEnvDB::StreamText(const char* field, ScenarioText* text) {
    if (!m_text) {
        m_text = std::make_unique<CNorStreamTextDB>(this, m_scenarioId);
        // As many texts as the log has room for: those of the last save of the scenario.
        if (m_log) m_text->Reserve(m_log->texts.capacity(), m_log->textChars.capacity());
    }
    m_text->StreamText(field, text);
    // The text itself goes to the log when the check closes (CNorStreamTextDB::MoveTexts).
    if (m_log) m_log->Add(CNorStreamDBLog::kText, static_cast<uint32_t>(m_text->GetCount() - 1));
}

namespace {

// Lays the log's puts from `at` into `record`, as PutLogged lays a put that fits its column, while
// they are puts and fit; answers where it stopped. Apart from the rest of the replay, so that the
// loop that runs for nearly every field of a save keeps its values in registers.
[[gnu::always_inline]] inline const uint8_t* LayFittingPuts(const uint8_t* at, const uint8_t* end,
                                                            uint8_t* record, const ky::DbfField* columns,
                                                            size_t columnCount) {
    while (at < end) {
        uint64_t head;
        std::memcpy(&head, at, sizeof head);
        const auto kind = static_cast<CNorStreamDBLog::Kind>(head & 0xFF);
        if (kind != CNorStreamDBLog::kPut && kind != CNorStreamDBLog::kPutRight) break;
        const auto column = static_cast<size_t>(head >> 8 & 0xFFFF);
        const auto length = static_cast<size_t>(head >> 24 & 0xFFFF);
        if (column >= columnCount) [[unlikely]]
            break;
        const ky::DbfField& field = columns[column];
        const auto width = static_cast<size_t>(field.width);
        if (length > width) [[unlikely]]
            break;
        const std::string_view chars(reinterpret_cast<const char*>(at + CNorStreamDBLog::kPutHead), length);
        ky::DbfTable::LayChars(record + field.offset, width, chars, kind == CNorStreamDBLog::kPutRight);
        at += CNorStreamDBLog::kPutHead + length;
    }
    return at;
}

} // namespace

bool CNorStreamEnvDB::Replay(CNorStreamDBLog& log) {
    if (GetErrors()) return false;
    std::vector<CNorStreamDB*> streams(log.opened.size(), nullptr);
    m_replayed.reserve(m_replayed.size() + log.opened.size());
    // The log's opens are known to ReadKeyRows and TakeRows only while the replay runs.
    struct Replaying {
        CNorStreamEnvDB& env;
        ~Replaying() {
            env.m_replayLog = nullptr;
            env.m_replayIndex = kNoOpen;
            env.m_replayNext.clear();
        }
    } replaying{*this};
    m_replayLog = &log;
    m_replayNext.clear();
    b_s error;
    try {
        // The puts' stream, as the last kBegin or kSelect named it, and where its puts lay their
        // characters while nothing but its puts comes (CNorStreamDB::ReplayRecord).
        CNorStreamDB* current = nullptr;
        uint8_t* record = nullptr;
        const ky::DbfField* columns = nullptr;
        size_t columnCount = 0;
        const auto standOn = [&] {
            record = current ? current->ReplayRecord(columns, columnCount) : nullptr;
        };
        const uint8_t* at = log.Data();
        const uint8_t* const end = at + log.Size();
        while (at < end) {
            // The puts that fit their columns are laid in place; the first that does not, or a
            // put with no record to lay into, goes the whole way below.
            if (record) [[likely]] {
                at = LayFittingPuts(at, end, record, columns, columnCount);
                if (at >= end) break;
            }
            // A call's kind and what it takes in one word: the log keeps room past its last call.
            static_assert(sizeof(uint64_t) <= CNorStreamDBLog::kSlack);
            uint64_t head;
            std::memcpy(&head, at, sizeof head);
            const auto kind = static_cast<CNorStreamDBLog::Kind>(head & 0xFF);
            if (kind == CNorStreamDBLog::kPut || kind == CNorStreamDBLog::kPutRight) {
                const auto column = static_cast<size_t>(head >> 8 & 0xFFFF);
                const auto length = static_cast<size_t>(head >> 24 & 0xFFFF);
                const std::string_view chars(reinterpret_cast<const char*>(at + CNorStreamDBLog::kPutHead),
                                             length);
                at += CNorStreamDBLog::kPutHead + length;
                current->PutLogged(static_cast<int32_t>(column), chars, kind == CNorStreamDBLog::kPutRight);
                standOn();
                continue;
            }
            // Any other call may move a handle or end the record.
            record = nullptr;
            if (kind == CNorStreamDBLog::kCountStream) {
                ++at;
                GetCountStream();
                continue;
            }
            const auto index = static_cast<uint32_t>(head >> 8);
            at += 5;
            switch (kind) {
            case CNorStreamDBLog::kOpen: {
                const CNorStreamDBLog::Opened& opened = log.opened[index];
                m_replayIndex = index;
                streams[index] = OpenReplayed(opened);
                m_replayIndex = kNoOpen;
                if (opened.head != CNorStreamDBLog::kNoHead)
                    streams[index]->SetHeadColumns(&log.heads[opened.head]);
                break;
            }
            case CNorStreamDBLog::kBegin:
                current = streams[index];
                current->BegSharedWriteRecord();
                standOn();
                break;
            case CNorStreamDBLog::kSelect:
                current = streams[index];
                standOn();
                break;
            case CNorStreamDBLog::kEnd:
                streams[index]->EndSharedWriteRecord();
                // Most records begin right after the one before ends: the begin goes here, and
                // the loop's next turn lays its puts.
                if (at < end && *at == CNorStreamDBLog::kBegin) {
                    uint32_t next;
                    std::memcpy(&next, at + 1, sizeof next);
                    at += 5;
                    current = streams[next];
                    current->BegSharedWriteRecord();
                    standOn();
                }
                break;
            case CNorStreamDBLog::kText: {
                // The check found no text twice: the texts go to the list without a look-up.
                if (!m_text) m_text = std::make_unique<CNorStreamTextDB>(this, m_scenarioId);
                m_text->AppendChecked(log, index);
                break;
            }
            case CNorStreamDBLog::kCount:
                // The check refused duplicates and types without a name.
                if (!m_count) GetCountStream();
                m_count->AppendChecked(log, index);
                break;
            default:
                break;
            }
        }
        return true;
    } catch (const os_exception& e) {
        error = e.what() ? e.what() : "";
    } catch (const std::exception& e) {
        error = e.what();
    }
    AddError(error.c_str());
    return false;
}

bool SaveScenarioToTables(CNorvastScenarioMap& map, const char* folder, b_s& errors) {
    // The checking write streams the map as the write does; nothing of it reaches the tables. The
    // write then follows its log rather than streaming the map a second time.
    // The log takes at once the room the last save of the scenario to the folder took: a save
    // logs hundreds of thousands of calls.
    thread_local std::vector<std::pair<std::string, CNorStreamDBLog::Sizes>> lastSizes;
    constexpr size_t kKeptSizes = 8;
    char id[CNorvastID::kTextSize];
    std::string place = DbText(folder);
    place += '\0';
    place += map.GetId().ToString(id);
    auto last = std::find_if(lastSizes.begin(), lastSizes.end(),
                             [&place](const auto& entry) { return entry.first == place; });
    CNorStreamDBLog log;
    if (last != lastSizes.end()) log.Reserve(last->second);
    // The save is one operation over the folder: one user of the tables from the check to the end
    // of the write keeps open the files the check opened, so the write takes each byte the check
    // read from what was read, not from the disk again, and writes by the columns the check
    // checked. A table another program changes during the save is changed during one opening of
    // it, as one changed during a write always was. The files close when the user goes, after the
    // write: a file written is read again by the next save.
    // The check's opens take the tables the folder's last save opened, opened ahead meanwhile.
    const ky::DbfOpenAhead openAhead(DbText(folder));
    const std::unique_ptr<CProxyCodeBaseEnv> tables(CDBEnvironmentFactory(""));
    {
        CNorStreamEnvDB check(map.GetId(), folder, CNorStreamEnvDB::CheckOnly{}, &log);
        bool ok = map.StreamObjects(&check);
        ok = check.Close() && ok;
        if (last == lastSizes.end()) {
            if (lastSizes.size() == kKeptSizes) lastSizes.erase(lastSizes.begin());
            last = lastSizes.emplace(lastSizes.end(), std::move(place), CNorStreamDBLog::Sizes{});
        }
        last->second = log.GetSizes();
        if (!ok) {
            errors = DbText(check.GetErrors());
            return false;
        }
    }
    CNorStreamEnvDB env(map.GetId(), false, folder);
    bool ok = log.complete ? env.Replay(log) : map.StreamObjects(&env);
    ok = env.Close() && ok;
    errors = DbText(env.GetErrors());
    return ok;
}
