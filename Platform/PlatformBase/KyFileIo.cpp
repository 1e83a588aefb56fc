#include "PlatformBase/KyFileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ky {

namespace {

// At most this much a call, so that a count never reaches the range the system leaves undefined.
constexpr size_t kMaxPart = size_t(1) << 30;

// Moves `count` bytes through `step`, which makes one system call on `part` bytes at `p`, `done`
// bytes into the buffer; the bytes moved.
template <class Byte, class Step>
size_t MoveAll(Byte* buffer, size_t count, Step step) {
    size_t done = 0;
    while (done < count) {
        const size_t part = count - done < kMaxPart ? count - done : kMaxPart;
        const ssize_t n = step(buffer + done, part, done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Whether `offset` + `done` is still a file offset.
bool InRange(uint64_t offset, size_t done) {
    return offset <= static_cast<uint64_t>(INT64_MAX) && done <= static_cast<uint64_t>(INT64_MAX) - offset;
}

} // namespace

int OpenFile(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool ReadAt(int fd, void* buffer, size_t count, uint64_t offset) {
    return MoveAll(static_cast<char*>(buffer), count, [&](char* p, size_t part, size_t done) -> ssize_t {
               return InRange(offset, done) ? ::pread(fd, p, part, static_cast<off_t>(offset + done)) : 0;
           }) == count;
}

bool WriteAt(int fd, const void* buffer, size_t count, uint64_t offset) {
    return MoveAll(static_cast<const char*>(buffer), count,
                   [&](const char* p, size_t part, size_t done) -> ssize_t {
                       return InRange(offset, done) ? ::pwrite(fd, p, part, static_cast<off_t>(offset + done))
                                                    : 0;
                   }) == count;
}

bool WriteAtPieces(int fd, const WritePiece* pieces, size_t pieceCount, uint64_t offset) {
    constexpr size_t kMaxPieces = 8;
    iovec vector[kMaxPieces];
    size_t total = 0;
    const size_t n = pieceCount < kMaxPieces ? pieceCount : kMaxPieces;
    for (size_t i = 0; i < n; ++i) {
        vector[i] = {const_cast<void*>(pieces[i].bytes), pieces[i].count};
        total += pieces[i].count;
    }
    ssize_t written;
    do
        written =
            InRange(offset, total) && total < kMaxPart ? ::pwritev(fd, vector, int(n), off_t(offset)) : 0;
    while (written < 0 && errno == EINTR);
    // What the call left, piece by piece: a short write goes on from where it stopped.
    size_t done = written > 0 ? size_t(written) : 0;
    for (size_t i = 0; i < pieceCount; ++i) {
        const size_t count = pieces[i].count;
        if (done >= count) {
            done -= count;
            offset += count;
            continue;
        }
        if (!WriteAt(fd, static_cast<const char*>(pieces[i].bytes) + done, count - done, offset + done))
            return false;
        offset += count;
        done = 0;
    }
    return true;
}

size_t ReadFully(int fd, void* buffer, size_t count) {
    return MoveAll(static_cast<char*>(buffer), count,
                   [&](char* p, size_t part, size_t) { return ::read(fd, p, part); });
}

size_t WriteFully(int fd, const void* buffer, size_t count) {
    return MoveAll(static_cast<const char*>(buffer), count,
                   [&](const char* p, size_t part, size_t) { return ::write(fd, p, part); });
}

} // namespace ky
