#pragma once
// The read-only view of an attack: how a unit acts in battle. Attacks of the table, attacks seen
// through unit modifiers and generated copies all answer through IAttack; the attack's identifier
// is its INorObject identifier.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/CTextRef.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"

#include <cstdint>

// Limits of attack values, shared by the attack table, the attack decorators and the rules.
inline constexpr int kAttackInitiativeMin = 1;
inline constexpr int kAttackInitiativeMax = 150;
inline constexpr int kAttackPowerMin = 0;
inline constexpr int kAttackPowerMax = 100;
inline constexpr int kAttackDamageMin = 1;
inline constexpr int kAttackDamageMax = 300;
// The table itself demands at least this power where it reads one.
inline constexpr int kAttackTablePowerMin = 30;

// Every field of an attack, as GetData copies it out and as a generated copy is built from it.
// The texts and constants are copies of the stored ones (a copied text reference still reads the
// same text table).
struct CAttackData {
    CNorvastID id;
    int32_t initiative = 0;
    int32_t power = 0;
    int32_t damage = 0;
    int32_t heal = 0;
    CTextRef name;
    CTextRef description;
    LAttackClass attackClass;
    LAttackSource source;
    LAttackReach reach;
    int32_t level = -1;
    CNorvastID altAttack;
    bool infinite = false;
};

class IAttack : public INorObject {
public:
    ~IAttack() override;

    // Name and description texts; "" when missing.
    virtual const char* GetName() const = 0;
    virtual const char* GetDescription() const = 0;
    virtual const LAttackClass& GetAttackClass() const = 0;
    virtual const LAttackSource& GetAttackSource() const = 0;
    virtual int GetInitiative() const = 0;
    // Fills `out` with the power and returns it.
    virtual CPercent& GetPower(CPercent& out) const = 0;
    virtual const LAttackReach& GetAttackReach() const = 0;
    // The damage, never above kAttackDamageMax.
    virtual int GetQtyDamage() const = 0;
    virtual int GetQtyHeal() const = 0;
    // The hit points drained for a damage dealt.
    virtual int GetDrain(int damage) const = 0;
    // The level of a boost, lower-damage or lower-initiative attack; -1 for the other classes.
    virtual int GetLevel() const = 0;
    // The attack a shape-changing attack stands for; empty when none.
    virtual const CNorvastID& GetAltAttackId() const = 0;
    virtual bool IsInfinite() const = 0;
    // Fills `out` with every field.
    virtual void GetData(CAttackData& out) const = 0;
};
