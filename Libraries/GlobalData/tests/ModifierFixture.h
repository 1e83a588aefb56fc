/*
 * Replaces loaded unit types and attacks with objects whose getters return public members or fixed
 * values. A test makes a fake, sets the members it cares about and passes the object on as an
 * IAttack or IUsUnit. Many getters return references to the members, so a later change by the test
 * shows through a reference taken earlier. The unit only points to its attacks: the test owns them
 * and must keep them alive while the unit is in use.
 */
#pragma once
// Hand-made unit types and attacks whose answers a test sets directly, for the unit-modifier and
// unit-generator tests (the enumeration constants they answer with come from a test world).
#include "GlobalData/CGlobalData.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"

#include <map>
#include <memory>
#include <vector>

namespace umtest {

// An attack with answers set by the test. GetDrain answers `drain` for any positive damage.
class FakeAttack : public IAttack {
public:
    // The identifier is parsed from text. Two fakes made without an argument share one identifier,
    // so a test that tells them apart by it has to pass different ones.
    explicit FakeAttack(const char* id = "G000AA0001") { SetId(CNorvastID::FromString(id)); }
    const char* GetName() const override { return "fake attack"; }
    const char* GetDescription() const override { return ""; }
    const LAttackClass& GetAttackClass() const override { return attackClass; }
    const LAttackSource& GetAttackSource() const override { return source; }
    int GetInitiative() const override { return initiative; }
    // Fills the caller's object and returns a reference to that same object, so the result lives
    // as long as the caller's variable.
    CPercent& GetPower(CPercent& out) const override {
        out = CPercent(power);
        return out;
    }
    const LAttackReach& GetAttackReach() const override { return reach; }
    int GetQtyDamage() const override { return damage; }
    int GetQtyHeal() const override { return heal; }
    int GetDrain(int d) const override { return d > 0 ? drain : 0; }
    int GetLevel() const override { return level; }
    const CNorvastID& GetAltAttackId() const override { return altAttack; }
    bool IsInfinite() const override { return false; }
    void GetData(CAttackData& out) const override;

    int initiative = 50;
    int power = 80;
    int damage = 40;
    int heal = 0;
    int drain = 0;
    int level = -1;
    CNorvastID altAttack;
    // The class, source and reach start default-made; a test that depends on them sets them to
    // constants of its test world.
    LAttackClass attackClass;
    LAttackSource source;
    LAttackReach reach;
};

// A unit type with a soldier view and (when `leader`) a leader view, answers set by the test.
class FakeUnitType : public IUsUnit, public IUsSoldier, public IUsStackLeader {
public:
    explicit FakeUnitType(const char* id = "G000UU0001") { SetId(CNorvastID::FromString(id)); }

    // The two flags decide which views exist. A cleared flag gives null for its view although the
    // object still derives from that interface, and so does any view other than these two.
    IUsUnitExtension* Cast(EUsView view) override;
    const LUnitCategory& GetCategory() const override { return category; }

    const char* GetName() const override { return "fake unit"; }
    const char* GetDescription() const override { return "fake unit description"; }
    const CNorvastID& GetRaceId() const override { return g_emptyNorvastId; }
    const LSubRaceCategory& GetSubRace() const override { return subRace; }
    const LUnitBranch& GetBranch() const override { return branch; }
    bool IsSizeSmall() const override { return small; }
    bool IsSexMale() const override { return true; }
    int GetLevel() const override { return level; }
    int GetHitPoints() const override { return hitPoints; }
    CPercent& GetArmor(CPercent& out) const override {
        out = CPercent(armor);
        return out;
    }
    const CNorvastID& GetBaseUnitId() const override { return g_emptyNorvastId; }
    const LDeathAnimCategory& GetDeathAnim() const override { return deathAnim; }
    const CPercent& GetRegen() const override { return regen; }
    int GetXpNext() const override { return 100; }
    int GetXpKilled() const override { return 10; }
    const LImmuneCat& GetImmunityByClass(const LAttackClass& attackClass) const override;
    const LImmuneCat& GetImmunityBySource(const LAttackSource& source) const override;
    IAttack* GetAttack() const override { return attack; }
    IAttack* GetAttack2() const override { return attack2; }
    bool AttacksTwice() const override { return false; }
    // All four costs come from the one member, so a test cannot set the enrol, revive, heal and
    // training costs apart.
    const CCurrency& GetEnrollCost() const override { return cost; }
    const CCurrency& GetReviveCost() const override { return cost; }
    const CCurrency& GetHealCost() const override { return cost; }
    const CCurrency& GetTrainingCost() const override { return cost; }
    const CNorvastID& GetDynUpgrade1() const override { return g_emptyNorvastId; }
    // Follows the unit's own level, so setting level changes both answers.
    int GetDynUpgradeLevel() const override { return level; }
    const CNorvastID& GetDynUpgrade2() const override { return g_emptyNorvastId; }
    bool IsWaterOnly() const override { return false; }

    int GetMovement() const override { return movement; }
    const char* GetAbilityText() const override { return "fake ability"; }
    bool CanMoveOn(const LGroundCategory& ground) const override;
    int GetScout() const override { return scout; }
    int GetLeadership() const override { return leadership; }
    int GetNegotiate() const override { return 7; }
    bool HasAbility(const LLeaderAbility& ability) const override;

    bool soldier = true;
    bool leader = true;
    LUnitCategory category;
    int level = 1;
    int hitPoints = 10;
    int armor = 0;
    CPercent regen;
    bool small = true;
    int movement = 20;
    int scout = 3;
    int leadership = 1;
    // Empty by default, so CanMoveOn answers false for every ground until the test adds some;
    // abilities works the same way for HasAbility.
    std::vector<LGroundCategory> grounds;
    std::vector<LLeaderAbility> abilities;
    // Immunities by the constant's value.
    std::map<int32_t, LImmuneCat> bySource;
    std::map<int32_t, LImmuneCat> byClass;
    // Null means that the unit has no such attack. The pointer is not owned and is never deleted
    // here.
    IAttack* attack = nullptr;
    IAttack* attack2 = nullptr;
    CCurrency cost;
    LSubRaceCategory subRace;
    LUnitBranch branch;
    LDeathAnimCategory deathAnim;
};

} // namespace umtest
