#pragma once
// A named place on the map that scenario events refer to: a cell and a radius of 0 to 3 around it.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioText.h"

#include <cstdint>

class CNorLocation : public IMapElement, public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeLocation;
    static constexpr int32_t kDefaultRadius = 3;
    static constexpr int32_t kMaxRadius = 3;

    explicit CNorLocation(const CNorvastID& id);
    ~CNorLocation() override;

    const ScenarioText& GetName() const { return m_name; }
    int32_t GetRadius() const { return m_radius; }
    // Set when the scenario is made.
    void SetName(const char* name) { m_name.SetText(name); }
    void SetRadius(int32_t radius) { m_radius = radius; }

    // Stream "SLoc.dbf": "LOC_ID", "POS_X"/"POS_Y", "NAME_TXT", "RADIUS".
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    // The cell lies on the map and the radius is 0..3.
    bool IsValid(INorvastObjectMap* map) override;
    const IMapElement* GetMapElement() const override { return this; }

private:
    ScenarioText m_name;
    int32_t m_radius = kDefaultRadius;
};

// The location of the map, for reading; null when absent or of another class.
CNorLocation* GetLocation(const INorvastObjectMap* map, const CNorvastID& location);
// (x - r, y - r, x + r + 1, y + r + 1), the second corner exclusive, not clipped to the map; the
// empty rectangle when the identifier names no location.
CKyRect GetLocationRect(const INorvastObjectMap* map, const CNorvastID& location);
