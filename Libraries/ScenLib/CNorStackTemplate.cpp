/*
 * Holds a stack described by unit types and streams it as one record plus a list of modifiers in a
 * second table. The types stand in a list, and the formation places hold types taken from that
 * list; a record stores each place as an index into it, so the list has to be there before the
 * places are filled, in the setters as in a load. The setters check only ranges and list
 * membership, while IsValid tests the template against global data and the map's players and
 * sub-races.
 */
#include "ScenLib/CNorStackTemplate.h"

#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamLookup.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>

namespace {

// The first two tables are indexed by position in the type list, the third by formation place:
// UNIT_2 is the third listed type, POS_2 the list index of the type on place 2.
constexpr const char* kTemplateUnitFields[CNorStackTemplate::kPlaceCount] = {"UNIT_0", "UNIT_1", "UNIT_2",
                                                                             "UNIT_3", "UNIT_4", "UNIT_5"};
constexpr const char* kTemplateLevelFields[CNorStackTemplate::kPlaceCount] = {
    "UNIT_0_LVL", "UNIT_1_LVL", "UNIT_2_LVL", "UNIT_3_LVL", "UNIT_4_LVL", "UNIT_5_LVL"};
constexpr const char* kTemplatePlaceFields[CNorStackTemplate::kPlaceCount] = {"POS_0", "POS_1", "POS_2",
                                                                              "POS_3", "POS_4", "POS_5"};

} // namespace

CNorStackTemplate::CNorStackTemplate(const CNorvastID& id) : INorScenarioObject(id), m_name(id) {
    m_unitTypes.reserve(1);
}

CNorStackTemplate::~CNorStackTemplate() = default;

// A type on places 2 and 3 gives 2. The empty id gives the first free place, since free places
// hold it.
int32_t CNorStackTemplate::FindUnitPosition(const CNorvastID& unitType) const {
    for (int32_t place = 0; place < kPlaceCount; ++place)
        if (m_places[place] == unitType) return place;
    return -1;
}

CNorvastID CNorStackTemplate::GetUnitAtPosition(int32_t place) const {
    return place >= 0 && place < kPlaceCount ? m_places[place] : CNorvastID();
}

// The result is not cleared first: a vector used for two places ends up with the pairs of both.
bool CNorStackTemplate::GetTemplateModifiers(KyVector<Modifier>& result, int32_t place) const {
    for (const Modifier& modifier : m_modifiers)
        if (modifier.second == place) result.push_back(modifier);
    return true;
}

// Callers keep the place within 0..5, the places that StreamModifiers writes.
bool CNorStackTemplate::AddTemplateModifier(const CNorvastID& modifier, int32_t place) {
    m_modifiers.push_back(Modifier(modifier, place));
    return true;
}

bool CNorStackTemplate::SetFacing(int32_t facing) {
    // Tested before the value is narrowed to a byte, where 256 would become 0 and pass.
    if (facing < 0 || facing > kMaxFacing) return false;
    m_facing = static_cast<uint8_t>(facing);
    return true;
}

bool CNorStackTemplate::AddUnitType(const CNorvastID& unitType) {
    // The limit matches the six unit fields of the record. A type already listed is accepted
    // again; searches by type then find its first position.
    if (unitType.IsEmpty() || m_unitTypes.size() >= static_cast<size_t>(kPlaceCount)) return false;
    m_unitTypes.push_back(unitType);
    return true;
}

bool CNorStackTemplate::SetUnitAtPosition(int32_t place, const CNorvastID& unitType) {
    if (place < 0 || place >= kPlaceCount) return false;
    // A place is saved as an index into m_unitTypes, so a type that is not listed could not be
    // written. The empty id needs no listing and clears the place.
    if (!unitType.IsEmpty() &&
        std::find(m_unitTypes.begin(), m_unitTypes.end(), unitType) == m_unitTypes.end())
        return false;
    m_places[place] = unitType;
    return true;
}

bool CNorStackTemplate::ChangeOrder(const CScenarioVisitor&, const LOrderCategory& order,
                                    const CNorvastID& target) {
    m_order = order;
    m_orderTarget = target;
    return true;
}

// Each call in the common part writes or reads the same field, depending on the stream's
// direction. Only the types and places need separate branches, because their stored form differs
// from the one in memory.
void CNorStackTemplate::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kStackTemplate, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    char text[CNorvastID::kTextSize];
    s.BegRecord();
    // The map holds the object under the identifier it was made with.
    CNorvastID templateId = m_id;
    s.StreamId("ID", &templateId);
    s.StreamId("OWNER", &m_owner);
    StreamUnitLevel(s, &m_leader, "LEADER", "LEADER_LVL");
    s.StreamText("NAME_TXT", &m_name);
    s.StreamId("ORDER_TARG", &m_orderTarget);
    // Without this field m_subRace keeps the value it had.
    if (s.HasField("SUBRACE")) s.StreamId("SUBRACE", &m_subRace);
    StreamLookup(s, "ORDER", m_order, LoadedEnumTable<LOrderCategory>());

    if (s.IsWriting()) {
        // All six type fields are written whatever the list's length. With two types listed, the
        // other four get the empty id, and the first of these ends the list on reading.
        for (int32_t i = 0; i < kPlaceCount; ++i) {
            CNorvastID type = static_cast<size_t>(i) < m_unitTypes.size() ? m_unitTypes[i] : CNorvastID();
            StreamUnitLevel(s, &type, kTemplateUnitFields[i], kTemplateLevelFields[i]);
        }
        for (int32_t i = 0; i < kPlaceCount; ++i) {
            // With types A and B listed and B on places 2 and 3, the six fields get -1, -1, 1, 1,
            // -1, -1.
            int32_t index = -1;
            if (!m_places[i].IsEmpty()) {
                auto it = std::find(m_unitTypes.begin(), m_unitTypes.end(), m_places[i]);
                if (it != m_unitTypes.end()) index = static_cast<int32_t>(it - m_unitTypes.begin());
            }
            s.StreamInt(kTemplatePlaceFields[i], &index);
        }
    } else {
        // The list is rebuilt before the places are read, since their indexes are checked against
        // its new size.
        m_unitTypes.clear();
        bool ended = false;
        for (int32_t i = 0; i < kPlaceCount; ++i) {
            if (ended) {
                // The types after the first empty one are not part of the list: read past them
                // without asking global data about them.
                CNorvastID ignored;
                int32_t level = 0;
                s.StreamId(kTemplateUnitFields[i], &ignored);
                s.StreamInt(kTemplateLevelFields[i], &level);
                continue;
            }
            CNorvastID type;
            StreamUnitLevel(s, &type, kTemplateUnitFields[i], kTemplateLevelFields[i]);
            // Stored types A, empty, B give a list of A alone, so a place with index 2 is refused
            // below.
            if (type.IsEmpty())
                ended = true;
            else
                m_unitTypes.push_back(type);
        }
        for (int32_t i = 0; i < kPlaceCount; ++i) {
            int32_t index = -1;
            s.StreamInt(kTemplatePlaceFields[i], &index);
            // Cleared before the index is looked at, so that -1 leaves the place empty rather than
            // with its former type.
            m_places[i] = CNorvastID();
            if (index == -1) continue;
            // With two types listed, 0 and 1 pass, while 2 and -2 throw.
            if (index < 0 || index >= static_cast<int32_t>(m_unitTypes.size()))
                ThrowScenarioError("StreamUnits: invalid index");
            m_places[i] = m_unitTypes[index];
        }
    }
    s.StreamBool("USE_FACING", &m_useFacing);
    s.StreamByte("FACING", &m_facing);
    // StreamByte lets any value of a byte through, so the bound of 7 is tested here, for a write
    // as well as a read. The field is unsigned and needs no lower bound.
    if (m_facing > kMaxFacing)
        ThrowScenarioFormatted("NorStack: Invalid facing '%d' for '%s'", m_facing, m_id.ToString(text));
    s.EndRecord();
    StreamModifiers(env);
    opener.Close();
}

void CNorStackTemplate::FillSchemaSample() {
    // Place 0 is among those StreamModifiers walks, so writing the sample gives a modifier record
    // too.
    m_modifiers.assign(1, Modifier(CNorvastID(), 0));
}

void CNorStackTemplate::StreamModifiers(INorvastStreamEnv* env) {
    INorvastStreamCount* counts = env ? env->GetCountStream() : nullptr;
    if (!counts) ThrowInvalidStream("");
    int32_t count = 0;
    if (env->IsWriting()) {
        count = static_cast<int32_t>(m_modifiers.size());
        StreamListLength(env, kCountStackTemplateModifiers, m_id, &count);
    } else if (counts->HasCount(m_id)) {
        // Without a count under this id, count stays 0 and the reading loop takes no records.
        StreamListLength(env, kCountStackTemplateModifiers, m_id, &count);
    }
    CStreamKeys keys;
    // The key narrows the stream to this template's rows, so the loops below handle only the place
    // and the modifier.
    keys.AddId("TEMPLAT_ID", m_id);
    StreamOpener opener(env, scenstream::kStackTemplateModifiers, keys);
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    if (s.IsWriting()) {
        // Records go out by place, not in insertion order: pairs for places 3, 0, 3 are written as
        // 0, 3, 3. The order within one place is kept, also after a reload.
        for (int32_t place = 0; place < kPlaceCount; ++place) {
            KyVector<Modifier> ofPlace;
            GetTemplateModifiers(ofPlace, place);
            for (Modifier& modifier : ofPlace) {
                s.BegRecord();
                s.StreamInt("UNIT_POS", &modifier.second);
                s.StreamId("MODIF_ID", &modifier.first);
                s.EndRecord();
            }
        }
        opener.Close();
        return;
    }
    // The records come in first, the pairs are added once all were read.
    KyVector<Modifier> read;
    for (int32_t i = 0; i < count; ++i) {
        Modifier modifier(CNorvastID(), 0);
        s.BegRecord();
        const bool hasPlace = s.HasField("UNIT_POS");
        if (hasPlace) s.StreamInt("UNIT_POS", &modifier.second);
        // Saving lists the modifiers of the six places only: one of another place would be lost.
        if (hasPlace && (modifier.second < 0 || modifier.second >= kPlaceCount))
            ThrowInvalidIntValue("UNIT_POS", modifier.second);
        s.StreamId("MODIF_ID", &modifier.first);
        s.EndRecord();
        // A record without a place is read to its end, but its modifier is dropped.
        if (hasPlace) read.push_back(modifier);
    }
    opener.Close();
    // The former pairs go only now, so a throw while reading leaves m_modifiers as it was.
    m_modifiers.clear();
    for (const Modifier& modifier : read)
        AddTemplateModifier(modifier.first, modifier.second);
}

// Looks at the types on places; a type that is listed but stands on no place is not tested.
bool CNorStackTemplate::IsValid(INorvastObjectMap* map) {
    int32_t leaders = 0;
    for (int32_t place = 0; place < kPlaceCount; ++place) {
        const CNorvastID& type = m_places[place];
        if (type.IsEmpty()) continue;
        // A big type fills its even place and the next: its lane is tested once.
        if ((place & 1) && m_places[place - 1] == type && IsBigUnitType(type)) continue;
        const IUsUnit* unit = FindGlobalUnitType(type);
        if (!unit) return false;
        // The count rises only for leader types. A big leader on places 2 and 3 counts once,
        // because place 3 was skipped above; two small leaders there count twice and fail.
        if (QueryIUsStackLeader(unit) && ++leaders > 1) return false;
    }
    if (m_owner.IsEmpty() || !GetPlayer(map, m_owner)) return false;
    // An empty sub-race is accepted; one that is given needs a map to be found in.
    if (!m_subRace.IsEmpty()) {
        const auto* subRace = map ? ScenarioObjectCast<CNorSubRace>(map->FindObject(m_subRace)) : nullptr;
        if (!subRace || subRace->GetPlayer() != m_owner) return false;
    }
    return true;
}

CNorStackTemplate* GetStackTemplate(const INorvastObjectMap* map, const CNorvastID& id) {
    return map ? ScenarioObjectCast<CNorStackTemplate>(map->FindObject(id)) : nullptr;
}

CNorStackTemplate* GetStackTemplateForChange(INorvastObjectMap* map, const CNorvastID& id) {
    // This tests the class, which the static_cast below relies on.
    if (!GetStackTemplate(map, id)) return nullptr;
    return static_cast<CNorStackTemplate*>(map->FindObjectForChange(id));
}
