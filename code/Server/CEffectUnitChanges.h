#pragma once
// The effects that change single units or the orders of stacks: hit points (damage, poison,
// healing), orders set by events, the shuffled positions of a thief's misfit, and the timed
// modifiers a spell lays on a unit.
#include "GlobalData/LEnumerations.h"
#include "Server/IEventEffect.h"

#include <cstdint>

class CEffectChangeHP : public CEventEffectBase {
public:
    // A positive amount damages, a negative one heals.
    CEffectChangeHP(const CNorvastID& unit, int32_t amount, bool refresh)
        : m_unit(unit), m_amount(amount), m_refresh(refresh) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetUnitId() const { return m_unit; }
    int32_t GetAmount() const { return m_amount; }

private:
    CNorvastID m_unit;
    int32_t m_amount;
    bool m_refresh;
};

class CEffectChangeOrder : public CEventEffectBase {
public:
    // `subject` is a stack or a stack template (every stack made from it, or the first only).
    CEffectChangeOrder(const CNorvastID& subject, const LOrderCategory& order, const CNorvastID& target,
                       bool firstOnly)
        : m_subject(subject), m_order(order), m_target(target), m_firstOnly(firstOnly) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetSubject() const { return m_subject; }
    const LOrderCategory& GetOrder() const { return m_order; }
    const CNorvastID& GetTarget() const { return m_target; }
    bool IsFirstOnly() const { return m_firstOnly; }
    // An order change fired on a cell of a human's move rides along with the move.
    bool InterruptsMove() const override { return false; }

private:
    CNorvastID m_subject;
    LOrderCategory m_order;
    CNorvastID m_target;
    bool m_firstOnly;
};

class CEffectMisfit : public CEventEffectBase {
public:
    // The holder of the group: a stack, fortification or ruin.
    explicit CEffectMisfit(const CNorvastID& holder) : m_holder(holder) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_holder;
};

class CEffectModifier : public CEventEffectBase {
public:
    CEffectModifier(const CNorvastID& caster, const CNorvastID& unit, const CNorvastID& modifier,
                    const CNorvastID& spell, int32_t lastTurn)
        : m_caster(caster), m_unit(unit), m_modifier(modifier), m_spell(spell), m_lastTurn(lastTurn) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_caster;
    CNorvastID m_unit;
    CNorvastID m_modifier;
    CNorvastID m_spell;
    int32_t m_lastTurn;
};
