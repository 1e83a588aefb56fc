/*
 * Keeps the server's side of a game from loading a scenario to the players' entry into it: the
 * object map, a table of seats tied to races, and the lobby's settings. Raw frames come in through
 * DispatchRequest and reach the handlers registered in the constructor, which change the table or
 * the map and send the outcome through m_server. Both load paths run SetupScenario, which rebuilds
 * map, event order and seat table, and restore a backup when it fails. A seat is given by
 * AssignRace, entered through TakeSeat and emptied by FreeEntry, so a load must come before any
 * seat can be given.
 */
#include "Server/CNorServerLogicCore.h"

#include "Server/CImportLeaderStore.h"

#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CRacePlayerDesc.h"
#include "GlobalData/TRaceType.h"
#include "KyBase/CKyStream.h"
#include "KyBase/KyRandom.h"
#include "KyFile/CLogFile.h"
#include "Protocol/CCommandMsg.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CRefreshInfo.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/NetChat.h"
#include "Protocol/PlayerRequestCheck.h"
#include "Protocol/RequestMsgs.h"
#include "Rules/FogReveal.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorStreamEnvDB.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenLib/StackVisitors.h"
#include "Server/CNorServer.h"
#include "Server/ServerSaveGame.h"
#include "Server/ServerRefresh.h"

#include <algorithm>
#include <chrono>

namespace {

// GetErrors may return null, from which a std::string must not be built; null becomes an empty
// text, which reads as no message.
std::string CoreEnvErrors(const INorvastStreamEnv& env) {
    return env.GetErrors() ? env.GetErrors() : "";
}

// Inserts a scenario-wide record the map lacks; the texts name the failing step.
template <class Object>
bool CoreEnsureRecord(CNorvastScenarioMap& map, const CNorvastID& id, const char* what, std::string& error) {
    // A record the stream already brought counts as success and keeps its contents, so a reloaded
    // save is not overwritten with blank records.
    if (map.FindObject(id)) return true;
    auto* object = new Object(id);
    // The holder takes the new object before the checks, so both early returns release it, while
    // the raw pointer serves for IsValid.
    refcount_ptr<INorScenarioObject> held(object);
    if (!object->IsValid(&map)) {
        error = std::string("Init ") + what + " Object";
        return false;
    }
    if (!map.InsertObjectShared(held)) {
        error = std::string("Insert ") + what + " Object";
        return false;
    }
    return true;
}

} // namespace

CNorServerLogicCore::CNorServerLogicCore(CNorServer* server, bool network, bool hotSeat, int32_t version)
    : m_server(server), m_network(network), m_hotSeat(hotSeat), m_version(version) {
    // DispatchRequest and the registrations below use m_messageMap without a null test, so a map
    // is made here even when no server is given.
    m_messageMap = server ? server->NewMessageMap() : std::make_unique<CNetMsgMap>(nullptr);
    AddRequestEntry(this, &CNorServerLogicCore::OnDiffLevel);
    AddRequestEntry(this, &CNorServerLogicCore::OnStartCash);
    AddRequestEntry(this, &CNorServerLogicCore::OnReqInfo);
    AddRequestEntry(this, &CNorServerLogicCore::OnReqStartInfo);
    AddRequestEntry(this, &CNorServerLogicCore::OnReqRace);
    AddRequestEntry(this, &CNorServerLogicCore::OnReqLord);
    AddRequestEntry(this, &CNorServerLogicCore::OnReqImportLeader);
    AddRequestEntry(this, &CNorServerLogicCore::OnImportLeader);
    AddRequestEntry(this, &CNorServerLogicCore::OnReqStartGame);
    AddRequestEntry(this, &CNorServerLogicCore::OnMaxPlayer);
    AddRequestEntry(this, &CNorServerLogicCore::OnKickOut);
    AddRequestEntry(this, &CNorServerLogicCore::OnSaveGame);
    AddRequestEntry(this, &CNorServerLogicCore::OnReqVersion);
}

CNorServerLogicCore::~CNorServerLogicCore() = default;

void CNorServerLogicCore::SetGameFolder(const std::string& folder) {
    m_gameFolder = folder;
    // An empty folder falls back to the current directory, as it does for the tables in
    // LoadScenarioFromDb. Until this method has run, LogLine drops what it is given.
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/Kelvorn.log";
    m_log = std::make_unique<CLogFile>(path.c_str());
}

bool CNorServerLogicCore::DispatchRequest(const uint8_t* frame, uint32_t netId) {
    // The header is checked before the name is read, because the offset of the name has a meaning
    // only in a frame that passed that check.
    if (!frame || !NetMsgCheckHeader(frame)) return false;
    const char* name = reinterpret_cast<const char*>(frame + kNetMsgNameOffset);
    return NetMsgDelivered(m_messageMap->Dispatch(name, frame, netId, kNetPlayerServer));
}

void CNorServerLogicCore::LogLine(const std::string& line) {
    if (m_log) m_log->Write(line.c_str());
}

// ---- look-ups --------------------------------------------------------------------------------

ServerPlayerEntry* CNorServerLogicCore::FindEntryByNetId(uint32_t netId) {
    // FreeEntry writes kNetPlayerServer into an emptied seat, so without this test a look-up of
    // that id would return some free seat as if a client held it.
    if (netId == kNetPlayerServer) return nullptr;
    for (ServerPlayerEntry& entry : m_table)
        if (entry.netId == netId) return &entry;
    return nullptr;
}

// The pointer returned here, as by the other look-ups, goes into m_table. FillPlayerTable and
// FixTurnOrder replace the table's contents, so look the entry up again after either of them.
ServerPlayerEntry* CNorServerLogicCore::FindEntryByPlayer(const CNorvastID& player) {
    for (ServerPlayerEntry& entry : m_table)
        if (entry.player == player) return &entry;
    return nullptr;
}

ServerPlayerEntry* CNorServerLogicCore::FindEntryByRace(const LRaceCategory& race) {
    for (ServerPlayerEntry& entry : m_table)
        if (entry.race == race) return &entry;
    return nullptr;
}

ServerPlayerEntry* CNorServerLogicCore::GetEntry(int32_t index) {
    // An index outside the table, negative ones included, gives null instead of reaching past the
    // vector.
    return index >= 0 && index < int32_t(m_table.size()) ? &m_table[size_t(index)] : nullptr;
}

// The key is the position in the fixed list below: human 0, heretic 1, dwarf 2, undead 3, then the
// neutral races. TurnOrderOfRaces sorts by it, so reordering the list changes the order of turns.
int32_t CNorServerLogicCore::RaceSortKey(const LRaceCategory& race) {
    const LRaceCategory order[] = {LRaceCategory::L_HUMAN,          LRaceCategory::L_HERETIC,
                                   LRaceCategory::L_DWARF,          LRaceCategory::L_UNDEAD,
                                   LRaceCategory::L_NEUTRAL,        LRaceCategory::L_NEUTRAL_HUMAN,
                                   LRaceCategory::L_NEUTRAL_ELF,    LRaceCategory::L_NEUTRAL_GREEN_SKIN,
                                   LRaceCategory::L_NEUTRAL_DRAGON, LRaceCategory::L_NEUTRAL_BARBARIAN,
                                   LRaceCategory::L_NEUTRAL_MARSH,  LRaceCategory::L_NEUTRAL_WATER,
                                   LRaceCategory::L_NEUTRAL_WOLF};
    // Unresolved list entries are passed over so that they cannot match an unresolved argument. A
    // race that is not found gets the largest key and sorts last.
    for (int32_t i = 0; i < int32_t(std::size(order)); ++i)
        if (order[i].IsResolved() && order[i] == race) return i;
    return INT32_MAX;
}

// Whatever is not one of the four playable races counts as neutral, so a category added later
// falls on this side until it is named here.
bool CNorServerLogicCore::IsNeutralRace(const LRaceCategory& race) {
    return !(race == LRaceCategory::L_HUMAN || race == LRaceCategory::L_DWARF ||
             race == LRaceCategory::L_HERETIC || race == LRaceCategory::L_UNDEAD);
}

// ---- sending ---------------------------------------------------------------------------------

bool CNorServerLogicCore::SendToPlayers(CCommandMsg& message) {
    if (!m_server) return false;
    // A broadcast goes out with a blank player id and gets its sequence number here, just before
    // sending; a command for one player takes neither step.
    if (message.IsForAllPlayers()) {
        message.SetPlayer(CNorvastID());
        message.AssignSequenceNumber();
        return m_server->SendNetMessage(message, kNetPlayerAll);
    }
    // A command for a player without a seat reaches nobody.
    const ServerPlayerEntry* entry = FindEntryByPlayer(message.GetPlayer());
    if (!entry) return false;
    // When the seat belongs to the server's own network player nothing is sent, yet the command
    // counts as delivered.
    if (entry->netId == m_server->GetNetPlayerId()) return true;
    return m_server->SendNetMessage(message, entry->netId);
}

bool CNorServerLogicCore::SendObjects(const IdSet& objects, uint32_t netId) {
    if (!m_server || !m_objects) return false;
    // The lambda sends each refresh the splitter hands it to the same client and returns the
    // result of that send to the splitter.
    return SendRefreshSplit(*m_objects, objects, [this, netId](CRefreshInfo& refresh) {
        return m_server->SendNetMessage(refresh, netId);
    });
}

void CNorServerLogicCore::SendPlayerList() {
    if (!m_server) return;
    CPlayerListMsg list;
    for (const ServerPlayerEntry& entry : m_table) {
        // Neutral races can have entries in the table, but nobody picks them in the lobby, so
        // clients do not see them in the list.
        if (IsNeutralRace(entry.race)) continue;
        list.entries.push_back(CPlayerListEntry(entry.race, int32_t(entry.netId), entry.name.c_str(),
                                                entry.IsFree(), entry.inGame));
    }
    m_server->SendNetMessage(list, kNetPlayerAll);
}

void CNorServerLogicCore::SendLobbyInfo(uint32_t netId) {
    if (!m_server) return;
    CMenusAnsInfoMsg info;
    // Without a loaded scenario these fields keep their defaults, and the rest of the answer is
    // still sent.
    if (const CScenarioInfo* scenario = m_objects ? GetScenarioInfo(m_objects.get()) : nullptr) {
        info.scenarioName = scenario->GetName().c_str();
        info.scenarioDesc = scenario->GetDescription().c_str();
        info.difficulty = scenario->GetGameDifficulty();
        info.suggestedLevel = scenario->GetSuggestedLevel();
        info.currentTurn = scenario->GetCurrentTurn().Get();
    }
    for (const ServerPlayerEntry& entry : m_table)
        if (entry.IsFree() && !IsNeutralRace(entry.race)) info.freeRaces.push_back(entry.race);
    info.startGold = m_startGold;
    info.startMana = m_startMana;
    const uint32_t max = m_server->GetSession() ? m_server->GetSession()->GetMaxPlayers() : 0;
    // The reported number is one below the session's limit: a limit of 5 is shown as 4. The test
    // for zero keeps the unsigned subtraction from wrapping when there is no session.
    info.maxPlayers = int32_t(max > 0 ? max - 1 : 0);
    const ServerPlayerEntry* host = FindHostEntry();
    // Clients learn from this flag whether the host is in the game, the condition OnReqStartGame
    // puts on the start of anyone else.
    info.hostEntered = host && host->inGame;
    m_server->SendNetMessage(info, netId);
}

void CNorServerLogicCore::SendLobbyInfoToLobby() {
    // The lobby is made up of seats that are held but not yet in the game; a client without a seat
    // is not reached. The ids are collected first, so the sending loop does not walk the table
    // itself.
    std::vector<uint32_t> lobby;
    for (const ServerPlayerEntry& entry : m_table)
        if (!entry.IsFree() && !entry.inGame) lobby.push_back(entry.netId);
    for (uint32_t netId : lobby)
        SendLobbyInfo(netId);
}

bool CNorServerLogicCore::HumansStillInLobby() const {
    int32_t notInGame = 0;
    int32_t free = 0;
    for (const ServerPlayerEntry& entry : m_table) {
        notInGame += entry.inGame ? 0 : 1;
        free += entry.IsFree() ? 1 : 0;
    }
    // FreeEntry clears inGame, so a free seat is counted on both sides and cancels out. With four
    // seats, two free, one playing and one waiting, the counts are 3 and 2, and the difference is
    // the waiting player.
    return notInGame != free;
}

CNorvastID CNorServerLogicCore::GetCampaignId() const {
    const CScenarioInfo* info = m_objects ? GetScenarioInfo(m_objects.get()) : nullptr;
    // Without scenario info the answer is an invalid id rather than a blank one; OnReqImportLeader
    // compares it with the campaign that takes leaders.
    return info ? info->GetCampaignId() : CNorvastID::MakeInvalid();
}

LDifficultyLevel CNorServerLogicCore::GetGameDifficulty() const {
    const CScenarioInfo* info = m_objects ? GetScenarioInfo(m_objects.get()) : nullptr;
    return info ? info->GetGameDifficulty() : LDifficultyLevel();
}

// ---- the request check -----------------------------------------------------------------------

bool CNorServerLogicCore::PassesRequestCheck(const CNetMsg& request, uint32_t netId, const CNorvastID& player,
                                             const CBattleState* trustedBattle) {
    // The sender counts as the host when its net id equals m_reference, which OnPlayerJoined sets.
    // A refusal is logged and answered by RefuseRequest, so a handler that gets false has nothing
    // left to send and simply returns.
    const int code =
        CheckPlayerRequest(m_objects.get(), player, netId == m_reference, request, trustedBattle);
    if (code == kRequestOk) return true;
    RefuseRequest(request, netId, code);
    return false;
}

void CNorServerLogicCore::RefuseRequest(const CNetMsg& request, uint32_t netId, int code) {
    LogLine("Refused request: sender " + std::to_string(netId) + ", class " + request.GetTypeName() +
            ", code " + std::to_string(code) + " (" + DescribePlayerRequestCode(code) + ")");
    if (!m_server) return;
    // The empty refresh releases the client's pending request.
    CRefreshInfo empty(m_objects ? m_objects->GetId() : CNorvastID::MakeInvalid());
    m_server->SendNetMessage(empty, netId);
    const ServerPlayerEntry* entry = FindEntryByNetId(netId);
    // The reason is shown to the sender as a chat line. With a seat, the line carries the seat's
    // race and name; without one, the race stays unset, the recipient list is empty and the name
    // comes from m_joinNames, if it is still there.
    KyVector<CPlayerListEntry> to;
    LRaceCategory race;
    std::string name;
    if (entry) {
        race = entry->race;
        name = entry->name;
        to.push_back(CPlayerListEntry(race, int32_t(netId), name.c_str(), false, entry->inGame));
    } else if (m_joinNames) {
        auto it = m_joinNames->find(netId);
        if (it != m_joinNames->end()) name = it->second;
    }
    CNorChatMsg line(int32_t(netId), name.c_str(), DescribePlayerRequestCode(code), race, to);
    m_server->SendNetMessage(line, netId);
}

// ---- loading ---------------------------------------------------------------------------------

struct CNorServerLogicCore::LoadBackup {
    // Holds what a load may replace, so that a failed load can be undone as a whole: map, event
    // order, seats, header, turn offset and the state of the random generator.
    std::unique_ptr<CNorvastScenarioMap> objects;
    std::vector<CNorvastID> events;
    std::vector<ServerPlayerEntry> table;
    std::unique_ptr<SaveSummary> header;
    int32_t turnOffset = 0;
    uint32_t randomIndex = 0;
    uint32_t randomWords[kR250Words] = {};
    RandomModuloState modulo;
};

// The map and the header are moved out, so m_objects and m_loadedHeader are null afterwards, while
// events and table are copied and stay. A path that fails after this call must give the backup to
// RestoreLoadBackup, or the server is left without its map.
CNorServerLogicCore::LoadBackup CNorServerLogicCore::TakeLoadBackup() {
    LoadBackup backup;
    backup.objects = std::move(m_objects);
    backup.events = m_events;
    backup.table = m_table;
    backup.header = std::move(m_loadedHeader);
    backup.turnOffset = m_turnOffset;
    GetRandomState(&backup.randomIndex, backup.randomWords);
    backup.modulo = GetRandomModuloState();
    return backup;
}

void CNorServerLogicCore::RestoreLoadBackup(LoadBackup& backup, const char* what, const std::string& error) {
    LogLine(std::string(what) + " failed: " + error);
    // Without a game before it, the failed load leaves an empty map of its scenario.
    const CNorvastID id = m_objects ? m_objects->GetId() : CNorvastID();
    m_objects = backup.objects ? std::move(backup.objects) : std::make_unique<CNorvastScenarioMap>(id);
    m_events = std::move(backup.events);
    m_table = std::move(backup.table);
    m_loadedHeader = std::move(backup.header);
    m_turnOffset = backup.turnOffset;
    // A load may already have moved the generator; putting index, words and modulo state back lets
    // the earlier game continue with the same random sequence. The moves above leave the backup
    // spent, so it serves for one restore.
    SetRandomState(backup.randomIndex, backup.randomWords);
    SetRandomModuloState(backup.modulo);
}

bool CNorServerLogicCore::LoadScenarioFromDb(const CNorvastID& scenario, const CNorvastID& campaign,
                                             bool newGame) {
    const std::string folder = (m_gameFolder.empty() ? std::string(".") : m_gameFolder) + "/Scens";
    CNorStreamEnvDB env(scenario, true, folder.c_str());
    LoadBackup backup = TakeLoadBackup();
    std::string error;
    // No saved state of the computer players is passed, so SetupScenario skips the check that
    // would use the version given here.
    bool ok = SetupScenario(&env, scenario, campaign, newGame, nullptr, 0x7FFFFFFF, error);
    // Close stands on the left of the && so that it runs after a failed setup too. An error while
    // closing fails the load as well.
    ok = env.Close() && ok;
    if (!ok) {
        // A text set by the failing step is more precise and wins; the stream's own errors fill in
        // when there is none.
        if (error.empty()) error = CoreEnvErrors(env);
        RestoreLoadBackup(backup, "Loading the scenario from the tables", error);
    }
    return ok;
}

bool CNorServerLogicCore::LoadGame(const char* path, const CNorvastID& campaign, bool newGame, bool random) {
    // The header is read and checked before TakeLoadBackup, so a refusal at this stage returns
    // with the current game untouched and nothing to restore.
    auto header = std::make_unique<SaveSummary>();
    CNorvastID scenario;
    std::unique_ptr<CStreamBits> aiState;
    uint32_t version = 0;
    RandomModuloState modulo;
    std::string why;
    if (!path || !ReadScenarioFileHeader(path, &scenario, header.get(), &aiState, &version, &modulo))
        why = std::string("the header of '") + (path ? path : "") + "' is refused";
    else if (!CheckSaveSummary(*header, why))
        why = std::string("the header of '") + path + "' is refused: " + why;
    if (!why.empty()) {
        LogLine("Loading the game failed: " + why);
        return false;
    }
    // A file without computer players' state (a scenario file) gives the players fresh ones.
    if (aiState && aiState->GetSize() == 0) aiState.reset();
    LoadBackup backup = TakeLoadBackup();
    // A new game with random set keeps the generator's words but moves its index by the clock, and
    // the remainder keeps the index within 0 to kR250Words - 1. A continued game without random
    // takes the state from the file instead, so its rolls go on from the save. The two other
    // combinations leave the generator as it is.
    if (newGame && random) {
        uint32_t index = 0;
        uint32_t words[kR250Words];
        GetRandomState(&index, words);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        index = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % kR250Words);
        SetRandomState(index, words);
    } else if (!newGame && !random && !RestoreRandomState(*header, modulo)) {
        RestoreLoadBackup(backup, "Loading the game", "the random state is refused");
        return false;
    }
    // A scenario file started anew has no player records to honour.
    m_loadedHeader = newGame ? nullptr : std::move(header);
    CNorStreamEnvFile env(path, scenario);
    std::string error;
    // SetupScenario reads the turn offset and the order of the seats from m_loadedHeader, so the
    // header has to be in place before this call.
    bool ok = SetupScenario(&env, scenario, campaign, newGame, std::move(aiState), int32_t(version), error);
    if (!ok) {
        if (error.empty()) error = CoreEnvErrors(env);
        RestoreLoadBackup(backup, "Loading the game", error);
    }
    return ok;
}

bool CNorServerLogicCore::ReadObjects(INorvastStreamEnv* env, std::string& error) {
    // The stream may carry an error from its opening, before anything is read. Both a null and an
    // empty text count as no error.
    if (env->GetErrors() && env->GetErrors()[0]) {
        error = CoreEnvErrors(*env);
        return false;
    }
    if (!m_objects->StreamObjects(env)) {
        error = CoreEnvErrors(*env);
        return false;
    }
    // The id is taken after streaming, and the ids of the scenario-wide records below are derived
    // from it. The chain stops at the first record that cannot be made and leaves its text in
    // error.
    const CNorvastID id = m_objects->GetId();
    if (!CoreEnsureRecord<CNorQuestLog>(*m_objects, GetQuestLogId(id), "QuestLog", error) ||
        !CoreEnsureRecord<CTurnSummary>(*m_objects, GetTurnSummaryId(id), "TurnSummary", error) ||
        !CoreEnsureRecord<CNorStackDestroyed>(*m_objects, GetStackDestroyedId(id), "StackDestroyed", error) ||
        !CoreEnsureRecord<CNorSpellEffects>(*m_objects, GetSpellEffectsId(id), "SpellEffects", error) ||
        !CoreEnsureRecord<CNorSpellCast>(*m_objects, GetSpellCastId(id), "SpellCast", error) ||
        !CoreEnsureRecord<CNorTalismanCharges>(*m_objects, GetTalismanChargesId(id), "TalismanCharges",
                                               error))
        return false;
    // The counters count the records made above too, as a load of the game's save counts them: a game
    // begun from the tables and the same game reloaded from its save name their next objects alike.
    m_objects->RebuildIdCounters();
    // Stack ids are never reused, those of destroyed stacks included.
    if (const CNorStackDestroyed* destroyed = GetStackDestroyed(m_objects.get())) {
        // Raises the stack counter above the destroyed stacks, which are no longer in the map and
        // so were not counted. With a counter of 20 and destroyed stacks 12 and 40, the first
        // changes nothing and the second makes the next number 41.
        int32_t next = m_objects->GetIdCounter(kIdTypeStack);
        for (const CStackDestroyedEntry& entry : destroyed->GetEntries())
            if (entry.stack.GetType() == kIdTypeStack && entry.stack.GetCounter() >= next)
                next = entry.stack.GetCounter() + 1;
        m_objects->SetIdCounter(kIdTypeStack, next);
    }
    return true;
}

bool CNorServerLogicCore::SetupScenario(INorvastStreamEnv* env, const CNorvastID& scenario,
                                        const CNorvastID& campaign, bool newGame,
                                        std::unique_ptr<CStreamBits> savedAiState, int32_t aiStateVersion,
                                        std::string& error) {
    // This is the number of places by which FixTurnOrder later rotates the races behind the host.
    // Without a header, as in a new game, nothing is rotated.
    m_turnOffset = m_loadedHeader ? int32_t(m_loadedHeader->GetShort(SaveSummary::kPlayerPosition)) : 0;
    m_events.clear();
    // The map is created before reading starts, so that a failed read still leaves one whose id
    // RestoreLoadBackup can use.
    m_objects = std::make_unique<CNorvastScenarioMap>(scenario);
    if (!env || !ReadObjects(env, error)) return false;

    std::vector<std::pair<int32_t, CNorvastID>> events;
    for (iterator_omap it(m_objects.get(), kIdTypeEvent); !it.IsEnd(); it.Next())
        if (const auto* event = dynamic_cast<const CNorEvent*>(it.GetObject()))
            events.emplace_back(event->GetOrder(), *it.GetId());
    // Events run by their order value, with ties settled by the raw id, so the sequence does not
    // depend on how the map iterates. Order and id pairs (2, 7), (1, 9), (2, 3) give the ids 9, 3,
    // 7.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.GetRaw() < b.second.GetRaw();
    });
    for (const auto& event : events)
        m_events.push_back(event.second);

    // Just a new game is set to its starting values; a continued one keeps what the file says.
    // Turn 0 matters later, as TakeSeat picks a player's description at that turn.
    if (newGame) {
        VisitorInfoCurrentTurn(0, m_objects.get(), kVisitorApply);
        VisitorInfoCampaign(campaign, m_objects.get(), kVisitorApply);
        VisitorInfoDifficulty(LDifficultyLevel::L_AVERAGE, m_objects.get(), kVisitorApply);
        for (iterator_omap it(m_objects.get(), kIdTypePlayer); !it.IsEnd(); it.Next())
            RefreshPlayerFog(m_objects.get(), *it.GetId());
    }
    // An unusable state fails the whole load while the callers can still restore their backup.
    if (savedAiState && !CheckSavedAiState(*savedAiState, aiStateVersion)) {
        error = "the computer players' state does not load";
        return false;
    }
    FillPlayerTable();
    // What the load changed is the scenario as the players first receive it.
    m_objects->ResetChanges();
    // The state is handed over after the last step that can return false, so a failed load does
    // not leave its state behind.
    KeepSavedAiState(std::move(savedAiState), aiStateVersion);
    return true;
}

// Starts from the scenario's list of races. With a header, the races of its player records move to
// the front in the order of the save, so the seats come back as they were.
std::vector<CNorvastID> CNorServerLogicCore::TableOrderOf(const SaveSummary* header) const {
    const CScenarioInfo* info = m_objects ? GetScenarioInfo(m_objects.get()) : nullptr;
    KyVector<LRaceCategory> races;
    if (info) info->GetRaces(races);
    std::vector<LRaceCategory> order(races.begin(), races.end());
    if (header) {
        const CGlobalData* globals = GlobalDataGet();
        const auto* table = globals ? globals->GetEnumTable<LRaceCategory>() : nullptr;
        std::vector<LRaceCategory> humans;
        for (int32_t i = 0; i < SaveSummary::kMaxPlayers; ++i) {
            SaveSummaryPlayer record;
            // The records are read up to the first one GetPlayer refuses, and later positions are
            // not looked at.
            if (!header->GetPlayer(i, record)) break;
            // Without the global tables the race stays unresolved, and an unresolved race is
            // passed over instead of taking a place in the order.
            const LRaceCategory race = table ? table->Find(record.race) : LRaceCategory();
            if (race.IsResolved()) humans.push_back(race);
        }
        order = HumanRacesFirst(order, humans);
    }
    std::vector<CNorvastID> players;
    for (const LRaceCategory& race : order) {
        const CNorPlayer* player = m_objects ? FindPlayerByRace(race, m_objects.get()) : nullptr;
        // HumanRacesFirst keeps a race that the humans list names twice, so the repetition is
        // dropped here. A race without a player in the map gets no place.
        if (player && std::find(players.begin(), players.end(), player->GetId()) == players.end())
            players.push_back(player->GetId());
    }
    return players;
}

void CNorServerLogicCore::FillPlayerTable() {
    // The entries are built afresh from the map: net ids and in-game flags of the previous table
    // are not carried over, so clients have to ask for their race again after a load.
    m_table.clear();
    for (const CNorvastID& id : TableOrderOf(m_loadedHeader.get())) {
        const CNorPlayer* player = GetPlayer(m_objects.get(), id);
        if (!player) continue;
        const LRaceCategory race = player->GetRaceCategory();
        ServerPlayerEntry entry;
        entry.player = player->GetId();
        entry.race = race;
        entry.lord = player->GetLordCategory();
        entry.face = player->GetFace();
        entry.SetName(player->GetName().c_str());
        m_table.push_back(entry);
    }
}

// ---- seats -----------------------------------------------------------------------------------

void CNorServerLogicCore::OnPlayerJoined(uint32_t netId) {
    if (m_server && m_server->GetSession()) {
        std::vector<std::unique_ptr<IKyNetPlayerEnum>> players;
        m_server->GetSession()->EnumPlayers(players);
        for (const auto& player : players) {
            if (player->GetId() != netId) continue;
            // The map of names exists just while names are waiting: it is made for the first one
            // and reset when the last is used or its player leaves. Other methods therefore test
            // the pointer first.
            if (!m_joinNames) m_joinNames = std::make_unique<std::map<uint32_t, std::string>>();
            (*m_joinNames)[netId] = player->GetName();
        }
    }
    // The first player to join becomes the reference, which the request check and the start of the
    // game treat as the host. Later joiners do not replace it.
    if (m_reference == kNetPlayerServer) m_reference = netId;
    m_joined.insert(netId);
}

// Player id and race stay, since they identify the seat. Name, lord and face return to those of
// the scenario, so the next holder does not inherit the choices of the last one.
void CNorServerLogicCore::FreeEntry(ServerPlayerEntry& entry) {
    entry.netId = kNetPlayerServer;
    entry.inGame = false;
    if (const CNorPlayer* player = m_objects ? GetPlayer(m_objects.get(), entry.player) : nullptr) {
        entry.SetName(player->GetName().c_str());
        entry.lord = player->GetLordCategory();
        entry.face = player->GetFace();
    }
}

bool CNorServerLogicCore::AssignRace(uint32_t netId, const LRaceCategory& race) {
    ServerPlayerEntry* held = FindEntryByNetId(netId);
    bool moved = false;
    std::string name;
    int32_t face = 0;
    LLordCategory lord;
    if (held) {
        moved = true;
        // The choices are copied before FreeEntry overwrites them. As the old seat is freed before
        // the wanted one is tested, a client that asks for the race it already holds gets it
        // again.
        name = held->name;
        face = held->face;
        lord = held->lord;
        FreeEntry(*held);
    } else if (m_server) {
        // A client without a seat is announced to everyone at its request for a race; one that
        // merely changes seats was announced before.
        CConnectMsg connect{int32_t(netId)};
        m_server->SendNetMessage(connect, kNetPlayerAll);
    }
    ServerPlayerEntry* seat = FindEntryByRace(race);
    if (!seat) return false;
    const bool given = seat->IsFree();
    if (given) {
        seat->netId = netId;
        if (moved) {
            seat->SetName(name.c_str());
            seat->face = face;
            seat->lord = lord;
        }
        // The name from the session is used once: it replaces the name carried from an earlier
        // seat and is then forgotten, so a name chosen later through OnReqLord survives another
        // change of race.
        if (m_joinNames) {
            auto it = m_joinNames->find(netId);
            if (it != m_joinNames->end() && !it->second.empty()) {
                seat->SetName(it->second.c_str());
                m_joinNames->erase(it);
                if (m_joinNames->empty()) m_joinNames.reset();
            }
        }
    }
    SendPlayerList();
    // The others in the lobby need the new list of free races. The asking client is left out, as
    // OnReqRace answers it directly.
    std::vector<uint32_t> lobby;
    for (const ServerPlayerEntry& entry : m_table)
        if (!entry.inGame && !entry.IsFree() && entry.netId != netId) lobby.push_back(entry.netId);
    for (uint32_t other : lobby)
        SendLobbyInfo(other);
    return given;
}

bool CNorServerLogicCore::SetPlayerInfo(uint32_t netId, int32_t face, const LLordCategory& lord,
                                        const char* name) {
    // The choices stay in the table for now; the scenario's player changes when TakeSeat writes
    // them into the map.
    ServerPlayerEntry* entry = FindEntryByNetId(netId);
    if (!entry) return false;
    entry->lord = lord;
    entry->face = face;
    entry->SetName(name);
    return true;
}

bool CNorServerLogicCore::TakeSeat(uint32_t netId) {
    ServerPlayerEntry* entry = FindEntryByNetId(netId);
    if (!entry || !m_objects) return false;
    entry->inGame = true;
    INorvastObjectMap* map = m_objects.get();
    const CNorvastID player = entry->player;
    // The choices made in the lobby reach the map here. The player type is set to true with them,
    // and OnPlayerLeft sets it back to false.
    VisitorPlayerChangeName(player, entry->name.c_str(), map, kVisitorApply);
    VisitorPlayerChangeFace(player, entry->face, map, kVisitorApply);
    VisitorPlayerChangeLord(player, entry->lord, map, kVisitorApply);
    VisitorChangePlayerType(player, true, map, kVisitorApply);

    const CNorPlayer* scenarioPlayer = GetPlayer(map, player);
    const TRaceType* raceType = scenarioPlayer ? scenarioPlayer->GetRaceType() : nullptr;
    if (raceType) {
        // The stacks are collected first and changed afterwards, because the visitor alters the
        // map the iterator walks through. Those belonging to the player's race type return to the
        // normal order with no target.
        std::vector<CNorvastID> stacks;
        for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
            const auto* stack = dynamic_cast<const CNorStack*>(it.GetObject());
            if (stack && GetOwnerRaceType(map, stack) == raceType) stacks.push_back(*it.GetId());
        }
        for (const CNorvastID& stack : stacks)
            VisitorChangeStackOrder(stack, LOrderCategory::L_NORMAL, CNorvastID(), false, map, kVisitorApply);
    }
    const CScenarioInfo* info = GetScenarioInfo(map);
    // Just a game still at turn 0 gets a description, so entering a continued game keeps the one
    // it has.
    if (info && info->GetCurrentTurn().Get() == 0 && scenarioPlayer) {
        const CRacePlayerDesc* list =
            raceType ? raceType->GetPlayerDesc(scenarioPlayer->GetFace() != 3) : nullptr;
        const int count = list ? list->Count() : 0;
        // The draw gives an index from 0 to count - 1. With no entries no random number is taken,
        // so the generator does not move, and a null text becomes an empty description.
        const int index = count > 0 ? int(BattleRandomModulo(uint32_t(count))) : 0;
        const char* text = list ? list->Get(index) : "";
        if (!VisitorPlayerChangeDescription(player, text ? text : "", map, kVisitorApply)) return false;
    }
    if (const CNorPlayer* now = GetPlayer(map, player)) {
        // The table takes back what the map now holds, so the player list sent below agrees with
        // the scenario.
        entry = FindEntryByNetId(netId);
        entry->lord = now->GetLordCategory();
        entry->face = now->GetFace();
        entry->SetName(now->GetName().c_str());
    }
    SendPlayerList();
    return true;
}

void CNorServerLogicCore::OnPlayerLeft(uint32_t netId) {
    m_joined.erase(netId);
    ServerPlayerEntry* entry = FindEntryByNetId(netId);
    if (m_joinNames) {
        m_joinNames->erase(netId);
        if (m_joinNames->empty()) m_joinNames.reset();
    }
    // The joined set and the waiting name are cleaned up even for a client that never had a seat;
    // without a seat there is nothing to announce.
    if (!entry) return;
    if (m_objects) VisitorChangePlayerType(entry->player, false, m_objects.get(), kVisitorApply);
    FreeEntry(*entry);
    SendPlayerList();
    SendLobbyInfoToLobby();
}

// ---- the start -------------------------------------------------------------------------------

std::vector<LRaceCategory> CNorServerLogicCore::TurnOrderOfRaces(const std::vector<LRaceCategory>& list,
                                                                 const LRaceCategory& hostRace,
                                                                 int32_t offset) {
    // Sorts the races by key, puts the host in front and rotates the rest. For undead, dwarf,
    // human and heretic with a dwarf host and offset 1, sorting gives human, heretic, dwarf,
    // undead; without the host and rotated once this is heretic, undead, human; the result is
    // dwarf, heretic, undead, human.
    std::vector<LRaceCategory> races(list);
    std::stable_sort(races.begin(), races.end(), [](const LRaceCategory& a, const LRaceCategory& b) {
        return RaceSortKey(a) < RaceSortKey(b);
    });
    races.erase(std::remove(races.begin(), races.end(), hostRace), races.end());
    // An offset above the number of races simply wraps around, and a zero or negative one leaves
    // the order as sorted. The test for an empty list keeps begin() + 1 inside the range.
    for (int32_t step = 0; step < offset && !races.empty(); ++step)
        std::rotate(races.begin(), races.begin() + 1, races.end());
    races.insert(races.begin(), hostRace);
    return races;
}

std::vector<LRaceCategory> CNorServerLogicCore::HumanRacesFirst(const std::vector<LRaceCategory>& races,
                                                                const std::vector<LRaceCategory>& humans) {
    // The order of humans decides the front, and the other races keep theirs. Human, dwarf, undead
    // with the humans undead, human gives undead, human, dwarf. A human race missing from the
    // first list is still added.
    std::vector<LRaceCategory> remaining(races);
    std::vector<LRaceCategory> order;
    for (const LRaceCategory& race : humans) {
        order.push_back(race);
        remaining.erase(std::remove(remaining.begin(), remaining.end(), race), remaining.end());
    }
    order.insert(order.end(), remaining.begin(), remaining.end());
    return order;
}

void CNorServerLogicCore::FixTurnOrder(uint32_t netId) {
    // The order depends on the host's race, so it is settled when the host starts; for other
    // senders the call does nothing.
    if (netId != m_reference || !m_objects) return;
    const ServerPlayerEntry* host = FindHostEntry();
    const CScenarioInfo* info = GetScenarioInfo(m_objects.get());
    if (!host || !info) return;
    KyVector<LRaceCategory> list;
    info->GetRaces(list);
    const std::vector<LRaceCategory> races =
        TurnOrderOfRaces(std::vector<LRaceCategory>(list.begin(), list.end()), host->race, m_turnOffset);
    // The entries are copied in the new order before the table is replaced, because
    // FindEntryByRace still searches the old one.
    std::vector<ServerPlayerEntry> ordered;
    for (const LRaceCategory& race : races)
        if (const ServerPlayerEntry* entry = FindEntryByRace(race)) ordered.push_back(*entry);
    m_table = std::move(ordered);
}

void CNorServerLogicCore::GiveStartCash() {
    if ((m_startGold == 0 && m_startMana == 0) || !m_objects) return;
    // The ids are gathered first, so that no bank is changed while the iterator is on the map.
    std::vector<CNorvastID> players;
    for (iterator_omap it(m_objects.get(), kIdTypePlayer); !it.IsEnd(); it.Next())
        players.push_back(*it.GetId());
    for (const CNorvastID& id : players) {
        const CNorPlayer* player = GetPlayer(m_objects.get(), id);
        if (!player) continue;
        // The cash is added to what the scenario gives, for players with and without a client
        // alike. A start gold of 500 and a start mana of 50 add 500 gold and 50 of each mana from
        // kRed to kWhite, which the loop needs to be consecutive.
        CCurrency bank = player->GetBank();
        CCurrency add;
        add.Set(CCurrency::kGold, m_startGold);
        for (int mana = CCurrency::kRed; mana <= CCurrency::kWhite; ++mana)
            add.Set(mana, m_startMana);
        bank += add;
        VisitorChangePlayerBank(id, bank, m_objects.get(), kVisitorApply);
    }
}

bool CNorServerLogicCore::OnReqStartGame(const CMenusReqStartGameMsg*, uint32_t from) {
    const ServerPlayerEntry* host = FindHostEntry();
    // The host can start at once; anyone else has to wait until the host is in the game.
    if (!host || !(from == m_reference || host->inGame)) return false;
    ServerPlayerEntry* entry = FindEntryByNetId(from);
    // A seat is taken once: the turn order, the entry and the start cash are not applied again.
    if (!entry || entry->inGame) return false;
    const bool isHost = from == m_reference;
    if (!TakeSeat(from)) return false;
    // For the host the order of turns is settled before PlayerEntersGame runs, so that call
    // already finds the table in its final order.
    FixTurnOrder(from);
    PlayerEntersGame(from, isHost);
    if (isHost) GiveStartCash();
    // FixTurnOrder may have replaced the table, which leaves the earlier pointer stale, so the
    // entry is looked up again.
    entry = FindEntryByNetId(from);
    if (!entry || !m_server) return true;
    CJoinGameMsg join;
    join.player = entry->player;
    if (const CNorPlayer* player = GetPlayer(m_objects.get(), entry->player)) {
        join.name = player->GetName().c_str();
        join.lord = player->GetLordCategory();
    }
    m_server->SendNetMessage(join, kNetPlayerAll);
    SendPlayerList();
    return true;
}

// ---- the lobby's requests --------------------------------------------------------------------

bool CNorServerLogicCore::OnDiffLevel(const CMenusDiffLevelMsg* msg, uint32_t from) {
    if (!PassesRequestCheck(*msg, from, CNorvastID())) return false;
    // The scenario info holds the difficulty, so it is changed there and SendLobbyInfo reads it
    // back. The senders in the lobby see the value that was applied, not the one requested.
    if (m_objects) VisitorInfoDifficulty(msg->difficulty, m_objects.get(), kVisitorApply);
    SendLobbyInfoToLobby();
    return true;
}

bool CNorServerLogicCore::OnStartCash(const CMenusStartCashMsg* msg, uint32_t from) {
    if (!PassesRequestCheck(*msg, from, CNorvastID())) return false;
    // Both amounts are held within 0 to 2000: a request for 5000 becomes 2000 and one for -10
    // becomes 0. GiveStartCash reads them when the host starts, so until then a later request
    // replaces an earlier one.
    m_startGold = std::clamp(msg->gold, 0, 2000);
    m_startMana = std::clamp(msg->mana, 0, 2000);
    SendLobbyInfoToLobby();
    return true;
}

bool CNorServerLogicCore::OnReqInfo(const CMenusReqInfoMsg*, uint32_t from) {
    // The answer changes nothing and goes to the asker alone, so it needs no request check and no
    // seat.
    SendLobbyInfo(from);
    return true;
}

bool CNorServerLogicCore::OnReqStartInfo(const CMenusReqStartInfoMsg*, uint32_t from) {
    const ServerPlayerEntry* entry = FindEntryByNetId(from);
    if (!entry || !m_server) return false;
    CMenusAnsStartInfoMsg answer;
    answer.race = entry->race;
    answer.face = entry->face;
    answer.lord = entry->lord;
    m_server->SendNetMessage(answer, from);
    return true;
}

bool CNorServerLogicCore::OnReqRace(const CMenusReqRaceMsg* msg, uint32_t from) {
    const bool ok = AssignRace(from, msg->race);
    if (!m_server) return ok;
    CMenusAnsRaceMsg answer;
    answer.given = ok;
    answer.race = msg->race;
    // The free races are collected after AssignRace, so the list already reflects the change. A
    // refused client gets it too and can choose again from it.
    for (const ServerPlayerEntry& entry : m_table)
        if (entry.IsFree() && !IsNeutralRace(entry.race)) answer.freeRaces.push_back(entry.race);
    m_server->SendNetMessage(answer, from);
    return ok;
}

bool CNorServerLogicCore::OnReqLord(const CMenusReqLordMsg* msg, uint32_t from) {
    // From a sender without a seat this changes nothing; the list is sent all the same and the
    // request counts as handled.
    SetPlayerInfo(from, msg->face, msg->lord, msg->name.c_str());
    SendPlayerList();
    return true;
}

// Only scenarios of the custom campaign take imported leaders, once per seat.
bool CNorServerLogicCore::OnReqImportLeader(const CMenusReqImportLeaderMsg*, uint32_t from) {
    const ServerPlayerEntry* entry = FindEntryByNetId(from);
    CMenusAnsImportLeaderMsg answer;
    // leaderImported is set when the leader is placed, not when it arrives, so a client may ask
    // again and send another leader until then.
    answer.allowed = entry && !entry->leaderImported && GetCampaignId() == CNorvastID(kImportCampaignId);
    if (m_server) m_server->SendNetMessage(answer, from);
    return true;
}

bool CNorServerLogicCore::OnImportLeader(const CImportLeaderMsg* msg, uint32_t from) {
    ServerPlayerEntry* entry = FindEntryByNetId(from);
    if (!entry) return false;
    // The earlier leader is dropped before the new message is read. A message without a leader
    // thus withdraws it, and a refused one leaves the seat with none.
    entry->importedLeader.reset();
    if (!msg->present) return true;
    std::string error;
    std::unique_ptr<CImportLeaderStore> store = CImportLeaderStore::FromMessage(*msg, error);
    if (!store) {
        if (GetLog()) GetLog()->WriteFormat("Imported leader refused: %s.", error.c_str());
        return false;
    }
    entry->importedLeader = std::move(store);
    return true;
}

bool CNorServerLogicCore::PlaceImportedLeader(const CNorvastID& player) {
    ServerPlayerEntry* entry = FindEntryByPlayer(player);
    if (!entry || !entry->importedLeader || !m_objects) return false;
    // The local pointer takes the store over, so it lives through Place although the seat no
    // longer holds it.
    const std::shared_ptr<CImportLeaderStore> store = std::move(entry->importedLeader);
    entry->importedLeader.reset();
    // The import is spent whatever the placement answers.
    entry->leaderImported = true;
    return store->Place(player, *m_objects);
}

bool CNorServerLogicCore::OnMaxPlayer(const CMenusMaxPlayerMsg* msg, uint32_t from) {
    if (!PassesRequestCheck(*msg, from, CNorvastID())) return false;
    // A limit outside 1 to 16 is ignored, and the lobby is then told the old value. SendLobbyInfo
    // reports one less than the limit set here.
    if (m_server && m_server->GetNetPlayer() && msg->maxPlayers >= 1 && msg->maxPlayers <= 16)
        m_server->GetNetPlayer()->ChangeMaxPlayers(uint32_t(msg->maxPlayers));
    SendLobbyInfoToLobby();
    return true;
}

bool CNorServerLogicCore::OnKickOut(const CReqKickOutPlayerMsg* msg, uint32_t from) {
    if (!PassesRequestCheck(*msg, from, CNorvastID())) return false;
    // While NoOpenInteraction answers false, the removal is turned down with a system chat line,
    // even though the request itself passed the check.
    if (!NoOpenInteraction()) {
        SendSystemChatLine();
        return false;
    }
    // The removed player leaves his seat now; the session's own notice of it then finds no seat.
    if (m_server && m_server->GetNetPlayer() && msg->netId > 1 &&
        m_server->GetNetPlayer()->DestroyRemotePlayer(uint32_t(msg->netId)))
        OnPlayerLeft(uint32_t(msg->netId));
    SendPlayerList();
    return true;
}

bool CNorServerLogicCore::OnSaveGame(const CSaveGameMsg* msg, uint32_t from) {
    return SaveGame(msg->saveName, msg->flag, msg->campaignPath, msg->campaignValue, from);
}

bool CNorServerLogicCore::OnReqVersion(const CMenusReqVersionMsg*, uint32_t from) {
    if (!m_server) return false;
    CGameVersionMsg answer(m_version);
    m_server->SendNetMessage(answer, from);
    return true;
}

// ---- the host client's batches of queued commands --------------------------------------------

bool CNorServerLogicCore::BeginQueue(bool deferTurnStart) {
    ServerPlayerEntry* host = FindHostEntry();
    // One batch runs at a time: a second call before the first has ended returns false and sends
    // nothing, so the caller must not pair it with EndQueue.
    if (!m_queueCommands || !host || host->queueActive) return false;
    host->queueActive = true;
    // Marks that a turn start is held back; the mark falls when the client reports that it has
    // started the batch.
    host->queueBeginTurn = deferTurnStart;
    CCmdQueueCommandsMsg start;
    SendToPlayers(start);
    return true;
}

void CNorServerLogicCore::EndQueue() {
    ServerPlayerEntry* host = FindHostEntry();
    if (!m_queueCommands || !host || !host->queueActive) return;
    // The end must not overtake the client's start. Called in the order begin, end, client
    // started, this stores the wish and OnClientStartedQueue comes back here; in the order begin,
    // client started, end, the message goes out at once.
    if (!host->queueClientReady) {
        host->queueEndPending = true;
        return;
    }
    // All four flags are cleared together before the message is sent, so the next BeginQueue
    // starts from a clean state.
    host->queueActive = host->queueBeginTurn = host->queueClientReady = host->queueEndPending = false;
    if (m_server) {
        CEndQueueCommandsMsg end;
        m_server->SendNetMessage(end, kNetPlayerAll);
    }
}

void CNorServerLogicCore::OnClientStartedQueue() {
    ServerPlayerEntry* host = FindHostEntry();
    if (!m_queueCommands || !host) return;
    host->queueBeginTurn = false;
    // The ready flag has to be set before EndQueue is called, which would otherwise just note the
    // pending end again and send nothing.
    host->queueClientReady = true;
    if (host->queueEndPending) EndQueue();
}
