/*
 * Holds the state of a ruin, its guards, reward, visitors and looter, and streams it across
 * several tables. Stream writes or reads the ruin's own record and, while that is still open,
 * hands the visitors and the guards to their own routines, both keyed by the ruin's identifier.
 * References to players and items are not checked there; IsValid resolves them afterwards against
 * the map and the item types.
 */
#include "ScenLib/CNorRuin.h"

#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

// The guard group receives the address of this ruin while the ruin is still being built.
CNorRuin::CNorRuin(const CNorvastID& id)
    : INorScenarioObject(id), IMapElement(kSide, kSide), m_guards(this), m_title(id), m_description(id) {
    m_cash.Clear();
}

CNorRuin::~CNorRuin() = default;

bool CNorRuin::HasVisiter(const CNorvastID& player) const {
    return m_visiters.find(player) != m_visiters.end();
}

bool CNorRuin::AddVisiter(const CScenarioVisitor&, const CNorvastID& player) {
    m_visiters.insert(player);
    return true;
}

bool CNorRuin::SetLooter(const CScenarioVisitor&, const CNorvastID& looter) {
    // From empty to A is accepted, from A to B is refused, and so is A to A again; A to empty is
    // accepted and opens the way for a new looter.
    if (!m_looter.IsEmpty() && !looter.IsEmpty()) return false;
    m_looter = looter;
    return true;
}

bool CNorRuin::Contains(const CKyPoint& cell) const {
    return IsPointInElement(cell, *this);
}

CKyPoint CNorRuin::GetLastCell() const {
    // With a side of 3, a ruin at (10, 20) ends at (12, 22).
    return MapElementLastCell(*this);
}

void CNorRuin::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kRuin, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    // A copy is streamed so that m_id stays available for the comparison.
    CNorvastID ruinId = m_id;
    s.StreamId("RUIN_ID", &ruinId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (ruinId != m_id) ThrowInvalidValue("RUIN_ID", ruinId.ToString().c_str());
    s.StreamText("TITLE", &m_title);
    s.StreamText("DESC", &m_description);
    s.StreamInt("IMAGE", &m_image);
    CKyPoint position = GetPosition();
    StreamPoint(s, "POS_X", "POS_Y", &position);
    SetPosition(position);
    s.StreamCurrency("CASH", &m_cash);
    s.StreamId("ITEM", &m_item);
    s.StreamId("LOOTER", &m_looter);
    // The priority sits behind a getter and setter, so it passes through a local; on writing the
    // same value is set again.
    int32_t priority = GetAiPriority();
    s.StreamInt("AIPRIORITY", &priority);
    SetAiPriority(priority);

    StreamVisiterSet(env, scenstream::kRuinVisitors, "RUIN_ID", kCountRuinVisit, m_id, m_visiters);
    m_guards.Stream(env, m_id);
    s.EndRecord();
    opener.Close();
}

void CNorRuin::FillSchemaSample() {
    // An empty identifier is enough to give the visitor set one element.
    m_visiters.insert(CNorvastID());
}

bool CNorRuin::IsValid(INorvastObjectMap* map) {
    if (!IsElementOnPlanRect(map, m_id, *this) || !m_guards.IsValid(map)) return false;
    if (!m_looter.IsEmpty() && !GetPlayer(map, m_looter)) return false;
    for (const CNorvastID& player : m_visiters)
        if (!GetPlayer(map, player)) return false;
    // A ruin without an item is valid; an item that is named must have a known type.
    return m_item.IsEmpty() || FindItemType(m_item) != nullptr;
}

CNorRuin* GetRuin(const INorvastObjectMap* map, const CNorvastID& ruin) {
    return map ? ScenarioObjectCast<CNorRuin>(map->FindObject(ruin)) : nullptr;
}

CNorRuin* GetRuinForChange(INorvastObjectMap* map, const CNorvastID& ruin) {
    // Establishes presence and class first, so the static_cast below needs no check of its own.
    if (!GetRuin(map, ruin)) return nullptr;
    return static_cast<CNorRuin*>(map->FindObjectForChange(ruin));
}

bool GetRuinEntrance(const INorvastObjectMap* map, const CNorvastID& ruin, CKyPoint& cell) {
    const CNorRuin* found = GetRuin(map, ruin);
    cell = found ? found->GetLastCell() : CKyPoint(0, 0);
    return found != nullptr;
}
