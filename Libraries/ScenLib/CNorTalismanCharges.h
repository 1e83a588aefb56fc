#pragma once
// The charges left on every talisman item of a scenario, one pair per item in insertion order.
// One object per scenario, under a fixed identifier made from the scenario's. A new talisman
// starts with 5 charges.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>

class CScenarioVisitor;

struct CTalismanCharge {
    CNorvastID item;
    int32_t charges = 0;
};

class CNorTalismanCharges : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeTalismanCharges;
    static constexpr int32_t kNewTalismanCharges = 5;

    explicit CNorTalismanCharges(const CNorvastID& id);
    ~CNorTalismanCharges() override;

    const KyVector<CTalismanCharge>& GetEntries() const { return m_entries; }
    // The item's charges; 0 when it is not listed.
    int32_t GetTalismanCharge(const CNorvastID& item) const;
    bool IsListed(const CNorvastID& item) const;

    // Refused when the item is listed; else appended with 5 charges.
    bool AddTalisman(const CScenarioVisitor& visitor, const CNorvastID& item);
    // Refused when the item is not listed.
    bool RemoveTalisman(const CScenarioVisitor& visitor, const CNorvastID& item);
    // Refused when the item is not listed; else its charges less `amount`, without a floor.
    bool SpendTalismanCharges(const CScenarioVisitor& visitor, const CNorvastID& item, int32_t amount);

    // Stream "STalisCh.dbf": the count (TALISMAN_CHARGES), then "ID_TALIS" and "CHARGES" per pair.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // Every listed item is an item of the map.
    bool IsValid(INorvastObjectMap* map) override;

private:
    const CTalismanCharge* Find(const CNorvastID& item) const;
    CTalismanCharge* Find(const CNorvastID& item);

    KyVector<CTalismanCharge> m_entries;
};

// Category and number of the scenario identifier, type TC, counter 0.
CNorvastID GetTalismanChargesId(const CNorvastID& scenarioId);
// The map's talisman charges, for reading or for change; null when absent or of another class.
CNorTalismanCharges* GetTalismanCharges(const INorvastObjectMap* map);
CNorTalismanCharges* GetTalismanChargesForChange(INorvastObjectMap* map);
