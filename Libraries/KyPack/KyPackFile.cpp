#include "KyPack/KyPackFile.h"

#include "PlatformBase/KyFileIo.h"
#include "PlatformBase/KyPath.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// False only when another handle holds a conflicting lock. A file system without locks lets the
// open go on unlocked rather than make every container unusable there.
bool Lock(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 || errno != EWOULDBLOCK;
}

} // namespace

int KyPackOpenFile(const char* path, KyPackAccess access) {
    if (!path || !*path) return -1;
    return KyPackOpenMappedFile(ky::MapPath(path).c_str(), access);
}

int KyPackOpenMappedFile(const char* mapped, KyPackAccess access) {
    if (!mapped || !*mapped) return -1;
    // O_NONBLOCK keeps a FIFO from holding up the open until a writer comes; it is refused just
    // below, and on the regular file that is left the flag changes nothing.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (access) {
    case KyPackAccess::ReadShared:
        flags |= O_RDONLY;
        break;
    case KyPackAccess::ReadWriteExclusive:
        flags |= O_RDWR;
        break;
    case KyPackAccess::CreateExclusive:
        // Emptied only once the lock is held, so a file in use elsewhere is left as it is.
        flags |= O_RDWR | O_CREAT;
        break;
    }
    int fd = ky::OpenFile(mapped, flags);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !Lock(fd, access == KyPackAccess::ReadShared ? LOCK_SH : LOCK_EX)) {
        ::close(fd);
        return -1;
    }
    if (access == KyPackAccess::CreateExclusive && ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int KyPackReopenFile(const char* mapped) {
    if (!mapped || !*mapped) return -1;
    const int fd = ky::OpenFile(mapped, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && !Lock(fd, LOCK_SH)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void KyPackCloseFile(int fd) {
    if (fd >= 0) ::close(fd);
}

int64_t KyPackFileSize(int fd) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}
