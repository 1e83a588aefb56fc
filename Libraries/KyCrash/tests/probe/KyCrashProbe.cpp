// Arms the crash report and then fails the way it is asked to, for the crash report's tests.
// Usage: KyCrashProbe <report file> <mode> [words added to the command line]
#include "KyCrash/CrashReport.h"
#include "PlatformCrash/KyCrashSignals.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>

// Read at run time, so that no optimiser sees the null pointer or the zero divisor coming.
int* volatile g_null = nullptr;
volatile int g_zero = 0;

__attribute__((noinline)) void ProbeWriteNull(volatile int* p) {
    *p = 42;
}

__attribute__((noinline)) int ProbeReadNull(volatile int* p) {
    return *p;
}

__attribute__((noinline)) int ProbeDivide(int a, int b) {
    volatile int divisor = b;
    return a / divisor;
}

__attribute__((noinline)) void ProbeIllegal() {
    __builtin_trap();
}

__attribute__((noinline)) void ProbeBreakpoint() {
    asm volatile("int3");
}

// Recurses until the stack runs out; `limit` is never reached, it only keeps the compiler from
// treating the recursion as endless.
__attribute__((noinline)) int ProbeRecurse(int depth, int limit) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (depth == limit) return 0;
    return ProbeRecurse(depth + 1, limit) + pad[0];
}

// Two threads fault at the same moment.
void ProbeTwoThreads() {
    std::atomic<int> ready{0};
    auto crash = [&ready] {
        ky::PrepareCrashStack();
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        ProbeWriteNull(g_null);
    };
    std::thread a(crash), b(crash);
    a.join();
    b.join();
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <report file> <mode> [words]\n", argv[0]);
        return 2;
    }
    // The crashes are on purpose: no core files.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    std::string commandLine = argv[0];
    for (int i = 3; i < argc; ++i)
        commandLine += std::string(" ") + argv[i];
    CrashReportArm(argv[1], commandLine);

    const std::string mode = argv[2];
    if (mode == "write-null")
        ProbeWriteNull(g_null);
    else if (mode == "read-null")
        ProbeReadNull(g_null);
    else if (mode == "divide")
        ProbeDivide(1, g_zero);
    else if (mode == "illegal")
        ProbeIllegal();
    else if (mode == "breakpoint")
        ProbeBreakpoint();
    else if (mode == "abort")
        abort();
    else if (mode == "overflow")
        ProbeRecurse(0, -1);
    else if (mode == "two-threads")
        ProbeTwoThreads();
    else if (mode != "none") {
        fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    return 0;
}
