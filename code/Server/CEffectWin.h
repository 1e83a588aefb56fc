#pragma once
// A player wins the scenario (an event or the capture of the last enemy capital); the scenario's
// end follows after the chain.
#include "Server/IEventEffect.h"

class CEffectWin : public CEventEffectBase {
public:
    explicit CEffectWin(const CNorvastID& winner) : m_winner(winner) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

    const CNorvastID& GetWinner() const { return m_winner; }

private:
    CNorvastID m_winner;
};
