/*
 * Keeps the entries of all players in one flat list, picks out those of a single player, and
 * streams the list with the scenario. AddEntry stores the sequence number it is given, so the
 * number for a new entry comes from GetNextSequenceNumber beforehand. The free functions find the
 * log through an identifier derived from the scenario's own.
 */
#include "ScenLib/CNorQuestLog.h"

#include "ScenLib/CNorScenException.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>

CNorQuestLog::CNorQuestLog(const CNorvastID& id) : INorScenarioObject(id) {}

CNorQuestLog::~CNorQuestLog() = default;

void CNorQuestLog::GetEntriesOfPlayer(const CNorvastID& player,
                                      KyVector<CQuestLogPlayerEntry>& result) const {
    result.clear();
    for (const CQuestLogEntry& entry : m_entries)
        if (entry.player == player) result.push_back(entry.entry);
}

int32_t CNorQuestLog::GetNextSequenceNumber(const CNorvastID& player) const {
    // Starting from 0 gives a player without entries the number 1. Gaps are not filled: entries 1,
    // 2 and 5 give 6.
    int32_t highest = 0;
    for (const CQuestLogEntry& entry : m_entries)
        if (entry.player == player) highest = std::max(highest, entry.entry.sequence);
    return highest + 1;
}

bool CNorQuestLog::AddEntry(const CNorvastID& player, int32_t sequence, int32_t turn, int32_t type,
                            const CNorvastID& event, int32_t effect) {
    // Checked before the append, so a refused entry leaves the list as it was.
    if (!TurnValue::IsValidTurnValue(turn)) return false;
    m_entries.push_back(
        CQuestLogEntry{player, CQuestLogPlayerEntry{sequence, TurnValue(turn), type, event, effect}});
    return true;
}

void CNorQuestLog::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    // Returns before the opener exists, so the database environment sees neither the table nor its
    // count, and the entries in memory stay.
    if (env && env->GetEnvType() == kStreamEnvDatabase) return;
    StreamOpener opener(env, scenstream::kQuestLog, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    // Taken before the clear below; on reading, the streamed length replaces it through the
    // pointer and drives the loop.
    int32_t count = static_cast<int32_t>(m_entries.size());
    if (s.IsReading()) m_entries.clear();
    StreamListLength(env, kCountQuestLogs, m_id, &count);

    // One routine serves both directions, which keeps the fields and their order the same in
    // writing and reading.
    auto streamEntry = [&s](CQuestLogEntry& e) {
        s.BegRecord();
        s.StreamId("ID_PLAYER", &e.player);
        s.StreamInt("SEQ_NUM", &e.entry.sequence);
        StreamTurn(s, "CUR_TURN", &e.entry.turn);
        s.StreamInt("TYPE", &e.entry.type);
        s.StreamId("ID_EVENT", &e.entry.event);
        s.StreamInt("EFF_NUM", &e.entry.effect);
        s.EndRecord();
    };
    if (s.IsWriting()) {
        for (CQuestLogEntry& entry : m_entries)
            streamEntry(entry);
    } else {
        // Entries read before a failure stay in the list.
        for (int32_t i = 0; i < count; ++i) {
            CQuestLogEntry entry;
            streamEntry(entry);
            m_entries.push_back(entry);
        }
    }
    opener.Close();
}

CNorvastID GetQuestLogId(const CNorvastID& scenarioId) {
    return CNorvastID::FromParts(scenarioId.GetCategory(), scenarioId.GetNumber(), kIdTypeQuestLog, 0);
}

CNorQuestLog* GetQuestLog(const INorvastObjectMap* map) {
    return map ? ScenarioObjectCast<CNorQuestLog>(map->FindObject(GetQuestLogId(map->GetId()))) : nullptr;
}

CNorQuestLog* GetQuestLogForChange(INorvastObjectMap* map) {
    // Settles that the object exists and is a quest log; the static_cast below relies on it.
    if (!GetQuestLog(map)) return nullptr;
    return static_cast<CNorQuestLog*>(map->FindObjectForChange(GetQuestLogId(map->GetId())));
}
