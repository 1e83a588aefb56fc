#pragma once
// The defaults every battle action starts from, and the operations the attack classes share: the
// group of a unit, the targets by an attack's reach on the battlefield grid, the immunity test and the
// death of a unit.
#include "BattleRecord/IBatAttack.h"
#include "GlobalData/CNorvastID.h"

class IAttack;

// Defaults: no valid target, no targets, no hit roll, no immunity, no effect on a miss, none of the
// five target kinds; the item variants fall back on the plain ones. GetTargetGroupId, GetAttackClass
// and OnHit stay for each class to answer.
class CBatAttackBase : public IBatAttack {
public:
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    void AddExtraTargets(const INorvastObjectMap* map, const CBattleState& battle,
                         CBatTargetList& targets) override;
    bool IsValidItemTarget(const INorvastObjectMap* map, const CBattleState& battle,
                           const CNorvastID& target) override;
    bool UsesHitRoll(const CBattleState& battle, const CNorvastID& target) override;
    bool DisablesTarget(const INorvastObjectMap* map, const CBattleState& battle,
                        const CNorvastID& target) override;
    bool IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                  const CNorvastID& target) override;
    void OnMiss(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                CBatActionResult& result) override;
    bool GetItemAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    bool IsReviveItem(const CBattleState& battle, const INorvastObjectMap* map) override;
    bool IsRevive(const CBattleState& battle) override;
    bool IsHeal(const CBattleState& battle) override;
    bool IsDoppelganger(const CBattleState& battle) override;
    bool IsSummon(const CBattleState& battle) override;
};

// The base of the actions that use an attack: the acting unit, the attack's owner (the unit itself,
// or a battle item), the attack's number in the owner's list and the attack itself (not owned; null
// when the owner has none).
class CBatAttackWithAttack : public CBatAttackBase {
public:
    // `attack` is the owner's attack `attackNumber` (not owned). The classes that add no members of
    // their own take both constructors as they are.
    CBatAttackWithAttack(const CNorvastID& actor, const CNorvastID& attackOwner, int attackNumber,
                         const IAttack* attack)
        : m_actor(actor), m_attackOwner(attackOwner), m_attackNumber(attackNumber), m_attack(attack) {}
    // The attack looked up through the owner's attack list with shape-changing attacks replaced.
    CBatAttackWithAttack(const INorvastObjectMap* map, const CNorvastID& actor, const CNorvastID& attackOwner,
                         int attackNumber);

protected:
    CNorvastID m_actor;
    CNorvastID m_attackOwner;
    [[maybe_unused]] int m_attackNumber;
    const IAttack* m_attack;
};

// The group of the unit's own side (own) or of the opposite side: the attacker group for a unit with
// the attacker bit, else the defender group.
CNorvastID GetUnitGroupId(const CBattleState& battle, const CNorvastID& unit, bool own);

// Replaces `targets` with the targets of the owner's attack 1 by its reach, counted from the actor's
// own group (own) or the opposite one; `useReplacedAttack` takes the attack with a shape-changing
// attack replaced by its alternative. Unless a human side chooses outside automatic mode, targets
// that are always immune to the attack are left out.
void FillTargetsByReach(const INorvastObjectMap* map, const CBattleState& battle, IBatAttack& action,
                        const CNorvastID& actor, const CNorvastID& attackOwner, bool own,
                        CBatTargetList& targets, bool useReplacedAttack);

// Whether the unit resists the attack: an immunity of L_ALWAYS to its source or class, or, unless
// `alwaysOnly`, an L_ONCE immunity whose ward the battle has not spent yet. False for a unit the map
// lacks and for a null attack.
bool IsImmuneToAttack(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& unit,
                      const IAttack* attack, bool alwaysOnly);

// The id of the unit's current unit type; empty for a unit the map lacks.
CNorvastID GetUnitTypeId(const INorvastObjectMap* map, const CNorvastID& unit);

// After a loss of hit points: a unit no longer alive becomes dead, loses its boosts, reductions,
// poison, frostbite, retreat and defence, and every queued turn. Paralysis, petrification and
// transformation stay until the next disabling-effects step.
void MarkDeadIfKilled(const INorvastObjectMap* map, CBattleState& battle, const CNorvastID& unit);
