#pragma once
// The clocks the engine reasons with: a millisecond clock that wraps at 2^32 like the Windows
// multimedia timer, and a high-resolution performance counter.
#include <cstdint>

namespace ky {

// Milliseconds since an arbitrary start, wrapping modulo 2^32; compare times by unsigned difference.
uint32_t TimeGetTime();
// A monotonic counter and its ticks per second.
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
// Sleeps the calling thread.
void SleepMs(uint32_t ms);

} // namespace ky
