#pragma once
// The clock that window timers run on. Normally the system's monotonic clock, with the display
// system's timer thread ticking the main window's timers. A test may switch to a manual clock that
// moves only when the test moves it: every due timer then ticks at once, from the moving thread for
// the timers the timer thread would tick, and from their own thread's message retrieval for the
// others, so that a test steps timers instead of waiting for them. While the manual clock runs a
// waiting message loop wakes only for a message, a paint request or a move of the clock.
#include <chrono>
#include <cstdint>
#include <functional>

namespace ky {

using TimerClock = std::chrono::steady_clock;

// The time window timers are due by.
TimerClock::time_point TimerClockNow();
bool TimerClockIsManual();

// Switches the manual clock on (starting at the present time) or off, for the whole process.
void SetManualTimerClock(bool on);

// The millisecond clock that wraps at 2^32 and the performance counter with its ticks per second,
// as the UI loop reads them: the platform's clocks, or, while the timer clock is manual, clocks that
// move only with it (the counter in nanoseconds).
uint32_t LoopClockMs();
int64_t LoopClockCounter();
int64_t LoopClockFrequency();
// While the clock is manual: LoopClockMs reads `ms` now and moves on from there (to cross the wrap).
void SetManualLoopClockMs(uint32_t ms);
// Moves the manual clock on: the periodic callbacks fall due and are called, every waiting message
// loop wakes. Nothing when the clock is not manual.
void AdvanceTimerClock(uint32_t ms);

// Turns the manual clock on for a scope (a test), off again at its end.
class ManualTimerClock {
public:
    ManualTimerClock() { SetManualTimerClock(true); }
    ~ManualTimerClock() { SetManualTimerClock(false); }
    ManualTimerClock(const ManualTimerClock&) = delete;
    ManualTimerClock& operator=(const ManualTimerClock&) = delete;
    void Advance(uint32_t ms) { AdvanceTimerClock(ms); }
    void SetMs(uint32_t ms) { SetManualLoopClockMs(ms); }
};

// Inside the window layer: the stand-in for the display system's timer thread while the clock is
// manual. `tick` runs every `periodMs` of the manual clock, on the thread that moves it; the id is
// never 0.
uint64_t AddManualTimer(uint32_t periodMs, std::function<void()> tick);
// The tick is not called again; one already under way on the moving thread may still finish.
void RemoveManualTimer(uint64_t id);
// What waits on the timer clock (a thread's message queue): told, on the thread that moves or
// switches the clock, that it has moved or changed its kind.
class TimerClockWaiter {
public:
    virtual void TimerClockMoved() = 0;

protected:
    ~TimerClockWaiter() = default;
};
// The waiters that wake when the manual clock moves.
void AttachToTimerClock(TimerClockWaiter* waiter);
void DetachFromTimerClock(TimerClockWaiter* waiter);

} // namespace ky
