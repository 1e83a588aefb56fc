#include "PlatformCrash/KyElfSections.h"

#include "PlatformBase/KyByteOrder.h"
#include "PlatformBase/KyFileIo.h"
#include "PlatformCrash/KySafeMemory.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

namespace ky {

namespace {

constexpr uint32_t kPtLoad = 1;
constexpr uint32_t kShtNobits = 8;
constexpr uint64_t kShfAlloc = 0x2;
constexpr uint64_t kShfTls = 0x400;
constexpr size_t kHeaderSize = 64;
constexpr size_t kProgramHeaderSize = 56;
constexpr size_t kSectionHeaderSize = 64;
constexpr uint32_t kMaxSections = 1u << 20;

// The load bias: what was added to the file's virtual addresses when it was mapped. The segment
// that starts at file offset 0 lies at `base`.
uint64_t LoadBias(int fd, const unsigned char* header, uint64_t base) {
    const uint64_t phoff = GetLe64(header + 32);
    const uint16_t phentsize = GetLe16(header + 54);
    const uint16_t phnum = GetLe16(header + 56);
    if (phentsize < kProgramHeaderSize) return base;
    unsigned char ph[kProgramHeaderSize];
    for (uint16_t i = 0; i < phnum; ++i) {
        if (!ReadAt(fd, ph, sizeof ph, phoff + static_cast<uint64_t>(i) * phentsize)) break;
        if (GetLe32(ph) != kPtLoad) continue;
        const uint64_t fileOffset = GetLe64(ph + 8);
        const uint64_t vaddr = GetLe64(ph + 16);
        if (fileOffset / kPageSize == 0) return base - (vaddr & ~(kPageSize - 1));
    }
    return base;
}

bool Search(int fd, uint64_t base, uint64_t address, uint32_t& section, uint64_t& offset) {
    unsigned char header[kHeaderSize];
    if (!ReadAt(fd, header, sizeof header, 0)) return false;
    if (header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') return false;
    if (header[4] != 2 || header[5] != 1) return false; // 64-bit, little-endian
    const uint64_t shoff = GetLe64(header + 40);
    const uint16_t shentsize = GetLe16(header + 58);
    uint32_t shnum = GetLe16(header + 60);
    if (shoff == 0) return true; // no section table: a module, but no section to name
    if (shentsize < kSectionHeaderSize) return false;

    unsigned char sh[kSectionHeaderSize];
    if (shnum == 0) {
        // More sections than the header field holds: the count is in the null section's size.
        if (!ReadAt(fd, sh, sizeof sh, shoff)) return false;
        const uint64_t count = GetLe64(sh + 32);
        shnum = count > kMaxSections ? kMaxSections : static_cast<uint32_t>(count);
    }
    const uint64_t rva = address - LoadBias(fd, header, base);
    for (uint32_t i = 1; i < shnum; ++i) {
        if (!ReadAt(fd, sh, sizeof sh, shoff + static_cast<uint64_t>(i) * shentsize)) break;
        const uint32_t type = GetLe32(sh + 4);
        const uint64_t flags = GetLe64(sh + 8);
        const uint64_t addr = GetLe64(sh + 16);
        const uint64_t size = GetLe64(sh + 32);
        if (!(flags & kShfAlloc)) continue;
        // Thread-local zero-fill sections overlay the sections after them in the image.
        if (type == kShtNobits && (flags & kShfTls)) continue;
        if (rva >= addr && rva - addr <= size) {
            section = i;
            offset = rva - addr;
            return true;
        }
    }
    return true;
}

} // namespace

bool FindElfSection(const char* path, uint64_t base, uint64_t address, uint32_t& section, uint64_t& offset) {
    section = 0;
    offset = 0;
    const int savedErrno = errno;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    bool ok = false;
    if (fd >= 0) {
        ok = Search(fd, base, address, section, offset);
        close(fd);
    }
    errno = savedErrno;
    return ok;
}

} // namespace ky
