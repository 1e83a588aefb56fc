#pragma once
// The steps of the spells: a player is given a spell (by a thief's theft or an event), learns one by
// research, casts one on the map, or a stack uses a wand or scroll that carries one.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

// The player learns the spell, stamped with its own research turn, and is told.
class CEffectGiveSpell : public CEventEffectBase {
public:
    CEffectGiveSpell(const CNorvastID& player, const CNorvastID& spell) : m_player(player), m_spell(spell) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetPlayer() const { return m_player; }
    const CNorvastID& GetSpell() const { return m_spell; }

private:
    CNorvastID m_player;
    CNorvastID m_spell;
};
