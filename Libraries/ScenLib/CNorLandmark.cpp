/*
 * Places a landmark of a global type on the map and gives it the size of that type. The record
 * holds type and position but no size, so a load derives the size from the global data, which must
 * be loaded by then. Validity is judged against the plan, using the rectangle that position and
 * size make.
 */
#include "ScenLib/CNorLandmark.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/TLandmark.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

CNorLandmark::CNorLandmark(const CNorvastID& id) : INorScenarioObject(id) {}

CNorLandmark::~CNorLandmark() = default;

bool CNorLandmark::SetLandmarkType(const CScenarioVisitor&, const CNorvastID& type) {
    const TLandmark* found = FindLandmarkType(type);
    if (!found) return false;
    m_type = type;
    // The size is copied from the type here, so type and size have to change together.
    SetSize(CKyPoint(found->GetCx(), found->GetCy()));
    return true;
}

void CNorLandmark::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kLandmark, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    CNorvastID landmarkId = m_id;
    s.StreamId("LMARK_ID", &landmarkId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (landmarkId != m_id) ThrowInvalidValue("LMARK_ID", landmarkId.ToString().c_str());
    s.StreamId("TYPE", &m_type);
    CKyPoint position = GetPosition();
    StreamPoint(s, "POS_X", "POS_Y", &position);
    SetPosition(position);
    s.EndRecord();
    opener.Close();
    // A size of -1 on either axis means not set yet. A landmark that already has a size keeps it
    // and needs no type look-up here.
    if (GetSize().x == -1 || GetSize().y == -1) {
        // The size comes from the type, which the global data must hold.
        const TLandmark* type = FindLandmarkType(m_type);
        if (!type) ThrowInvalidValue("TYPE", m_type.ToString().c_str());
        SetSize(CKyPoint(type->GetCx(), type->GetCy()));
    }
}

void CNorLandmark::FillSchemaSample() {
    // With a size of 1 by 1 the test for -1 in Stream is false, so a sample without a real type
    // streams without failing on the look-up.
    SetSize(CKyPoint(1, 1));
}

bool CNorLandmark::IsValid(INorvastObjectMap* map) {
    return IsElementOnPlanRect(map, m_id, *this);
}

const TLandmark* FindLandmarkType(const CNorvastID& type) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* landmarks = globals ? globals->GetLandmarks() : nullptr;
    // The cast gives null for an entry of another class, so callers need to test for null only.
    return landmarks ? dynamic_cast<const TLandmark*>(landmarks->Find(type)) : nullptr;
}

CNorLandmark* GetLandmark(const INorvastObjectMap* map, const CNorvastID& landmark) {
    return map ? ScenarioObjectCast<CNorLandmark>(map->FindObject(landmark)) : nullptr;
}
