// Feeds arbitrary bytes to the readers that a crash report points at files it did not write: the
// memory map's line parser and the ELF section search. Neither may crash or read out of bounds.
#include "PlatformCrash/KyElfSections.h"
#include "PlatformCrash/KyProcessMaps.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ky::ProcessMapping mapping;
    ky::ProcessMapsReader::ParseLine(reinterpret_cast<const char*>(data), size, mapping);

    // The ELF reader takes a path: an in-memory file serves without touching the disk.
    static int fd = memfd_create("elf", 0);
    static char path[64];
    if (fd < 0) return 0;
    if (!path[0]) snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    uint32_t section;
    uint64_t offset;
    const uint64_t address = size >= 8 ? data[size - 1] * 0x1000ull + data[size - 2] : 0;
    ky::FindElfSection(path, 0x1000, 0x1000 + address, section, offset);
    return 0;
}
