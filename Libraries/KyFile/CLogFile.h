#pragma once
// A plain-text log. It is switched on by creating an empty file of its name before the program
// starts: only then is the file made owner-writable, emptied and written; otherwise the log is off
// for its whole life and creates nothing. Each line is written and flushed whole under the log's
// own critical section, so several threads may write to one log. The event, battle and computer
// player logs derive from it.
#include <cstdio>

namespace ky {
struct CriticalSection;
}

class CLogFile {
public:
    explicit CLogFile(const char* path);
    virtual ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Appends the line and "\n", then flushes and commits it to disk; nothing when the log is off.
    virtual void Write(const char* line);

    // Formats a printf-style line and passes it to Write.
    void WriteFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool IsOn() const { return m_file != nullptr; }

private:
    FILE* m_file = nullptr;
    ky::CriticalSection* m_lock = nullptr;
};
