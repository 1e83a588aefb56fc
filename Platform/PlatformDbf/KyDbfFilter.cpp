#include "PlatformDbf/KyDbfFilter.h"

#include <cstdint>
#include <cstring>

namespace ky {

namespace {

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A small cursor over the filter text; keywords compare without regard to letter case.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}
    void SkipBlanks() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    bool AtEnd() {
        SkipBlanks();
        return m_pos == m_text.size();
    }
    // Takes `word` when the text continues with it.
    bool Take(std::string_view word) {
        SkipBlanks();
        if (m_text.size() - m_pos < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (UpperAscii(m_text[m_pos + i]) != word[i]) return false;
        m_pos += word.size();
        return true;
    }
    // Takes a name made of letters, digits and underscores.
    bool TakeName(std::string& name) {
        SkipBlanks();
        size_t start = m_pos;
        while (m_pos < m_text.size() && IsNameChar(m_text[m_pos]))
            ++m_pos;
        name.assign(m_text.substr(start, m_pos - start));
        return !name.empty();
    }
    // Takes a text between double or single quotes; there is no way to quote the quote itself.
    bool TakeQuoted(std::string& value) {
        SkipBlanks();
        if (m_pos >= m_text.size() || (m_text[m_pos] != '"' && m_text[m_pos] != '\'')) return false;
        char quote = m_text[m_pos];
        size_t end = m_text.find(quote, m_pos + 1);
        if (end == std::string_view::npos) return false;
        value.assign(m_text.substr(m_pos + 1, end - m_pos - 1));
        m_pos = end + 1;
        return true;
    }
    size_t Pos() const { return m_pos; }
    void Restore(size_t pos) { m_pos = pos; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

int FindField(const std::vector<DbfField>& fields, const std::string& name) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& f = fields[i].name;
        if (f.size() != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < f.size() && same; ++k)
            same = UpperAscii(f[k]) == UpperAscii(name[k]);
        if (same) return int(i);
    }
    return -1;
}

} // namespace

DbfError DbfFilter::Parse(std::string_view text, const std::vector<DbfField>& fields, std::string& detail) {
    m_text.assign(text);
    m_conditions.clear();
    m_valid = false;
    detail.clear();
    Scanner s(text);
    auto fail = [&](const char* what) {
        detail = std::string(what) + " at character " + std::to_string(s.Pos() + 1) + " of '" + m_text + "'";
        m_conditions.clear();
        return DbfError::BadFilter;
    };
    if (s.AtEnd()) return fail("empty expression");
    std::vector<Condition> conditions;
    do {
        if (s.Take(".T.")) continue;
        Condition c;
        std::string name;
        size_t start = s.Pos();
        // UPPER is the function only when an opening parenthesis follows; otherwise it is a field name.
        if (s.Take("UPPER") && s.Take("(")) {
            c.upper = true;
            if (!s.TakeName(name)) return fail("field name expected");
            if (!s.Take(")")) return fail("')' expected");
        } else {
            s.Restore(start);
            if (!s.TakeName(name)) return fail("condition expected");
            size_t after = s.Pos();
            if (s.Take("(")) return fail("only the function UPPER is understood");
            s.Restore(after);
        }
        int index = FindField(fields, name);
        if (index < 0 || fields[size_t(index)].type != 'C') {
            detail = "field '" + name + "' in '" + m_text + "'";
            return DbfError::FilterField;
        }
        if (s.Take("<>"))
            c.notEqual = true;
        else if (!s.Take("="))
            return fail("'=' or '<>' expected");
        std::string value;
        if (!s.TakeQuoted(value)) return fail("quoted text expected");
        c.value.assign(TrimRight(value));
        c.offset = fields[size_t(index)].offset;
        c.width = fields[size_t(index)].width;
        c.fits = c.value.size() <= size_t(c.width);
        // UPPER gives no small letter: a value holding one equals no field. Matches relies on this
        // to take a field holding the value's characters exactly as equal without upper-casing it.
        if (c.upper)
            for (const char ch : c.value)
                if (ch >= 'a' && ch <= 'z') c.fits = false;
        if (c.fits) {
            c.field = c.value;
            c.field.resize(size_t(c.width), ' ');
        }
        conditions.push_back(std::move(c));
    } while (s.Take(".AND."));
    if (!s.AtEnd()) return fail("'.AND.' or end expected");
    m_conditions = std::move(conditions);
    m_valid = true;
    return DbfError::None;
}

bool DbfFilter::LastEquality(Equality& equality) const {
    if (!m_valid) return false;
    for (auto c = m_conditions.rbegin(); c != m_conditions.rend(); ++c) {
        if (c->notEqual) continue;
        equality = {c->offset, c->width, c->upper, c->value};
        return true;
    }
    return false;
}

bool DbfFilter::SoleEquality(int& offset, std::string_view& field, bool& upper) const {
    if (!m_valid || m_conditions.size() != 1) return false;
    const Condition& c = m_conditions.front();
    if (c.notEqual || !c.fits) return false;
    offset = c.offset;
    field = c.field;
    upper = c.upper;
    return true;
}

namespace {

// Whether `n` characters of a field are those of `value`, upper-cased first when `upper` says. From
// eight characters on, the last word ends with the last character and may overlap the one before.
bool SameChars(const char* field, const char* value, size_t n, bool upper) {
    auto sameWord = [&](size_t i) {
        uint64_t w, v;
        std::memcpy(&w, field + i, 8);
        std::memcpy(&v, value + i, 8);
        return (upper ? UpperAsciiWord(w) : w) == v;
    };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (!sameWord(i)) return false;
        return sameWord(n - 8);
    }
    for (size_t i = 0; i < n; ++i)
        if ((upper ? UpperAscii(field[i]) : field[i]) != value[i]) return false;
    return true;
}

// The same with the field's characters upper-cased, apart from the usual comparison, which
// needs none of its constants.
[[gnu::noinline]] bool SameUpperChars(const char* field, const char* value, size_t n) {
    return SameChars(field, value, n, true);
}

} // namespace

// A field without its trailing blanks is the value (which has none) exactly when it holds the value's
// characters and only blanks after them, which UPPER leaves as they are.
bool DbfFilter::Matches(const uint8_t* record) const {
    if (!m_valid) return false;
    for (const Condition& c : m_conditions) {
        const char* field = reinterpret_cast<const char*>(record) + c.offset;
        // The characters as stored first: a value compared upper-cased has no small letters (see
        // Parse), so a field holding its characters exactly is equal whatever UPPER would do.
        const bool equal = c.fits && (SameChars(field, c.field.data(), size_t(c.width), false) ||
                                      (c.upper && SameUpperChars(field, c.field.data(), size_t(c.width))));
        if (equal == c.notEqual) return false;
    }
    return true;
}

} // namespace ky
