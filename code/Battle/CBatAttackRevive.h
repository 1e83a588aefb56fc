#pragma once
// The actions that help units of the actor's own group besides healing: the revival of a dead unit
// (once a battle), the cure of poison and frostbite with a pending cure of the disabling effects, and
// an extra turn right after the current one.
#include "Battle/CBatAttackBase.h"

class IAttack;

// Brings a revivable ally back with half its type's hit points, at least 1.
class CBatAttackRevive : public CBatAttackWithAttack {
public:
    using CBatAttackWithAttack::CBatAttackWithAttack;

    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    // Revives the unit, sets its hit points, clears its dead bits and spends its one revival; records
    // the new total.
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
    bool IsRevive(const CBattleState& battle) override;
};

// Ends poison and frostbite at once; paralysis, petrification and a transformation by another unit
// end at the unit's next turn start through the cure-pending status.
class CBatAttackCure : public CBatAttackWithAttack {
public:
    // No attack is kept: the targets come from the owner's attack reach, looked up when filled.
    CBatAttackCure(const CNorvastID& actor, const CNorvastID& attackOwner, int attackNumber)
        : CBatAttackWithAttack(actor, attackOwner, attackNumber, nullptr) {}

    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};

// Puts an ally's turn right behind the current one (two actions for a unit that attacks twice).
class CBatAttackGiveAttack : public CBatAttackWithAttack {
public:
    // No attack is kept: the targets come from the owner's attack reach, looked up when filled.
    CBatAttackGiveAttack(const CNorvastID& actor, const CNorvastID& attackOwner, int attackNumber)
        : CBatAttackWithAttack(actor, attackOwner, attackNumber, nullptr) {}

    // An ally that is not retreating, not the actor, and whose own first attack gives no extra turns.
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};
