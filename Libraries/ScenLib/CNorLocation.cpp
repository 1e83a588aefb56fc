/*
 * Streams a named map cell with its radius and turns the two into a square for callers that need
 * an area. Stream takes position and radius as they come; their limits are tested in IsValid.
 * GetLocationRect works from the identifier and leaves clipping to its caller.
 */
#include "ScenLib/CNorLocation.h"

#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

// The element itself covers one cell; the radius does not enter its size.
CNorLocation::CNorLocation(const CNorvastID& id) : IMapElement(1, 1), INorScenarioObject(id), m_name(id) {}

CNorLocation::~CNorLocation() = default;

void CNorLocation::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kLocation, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    CNorvastID locationId = m_id;
    s.StreamId("LOC_ID", &locationId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (locationId != m_id) ThrowInvalidValue("LOC_ID", locationId.ToString().c_str());
    CKyPoint position = GetPosition();
    StreamPoint(s, "POS_X", "POS_Y", &position);
    SetPosition(position);
    s.StreamText("NAME_TXT", &m_name);
    s.StreamInt("RADIUS", &m_radius);
    s.EndRecord();
    opener.Close();
}

bool CNorLocation::IsValid(INorvastObjectMap* map) {
    // Without a grid there is nothing to test the position against, and the location counts as
    // invalid.
    const CNorvastMap* grid = GetNorvastMap(map);
    return grid && grid->IsInside(GetPosition()) && m_radius >= 0 && m_radius <= kMaxRadius;
}

CNorLocation* GetLocation(const INorvastObjectMap* map, const CNorvastID& location) {
    return map ? ScenarioObjectCast<CNorLocation>(map->FindObject(location)) : nullptr;
}

CKyRect GetLocationRect(const INorvastObjectMap* map, const CNorvastID& location) {
    const CNorLocation* found = GetLocation(map, location);
    if (!found) return CKyRect();
    const CKyPoint& at = found->GetPosition();
    const int32_t r = found->GetRadius();
    // The + 1 makes the exclusive corner take in the last cell: a location at (10, 20) with radius
    // 2 gives (8, 18, 13, 23), five cells a side. At x = 1 with radius 3 the left edge is -2.
    return CKyRect(at.x - r, at.y - r, at.x + r + 1, at.y + r + 1);
}
