#pragma once
// One battle action: a unit's attack, a choice that is no attack, the use of a battle item, a round
// effect or an end-of-battle group action. The engine asks it for its targets, filters them, rolls to
// hit and then lets it handle each target; the action changes units only through the scenario
// visitors and the battle only through CBattleState. An action lives for one step on the thread that
// owns the object map. The interface sits beside the record, below the rules, so that the rules'
// target checks and the engine's actions meet on one type; the classes live with the engine.
#include "GlobalData/CNorvastID.h"

#include <set>

class CBatActionResult;
class CBattleState;
class INorvastObjectMap;
class LAttackClass;

// A battle target list, ascending without duplicates: n >= 0 is position n of the action's target
// group, a negative n position ~n (-n-1) of the other group of the battle.
using CBatTargetList = std::set<int>;

class IBatAttack {
public:
    virtual ~IBatAttack() = default;

    // Whether the action may be applied to this target (its class's own rules).
    virtual bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                               const CNorvastID& target) = 0;
    // The group whose positions the target list counts from, written into `out`, which is returned.
    virtual CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) = 0;
    // Replaces `targets` with the action's targets.
    virtual void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                             CBatTargetList& targets) = 0;
    // Adds further targets without clearing (an item adds these after its inner action's targets).
    virtual void AddExtraTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                 CBatTargetList& targets) = 0;
    // The target test when a battle item performs the action.
    virtual bool IsValidItemTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                   const CNorvastID& target) = 0;
    // True: the engine rolls to hit; false: the action always hits.
    virtual bool UsesHitRoll(const CBattleState& battle, const CNorvastID& target) = 0;
    // True: a hit puts the target out of action (the engine records the disabler before it rolls).
    virtual bool DisablesTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                const CNorvastID& target) = 0;
    // True: the target resists (immunity or an unspent ward).
    virtual bool IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                          const CNorvastID& target) = 0;
    virtual void OnMiss(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                        CBatActionResult& result) = 0;
    // The attack class the action has against the target; false when it has none.
    virtual bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) = 0;
    // The class when a battle item performs the action.
    virtual bool GetItemAttackClass(const CNorvastID& target, const CBattleState& battle,
                                    LAttackClass& out) = 0;
    // Applies the action's effect to the target.
    virtual void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                       CBatActionResult& result) = 0;
    // The five target kinds that widen CanTargetUnit (dead, left units).
    virtual bool IsReviveItem(const CBattleState& battle, const INorvastObjectMap* map) = 0;
    virtual bool IsRevive(const CBattleState& battle) = 0;
    virtual bool IsHeal(const CBattleState& battle) = 0;
    virtual bool IsDoppelganger(const CBattleState& battle) = 0;
    virtual bool IsSummon(const CBattleState& battle) = 0;
};
