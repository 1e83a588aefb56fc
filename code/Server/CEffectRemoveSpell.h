#pragma once
// A player's turn start ends his casts and the timed spell effects he caused that last no longer
// than this turn.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

#include <cstdint>

class CEffectRemoveSpell : public CEventEffectBase {
public:
    CEffectRemoveSpell(const CNorvastID& player, int32_t turn) : m_player(player), m_turn(turn) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetPlayer() const { return m_player; }
    int32_t GetTurn() const { return m_turn; }

private:
    CNorvastID m_player;
    int32_t m_turn;
};
