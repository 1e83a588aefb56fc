#pragma once
// What the computer players read of a map object they rank: one priority, 3 until the scenario sets
// another. The objects stream it as "AIPRIORITY".
#include <cstdint>

class IAiPriority {
public:
    static constexpr int32_t kDefaultAiPriority = 3;

    virtual ~IAiPriority();

    int32_t GetAiPriority() const { return m_aiPriority; }
    void SetAiPriority(int32_t priority) { m_aiPriority = priority; }

private:
    int32_t m_aiPriority = kDefaultAiPriority;
};
