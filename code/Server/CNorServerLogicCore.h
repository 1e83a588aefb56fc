#pragma once
// The part of the server that knows the people at the table: which network player sits on which
// scenario player, who hosts, which races are free and what the lobby chose. It answers the lobby's
// requests, loads and prepares the scenario, fixes the turn order when the host starts and brackets
// the host client's batches of queued commands. It holds the authoritative object map.
//
// Everything runs on the server thread.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"
#include "Network2/CNetMsgMap.h"
#include "Network2/IKyNetService.h"
#include "Server/INorServerLogic.h"
#include "Server/ServerPlayerEntry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBattleState;
class CCommandMsg;
class CKyStream;
class CLogFile;
class CNetMsg;
class CNetMsgMap;
class CNorServer;
class CNorvastScenarioMap;
class CStreamBits;
class INorvastStreamEnv;
class SaveSummary;
class CMenusDiffLevelMsg;
class CMenusStartCashMsg;
class CMenusReqInfoMsg;
class CMenusReqStartInfoMsg;
class CMenusReqRaceMsg;
class CMenusReqLordMsg;
class CMenusReqImportLeaderMsg;
class CImportLeaderMsg;
class CMenusReqStartGameMsg;
class CMenusMaxPlayerMsg;
class CReqKickOutPlayerMsg;
class CSaveGameMsg;
class CMenusReqVersionMsg;

class CNorServerLogicCore : public IKyNetTraffic, public INorServerLogic {
public:
    using IdSet = KySet<CNorvastID>;

    CNorServerLogicCore(CNorServer* server, bool network, bool hotSeat, int32_t version);
    ~CNorServerLogicCore() override;
    CNorServerLogicCore(const CNorServerLogicCore&) = delete;
    CNorServerLogicCore& operator=(const CNorServerLogicCore&) = delete;

    void Sent(uint32_t, uint32_t, uint32_t) override {}
    void Received(uint32_t, uint32_t, uint32_t) override {}

    // A command for one player goes to his seat's network player (nothing for a free or computer
    // seat, which counts as sent; false for a player without a seat); one for every player gets the
    // next broadcast number and goes to all.
    virtual bool SendToPlayers(CCommandMsg& message);
    virtual int32_t CurrentPlayerIndex() const = 0;
    virtual bool AssignRace(uint32_t netId, const LRaceCategory& race);
    virtual bool TakeSeat(uint32_t netId);
    void OnPlayerJoined(uint32_t netId) override;
    void OnPlayerLeft(uint32_t netId) override;
    void OnTimer() override {}
    virtual void KeepSavedAiState(std::unique_ptr<CStreamBits> state, int32_t version) = 0;
    virtual bool SetPlayerInfo(uint32_t netId, int32_t face, const LLordCategory& lord, const char* name);
    virtual void PlayerEntersGame(uint32_t netId, bool isHost) = 0;
    virtual bool NoOpenInteraction() const = 0;
    virtual void SendSystemChatLine() = 0;

    // The two loads: from the scenario tables of the game folder, or from a save or scenario file.
    // False, with the reason in "Kelvorn.log", when the scenario cannot be prepared; the running
    // game (map, events, player table, loaded header, random generators) is then as it was.
    // `random` is the "Random" setting: a new game with it moves the generator's position, a loaded
    // game without it draws on as the saved one would have.
    bool LoadScenarioFromDb(const CNorvastID& scenario, const CNorvastID& campaign, bool newGame);
    bool LoadGame(const char* path, const CNorvastID& campaign, bool newGame, bool random);
    // Saves the running game for the requester and answers him with `CCmdGameSavedMsg` (whether the
    // file was written, its path, `flag`). Outside a hot-seat game only the host may save: anyone
    // else gets false and nothing is sent. A save while a battle waits for a choice writes nothing
    // and answers false. With a campaign file the game goes into a campaign save (WriteCampaignSave)
    // through a temporary file of the save folder, which is gone afterwards whatever happened.
    bool SaveGame(const std::string& name, uint8_t flag, const std::string& campaignFile,
                  int32_t campaignIndex, uint32_t requester);
    // Where saves go; by default the game folder's "SaveGame".
    void SetSaveFolder(const std::string& folder) { m_saveFolder = folder; }
    std::string GetSaveFolder() const;
    // The campaign packages' folder; by default the game folder's "Campaign". A campaign save takes
    // its package only from this folder or the save folder.
    void SetCampaignFolder(const std::string& folder) { m_campaignFolder = folder; }
    std::string GetCampaignFolder() const;
    // Prepares the scenario the environment holds; the reason of a failure in `error`.
    bool SetupScenario(INorvastStreamEnv* env, const CNorvastID& scenario, const CNorvastID& campaign,
                       bool newGame, std::unique_ptr<CStreamBits> savedAiState, int32_t aiStateVersion,
                       std::string& error);

    // Hands a framed message from `netId` to the entry of its class, as the server's registry does;
    // false when no entry took it (a bad header, a class without an entry, a message that does not
    // stream).
    bool DispatchRequest(const uint8_t* frame, uint32_t netId);

    // The folder of the scenario tables ("Scens") and of the server's log.
    void SetGameFolder(const std::string& folder);
    const std::string& GetGameFolder() const { return m_gameFolder; }
    // "Kelvorn.log" in the game folder (on only when the file exists at start).
    CLogFile* GetLog() const { return m_log.get(); }

    CNorServer* GetServer() const { return m_server; }
    CNorvastScenarioMap* GetObjectMap() const { return m_objects.get(); }
    const std::vector<CNorvastID>& GetEvents() const { return m_events; }
    bool IsNetworkGame() const { return m_network; }
    bool IsHotSeat() const { return m_hotSeat; }
    int32_t GetVersion() const { return m_version; }
    uint32_t GetReferenceNetId() const { return m_reference; }
    int32_t GetTurnOffset() const { return m_turnOffset; }
    int32_t GetStartGold() const { return m_startGold; }
    int32_t GetStartMana() const { return m_startMana; }
    const SaveSummary* GetLoadedHeader() const { return m_loadedHeader.get(); }

    // The player table and its look-ups; by net id never finds the server's own id.
    const std::vector<ServerPlayerEntry>& GetPlayerTable() const { return m_table; }
    int32_t GetEntryCount() const { return int32_t(m_table.size()); }
    ServerPlayerEntry* FindEntryByNetId(uint32_t netId);
    ServerPlayerEntry* FindEntryByPlayer(const CNorvastID& player);
    ServerPlayerEntry* FindEntryByRace(const LRaceCategory& race);
    ServerPlayerEntry* GetEntry(int32_t index);
    // Places the player's imported leader, when one waits, and spends the import whatever the
    // placement answers; false when none waits or the placement failed.
    bool PlaceImportedLeader(const CNorvastID& player);
    // Whether the session has told of this player and not of his leaving.
    bool HasSeenJoin(uint32_t netId) const { return m_joined.count(netId) != 0; }
    // The host's seat; null when the host holds none.
    ServerPlayerEntry* FindHostEntry() { return FindEntryByNetId(m_reference); }

    // One refresh of the objects, in set order, to one player or all (0); more than one when the
    // objects do not fit one message. False when a refresh could not be sent.
    bool SendObjects(const IdSet& objects, uint32_t netId);
    bool HumansStillInLobby() const;
    CNorvastID GetCampaignId() const;
    LDifficultyLevel GetGameDifficulty() const;
    void SendPlayerList();
    void SendLobbyInfo(uint32_t netId);
    void SendLobbyInfoToLobby();
    void FixTurnOrder(uint32_t netId);
    bool BeginQueue(bool deferTurnStart);
    void EndQueue();
    void OnClientStartedQueue();
    // The host's "QueueCommands" setting (off until the settings reach the server).
    void SetQueueCommands(bool on) { m_queueCommands = on; }

    // The turn order the host's start fixes: the host's race, then the others in the race order
    // rotated left by the offset (a step at a time, so a negative offset rotates nothing).
    static std::vector<LRaceCategory> TurnOrderOfRaces(const std::vector<LRaceCategory>& races,
                                                       const LRaceCategory& hostRace, int32_t offset);
    // The seats' order of a loaded game: the races its header records as human, in its order, then
    // the scenario's other races in the scenario's order.
    static std::vector<LRaceCategory> HumanRacesFirst(const std::vector<LRaceCategory>& races,
                                                      const std::vector<LRaceCategory>& humans);
    // The race's place in the order the core sorts races by.
    static int32_t RaceSortKey(const LRaceCategory& race);
    // Neutral: any race but the four playable categories.
    static bool IsNeutralRace(const LRaceCategory& race);

protected:
    // Registers a request entry on the server's message map.
    template <class Msg, class Receiver>
    void AddRequestEntry(Receiver* receiver, bool (Receiver::*handler)(const Msg*, uint32_t));
    CNetMsgMap* GetMessageMap() const { return m_messageMap.get(); }
    // Writes a line to "Kelvorn.log".
    void LogLine(const std::string& line);
    // The seats' players in the order a load of a game with this header fills the table (the
    // scenario's races, the header's human races first); every scenario race once.
    std::vector<CNorvastID> TableOrderOf(const SaveSummary* header) const;
    // Writes the computer players' state in the given players' order; false when it cannot.
    virtual bool WriteAiState(CStreamBits&, const std::vector<CNorvastID>&) { return true; }
    // Whether a loaded computer players' state streams for every seat of the table just filled.
    virtual bool CheckSavedAiState(const CStreamBits&, int32_t) { return true; }
    // Whether a battle waits for a player's choice (it lives in memory only, so no save holds it).
    virtual bool HasOpenBattle() const { return false; }
    // Packs the save at `savePath` into the campaign save "<save folder>/<name>.csg" of the campaign
    // package `campaignFile`: the save as "K2CC_Current.sg" in place of quest `campaignIndex`, then
    // the quests after it. False, nothing written, when the package lies outside the campaign and
    // save folders, does not open, or has no such quest. The caller removes the save afterwards.
    virtual bool WriteCampaignSave(const std::string& name, const std::string& savePath,
                                   const std::string& campaignFile, int32_t campaignIndex);

    // Whether a request from `netId` for `player` passes the request check (the host-only settings
    // and the kick-out come from the host alone). A refused request changes nothing: its sender alone
    // gets an empty refresh and a chat line saying why, and "Kelvorn.log" a line.
    // `trustedBattle`: the record the player was last asked to act on, for a battle action.
    bool PassesRequestCheck(const CNetMsg& request, uint32_t netId, const CNorvastID& player,
                            const CBattleState* trustedBattle = nullptr);
    // What the refused sender gets.
    void RefuseRequest(const CNetMsg& request, uint32_t netId, int code);
    // The computer players of a fresh game.
    virtual void CreateAiPlayers() = 0;

    int32_t m_startGold = 0;
    int32_t m_startMana = 0;

private:
    bool OnDiffLevel(const CMenusDiffLevelMsg* msg, uint32_t from);
    bool OnStartCash(const CMenusStartCashMsg* msg, uint32_t from);
    bool OnReqInfo(const CMenusReqInfoMsg* msg, uint32_t from);
    bool OnReqStartInfo(const CMenusReqStartInfoMsg* msg, uint32_t from);
    bool OnReqRace(const CMenusReqRaceMsg* msg, uint32_t from);
    bool OnReqLord(const CMenusReqLordMsg* msg, uint32_t from);
    bool OnReqImportLeader(const CMenusReqImportLeaderMsg* msg, uint32_t from);
    bool OnImportLeader(const CImportLeaderMsg* msg, uint32_t from);
    bool OnReqStartGame(const CMenusReqStartGameMsg* msg, uint32_t from);
    bool OnMaxPlayer(const CMenusMaxPlayerMsg* msg, uint32_t from);
    bool OnKickOut(const CReqKickOutPlayerMsg* msg, uint32_t from);
    bool OnSaveGame(const CSaveGameMsg* msg, uint32_t from);
    bool OnReqVersion(const CMenusReqVersionMsg* msg, uint32_t from);

    void FillPlayerTable();
    // What a failed load must give back; taken before the load changes anything.
    struct LoadBackup;
    LoadBackup TakeLoadBackup();
    void RestoreLoadBackup(LoadBackup& backup, const char* what, const std::string& error);
    bool WriteSaveFile(const std::string& path, uint32_t requester);
    void GiveStartCash();
    bool ReadObjects(INorvastStreamEnv* env, std::string& error);
    void FreeEntry(ServerPlayerEntry& entry);

    CNorServer* m_server;
    bool m_network;
    bool m_hotSeat;
    int32_t m_version;
    bool m_queueCommands = false;
    std::unique_ptr<CNetMsgMap> m_messageMap;
    std::unique_ptr<CNorvastScenarioMap> m_objects;
    std::vector<CNorvastID> m_events;
    std::unique_ptr<SaveSummary> m_loadedHeader;
    uint32_t m_reference = kNetPlayerServer;
    std::vector<ServerPlayerEntry> m_table;
    int32_t m_turnOffset = 0;
    std::unique_ptr<std::map<uint32_t, std::string>> m_joinNames;
    std::string m_gameFolder;
    std::string m_saveFolder;
    std::string m_campaignFolder;
    std::unique_ptr<CLogFile> m_log;
    std::set<uint32_t> m_joined;
};

template <class Msg, class Receiver>
void CNorServerLogicCore::AddRequestEntry(Receiver* receiver,
                                          bool (Receiver::*handler)(const Msg*, uint32_t)) {
    m_messageMap->AddEntry(NewNetMsgEntry<Msg, Receiver>(receiver, handler));
}
