#pragma once
// The memory map of this process (/proc/self/maps), read with plain system calls into fixed buffers
// so that it can be read inside a signal handler.
#include <cstddef>
#include <cstdint>

namespace ky {

struct ProcessMapping {
    static constexpr size_t kPathSize = 4096;
    uint64_t start = 0, end = 0; // [start, end)
    uint64_t offset = 0;         // offset of `start` in the mapped file
    bool readable = false, writable = false, executable = false;
    char path[kPathSize] = {}; // the file, a pseudo name such as "[stack]", or empty
    // Whether the mapping is backed by a file (its path is absolute).
    bool IsFile() const { return path[0] == '/'; }
};

// Reads the lines of the process's memory map one by one.
class ProcessMapsReader {
public:
    ProcessMapsReader();
    ~ProcessMapsReader();
    ProcessMapsReader(const ProcessMapsReader&) = delete;
    ProcessMapsReader& operator=(const ProcessMapsReader&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The next mapping; false at the end. Lines that cannot be parsed are skipped.
    bool Next(ProcessMapping& mapping);

    // Parses one line of the map (without its line break).
    static bool ParseLine(const char* line, size_t length, ProcessMapping& mapping);

private:
    bool NextLine(const char*& line, size_t& length);

    int m_fd = -1;
    char m_buffer[8192];
    size_t m_begin = 0, m_end = 0;
    bool m_eof = false;
};

// The mapping that holds `address`.
bool FindMapping(uint64_t address, ProcessMapping& mapping);

// The mapped file that holds `address`: `module` receives the path and, as start, the module's base
// (the start of the file's mapping at offset 0 just before it). False outside every mapped file.
bool FindModule(uint64_t address, ProcessMapping& module);

} // namespace ky
