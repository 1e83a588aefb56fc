#pragma once
// A rod a player has planted on a cell to claim the land around it.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

class CNorRod : public INorScenarioObject, public IMapElement {
public:
    static constexpr int kType = kIdTypeRod;

    explicit CNorRod(const CNorvastID& id);
    ~CNorRod() override;

    const CNorvastID& GetOwner() const { return m_owner; }
    // Refused when the owner is no player of the map or a coordinate lies outside 0..255; else
    // sets the owner and the position.
    bool Plant(INorvastObjectMap* map, const CNorvastID& owner, const CKyPoint& cell);

    // Stream "SRod.dbf": "ROD_ID", "OWNER", "POS_X"/"POS_Y".
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    // The plan holds the rod at its cell and its owner is a player of the map.
    bool IsValid(INorvastObjectMap* map) override;
    const IMapElement* GetMapElement() const override { return this; }

private:
    CNorvastID m_owner;
};

CNorRod* GetRod(const INorvastObjectMap* map, const CNorvastID& rod);
