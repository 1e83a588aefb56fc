/*
 * Walks /proc/self/maps from the lowest address up and answers which mapping or module holds an
 * address. The reader opens the file once and closes it when destroyed; NextLine cuts lines out of
 * a fixed buffer, ParseLine turns one into a mapping, and Next repeats both until a line parses. A
 * line points into the buffer and lasts only until the next NextLine, so ParseLine copies the
 * path. Both searches start a new reader and so read the map afresh on each call.
 */
#include "PlatformCrash/KyProcessMaps.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ky {

namespace {

bool ParseHex(const char*& p, const char* end, uint64_t& value) {
    value = 0;
    const char* first = p;
    while (p < end) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        // Sixteen digits fill 64 bits; one more would push the top digit out, so the number is
        // refused.
        if (p - first >= 16) return false;
        value = value * 16 + static_cast<uint64_t>(digit);
        ++p;
    }
    return p > first;
}

bool Expect(const char*& p, const char* end, char c) {
    if (p >= end || *p != c) return false;
    ++p;
    return true;
}

void SkipSpaces(const char*& p, const char* end) {
    while (p < end && *p == ' ')
        ++p;
}

// Skips one field made of anything but spaces.
bool SkipField(const char*& p, const char* end) {
    const char* first = p;
    while (p < end && *p != ' ')
        ++p;
    return p > first;
}

} // namespace

ProcessMapsReader::ProcessMapsReader() {
    const int savedErrno = errno;
    m_fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    errno = savedErrno;
}

ProcessMapsReader::~ProcessMapsReader() {
    if (m_fd >= 0) close(m_fd);
}

bool ProcessMapsReader::NextLine(const char*& line, size_t& length) {
    // Unread bytes lie in [m_begin, m_end). Each round first serves a complete line from them, and
    // only when there is none moves them down and reads more.
    for (;;) {
        if (void* nl = memchr(m_buffer + m_begin, '\n', m_end - m_begin)) {
            line = m_buffer + m_begin;
            length = static_cast<size_t>(static_cast<char*>(nl) - line);
            m_begin += length + 1;
            return true;
        }
        if (m_eof) {
            if (m_begin == m_end) return false;
            line = m_buffer + m_begin; // a last line without a line break
            length = m_end - m_begin;
            m_begin = m_end;
            return true;
        }
        // Moving the partial line to the front must come before the full-buffer test: with m_begin
        // at 0, a full buffer can only mean that one line fills it all.
        if (m_begin > 0) {
            memmove(m_buffer, m_buffer + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        if (m_end == sizeof m_buffer) {
            // A line longer than the buffer: drop it up to its line break.
            m_begin = m_end = 0;
            // Reading single bytes stops right behind the line break, so the start of the next
            // line stays in the file for the next refill.
            char c;
            ssize_t n;
            while ((n = read(m_fd, &c, 1)) == 1 && c != '\n') {
            }
            if (n != 1) m_eof = true;
            continue;
        }
        // A read may end in the middle of a line; the next round looks for the line break again.
        // Errors other than an interruption end the map.
        ssize_t n = read(m_fd, m_buffer + m_end, sizeof m_buffer - m_end);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            m_eof = true;
        else
            m_end += static_cast<size_t>(n);
    }
}

bool ProcessMapsReader::Next(ProcessMapping& mapping) {
    if (m_fd < 0) return false;
    const int savedErrno = errno;
    const char* line;
    size_t length;
    bool found = false;
    // When no line is left, `mapping` keeps what the last parsed line put there, so its contents
    // mean nothing after false.
    while (!found && NextLine(line, length))
        found = ParseLine(line, length, mapping);
    errno = savedErrno;
    return found;
}

// A line reads "start-end perms offset dev inode   path", the path optional.
bool ProcessMapsReader::ParseLine(const char* line, size_t length, ProcessMapping& mapping) {
    // "7f00-7f10 r-xp 2000 08:01 42   /lib/x" gives start 0x7f00, end 0x7f10, readable and
    // executable, offset 0x2000 and path "/lib/x".
    const char* p = line;
    const char* end = line + length;
    uint64_t start, stop, offset;
    if (!ParseHex(p, end, start) || !Expect(p, end, '-') || !ParseHex(p, end, stop) || !Expect(p, end, ' '))
        return false;
    if (end - p < 4) return false;
    mapping.readable = p[0] == 'r';
    mapping.writable = p[1] == 'w';
    mapping.executable = p[2] == 'x';
    p += 4;
    if (!Expect(p, end, ' ') || !ParseHex(p, end, offset)) return false;
    SkipSpaces(p, end);
    if (!SkipField(p, end)) return false; // device
    SkipSpaces(p, end);
    if (!SkipField(p, end)) return false; // inode
    SkipSpaces(p, end);
    // The path is all the rest of the line, so spaces inside it survive; an anonymous mapping
    // leaves nothing and gets an empty path. A longer one is cut to 4095 characters.
    size_t pathLength = static_cast<size_t>(end - p);
    if (pathLength >= ProcessMapping::kPathSize) pathLength = ProcessMapping::kPathSize - 1;
    memcpy(mapping.path, p, pathLength);
    mapping.path[pathLength] = '\0';
    mapping.start = start;
    mapping.end = stop;
    mapping.offset = offset;
    return stop >= start;
}

bool FindMapping(uint64_t address, ProcessMapping& mapping) {
    ProcessMapsReader reader;
    while (reader.Next(mapping))
        if (address >= mapping.start && address < mapping.end) return true;
    return false;
}

bool FindModule(uint64_t address, ProcessMapping& module) {
    ProcessMapsReader reader;
    ProcessMapping& m = module;
    // The base of the last file seen at offset 0; the map is sorted by address and a module's
    // segments follow its first one.
    uint64_t base = 0;
    // `m` is overwritten by each Next, so the path that belongs to `base` needs its own copy.
    char basePath[ProcessMapping::kPathSize];
    basePath[0] = '\0';
    while (reader.Next(m)) {
        if (m.IsFile() && m.offset == 0) {
            base = m.start;
            memcpy(basePath, m.path, sizeof basePath);
        }
        if (address >= m.start && address < m.end) {
            if (!m.IsFile()) return false;
            // A segment need not lie as far from the base as its file offset says: one at
            // 0x1005000 with offset 0x4000 may belong to a base of 0x1000000, where subtraction
            // gives 0x1001000. Subtraction therefore serves only when no offset-0 mapping of the
            // same path came last. `end` and `offset` stay those of the segment found.
            m.start = strcmp(basePath, m.path) == 0 ? base : m.start - m.offset;
            return true;
        }
    }
    return false;
}

} // namespace ky
