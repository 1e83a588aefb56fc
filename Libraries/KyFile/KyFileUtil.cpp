/*
 * Keeps the program folder and offers helpers to test, measure, list and open files. The folder is
 * process-wide state behind one mutex: it is set explicitly, or taken from the working directory
 * at the first request and kept from then on. Functions that take a path pass it through
 * ky::MapPath before the system sees it, and FindFiles selects names with MatchFilePattern.
 */
#include "KyFile/KyFileUtil.h"

#include "PlatformBase/KyPath.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex g_folderMutex;
std::string g_programFolder; // with a trailing '/', empty until set or first asked

std::string CurrentFolder() {
    std::vector<char> buf(4096);
    // ERANGE means the path did not fit, so the buffer doubles and the call is repeated; past 1
    // MiB, or on another error, "." stands in for the folder.
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return ".";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The caller must hold g_folderMutex, and may use the returned reference only while holding it.
const std::string& ProgramFolderLocked() {
    if (g_programFolder.empty()) g_programFolder = WithSlash(CurrentFolder());
    return g_programFolder;
}

// The inner cast matters because std::tolower is undefined for negative values other than EOF,
// which a plain char above 127 can be.
unsigned char Lower(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

void SetProgramFolder(const char* path) {
    std::string folder;
    if (!path || !*path) {
        folder = CurrentFolder();
    } else {
        folder = ky::MapPath(path);
        // A relative path is fixed against the working directory now, so a later chdir does not
        // change its meaning.
        if (folder.front() != '/') folder = ky::JoinPath(CurrentFolder(), folder);
    }
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_programFolder = WithSlash(folder);
}

bool GetProgramFolder(char* buffer) {
    if (!buffer) return false;
    std::lock_guard<std::mutex> lock(g_folderMutex);
    const std::string& folder = ProgramFolderLocked();
    // The extra one is for the terminating zero; a folder that does not fit gives an empty string
    // and false, never a cut path.
    if (folder.size() + 1 > kProgramFolderBufferSize) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return true;
}

b_s GetProgramFolder() {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    return b_s(ProgramFolderLocked());
}

bool FileExists(const char* path) {
    if (!path || !*path) return false;
    std::string mapped = ky::MapPath(path);
    struct stat st;
    // Only a regular file counts; opening a pipe of that name would block.
    if (stat(mapped.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Opening it also proves that the file can be read, not merely that it is there.
    FILE* f = std::fopen(mapped.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

uint32_t FileSize(FILE* stream) {
    if (!stream) return 0;
    long old = std::ftell(stream);
    if (old < 0) return 0;
    if (std::fseek(stream, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(stream);
    // Puts the stream back where the caller had it.
    std::fseek(stream, old, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint32_t>(end);
}

// Compares the whole name, ignoring case. For "*ab" against "aab", the star first absorbs nothing,
// 'a' matches and 'b' fails on the second 'a'; the star then takes one character and "ab" matches
// the rest.
bool MatchFilePattern(const char* name, const char* pattern) {
    if (!name || !pattern) return false;
    // Without this shortcut "*.*" would miss names that have no dot.
    if (std::strcmp(pattern, "*.*") == 0) return true;
    // Greedy matching with one backtrack point: the latest '*' absorbs one more character.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && (*pattern == '?' || Lower(*pattern) == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "ab*" accepts "ab".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

bool FindFiles(KyList<b_s>& list, const char* folder, const char* pattern, bool withFolder, bool folders) {
    list.clear();
    if (!pattern) return false;
    // The pattern may carry folders of its own: the last separator of folder + pattern splits the
    // folder searched from the name pattern.
    std::string search = folder && *folder ? ky::JoinPath(folder, pattern) : std::string(pattern);
    std::string given, namePattern = search;
    for (size_t i = search.size(); i-- > 0;) {
        if (IsSeparator(search[i])) {
            given = search.substr(0, i + 1);
            namePattern = search.substr(i + 1);
            break;
        }
    }
    if (namePattern.empty()) return true; // a name pattern that names nothing finds nothing

    std::string dir = given.empty() ? std::string(".") : ky::MapPath(given);
    DIR* d = opendir(dir.c_str());
    // A folder that does not exist counts as an empty result; other failures to open give false.
    if (!d) return errno == ENOENT;

    std::vector<std::string> names;
    bool failed = false;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it must be cleared before each call.
        errno = 0;
        dirent* e = readdir(d);
        if (!e) {
            failed = errno != 0;
            break;
        }
        // Skips "." and ".." along with every other name that starts with a dot.
        if (e->d_name[0] == '.' || !MatchFilePattern(e->d_name, namePattern.c_str())) continue;
        bool isFolder;
        // Links and entries of unknown type need stat, which follows a link: one that points to a
        // folder is listed as a folder, a dangling one as a file.
        if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) {
            isFolder = e->d_type == DT_DIR;
        } else {
            struct stat st;
            isFolder = stat(ky::JoinPath(dir, e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder == folders) names.emplace_back(e->d_name);
    }
    closedir(d);
    if (failed) return false;

    // readdir promises no order; sorting by byte value makes the result repeatable, with "B"
    // before "a".
    std::sort(names.begin(), names.end());
    // The prefix is the folder as the caller spelled it, not the mapped path.
    for (const std::string& name : names)
        list.push_back(withFolder ? b_s(given + name) : b_s(name));
    return true;
}

CStdioFile::CStdioFile(const char* path, const char* mode) {
    if (path && *path && mode) m_file = std::fopen(ky::MapPath(path).c_str(), mode);
}

CStdioFile::~CStdioFile() {
    Close();
}

void CStdioFile::Close() {
    if (m_file) std::fclose(m_file);
    // Clearing the pointer lets the destructor run after an explicit Close without closing the
    // stream twice.
    m_file = nullptr;
}
