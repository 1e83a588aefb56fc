/*
 * Streams a one-cell road and checks that the plan holds it where it says it lies. The position
 * lives in the IMapElement base, so Stream takes it out, streams it and puts it back once it has
 * passed the range check.
 */
#include "ScenLib/CNorRoad.h"

#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

CNorRoad::CNorRoad(const CNorvastID& id) : INorScenarioObject(id), IMapElement(1, 1) {}

CNorRoad::~CNorRoad() = default;

void CNorRoad::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kRoad, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    // Streamed through a copy, so a differing identifier in the record cannot overwrite m_id
    // before the comparison.
    CNorvastID roadId = m_id;
    s.StreamId("ROAD_ID", &roadId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (roadId != m_id) ThrowInvalidValue("ROAD_ID", roadId.ToString().c_str());
    s.StreamByte("INDEX", &m_index);
    // Writing emits the field regardless; a reader has to ask first, because a record may lack it.
    if (s.IsWriting() || s.HasField("VAR"))
        s.StreamByte("VAR", &m_variant);
    else
        m_variant = 0;
    CKyPoint position = GetPosition();
    StreamPoint(s, "POS_X", "POS_Y", &position);
    // Runs in both directions: 143 passes, 144 or -1 throws, and on reading the old position is
    // then still in place.
    if (position.x < 0 || position.x > kMaxCoordinate || position.y < 0 || position.y > kMaxCoordinate)
        ThrowScenarioFormatted("NorvastRoad: Invalid road position %d:%d", position.x, position.y);
    SetPosition(position);
    s.EndRecord();
    opener.Close();
}

void CNorRoad::FillSchemaSample() {
    m_index = 0;
    SetPosition(CKyPoint(0, 0));
}

bool CNorRoad::IsValid(INorvastObjectMap* map) {
    return IsElementOnPlanCell(map, m_id, *this);
}
