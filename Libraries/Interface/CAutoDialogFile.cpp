/*
 * Reads a dialog script into memory as lines, splits a line into tokens, and checks and converts
 * single tokens. The file object keeps a current line that the parser moves forward, and each line
 * is tokenised separately. Reading past the last line or token yields an empty string instead of
 * an error, so the converters see missing fields as empty text, 0 or false. Whether a missing
 * field is acceptable is therefore decided by each check or by the caller's token count.
 */
#include "Interface/CAutoDialogFile.h"

#include "KyFile/KyFileUtil.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

CAutoDialogException::CAutoDialogException(const char* message) {
    CopyDlgField(m_message, sizeof(m_message), message);
}

CAutoDialogFile::CAutoDialogFile(const char* path) : m_path(path ? path : "") {
    CStdioFile file(m_path.c_str(), "rb");
    if (!file.IsOpen()) throw read_x();
    // Text mode as the script's home platform reads it: CR LF arrives as LF. Lines are cut as a
    // 1024-byte line buffer cuts them, and a zero byte ends the text of its piece.
    std::vector<char> bytes;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file.Get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    if (ferror(file.Get())) throw read_x();
    std::vector<char> text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays in the line and later ends a
        // token.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text.push_back(bytes[i]);
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        // A piece holds at most 1023 characters, its LF included. A line of 1500 characters
        // becomes two entries, of 1023 and 477.
        while (end < text.size() && end - pos < kLineBufferSize - 1) {
            if (text[end++] == '\n') break;
        }
        // A zero byte hides the rest of its piece, LF included, but pos still moves to the end of
        // the piece, so the next one starts in the right place.
        size_t length = strnlen(text.data() + pos, end - pos);
        if (length > 0 && text[pos + length - 1] == '\n') --length;
        // Empty lines are not stored, so the line index counts stored lines, not lines of the
        // file. A line of blanks is stored.
        if (length > 0) m_lines.emplace_back(text.data() + pos, length);
        pos = end;
    }
}

// Destructors are noexcept by default, and a throw from one would end the program; noexcept(false)
// lets a write error reach the caller.
CAutoDialogFile::~CAutoDialogFile() noexcept(false) {
    if (m_readMode) return;
    CStdioFile file(m_path.c_str(), "w");
    if (!file.IsOpen()) throw write_open_x();
    for (const b_s& line : m_lines) {
        if (fprintf(file.Get(), "%s\n", line.c_str()) < 0) throw write_open_x();
    }
}

const b_s& CAutoDialogFile::GetLine() const {
    // Static because the function returns a reference that must outlive the call.
    static const b_s empty;
    if (m_lineIndex < 0 || m_lineIndex >= GetLineCount()) return empty;
    return m_lines[static_cast<size_t>(m_lineIndex)];
}

bool CAutoDialogFile::NextLine() {
    // The index stops at the largest value instead of overflowing.
    if (m_lineIndex < INT32_MAX) ++m_lineIndex;
    return m_lineIndex < GetLineCount();
}

namespace {

// Used at the two ends of a line only. Inside a line a space is ordinary text, which is why
// IsDlgBreak leaves it out.
bool IsDlgTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDlgBreak(char c) {
    return c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// TEXT,"a,b",5 gives three tokens: TEXT, then a,b without its quotes, then 5. A,,B has an empty
// token in the middle, but A, yields just one, because nothing is added once the end is reached;
// this matters where the count is checked.
CDlgTokens::CDlgTokens(const char* line) {
    if (!line) return;
    size_t begin = 0;
    size_t end = strlen(line);
    while (begin < end && IsDlgTrimmed(line[begin]))
        ++begin;
    while (end > begin && IsDlgTrimmed(line[end - 1]))
        --end;
    size_t pos = begin;
    while (pos < end) {
        // A quote counts only as the first character of a token. After a comma and a space it is
        // plain text, and a comma inside it then splits the token.
        if (line[pos] == '"') {
            size_t start = ++pos;
            while (pos < end && line[pos] != '"' && !IsDlgBreak(line[pos]))
                ++pos;
            m_tokens.emplace_back(line + start, pos - start);
            // The closing quote and the one character after it (the separator, whatever it is).
            if (pos < end && line[pos] == '"') ++pos;
            if (pos < end) ++pos;
        } else {
            size_t start = pos;
            while (pos < end && line[pos] != ',' && !IsDlgBreak(line[pos]))
                ++pos;
            m_tokens.emplace_back(line + start, pos - start);
            if (pos < end) ++pos;
        }
    }
}

const b_s& CDlgTokens::GetToken(int32_t n) const {
    static const b_s empty;
    if (n < 0 || n >= GetCount()) return empty;
    return m_tokens[static_cast<size_t>(n)];
}

bool IsToken(const CDlgTokens& tokens, int32_t n, const char* keyword) {
    return keyword && strcasecmp(tokens.GetToken(n).c_str(), keyword) == 0;
}

int32_t TokenToInt(const CDlgTokens& tokens, int32_t n) {
    // atoi's reading without its overflow: digits beyond the 32-bit range saturate.
    const char* p = tokens.GetToken(n).c_str();
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p++ - '0');
        // Capping at 2^32 on each digit keeps the next multiplication within 64 bits, yet stays
        // outside the 32-bit range, so the final tests still see the overflow: "99999999999"
        // returns INT32_MAX.
        if (value > INT64_C(0x100000000)) value = INT64_C(0x100000000);
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool ReadRect(const CDlgTokens& tokens, int32_t n, CKyRect& out) {
    CKyRect r(TokenToInt(tokens, n), TokenToInt(tokens, n + 1), TokenToInt(tokens, n + 2),
              TokenToInt(tokens, n + 3));
    // Missing tokens read as 0, so a rectangle cut short fails here: with only "5,5" present, x1 =
    // 5 is not below x2 = 0.
    if (r.x1 < 0 || r.y1 < 0 || r.x1 >= r.x2 || r.y1 >= r.y2) return false;
    out = r;
    return true;
}

bool ReadDialogName(const CDlgTokens& tokens, int32_t n, char* out) {
    const b_s& name = tokens.GetToken(n);
    if (name.length() < 2 || !isalpha(static_cast<unsigned char>(name[0]))) return false;
    CopyDlgField(out, 48, name.c_str());
    return true;
}

bool ReadBool(const CDlgTokens& tokens, int32_t n, bool& out) {
    const b_s& token = tokens.GetToken(n);
    // A missing token counts as a valid false, so callers can leave out a trailing flag.
    if (token.empty() || token.view() == "0") {
        out = false;
        return true;
    }
    if (token.view() == "1") {
        out = true;
        return true;
    }
    return false;
}

// Stricter than ReadDialogName: "OK-1" passes there but fails here on the '-', and a name over 47
// characters is refused instead of cut.
bool IsValidControlName(const char* name) {
    if (!name) return false;
    size_t length = strlen(name);
    if (length < 1 || length > 47 || !isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (size_t i = 1; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (!isalnum(c) && c != '_') return false;
    }
    return true;
}

bool IsValidHotKey(int32_t code) {
    switch (code) {
    case 9:
    case 13:
    case 27:
    case 32:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 45:
    case 46:
        return true;
    default:
        // These are key codes, not typed characters: 'a' (97) is refused, while 112, the character
        // 'p', passes as F1.
        return (code >= 112 && code <= 123) || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z');
    }
}

void CopyDlgField(char* out, size_t size, const char* text) {
    if (!out || size == 0) return;
    // Looking at no more than size - 1 characters leaves room for the terminating zero, so the
    // field is terminated even when the text is cut.
    size_t length = text ? strnlen(text, size - 1) : 0;
    if (length) memcpy(out, text, length);
    out[length] = '\0';
}
