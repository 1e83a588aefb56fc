/*
 * Asks the kernel for the program's path, a file's times and size, and the processor count, using
 * only stack or caller buffers. The functions do not depend on each other, and each puts errno
 * back after its system calls so that the interrupted code does not see it change.
 */
#include "PlatformCrash/KyCrashSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ky {

bool SafeProgramPath(char* out, size_t size) {
    if (size == 0) return false;
    const int savedErrno = errno;
    ssize_t n = readlink("/proc/self/exe", out, size);
    errno = savedErrno;
    // readlink cuts a long path silently and adds no terminating zero, so a result that fills the
    // buffer counts as a failure: a size of 16 takes at most 15 characters.
    if (n <= 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    out[n] = '\0';
    return true;
}

bool SafeFileFacts(int fd, FileFacts& facts) {
    facts = FileFacts();
    const int savedErrno = errno;
    struct statx sx;
    const bool ok =
        statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME | STATX_CTIME | STATX_SIZE, &sx) == 0;
    errno = savedErrno;
    if (!ok) return false;
    // statx can succeed without a creation time; the returned mask tells whether stx_btime was
    // filled in.
    facts.birthKnown = (sx.stx_mask & STATX_BTIME) != 0;
    facts.created = facts.birthKnown ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    facts.written = sx.stx_mtime.tv_sec;
    facts.size = sx.stx_size;
    return true;
}

namespace {

// Counts the processors of a list such as "0-3,5,7-8".
int CountCpuList(const char* p, const char* end) {
    int count = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        long first = 0;
        while (p < end && *p >= '0' && *p <= '9')
            first = first * 10 + (*p++ - '0');
        long last = first;
        if (p < end && *p == '-') {
            ++p;
            last = 0;
            while (p < end && *p >= '0' && *p <= '9')
                last = last * 10 + (*p++ - '0');
        }
        // "0-3,5,7-8" adds 4, 1 and 2, giving 7. A reversed or absurdly wide range adds nothing.
        if (last >= first && last - first < 65536) count += static_cast<int>(last - first + 1);
        if (p < end && *p == ',') ++p;
    }
    return count;
}

} // namespace

int SafeProcessorCount() {
    const int savedErrno = errno;
    int count = 0;
    const int fd = open("/sys/devices/system/cpu/online", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[256];
        const ssize_t n = read(fd, text, sizeof text);
        close(fd);
        if (n > 0) count = CountCpuList(text, text + n);
    }
    // The fallback counts the processors this thread may run on, which can be fewer than are
    // online.
    if (count <= 0) {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
    }
    errno = savedErrno;
    return count > 0 ? count : 1;
}

} // namespace ky
