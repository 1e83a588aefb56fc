#include "ScenLib/CNorStreamEnvFile.h"

#include "GlobalData/CCurrency.h"
#include "PlatformBase/KyByteOrder.h"
#include "PlatformBase/KyShortCopy.h"
#include "PlatformBase/KyPath.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CStreamKeys.h"
#include "ScenLib/CStreamTableMap.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioText.h"
#include "ScenLib/ThreadKept.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>
#include <unistd.h>

namespace {

constexpr const char kWriteError[] = "CNorStreamEnvFile::WriteFile: Writing to file";
constexpr const char kReadError[] = "CNorStreamEnvFile::ReadFile: Reading from file";
constexpr const char kBegObject[] = "BEGOBJECT";
constexpr const char kEndObject[] = "ENDOBJECT";
constexpr size_t kMarkerSize = sizeof kBegObject; // with its zero
constexpr size_t kMaxFieldName = 255;
// A save writes behind in blocks of this size: the file system takes a few large writes for much
// less than many small ones. A load reads ahead as much: a small scenario comes in one read. The
// buffer is kept by its thread from one transfer to the next (see TakeBuffer), so no save or load
// allocates, clears or frees it.
constexpr size_t kWriteBufferSize = 256 * 1024;
// The read-ahead buffer of a load while another environment of its thread holds the kept one. Below
// 64 KiB, so that freeing it does not make the C library sweep every small block freed before.
constexpr size_t kReadBufferSize = 32 * 1024;

// The buffer a thread keeps between transfers; `lent` while an environment holds it.
struct KeptBuffer {
    std::vector<uint8_t> bytes;
    bool lent = false;
};

// The direct table of the identifier type by its two letters ('0'..'Z' each), -1 for no type.
constexpr int kTypeLetterSpan = 'Z' - '0' + 1;
constexpr std::array<int8_t, kTypeLetterSpan * kTypeLetterSpan> MakeTypeByLetters() {
    std::array<int8_t, kTypeLetterSpan * kTypeLetterSpan> table{};
    for (int8_t& entry : table)
        entry = -1;
    for (int type = 0; type < CNorvastID::kTypeCount; ++type)
        table[static_cast<size_t>((kNorvastIdTypeCodes[type][0] - '0') * kTypeLetterSpan +
                                  (kNorvastIdTypeCodes[type][1] - '0'))] = static_cast<int8_t>(type);
    return table;
}
constexpr std::array<int8_t, kTypeLetterSpan* kTypeLetterSpan> kTypeByLetters = MakeTypeByLetters();

// Per character: the category of an identifier's first letter ("G", "C", "S", "X": 0 to 3), the
// value of a lower-case hexadecimal digit; 0xFF for any other character.
constexpr std::array<uint8_t, 256> MakeCharTable(bool categories) {
    std::array<uint8_t, 256> table{};
    for (uint8_t& entry : table)
        entry = 0xFF;
    if (categories) {
        table['G'] = 0;
        table['C'] = 1;
        table['S'] = 2;
        table['X'] = 3;
        return table;
    }
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<size_t>(c)] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        table[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a' + 10);
    return table;
}
constexpr std::array<uint8_t, 256> kCategoryByLetter = MakeCharTable(true);
constexpr std::array<uint8_t, 256> kHexDigitValue = MakeCharTable(false);

// The identifier of a text in the form every writer gives it: "G", "C", "S" or "X", three decimal
// digits up to 255, a type's two letters and four lower-case hexadecimal digits. False for any
// other text, which CNorvastID::FromString then reads with all its tolerance; for a text of this
// form both give the same identifier. In two parts: the first six characters give the category,
// number and type (as the raw value's bits above the counter), the last four the counter.
inline bool ParseWrittenIdHead(const uint8_t* t, uint32_t& high) {
    const uint32_t category = kCategoryByLetter[t[0]];
    const uint32_t d1 = t[1] - uint32_t{'0'};
    const uint32_t d2 = t[2] - uint32_t{'0'};
    const uint32_t d3 = t[3] - uint32_t{'0'};
    if (category > 3 || d1 > 9 || d2 > 9 || d3 > 9) return false;
    const uint32_t number = d1 * 100 + d2 * 10 + d3;
    const uint32_t c1 = t[4] - uint32_t{'0'};
    const uint32_t c2 = t[5] - uint32_t{'0'};
    if (number > 255 || c1 >= kTypeLetterSpan || c2 >= kTypeLetterSpan) return false;
    const int type = kTypeByLetters[c1 * kTypeLetterSpan + c2];
    if (type < 0) return false;
    high = (category << 30) | (number << 22) | (static_cast<uint32_t>(type) << 16);
    return true;
}

inline bool ParseWrittenIdCounter(const uint8_t* t, uint32_t& counter) {
    const uint32_t h0 = kHexDigitValue[t[0]];
    const uint32_t h1 = kHexDigitValue[t[1]];
    const uint32_t h2 = kHexDigitValue[t[2]];
    const uint32_t h3 = kHexDigitValue[t[3]];
    if ((h0 | h1 | h2 | h3) > 15) return false;
    counter = (h0 << 12) | (h1 << 8) | (h2 << 4) | h3;
    return true;
}

// Whether the first and last `sizeof(Word)` bytes of two ranges of `count` bytes (at most twice
// that) are the same: two loads of each that may overlap.
template <typename Word>
inline bool SameEnds(const uint8_t* a, const char* b, size_t count) {
    Word a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&a1, a + count - sizeof(Word), sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&b1, b + count - sizeof(Word), sizeof(Word));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether the first count bytes (at most 16) of both ranges are the same, without a call; reads
// nothing beyond either range.
inline bool SameShort(const uint8_t* a, const char* b, size_t count) {
    if (count >= 8) return SameEnds<uint64_t>(a, b, count);
    if (count >= 4) return SameEnds<uint32_t>(a, b, count);
    if (count == 0) return true;
    const auto* c = reinterpret_cast<const uint8_t*>(b);
    return a[0] == c[0] && a[count / 2] == c[count / 2] && a[count - 1] == c[count - 1];
}

// What CompareFieldName finds.
enum class FieldNameMatch { kSame, kDifferent, kUnknown };

// Whether the field name `name` lies at `stored`, of which 16 bytes may be read, comparing a word
// at a time without measuring the name first; when it does, its length goes into `length`.
// Unknown for no name, a name of more than 15 characters and one within 16 bytes of the end of a
// page (whose words could not all be read): the full path takes those. The name's words are read past its
// zero, inside its page: the sanitizers are not to see that as an overrun.
__attribute__((no_sanitize_address, no_sanitize_thread)) inline FieldNameMatch
CompareFieldName(const char* name, const uint8_t* stored, size_t& length) {
    if (!name || reinterpret_cast<uintptr_t>(name) % 4096 > 4096 - 16) [[unlikely]]
        return FieldNameMatch::kUnknown;
    const char* at = name;
    asm("" : "+r"(at)); // the compiler is not to reason about the object behind `at`
    // The second words are read only for a name of eight characters or more: held in few
    // registers, the comparison leaves its caller's fast path without registers to save.
    uint64_t word0 = 0;
    uint64_t held0 = 0;
    std::memcpy(&word0, at, sizeof word0);
    std::memcpy(&held0, stored, sizeof held0);
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    // The lowest byte flagged is the name's first zero (a flag above it may be false); the bytes
    // below it must match.
    const uint64_t zeros0 = (word0 - kOnes) & ~word0 & kHighBits;
    if (zeros0 != 0) {
        const uint64_t below = ((zeros0 & (0 - zeros0)) >> 7) - 1;
        if (((word0 ^ held0) & below) != 0) return FieldNameMatch::kDifferent;
        length = static_cast<size_t>(__builtin_ctzll(zeros0)) >> 3;
        return FieldNameMatch::kSame;
    }
    uint64_t word1 = 0;
    std::memcpy(&word1, at + sizeof word0, sizeof word1);
    const uint64_t zeros1 = (word1 - kOnes) & ~word1 & kHighBits;
    if (zeros1 == 0) return FieldNameMatch::kUnknown;
    if (word0 != held0) return FieldNameMatch::kDifferent;
    uint64_t held1 = 0;
    std::memcpy(&held1, stored + sizeof held0, sizeof held1);
    const uint64_t below = ((zeros1 & (0 - zeros1)) >> 7) - 1;
    if (((word1 ^ held1) & below) != 0) return FieldNameMatch::kDifferent;
    length = 8 + (static_cast<size_t>(__builtin_ctzll(zeros1)) >> 3);
    return FieldNameMatch::kSame;
}

// The first eight characters of a text, the first in the lowest byte, as StreamNameWords gives them.
constexpr uint64_t FirstWord(const char* text) {
    uint64_t word = 0;
    for (int i = 0; i < 8 && text[i] != '\0'; ++i)
        word |= uint64_t{static_cast<uint8_t>(text[i])} << (8 * i);
    return word;
}

constexpr uint64_t kCountStreamWord = FirstWord(CNorStreamEnvFile::kCountStreamName);
static_assert(std::char_traits<char>::length(CNorStreamEnvFile::kCountStreamName) < 8);

CNorvastID WithNumber(const CNorvastID& id, int number) {
    if (id.GetCategory() != kIdCategoryScenario) return id;
    return CNorvastID::FromParts(kIdCategoryScenario, number, id.GetType(), id.GetCounter());
}

} // namespace

// The fast paths of the byte transfer, inline for the many small fields; the rest lies in the
// ...Slow functions below.

inline void CNorStreamEnvFile::WriteBytes(const void* bytes, size_t count) {
    if (m_writable && count <= kWriteBufferSize - m_writeEnd) {
        ky::CopyBytes(m_buffer.data() + m_writeEnd, bytes, count);
        m_writeEnd += count;
        return;
    }
    WriteBytesSlow(bytes, count);
}

inline void CNorStreamEnvFile::ReadBytes(void* bytes, size_t count) {
    if (m_readEnd - m_readPos >= count) {
        std::memcpy(bytes, m_buffer.data() + m_readPos, count);
        m_readPos += count;
        return;
    }
    ReadBytesSlow(bytes, count);
}

inline void CNorStreamEnvFile::StreamInt32(int32_t& value) {
    uint8_t bytes[4];
    if (!m_reading) {
        ky::PutLe32(bytes, static_cast<uint32_t>(value));
        WriteBytes(bytes, sizeof bytes);
        return;
    }
    ReadBytes(bytes, sizeof bytes);
    value = static_cast<int32_t>(ky::GetLe32(bytes));
}

inline void CNorStreamEnvFile::StreamFieldId(const char* name) {
    if (!name) name = "";
    if (!m_reading) {
        WriteBytes(name, std::strlen(name));
        return;
    }
    // The name is compared where it lies in the read-ahead buffer, its length measured first so
    // that the bytes compare in a few words. What does not match there whole (a short buffer, a
    // wrong or an overlong name) takes the full path and its errors.
    const size_t length = std::strlen(name);
    if (length <= m_readEnd - m_readPos) {
        const uint8_t* stored = m_buffer.data() + m_readPos;
        if (length <= 16 ? SameShort(stored, name, length)
                         : length <= kMaxFieldName && std::memcmp(stored, name, length) == 0) {
            m_readPos += length;
            return;
        }
    }
    StreamFieldIdSlow(name);
}

inline bool CNorStreamEnvFile::ParseTargetId(const char* text, CNorvastID& id) {
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    uint32_t counter = 0;
    if (m_targetId.IsInvalid() || !ParseWrittenIdCounter(t + 6, counter)) return false;
    uint64_t prefix = 0;
    std::memcpy(&prefix, t, 6);
    KnownPrefix& known = m_knownPrefixes[(prefix * 0x9E3779B97F4A7C15u) >> (64 - kKnownPrefixBits)];
    if (known.prefix != prefix) {
        uint32_t high = 0;
        if (!ParseWrittenIdHead(t, high)) return false;
        // Category S takes the target's number.
        if (high >> 30 == static_cast<uint32_t>(kIdCategoryScenario))
            high = (high & ~(uint32_t{0xFF} << 22)) | (static_cast<uint32_t>(m_targetId.GetNumber()) << 22);
        known.prefix = prefix;
        known.high = high;
    }
    id = CNorvastID::FromRaw(known.high | counter);
    return true;
}

inline CNorStreamEnvFile::KnownId& CNorStreamEnvFile::KnownSlot(const char* text, uint64_t& head,
                                                                uint32_t& tail) {
    uint16_t last = 0;
    std::memcpy(&head, text, sizeof head);
    std::memcpy(&last, text + sizeof head, sizeof last);
    tail = last | kKnownIdFilled;
    return m_knownIds[((head ^ (uint64_t{tail} << 48)) * 0x9E3779B97F4A7C15u) >> (64 - kKnownIdBits)];
}

inline bool CNorStreamEnvFile::ParseKnownId(const char* text, CNorvastID& id) {
    uint64_t head = 0;
    uint32_t tail = 0;
    KnownId& known = KnownSlot(text, head, tail);
    if (known.head == head && known.tail == tail) {
        id = known.id;
        return true;
    }
    if (!ParseTargetId(text, id)) return false;
    known = {head, tail, id};
    return true;
}

inline void CNorStreamEnvFile::KeepKnownId(const char* text, const CNorvastID& id) {
    uint64_t head = 0;
    uint32_t tail = 0;
    KnownId& known = KnownSlot(text, head, tail);
    known = {head, tail, id};
}

inline bool CNorStreamEnvFile::TryReadNumberField(const char* name, uint32_t& value, size_t size) {
    // A name of at most 15 characters and a value of at most 4 bytes lie within the 20 bytes.
    size_t length = 0;
    if (m_readEnd - m_readPos < 20 ||
        CompareFieldName(name, m_buffer.data() + m_readPos, length) != FieldNameMatch::kSame)
        return false;
    const uint8_t* at = m_buffer.data() + m_readPos + length;
    value = size == 4 ? ky::GetLe32(at) : at[0];
    m_readPos += length + size;
    return true;
}

inline bool CNorStreamEnvFile::TryReadWrittenIdField(const char* name, CNorvastID& id) {
    // A name of at most 15 characters and the identifier's text with its length and zero lie within
    // the 31 bytes.
    constexpr size_t kStored = 4 + CNorvastID::kTextSize;
    size_t length = 0;
    if (m_readEnd - m_readPos < 16 + kStored ||
        CompareFieldName(name, m_buffer.data() + m_readPos, length) != FieldNameMatch::kSame)
        return false;
    const uint8_t* at = m_buffer.data() + m_readPos + length;
    if (ky::GetLe32(at) != CNorvastID::kTextSize || at[kStored - 1] != 0) return false;
    if (!ParseKnownId(reinterpret_cast<const char*>(at + 4), id)) return false;
    m_readPos += length + kStored;
    return true;
}

inline void CNorStreamEnvFile::ReadIdField(const char* name, CNorvastID* id) {
    StreamFieldId(name);
    // The form every writer gives (the length 11, ten characters and the zero) is parsed where it
    // lies in the read-ahead buffer; anything else takes the string path and its checks.
    constexpr size_t kStored = 4 + CNorvastID::kTextSize;
    const uint8_t* at = m_buffer.data() + m_readPos;
    if (m_readEnd - m_readPos >= kStored && ky::GetLe32(at) == CNorvastID::kTextSize &&
        at[kStored - 1] == 0) {
        const char* text = reinterpret_cast<const char*>(at + 4);
        m_readPos += kStored;
        if (ParseKnownId(text, *id)) return;
        const CNorvastID read = CNorvastID::FromString(text);
        if (read.IsInvalid()) ThrowScenarioFieldError(name, text);
        *id = TranslateId(read);
        return;
    }
    char text[CNorvastID::kTextSize + 1] = {};
    StreamStringValue(name, text, sizeof text);
    const CNorvastID read = CNorvastID::FromString(text);
    if (read.IsInvalid()) ThrowScenarioFieldError(name, text);
    *id = TranslateId(read);
}

inline bool CNorStreamEnvFile::SkipMarker(const char* marker) {
    // Compared where it lies in the read-ahead buffer, in two words; anything else (a short buffer,
    // another marker) takes the full read and its error.
    if (m_readEnd - m_readPos < kMarkerSize || !SameShort(m_buffer.data() + m_readPos, marker, kMarkerSize))
        return false;
    m_readPos += kMarkerSize;
    return true;
}

bool CNorStreamEnvFile::TryReadObjectRecord(char* what, size_t capacity, size_t& length, CNorvastID& id) {
    constexpr char kWhatField[] = "WHAT";
    constexpr char kIdField[] = "OBJ_ID";
    constexpr size_t kWhatName = sizeof kWhatField - 1;
    constexpr size_t kIdName = sizeof kIdField - 1;
    constexpr size_t kIdStored = 4 + CNorvastID::kTextSize;
    const size_t held = m_readEnd - m_readPos;
    const uint8_t* at = m_buffer.data() + m_readPos;
    if (!m_reading || held < kWhatName + 4 || !SameShort(at, kWhatField, kWhatName)) return false;
    const uint32_t stored = ky::GetLe32(at + kWhatName);
    const size_t record = kWhatName + 4 + stored + kIdName + kIdStored;
    // The whole record within the bytes read ahead and the file's size: the field by field read
    // refuses a length beyond the end.
    if (stored < 2 || stored > capacity || held < record || m_bufferOffset + m_readPos + record > m_fileSize)
        return false;
    const uint8_t* name = at + kWhatName + 4;
    if (name[stored - 1] != 0 || std::memchr(name, 0, stored - 1)) return false;
    const uint8_t* idField = name + stored;
    if (!SameShort(idField, kIdField, kIdName) || ky::GetLe32(idField + kIdName) != CNorvastID::kTextSize ||
        idField[kIdName + kIdStored - 1] != 0)
        return false;
    std::memcpy(what, name, stored);
    length = stored - 1;
    m_readPos += kWhatName + 4 + stored;
    // An object's own identifier is parsed without the look-up of texts parsed before: it is new
    // here. Its record names it again at once (and its lists' records after), so it is kept for
    // those. A text in another form takes the identifier field's read and its checks.
    const char* text = reinterpret_cast<const char*>(idField + kIdName + 4);
    if (ParseTargetId(text, id)) {
        KeepKnownId(text, id);
        m_readPos += kIdName + kIdStored;
        return true;
    }
    ReadIdField(kIdField, &id);
    return true;
}

inline bool CNorStreamEnvFile::TryWriteIdField(const char* name, const CNorvastID& id) {
    // The field's name, then the string field of the text, its length known: ten characters and
    // the zero.
    const char* fieldName = name ? name : "";
    const size_t nameLength = std::strlen(fieldName);
    constexpr size_t kStored = 4 + CNorvastID::kTextSize;
    if (!m_writable || nameLength + kStored > kWriteBufferSize - m_writeEnd) return false;
    uint8_t* to = m_buffer.data() + m_writeEnd;
    ky::CopyBytes(to, fieldName, nameLength);
    to += nameLength;
    ky::PutLe32(to, CNorvastID::kTextSize);
    id.ToString(reinterpret_cast<char*>(to + 4));
    m_writeEnd += nameLength + kStored;
    return true;
}

inline bool CNorStreamEnvFile::TryWriteNumberField(const char* name, uint32_t value, size_t size) {
    const char* fieldName = name ? name : "";
    const size_t nameLength = std::strlen(fieldName);
    if (!m_writable || nameLength + 4 > kWriteBufferSize - m_writeEnd) return false;
    uint8_t* to = m_buffer.data() + m_writeEnd;
    ky::CopyBytes(to, fieldName, nameLength);
    // Four bytes are written whatever the size: the buffer has room for them, and a one-byte value
    // leaves the other three behind its end.
    ky::PutLe32(to + nameLength, value);
    m_writeEnd += nameLength + size;
    return true;
}

inline bool CNorStreamEnvFile::TryWriteStringField(const char* name, const char* text, size_t limit) {
    const char* fieldName = name ? name : "";
    const size_t nameLength = std::strlen(fieldName);
    const size_t length = strnlen(text, limit);
    if (!m_writable || nameLength + length + 5 > kWriteBufferSize - m_writeEnd) return false;
    uint8_t* to = m_buffer.data() + m_writeEnd;
    ky::CopyBytes(to, fieldName, nameLength);
    to += nameLength;
    ky::PutLe32(to, static_cast<uint32_t>(length + 1));
    ky::CopyBytes(to + 4, text, length);
    to[4 + length] = 0;
    m_writeEnd += nameLength + length + 5;
    return true;
}

// ---- CNorStreamFile ----

CNorStreamFile::~CNorStreamFile() = default;

INorvastStreamEnv* CNorStreamFile::GetEnv() const {
    return m_env;
}

bool CNorStreamFile::IsWriting() const {
    return m_env->IsWriting();
}

bool CNorStreamFile::IsReading() const {
    return m_env->IsReading();
}

const char* CNorStreamFile::GetErrors() const {
    return m_env->GetErrors();
}

void CNorStreamFile::AddError(const char* text) {
    m_env->AddError(text);
}

void CNorStreamFile::BegRecord() {
    if (m_inRecord) ThrowScenarioError("CNorStreamFile: Already in a record");
    m_inRecord = true;
}

void CNorStreamFile::EndRecord() {
    if (!m_inRecord) ThrowScenarioError("CNorStreamFile: Not in a record");
    m_inRecord = false;
}

bool CNorStreamFile::TryReadObjectRecord(char* what, size_t capacity, size_t& length, CNorvastID& id) {
    return !m_inRecord && m_env->TryReadObjectRecord(what, capacity, length, id);
}

void CNorStreamFile::RequireRecord() const {
    if (!m_inRecord) ThrowScenarioError("CNorStreamFile: Not in a record");
}

bool CNorStreamFile::HasField(const char* name) {
    return m_env->HasField(name);
}

void CNorStreamFile::StreamString(const char* name, char* buffer, int32_t capacity) {
    RequireRecord();
    if (buffer && capacity >= 1 && !m_env->m_reading &&
        m_env->TryWriteStringField(name, buffer, static_cast<size_t>(capacity)))
        return;
    m_env->StreamString(name, buffer, capacity);
}

void CNorStreamFile::StreamInt(const char* name, int32_t* value) {
    uint32_t read = 0;
    if (m_inRecord && value && m_env->m_reading && m_env->TryReadNumberField(name, read, 4)) {
        *value = static_cast<int32_t>(read);
        return;
    }
    StreamIntRest(name, value);
}

void CNorStreamFile::StreamIntRest(const char* name, int32_t* value) {
    RequireRecord();
    if (value && !m_env->m_reading && m_env->TryWriteNumberField(name, static_cast<uint32_t>(*value), 4))
        return;
    m_env->StreamInt(name, value);
}

void CNorStreamFile::StreamByte(const char* name, uint8_t* value) {
    uint32_t read = 0;
    if (m_inRecord && value && m_env->m_reading && m_env->TryReadNumberField(name, read, 4)) {
        *value = static_cast<uint8_t>(read & 0xFF);
        return;
    }
    StreamByteRest(name, value);
}

void CNorStreamFile::StreamByteRest(const char* name, uint8_t* value) {
    RequireRecord();
    // A byte is stored as an int32.
    if (value && !m_env->m_reading && m_env->TryWriteNumberField(name, *value, 4)) return;
    m_env->StreamByte(name, value);
}

void CNorStreamFile::StreamBool(const char* name, bool* value) {
    uint32_t read = 0;
    if (m_inRecord && value && m_env->m_reading && m_env->TryReadNumberField(name, read, 1)) {
        *value = read != 0;
        return;
    }
    StreamBoolRest(name, value);
}

void CNorStreamFile::StreamBoolRest(const char* name, bool* value) {
    RequireRecord();
    if (value && !m_env->m_reading && m_env->TryWriteNumberField(name, *value ? 1 : 0, 1)) return;
    m_env->StreamBool(name, value);
}

void CNorStreamFile::StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity) {
    RequireRecord();
    m_env->StreamBinary(name, bytes, length, capacity);
}

void CNorStreamFile::StreamId(const char* name, CNorvastID* id) {
    // Reading, a field that the bytes read ahead hold whole in the usual form is taken without a
    // call; anything else goes the full way below.
    if (m_inRecord && id && m_env->m_reading && m_env->TryReadWrittenIdField(name, *id)) return;
    StreamIdRest(name, id);
}

void CNorStreamFile::StreamIdRest(const char* name, CNorvastID* id) {
    RequireRecord();
    // Reading, the field is read here without a second call: a file holds many identifiers.
    if (id && m_env->m_reading) {
        m_env->ReadIdField(name, id);
        return;
    }
    if (id && !m_env->m_reading && !id->IsInvalid() && m_env->TryWriteIdField(name, *id)) return;
    m_env->StreamId(name, id);
}

void CNorStreamFile::StreamCurrency(const char* name, CCurrency* value) {
    RequireRecord();
    m_env->StreamCurrency(name, value);
}

void CNorStreamFile::StreamText(const char* name, ScenarioText* text) {
    RequireRecord();
    if (text && !m_env->m_reading) {
        // At most the characters a reader's buffer takes, up to the first zero.
        const b_s& value = text->GetText();
        if (m_env->TryWriteStringField(name, value.c_str(),
                                       std::min<size_t>(value.size(), kStreamStringBuffer - 2)))
            return;
    }
    m_env->StreamText(name, text);
}

// ---- CNorStreamCountFile ----

CNorStreamCountFile::CNorStreamCountFile(CNorStreamEnvFile* env)
    : m_env(env), m_opener(env, CNorStreamEnvFile::kCountStreamName, CStreamKeys()) {}

CNorStreamCountFile::~CNorStreamCountFile() = default;

void CNorStreamCountFile::StreamCount(int32_t, const CNorvastID& owner, int32_t* count) {
    char text[CNorvastID::kTextSize];
    m_env->TranslateCountId(owner).ToString(text);
    if (!count) ThrowScenarioFieldError(text, "CNorStreamCountFile::StreamCount: parm");
    // The opener's stream is one of this environment's record streams, reached without virtual
    // calls; it has failed when the environment has errors.
    auto* stream = static_cast<CNorStreamFile*>(m_opener.GetStream());
    if (!stream || m_env->GetErrors()) ThrowInvalidStream(CNorStreamEnvFile::kCountStreamName);
    stream->BegRecord();
    stream->StreamInt(text, count);
    stream->EndRecord();
}

bool CNorStreamCountFile::HasCount(const CNorvastID& owner) {
    char text[CNorvastID::kTextSize];
    m_env->TranslateCountId(owner).ToString(text);
    return m_opener.GetStream() && m_opener->HasField(text);
}

// ---- CNorStreamEnvFile ----

CNorStreamEnvFile::CNorStreamEnvFile(const char* path, const CNorvastID& scenarioId, const SaveSummary& block,
                                     CKyStream* serverData)
    : m_scenarioId(scenarioId), m_reading(false), m_path(path ? path : ""), m_targetId(scenarioId) {
    m_writePath = m_path + ".tmp";
    TakeBuffer();
    if (!path || !m_file.Open(m_writePath.c_str(), false, false, CREATE_ALWAYS) ||
        !WriteScenarioFileHeader(m_file, scenarioId, block, serverData)) {
        FailOpen();
        return;
    }
    m_writable = true;
}

CNorStreamEnvFile::CNorStreamEnvFile(const char* path, const CNorvastID& scenarioId,
                                     const CNorvastID* targetId)
    : m_scenarioId(scenarioId), m_reading(true), m_path(path ? path : ""),
      m_targetId(targetId ? *targetId : scenarioId) {
    TakeBuffer();
    OpenForReading();
}

void CNorStreamEnvFile::OpenForReading() {
    CNorvastID stored;
    if (m_path.empty() || m_targetId.IsInvalid() ||
        !m_file.Open(m_path.c_str(), true, false, OPEN_EXISTING)) {
        FailOpen();
        return;
    }
    // The header is read from the first bytes read ahead, which the object section goes on from.
    m_fileSize = m_file.GetSize();
    ReadAhead(std::min<uint64_t>(m_fileSize, kScenarioFileHeaderSize));
    uint64_t objects = 0;
    if (!ReadScenarioFileHeaderFromBytes(m_buffer.data(), m_readEnd, m_fileSize, &objects, &stored, nullptr,
                                         nullptr, &m_savedModulo) ||
        stored != m_scenarioId) {
        m_savedModulo = RandomModuloState();
        FailOpen();
        return;
    }
    if (objects <= m_readEnd) {
        m_readPos = static_cast<size_t>(objects);
        return;
    }
    // Server data beyond the bytes read ahead is skipped in the file.
    m_file.Seek(static_cast<int32_t>(objects - m_readEnd), FILE_CURRENT);
    m_bufferOffset = objects;
    m_readPos = m_readEnd = 0;
}

void CNorStreamEnvFile::FailOpen() {
    AddError(ScenarioFormat("StreamFile: Error opening file '%s'", m_path.c_str()).c_str());
    const bool created = !m_reading && m_file.IsOpen();
    m_file.Close();
    if (created) unlink(ky::MapPath(m_writePath.view()).c_str());
}

void CNorStreamEnvFile::TakeBuffer() {
    // A thread keeps one: a second environment at the same time makes its own, a reader a smaller one.
    KeptBuffer* kept = ThreadKept<KeptBuffer>();
    if (kept && !kept->lent) {
        kept->lent = true;
        m_keptBuffer = true;
        m_buffer.swap(kept->bytes);
    }
    const size_t size = m_keptBuffer || !m_reading ? kWriteBufferSize : kReadBufferSize;
    if (m_buffer.size() != size) m_buffer.assign(size, 0);
}

void CNorStreamEnvFile::GiveBackBuffer() {
    KeptBuffer* kept = m_keptBuffer ? ThreadKept<KeptBuffer>() : nullptr;
    if (kept) {
        kept->bytes.swap(m_buffer);
        kept->lent = false;
    }
    m_keptBuffer = false;
    m_buffer = std::vector<uint8_t>();
}

CNorStreamEnvFile::~CNorStreamEnvFile() {
    Close();
}

bool CNorStreamEnvFile::Close() {
    if (m_closed) return GetErrors() == nullptr;
    // The count stream closes "FCount" through this environment, which must still work then.
    m_count.reset();
    m_slots.clear();
    m_openCount = 0;
    const bool wasOpen = m_file.IsOpen();
    if (!m_reading && wasOpen) {
        try {
            Flush();
        } catch (const CNorScenException& e) {
            AddError(e.what());
        }
    }
    m_file.Close();
    m_writable = false;
    m_closed = true;
    GiveBackBuffer();
    if (!m_reading && wasOpen) {
        const std::string from = ky::MapPath(m_writePath.view());
        if (GetErrors()) {
            unlink(from.c_str());
        } else if (std::rename(from.c_str(), ky::MapPath(m_path.view()).c_str()) != 0) {
            unlink(from.c_str());
            AddError(kWriteError);
        }
    }
    return GetErrors() == nullptr;
}

const char* CNorStreamEnvFile::GetErrors() const {
    return m_errors.empty() ? nullptr : m_errors.c_str();
}

void CNorStreamEnvFile::AddError(const char* text) {
    m_errors += text ? text : "";
    m_errors += "\n";
}

INorvastStreamCount* CNorStreamEnvFile::GetCountStream() {
    if (!m_count) m_count = std::make_unique<CNorStreamCountFile>(this);
    return m_count.get();
}

inline CNorStreamEnvFile::SlotName CNorStreamEnvFile::SlotNameOf(const char* name) {
    SlotName slotName; // no name is the empty one
    if (name && !StreamNameWords(name, slotName.words)) {
        slotName.words[0] = 0;
        slotName.words[1] = kLongName;
        slotName.longName = name;
    }
    return slotName;
}

inline size_t CNorStreamEnvFile::FindOpenShort(const uint64_t (&words)[2], const CStreamKeys& keys) const {
    // The newest first: a stream is mostly looked up right after it was opened, or to be closed.
    for (size_t i = m_openCount; i-- > 0;) {
        const StreamSlot& slot = m_slots[i];
        if (((slot.words[0] ^ words[0]) | (slot.words[1] ^ words[1])) == 0 && slot.keys.SameKeys(keys))
            return i;
    }
    return m_openCount;
}

inline size_t CNorStreamEnvFile::FindOpen(const SlotName& name, const CStreamKeys& keys) const {
    if (name.words[1] != kLongName) return FindOpenShort(name.words, keys);
    for (size_t i = m_openCount; i-- > 0;) {
        const StreamSlot& slot = m_slots[i];
        if (slot.words[1] == kLongName && slot.longName == name.longName && slot.keys.SameKeys(keys))
            return i;
    }
    return m_openCount;
}

INorvastStream* CNorStreamEnvFile::FindStream(const char* name, const CStreamKeys& keys) {
    const size_t at = FindOpen(SlotNameOf(name), keys);
    return at == m_openCount ? nullptr : m_slots[at].stream.get();
}

void CNorStreamEnvFile::OpenStream(const char* name, const CStreamKeys& keys) {
    const SlotName wanted = SlotNameOf(name);
    if (FindOpen(wanted, keys) != m_openCount) ThrowScenarioFieldError("CNorStreamEnvFile::OpenStream", name);
    OpenInSlot(wanted.words, wanted.longName, keys);
}

[[gnu::always_inline]] inline void CNorStreamEnvFile::OpenInSlot(const uint64_t (&words)[2],
                                                                 std::string_view longName,
                                                                 const CStreamKeys& keys) {
    if (m_slots.begin() + static_cast<ptrdiff_t>(m_openCount) == m_slots.end()) [[unlikely]]
        m_slots.emplace_back();
    StreamSlot& slot = m_slots[m_openCount];
    if (slot.stream) [[likely]]
        slot.stream->Reopen();
    else
        slot.stream = std::make_unique<CNorStreamFile>(this);
    slot.words[0] = words[0];
    slot.words[1] = words[1];
    if (words[1] == kLongName) [[unlikely]]
        slot.longName.assign(longName);
    slot.keys = keys;
    slot.count = words[0] == kCountStreamWord && words[1] == 0;
    ++m_openCount;
}

INorvastStream* CNorStreamEnvFile::FindOrOpenStream(const char* name, const CStreamKeys& keys, bool& opened) {
    const SlotName wanted = SlotNameOf(name);
    const size_t at = FindOpen(wanted, keys);
    opened = at == m_openCount;
    if (opened) OpenInSlot(wanted.words, wanted.longName, keys);
    return m_slots[at].stream.get();
}

INorvastStream* CNorStreamEnvFile::FindOrOpenShort(const char*, const uint64_t (&words)[2],
                                                   const CStreamKeys& keys, bool& opened) {
    const size_t at = FindOpenShort(words, keys);
    opened = at == m_openCount;
    if (opened) OpenInSlot(words, std::string_view(), keys);
    return m_slots[at].stream.get();
}

void CNorStreamEnvFile::CloseStream(INorvastStream*, const char* name, const CStreamKeys& keys) {
    const size_t at = FindOpen(SlotNameOf(name), keys);
    if (at == m_openCount) ThrowScenarioFieldError(name, "CNorStreamEnvFile::CloseStream: Not found");
    CloseSlot(at);
}

void CNorStreamEnvFile::CloseShort(INorvastStream*, const char* name, const uint64_t (&words)[2],
                                   const CStreamKeys& keys) {
    const size_t at = FindOpenShort(words, keys);
    if (at == m_openCount) ThrowScenarioFieldError(name, "CNorStreamEnvFile::CloseStream: Not found");
    CloseSlot(at);
}

inline void CNorStreamEnvFile::CloseSlot(size_t at) {
    if (at + 1 != m_openCount) [[unlikely]] {
        CloseOlderSlot(at);
        return;
    }
    --m_openCount;
    m_slots[at].keys.Clear();
    // The end of a whole transfer: what is pending goes to the file now, so that a failed write
    // shows in the transfer's answer.
    if (!m_reading && OnlyCountStreamOpen()) Flush();
}

void CNorStreamEnvFile::CloseOlderSlot(size_t at) {
    // The closed slot goes behind the open ones, keeping its storage for the next open.
    --m_openCount;
    std::swap(m_slots[at], m_slots[m_openCount]);
    m_slots[m_openCount].keys.Clear();
    if (!m_reading && OnlyCountStreamOpen()) Flush();
}

bool CNorStreamEnvFile::OnlyCountStreamOpen() const {
    for (size_t i = 0; i < m_openCount; ++i)
        if (!m_slots[i].count) return false;
    return true;
}

void CNorStreamEnvFile::BegObject(const CNorvastID&) {
    if (!m_reading) {
        WriteBytes(kBegObject, kMarkerSize);
        return;
    }
    if (SkipMarker(kBegObject)) return;
    char marker[kMarkerSize];
    ReadBytes(marker, kMarkerSize);
    if (std::memcmp(marker, kBegObject, kMarkerSize) != 0) ThrowScenarioError("CNorStreamEnvFile::BegObject");
}

void CNorStreamEnvFile::EndObject(const CNorvastID&) {
    if (!m_reading) {
        WriteBytes(kEndObject, kMarkerSize);
        return;
    }
    if (SkipMarker(kEndObject)) return;
    char marker[kMarkerSize];
    ReadBytes(marker, kMarkerSize);
    if (std::memcmp(marker, kEndObject, kMarkerSize) != 0) ThrowScenarioError("CNorStreamEnvFile::EndObject");
}

CNorvastID CNorStreamEnvFile::TranslateId(const CNorvastID& id) const {
    return WithNumber(id, m_targetId.GetNumber());
}

CNorvastID CNorStreamEnvFile::TranslateCountId(const CNorvastID& id) const {
    return WithNumber(id, m_scenarioId.GetNumber());
}

// ---- fields ----

void CNorStreamEnvFile::StreamFieldIdSlow(const char* name) {
    const size_t length = std::strlen(name);
    if (length > kMaxFieldName) ThrowScenarioFieldError(name, "StreamFile: Invalid field id");
    if (m_readEnd - m_readPos < length) Fill(length);
    const uint8_t* stored = m_buffer.data() + m_readPos;
    m_readPos += length;
    if (std::memcmp(stored, name, length) != 0) ThrowScenarioFieldError(name, "StreamFile: Invalid field id");
}

bool CNorStreamEnvFile::HasField(const char* name) {
    if (!m_reading) return true;
    if (!name) return false;
    // A name of up to 15 characters with 16 bytes read ahead is answered there; it needs no read
    // (which, on a file no longer open, throws).
    size_t length = 0;
    if (m_readEnd - m_readPos >= 16 && m_file.IsOpen()) {
        const FieldNameMatch match = CompareFieldName(name, m_buffer.data() + m_readPos, length);
        if (match != FieldNameMatch::kUnknown) return match == FieldNameMatch::kSame;
    }
    length = std::strlen(name);
    if (length > kMaxFieldName) return false;
    Fill(length);
    return std::memcmp(m_buffer.data() + m_readPos, name, length) == 0;
}

void CNorStreamEnvFile::StreamString(const char* name, char* buffer, int32_t capacity) {
    if (!buffer || capacity < 1) ThrowScenarioFieldError(name, "CNorStreamEnvFile::StreamString: parm");
    StreamFieldId(name);
    StreamStringValue(name, buffer, capacity);
}

void CNorStreamEnvFile::WriteStringValue(const char* text, size_t limit) {
    const size_t length = strnlen(text, limit);
    int32_t stored = static_cast<int32_t>(length) + 1;
    // The length, the characters and the zero in one move when the buffer has room for them.
    if (m_writable && length + 5 <= kWriteBufferSize - m_writeEnd) {
        uint8_t* to = m_buffer.data() + m_writeEnd;
        ky::PutLe32(to, static_cast<uint32_t>(stored));
        ky::CopyBytes(to + 4, text, length);
        to[4 + length] = 0;
        m_writeEnd += length + 5;
        return;
    }
    StreamInt32(stored);
    WriteBytes(text, length);
    WriteBytes("", 1);
}

void CNorStreamEnvFile::StreamStringValue(const char*, char* buffer, int32_t capacity) {
    if (!m_reading) {
        WriteStringValue(buffer, static_cast<size_t>(capacity));
        return;
    }
    int32_t stored = 0;
    StreamInt32(stored);
    if (stored == 0) {
        buffer[0] = '\0';
        return;
    }
    // A length beyond the caller's buffer or the file, or a text without its zero, is a broken file.
    if (stored < 0 || stored > capacity || static_cast<uint64_t>(stored) > BytesLeft())
        ThrowScenarioError(kReadError);
    ReadBytes(buffer, static_cast<size_t>(stored));
    if (buffer[stored - 1] != '\0') {
        buffer[0] = '\0';
        ThrowScenarioError(kReadError);
    }
}

void CNorStreamEnvFile::StreamInt(const char* name, int32_t* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvFile::StreamInt: parm");
    StreamFieldId(name);
    StreamInt32(*value);
}

void CNorStreamEnvFile::StreamByte(const char* name, uint8_t* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvFile::StreamByte: parm");
    int32_t widened = *value;
    StreamInt(name, &widened);
    *value = static_cast<uint8_t>(widened & 0xFF);
}

void CNorStreamEnvFile::StreamBool(const char* name, bool* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvFile::StreamBool: parm");
    StreamFieldId(name);
    uint8_t byte = *value ? 1 : 0;
    if (!m_reading) {
        WriteBytes(&byte, 1);
        return;
    }
    ReadBytes(&byte, 1);
    *value = byte != 0;
}

void CNorStreamEnvFile::StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity) {
    if (!length || (!bytes && (m_reading ? capacity > 0 : *length > 0)))
        ThrowScenarioFieldError(name, "CNorStreamEnvFile::StreamBinary: parm");
    StreamFieldId(name);
    if (!m_reading) {
        int32_t stored = *length;
        StreamInt32(stored);
        if (stored > 0) WriteBytes(bytes, static_cast<size_t>(stored));
        return;
    }
    *length = 0;
    int32_t stored = 0;
    StreamInt32(stored);
    if (stored > 0) {
        if (!bytes || stored > capacity || static_cast<uint64_t>(stored) > BytesLeft())
            ThrowScenarioError(kReadError);
        ReadBytes(bytes, static_cast<size_t>(stored));
    }
    *length = stored;
}

void CNorStreamEnvFile::StreamId(const char* name, CNorvastID* id) {
    if (!id) ThrowScenarioFieldError(name, "CNorStreamEnvFile::StreamId: parm");
    if (!m_reading) {
        if (id->IsInvalid()) ThrowScenarioFieldError(name, "CNorStreamEnvFile::StreamId: Invalid id");
        if (TryWriteIdField(name, *id)) return;
        const char* fieldName = name ? name : "";
        WriteBytes(fieldName, std::strlen(fieldName));
        char text[CNorvastID::kTextSize];
        id->ToString(text);
        int32_t stored = CNorvastID::kTextSize;
        StreamInt32(stored);
        WriteBytes(text, CNorvastID::kTextSize);
        return;
    }
    ReadIdField(name, id);
}

void CNorStreamEnvFile::StreamCurrency(const char* name, CCurrency* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvFile::StreamCurrency: parm");
    char text[kStreamStringBuffer] = {};
    if (!m_reading) value->ToString(text);
    StreamString(name, text, sizeof text);
    const CCurrency parsed(text);
    if (!parsed.IsValid()) ThrowInvalidValue(name, text);
    *value = parsed;
}

void CNorStreamEnvFile::StreamText(const char* name, ScenarioText* text) {
    if (!text) ThrowScenarioFieldError(name, "CNorStreamEnvFile::StreamText: parm");
    if (!m_reading) {
        // At most the characters a reader's buffer takes, up to the first zero; the text is not
        // copied first.
        const b_s& value = text->GetText();
        StreamFieldId(name);
        WriteStringValue(value.c_str(), std::min<size_t>(value.size(), kStreamStringBuffer - 2));
        return;
    }
    char buffer[kStreamStringBuffer] = {};
    StreamString(name, buffer, sizeof buffer);
    text->SetText(buffer);
}

// ---- bytes ----

void CNorStreamEnvFile::WriteFieldBytes(const void* bytes, size_t count) {
    if (m_reading) ThrowScenarioError(kWriteError);
    WriteBytes(bytes, count);
}

void CNorStreamEnvFile::WriteBytesSlow(const void* bytes, size_t count) {
    if (!m_writable) ThrowScenarioError(kWriteError);
    Flush();
    if (count < kWriteBufferSize) {
        std::memcpy(m_buffer.data(), bytes, count);
        m_writeEnd = count;
        return;
    }
    // A value larger than the buffer goes to the file as it stands.
    if (count > UINT32_MAX || m_file.Write(bytes, static_cast<uint32_t>(count)) != count)
        ThrowScenarioError(kWriteError);
}

void CNorStreamEnvFile::Flush() {
    if (m_reading || m_writeEnd == 0) return;
    const uint32_t count = static_cast<uint32_t>(m_writeEnd);
    const uint32_t written = m_file.IsOpen() ? m_file.Write(m_buffer.data(), count) : 0;
    m_writeEnd = 0;
    if (written != count) ThrowScenarioError(kWriteError);
}

uint64_t CNorStreamEnvFile::BytesLeft() const {
    const uint64_t at = m_bufferOffset + m_readPos;
    return m_fileSize > at ? m_fileSize - at : 0;
}

void CNorStreamEnvFile::Fill(size_t count) {
    if (!m_file.IsOpen() || !ReadAhead(count)) ThrowScenarioError(kReadError);
}

bool CNorStreamEnvFile::ReadAhead(size_t count) {
    if (m_readEnd - m_readPos >= count) return true;
    const size_t tail = m_readEnd - m_readPos;
    if (m_readPos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_readPos, tail);
        m_bufferOffset += m_readPos;
        m_readPos = 0;
        m_readEnd = tail;
    }
    while (m_readEnd < count) {
        // No more than the rest of the file as it was opened: a read of exactly the rest takes one
        // call, where a larger one calls again to find the end. As much as the buffer takes beyond
        // that size, should the file have grown since.
        const uint64_t read = m_bufferOffset + m_readEnd;
        const size_t room = m_buffer.size() - m_readEnd;
        const size_t want =
            read < m_fileSize ? static_cast<size_t>(std::min<uint64_t>(room, m_fileSize - read)) : room;
        const uint32_t got = m_file.Read(m_buffer.data() + m_readEnd, static_cast<uint32_t>(want));
        if (got == 0) break;
        m_readEnd += got;
    }
    return m_readEnd >= count;
}

void CNorStreamEnvFile::ReadBytesSlow(void* bytes, size_t count) {
    uint8_t* to = static_cast<uint8_t*>(bytes);
    while (count > 0) {
        if (m_readPos == m_readEnd) Fill(std::min(count, m_buffer.size()));
        const size_t take = std::min(count, m_readEnd - m_readPos);
        std::memcpy(to, m_buffer.data() + m_readPos, take);
        m_readPos += take;
        to += take;
        count -= take;
    }
}
