/*
 * Holds the behaviour of a one-cell bag: placing it, streaming it, checking it and finding it in
 * the object map. One stream routine serves both directions by passing local copies through the
 * stream and setting them back, then hands over to the inventory. The lookups at the end go
 * through the map by identifier.
 */
#include "ScenLib/CNorBag.h"

#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

CNorBag::CNorBag(const CNorvastID& id) : INorScenarioObject(id), IMapElement(1, 1) {}

CNorBag::~CNorBag() = default;

// Changes the bag only, not the plan that IsValid compares its position with. A refused cell
// leaves position and picture as they were.
bool CNorBag::Place(INorvastObjectMap* map, const CKyPoint& cell, int32_t image) {
    const CNorvastMap* grid = GetNorvastMap(map);
    if (!grid || !grid->IsInside(cell)) return false;
    SetPosition(cell);
    m_image = image;
    return true;
}

void CNorBag::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kBag, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream(m_id.ToString().c_str());
    INorvastStream& s = *opener;
    s.BegRecord();
    // The map gives the bag its identifier; the one read is not kept.
    CNorvastID bagId = m_id;
    s.StreamId("BAG_ID", &bagId);
    CKyPoint position = GetPosition();
    StreamPoint(s, "POS_X", "POS_Y", &position);
    SetPosition(position);
    s.StreamInt("IMAGE", &m_image);
    int32_t priority = GetAiPriority();
    s.StreamInt("AIPRIORITY", &priority);
    SetAiPriority(priority);
    s.EndRecord();
    // The inventory takes the environment rather than this stream, so it runs once the bag's own
    // record has ended.
    m_inventory.Stream(env, m_id);
    opener.Close();
}

void CNorBag::FillSchemaSample() {
    m_inventory.FillSchemaSample();
}

bool CNorBag::IsValid(INorvastObjectMap* map) {
    return IsElementOnPlanCell(map, m_id, *this) && m_inventory.IsValid(map);
}

CNorBag* GetBag(const INorvastObjectMap* map, const CNorvastID& bag) {
    return map ? ScenarioObjectCast<CNorBag>(map->FindObject(bag)) : nullptr;
}

CNorBag* GetBagForChange(INorvastObjectMap* map, const CNorvastID& bag) {
    // The read lookup proves presence and class first, which the unchecked cast below relies on.
    if (!GetBag(map, bag)) return nullptr;
    return static_cast<CNorBag*>(map->FindObjectForChange(bag));
}
