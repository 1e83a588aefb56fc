#pragma once
// The soldier part of every unit type: what a unit is in battle and in the economy (name, race,
// level, hit points, armour, immunities, attacks, costs, experience, dynamic upgrades), offered as
// IUsSoldier.
#include "GlobalData/CTextRef.h"
#include "GlobalData/CUnitSubTables.h"
#include "GlobalData/IUsUnit.h"

#include <cstdint>

class CDBTable;

// Every field of the soldier part, as GetData copies it out and as a generated type is built from
// it. `holder` is the global data whose attacks table the part looks its attacks up in.
struct TUsSoldierData {
    const CGlobalData* holder = nullptr;
    CNorvastID id;
    CTextRef name;
    CTextRef description;
    CNorvastID raceId;
    LSubRaceCategory subRace;
    LUnitBranch branch;
    bool small = false;
    bool male = false;
    int32_t level = 0;
    int32_t hitPoints = 0;
    CNorvastID baseUnit;
    LDeathAnimCategory deathAnim;
    CPercent armor;
    CPercent regen;
    int32_t xpKilled = 0;
    int32_t xpNext = 0;
    CCurrency reviveCost;
    CCurrency healCost;
    CCurrency enrollCost;
    CCurrency trainingCost;
    CNorvastID attack;
    CNorvastID attack2;
    bool attacksTwice = false;
    CNorvastID dynUpgrade1;
    int32_t dynUpgradeLevel = 0;
    CNorvastID dynUpgrade2;
    bool waterOnly = false;
    CUnitSourceImmunities sourceImmunities;
    CUnitClassImmunities classImmunities;
};

class TUsSoldierImpl : public IUsSoldier {
public:
    // The longest unit name, in characters.
    static constexpr size_t kMaxNameLength = 30;

    // Reads the soldier fields of the current "GUnits.dbf" row, checking each as it goes, then copies
    // the unit's immunities.
    TUsSoldierImpl(CDBTable& table, const CUnitSourceImmunityMap& sourceImmunities,
                   const CUnitClassImmunityMap& classImmunities, const CGlobalData& holder);
    // Copies every field and both maps without a check.
    explicit TUsSoldierImpl(const TUsSoldierData& data);
    ~TUsSoldierImpl() override;

    const char* GetName() const override;
    const char* GetDescription() const override;
    const CNorvastID& GetRaceId() const override { return m_data.raceId; }
    const LSubRaceCategory& GetSubRace() const override { return m_data.subRace; }
    const LUnitBranch& GetBranch() const override { return m_data.branch; }
    bool IsSizeSmall() const override { return m_data.small; }
    bool IsSexMale() const override { return m_data.male; }
    int GetLevel() const override { return m_data.level; }
    int GetHitPoints() const override { return m_data.hitPoints; }
    CPercent& GetArmor(CPercent& out) const override;
    const CNorvastID& GetBaseUnitId() const override { return m_data.baseUnit; }
    const LDeathAnimCategory& GetDeathAnim() const override { return m_data.deathAnim; }
    const CPercent& GetRegen() const override { return m_data.regen; }
    int GetXpNext() const override { return m_data.xpNext; }
    int GetXpKilled() const override { return m_data.xpKilled; }
    // The stored category, else L_NOTIMMUNE.
    const LImmuneCat& GetImmunityByClass(const LAttackClass& attackClass) const override;
    const LImmuneCat& GetImmunityBySource(const LAttackSource& source) const override;
    IAttack* GetAttack() const override;
    IAttack* GetAttack2() const override;
    bool AttacksTwice() const override { return m_data.attacksTwice; }
    const CCurrency& GetEnrollCost() const override { return m_data.enrollCost; }
    const CCurrency& GetReviveCost() const override { return m_data.reviveCost; }
    const CCurrency& GetHealCost() const override { return m_data.healCost; }
    const CCurrency& GetTrainingCost() const override { return m_data.trainingCost; }
    const CNorvastID& GetDynUpgrade1() const override { return m_data.dynUpgrade1; }
    int GetDynUpgradeLevel() const override { return m_data.dynUpgradeLevel; }
    const CNorvastID& GetDynUpgrade2() const override { return m_data.dynUpgrade2; }
    bool IsWaterOnly() const override { return m_data.waterOnly; }

    // The part's link check: race, attacks and dynamic upgrades must exist; an empty race throws
    // "Soldier: Invalid owner for unit '%s'".
    virtual void Link(const CGlobalData& holder);

    void GetData(TUsSoldierData& out) const { out = m_data; }

private:
    IAttack* FindAttack(const CNorvastID& id) const;

    TUsSoldierData m_data;
};
