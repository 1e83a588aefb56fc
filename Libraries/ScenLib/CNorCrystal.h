#pragma once
// A resource crystal on one map cell: whoever holds its land earns its resource each turn.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/IAiPriority.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

class CNorCrystal : public INorScenarioObject, public IMapElement, public IAiPriority {
public:
    static constexpr int kType = kIdTypeCrystal;

    explicit CNorCrystal(const CNorvastID& id);
    ~CNorCrystal() override;

    const LResourceType& GetResource() const { return m_resource; }
    // Set when the scenario is made.
    void SetResource(const LResourceType& resource) { m_resource = resource; }
    // All parts zero but the crystal's resource, which is the rule variable CRYSTAL_P; all zero
    // for a crystal without a resource.
    CCurrency GetIncome() const;

    // Stream "SCrys.dbf": "CRYSTAL_ID", "RESOURCE" (a byte of LResourceType), "POS_X"/"POS_Y",
    // "AIPRIORITY".
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    // The plan holds the crystal at its cell.
    bool IsValid(INorvastObjectMap* map) override;
    const IMapElement* GetMapElement() const override { return this; }

private:
    LResourceType m_resource;
};

CNorCrystal* GetCrystal(const INorvastObjectMap* map, const CNorvastID& crystal);
