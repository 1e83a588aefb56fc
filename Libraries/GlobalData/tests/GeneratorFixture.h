#pragma once
// A world for the unit-generator tests: the texts and enumerations of a test world, and in its
// holder a units table, an attacks table and a dynamic-upgrades table filled in code, and the
// generator. The generator's identifiers follow the count and order of the loaded types, which a
// test sets here type by type (up to tens of thousands of them).
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CDynUpgrade.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/TUsRacialLeader.h"
#include "GlobalData/TUsRacialSoldier.h"
#include "ModifierFixture.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <memory>

namespace umtest {

class GeneratorWorld {
public:
    GeneratorWorld();

    // The identifier of a loaded unit type: G000UU followed by `counter`.
    static CNorvastID UnitId(int counter) { return CNorvastID::FromParts(0, 0, 6, counter); }
    static CNorvastID AttackId(int counter) { return CNorvastID::FromParts(0, 0, 9, counter); }
    static CNorvastID UpgradeId(int counter) { return CNorvastID::FromParts(0, 0, 14, counter); }

    // A racial soldier of this holder: level 1, switch level 1, the given first attack, the rest
    // plain values a test may change before adding.
    TUsRacialSoldierData Soldier(const CNorvastID& id, const CNorvastID& attack) const;
    TUsRacialLeaderData Leader(const CNorvastID& id, const CNorvastID& attack) const;
    // A plain damage attack.
    CAttackData Attack(const CNorvastID& id) const;

    // Loading: types and attacks get their place; Finish ends loading and creates the generator.
    void AddSoldier(const TUsRacialSoldierData& data);
    void AddLeader(const TUsRacialLeaderData& data);
    void AddUnit(std::unique_ptr<IUsUnit> unit);
    void AddAttack(const CAttackData& data);
    void AddUpgrade(const CDynUpgrade::Data& data);
    // `filler` more soldiers (identifiers from G000UU8000 up, all with attack `fillerAttack`), added
    // in descending identifier order so that row order and identifier order differ.
    void AddFiller(int filler, const CNorvastID& fillerAttack);
    void Finish();

    kytest::TestWorld& World() { return m_world; }
    CGlobalData& Holder() { return *m_holder; }
    CUnitTypeTable& Units() { return *m_units; }
    CAttackTable& Attacks() { return *m_attacks; }
    IUnitGenerator& Generator() { return *Holder().GetUnitGenerator(); }

private:
    kytest::TestWorld m_world;
    CGlobalData* m_holder = nullptr;
    CUnitTypeTable* m_units = nullptr;
    CAttackTable* m_attacks = nullptr;
    CDynUpgradeTable* m_upgrades = nullptr;
};

} // namespace umtest
