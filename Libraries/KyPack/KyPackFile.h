#pragma once
// Opening container files with the sharing rules their users rely on: any number of readers at a
// time, or one writer alone. The rules are kept with advisory locks (flock), so they hold between
// the handles of this process and of every other process that opens containers this way.
#include <cstdint>

enum class KyPackAccess {
    ReadShared,         // existing file, read only; refused while a writer has it
    ReadWriteExclusive, // existing file, read and write; refused while anyone else has it
    CreateExclusive,    // created or emptied, read and write; refused while anyone else has it
};

// A file descriptor on the regular file at `path` (mapped like every data path), or -1. A folder
// is no file. The lock goes with the descriptor and ends when it is closed.
int KyPackOpenFile(const char* path, KyPackAccess access);
// The same for a path the file layer has mapped already.
int KyPackOpenMappedFile(const char* mappedPath, KyPackAccess access);
// Another read-only descriptor, locked like ReadShared, on a container file that was opened and
// found to be a regular file already; whatever has taken its place since is not checked again
// (a FIFO fails the caller's seek, a folder its read).
int KyPackReopenFile(const char* mappedPath);
void KyPackCloseFile(int fd);

// The size of the open file, or -1.
int64_t KyPackFileSize(int fd);
