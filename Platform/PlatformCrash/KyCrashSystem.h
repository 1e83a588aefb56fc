#pragma once
// Facts about the program and the machine for the crash report, gathered with plain system calls
// so that they can be taken inside a signal handler.
#include <cstddef>
#include <cstdint>

namespace ky {

// The running program file's full path; false when it cannot be found or does not fit.
bool SafeProgramPath(char* out, size_t size);

struct FileFacts {
    int64_t created = 0; // seconds since 1970, UTC
    int64_t written = 0;
    uint64_t size = 0;
    bool birthKnown = false; // false: the file system keeps no creation time, `created` is the change time
};

// The creation and last-write times and the size of an open file.
bool SafeFileFacts(int fd, FileFacts& facts);

// The number of processors online (at least 1).
int SafeProcessorCount();

} // namespace ky
