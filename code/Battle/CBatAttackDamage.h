#pragma once
// The attacks that take hit points from an enemy: plain damage, drain (the actor heals itself by half
// the loss) and drain overflow (as drain, and what the actor cannot take heals its own group). They
// share the damage computation: the attack's damage with its random bonus and the actor's boosts,
// less the target's armour in battle.
#include "Battle/CBatAttackBase.h"

#include <map>

class IAttack;

// The hit points the attack takes from the target: GetAttackDamage with the random bonus (its range
// doubled for a human side on easy difficulty) less the target's battle armour percentage of it.
int ComputeBattleDamage(const INorvastObjectMap* map, const CBattleState& battle, const IAttack* attack,
                        const CNorvastID& actor, const CNorvastID& target);

// What the three classes share: the attack members, targets in the opposite group by the attack's
// reach, the hit roll and the immunity test.
class CBatAttackHitPoints : public CBatAttackWithAttack {
public:
    // A null attack: null makes every target immune and every hit empty.
    using CBatAttackWithAttack::CBatAttackWithAttack;

    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool UsesHitRoll(const CBattleState& battle, const CNorvastID& target) override;
    bool IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                  const CNorvastID& target) override;

protected:
    // The immunity test, damage, the target's loss recorded and its battle hit points set; the loss
    // (hit points before minus after), or -1 when the target resists and nothing happened.
    int HitTarget(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                  CBatActionResult& result);
    // Changes the unit's hit points by `amount`, records the real gain and sets its battle hit points;
    // the gain.
    static int HealUnit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& unit, int amount,
                        CBatActionResult& result);
    // The actor heals by half the loss plus the attack's drain; the part of the heal it could not take.
    int DrainInto(INorvastObjectMap* map, CBattleState& battle, int loss, CBatActionResult& result);
};

class CBatAttackDamage : public CBatAttackHitPoints {
public:
    using CBatAttackHitPoints::CBatAttackHitPoints;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    // The loss; a drain modifier of the attack heals the actor.
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};

class CBatAttackDrain : public CBatAttackHitPoints {
public:
    using CBatAttackHitPoints::CBatAttackHitPoints;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};

class CBatAttackDrainOverflow : public CBatAttackHitPoints {
public:
    using CBatAttackHitPoints::CBatAttackHitPoints;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;

    // Unit id -> planned hit points, ordered by unit id.
    using HealingPlan = std::map<CNorvastID, int>;
    // Spreads `overflow` over the living, wounded units of the group other than the actor: an equal
    // share each (at least 1), in the group's unit order, up to what each still lacks, round after
    // round until it is spent or nobody can take more (the rest is lost).
    static void DistributeOverflow(HealingPlan& plan, const INorvastObjectMap* map, const CNorvastID& group,
                                   const CNorvastID& actor, int overflow);
};
