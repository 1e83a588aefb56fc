#include "PlatformCrash/KySafeMemory.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ky {

namespace {


// Set once the kernel or a sandbox refuses process_vm_readv; /proc/self/mem serves instead.
std::atomic<bool> g_noVmRead{false};

// Reads one range that does not cross a page boundary: all of it or nothing.
bool ReadWithinPage(uint64_t address, void* out, size_t size, int& memFd) {
    if (!g_noVmRead.load(std::memory_order_relaxed)) {
        iovec local{out, size};
        iovec remote{reinterpret_cast<void*>(address), size};
        ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (n == static_cast<ssize_t>(size)) return true;
        if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return false;
        g_noVmRead.store(true, std::memory_order_relaxed);
    }
    if (memFd < 0) memFd = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memFd < 0 || address > static_cast<uint64_t>(INT64_MAX)) return false;
    return pread(memFd, out, size, static_cast<off_t>(address)) == static_cast<ssize_t>(size);
}

} // namespace

size_t SafeReadMemory(uint64_t address, void* out, size_t size) {
    const int savedErrno = errno;
    int memFd = -1;
    size_t done = 0;
    while (done < size) {
        const uint64_t at = address + done;
        if (at < address) break; // wrapped past the end of the address space
        size_t chunk = static_cast<size_t>(kPageSize - at % kPageSize);
        if (chunk > size - done) chunk = size - done;
        if (!ReadWithinPage(at, static_cast<char*>(out) + done, chunk, memFd)) break;
        done += chunk;
    }
    if (memFd >= 0) close(memFd);
    errno = savedErrno;
    return done;
}

} // namespace ky
