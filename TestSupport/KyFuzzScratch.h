#pragma once
// The file through which a fuzz target hands its input to code that reads files: one name per
// target and process under /tmp, written with the input and removed when the input is done.
// Header only, as the fuzz build has no test library.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace kytest {

class FuzzScratchFile {
public:
    // "/tmp/fuzz_<target>_<process id><extension>".
    FuzzScratchFile(const char* target, const char* extension)
        : m_path("/tmp/fuzz_" + std::string(target) + "_" + std::to_string(getpid()) + extension) {}
    ~FuzzScratchFile() { unlink(m_path.c_str()); }
    FuzzScratchFile(const FuzzScratchFile&) = delete;
    FuzzScratchFile& operator=(const FuzzScratchFile&) = delete;

    const std::string& Path() const { return m_path; }

    // Replaces the file's content with `size` bytes; false when they could not all be written.
    bool Write(const void* data, size_t size) const {
        FILE* f = std::fopen(m_path.c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && ok;
    }

private:
    std::string m_path;
};

} // namespace kytest
