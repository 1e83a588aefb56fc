#pragma once
// An item that exists in a scenario: a sword in a leader's hands, a potion in a city's treasury,
// the contents of a bag. It records only which global item type it is; the inventories of stacks,
// fortifications and bags list the items they hold.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

class CScenarioVisitor;
class IItem;

class CNorItem : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeItem;

    explicit CNorItem(const CNorvastID& id);
    ~CNorItem() override;

    const CNorvastID& GetItemType() const { return m_itemType; }
    // Refused, with nothing changed, for a type the global item-type list lacks.
    bool SetItemType(const CScenarioVisitor& visitor, const CNorvastID& itemType);

    // Stream "SItem.dbf": "ITEM_ID" and "ITEM_TYPE"; a type the global data lacks fails in both
    // directions.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;

private:
    CNorvastID m_itemType;
};

// The global item type of that identifier; null when the global data is not loaded or lacks it.
const IItem* FindItemType(const CNorvastID& itemType);
// The item of the map, for reading or for change; null when absent or of another class.
CNorItem* GetItem(const INorvastObjectMap* map, const CNorvastID& item);
CNorItem* GetItemForChange(INorvastObjectMap* map, const CNorvastID& item);
