/*
 * Builds a world whose units, attacks and dynamic upgrades come from the test instead of from
 * files. The constructor puts empty tables into the holder; Soldier, Leader and Attack return
 * filled-in data that a test can adjust before handing it to the Add methods. Finish comes last,
 * because it closes the loading of units and attacks and then creates the unit generator over the
 * same holder.
 */
#include "GeneratorFixture.h"

#include "GlobalData/CAttackImpl.h"

namespace umtest {

GeneratorWorld::GeneratorWorld() {
    CGlobalData& holder = m_world.Build();
    m_holder = &holder;
    auto units = std::make_unique<CUnitTypeTable>();
    auto attacks = std::make_unique<CAttackTable>();
    auto upgrades = std::make_unique<CDynUpgradeTable>();
    // The raw pointers are taken before the moves below empty the unique pointers. The holder owns
    // the tables from then on, so the pointers hold only while these tables stay in their slots.
    m_units = units.get();
    m_attacks = attacks.get();
    m_upgrades = upgrades.get();
    holder.Tables().Set(kSlotUnits, std::move(units));
    holder.Tables().Set(kSlotAttacks, std::move(attacks));
    holder.Tables().Set(kSlotDynUpgrades, std::move(upgrades));
}

// The identifier goes into both the unit part and the soldier part, and xpNext is likewise set in
// both, so a test that changes one must change the other to keep them equal.
TUsRacialSoldierData GeneratorWorld::Soldier(const CNorvastID& id, const CNorvastID& attack) const {
    TUsRacialSoldierData d;
    d.unit.id = id;
    d.unit.category = LUnitCategory::L_SOLDIER;
    TUsSoldierData& s = d.soldier;
    s.holder = m_holder;
    s.id = id;
    s.raceId = CNorvastID::FromString("G000RR0001");
    s.subRace = LSubRaceCategory::L_HUMAN;
    s.branch = LUnitBranch::L_FIGHTER;
    s.small = true;
    s.male = true;
    s.level = 1;
    s.hitPoints = 100;
    s.deathAnim = LDeathAnimCategory::L_HUMAN;
    s.armor = CPercent(10);
    s.regen = CPercent(5);
    s.xpKilled = 20;
    s.xpNext = 100;
    s.reviveCost = CCurrency("G0050:R0000:Y0000:E0000:W0000");
    s.healCost = CCurrency("G0001:R0000:Y0000:E0000:W0000");
    s.enrollCost = CCurrency("G0100:R0000:Y0000:E0000:W0000");
    s.trainingCost = CCurrency("G0030:R0000:Y0000:E0000:W0000");
    s.attack = attack;
    s.dynUpgradeLevel = 1;
    s.sourceImmunities[LAttackSource::L_FIRE] = LImmuneCat::L_ONCE;
    d.xpNext = 100;
    return d;
}

// Starts from the soldier defaults, then overrides the category and branch that make it a leader.
// The identifier must agree in four parts: unit, soldier, stack leader and leader.
TUsRacialLeaderData GeneratorWorld::Leader(const CNorvastID& id, const CNorvastID& attack) const {
    TUsRacialSoldierData soldier = Soldier(id, attack);
    TUsRacialLeaderData d;
    d.unit = soldier.unit;
    d.unit.category = LUnitCategory::L_LEADER;
    d.soldier = soldier.soldier;
    d.soldier.branch = LUnitBranch::L_HERO;
    d.stackLeader.id = id;
    d.stackLeader.movement = 20;
    d.stackLeader.scout = 3;
    d.stackLeader.leadership = 2;
    d.stackLeader.negotiate = 10;
    d.stackLeader.grounds.push_back(LGroundCategory::L_PLAIN);
    d.stackLeader.abilities.push_back(LLeaderAbility::L_ROD);
    d.leader.id = id;
    d.leader.enrollCost = CCurrency("G0200:R0000:Y0000:E0000:W0000");
    d.leader.category = LLeaderCategory::L_FIGHTER;
    return d;
}

CAttackData GeneratorWorld::Attack(const CNorvastID& id) const {
    CAttackData a;
    a.id = id;
    a.initiative = 50;
    a.power = 80;
    a.damage = 30;
    a.attackClass = LAttackClass::L_DAMAGE;
    a.source = LAttackSource::L_WEAPON;
    a.reach = LAttackReach::L_ADJACENT;
    return a;
}

void GeneratorWorld::AddSoldier(const TUsRacialSoldierData& data) {
    AddUnit(std::make_unique<TUsRacialSoldier>(data));
}

void GeneratorWorld::AddLeader(const TUsRacialLeaderData& data) {
    AddUnit(std::make_unique<TUsRacialLeader>(data));
}

void GeneratorWorld::AddUnit(std::unique_ptr<IUsUnit> unit) {
    // The table takes over the pointer only when AddLoaded returns true, so it is released only
    // then; a refused unit is destroyed here. AddAttack follows the same rule.
    if (m_units->AddLoaded(unit.get())) unit.release();
}

void GeneratorWorld::AddAttack(const CAttackData& data) {
    auto attack = std::make_unique<CAttackImpl>(data);
    if (m_attacks->AddLoaded(attack.get())) attack.release();
}

void GeneratorWorld::AddUpgrade(const CDynUpgrade::Data& data) {
    m_upgrades->Append(std::make_unique<CDynUpgrade>(data));
}

void GeneratorWorld::AddFiller(int filler, const CNorvastID& fillerAttack) {
    // Adds in descending order: a filler of 3 gives the numbers 0x8002, 0x8001 and 0x8000, and 0
    // adds nothing.
    for (int i = filler - 1; i >= 0; --i)
        AddSoldier(Soldier(UnitId(0x8000 + i), fillerAttack));
}

void GeneratorWorld::Finish() {
    m_units->FinishLoading();
    m_attacks->FinishLoading();
    Holder().Tables().Set(kSlotUnitGenerator, std::make_unique<CUnitGenerator>(Holder()));
}

} // namespace umtest
