/*
 * Updates a list of animations on a timer, with a cursor kept as a member so that an Update may
 * add or remove animations, itself included, during the walk.
 */
#include "Display2/CAnimationTimerList.h"

#include "Display2/IKyAnimation.h"

#include <algorithm>

CAnimationTimerList::CAnimationTimerList(uint32_t periodMs, std::function<uint32_t()> loopTime)
    : m_loopTime(std::move(loopTime)), m_period(periodMs), m_nextTick(m_loopTime() + periodMs) {}

void CAnimationTimerList::Tick() {
    const uint32_t now = m_loopTime();
    // Example across the wrap: now = 5 and a due time of 0xFFFFFFF6 differ by +15, so the tick is
    // due.
    if (static_cast<int32_t>(now - m_nextTick) < 0) return;
    m_running = true;
    m_cursor = 0;
    while (m_cursor < m_active.size()) {
        // The cursor steps on before Update, so Remove can step it back if the animation removes
        // itself.
        IKyAnimation* a = m_active[m_cursor++];
        a->Update();
    }
    m_running = false;
    m_active.insert(m_active.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
    m_cursor = m_active.size();
    // Counted from now, so late ticks are not made up: period 30, due at 100, run at 170, next at
    // 200.
    m_nextTick = now + m_period;
    ++m_ticks;
}

bool CAnimationTimerList::Add(IKyAnimation* animation) {
    if (!animation) return false;
    if (std::find(m_active.begin(), m_active.end(), animation) != m_active.end() ||
        std::find(m_pending.begin(), m_pending.end(), animation) != m_pending.end())
        return true;
    (m_running ? m_pending : m_active).push_back(animation);
    return true;
}

void CAnimationTimerList::Remove(IKyAnimation* animation) {
    const auto at = std::find(m_active.begin(), m_active.end(), animation);
    if (at != m_active.end()) {
        // An entry before the cursor (the one just taken included) moves the cursor back by one.
        if (static_cast<size_t>(at - m_active.begin()) < m_cursor) --m_cursor;
        m_active.erase(at);
        return;
    }
    const auto pending = std::find(m_pending.begin(), m_pending.end(), animation);
    if (pending != m_pending.end()) m_pending.erase(pending);
}
