#pragma once
// One list of animations ticked at a fixed period after a frame was shown: every animation's Update
// runs at most once per frame and at least the period apart, measured on the UI loop's clock, so a
// slow frame rate slows animations down instead of skipping ticks. Animations added during a tick
// wait for the next one; one removed during a tick before its turn is not updated. Times compare as
// signed differences, so the clock's wrap at 2^32 changes nothing.
#include <cstdint>
#include <functional>
#include <vector>

class IKyAnimation;

class CAnimationTimerList {
public:
    // `loopTime` reads the UI loop's clock; the first tick is due one period after now.
    CAnimationTimerList(uint32_t periodMs, std::function<uint32_t()> loopTime);

    // Updates every animation when the next tick is due.
    void Tick();
    // False for null; true, changing nothing, for an animation in the list already.
    bool Add(IKyAnimation* animation);
    void Remove(IKyAnimation* animation);

    uint32_t GetPeriod() const { return m_period; }
    uint32_t GetTickCount() const { return m_ticks; }
    uint32_t GetNextTickTime() const { return m_nextTick; }

private:
    std::function<uint32_t()> m_loopTime;
    std::vector<IKyAnimation*> m_active;
    // The next entry of the active list the running tick updates.
    size_t m_cursor = 0;
    std::vector<IKyAnimation*> m_pending;
    uint32_t m_period;
    uint32_t m_nextTick;
    uint32_t m_ticks = 0;
    bool m_running = false;
};
