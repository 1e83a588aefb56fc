#pragma once
// The dialog script as lines of text, and the tokens of one line. A script is read whole when the
// file object is made; the parser then walks it line by line. Lines longer than the reader's
// 1024-byte buffer arrive as several lines, like every line reader of the engine.
#include "KyBase/KyGeometry.h"
#include "KyBase/b_s.h"
#include "KyBase/os_exception.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A script or control error: a copy of the message, cut to 1024 characters.
class CAutoDialogException : public os_exception {
public:
    explicit CAutoDialogException(const char* message);
    const char* what() const override { return m_message; }

private:
    char m_message[1025];
};

class CAutoDialogFile {
public:
    // Thrown when the script cannot be opened for reading.
    class read_x : public os_exception {};
    // Thrown when a line of a write-mode file cannot be written.
    class write_open_x : public os_exception {};

    // Reads every line of the file (text mode: CR LF arrives as LF); one trailing LF is removed
    // from each line and a line that is then empty is dropped. Throws read_x when the file cannot
    // be opened.
    explicit CAutoDialogFile(const char* path);
    // A write-mode file writes its lines back to its path here (nothing in the programs makes one).
    ~CAutoDialogFile() noexcept(false);
    CAutoDialogFile(const CAutoDialogFile&) = delete;
    CAutoDialogFile& operator=(const CAutoDialogFile&) = delete;

    int32_t GetLineCount() const { return static_cast<int32_t>(m_lines.size()); }
    // The current line; an empty string past the last one.
    const b_s& GetLine() const;
    // Steps to the next line; false when it is past the last one (the index keeps growing).
    bool NextLine();
    int32_t GetLineIndex() const { return m_lineIndex; }

    // The buffer size of the line reader: a line keeps at most kLineBufferSize - 1 characters.
    static constexpr int32_t kLineBufferSize = 1024;

private:
    bool m_readMode = true;
    int32_t m_lineIndex = 0;
    std::vector<b_s> m_lines;
    b_s m_path;
};

// The tokens of one script line: quoted tokens may hold commas, a tab, CR or LF ends any token,
// blanks never do.
class CDlgTokens {
public:
    explicit CDlgTokens(const char* line);

    int32_t GetCount() const { return static_cast<int32_t>(m_tokens.size()); }
    // Token n; the empty string past the end (and for a negative n).
    const b_s& GetToken(int32_t n) const;

private:
    std::vector<b_s> m_tokens;
};

// Token n equals the keyword, ignoring case.
bool IsToken(const CDlgTokens& tokens, int32_t n, const char* keyword);
// Tokens n to n+3 as a rectangle (atoi); true and `out` written only when 0 <= x1 < x2 and
// 0 <= y1 < y2.
bool ReadRect(const CDlgTokens& tokens, int32_t n, CKyRect& out);
// Token n as a dialog name: at least 2 characters, an alphabetic first one; kept to 47 characters
// in `out` (48 bytes).
bool ReadDialogName(const CDlgTokens& tokens, int32_t n, char* out);
// Token n as a flag: empty and "0" false, "1" true; anything else false with `out` untouched.
bool ReadBool(const CDlgTokens& tokens, int32_t n, bool& out);
// 1 to 47 characters, an alphabetic first one, then letters, digits or '_'.
bool IsValidControlName(const char* name);
// Tab, return, escape, space, end, home, insert, delete, the arrows, F1 to F12, '0' to '9' and
// 'A' to 'Z'.
bool IsValidHotKey(int32_t code);
// atoi of token n: blanks, a sign and leading digits; 0 without digits, never an error.
int32_t TokenToInt(const CDlgTokens& tokens, int32_t n);
// Copies at most size - 1 characters of `text` (null: none) into a field of `size` bytes.
void CopyDlgField(char* out, size_t size, const char* text);
