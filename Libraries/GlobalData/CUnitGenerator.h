#pragma once
// The unit generator: every soldier and leader type of the units table has a version for each
// higher level, made on demand while a game runs. A generated type has its own identifier (type
// code UG: counter o * (N - 1) + L - 2 for the type of ordinal o at level L, N = 65535 / T with T
// the number of loaded types) and the base type's values raised by its two dynamic upgrades once
// per level gained; its attacks are generated copies (DA, AL, DC, AC). Generated types and attacks
// join the units and attacks tables and are then found like every other one.
#include "GlobalData/CNorvastID.h"

class CGlobalData;
class IUsUnit;

// Type codes of the generated identifiers.
inline constexpr int kGeneratedUnitType = NorvastIdType("UG");
inline constexpr int kGeneratedAttack = NorvastIdType("DA");     // copy of the first attack
inline constexpr int kGeneratedAltAttack = NorvastIdType("AL");  // copy of the first attack's alternative
inline constexpr int kGeneratedAttack2 = NorvastIdType("DC");    // copy of the second attack
inline constexpr int kGeneratedAltAttack2 = NorvastIdType("AC"); // copy of the second attack's alternative

class IUnitGenerator {
public:
    virtual ~IUnitGenerator();

    // The identifier of the unit type `id` (a loaded or generated one) at `level`: its base type at
    // the base's own level, the empty identifier below it or above GetMaxLevel, else the
    // generated identifier.
    virtual CNorvastID GetGeneratedUnitId(const CNorvastID& id, int level) const = 0;
    // Makes sure a type of this identifier exists; true when it does afterwards.
    virtual bool GenerateUnit(const CNorvastID& id) const = 0;
    // Whether the identifier has the type code UG.
    virtual bool IsGenerated(const CNorvastID& id) const = 0;
    // The loaded type a generated identifier was made from; a unit-type identifier (UU) itself; the
    // empty identifier for anything else.
    virtual CNorvastID GetBaseTypeId(const CNorvastID& id) const = 0;
    // The highest level a unit can reach (N).
    virtual int GetMaxLevel() const = 0;

    // The same operations under the names the scenario code uses.
    bool GenerateUnitType(const CNorvastID& id) const { return GenerateUnit(id); }
    bool IsGeneratedType(const CNorvastID& id) const { return IsGenerated(id); }
    CNorvastID GetBaseUnitType(const CNorvastID& id) const { return GetBaseTypeId(id); }
};

// The generator of a holder's tables (slot 49). Several threads may generate and look up at once:
// a generated type is built and added in one step, so two threads asking for the same identifier
// both succeed with the same type.
class CUnitGenerator : public IUnitGenerator {
public:
    explicit CUnitGenerator(const CGlobalData& holder) : m_holder(holder) {}
    ~CUnitGenerator() override;

    CNorvastID GetGeneratedUnitId(const CNorvastID& id, int level) const override;
    bool GenerateUnit(const CNorvastID& id) const override;
    bool IsGenerated(const CNorvastID& id) const override;
    CNorvastID GetBaseTypeId(const CNorvastID& id) const override;
    int GetMaxLevel() const override;

    // The level of an identifier: the loaded or generated type's own level when the units table
    // holds it, else the level its counter encodes (0 when none can be decoded).
    int GetLevelOf(const CNorvastID& id) const;

private:
    // N - 1, the counters each base type owns; 0 when the units table is empty, missing or holds
    // more than 32767 types (then nothing is generated).
    int CountersPerType() const;
    bool GenerateAttacks(const IUsUnit& base, int level) const;

    const CGlobalData& m_holder;
};
