#pragma once
// The use of a battle item. An orb or a talisman performs the attack its item type names, built by
// the factory as the leader's attack with the item as its owner; it always hits. A potion is drunk by
// a unit of the user's own group from the stack's equipment and stays equipped until the battle ends.
#include "Battle/CBatAttackBase.h"

#include <memory>

// Performs the item's own attack; every answer comes from that inner action. An item whose attack
// the factory cannot serve has no targets and changes nothing.
class CBatAttackItem : public CBatAttackBase {
public:
    CBatAttackItem(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& actor,
                   const CNorvastID& item);

    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    // The inner action's targets, then its extra targets into the same list.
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
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    bool GetItemAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    // The inner action's effect, then the item recorded as used.
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
    bool IsReviveItem(const CBattleState& battle, const INorvastObjectMap* map) override;
    bool IsRevive(const CBattleState& battle) override;
    bool IsHeal(const CBattleState& battle) override;
    bool IsDoppelganger(const CBattleState& battle) override;
    bool IsSummon(const CBattleState& battle) override;

    bool HasInnerAction() const { return m_inner != nullptr; }

protected:
    // After the item's effect on a unit (not on an empty position): its death and hit points once more.
    void SettleUnitTarget(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target);

    std::unique_ptr<IBatAttack> m_inner;
    CNorvastID m_item;
    CNorvastID m_actor;
};

class CBatAttackUseOrb : public CBatAttackItem {
public:
    using CBatAttackItem::CBatAttackItem;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};

class CBatAttackUseTalisman : public CBatAttackItem {
public:
    using CBatAttackItem::CBatAttackItem;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};

// Clears what a revival ends: death, retreat, defence, cure pending, poison, frostbite, boosts,
// reductions, paralysis and petrification.
void ClearStatusesOnRevival(CBattleState& battle, const CNorvastID& unit);

class CBatAttackUsePotion : public CBatAttackBase {
public:
    CBatAttackUsePotion(const CNorvastID& actor, const CNorvastID& item) : m_actor(actor), m_item(item) {}

    // A unit of the user's group that may drink the potion its side's group keeps.
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    // Every unit of the user's group the engine lets it target, wherever it stands.
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    // Unequips the potion, lets the target drink it without destroying it, equips it again in the same
    // slot; records the change of hit points and the item as used.
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
    bool IsReviveItem(const CBattleState& battle, const INorvastObjectMap* map) override;

private:
    CNorvastID m_actor;
    CNorvastID m_item;
};
