#pragma once
// Whole reads and writes on an open file descriptor, the one loop every file format of the engine
// uses: short transfers are continued and interruptions retried. Plain system calls only, so that
// the crash report can use them inside a signal handler.
#include <cstddef>
#include <cstdint>

namespace ky {

// open(2) with the mode 0666 (less the umask) for a created file, retried when a signal interrupts
// it: the descriptor, or -1 with errno set.
int OpenFile(const char* path, int flags);

// At an offset, leaving the descriptor's position alone. False on an error, on the end of the file
// before `count` bytes, or on an offset beyond what the system's file offsets hold; part of the
// transfer may have happened then.
bool ReadAt(int fd, void* buffer, size_t count, uint64_t offset);
bool WriteAt(int fd, const void* buffer, size_t count, uint64_t offset);
// Pieces of memory written one after the other from `offset`, in one system call as a rule; as
// WriteAt otherwise.
struct WritePiece {
    const void* bytes;
    size_t count;
};
bool WriteAtPieces(int fd, const WritePiece* pieces, size_t pieceCount, uint64_t offset);

// At the descriptor's position, until `count` bytes have moved, the end of the file is reached or an
// error occurs: the bytes moved.
size_t ReadFully(int fd, void* buffer, size_t count);
size_t WriteFully(int fd, const void* buffer, size_t count);

} // namespace ky
