#include "PlatformDbf/KyDbfFilter.h"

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
        conditions.push_back(std::move(c));
    } while (s.Take(".AND."));
    if (!s.AtEnd()) return fail("'.AND.' or end expected");
    m_conditions = std::move(conditions);
    m_valid = true;
    return DbfError::None;
}

std::vector<DbfFilter::Equality> DbfFilter::Equalities() const {
    std::vector<Equality> equalities;
    if (!m_valid) return equalities;
    for (const Condition& c : m_conditions)
        if (!c.notEqual) equalities.push_back({c.offset, c.width, c.upper, c.value});
    return equalities;
}

bool DbfFilter::Matches(const uint8_t* record) const {
    if (!m_valid) return false;
    for (const Condition& c : m_conditions) {
        std::string_view field =
            TrimRight(std::string_view(reinterpret_cast<const char*>(record) + c.offset, size_t(c.width)));
        bool equal = field.size() == c.value.size();
        for (size_t i = 0; equal && i < field.size(); ++i)
            equal = (c.upper ? UpperAscii(field[i]) : field[i]) == c.value[i];
        if (equal == c.notEqual) return false;
    }
    return true;
}

} // namespace ky
