/*
 * Holds a pair of player ids and two relation numbers, fixed at construction, until Apply writes
 * them to the map; the getters let other code read the effect without applying it.
 */
#pragma once
// Sets the previous and the current relation of two players' races.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

#include <cstdint>

class CEffectDiploRelation : public CEventEffectBase {
public:
    CEffectDiploRelation(const CNorvastID& playerA, const CNorvastID& playerB, int32_t previous,
                         int32_t current)
        : m_a(playerA), m_b(playerB), m_previous(previous), m_current(current) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetPlayerA() const { return m_a; }
    const CNorvastID& GetPlayerB() const { return m_b; }
    int32_t GetPrevious() const { return m_previous; }
    int32_t GetCurrent() const { return m_current; }

private:
    CNorvastID m_a;
    CNorvastID m_b;
    // Plain integers here; Apply wraps each in CPercent when it hands them to the visitors.
    int32_t m_previous;
    int32_t m_current;
};
