/*
 * Holds one process-wide switch between the system's clocks and a manual clock, and answers the
 * time queries from whichever is on. Advancing the manual clock gathers the due ticks under the
 * state lock, runs them after releasing it, and then wakes the attached waiters. Manual timers are
 * served only by that advance.
 */
#include "PlatformWindow/KyTimerClock.h"

#include "PlatformBase/KyClock.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace ky {
namespace {

struct ManualTimer {
    std::chrono::milliseconds period;
    TimerClock::time_point due;
    std::function<void()> tick;
};

struct ClockState {
    std::mutex mutex;
    bool manual = false;
    TimerClock::time_point now;
    // The manual millisecond clock read `msBase` at `msAt`.
    uint32_t msBase = 0;
    TimerClock::time_point msAt;
    uint64_t nextTimer = 1;
    std::map<uint64_t, ManualTimer> timers;
    // Taken after `mutex` when both are needed; a queue's own lock is taken after this one.
    std::mutex queuesMutex;
    std::set<TimerClockWaiter*> queues;
};

ClockState& State() {
    static auto* state = new ClockState; // outlives every static queue
    return *state;
}

// Waiters are called with queuesMutex held, so a detach on another thread waits until the round is
// over. A TimerClockMoved that attaches or detaches would lock the same mutex again and deadlock.
void WakeQueues() {
    ClockState& s = State();
    std::lock_guard lock(s.queuesMutex);
    for (TimerClockWaiter* q : s.queues)
        q->TimerClockMoved();
}

} // namespace

TimerClock::time_point TimerClockNow() {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    return s.manual ? s.now : TimerClock::now();
}

bool TimerClockIsManual() {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    return s.manual;
}

void SetManualTimerClock(bool on) {
    {
        ClockState& s = State();
        std::lock_guard lock(s.mutex);
        if (s.manual == on) return;
        s.manual = on;
        s.now = TimerClock::now();
        // Starting from the platform's reading keeps LoopClockMs from jumping when the manual
        // clock comes on.
        s.msBase = TimeGetTime();
        s.msAt = s.now;
        // Timer ids go on counting across switches, so an id from before cannot remove a later
        // timer.
        s.timers.clear();
    }
    // Waiting loops take up the other clock's way of waiting.
    WakeQueues();
}

// Unsigned addition gives the wrap: with a base of 0xFFFFFFF0, 32 ms later the clock reads 0x10.
uint32_t LoopClockMs() {
    ClockState& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (s.manual)
            return s.msBase +
                   static_cast<uint32_t>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(s.now - s.msAt).count());
    }
    return TimeGetTime();
}

int64_t LoopClockCounter() {
    ClockState& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (s.manual)
            return std::chrono::duration_cast<std::chrono::nanoseconds>(s.now.time_since_epoch()).count();
    }
    return QueryPerformanceCounter();
}

int64_t LoopClockFrequency() {
    return TimerClockIsManual() ? 1000000000 : QueryPerformanceFrequency();
}

void SetManualLoopClockMs(uint32_t ms) {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.manual) return;
    // Only the reading is rebased; `now` stays put, so no timer falls due.
    s.msBase = ms;
    s.msAt = s.now;
}

void AdvanceTimerClock(uint32_t ms) {
    std::vector<std::function<void()>> ticks;
    {
        ClockState& s = State();
        std::lock_guard lock(s.mutex);
        if (!s.manual) return;
        s.now += std::chrono::milliseconds(ms);
        // Every period that has passed ticks, as the timer thread would have ticked it.
        for (auto& [id, t] : s.timers) {
            // With a period of 10 and the first tick due at 10, advancing from 0 by 35 gathers
            // three ticks and leaves `due` at 40. Ticks are gathered timer by timer in id order,
            // not by due time across timers.
            for (; t.due <= s.now; t.due += t.period)
                ticks.push_back(t.tick);
        }
    }
    // Run without the lock, so a tick may read the clock or add and remove timers.
    for (const auto& tick : ticks)
        tick();
    WakeQueues();
}

uint64_t AddManualTimer(uint32_t periodMs, std::function<void()> tick) {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    const uint64_t id = s.nextTimer++;
    // A period of 0 becomes 1 ms, since the loop in AdvanceTimerClock would never end without a
    // step.
    const std::chrono::milliseconds period(periodMs > 0 ? periodMs : 1);
    s.timers[id] = ManualTimer{period, s.now + period, std::move(tick)};
    return id;
}

void RemoveManualTimer(uint64_t id) {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    s.timers.erase(id);
}

void AttachToTimerClock(TimerClockWaiter* waiter) {
    ClockState& s = State();
    std::lock_guard lock(s.queuesMutex);
    s.queues.insert(waiter);
}

void DetachFromTimerClock(TimerClockWaiter* waiter) {
    ClockState& s = State();
    std::lock_guard lock(s.queuesMutex);
    s.queues.erase(waiter);
}

} // namespace ky
