#pragma once
// The interfaces of a unit type. A unit type is one object offering several views: every type is an
// IUsUnit, and it answers Cast with the extension views it offers (soldier, stack leader, leader,
// racial soldier, summon, global) and the tag views (noble, illusion, guardian), null for the
// others. Users hold the IUsUnit and ask for a view through the query functions at the end of this
// file, never through Cast with a raw identity. The type's identifier is its INorObject identifier.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"

class CGlobalData;
class CUmModifier;
class IAttack;

// Limits of unit values, shared by the unit types, the unit modifiers, leader upgrades, potions,
// unit buildings, scenario units and the rules.
inline constexpr int kSoldierLevelMin = 1;
inline constexpr int kSoldierLevelMax = 5;
inline constexpr int kLeaderLevelMin = 1;
inline constexpr int kLeaderLevelMax = 99;
// Guardians, summons and illusions.
inline constexpr int kSingleLevel = 1;
inline constexpr int kUnitLeadershipMin = 1;
inline constexpr int kUnitLeadershipMax = 6;
inline constexpr int kUnitHitPointsMin = 1;
inline constexpr int kUnitHitPointsMax = 9999;
inline constexpr int kUnitArmorMin = 0;
inline constexpr int kUnitArmorMax = 90;
inline constexpr int kUnitScoutMin = 1;
inline constexpr int kUnitScoutMax = 8;
inline constexpr int kUnitMoveMin = 0;
inline constexpr int kUnitMoveMax = 100;

// The identity of each view; Cast takes exactly one of them per view.
enum class EUsView : int {
    kSoldier,
    kStackLeader,
    kLeader,
    kRacialSoldier,
    kSummon,
    kGlobal,
    kNoble,
    kIllusion,
    kGuardian,
};

// The base of every view.
class IUsUnitExtension {
public:
    virtual ~IUsUnitExtension();
};

class IUsUnit : public INorObject {
public:
    ~IUsUnit() override;

    // The requested view of this same object, or null when the type does not offer it. The
    // pointer is the view's IUsUnitExtension part; the query functions turn it into the view.
    virtual IUsUnitExtension* Cast(EUsView view) = 0;
    virtual const LUnitCategory& GetCategory() const = 0;
    // The modifier this view is when it decorates another one, null for a unit type itself. Every
    // scenario unit asks it of its type when it is streamed or released: a virtual call answers
    // where a failing cross-cast would search the type's whole class hierarchy.
    virtual CUmModifier* AsModifier() { return nullptr; }
    virtual const CUmModifier* AsModifier() const { return nullptr; }
};

// The combat view. Identifiers, constants, currencies and percentages are references to stored
// values; numbers and flags are values.
class IUsSoldier : public IUsUnitExtension {
public:
    ~IUsSoldier() override;

    // Name and description texts; "" when missing.
    virtual const char* GetName() const = 0;
    virtual const char* GetDescription() const = 0;
    virtual const CNorvastID& GetRaceId() const = 0;
    virtual const LSubRaceCategory& GetSubRace() const = 0;
    virtual const LUnitBranch& GetBranch() const = 0;
    // A small unit takes one place of a group, a big one two.
    virtual bool IsSizeSmall() const = 0;
    virtual bool IsSexMale() const = 0;
    virtual int GetLevel() const = 0;
    virtual int GetHitPoints() const = 0;
    // Fills `out` with the armour and returns it.
    virtual CPercent& GetArmor(CPercent& out) const = 0;
    virtual const CNorvastID& GetBaseUnitId() const = 0;
    virtual const LDeathAnimCategory& GetDeathAnim() const = 0;
    virtual const CPercent& GetRegen() const = 0;
    // Experience needed for the next level.
    virtual int GetXpNext() const = 0;
    virtual int GetXpKilled() const = 0;
    virtual const LImmuneCat& GetImmunityByClass(const LAttackClass& attackClass) const = 0;
    virtual const LImmuneCat& GetImmunityBySource(const LAttackSource& source) const = 0;
    // The primary attack; null when it is not in the attacks table.
    virtual IAttack* GetAttack() const = 0;
    // The second attack; null when none.
    virtual IAttack* GetAttack2() const = 0;
    virtual bool AttacksTwice() const = 0;
    virtual const CCurrency& GetEnrollCost() const = 0;
    virtual const CCurrency& GetReviveCost() const = 0;
    virtual const CCurrency& GetHealCost() const = 0;
    virtual const CCurrency& GetTrainingCost() const = 0;
    virtual const CNorvastID& GetDynUpgrade1() const = 0;
    virtual int GetDynUpgradeLevel() const = 0;
    virtual const CNorvastID& GetDynUpgrade2() const = 0;
    virtual bool IsWaterOnly() const = 0;
};

// The view of a unit that can lead a stack.
class IUsStackLeader : public IUsUnitExtension {
public:
    ~IUsStackLeader() override;

    virtual int GetMovement() const = 0;
    // The ability text; "" when missing.
    virtual const char* GetAbilityText() const = 0;
    virtual bool CanMoveOn(const LGroundCategory& ground) const = 0;
    virtual int GetScout() const = 0;
    virtual int GetLeadership() const = 0;
    virtual int GetNegotiate() const = 0;
    virtual bool HasAbility(const LLeaderAbility& ability) const = 0;
};

// The view of a leader that can be hired and upgraded.
class IUsLeader : public IUsUnitExtension {
public:
    ~IUsLeader() override;

    virtual const LLeaderCategory& GetCategory() const = 0;
    // The leader type this one is upgraded from; empty when none.
    virtual const CNorvastID& GetPrevId() const = 0;
    virtual const CCurrency& GetEnrollCost() const = 0;
};

// The view of a soldier of a race's upgrade tree.
class IUsRacialSoldier : public IUsUnitExtension {
public:
    ~IUsRacialSoldier() override;

    // The type this one grows from; empty when none.
    virtual const CNorvastID& GetPrevId() const = 0;
    // The building needed to grow into this type, and the building needed to hire it.
    virtual const CNorvastID& GetUpgradeBuilding() const = 0;
    virtual const CNorvastID& GetEnrollBuilding() const = 0;
};

// The view of a summoned unit.
class IUsSummon : public IUsUnitExtension {
public:
    ~IUsSummon() override;

    // 1 for a small unit, else 2.
    virtual int GetSize() const = 0;
    // The turns a summoned unit lasts.
    virtual int GetLifeTime() const = 0;
};

// Offered by every type of the units table: the link check after all tables are loaded.
class IUsGlobal : public IUsUnitExtension {
public:
    ~IUsGlobal() override;

    // Checks the identifiers the type holds against the other tables of `holder`; a failure throws
    // a KyDbException.
    virtual void Link(const CGlobalData& holder) = 0;
};

// Tag views: a non-null answer is the whole information.
class IUsNoble : public IUsUnitExtension {
public:
    ~IUsNoble() override;
};

class IUsIllusion : public IUsUnitExtension {
public:
    ~IUsIllusion() override;
};

class IUsGuardian : public IUsUnitExtension {
public:
    ~IUsGuardian() override;
};

// The view queries: null in gives null out, and a view the type does not offer gives null.
IUsSoldier* QueryIUsSoldier(IUsUnit* unit);
IUsStackLeader* QueryIUsStackLeader(IUsUnit* unit);
IUsLeader* CastToIUsLeader(IUsUnit* unit);
IUsNoble* CastToIUsNoble(IUsUnit* unit);
IUsSummon* CastToIUsSummon(IUsUnit* unit);
IUsIllusion* CastToIUsIllusion(IUsUnit* unit);
IUsGuardian* CastToIUsGuardian(IUsUnit* unit);
IUsRacialSoldier* CastToIUsRacialSoldier(IUsUnit* unit);
IUsGlobal* QueryIUsGlobal(IUsUnit* unit);

// The same for a type held as const: views are read-only anyway.
const IUsSoldier* QueryIUsSoldier(const IUsUnit* unit);
const IUsStackLeader* QueryIUsStackLeader(const IUsUnit* unit);
const IUsLeader* CastToIUsLeader(const IUsUnit* unit);
const IUsNoble* CastToIUsNoble(const IUsUnit* unit);
const IUsSummon* CastToIUsSummon(const IUsUnit* unit);
const IUsIllusion* CastToIUsIllusion(const IUsUnit* unit);
const IUsGuardian* CastToIUsGuardian(const IUsUnit* unit);
const IUsRacialSoldier* CastToIUsRacialSoldier(const IUsUnit* unit);
