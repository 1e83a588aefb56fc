#pragma once
// The last step of a player's turn start: the turn's income into the banks, the turn info to the
// player, his turn summary, and the leaders that may take an upgrade now. Between Apply and AfterApply
// a scenario end waits one more check, so the upgrade choice is not cut short.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

class CEffectPlayerTurn : public CEventEffectBase {
public:
    explicit CEffectPlayerTurn(const CNorvastID& player) : m_player(player) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    bool AfterApply(INorvastObjectMap& map, INorMsgSender& sender, bool stopped) override;

private:
    CNorvastID m_player;
};
