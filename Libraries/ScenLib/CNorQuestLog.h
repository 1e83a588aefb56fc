#pragma once
// The quest log of a game: one entry each time a player was shown an event's message, with the
// turn, the event and the effect that showed it. Saved with a game; the scenario tables do not
// carry it.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>

// An entry as a player's list shows it.
struct CQuestLogPlayerEntry {
    int32_t sequence = 0; // 1, 2, 3 ... per player
    TurnValue turn;
    int32_t type = 0; // the popup effect writes 0
    CNorvastID event;
    int32_t effect = 0; // the index of the effect within the event
};

struct CQuestLogEntry {
    CNorvastID player;
    CQuestLogPlayerEntry entry;
};

class CNorQuestLog : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeQuestLog;

    explicit CNorQuestLog(const CNorvastID& id);
    ~CNorQuestLog() override;

    const KyVector<CQuestLogEntry>& GetEntries() const { return m_entries; }
    // Empties `result`, then appends the player's entries in list order.
    void GetEntriesOfPlayer(const CNorvastID& player, KyVector<CQuestLogPlayerEntry>& result) const;
    // One above the highest sequence number of the player's entries; 1 for the first.
    int32_t GetNextSequenceNumber(const CNorvastID& player) const;
    // Appends an entry. Refused only for a turn that is neither -1 nor 0..999: the log could not be
    // saved any more.
    bool AddEntry(const CNorvastID& player, int32_t sequence, int32_t turn, int32_t type,
                  const CNorvastID& event, int32_t effect);

    // Stream "SQLog.dbf", its length under the count type QUEST_LOGS; nothing in the scenario tables.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;

private:
    KyVector<CQuestLogEntry> m_entries;
};

// Category and number of the scenario identifier, type QL, counter 0.
CNorvastID GetQuestLogId(const CNorvastID& scenarioId);
// The quest log of the map, for reading or for change; null when absent or of another class.
CNorQuestLog* GetQuestLog(const INorvastObjectMap* map);
CNorQuestLog* GetQuestLogForChange(INorvastObjectMap* map);
