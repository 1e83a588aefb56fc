#pragma once
// One road cell: which road picture it shows (index and variant).
#include "GlobalData/CNorvastID.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>

class CNorRoad : public INorScenarioObject, public IMapElement {
public:
    static constexpr int kType = kIdTypeRoad;
    // Road cells lie within the largest map.
    static constexpr int32_t kMaxCoordinate = 143;

    explicit CNorRoad(const CNorvastID& id);
    ~CNorRoad() override;

    uint8_t GetIndex() const { return m_index; }
    uint8_t GetVariant() const { return m_variant; }
    // Set when the road is laid.
    void SetPicture(uint8_t index, uint8_t variant) {
        m_index = index;
        m_variant = variant;
    }

    // Stream "SRoad.dbf": "ROAD_ID", "INDEX", "VAR" (a record without it reads variant 0),
    // "POS_X"/"POS_Y"; a position outside 0..143 fails.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // The plan holds the road at its cell.
    bool IsValid(INorvastObjectMap* map) override;
    const IMapElement* GetMapElement() const override { return this; }

private:
    uint8_t m_index = 0xFF;
    uint8_t m_variant = 0;
};
