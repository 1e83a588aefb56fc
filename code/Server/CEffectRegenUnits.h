#pragma once
// A player's turn start heals: his fortifications' own regeneration first, then the player's stacks
// and garrisons, with every stack's movement back to its leader's maximum.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

class CEffectRegenUnits : public CEventEffectBase {
public:
    explicit CEffectRegenUnits(const CNorvastID& player) : m_player(player) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_player;
};
