#include "KyDbf/CDBcodeBaseTable.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char kTrueFilter[] = ".T.";
constexpr const char kNotEditing[] = "table is not in edit mode";
constexpr const char kNoBuffer[] = "text does not fit the buffer";
constexpr const char kIntRange[] = "number does not fit a 32-bit integer";

// The number at the start of a field as the dBASE conversion reads it: leading blanks, a sign,
// digits with at most one point; it stops at the first other character. Nothing readable is 0.
double LeadingNumber(std::string_view chars) {
    size_t i = 0;
    while (i < chars.size() && chars[i] == ' ')
        ++i;
    std::string text;
    if (i < chars.size() && (chars[i] == '-' || chars[i] == '+')) text += chars[i++];
    bool point = false, digits = false;
    for (; i < chars.size(); ++i) {
        char c = chars[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        text += c;
    }
    if (!digits) return 0;
    return std::strtod(text.c_str(), nullptr);
}

// Whether a table has these fields, in this order.
bool SameFields(const std::vector<ky::DbfField>& fields, const ky::DbfTable& table) {
    if (fields.size() != size_t(table.FieldCount())) return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        const ky::DbfField& f = *table.Field(int(i));
        const ky::DbfField& g = fields[i];
        if (f.name != g.name || f.type != g.type || f.width != g.width || f.decimals != g.decimals ||
            f.offset != g.offset)
            return false;
    }
    return true;
}

} // namespace

CDBcodeBaseTable::~CDBcodeBaseTable() {
    m_table.Close();
    m_name = "None";
    m_fieldIndex.reset();
}

void CDBcodeBaseTable::Recycle() {
    m_table.Close();
    m_name = "None";
    m_fieldIndex.reset();
    m_seed.reset();
    ForgetLookUps();
    m_filterIsTrue = false;
    m_editMode = false;
    m_deletedSome = false;
    m_library = nullptr;
    m_error = ky::kDbfNoErrorText;
}

bool CDBcodeBaseTable::Fail(const char* text) {
    m_error = text;
    return false;
}

bool CDBcodeBaseTable::Fail(ky::DbfError code) {
    return Fail(ky::DbfErrorText(code));
}

bool CDBcodeBaseTable::Outcome(bool ok) {
    if (ok) return Succeed();
    return Fail(m_table.ErrorText());
}

bool CDBcodeBaseTable::Opened(bool ok) {
    const ky::DbfError code = ok ? ky::DbfError::None : m_table.Error();
    if (m_library) m_library->errorCode = code;
    if (!ok) {
        // A failed open leaves nothing half open behind.
        m_table.Close();
        m_fieldIndex.reset();
        m_seed.reset();
        ForgetLookUps();
        return Fail(code);
    }
    return Succeed();
}

bool CDBcodeBaseTable::Open(CDBLibraryEnv* env, const char* name, const char* filter, int) {
    // The look-ups are replaced below, or forgotten when the open fails.
    m_table.Close();
    m_library = env;
    m_name = name ? name : "";
    m_filterIsTrue = filter && std::strcmp(filter, kTrueFilter) == 0;
    m_editMode = false;
    // A missing filter is refused like an empty one, by the engine's parser.
    if (!Opened(m_table.Open(m_name.view(), filter ? filter : ""))) return false;

    // A file opened again with the same fields takes the look-ups learned by the tables opened on
    // it before: a scenario load opens the same tables each time. The seed's entries answer for the
    // fields alone, and each is checked against the name it is asked for. The field index, needed
    // only for a name not remembered, is the seed's, made when a table of these fields first needs it.
    // The engine shares one vector among the files opened on the same field descriptors: a file
    // whose vector is the one the layout last saw has its fields without comparing them.
    struct Layout {
        std::vector<ky::DbfField> fields;
        std::shared_ptr<MemoSeed> seed;
        std::shared_ptr<const std::vector<ky::DbfField>> seen; // held, so its address stays its own
    };
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct Layouts {
        std::mutex lock;
        std::unordered_map<std::string, Layout, NameHash, std::equal_to<>> byName;
    };
    static Layouts* const layouts = new Layouts(); // never destroyed: tables may close at exit
    constexpr size_t kMaxLayouts = 4096;
    const std::string_view key(m_name.view());
    std::lock_guard<std::mutex> guard(layouts->lock);
    auto found = layouts->byName.find(key);
    if (found != layouts->byName.end() && found->second.seen.get() != m_table.FieldList() &&
        SameFields(found->second.fields, m_table))
        found->second.seen = m_table.SharedFields();
    if (found == layouts->byName.end() || found->second.seen.get() != m_table.FieldList()) {
        if (found == layouts->byName.end() && layouts->byName.size() >= kMaxLayouts) layouts->byName.clear();
        Layout fresh;
        for (int j = 0; j < m_table.FieldCount(); ++j)
            fresh.fields.push_back(*m_table.Field(j));
        fresh.seed = std::make_shared<MemoSeed>();
        fresh.seen = m_table.SharedFields();
        found = layouts->byName.insert_or_assign(std::string(key), std::move(fresh)).first;
    }
    m_fieldIndex.reset();
    m_seed = found->second.seed;
    TakeLookUps(*m_seed);
    return true;
}

bool CDBcodeBaseTable::OpenClone(const CDBcodeBaseTable& source, const char* filter) {
    // The look-ups are replaced below, or forgotten when the clone fails.
    m_table.Close();
    m_library = source.m_library;
    m_name = source.m_name;
    m_filterIsTrue = filter && std::strcmp(filter, kTrueFilter) == 0;
    m_editMode = false;
    if (!source.m_table.IsOpen()) {
        if (m_library) m_library->errorCode = ky::DbfError::NotOpen;
        ForgetLookUps();
        return Fail(ky::DbfError::NotOpen);
    }
    if (!Opened(m_table.OpenClone(source.m_table, filter ? filter : ""))) return false;
    // The index is the seed's, taken when it is first needed.
    m_fieldIndex.reset();
    m_seed = source.m_seed;
    if (m_seed) {
        TakeLookUps(*m_seed);
    } else {
        ForgetLookUps();
    }
    return true;
}

void CDBcodeBaseTable::TakeLookUps(MemoSeed& seed) {
    ForgetLookUps();
    std::lock_guard<std::mutex> guard(seed.lock);
    for (uint64_t used = seed.used; used != 0; used &= used - 1) {
        const size_t slot = size_t(__builtin_ctzll(used));
        m_memo[slot] = seed.memo[slot];
    }
    m_memoUsed = seed.used;
}

bool CDBcodeBaseTable::IsFilterText(const char* name) const {
    if (!name || !*name || !m_table.IsOpen()) return false;
    const std::string_view text(name);
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    // The filter takes the first field whose name matches in any letter case.
    for (int i = 0; i < m_table.FieldCount(); ++i) {
        const ky::DbfField& field = *m_table.Field(i);
        if (field.name.size() != text.size()) continue;
        bool same = true;
        for (size_t k = 0; k < text.size() && same; ++k)
            same = ky::UpperAscii(field.name[k]) == ky::UpperAscii(text[k]);
        if (same) return field.type == 'C';
    }
    return false;
}

const char* CDBcodeBaseTable::GetName() {
    return m_name.c_str();
}

const char* CDBcodeBaseTable::GetFilter() {
    if (!m_table.IsOpen()) return "";
    return m_filterIsTrue ? kTrueFilter : m_table.FilterText().c_str();
}

bool CDBcodeBaseTable::BeginEditFailed() {
    return Fail(ky::DbfError::NotOpen);
}

bool CDBcodeBaseTable::AppendBlank() {
    if (!m_table.IsOpen()) return Fail(ky::DbfError::NotOpen);
    return Outcome(m_table.AppendBlank());
}

bool CDBcodeBaseTable::HoldWrites(bool hold) {
    if (!m_table.IsOpen()) return Fail(ky::DbfError::NotOpen);
    return Outcome(m_table.HoldWrites(hold));
}

void CDBcodeBaseTable::ReadAhead() {
    m_table.ReadAhead();
}

bool CDBcodeBaseTable::Delete() {
    if (!m_table.IsOpen()) return Fail(ky::DbfError::NotOpen);
    if (!m_editMode) return Fail(kNotEditing);
    if (!Outcome(m_table.Delete())) return false;
    m_deletedSome = true;
    return true;
}

// Moving leaves edit mode. A move answers false only when the engine could not write back the
// changed record or read the next one; the caller tests Eof for the end.
bool CDBcodeBaseTable::First() {
    m_editMode = false;
    if (!m_table.IsOpen()) return Fail(ky::DbfError::NotOpen);
    return Outcome(m_table.First());
}

bool CDBcodeBaseTable::GoFailed(uint32_t number) {
    if (!m_table.IsOpen()) return Fail(ky::DbfError::NotOpen);
    if (number == 0) return Fail(ky::DbfError::NoRecord);
    return Outcome(false);
}

bool CDBcodeBaseTable::MoveOn() {
    if (!m_table.IsOpen()) return Fail(ky::DbfError::NotOpen);
    return Outcome(m_table.Next());
}

bool CDBcodeBaseTable::LockAll() {
    if (!m_table.IsOpen()) return Fail(ky::DbfError::NotOpen);
    return Outcome(m_table.Lock());
}

bool CDBcodeBaseTable::Unlock() {
    if (!m_table.IsOpen()) return Fail(ky::DbfError::NotOpen);
    return Outcome(m_table.Unlock());
}

bool CDBcodeBaseTable::NotBof() {
    return m_table.IsOpen() && !m_table.Bof();
}

CDBcodeBaseTable::FieldShape CDBcodeBaseTable::ShapeOf(const ky::DbfField& field) {
    FieldShape s;
    s.offset = uint32_t(field.offset);
    s.width = uint32_t(field.width);
    if (s.width <= 8 && s.offset + s.width >= 8) s.wordMask = ~uint64_t(0) << (8 * (8 - s.width));
    return s;
}

int CDBcodeBaseTable::LookUpField(const char* name) {
    if (!m_table.IsOpen()) {
        Fail(ky::DbfError::NotOpen);
        return -1;
    }
    if (!m_fieldIndex) {
        auto make = [this] {
            auto index = std::make_shared<CDBFieldIndex>();
            for (int j = 1; j <= m_table.FieldCount(); ++j)
                index->Insert(m_table.Field(j - 1)->name.c_str(), j);
            return std::shared_ptr<const CDBFieldIndex>(std::move(index));
        };
        if (m_seed) {
            std::lock_guard<std::mutex> guard(m_seed->lock);
            if (!m_seed->index) m_seed->index = make();
            m_fieldIndex = m_seed->index;
        } else {
            m_fieldIndex = make();
        }
    }
    const int32_t number = m_fieldIndex->Find(name);
    if (number < 1 || number > m_table.FieldCount()) {
        Fail(ky::DbfError::UnknownField);
        return -1;
    }
    Succeed();
    const ky::DbfField& field = *m_table.Field(number - 1);
    // Names too long for an entry's words, or too near the end of a page, are looked up each time.
    const size_t slot = FreeMemoSlot(name);
    NameMemo& m = m_memo[slot];
    m_memoUsed |= uint64_t(1) << slot;
    if (field.name.size() + 1 > sizeof m.word || !Rememberable(name)) return number - 1;
    m = NameMemo{};
    m.name = name;
    unsigned char bytes[sizeof m.word] = {};
    std::memcpy(bytes, field.name.c_str(), field.name.size() + 1);
    std::memcpy(m.word, bytes, sizeof m.word);
    for (size_t k = 0; k <= field.name.size(); ++k)
        m.mask[k / 8] |= uint64_t(0xFF) << (8 * (k % 8));
    m.shape = ShapeOf(field);
    m.number = number - 1;
    m.type = field.type;
    if (m_seed) {
        std::lock_guard<std::mutex> guard(m_seed->lock);
        m_seed->memo[slot] = m;
        m_seed->used |= uint64_t(1) << slot;
    }
    return number - 1;
}

bool CDBcodeBaseTable::FindField(const char* name, FieldShape& shape) {
    if (const NameMemo* m = Recall(name)) {
        shape = m->shape;
        return true;
    }
    const int number = LookUpField(name);
    if (number < 0) return false;
    shape = ShapeOf(*m_table.Field(number));
    return true;
}

const ky::DbfField* CDBcodeBaseTable::WritableField(const char* name, char type, int& number) {
    if (!m_table.IsOpen()) {
        Fail(ky::DbfError::NotOpen);
        return nullptr;
    }
    if (!m_editMode) {
        Fail(kNotEditing);
        return nullptr;
    }
    number = FieldNumber(name);
    if (number < 0) return nullptr;
    const ky::DbfField* f = m_table.Field(number);
    if (f->type != type) {
        Fail(ky::DbfError::FieldType);
        return nullptr;
    }
    return f;
}

const ky::DbfField* CDBcodeBaseTable::StringField(const char* name, const char* text, int& number) {
    const ky::DbfField* f = WritableField(name, 'C', number);
    if (!f) return nullptr;
    if (!text || std::strlen(text) > size_t(f->width)) {
        Fail(ky::DbfError::ValueTooLong);
        return nullptr;
    }
    return f;
}

const ky::DbfField* CDBcodeBaseTable::IntField(const char* name, size_t digits, int& number) {
    const ky::DbfField* f = WritableField(name, 'N', number);
    if (!f) return nullptr;
    if (digits > size_t(f->width)) {
        Fail(ky::DbfError::ValueTooLong);
        return nullptr;
    }
    return f;
}

bool CDBcodeBaseTable::WriteString(const char* field, const char* text) {
    int number = 0;
    if (const NameMemo* m = RecallWritable(field, 'C'); m && text) {
        const size_t length = std::strlen(text);
        if (length > m->shape.width) return Fail(ky::DbfError::ValueTooLong);
        return Outcome(m_table.SetRaw(m->number, std::string_view(text, length)));
    }
    if (!StringField(field, text, number)) return false;
    return Outcome(m_table.SetRaw(number, text));
}

bool CDBcodeBaseTable::WriteBool(const char* field, bool value) {
    int number = 0;
    if (const NameMemo* m = RecallWritable(field, 'L'))
        number = m->number;
    else if (!WritableField(field, 'L', number))
        return false;
    return Outcome(m_table.SetRaw(number, value ? "T" : "F"));
}

namespace {

// The decimal digits of a value, with its sign.
struct IntDigits {
    char text[16];
    size_t length;
    explicit IntDigits(int32_t value) {
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        length = size_t(end - text);
    }
    std::string_view View() const { return {text, length}; }
};

} // namespace

// Written over the whole width, right-aligned. Every usable width takes only the values whose
// digits it holds (a negative value gives one position to its sign), so no number is ever cut.
bool CDBcodeBaseTable::WriteInt(const char* field, int32_t value) {
    int number = 0;
    const IntDigits digits(value);
    if (const NameMemo* m = RecallWritable(field, 'N')) {
        if (digits.length > m->shape.width) return Fail(ky::DbfError::ValueTooLong);
        return Outcome(m_table.SetRawRight(m->number, digits.View()));
    }
    if (!IntField(field, digits.length, number)) return false;
    return Outcome(m_table.SetRawRight(number, digits.View()));
}

bool CDBcodeBaseTable::CanWriteString(const char* field, const char* text) {
    int number = 0;
    return CanWriteString(field, text, number);
}

bool CDBcodeBaseTable::CanWriteBool(const char* field) {
    int number = 0;
    return CanWriteBool(field, number);
}

bool CDBcodeBaseTable::CanWriteInt(const char* field, int32_t value) {
    int number = 0;
    return CanWriteInt(field, value, number);
}

bool CDBcodeBaseTable::CanWriteString(const char* field, const char* text, int& number) {
    if (const NameMemo* m = RecallWritable(field, 'C'); m && text) {
        number = m->number;
        return std::strlen(text) <= m->shape.width ? Succeed() : Fail(ky::DbfError::ValueTooLong);
    }
    return StringField(field, text, number) && Succeed();
}

bool CDBcodeBaseTable::CanWriteBool(const char* field, int& number) {
    if (const NameMemo* m = RecallWritable(field, 'L')) {
        number = m->number;
        return Succeed();
    }
    return WritableField(field, 'L', number) && Succeed();
}

bool CDBcodeBaseTable::CanWriteInt(const char* field, int32_t value, int& number) {
    const IntDigits digits(value);
    if (const NameMemo* m = RecallWritable(field, 'N')) {
        number = m->number;
        return digits.length <= m->shape.width ? Succeed() : Fail(ky::DbfError::ValueTooLong);
    }
    return IntField(field, digits.length, number) && Succeed();
}

bool CDBcodeBaseTable::WriteRaw(int number, std::string_view text, bool right) {
    if (!m_table.IsOpen()) return Fail(ky::DbfError::NotOpen);
    if (!m_editMode) return Fail(kNotEditing);
    return Outcome(right ? m_table.SetRawRight(number, text) : m_table.SetRaw(number, text));
}

// Needs neither edit mode nor a numeric field; the field is found by the engine's own look-up.
// The value is written with the field's decimals, right-aligned; one that does not fit the width
// is refused rather than cut.
bool CDBcodeBaseTable::WriteFloat(const char* field, float value) {
    if (!m_table.IsOpen()) return Fail(ky::DbfError::NotOpen);
    const int number = field ? m_table.FieldIndex(field) : -1;
    if (number < 0) return Fail(ky::DbfError::UnknownField);
    const ky::DbfField* f = m_table.Field(number);
    if (!std::isfinite(value)) return Fail(ky::DbfError::ValueTooLong);
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, "%*.*f", f->width, f->decimals, double(value));
    if (n < 0 || n > f->width) return Fail(ky::DbfError::ValueTooLong);
    return Outcome(m_table.SetRaw(number, std::string_view(buf, size_t(n))));
}

bool CDBcodeBaseTable::ReadStringLookingUp(const char* field, char* buffer, size_t size) {
    FieldShape shape;
    if (FindField(field, shape)) return StringFrom(shape, buffer, size);
    if (buffer && size > 0) buffer[0] = 0;
    return false;
}

bool CDBcodeBaseTable::StringFromChars(const char* chars, size_t n, char* buffer, size_t size) {
    if (!buffer || n >= size) {
        if (buffer && size > 0) buffer[0] = 0;
        return Fail(kNoBuffer);
    }
    std::memcpy(buffer, chars, n);
    buffer[n] = 0;
    return true;
}

bool CDBcodeBaseTable::ReadString(const char* field, b_s& out) {
    FieldShape shape;
    if (!FindField(field, shape)) return false;
    out.assign(Chars(shape), TrimmedLength(Chars(shape), shape.width));
    return true;
}

bool CDBcodeBaseTable::ReadBoolLookingUp(const char* field, bool& out) {
    out = false;
    FieldShape shape;
    return FindField(field, shape) && BoolFrom(shape, out);
}

bool CDBcodeBaseTable::ReadFloat(const char* field, float& out) {
    FieldShape shape;
    if (!FindField(field, shape)) return false;
    out = float(LeadingNumber(std::string_view(Chars(shape), shape.width)));
    return true;
}

bool CDBcodeBaseTable::ReadIntLookingUp(const char* field, int32_t& out) {
    out = 0;
    FieldShape shape;
    return FindField(field, shape) && IntFrom(shape, out);
}

bool CDBcodeBaseTable::IntStoppedBy(int stop, int32_t& out) {
    if (stop == '-') {
        out = -out;
        return true;
    }
    return Fail(ky::DbfError::BadNumber);
}

// Scans from the last character to the first.
bool CDBcodeBaseTable::IntFromChars(FieldShape s, int32_t& out) {
    const char* chars = Chars(s);
    if (s.width > 9) {
        // The usual value has eight digits or fewer before a blank or a sign: its last eight
        // characters answer at once, and cannot leave the 32-bit range.
        uint64_t word;
        std::memcpy(&word, chars + s.width - 8, sizeof word);
        if (const RightDigits digits = ScanRightDigits(word, ~uint64_t(0));
            digits.stop == ' ' || digits.stop == '-') {
            out = digits.stop == '-' ? -digits.value : digits.value;
            return true;
        }
        return WideIntFrom(chars, s.width, out);
    }
    // Nine digits or fewer cannot leave the 32-bit range.
    const char* p = chars + s.width;
    int32_t sum = 0;
    int32_t place = 1;
    for (; p != chars; --p, place *= 10) {
        const unsigned digit = unsigned(static_cast<unsigned char>(p[-1])) - '0';
        if (digit > 9) break;
        sum += int32_t(digit) * place;
    }
    out = sum;
    if (p == chars || p[-1] == ' ') return true;
    return IntStoppedBy(static_cast<unsigned char>(p[-1]), out);
}

// Values outside the 32-bit range fail (out 0) instead of wrapping; zeros in places beyond the
// range are harmless.
// Fields of ten characters or more, whose digits may leave the 32-bit range.
bool CDBcodeBaseTable::WideIntFrom(const char* chars, size_t width, int32_t& out) {
    out = 0;
    constexpr int64_t kLimit = int64_t(INT32_MAX) + 1; // the magnitude of INT32_MIN
    int64_t sum = 0;
    int64_t place = 1;
    bool beyond = false; // the place value has passed every digit a 32-bit value can hold
    for (size_t i = width; i-- > 0;) {
        const char c = chars[i];
        if (c >= '0' && c <= '9') {
            if (c != '0') {
                sum += (c - '0') * place;
                if (beyond || sum > kLimit) {
                    out = 0;
                    return Fail(kIntRange);
                }
            }
            out = int32_t(sum > INT32_MAX ? 0 : sum);
        } else if (c == ' ') {
            break;
        } else if (c == '-') {
            out = int32_t(-sum);
            return true;
        } else {
            return Fail(ky::DbfError::BadNumber);
        }
        if (place > kLimit)
            beyond = true;
        else
            place *= 10;
    }
    if (sum > INT32_MAX) {
        out = 0;
        return Fail(kIntRange);
    }
    out = int32_t(sum);
    return true;
}

bool CDBcodeBaseTable::IsEmpty(const char* field) {
    char buffer[256];
    return ReadString(field, buffer, sizeof buffer) && buffer[0] == 0;
}

const char* CDBcodeBaseTable::ErrorText() {
    return m_error;
}
