#pragma once
// Folder and file services the whole code base uses: the program folder (the game folder, which
// holds the settings, the logs and the data folders), file tests and folder listings. Paths may
// use backslashes and any letter case.
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Size of the buffer the char form of GetProgramFolder writes into.
inline constexpr size_t kProgramFolderBufferSize = 260;

// Sets the program folder once at start (from the command line); an empty or null path means the
// current folder. A relative path is taken relative to the current folder now.
void SetProgramFolder(const char* path);

// Writes the program folder, ending with '/', into a buffer of at least kProgramFolderBufferSize
// bytes. False when no buffer is given or the folder does not fit (the buffer then holds "").
bool GetProgramFolder(char* buffer);
// The program folder, ending with '/'.
b_s GetProgramFolder();

// True when the path names a regular file that can be opened for reading ("rb"); a folder is no
// file.
bool FileExists(const char* path);

// The stream's length in bytes, its position left as it was; 0 for no stream or when the position
// cannot be read.
uint32_t FileSize(FILE* stream);

// Empties the list, then lists the entries of the folder that match the pattern (* and ?, letters
// compared without regard to case): folders when `folders` is set, other entries otherwise; names
// beginning with '.' are skipped. With `withFolder` each name comes with the folder in front. The
// names are sorted byte-wise, so the order does not depend on the file system. A folder that does
// not exist gives an empty list and true; any other failure gives false.
bool FindFiles(KyList<b_s>& list, const char* folder, const char* pattern, bool withFolder, bool folders);

// Whether a name matches a pattern of * and ? without regard to letter case. "*.*" matches every
// name, with or without a dot.
bool MatchFilePattern(const char* name, const char* pattern);

// Owns a C stream that is opened only for a non-empty path; it holds none for an empty or missing
// path or a failed open. Closed at destruction.
class CStdioFile {
public:
    CStdioFile(const char* path, const char* mode);
    ~CStdioFile();
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    FILE* Get() const { return m_file; }
    bool IsOpen() const { return m_file != nullptr; }
    void Close();

private:
    FILE* m_file = nullptr;
};
