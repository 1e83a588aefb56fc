/*
 * Keeps one process-wide report path and, while armed, appends a report to that file when a crash
 * signal arrives. Arming checks the path, stores it with the flag down, installs OnCrash and only
 * then raises the flag. OnCrash goes through CrashReportFilter, which opens and locks the file,
 * lets a CCrashReportWriter fill it and answers that the crash goes on. Arming, disarming and the
 * path query share g_armLock; the filter takes no mutex and looks at g_armed instead, since a
 * signal may interrupt a thread that holds the mutex.
 */
#include "KyCrash/CrashReport.h"

#include "KyCrash/CCrashReportWriter.h"
#include "PlatformBase/KyPath.h"
#include "PlatformCrash/KyCrashSignals.h"
#include "PlatformCrash/KyCrashSystem.h"
#include "PlatformCrash/KyProcessMaps.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr size_t kCommandLineCopy = 255;
// Another process writing its report holds the file; wait this long for it before giving up.
constexpr int kLockAttempts = 200;
// Ten milliseconds a try, so 200 tries wait about two seconds in all.
constexpr long kLockStepNs = 10'000'000;

std::mutex g_armLock;
// The report path is read by the signal handler: it is complete before g_armed becomes true and is
// not touched while g_armed is true.
char g_reportPath[ky::ProcessMapping::kPathSize];
std::atomic<bool> g_armed{false};

void OnCrash(const ky::CrashEvent& event) {
    CrashReportFilter(&event, true);
}

// Opens the report for appending, creating it when missing, for this writer alone.
int OpenReport(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_SYNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    timespec step{0, kLockStepNs};
    for (int i = 0; i < kLockAttempts; ++i) {
        // The lock belongs to this opening of the file, so it also keeps out a second thread of
        // the same process that opened the file for itself. LOCK_NB keeps the handler from waiting
        // without end.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        nanosleep(&step, nullptr);
    }
    close(fd);
    return -1;
}

} // namespace

int CrashReportFilter(const ky::CrashEvent* info, bool enabled) {
    if (!enabled || !info || !g_armed.load()) return ky::EXCEPTION_CONTINUE_SEARCH;
    // The signal may have interrupted code that is about to read errno, and the calls below can
    // change it.
    const int savedErrno = errno;
    const int fd = OpenReport(g_reportPath);
    if (fd >= 0) {
        CCrashReportWriter writer(fd);
        writer.WriteReport(*info);
        close(fd); // also releases the lock
    }
    errno = savedErrno;
    return ky::EXCEPTION_CONTINUE_SEARCH;
}

int WriteCrashReport(const ky::CrashEvent* info, bool enabled) {
    return CrashReportFilter(info, enabled);
}

bool CrashReportEnabled(std::string_view commandLine) {
    std::string copy(commandLine.substr(0, kCommandLineCopy));
    for (char& c : copy)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return copy.find("-NOCRASH") == std::string::npos;
}

std::string CrashReportPath(std::string_view gameFolder, std::string_view programName) {
    std::string name(programName);
    if (name.empty()) {
        char program[ky::ProcessMapping::kPathSize];
        if (ky::SafeProgramPath(program, sizeof program)) {
            const char* slash = strrchr(program, '/');
            name = slash ? slash + 1 : program;
        }
    }
    name += ".crash.txt";
    return gameFolder.empty() ? name : ky::JoinPath(gameFolder, name);
}

bool CrashReportArm(std::string_view reportPath) {
    std::string path(reportPath);
    if (path.empty()) return false;
    if (path[0] != '/') {
        char cwd[ky::ProcessMapping::kPathSize];
        if (!getcwd(cwd, sizeof cwd)) return false;
        path = ky::JoinPath(cwd, path);
    }
    // The ending null needs room too. A null inside the path would make the handler open a shorter
    // path than the one given.
    if (path.size() >= sizeof g_reportPath || path.find('\0') != std::string::npos) return false;

    std::lock_guard<std::mutex> lock(g_armLock);
    g_armed.store(false);
    memcpy(g_reportPath, path.c_str(), path.size() + 1);
    if (!ky::InstallCrashHandler(OnCrash)) return false;
    g_armed.store(true);
    return true;
}

bool CrashReportArm(std::string_view reportPath, std::string_view commandLine) {
    if (!CrashReportEnabled(commandLine)) return false;
    return CrashReportArm(reportPath);
}

void CrashReportDisarm() {
    std::lock_guard<std::mutex> lock(g_armLock);
    ky::RemoveCrashHandler();
    g_armed.store(false);
    g_reportPath[0] = '\0';
}

std::string CrashReportArmedPath() {
    std::lock_guard<std::mutex> lock(g_armLock);
    return g_armed.load() ? std::string(g_reportPath) : std::string();
}
