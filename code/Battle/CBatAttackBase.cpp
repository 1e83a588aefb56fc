#include "Battle/CBatAttackBase.h"

#include "Battle/Record/CBattleState.h"

bool CBatAttackBase::IsValidTarget(const INorvastObjectMap*, const CBattleState&, const CNorvastID&) {
    return false;
}

void CBatAttackBase::FillTargets(const INorvastObjectMap*, const CBattleState&, CBatTargetList& targets) {
    targets.clear();
}

void CBatAttackBase::AddExtraTargets(const INorvastObjectMap*, const CBattleState&, CBatTargetList&) {}

bool CBatAttackBase::IsValidItemTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                       const CNorvastID& target) {
    return IsValidTarget(map, battle, target);
}

bool CBatAttackBase::UsesHitRoll(const CBattleState&, const CNorvastID&) { return false; }

bool CBatAttackBase::DisablesTarget(const INorvastObjectMap*, const CBattleState&, const CNorvastID&) {
    return false;
}

bool CBatAttackBase::IsImmune(const INorvastObjectMap*, const CBattleState&, const CNorvastID&) { return false; }

void CBatAttackBase::OnMiss(INorvastObjectMap*, CBattleState&, const CNorvastID&, CBatActionResult&) {}

bool CBatAttackBase::GetItemAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) {
    return GetAttackClass(target, battle, out);
}

bool CBatAttackBase::IsReviveItem(const CBattleState&, const INorvastObjectMap*) { return false; }
bool CBatAttackBase::IsRevive(const CBattleState&) { return false; }
bool CBatAttackBase::IsHeal(const CBattleState&) { return false; }
bool CBatAttackBase::IsDoppelganger(const CBattleState&) { return false; }
bool CBatAttackBase::IsSummon(const CBattleState&) { return false; }
