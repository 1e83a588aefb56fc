#pragma once
// The healing attack: it restores hit points of wounded, living units of the actor's own group. A
// unit's first attack that heals also serves through the unit's second attack: with a cure there it
// may target a healthy ally that needs curing, with a revival a dead ally that can come back.
#include "Battle/CBatAttackBase.h"

class IAttack;

// The unit is paralysed, petrified, poisoned, frostbitten or transformed by another unit.
bool IsCurable(const CBattleState& battle, const CNorvastID& unit);
// The unit is dead with its death counted and has not been revived in this battle (a unit without an
// entry counts as revived).
bool IsRevivable(const CBattleState& battle, const CNorvastID& unit);

class CBatAttackHeal : public CBatAttackWithAttack {
public:
    // A null attack: null heals nothing.
    using CBatAttackWithAttack::CBatAttackWithAttack;

    // A unit of the actor's group: a wounded living one, else (for a unit's own first attack) one that
    // its second attack could cure or revive.
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    // Heals by the attack's amount up to the target's maximum; records the real gain.
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
    bool IsHeal(const CBattleState& battle) override;

private:
    // The owner's second attack when the fallback applies, looked up once.
    const IAttack* SecondAttack(const INorvastObjectMap* map);

    const IAttack* m_secondAttack = nullptr;
    bool m_secondLookedUp = false;
    int m_attackCount = -1;
};
