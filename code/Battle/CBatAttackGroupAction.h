#pragma once
// The actions the engine runs on a group when a battle ends: experience and growth for both sides,
// and the battle counter of a stack.
#include "Battle/CBatAttackBase.h"

class CBatAttackGroupAction : public CBatAttackBase {
public:
    explicit CBatAttackGroupAction(const CNorvastID& group) : m_group(group) {}

    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    // The group member; the battle is not asked.
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;

protected:
    CNorvastID m_group;
};

// Experience of the attacker group and then of the defender group (the member plays no part).
class CBatAttackGroupUpgrade : public CBatAttackGroupAction {
public:
    using CBatAttackGroupAction::CBatAttackGroupAction;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};

// One more battle on the target's counter when the target is a stack.
class CBatAttackGroupBattleCount : public CBatAttackGroupAction {
public:
    using CBatAttackGroupAction::CBatAttackGroupAction;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};

// The experience pass of one group of the battle: every unit of its side that took part gets the
// experience it gained (raised by a weapon-master leader and by easy difficulty for a human owner, at
// least 1, and no further than its next level), and a unit that reached its next level grows. A stack
// led by a kind that never grows gains nothing. The battle keeps what each unit really gained.
void DistributeExperience(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& group,
                          CBatActionResult& result);
