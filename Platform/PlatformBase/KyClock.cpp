/*
 * Time is read from the monotonic clock, which setting the system date does not move; counter and
 * frequency are both in nanoseconds.
 */
#include "PlatformBase/KyClock.h"

#include <time.h>

namespace ky {

uint32_t TimeGetTime() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms); // wraps like the Windows 32-bit tick count
}

int64_t QueryPerformanceCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t QueryPerformanceFrequency() {
    return 1000000000;
}

void SleepMs(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal can cut the sleep short; nanosleep then stores the remaining time in ts and the
    // loop continues with it.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

} // namespace ky
