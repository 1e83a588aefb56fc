/*
 * Keeps a group as two linked records: the list of its units in joining order, and six places that
 * hold the same ids, a big unit's id standing on both places of its lane. PlaceUnit and
 * RemoveUnitFromGroup change both records together, and the public add, remove and extract calls
 * end in them, while ReinsertUnit and SetPositions write with fewer checks. Streaming stores each
 * place as an index into the list, so on reading the list has to be complete before the places.
 * Capacity is virtual, which lets the free room computed here follow the kind of holder.
 */
#include "ScenLib/CNorUnitGroup.h"

#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>

namespace {

constexpr const char* kGroupUnitFields[CNorUnitGroup::kPlaceCount] = {"UNIT_0", "UNIT_1", "UNIT_2",
                                                                      "UNIT_3", "UNIT_4", "UNIT_5"};
// Each field holds an index into the UNIT_ fields, or -1 for an empty place, not a unit id.
constexpr const char* kGroupPlaceFields[CNorUnitGroup::kPlaceCount] = {"POS_0", "POS_1", "POS_2",
                                                                       "POS_3", "POS_4", "POS_5"};
constexpr int kGroupUnitTypeCodes[] = {6, 7}; // UU, UG

bool IsUnitTypeId(const CNorvastID& id) {
    return std::find(std::begin(kGroupUnitTypeCodes), std::end(kGroupUnitTypeCodes), id.GetType()) !=
           std::end(kGroupUnitTypeCodes);
}

// The room a type takes: 0 for none, 1 small, 2 big.
int32_t RoomOfType(const CNorvastID& type) {
    // A unit id that names no unit leads here with an empty type and so counts 0. A type that is
    // not empty but cannot be looked up counts 1, because IsBigUnitType answers false for it.
    if (type.IsEmpty()) return 0;
    return IsBigUnitType(type) ? 2 : 1;
}

} // namespace

bool IsBigUnitType(const CNorvastID& unitType) {
    // The id's type is tested first, so that ids of other kinds do not reach the global unit
    // lookup.
    if (!IsUnitTypeId(unitType)) return false;
    const IUsSoldier* soldier = QueryIUsSoldier(FindGlobalUnitType(unitType));
    return soldier && !soldier->IsSizeSmall();
}

CNorvastID GetUnitTypeIdOf(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    return object ? object->GetTypeId() : CNorvastID();
}

bool IsFlagOOn(const INorvastObjectMap* map) {
    const CScenarioInfo* info = GetScenarioInfo(map);
    return info && info->GetFlagO();
}

bool IsStackLeaderType(const CNorvastID& type) {
    return QueryIUsStackLeader(FindGlobalUnitType(type)) != nullptr;
}

bool IsGuardianType(const CNorvastID& type) {
    return CastToIUsGuardian(FindGlobalUnitType(type)) != nullptr;
}

CNorUnitGroup::CNorUnitGroup() = default;

CNorUnitGroup::~CNorUnitGroup() = default;

// Empties the list and the places together, since neither may refer to what the other has lost.
// The forced capacity is kept.
void CNorUnitGroup::Reset() {
    m_units.clear();
    for (CNorvastID& place : m_places)
        place = CNorvastID();
}

bool CNorUnitGroup::InitWithUnit(const CNorvastID& unit, int32_t place, INorvastObjectMap* map) {
    if (!m_units.empty()) return false;
    // Starting a group with no unit is a success; PlaceUnit would refuse the empty id.
    if (unit.IsEmpty()) return true;
    return PlaceUnit(unit, place, map);
}

void CNorUnitGroup::Stream(INorvastStreamEnv* env, const CNorvastID& groupId) {
    StreamOpener opener(env, scenstream::kUnitGroup, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    // StreamId needs a variable it can write to. On reading, the identifier that arrives here is
    // dropped and the caller's groupId stays as it was.
    CNorvastID holder = groupId;
    s.StreamId("GROUP_ID", &holder);
    if (s.IsWriting()) {
        for (int32_t i = 0; i < kPlaceCount; ++i) {
            // Past the end of the list this gives the empty id, which fills the remaining fields
            // and marks the end of the list for reading.
            CNorvastID unit = GetUnitIdByIndex(i);
            s.StreamId(kGroupUnitFields[i], &unit);
        }
        // With units A (small, place 2) and B (big, places 0 and 1) listed in that order, POS_0
        // and POS_1 are written as 1, POS_2 as 0 and the others as -1.
        for (int32_t i = 0; i < kPlaceCount; ++i) {
            int32_t index = -1;
            if (!m_places[i].IsEmpty()) {
                // An id on a place that is not in the list has no index and is written as -1, like
                // an empty place.
                auto it = std::find(m_units.begin(), m_units.end(), m_places[i]);
                if (it != m_units.end()) index = static_cast<int32_t>(it - m_units.begin());
            }
            s.StreamInt(kGroupPlaceFields[i], &index);
        }
    } else {
        Reset();
        // The units come first into a list of the group's size, so that the group takes them in
        // one block of exactly their number.
        CNorvastID read[kPlaceCount];
        int32_t count = 0;
        bool ended = false;
        for (int32_t i = 0; i < kPlaceCount; ++i) {
            CNorvastID unit;
            s.StreamId(kGroupUnitFields[i], &unit);
            // The first empty field ends the list, and ids after it are ignored. All six fields
            // are read regardless.
            if (unit.IsEmpty()) ended = true;
            if (!ended) read[count++] = unit;
        }
        m_units.assign(read, read + count);
        for (int32_t i = 0; i < kPlaceCount; ++i) {
            int32_t index = -1;
            s.StreamInt(kGroupPlaceFields[i], &index);
            if (index == -1) continue;
            // The index is checked against the units actually kept, so with two units only 0 and 1
            // pass. Anything else but -1 aborts the load instead of reading outside the list.
            if (index < 0 || index >= static_cast<int32_t>(m_units.size()))
                ThrowScenarioError("StreamUnits: invalid index");
            m_places[i] = m_units[index];
        }
    }
    s.EndRecord();
    opener.Close();
}

bool CNorUnitGroup::IsValid(INorvastObjectMap* map) const {
    for (size_t i = 0; i < m_units.size(); ++i) {
        const CNorvastID& unit = m_units[i];
        if (!GetUnit(map, unit) || GetUnitPosition(unit) < 0) return false;
        // Only the rest of the list is searched, as earlier entries have already been compared
        // with this one.
        if (std::find(m_units.begin() + i + 1, m_units.end(), unit) != m_units.end()) return false;
    }
    return true;
}

int32_t CNorUnitGroup::GetCapacity(const INorvastObjectMap*) const {
    return kPlaceCount;
}

bool CNorUnitGroup::AddUnit(const CScenarioVisitor&, const CNorvastID& unit, int32_t place,
                            INorvastObjectMap* map) {
    return PlaceUnit(unit, place, map);
}

bool CNorUnitGroup::RemoveUnit(const CScenarioVisitor&, const CNorvastID& unit, INorvastObjectMap*) {
    return RemoveUnitFromGroup(unit);
}

bool CNorUnitGroup::CanAddUnit(const INorvastObjectMap*, const CNorvastID&, bool) const {
    return true;
}

bool CNorUnitGroup::CanRemoveUnit(const INorvastObjectMap*, const CNorvastID&, bool, bool) const {
    return true;
}

CNorvastID CNorUnitGroup::GetUnitIdByIndex(int32_t index) const {
    if (index < 0 || index >= GetUnitCount()) return CNorvastID();
    return m_units[index];
}

CNorvastID CNorUnitGroup::GetUnitIdByPosition(int32_t place) const {
    if (place < 0 || place >= kPlaceCount) return CNorvastID();
    return m_places[place];
}

int32_t CNorUnitGroup::GetUnitPosition(const CNorvastID& unit) const {
    if (unit.IsEmpty()) return -1;
    for (int32_t i = 0; i < kPlaceCount; ++i)
        if (m_places[i] == unit) return i;
    return -1;
}

bool CNorUnitGroup::HasUnit(const CNorvastID& unit) const {
    return std::find(m_units.begin(), m_units.end(), unit) != m_units.end();
}

int32_t CNorUnitGroup::CountOccupiedPositions() const {
    return static_cast<int32_t>(std::count_if(std::begin(m_places), std::end(m_places),
                                              [](const CNorvastID& id) { return !id.IsEmpty(); }));
}

int32_t CNorUnitGroup::FreeCapacity(const INorvastObjectMap* map) const {
    // The occupied places can outnumber the capacity when that is forced low: 4 occupied with a
    // capacity of 3 gives 0, not -1.
    return std::max(0, GetCapacity(map) - CountOccupiedPositions());
}

void CNorUnitGroup::CollectUnitIds(KySet<CNorvastID>& ids) const {
    for (const CNorvastID& unit : m_units)
        ids.insert(unit);
}

void CNorUnitGroup::AppendUnitIds(KyVector<CNorvastID>& ids) const {
    for (const CNorvastID& unit : m_units)
        ids.push_back(unit);
}

void CNorUnitGroup::SnapshotPositions(std::pair<CNorvastID, CNorvastID> (&out)[kPlaceCount],
                                      const INorvastObjectMap* map) const {
    for (int32_t i = 0; i < kPlaceCount; ++i) {
        if (m_places[i].IsEmpty())
            out[i] = {CNorvastID(), CNorvastID()};
        else
            out[i] = {m_places[i], GetUnitTypeIdOf(map, m_places[i])};
    }
}

bool CNorUnitGroup::HasRoomForExchange(const INorvastObjectMap* map, const CNorvastID& incomingTypeA,
                                       const CNorvastID& incomingTypeB, const CNorvastID& leavingUnitC,
                                       const CNorvastID& leavingUnitD) const {
    // The leaving units are given as unit ids and the arriving ones as types, because an arriving
    // unit need not exist yet. With one place free and a small unit leaving, 1 + 1 covers a big
    // arrival of 2. Only amounts are compared, not whether the free places share a lane.
    const int32_t leaving =
        RoomOfType(GetUnitTypeIdOf(map, leavingUnitC)) + RoomOfType(GetUnitTypeIdOf(map, leavingUnitD));
    return leaving + FreeCapacity(map) >= RoomOfType(incomingTypeA) + RoomOfType(incomingTypeB);
}

bool CNorUnitGroup::ExtractUnit(const CScenarioVisitor&, const CNorvastID& unit, INorvastObjectMap*) {
    return RemoveUnitFromGroup(unit);
}

bool CNorUnitGroup::ReinsertUnit(const CScenarioVisitor&, const CNorvastID& unit, int32_t place,
                                 INorvastObjectMap* map) {
    if (place < 0 || place >= kPlaceCount || unit.IsEmpty() || HasUnit(unit)) return false;
    m_units.push_back(unit);
    m_places[place] = unit;
    // The partner works from either side of the lane: a big unit put back at 3 is also written on
    // 2. Whatever stood on these places is overwritten, so the caller must have freed them.
    if (IsBigUnitType(GetUnitTypeIdOf(map, unit))) m_places[PartnerPosition(place)] = unit;
    return true;
}

// Only the places change, not the list. The caller must pass ids that are listed, and give each
// listed unit a place, or IsValid fails and RemoveUnit refuses the unit left out.
bool CNorUnitGroup::SetPositions(const CScenarioVisitor&, const CNorvastID (&places)[kPlaceCount]) {
    std::copy(std::begin(places), std::end(places), std::begin(m_places));
    return true;
}

// Only stores the number; it takes effect where a GetCapacity override reads it, as the ruin's
// does. Passing kNotForced lifts the limit.
bool CNorUnitGroup::ForceUnitMax(const CScenarioVisitor&, int32_t value) {
    m_forcedCapacity = value;
    return true;
}

// All tests come before the first change, so a refusal leaves the group as it was. Capacity and
// CanAddUnit are not consulted here.
bool CNorUnitGroup::PlaceUnit(const CNorvastID& unit, int32_t place, INorvastObjectMap* map) {
    if (place < 0 || place >= kPlaceCount) return false;
    const CNorUnit* object = GetUnit(map, unit);
    const IUsSoldier* soldier = object ? QueryIUsSoldier(object->GetType()) : nullptr;
    if (!soldier) return false;
    if (HasUnit(unit) || !m_places[place].IsEmpty()) return false;
    const bool big = !soldier->IsSizeSmall();
    // The odd test must stay first: it rejects place 5 before place + 1 would index past the last
    // entry. A big unit can thus start only on 0, 2 or 4.
    if (big && ((place & 1) || !m_places[place + 1].IsEmpty())) return false;
    m_units.push_back(unit);
    m_places[place] = unit;
    if (big) m_places[place + 1] = unit;
    return true;
}

// Places are matched by id, not by the unit's size, so both are emptied even if its type has
// changed size since it was placed.
bool CNorUnitGroup::RemoveUnitFromGroup(const CNorvastID& unit) {
    auto it = std::find(m_units.begin(), m_units.end(), unit);
    if (it == m_units.end() || GetUnitPosition(unit) < 0) return false;
    // Every place holding the id is emptied: a big unit's two, a small unit's
    // one.
    for (CNorvastID& place : m_places)
        if (place == unit) place = CNorvastID();
    // The list entry goes last, because the caller may have passed a reference to that very
    // element. Later units move down one index.
    m_units.erase(it);
    return true;
}

// The ruin's guard.

int32_t CNorUnitGroupRuin::GetCapacity(const INorvastObjectMap*) const {
    return GetForcedCapacity() != kNotForced ? GetForcedCapacity() : kPlaceCount;
}

bool CNorUnitGroupRuin::CanAddUnit(const INorvastObjectMap*, const CNorvastID& unitType, bool) const {
    return !IsStackLeaderType(unitType) && !IsGuardianType(unitType);
}

// Uses the base call with an empty unit as a pure test: it returns false if units are listed and
// true otherwise, and changes nothing.
bool CNorUnitGroupRuin::IsEmptyGroup(bool flag, INorvastObjectMap* map) {
    if (flag) return false;
    return CNorUnitGroup::InitWithUnit(CNorvastID(), 0, map);
}
