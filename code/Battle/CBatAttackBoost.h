#pragma once
// The attacks that put a level on a unit for other rules to read later: a damage boost on an ally
// (levels 1 to 4), a damage reduction (levels 1 and 2) and an initiative reduction (level 1) on an
// enemy. A new level replaces the old one of its kind together with its lasting bit.
#include "Battle/CBatAttackBase.h"

class IAttack;

// The attack takes hit points at once (a class that deals direct damage: damage, drain, drain
// overflow). False for none.
bool HasDamagingAttack(const IAttack* attack);

// What the three classes share: the attack members and the level put on a target.
class CBatAttackLevel : public CBatAttackWithAttack {
public:
    // A null attack: null finds no target and puts nothing on one.
    using CBatAttackWithAttack::CBatAttackWithAttack;

protected:
    // Whether the target's own group is the one the action aims at.
    bool InTargetGroup(const CBattleState& battle, const CNorvastID& target);
    // Clears the level bits and the lasting bit, sets the bit of the attack's level (none for a level
    // outside 1..count) and the lasting bit when the attack lasts, and records the target.
    void PutLevel(const INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                  const int* levelBits, int count, int lastingBit, CBatActionResult& result);
    // The attack's level; 0 without an attack.
    int Level() const;
};

// Raises the damage of a unit of the actor's own group that has a damaging attack.
class CBatAttackBoostDamage : public CBatAttackLevel {
public:
    using CBatAttackLevel::CBatAttackLevel;

    // An able ally with a damaging attack not boosted at this level or higher; else, for a unit's own
    // first attack backed by a cure as its second, an ally the cure would serve.
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    // Nothing for a target without a damaging attack (one reached through the cure).
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;

private:
    // The owner's second attack when it backs this one with a cure, looked up once.
    const IAttack* CureFallback(const INorvastObjectMap* map);

    const IAttack* m_secondAttack = nullptr;
    bool m_secondLookedUp = false;
    int m_attackCount = -1;
};

// Lowers the damage of an enemy unit whose own attacks take hit points.
class CBatAttackLowerDamage : public CBatAttackLevel {
public:
    using CBatAttackLevel::CBatAttackLevel;

    // An able enemy with a damaging attack of its own, without level 2, and without level 1 unless
    // this attack's level is higher.
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool UsesHitRoll(const CBattleState& battle, const CNorvastID& target) override;
    bool IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                  const CNorvastID& target) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};

// Lowers the initiative of an enemy unit.
class CBatAttackLowerInitiative : public CBatAttackLevel {
public:
    using CBatAttackLevel::CBatAttackLevel;

    // An able enemy whose initiative is not lowered yet.
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool UsesHitRoll(const CBattleState& battle, const CNorvastID& target) override;
    bool IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                  const CNorvastID& target) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};
