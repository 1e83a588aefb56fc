#pragma once
// A bag of treasure lying on one map cell: the items it holds, its picture and the priority the
// computer players give it.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/IAiPriority.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>

class CNorBag : public INorScenarioObject, public IMapElement, public IAiPriority {
public:
    static constexpr int kType = kIdTypeBag;

    explicit CNorBag(const CNorvastID& id);
    ~CNorBag() override;

    const CNorInventory& GetInventory() const { return m_inventory; }
    CNorInventory& GetInventory() { return m_inventory; }
    // -1 while no picture is chosen.
    int32_t GetImage() const { return m_image; }

    // Refused for a cell outside the map; else sets the position and the picture.
    bool Place(INorvastObjectMap* map, const CKyPoint& cell, int32_t image);

    // Stream "SBag.dbf": "BAG_ID", "POS_X"/"POS_Y", "IMAGE", "AIPRIORITY"; then the inventory under
    // the bag's identifier.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // The plan holds the bag at its cell, and every item it lists exists.
    bool IsValid(INorvastObjectMap* map) override;
    const IMapElement* GetMapElement() const override { return this; }

private:
    CNorInventory m_inventory;
    int32_t m_image = -1;
};

// The bag of the map, for reading or for change; null when absent or of another class.
CNorBag* GetBag(const INorvastObjectMap* map, const CNorvastID& bag);
CNorBag* GetBagForChange(INorvastObjectMap* map, const CNorvastID& bag);
