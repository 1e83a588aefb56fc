/*
 * Implements a one-cell crystal that turns its resource into income and streams itself as a single
 * record. The amount earned is not stored in the crystal: it is read from the global variables at
 * each call, so only the kind of resource travels with the scenario.
 */
#include "ScenLib/CNorCrystal.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamLookup.h"
#include "ScenLib/StreamOpener.h"

CNorCrystal::CNorCrystal(const CNorvastID& id) : INorScenarioObject(id), IMapElement(1, 1) {}

CNorCrystal::~CNorCrystal() = default;

// Clearing first makes zero the answer whenever the resource is unresolved or the global data is
// not loaded. With a crystal power of 50, the part for this resource becomes 50 and the others
// stay 0.
CCurrency CNorCrystal::GetIncome() const {
    CCurrency income;
    income.Clear();
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    if (m_resource.IsResolved() && variables) income.Set(m_resource.GetValue(), variables->CrystalPower());
    return income;
}

void CNorCrystal::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kCrystal, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    // Streaming a copy keeps m_id intact, so the value read can be compared with it before any
    // other field is touched.
    CNorvastID crystalId = m_id;
    s.StreamId("CRYSTAL_ID", &crystalId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (crystalId != m_id) ThrowInvalidValue("CRYSTAL_ID", crystalId.ToString().c_str());
    StreamLookup(s, "RESOURCE", m_resource, LoadedEnumTable<LResourceType>());
    CKyPoint position = GetPosition();
    StreamPoint(s, "POS_X", "POS_Y", &position);
    SetPosition(position);
    int32_t priority = GetAiPriority();
    s.StreamInt("AIPRIORITY", &priority);
    SetAiPriority(priority);
    s.EndRecord();
    opener.Close();
}

bool CNorCrystal::IsValid(INorvastObjectMap* map) {
    return IsElementOnPlanCell(map, m_id, *this);
}

CNorCrystal* GetCrystal(const INorvastObjectMap* map, const CNorvastID& crystal) {
    return map ? ScenarioObjectCast<CNorCrystal>(map->FindObject(crystal)) : nullptr;
}
