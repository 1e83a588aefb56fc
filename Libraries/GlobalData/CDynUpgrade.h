#pragma once
// Dynamic upgrades ("GDynUpgr.dbf"): the per-level increments that the unit generator adds to a unit
// type when it makes a version of a higher level. Read-only once loaded; shared by every thread.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDBTable;
class CGlobalData;
class IDBenvironment;

// One row of "GDynUpgr.dbf". Every number is read without bounds.
class CDynUpgrade {
public:
    // The fields in the table's order.
    struct Data {
        CNorvastID id;
        CCurrency enrollCost;
        int32_t hitPoints = 0;
        int32_t armor = 0;
        int32_t regen = 0;
        CCurrency reviveCost;
        CCurrency healCost;
        CCurrency trainingCost;
        int32_t xpKilled = 0;
        int32_t xpNext = 0;
        int32_t move = 0;
        int32_t negotiate = 0;
        int32_t initiative = 0;
        int32_t power = 0;
        int32_t damage = 0;
        int32_t heal = 0;
    };

    explicit CDynUpgrade(const Data& data) : m_data(data) {}
    // Reads the current row, fields in the table's order.
    explicit CDynUpgrade(CDBTable& table);

    const Data& GetData() const { return m_data; }
    const CNorvastID& GetId() const { return m_data.id; }
    const CCurrency& GetEnrollCost() const { return m_data.enrollCost; }
    int32_t GetHitPoints() const { return m_data.hitPoints; }
    int32_t GetArmor() const { return m_data.armor; }
    int32_t GetRegen() const { return m_data.regen; }
    const CCurrency& GetReviveCost() const { return m_data.reviveCost; }
    const CCurrency& GetHealCost() const { return m_data.healCost; }
    const CCurrency& GetTrainingCost() const { return m_data.trainingCost; }
    int32_t GetXpKilled() const { return m_data.xpKilled; }
    int32_t GetXpNext() const { return m_data.xpNext; }
    int32_t GetMove() const { return m_data.move; }
    int32_t GetNegotiate() const { return m_data.negotiate; }
    int32_t GetInitiative() const { return m_data.initiative; }
    int32_t GetPower() const { return m_data.power; }
    int32_t GetDamage() const { return m_data.damage; }
    int32_t GetHeal() const { return m_data.heal; }

private:
    Data m_data;
};

// The dynamic upgrades in table order (slot 44 of the global data).
class CDynUpgradeTable {
public:
    static constexpr const char* kFileName = "GDynUpgr.dbf";

    CDynUpgradeTable() = default;
    // Reads every row of "GDynUpgr.dbf" in `folder`; throws a KyDbException at the first bad row.
    CDynUpgradeTable(const char* folder, IDBenvironment* env);

    // The first upgrade with that identifier (table order), or null.
    const CDynUpgrade* Find(const CNorvastID& id) const;
    // Every identifier must be of the dynamic-upgrade type "DU", else
    // "GLOBAL: Error linking '%s' to '%s' in file '%s'" with the identifier twice.
    void Link(const CGlobalData& holder) const;

    size_t Size() const { return m_items.size(); }
    const CDynUpgrade& At(size_t index) const { return *m_items[index]; }
    // For tests and tools that build a table in code.
    void Append(std::unique_ptr<CDynUpgrade> upgrade);

private:
    std::vector<refcount_ptr<CDynUpgrade>> m_items;
};

// Loader of slot 44.
std::unique_ptr<CDynUpgradeTable> LoadDynUpgrades(const char* folder, IDBenvironment* env);
