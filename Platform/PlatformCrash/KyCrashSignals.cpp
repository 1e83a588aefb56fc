#include "PlatformCrash/KyCrashSignals.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ky {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
constexpr size_t kSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
// The report walks the stack and reads the memory map on this stack: room for its buffers.
constexpr size_t kAltStackSize = 256 * 1024;
constexpr size_t kGuardSize = 4096;
// How long a second crashing thread waits for the first report before ending the process itself.
constexpr int kWaitSteps = 1000;
constexpr long kWaitStepNs = 10'000'000;

std::atomic<CrashHandler> g_handler{nullptr};
std::atomic<pid_t> g_reporter{0};

std::mutex g_installLock;
bool g_installed = false;
struct sigaction g_previous[kSignalCount];

pid_t CurrentThreadId() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void OnCrashSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const pid_t self = CurrentThreadId();
    pid_t first = 0;
    if (g_reporter.compare_exchange_strong(first, self)) {
        if (CrashHandler handler = g_handler.load())
            handler(CrashEvent{signal, info, static_cast<const ucontext_t*>(context)});
    } else if (first != self) {
        timespec step{0, kWaitStepNs};
        for (int i = 0; i < kWaitSteps; ++i)
            nanosleep(&step, nullptr);
    }
    // The signal stays blocked until the handler returns, so the raised copy takes the default
    // action then.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    syscall(SYS_tgkill, getpid(), self, signal);
    errno = savedErrno;
}

// The calling thread's alternate signal stack, with a guard page below it.
struct AltStack {
    char* memory = nullptr;

    ~AltStack() {
        if (!memory) return;
        stack_t current;
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory + kGuardSize) {
            stack_t off = {};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(memory, kGuardSize + kAltStackSize);
    }
};

thread_local AltStack t_altStack;

} // namespace

bool PrepareCrashStack() {
    if (t_altStack.memory) return true;
    void* memory =
        mmap(nullptr, kGuardSize + kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    auto* bytes = static_cast<char*>(memory);
    mprotect(bytes, kGuardSize, PROT_NONE);
    stack_t stack = {};
    stack.ss_sp = bytes + kGuardSize;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, kGuardSize + kAltStackSize);
        return false;
    }
    t_altStack.memory = bytes;
    return true;
}

bool InstallCrashHandler(CrashHandler handler) {
    std::lock_guard<std::mutex> lock(g_installLock);
    PrepareCrashStack();
    g_handler.store(handler);
    if (g_installed) return true;

    struct sigaction action = {};
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fault while the report is written meets blocked crash signals, which the kernel turns
    // into the default action at once: the handler is never re-entered.
    sigemptyset(&action.sa_mask);
    for (int s : kCrashSignals)
        sigaddset(&action.sa_mask, s);

    for (size_t i = 0; i < kSignalCount; ++i) {
        if (sigaction(kCrashSignals[i], &action, &g_previous[i]) != 0) {
            for (size_t j = 0; j < i; ++j)
                sigaction(kCrashSignals[j], &g_previous[j], nullptr);
            g_handler.store(nullptr);
            return false;
        }
    }
    g_installed = true;
    return true;
}

void RemoveCrashHandler() {
    std::lock_guard<std::mutex> lock(g_installLock);
    if (!g_installed) return;
    for (size_t i = 0; i < kSignalCount; ++i)
        sigaction(kCrashSignals[i], &g_previous[i], nullptr);
    g_handler.store(nullptr);
    g_installed = false;
}

} // namespace ky
