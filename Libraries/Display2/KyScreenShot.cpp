/*
 * Saves the renderer's current picture as a numbered bitmap. The screen size comes from the
 * display, the pixels from the renderer's CopyScreen, and the bitmap is first written in full
 * under a temporary name. Only then is a number looked up and the file renamed, so the number is
 * claimed by the rename itself and not by the lookup. Each failure after the temporary file is
 * begun removes it again.
 */
#include "Display2/KyScreenShot.h"

#include "Display2/CDib.h"
#include "Display2/CKyPresentationManager.h"
#include "KyFile/CLogFile.h"
#include "KyFile/KyFileUtil.h"
#include "PlatformBase/KyPath.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char kShotPrefix[] = "ScreenShot";
// The sizeof counts the terminating zero, so the length is 10.
constexpr size_t kShotPrefixLength = sizeof kShotPrefix - 1;
// More digits than this would overflow the number; such a name does not count.
constexpr size_t kShotMaxDigits = 18;

// The one line of a failure: what failed and where.
void ShotLog(CLogFile* log, const char* text, const std::string& where) {
    if (!log) return;
    char line[1024];
    std::snprintf(line, sizeof line, "Screenshot: %s \"%s\"", text, where.c_str());
    log->Write(line);
}

// Gives the written file its name, failing when that name exists.
bool ShotRenameNoReplace(const std::string& from, const std::string& to) {
    // On failure errno must reach the caller unchanged, since TakeScreenShot tells a taken name
    // (EEXIST) from other errors by it.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot rename without replacing still refuses a second link of a name.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    // After link both names refer to the same file, so dropping the old one completes the rename.
    unlink(from.c_str());
    return true;
}

} // namespace

std::string GetProgramSubfolder(const char* name) {
    const std::string folder = ky::MapPath(ky::JoinPath(GetProgramFolder().c_str(), name ? name : ""));
    mkdir(folder.c_str(), 0755);
    return folder;
}

int64_t NextScreenShotNumber(const std::string& folder) {
    KyList<b_s> names;
    FindFiles(names, folder.c_str(), "ScreenShot*.bmp", false, false);
    int64_t next = 0;
    for (const b_s& name : names) {
        const std::string n = name.c_str();
        // The shortest name that counts is prefix, one digit and ".bmp", 15 characters.
        if (n.size() < kShotPrefixLength + 5) continue;
        // "ScreenShot007.bmp" has 17 characters: 17 - 10 - 4 leaves 3 digits.
        const size_t digits = n.size() - kShotPrefixLength - 4;
        if (digits > kShotMaxDigits) continue;
        int64_t number = 0;
        bool valid = true;
        for (size_t i = kShotPrefixLength; i < kShotPrefixLength + digits && valid; ++i) {
            valid = n[i] >= '0' && n[i] <= '9';
            number = number * 10 + (n[i] - '0');
        }
        // Gaps are not filled: with 000 and 007 present the next number is 8.
        if (valid && number >= next) next = number + 1;
    }
    return next;
}

std::string TakeScreenShot() {
    const refcount_ptr<CKyPresentationManager> pm = GetPresentationManager();
    if (pm.empty() || !pm->GetDisplay() || !pm->GetRenderer()) return {};
    CLogFile* log = pm->GetLog();
    CKyPoint size;
    pm->GetDisplay()->GetScreenSize(&size);
    CDib24 dib;
    if (!dib.Create24(size.x, size.y, true)) {
        ShotLog(log, "no bitmap for a screen of", std::to_string(size.x) + " x " + std::to_string(size.y));
        return {};
    }
    const CKyRect screen(0, 0, size.x, size.y);
    if (!pm->GetRenderer()->CopyScreen(dib.GetPixels(), dib.GetStride(), &screen)) {
        ShotLog(log, "the screen could not be copied, nothing written to", "ScreenShots");
        return {};
    }
    dib.FlipVertical();
    const std::string folder = GetProgramSubfolder("ScreenShots");
    // The process id keeps two running programs apart, and the leading dot keeps the file out of
    // the "ScreenShot*.bmp" search.
    const std::string temporary = ky::JoinPath(folder, ".ScreenShot-" + std::to_string(getpid()) + ".tmp");
    if (!dib.WriteBmp(temporary)) {
        unlink(temporary.c_str());
        ShotLog(log, "could not write", temporary);
        return {};
    }
    // A number taken meanwhile (by another program in the same folder) moves the file on to the next.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[48];
        // The longest name, with a 19-digit number, needs 34 bytes including the terminating zero.
        std::snprintf(name, sizeof name, "%s%03lld.bmp", kShotPrefix,
                      static_cast<long long>(NextScreenShotNumber(folder)));
        const std::string path = ky::JoinPath(folder, name);
        if (ShotRenameNoReplace(temporary, path)) return path;
        // Only a taken name is worth another try, as the next lookup then sees that file; other
        // errors would just repeat.
        if (errno != EEXIST) {
            unlink(temporary.c_str());
            ShotLog(log, "could not name", path);
            return {};
        }
    }
    unlink(temporary.c_str());
    ShotLog(log, "no free number in", folder);
    return {};
}
