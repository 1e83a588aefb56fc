/*
 * Holds the answers of the fakes that take more than returning one member: filling a CAttackData,
 * choosing a view by the unit's flags, and the look-ups of immunities, grounds and abilities,
 * which answer not immune or false when the test has set nothing.
 */
#include "ModifierFixture.h"

#include "GlobalData/LEnumerations.h"

namespace umtest {

void FakeAttack::GetData(CAttackData& out) const {
    // Clears whatever the caller's object held, so fields not set below have their defaults.
    out = CAttackData();
    out.id = GetId();
    out.initiative = initiative;
    out.power = power;
    out.damage = damage;
    out.heal = heal;
    out.attackClass = attackClass;
    out.source = source;
    out.reach = reach;
    out.level = level;
    out.altAttack = altAttack;
}

IUsUnitExtension* FakeUnitType::Cast(EUsView view) {
    if (view == EUsView::kSoldier && soldier) return static_cast<IUsSoldier*>(this);
    if (view == EUsView::kStackLeader && leader) return static_cast<IUsStackLeader*>(this);
    return nullptr;
}

const LImmuneCat& FakeUnitType::GetImmunityByClass(const LAttackClass& attackClass) const {
    auto at = byClass.find(attackClass.GetValue());
    // A class that the test did not enter in byClass counts as not immune.
    return at != byClass.end() ? at->second : LImmuneCat::L_NOTIMMUNE;
}

const LImmuneCat& FakeUnitType::GetImmunityBySource(const LAttackSource& source) const {
    auto at = bySource.find(source.GetValue());
    return at != bySource.end() ? at->second : LImmuneCat::L_NOTIMMUNE;
}

bool FakeUnitType::CanMoveOn(const LGroundCategory& ground) const {
    for (const LGroundCategory& g : grounds)
        if (g == ground) return true;
    return false;
}

bool FakeUnitType::HasAbility(const LLeaderAbility& ability) const {
    for (const LLeaderAbility& a : abilities)
        if (a == ability) return true;
    return false;
}

} // namespace umtest
