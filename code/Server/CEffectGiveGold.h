#pragma once
// Gold for a player: a gift from another player, or gold from nowhere (an event's reward, or with a
// negative amount what a thief or a bribe takes).
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

#include <cstdint>

class CEffectGiveGold : public CEventEffectBase {
public:
    // The empty source gives gold from nowhere.
    CEffectGiveGold(const CNorvastID& source, const CNorvastID& receiver, int32_t amount)
        : m_source(source), m_receiver(receiver), m_amount(amount) {}
    // A gift the rules refuse moves nothing and announces nothing: the players get a refresh.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_source;
    CNorvastID m_receiver;
    int32_t m_amount;
};
