#pragma once
// The attacks that put a status on an enemy instead of taking hit points at once: paralysis and
// petrification put the target out of action, fear drives it from the battle (or paralyses it when its
// group cannot retreat), poison and frostbite make it lose hit points round after round. The two tick
// effects are that loss, built by the round flow for each poisoned or frostbitten unit.
#include "Battle/CBatAttackBase.h"

class IAttack;

// Whether the unit's own group may retreat from the battle on its side.
bool CanFlee(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& unit);

// What the five status attacks share: the attack members, targets in the opposite group by the
// attack's reach, the hit roll and the immunity test against the attack.
class CBatAttackStatus : public CBatAttackWithAttack {
public:
    // A null attack: null makes every target immune and every hit empty.
    using CBatAttackWithAttack::CBatAttackWithAttack;

    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool UsesHitRoll(const CBattleState& battle, const CNorvastID& target) override;
    bool IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                  const CNorvastID& target) override;

protected:
    // The target is a unit of the battle in the target group.
    bool InTargetGroup(const CBattleState& battle, const CNorvastID& target);
};

// Paralysis (status 2) or petrification (status 3); lasting (status 4) from a lasting attack.
class CBatAttackDisableBase : public CBatAttackStatus {
public:
    using CBatAttackStatus::CBatAttackStatus;
    // In the target group, neither paralysed nor petrified.
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    bool DisablesTarget(const INorvastObjectMap* map, const CBattleState& battle,
                        const CNorvastID& target) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;

protected:
    virtual int DisableStatus() const = 0;
};

class CBatAttackParalyze : public CBatAttackDisableBase {
public:
    using CBatAttackDisableBase::CBatAttackDisableBase;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;

protected:
    int DisableStatus() const override;
};

class CBatAttackPetrify : public CBatAttackDisableBase {
public:
    using CBatAttackDisableBase::CBatAttackDisableBase;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;

protected:
    int DisableStatus() const override;
};

// The target retreats (status 27) when its group can; otherwise it is paralysed, never lastingly.
class CBatAttackFear : public CBatAttackStatus {
public:
    using CBatAttackStatus::CBatAttackStatus;
    // In the target group, not retreating, neither paralysed nor petrified.
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    // Only when the target cannot flee: then the hit paralyses it.
    bool DisablesTarget(const INorvastObjectMap* map, const CBattleState& battle,
                        const CNorvastID& target) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};

// Poison (statuses 15, 16) or frostbite (17, 18): a new one replaces the old one with its own damage
// and lasting flag, unless it is weaker than the one the target carries.
class CBatAttackLastingDamage : public CBatAttackStatus {
public:
    using CBatAttackStatus::CBatAttackStatus;
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;

protected:
    virtual bool IsPoison() const = 0;
};

class CBatAttackPoison : public CBatAttackLastingDamage {
public:
    using CBatAttackLastingDamage::CBatAttackLastingDamage;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;

protected:
    bool IsPoison() const override { return true; }
};

class CBatAttackFrostbite : public CBatAttackLastingDamage {
public:
    using CBatAttackLastingDamage::CBatAttackLastingDamage;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;

protected:
    bool IsPoison() const override { return false; }
};

// One round's loss of a poisoned or frostbitten unit: the damage of the attack that put the status on,
// with no armour, immunity, boost or random bonus. An attack id that names no attack takes nothing.
class CBatAttackLastingDamageEffect : public CBatAttackBase {
public:
    explicit CBatAttackLastingDamageEffect(const CNorvastID& unit) : m_unit(unit) {}
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    // Adds the unit's position in its own group; the list is not emptied first.
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;

protected:
    virtual bool IsPoison() const = 0;

    CNorvastID m_unit;
};

class CBatAttackPoisonEffect : public CBatAttackLastingDamageEffect {
public:
    using CBatAttackLastingDamageEffect::CBatAttackLastingDamageEffect;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;

protected:
    bool IsPoison() const override { return true; }
};

class CBatAttackFrostbiteEffect : public CBatAttackLastingDamageEffect {
public:
    using CBatAttackLastingDamageEffect::CBatAttackLastingDamageEffect;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;

protected:
    bool IsPoison() const override { return false; }
};
