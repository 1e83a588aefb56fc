/*
 * Keeps a list of destroyed stacks, answers look-ups in it and streams it to or from the
 * scenario's tables. AddDestroyedStack and a reading Stream both ask FindDestroyedStack before
 * they append an entry. The free functions at the end derive the identifier under which a map
 * holds this object and fetch the object by it.
 */
#include "ScenLib/CNorStackDestroyed.h"

#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

CNorStackDestroyed::CNorStackDestroyed(const CNorvastID& id) : INorScenarioObject(id) {}

CNorStackDestroyed::~CNorStackDestroyed() = default;

CNorStackDestroyed::Entries::const_iterator
CNorStackDestroyed::FindDestroyedStack(const CNorvastID& id) const {
    // An entry may have no source template, so without this test the empty id would match the
    // first such entry.
    if (id.IsEmpty()) return m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->stack == id || it->sourceTemplate == id) return it;
    return m_entries.end();
}

bool CNorStackDestroyed::AddDestroyedStack(const CScenarioVisitor&, const INorvastObjectMap* map,
                                           const CNorvastID& stack, const CNorvastID& killer,
                                           const CNorvastID& sourceTemplate) {
    if (FindDestroyedStack(stack) != m_entries.end()) return false;
    CNorvastID recordedKiller = killer;
    // The killer stays empty when no neutral player is found; the entry is added all the same.
    if (recordedKiller.IsEmpty()) {
        const CNorPlayer* neutral = FindPlayerByRace(LRaceCategory::L_NEUTRAL, map);
        if (neutral) recordedKiller = neutral->GetId();
    }
    m_entries.push_back(CStackDestroyedEntry{stack, recordedKiller, sourceTemplate});
    return true;
}

void CNorStackDestroyed::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kStackDestroyed, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    // A write sends this size out; a read gets the stored number in the same variable, which then
    // bounds the loop below.
    int32_t count = static_cast<int32_t>(m_entries.size());
    StreamListLength(env, kCountStackDestroyed, m_id, &count);
    if (s.IsWriting()) {
        for (CStackDestroyedEntry& entry : m_entries) {
            s.BegRecord();
            s.StreamId("ID_STACK", &entry.stack);
            s.StreamId("ID_KILLER", &entry.killer);
            s.StreamId("SRCTMPL_ID", &entry.sourceTemplate);
            s.EndRecord();
        }
        opener.Close();
        return;
    }
    // The list grows as records come: a count from the data allocates nothing.
    m_entries.clear();
    for (int32_t i = 0; i < count; ++i) {
        CStackDestroyedEntry entry;
        s.BegRecord();
        s.StreamId("ID_STACK", &entry.stack);
        // A missing field leaves its id empty. The neutral player that AddDestroyedStack records
        // for an empty killer is not filled in here.
        if (s.HasField("ID_KILLER")) s.StreamId("ID_KILLER", &entry.killer);
        if (s.HasField("SRCTMPL_ID")) s.StreamId("SRCTMPL_ID", &entry.sourceTemplate);
        s.EndRecord();
        // Tested before the append, so an entry is compared with the earlier ones only. The
        // records read before a duplicate stay in m_entries when this throws.
        if (FindDestroyedStack(entry.stack) != m_entries.end())
            ThrowScenarioError("CNorStackDestroyed::Stream: duplicate");
        m_entries.push_back(entry);
    }
    opener.Close();
}

void CNorStackDestroyed::FillSchemaSample() {
    m_entries.assign(1, CStackDestroyedEntry{});
}

CNorvastID GetStackDestroyedId(const CNorvastID& scenarioId) {
    return CNorvastID::FromParts(scenarioId.GetCategory(), scenarioId.GetNumber(), kIdTypeStackDestroyed, 0);
}

CNorStackDestroyed* GetStackDestroyed(const INorvastObjectMap* map) {
    return map ? ScenarioObjectCast<CNorStackDestroyed>(map->FindObject(GetStackDestroyedId(map->GetId())))
               : nullptr;
}

CNorStackDestroyed* GetStackDestroyedForChange(INorvastObjectMap* map) {
    // The look-up for reading has tested presence and class, which the static_cast below does not
    // do.
    if (!GetStackDestroyed(map)) return nullptr;
    return static_cast<CNorStackDestroyed*>(map->FindObjectForChange(GetStackDestroyedId(map->GetId())));
}
