#pragma once
// A landmark on the map: a decorative object of a global landmark type, whose square size it takes.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

class CScenarioVisitor;
class TLandmark;

class CNorLandmark : public INorScenarioObject, public IMapElement {
public:
    static constexpr int kType = kIdTypeLandmark;

    explicit CNorLandmark(const CNorvastID& id);
    ~CNorLandmark() override;

    const CNorvastID& GetLandmarkType() const { return m_type; }
    // Refused for a type the global data lacks; else the landmark takes the type and its size.
    bool SetLandmarkType(const CScenarioVisitor& visitor, const CNorvastID& type);

    // Stream "SLmark.dbf": "LMARK_ID", "TYPE", "POS_X"/"POS_Y". A landmark whose size is unset then
    // takes its type's; a type the global data lacks fails the load.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // The plan holds the landmark on every cell of its rectangle.
    bool IsValid(INorvastObjectMap* map) override;
    const IMapElement* GetMapElement() const override { return this; }

private:
    CNorvastID m_type;
};

// The global landmark type; null when the global data is not loaded or lacks it.
const TLandmark* FindLandmarkType(const CNorvastID& type);
CNorLandmark* GetLandmark(const INorvastObjectMap* map, const CNorvastID& landmark);
