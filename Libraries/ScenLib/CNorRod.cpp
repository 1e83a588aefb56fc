/*
 * Lets a player claim a cell with a rod, streams the rod with its owner and position, and
 * validates both against the map. Plant refuses a bad owner or cell at once, while Stream takes
 * what the record holds, so a rod that was read is judged by IsValid, which can look up the owner
 * in the map.
 */
#include "ScenLib/CNorRod.h"

#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

CNorRod::CNorRod(const CNorvastID& id) : INorScenarioObject(id), IMapElement(1, 1) {}

CNorRod::~CNorRod() = default;

bool CNorRod::Plant(INorvastObjectMap* map, const CNorvastID& owner, const CKyPoint& cell) {
    // Both checks come before the first assignment, so a refusal leaves owner and position
    // unchanged. The type is compared first, which spares the lookup for an identifier of another
    // kind.
    if (owner.GetType() != kIdTypePlayer || !GetPlayer(map, owner)) return false;
    if (cell.x < 0 || cell.x > 255 || cell.y < 0 || cell.y > 255) return false;
    m_owner = owner;
    SetPosition(cell);
    return true;
}

void CNorRod::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kRod, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    // The copy keeps m_id intact for the comparison after streaming.
    CNorvastID rodId = m_id;
    s.StreamId("ROD_ID", &rodId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (rodId != m_id) ThrowInvalidValue("ROD_ID", rodId.ToString().c_str());
    s.StreamId("OWNER", &m_owner);
    CKyPoint position = GetPosition();
    StreamPoint(s, "POS_X", "POS_Y", &position);
    SetPosition(position);
    s.EndRecord();
    opener.Close();
}

bool CNorRod::IsValid(INorvastObjectMap* map) {
    // An owner the scenario does not hold is as bad as none.
    return IsElementOnPlanCell(map, m_id, *this) && !m_owner.IsEmpty() && GetPlayer(map, m_owner);
}

CNorRod* GetRod(const INorvastObjectMap* map, const CNorvastID& rod) {
    return map ? ScenarioObjectCast<CNorRod>(map->FindObject(rod)) : nullptr;
}
