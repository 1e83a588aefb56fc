#pragma once
// The steps of the spells: a player is given a spell (by a thief's theft or an event), learns one by
// research, casts one on the map, or a stack uses a wand or scroll that carries one.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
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

// A spell cast on the map: the caster pays and the cast is recorded (nothing for a free or a neutral
// cast), then every player is told. A cast that is not free and that the spell rules refuse when it
// comes to be applied answers false and sends nothing, so that no effect after it runs for free.
class CEffectSpell : public CEventEffectBase {
public:
    CEffectSpell(const CNorvastID& caster, const CNorvastID& spell, const CKyPoint& cell, bool useSpellBank,
                 bool free, const CNorvastID& summonedType, bool stackStood)
        : m_caster(caster), m_spell(spell), m_cell(cell), m_useSpellBank(useSpellBank), m_free(free),
          m_summonedType(summonedType), m_stackStood(stackStood) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

    const CNorvastID& GetCaster() const { return m_caster; }
    const CNorvastID& GetSpell() const { return m_spell; }
    const CKyPoint& GetCell() const { return m_cell; }
    bool IsFree() const { return m_free; }
    const CNorvastID& GetSummonedType() const { return m_summonedType; }

private:
    CNorvastID m_caster;
    CNorvastID m_spell;
    CKyPoint m_cell;
    bool m_useSpellBank;
    bool m_free;
    CNorvastID m_summonedType;
    bool m_stackStood;
};

// A wand or scroll used by a stack: its owner pays the use, the use is recorded, a scroll is used up,
// and every player is told. False, sending nothing, when the item rules refuse the use.
class CEffectWand : public CEventEffectBase {
public:
    CEffectWand(const CNorvastID& owner, const CNorvastID& user, const CNorvastID& holder,
                const CNorvastID& item, const CNorvastID& spell, const CKyPoint& cell)
        : m_owner(owner), m_user(user), m_holder(holder), m_item(item), m_spell(spell), m_cell(cell) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

    const CNorvastID& GetOwner() const { return m_owner; }
    const CNorvastID& GetItem() const { return m_item; }
    const CNorvastID& GetSpell() const { return m_spell; }
    const CKyPoint& GetCell() const { return m_cell; }

private:
    CNorvastID m_owner;
    // The stack using the item, which the rules check.
    CNorvastID m_user;
    CNorvastID m_holder;
    CNorvastID m_item;
    CNorvastID m_spell;
    CKyPoint m_cell;
};

// The player researches the spell, paying for it unless free.
class CEffectSpellResearch : public CEventEffectBase {
public:
    CEffectSpellResearch(const CNorvastID& player, const CNorvastID& spell, bool free)
        : m_player(player), m_spell(spell), m_free(free) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetSpell() const { return m_spell; }
    bool IsFree() const { return m_free; }

private:
    CNorvastID m_player;
    CNorvastID m_spell;
    bool m_free;
};
