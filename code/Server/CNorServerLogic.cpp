/*
 * Turns the players' requests into actions on the scenario map, passes the turn from seat to seat,
 * gives the computer players their time and carries the scenario to its end. A request is tied to
 * its sender's seat, checked and handed to a handler, which mostly ends in RunAction. Answers
 * leave through SendCommand, which pairs a command with a refresh of the changed objects and
 * copies it for later entrants and for the computer players. m_currentPlayer is the seat on turn,
 * or -1 when no turn runs. A load must reach KeepSavedAiState before the host enters, because
 * CreateAiPlayers consumes what is kept there.
 */
#include "Server/CNorServerLogic.h"

#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/CKyStream.h"
#include "Interface/InterfText.h"
#include "KyFile/CLogFile.h"
#include "Network2/CNetMsg.h"
#include "Protocol/CCmdEraseObjMsg.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CCommandMsg.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/NetChat.h"
#include "Protocol/PlayerRequestCheck.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenLib/CNorEvent.h"
#include "GlobalData/TRaceType.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "Battle/CBatLogic.h"
#include "Server/CServerAiHandle.h"
#include "Server/CNorServer.h"
#include "Server/IServerAiHandle.h"
#include "Protocol/CRefreshInfo.h"
#include "Rules/UpkeepRules.h"
#include "Server/CEffectCapture.h"
#include "Server/CEffectMove.h"
#include "Server/CEffectUnitChanges.h"
#include "Server/EventMgr/SpellBuilders.h"
#include "Server/EventMgr/SpellResults.h"
#include "Server/EventMgr/StackMoveBuilders.h"
#include "Server/MoveActionOperations.h"
#include "Server/ServerActions.h"
#include "Server/ServerCheatCodes.h"
#include "Server/ServerGameSetUp.h"
#include "Server/ServerInterfTexts.h"
#include "Server/ServerRefresh.h"
#include "Server/ServerRequestActions.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace {

// The map's id counters close the computer players' state of a save. A load rebuilds the counters from
// the objects present, which would give a destroyed object's id to the next new object, so a reloaded
// game would name its new objects otherwise than the game that was saved. They are written last (the
// counters, their count, the tag), found from the end, and a state without them loads as before.
constexpr uint32_t kLogicIdCountersTag = 0x54434449; // "IDCT"

// Low byte first on any machine, the order LogicWordAt reads back: the tag 0x54434449 is written
// as the bytes 49 44 43 54.
void LogicPutWord(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(value >> shift));
}

// The casts come before the shifts because a bare byte is promoted to a signed int, and a high
// byte shifted by 24 would run into its sign. Reading byte by byte also asks for no alignment.
uint32_t LogicWordAt(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// For N types the block takes 4N + 8 bytes. Nothing may be written to the stream after it, because
// LogicFindIdCounters expects the tag in the very last four bytes.
bool LogicWriteIdCounters(CStreamBits& stream, const CNorvastScenarioMap& map) {
    std::vector<uint8_t> bytes;
    for (int type = 0; type < CNorvastID::kTypeCount; ++type)
        LogicPutWord(bytes, uint32_t(map.GetIdCounter(type)));
    LogicPutWord(bytes, uint32_t(CNorvastID::kTypeCount));
    LogicPutWord(bytes, kLogicIdCountersTag);
    return stream.Stream(bytes.data(), int32_t(bytes.size()));
}

// kNone is a state without the tag and is accepted as it is. kBroken is a tag with an impossible
// count or counter: CheckSavedAiState refuses such a state, and KeepSavedAiState takes no counters
// from it.
enum class LogicIdCounters { kNone, kFound, kBroken };

// The counters at the end of a saved state, and the size of the seats' part before them.
LogicIdCounters LogicFindIdCounters(const CStreamBits& state, std::vector<int32_t>& counters,
                                    int32_t& seatsSize) {
    const uint8_t* data = state.GetData();
    const int32_t size = state.GetSize();
    // Without a tag the whole state is the seats' part, which is what WriteAiState then copies.
    seatsSize = size;
    counters.clear();
    if (!data || size < 8 || LogicWordAt(data + size - 4) != kLogicIdCountersTag)
        return LogicIdCounters::kNone;
    const uint32_t count = LogicWordAt(data + size - 8);
    // A count below the number of types is accepted and leaves the remaining types alone; a larger
    // one would name types the map does not have. The size is compared in 64 bits so that the
    // product cannot wrap.
    if (count == 0 || count > uint32_t(CNorvastID::kTypeCount) || int64_t(count) * 4 + 8 > size)
        return LogicIdCounters::kBroken;
    // Example: a state of 120 bytes with a count of 3 gives 120 - 8 - 12 = 100, so the counters
    // stand at 100, 104 and 108, the count at 112 and the tag at 116.
    seatsSize = size - 8 - int32_t(count) * 4;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t counter = int32_t(LogicWordAt(data + seatsSize + 4 * i));
        // The map's counters are signed, so a stored word with its top bit set comes out negative
        // here.
        if (counter < 0) return LogicIdCounters::kBroken;
        counters.push_back(counter);
    }
    return LogicIdCounters::kFound;
}

// The command as the network carries it; an empty frame when it does not frame.
CNorServerLogic::KeptCommand LogicCopyCommand(CCommandMsg& command) {
    // The command belongs to the sender and is often a local of his, so the bytes are kept instead
    // of a pointer. The type is stored beside them because the reader needs it to create an object
    // of the right class.
    CNorServerLogic::KeptCommand copy;
    copy.type = command.GetType();
    CStreamBits stream;
    if (FrameNetMsg(command, stream))
        copy.frame.assign(stream.GetData(), stream.GetData() + stream.GetSize());
    return copy;
}

// The command a copy holds, read from its first byte; null when it does not read.
std::unique_ptr<CCommandMsg> LogicReadCommand(const CNorServerLogic::KeptCommand& copy) {
    std::unique_ptr<CCommandMsg> command(CreateCommandMsg(uint32_t(copy.type)));
    // An empty frame is how LogicCopyCommand marks a command that did not frame. Callers skip a
    // null command.
    if (!command || copy.frame.empty()) return nullptr;
    CStreamBits stream(copy.frame.data(), int32_t(copy.frame.size()), false);
    if (!StreamNetMsg(*command, stream)) return nullptr;
    return command;
}

} // namespace

// A request needs two registrations: an entry here, which brings the message to OnGameRequest, and
// a handler from SetRequestHandlers, which carries it out. With a null server the notice for the
// computer players' queue is not set up, and QueueForAi then only stores.
CNorServerLogic::CNorServerLogic(CNorServer* server, bool network, bool hotSeat, int32_t version)
    : CNorServerLogicCore(server, network, hotSeat, version) {
    // The turn start's steps whose effects belong to the capture, move and unit families.
    m_gameOperations.netService = IsNetworkGame();
    TurnStartEffectMakers& makers = m_gameOperations.turnStart;
    makers.unfogCity = [](const CNorvastID& town) -> IEventEffect* { return new CEffectUnfogCity(town); };
    makers.changeAP = [](const CNorvastID& stack, int32_t value) -> IEventEffect* {
        return new CEffectChangeAP(stack, value);
    };
    makers.changeHP = [](const CNorvastID& unit, int32_t amount) -> IEventEffect* {
        return new CEffectChangeHP(unit, amount, true);
    };
    makers.terrainCity = [](const CNorvastID& player, const KyVector<CNorvastID>& owned) -> IEventEffect* {
        return new CEffectTerrainCity(player, std::vector<CNorvastID>(owned.begin(), owned.end()));
    };
    // Unlike the makers above, this one appends to the list it is given instead of returning a
    // single effect.
    makers.removeStack = [this](const INorvastObjectMap& map, EffectList& list, const CNorvastID& stack) {
        BuildStackRemovalEffects(map, list, CNorvastID(), CNorvastID(), stack, IsNetworkGame());
    };
    // Chat goes straight to OnChat; the other requests pass the check and the handler table in
    // OnGameRequest.
    AddRequestEntry(this, &CNorServerLogic::OnChat);
    AddRequestEntry(this, &CNorServerLogic::OnGameRequest<CNextScenarioMsg>);
// Expanded once for each row of the action table. Rows without a request message are dropped
// inside AddActionRequestEntry, so a new row with a request needs no extra line here.
#define KY_LOGIC_REGISTER(name, ret, current, form, trigger, playing, forCurrent, Request)                   \
    AddActionRequestEntry<Request>();
    KY_SERVER_ACTIONS(KY_LOGIC_REGISTER)
#undef KY_LOGIC_REGISTER
    AddRequestEntry(this, &CNorServerLogic::OnGameRequest<CStartQueueCommandsMsg>);
    AddRequestEntry(this, &CNorServerLogic::OnGameRequest<CUnpauseAIMsg>);
    AddRequestEntry(this, &CNorServerLogic::OnGameRequest<CDoneExportLeaderMsg>);
    SetRequestHandlers();
    if (server) {
        m_aiMessage = CKyThread::RegisterMessage("AIMESSAGE");
        // The notice carries nothing in its parameters: OnAiMessage takes the next copy from the
        // front of m_aiQueue.
        m_aiHandler = server->AddMessageHandler(
            m_aiMessage,
            MakeFunctorFn<CKyThread::MessageFunctor>([this](ky::WParam, ky::LParam) { OnAiMessage(); }));
    }
}

CNorServerLogic::~CNorServerLogic() {
    // The registered functor holds this pointer, so a notice delivered after the logic is gone
    // would call into a destroyed object.
    if (GetServer() && m_aiHandler) GetServer()->RemoveMessageHandler(m_aiHandler);
}

template <class Request>
void CNorServerLogic::AddActionRequestEntry() {
    // The test has to be constexpr: with an ordinary if, OnGameRequest would be instantiated for
    // rows that have no request type as well.
    if constexpr (kServerRowHasRequest<Request>)
        AddRequestEntry(this, &CNorServerLogic::OnGameRequest<Request>);
}

// The sender is known by his net id, and the seat found for that id decides which player the
// handler acts for. A sender without a seat is dropped without an answer. The result is true only
// when the handler reports that it acted, so a request that was handled but refused gives false.
template <class Msg>
bool CNorServerLogic::OnGameRequest(const Msg* msg, uint32_t from) {
    const ServerPlayerEntry* entry = FindEntryByNetId(from);
    if (!entry) return false;
    // Copied out of the table entry, so that the check and the handler do not depend on the entry
    // staying where it is.
    const CNorvastID player = entry->player;
    if (!PassesRequestCheck(*msg, from, player, m_battles.GetTrustedBattle(player))) return false;
    return m_handlers.Handle(*msg, player) == EPlayerRequestHandling::Acted;
}

// True means that the request was refused and answered, and the caller has to stop. The rule bites
// only in a network game that is not a hot seat; elsewhere any sender passes.
bool CNorServerLogic::RefuseUnlessHost(const CNetMsg& msg, uint32_t from) {
    if (!IsNetworkGame() || IsHotSeat() || from == GetReferenceNetId()) return false;
    RefuseRequest(msg, from, kRequestHostOnly);
    return true;
}

void CNorServerLogic::SetRequestHandlers() {
    SetServerRequestActions(m_handlers, [this](ServerActionId action, const ServerActionArgs& args) {
        // A client waits for an answer to each request: an action that sent nothing its sender
        // receives, refused or not, is answered with an empty refresh.
        const ServerPlayerEntry* entry = FindEntryByPlayer(args.player);
        CNorServer* server = GetServer();
        // A net id of 0 stands for a player with no seat or with nobody connected; such a player
        // gets no answer.
        const uint32_t netId = entry ? entry->netId : 0;
        // The count is compared with the one after the action. If it was 41 and is still 41, the
        // sender heard nothing and gets the empty refresh; if it became 42, a command or a message
        // to all has already answered him.
        const uint64_t before = server && netId ? server->CountSentTo(netId) : 0;
        // A leader is renamed only while a turn runs.
        const bool done = !(action == ServerActionId::StackChangeLeaderName && m_currentPlayer == -1) &&
                          RunAction(action, args);
        if (server && netId && server->CountSentTo(netId) == before) {
            CRefreshInfo empty(GetObjectMap() ? GetObjectMap()->GetId() : CNorvastID::MakeInvalid());
            server->SendNetMessage(empty, netId);
        }
        return done;
    });
    // Only the host goes on to the next scenario, and only once the scenario has a winner.
    m_handlers.Set<CNextScenarioMsg>([this](const CNextScenarioMsg& request, const CNorvastID& player) {
        const ServerPlayerEntry* entry = FindEntryByPlayer(player);
        if (!entry) return false;
        // m_winnerRecord is set by CheckScenarioEnd. A host who asks too early gets the same
        // refusal as a player who is not the host.
        if (entry->netId != GetReferenceNetId() || !m_winnerRecord) {
            RefuseRequest(request, entry->netId, kRequestHostOnly);
            return false;
        }
        return GoToNextScenario(request, player);
    });
    // The host client has started its batch of queued commands: a deferred turn start runs now.
    m_handlers.Set<CStartQueueCommandsMsg>(
        [this](const CStartQueueCommandsMsg& request, const CNorvastID& player) {
            const ServerPlayerEntry* entry = FindEntryByPlayer(player);
            if (!entry || RefuseUnlessHost(request, entry->netId)) return false;
            const ServerPlayerEntry* host = FindHostEntry();
            if (!host) return false;
            // BeginTurn left out this step when BeginQueue(true) took the turn start over, so it
            // is made up for here, before the batch is marked as started.
            if (host->queueBeginTurn) RunDeferredTurnStart();
            OnClientStartedQueue();
            return true;
        });
    m_handlers.Set<CUnpauseAIMsg>([this](const CUnpauseAIMsg& request, const CNorvastID& player) {
        const ServerPlayerEntry* entry = FindEntryByPlayer(player);
        if (!entry || RefuseUnlessHost(request, entry->netId)) return false;
        const ServerPlayerEntry* current = GetEntry(m_currentPlayer);
        IServerAiHandle* handle = current ? FindAiHandle(current->player) : nullptr;
        // Unpausing makes sense only while the seat on turn has a computer player that is switched
        // on. During a human's turn the request ends here without a command.
        if (!handle || !handle->IsOn()) return false;
        CCmdUnpauseAIMsg unpause;
        return SendTo(unpause, handle->GetPlayer(), true);
    });
    // Export answers count once the scenario is over.
    m_handlers.Set<CDoneExportLeaderMsg>([this](const CDoneExportLeaderMsg&, const CNorvastID& player) {
        if (!m_scenarioOver) return false;
        // With players A and B awaited, the answer of A leaves one in the list, and the answer of
        // B empties it and sends the scenario end. OnPlayerLeft takes a leaving player out in the
        // same way.
        m_exportWaiting.erase(std::remove(m_exportWaiting.begin(), m_exportWaiting.end(), player),
                              m_exportWaiting.end());
        if (m_exportWaiting.empty()) SendScenarioEnd();
        return true;
    });
}

// The single way into the game's actions for requests, computer players and the turn sequence
// alike. It gives false while no map is loaded, which GetActionMap relies on.
bool CNorServerLogic::RunAction(ServerActionId action, const ServerActionArgs& args) {
    if (!GetObjectMap()) return false;
    // A battle action acts on the record the player was asked on, never on the one it carries.
    if (action == ServerActionId::StackBattleAction) {
        // This path does not go through ServerActions, so it checks for the scenario's end itself.
        const bool acted = m_battles.Act(*GetObjectMap(), args.player, args.value, args.target, args.object);
        CheckScenarioEnd();
        return acted;
    }
    // Actions can run inside other actions, and the depth counts the runs under way. Only when the
    // outermost one returns are the older event lists dropped: of three lists the first two go,
    // and the newest stays for GetActionEvents to compare with.
    ++m_actionDepth;
    const bool result = GetServerActions().Run(action, args);
    // No run reads the older event lists any more.
    if (--m_actionDepth == 0 && m_actionEvents.size() > 1)
        m_actionEvents.erase(m_actionEvents.begin(), m_actionEvents.end() - 1);
    return result;
}

// Built on first use and not in the constructor, because the game folder, the operations and the
// evaluator are set afterwards. Setting other operations or another evaluator discards the object,
// and the next call builds it anew. The event log is opened once and survives such a rebuild;
// without a game folder it goes to the current directory.
ServerActions& CNorServerLogic::GetServerActions() {
    if (!m_serverActions) {
        if (!m_eventLog) {
            const std::string folder = GetGameFolder().empty() ? std::string(".") : GetGameFolder();
            m_eventLog = std::make_unique<CLogFile>((folder + "/Event.log").c_str());
        }
        m_gameEvents.SetLog(m_eventLog.get());
        // An event's cast is free, and its summons take the plain order.
        m_gameEvents.SetSpellCastBuilder(
            [net = IsNetworkGame()](const INorvastObjectMap& map, EffectList& effects,
                                    const CNorvastID& caster, const CNorvastID& spell,
                                    const CKyPoint& point) {
                SpellSummonOrder order;
                order.given = true;
                order.order = LOrderCategory::L_NORMAL;
                BuildSpellCastEffects(map, effects, caster, spell, point, false, order, true, net);
            });
        // The game's own operations build the moves; operations set from outside are used whole.
        IServerActionOperations* operations = m_operations;
        // No ServerActions exists at this point, so none still refers to the MoveActionOperations
        // being replaced.
        if (m_operations == &m_gameOperations) {
            m_moveOperations = std::make_unique<MoveActionOperations>(*this, m_gameOperations, *m_evaluator,
                                                                      IsNetworkGame());
            operations = m_moveOperations.get();
        }
        m_serverActions = std::make_unique<ServerActions>(*this, *operations, *m_evaluator, m_eventLog.get());
    }
    return *m_serverActions;
}

// Null goes back to the game's own operations. The reset destroys the present ServerActions, so
// this must not be called from within a running action.
void CNorServerLogic::SetActionOperations(IServerActionOperations* operations) {
    m_operations = operations ? operations : &m_gameOperations;
    m_serverActions.reset();
}

// Null goes back to m_gameEvents, which keeps the pointer usable when GetServerActions
// dereferences it. As with the operations, this must not be called from within a running action.
void CNorServerLogic::SetEventEvaluator(IEventEvaluator* evaluator) {
    m_evaluator = evaluator ? evaluator : &m_gameEvents;
    m_serverActions.reset();
}

// A map must be loaded, because the pointer is dereferenced unchecked; RunAction makes sure of
// that before it runs anything.
INorvastObjectMap& CNorServerLogic::GetActionMap() {
    return *GetObjectMap();
}

const ServerEventList& CNorServerLogic::GetActionEvents() {
    // Read afresh (an effect may have removed an event), into a new list when it differs: a run
    // further out may still walk the one it was given.
    auto events = std::make_unique<ServerEventList>();
    // Without a map the list stays empty. An id whose object is missing or is no event is left
    // out, so the list holds no null pointers.
    if (CNorvastScenarioMap* map = GetObjectMap())
        for (const CNorvastID& id : GetEvents())
            if (auto* event = dynamic_cast<CNorEvent*>(map->FindObject(id))) events->push_back(event);
    // The lists are compared pointer by pointer in order, so unchanged events reuse the last list.
    // The reference returned stays good until the outermost RunAction ends, since until then lists
    // are only added.
    if (m_actionEvents.empty() || *m_actionEvents.back() != *events)
        m_actionEvents.push_back(std::move(events));
    return *m_actionEvents.back();
}

// The pointer leads into the player table, so it is good only while the table is unchanged. It is
// null when no turn runs or the index lies outside the table.
const CNorvastID* CNorServerLogic::GetCurrentPlayerId() const {
    const std::vector<ServerPlayerEntry>& table = GetPlayerTable();
    if (m_currentPlayer < 0 || m_currentPlayer >= int32_t(table.size())) return nullptr;
    return &table[size_t(m_currentPlayer)].player;
}

bool CNorServerLogic::OnChat(const CNorChatMsg* msg, uint32_t from) {
    const ServerPlayerEntry* sender = FindEntryByNetId(from);
    if (!sender || !GetServer()) return false;
    // Codes work in single-player and hot-seat games, never between machines, and never while an
    // interaction is open.
    const bool networkGame = IsNetworkGame() && !IsHotSeat();
    const bool cheat = !networkGame && NoOpenInteraction() && IsCheatCode(msg->text);
    std::string text = msg->text;
    if (cheat) {
        // The receivers are told of the cheat: the line becomes a text from the tables, with the
        // typed code in place of the first %CHEAT% mark. The code itself stays in msg->text, which
        // the end of the method still needs.
        text = InterfText(CNorvastID("X005TA0395"));
        const std::string mark = "%CHEAT%";
        if (const size_t at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), msg->text);
    }
    // A set, so that a race both named by the sender and added here gets the line once. In a hot
    // seat only the sender's seat gets it. Elsewhere it goes to the races he named and to his own,
    // so that he sees his own line, or, for a cheat, to all races of the scenario.
    KySet<int32_t> races;
    if (IsHotSeat()) {
        races.insert(sender->race.GetValue());
    } else {
        races = msg->races;
        if (const CScenarioInfo* info = cheat && GetObjectMap() ? GetScenarioInfo(GetObjectMap()) : nullptr) {
            KyVector<LRaceCategory> all;
            info->GetRaces(all);
            for (const LRaceCategory& race : all)
                races.insert(race.GetValue());
        } else {
            races.insert(sender->race.GetValue());
        }
    }
    // The sends and the cheat below work from this copy and not from a pointer into the player
    // table.
    const ServerPlayerEntry senderCopy = *sender;
    for (int32_t value : races) {
        const ServerPlayerEntry* target = nullptr;
        for (const ServerPlayerEntry& entry : GetPlayerTable())
            if (entry.race.GetValue() == value) {
                target = &entry;
                break;
            }
        // A race without a seat or with a free seat has nobody to send to.
        if (!target || target->IsFree()) continue;
        CNorChatMsg line;
        line.senderId = int32_t(from);
        line.name = senderCopy.name;
        line.text = text;
        line.senderRace = senderCopy.race;
        // The line shows the addressees the sender chose, not the set widened above.
        line.races = msg->races;
        GetServer()->SendNetMessage(line, target->netId);
    }
    // Applied after the lines have gone out, and with the typed text, since the local text was
    // replaced for the receivers.
    if (cheat && GetObjectMap() && !GetPlayerTable().empty())
        ApplyCheatCode(*GetObjectMap(), *this, GetPlayerTable().front().player, msg->text, senderCopy.player);
    return true;
}

// The host is both the sender and the only addressee, so the line appears on his client alone.
// Without a host or a server nothing happens.
void CNorServerLogic::SendSystemChatLine() {
    const ServerPlayerEntry* host = FindHostEntry();
    if (!host || !GetServer()) return;
    KyVector<CPlayerListEntry> to;
    to.push_back(CPlayerListEntry(host->race, int32_t(host->netId), host->name.c_str(), false, host->inGame));
    CNorChatMsg line(int32_t(host->netId), host->name.c_str(), InterfText(CNorvastID("X005TA0930")),
                     host->race, to);
    GetServer()->SendNetMessage(line, host->netId);
}

// ---- seats -----------------------------------------------------------------------------------

bool CNorServerLogic::AssignRace(uint32_t netId, const LRaceCategory& race) {
    if (m_scenarioOver) return false;
    return CNorServerLogicCore::AssignRace(netId, race);
}

bool CNorServerLogic::TakeSeat(uint32_t netId) {
    const ServerPlayerEntry* entry = FindEntryByNetId(netId);
    if (!entry) return false;
    const CNorvastID player = entry->player;
    // In a hot seat each player who takes a seat is added, and the search keeps one who takes it
    // again from being listed twice. In other games CreateAiPlayers fills the list with the host
    // alone.
    if (IsHotSeat() &&
        std::find(m_humanPlayers.begin(), m_humanPlayers.end(), player) == m_humanPlayers.end())
        m_humanPlayers.push_back(player);
    // Switched off before the seat is taken, so that the computer player and the human do not both
    // play the side.
    if (IServerAiHandle* handle = FindAiHandle(player)) handle->SetOn(false);
    return CNorServerLogicCore::TakeSeat(netId);
}

// The order matters. Everything that needs the seat is read or done first, then the core frees the
// seat, and only then do the battle, the turn and a deferred turn start go on, because they must
// find the side played by the computer.
void CNorServerLogic::OnPlayerLeft(uint32_t netId) {
    ServerPlayerEntry* entry = FindEntryByNetId(netId);
    // Copied now, because the entry must not be relied on once the core has handled the departure.
    const CNorvastID player = entry ? entry->player : CNorvastID();
    IServerAiHandle* takeOver = nullptr;
    // The host's batch ends with him; a turn start it was holding back must not wait for him.
    bool deferredStart = false;
    if (entry && netId == GetReferenceNetId()) {
        deferredStart = entry->queueActive && entry->queueBeginTurn;
        entry->queueActive = entry->queueBeginTurn = entry->queueClientReady = entry->queueEndPending = false;
    }
    // Only a player who had entered the game is announced as gone and replaced by his computer
    // player; one who was merely connected just gives up the seat.
    if (entry && entry->inGame && GetServer()) {
        CDisconnectMsg gone;
        gone.player = player;
        gone.name = entry->name;
        GetServer()->SendNetMessage(gone, kNetPlayerAll);
        IServerAiHandle* handle = FindAiHandle(player);
        if (handle) handle->SetOn(true);
        const ServerPlayerEntry* current = GetEntry(m_currentPlayer);
        if (handle && current && !m_scenarioOver && current->player == player) takeOver = handle;
        // The computer player just switched on has not seen the interaction that is still open, so
        // its kept commands are queued for it, the opening one first.
        if (m_keptInteraction && !m_scenarioOver) {
            QueueForAi(*m_keptInteraction);
            if (m_keptPlain) QueueForAi(*m_keptPlain);
        }
    }
    CNorServerLogicCore::OnPlayerLeft(netId);
    // His side is the computer's now: a battle waiting for his choice goes on.
    if (GetObjectMap() && !player.IsEmpty() && !m_scenarioOver)
        m_battles.OnPlayerLeft(*GetObjectMap(), player);
    // The computer player takes the turn over once the seat is free, so that it can end it.
    if (takeOver) {
        const CScenarioInfo* info = GetObjectMap() ? GetScenarioInfo(GetObjectMap()) : nullptr;
        takeOver->TakeOverTurn(info ? info->GetCurrentTurn().Get() : 0);
    }
    if (deferredStart && !m_scenarioOver) RunDeferredTurnStart();
    // A player who has left cannot answer the export any more, and waiting for him would hold up
    // the scenario end for the others.
    if (m_scenarioOver && !player.IsEmpty()) {
        m_exportWaiting.erase(std::remove(m_exportWaiting.begin(), m_exportWaiting.end(), player),
                              m_exportWaiting.end());
        if (m_exportWaiting.empty()) SendScenarioEnd();
    }
}

void CNorServerLogic::KeepSavedAiState(std::unique_ptr<CStreamBits> state, int32_t version) {
    // Every load ends here: no proposal or battle choice outlives the game it was made in.
    m_proposals.Clear();
    m_gameOperations.nobleChoices.Clear();
    m_battles.Clear();
    // The computer players of the game before act on the map just replaced: the loaded game's are
    // made from its saved state when the host enters, and until then a save writes that state.
    m_aiHandles.clear();
    m_currentAi = kNoAiHandle;
    m_aiQueue.clear();
    m_savedAiState = std::move(state);
    m_savedAiVersion = version;
    CNorvastScenarioMap* map = GetObjectMap();
    if (!map) return;
    std::vector<int32_t> counters;
    int32_t seatsSize = 0;
    // Counters are only raised. With a rebuilt counter of 12, a saved 15 sets it to 15 so that
    // destroyed ids are not given out again, while a saved 9 is ignored, because lowering the
    // counter would hand out the id of an object that exists.
    if (m_savedAiState &&
        LogicFindIdCounters(*m_savedAiState, counters, seatsSize) == LogicIdCounters::kFound)
        for (size_t type = 0; type < counters.size(); ++type)
            if (counters[type] > map->GetIdCounter(int(type))) map->SetIdCounter(int(type), counters[type]);
    // The ids are gathered first and the players changed afterwards, so the visitor does not alter
    // what the loop is still reading.
    std::vector<CNorvastID> humans;
    for (const ServerPlayerEntry& entry : GetPlayerTable())
        if (const CNorPlayer* player = GetPlayer(map, entry.player); player && player->IsHuman())
            humans.push_back(entry.player);
    for (const CNorvastID& player : humans)
        VisitorChangePlayerType(player, false, map, kVisitorApply);
    // The load and the changes above are not news for a refresh: a client gets the whole scenario
    // when its player enters.
    map->ResetChanges();
}

void CNorServerLogic::HoldInterfTexts(std::unique_ptr<ServerInterfTexts> texts) {
    m_interfTexts = std::move(texts);
}

void CNorServerLogic::AddAiHandle(std::unique_ptr<IServerAiHandle> handle) {
    if (handle) m_aiHandles.push_back(std::move(handle));
}

IServerAiHandle* CNorServerLogic::FindAiHandle(const CNorvastID& player) const {
    for (const auto& handle : m_aiHandles)
        if (handle->GetPlayer() == player) return handle.get();
    return nullptr;
}

void CNorServerLogic::SetAiHandleMaker(AiHandleMaker maker) {
    m_aiHandleMaker = std::move(maker);
}

// Null selects m_noCampaign, so m_campaign can be used elsewhere in this class without a test.
void CNorServerLogic::SetCampaign(IServerCampaign* campaign) {
    m_campaign = campaign ? campaign : &m_noCampaign;
}

// The assignment frees the campaign held before, to which m_campaign may still point; the next
// call renews that pointer, so nothing may come between the two.
void CNorServerLogic::HoldCampaign(std::unique_ptr<IServerCampaign> campaign) {
    m_heldCampaign = std::move(campaign);
    SetCampaign(m_heldCampaign.get());
}

// Runs when the host enters. Each seat gets a computer player, human seats included, so that
// OnPlayerLeft has one to switch on when somebody leaves. The first seat of the table is on turn.
void CNorServerLogic::CreateAiPlayers() {
    m_currentPlayer = 0;
    m_aiHandles.clear();
    // A hot seat keeps the list that TakeSeat has collected. The computer players hold a pointer
    // to this list, so later additions reach them too.
    if (!IsHotSeat()) {
        m_humanPlayers.clear();
        if (const ServerPlayerEntry* host = FindHostEntry()) m_humanPlayers.push_back(host->player);
    }
    std::vector<CNorvastID> players;
    for (const ServerPlayerEntry& entry : GetPlayerTable())
        players.push_back(entry.player);
    // A saved game goes on with the previous relations it was saved with; only a new game takes
    // the present relations as its previous ones.
    const bool resumed = m_savedAiState != nullptr;
    // A maker that was set replaces the game's own computer players.
    const auto make = [this](const CNorvastID& player) {
        return m_aiHandleMaker ? m_aiHandleMaker(player) : MakeComputerPlayer(player);
    };
    // The saved state holds one part per seat in the order the load filled the player table, which
    // the turn order set at the host's start has changed since: each seat's handle reads its own part,
    // in the file's order.
    std::map<CNorvastID, std::unique_ptr<IServerAiHandle>> read;
    if (m_savedAiState)
        for (const CNorvastID& player : TableOrderOf(GetLoadedHeader())) {
            std::unique_ptr<IServerAiHandle> handle = make(player);
            if (handle) handle->Stream(*m_savedAiState, m_savedAiVersion);
            read[player] = std::move(handle);
        }
    for (const CNorvastID& player : players) {
        // A seat without a part in the saved state, and any seat of a new game, gets a fresh
        // computer player.
        const auto found = read.find(player);
        AddAiHandle(found != read.end() && found->second ? std::move(found->second) : make(player));
    }
    m_currentAi = 0;
    // The saved state is used up: from here on WriteAiState writes what the handles hold.
    m_savedAiState.reset();
    if (resumed) return;
    for (const CNorvastID& player : players) {
        ServerActionArgs args;
        args.player = player;
        RunAction(ServerActionId::DiploRelationPrev, args);
    }
}

// Writes from one of two sources: the handles once the host has entered, or before that the state
// kept from the load. The order given must be the one CreateAiPlayers reads in, because the parts
// carry no mark of the seat they belong to here.
bool CNorServerLogic::WriteAiState(CStreamBits& stream, const std::vector<CNorvastID>& order) {
    const CNorvastScenarioMap* map = GetObjectMap();
    if (m_aiHandles.empty()) {
        // A game that has neither handles nor a kept state writes nothing, not even the counters,
        // and that counts as success.
        if (!m_savedAiState) return true;
        std::vector<int32_t> counters;
        int32_t seatsSize = 0;
        LogicFindIdCounters(*m_savedAiState, counters, seatsSize);
        // The kept bytes are passed on unread, so they fit only a file of the same version. Their
        // old counters are cut off and the map's present ones written instead: of 120 bytes with
        // three counters the first 100 are copied.
        return m_savedAiVersion == int32_t(kScenarioFileVersion) &&
               (seatsSize == 0 || stream.Stream(m_savedAiState->GetData(), seatsSize)) &&
               (!map || LogicWriteIdCounters(stream, *map));
    }
    for (const CNorvastID& player : order) {
        IServerAiHandle* handle = FindAiHandle(player);
        if (!handle) {
            // Every seat reads its part on load: one without a computer player writes a fresh one.
            std::unique_ptr<IServerAiHandle> fresh = MakeComputerPlayer(player);
            if (!fresh->Stream(stream, int32_t(kScenarioFileVersion))) return false;
        } else if (!handle->Stream(stream, int32_t(kScenarioFileVersion))) {
            return false;
        }
    }
    return !map || LogicWriteIdCounters(stream, *map);
}

// A trial read. Each seat's part is read into a computer player that is thrown away, through a
// stream of its own, so the state given is not moved on. A broken counter block or a part that
// does not read refuses the whole state.
bool CNorServerLogic::CheckSavedAiState(const CStreamBits& state, int32_t version) {
    std::vector<int32_t> counters;
    int32_t seatsSize = 0;
    if (LogicFindIdCounters(state, counters, seatsSize) == LogicIdCounters::kBroken) return false;
    CStreamBits copy(state.GetData(), state.GetSize(), false);
    for (const ServerPlayerEntry& entry : GetPlayerTable())
        if (!MakeComputerPlayer(entry.player)->Stream(copy, version)) return false;
    return true;
}

// The computer player is tied to the map present now, which is why a load discards the handles. It
// acts through RunAction and reads the list of humans by pointer, so it must not outlive the
// logic.
std::unique_ptr<IServerAiHandle> CNorServerLogic::MakeComputerPlayer(const CNorvastID& player) {
    return std::make_unique<CServerAiHandle>(
        GetObjectMap(),
        [this](ServerActionId action, const ServerActionArgs& args) { return RunAction(action, args); },
        player, &m_humanPlayers);
}

// Here each action is wrapped: the caller's function gets the action and a callable that runs it,
// decides whether and when to call it, and supplies the result the computer player sees.
std::unique_ptr<IServerAiHandle> CNorServerLogic::MakeComputerPlayer(const CNorvastID& player,
                                                                     AiActionAround around) {
    return std::make_unique<CServerAiHandle>(
        GetObjectMap(),
        [this, around = std::move(around)](ServerActionId action, const ServerActionArgs& args) {
            return around(action, [&] { return RunAction(action, args); });
        },
        player, &m_humanPlayers);
}

void CNorServerLogic::SetAiClock(AiClock clock) {
    m_aiClock = std::move(clock);
}

// SendScenarioEnd sets the index to -1, after which the ticks do nothing.
void CNorServerLogic::OnTimer() {
    if (m_currentPlayer != -1) AiTimeSlice();
}

// Gives one computer player a slice of time and then moves on to the next one that is switched on.
// m_currentAi goes round independently of m_currentPlayer. False means that there is no current
// computer player, as before the host enters and after the scenario's end.
bool CNorServerLogic::AiTimeSlice() {
    const auto now = [this]() -> int64_t {
        if (m_aiClock) return m_aiClock();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const int64_t start = now();
    if (m_currentAi >= m_aiHandles.size()) return false;
    IServerAiHandle* current = m_aiHandles[m_currentAi].get();
    if (current && current->IsOn()) {
        // A queued command is delivered by OnAiMessage on this same thread, so the slice has to
        // end before the computer players can see it. Stepping on would let them act without
        // knowing of it.
        while (m_aiQueue.empty()) {
            const bool more = current->Step();
            // The scenario ended in that step: the slice ends and the handle stays current.
            if (m_winnerRecord) return true;
            // The clock is read after the step, so a slice has at least one step and may overrun
            // by the length of the last.
            if (!more || now() > start + kAiSliceMs) break;
            std::this_thread::yield();
        }
    }
    // A step may have ended the scenario's computer players altogether.
    if (m_currentAi >= m_aiHandles.size()) return true;
    const size_t from = m_currentAi;
    // Example with four handles and the third one current: indexes 3, 0 and 1 are tried in that
    // order. If none of them is on, or there is only one handle, the current one stays.
    for (size_t next = (from + 1) % m_aiHandles.size(); next != from; next = (next + 1) % m_aiHandles.size())
        if (m_aiHandles[next] && m_aiHandles[next]->IsOn()) {
            m_currentAi = next;
            break;
        }
    return true;
}

// A seat with a human in the game is left alone, so its computer player keeps the setting it has.
void CNorServerLogic::SwitchComputerPlayers(bool on) {
    for (const ServerPlayerEntry& seat : GetPlayerTable())
        if (!seat.HasHumanInGame())
            if (IServerAiHandle* handle = FindAiHandle(seat.player)) handle->SetOn(on);
}

// ---- the turn sequence -----------------------------------------------------------------------

int32_t CNorServerLogic::GetEffectiveTurnOffset() const {
    // A loaded offset outside the table would never meet an index: the game turn would stand still.
    const int32_t offset = GetTurnOffset();
    // Offsets from 0 to count - 1 make count minus offset run from 1 to count, exactly the values
    // the next index takes in EndTurn before it wraps.
    return offset >= 0 && offset < GetEntryCount() ? offset : 0;
}

bool CNorServerLogic::EndTurn() {
    const CNorvastID* current = GetCurrentPlayerId();
    return current && EndTurn(*current);
}

// The player named receives the end-of-turn command, while the turn that passes is the one of
// m_currentPlayer. If a connected human is still outside the game, the command says that the turn
// does not pass on, and the method returns true with the seat unchanged.
bool CNorServerLogic::EndTurn(const CNorvastID& player) {
    const ServerPlayerEntry* entry = FindEntryByPlayer(player);
    const ServerPlayerEntry* current = GetEntry(m_currentPlayer);
    if (!entry || !current) return false;
    bool ended = true;
    if (entry->HasHumanInGame()) {
        // Free seats are outside the game too, so equal counts mean that no connected human is
        // missing. With four seats, two humans playing and two seats free, both counts are 2 and
        // the turn ends. If a third human is connected but has not entered, free is 1 and outside
        // is 2, and the turn stays.
        int32_t free = 0;
        int32_t outside = 0;
        for (const ServerPlayerEntry& seat : GetPlayerTable()) {
            free += seat.IsFree() ? 1 : 0;
            outside += seat.inGame ? 0 : 1;
        }
        // A connected human has not entered the game yet.
        ended = free == outside;
    }
    const int32_t count = GetEntryCount();
    int32_t next = m_currentPlayer + 1;
    // Must be worked out before the index wraps to 0. With four seats and an offset of 0 the game
    // turn changes when next is 4, after the last seat; with an offset of 1 it changes when next
    // is 3, after the third seat.
    const bool newGameTurn = next == count - GetEffectiveTurnOffset();
    if (next == count) next = 0;
    const ServerPlayerEntry* following = GetEntry(next);
    // Batches of queued commands belong to the computer players' turns, so an open one is ended
    // before the turn goes to a human.
    if (following && following->HasHumanInGame()) EndQueue();
    CCmdEndTurnMsg endTurn;
    endTurn.passesOn = ended;
    endTurn.turnPlayer = current->player;
    SendTo(endTurn, player, true);
    if (!ended) return true;
    // This comes after the end-of-turn command and its refresh, so the change travels with the
    // refresh of the turn that starts next.
    if (IsHotSeat())
        if (CTurnSummary* summary = GetObjectMap() ? GetTurnSummaryForChange(GetObjectMap()) : nullptr)
            summary->RemoveEntriesOfPlayer(player);
    // Set before the new turn begins, because SendCommand and the turn start ask for the current
    // seat.
    m_currentPlayer = next;
    if (newGameTurn) BeginNewTurn();
    return BeginTurn();
}

bool CNorServerLogic::BeginNewTurn() {
    CNorvastScenarioMap* map = GetObjectMap();
    const CScenarioInfo* info = map ? GetScenarioInfo(map) : nullptr;
    if (info) VisitorInfoCurrentTurn(info->GetCurrentTurn().Get() + 1, map, kVisitorApply);
    // Sent before the action runs, so that the clients have the new turn number when the commands
    // of the turn's start reach them.
    SendRefresh();
    RunAction(ServerActionId::BeginNewTurn, ServerActionArgs());
    SendLobbyInfoToLobby();
    return true;
}

bool CNorServerLogic::BeginTurn() {
    const ServerPlayerEntry* current = GetEntry(m_currentPlayer);
    if (!current) return true;
    const CNorvastID player = current->player;
    // Decided before the command goes out, so that the choice below rests on the seat as it was
    // when the turn began.
    const bool human = current->HasHumanInGame();
    CCmdBeginTurnMsg begin;
    begin.turnPlayer = player;
    SendCommand(begin, true);
    // A computer player's turn start waits for the host client's batch of queued commands, when one
    // starts.
    if (human || !BeginQueue(true)) {
        ServerActionArgs args;
        args.player = player;
        RunAction(ServerActionId::BeginTurn, args);
    }
    return true;
}

// The second half of BeginTurn for a turn start that was held back. The begin command has gone out
// already and is not repeated. It runs when the host's client reports its batch started, or when
// the host leaves while holding one back.
void CNorServerLogic::RunDeferredTurnStart() {
    const ServerPlayerEntry* current = GetEntry(m_currentPlayer);
    if (!current) return;
    ServerActionArgs args;
    args.player = current->player;
    RunAction(ServerActionId::BeginTurn, args);
}

// ---- entering the game -----------------------------------------------------------------------

void CNorServerLogic::PlayerEntersGame(uint32_t netId, bool isHost) {
    CNorvastScenarioMap* map = GetObjectMap();
    const CScenarioInfo* info = map ? GetScenarioInfo(map) : nullptr;
    // Read before the set-up and the first turn start raise it. For a host who starts a new
    // scenario it stays 0 to the end of the method, so the start message still says turn zero
    // although the first turn has begun.
    const int32_t turn = info ? info->GetCurrentTurn().Get() : 0;
    if (isHost) m_startedFresh = turn == 0;
    const ServerPlayerEntry* entry = FindEntryByNetId(netId);
    if (!entry || !map) return;
    const CNorvastID player = entry->player;
    CNorServer* server = GetServer();
    SetUpNewGame(player, isHost, turn);
    PlaceImportedLeader(player);

    CNewScenarioMsg scenario;
    scenario.scenario = map->GetId();
    if (server) server->SendNetMessage(scenario, netId);
    // Done before the test for a server, so that a logic without one gets its computer players as
    // well. Their first actions change the map, and the whole scenario sent below already contains
    // those changes.
    if (isHost) {
        CreateAiPlayers();
        SwitchComputerPlayers(true);
    }
    if (!server) return;
    // The client needs the objects before any command that names them, so this precedes the turn
    // messages.
    SendWholeScenario(netId);
    SendEntryTurnMessages(player, netId, isHost, turn);
    SendLobbyInfoToLobby();
    if (info && info->GetFlagO()) {
        eem notice;
        notice.SetPlayer(player);
        server->SendNetMessage(notice, netId);
    }
    CStartScenarioMsg start;
    start.scenario = map->GetId();
    start.player = player;
    start.atTurnZero = turn == 0;
    server->SendNetMessage(start, netId);
    // Comes last, so that an open interaction reaches a client that already has the scenario and
    // has been told to start.
    ResendKeptCommands(player, netId);
}

// A seat whose player object or race type is missing counts as not playable.
bool CNorServerLogic::IsPlayableSeat(const CNorvastID& player) const {
    const CNorPlayer* object = GetPlayer(GetObjectMap(), player);
    const TRaceType* race = object ? object->GetRaceType() : nullptr;
    return race && race->IsPlayable();
}

void CNorServerLogic::GiveLeaderAndBuildings(const CNorvastID& player) {
    // The insertion is also the test: a player already in the set has had his share. The potions
    // have a set of their own, because the host's start gives leaders and buildings to the
    // playable seats but potions only to the host's player.
    if (!m_setUpGiven.insert(player).second) return;
    CNorvastScenarioMap* map = GetObjectMap();
    const CScenarioInfo* info = GetScenarioInfo(map);
    // The campaign may withhold the starting leader, and it turns the scenario's suggested level
    // into the leader's level. The buildings are given in either case.
    if (info && m_campaign->GivesStartingLeaders(map->GetId()))
        GiveStartingLeader(map, player, m_campaign->StartingLeaderLevel(info->GetSuggestedLevel()));
    GiveStartingBuildings(map, player);
}

void CNorServerLogic::GivePotions(const CNorvastID& player) {
    if (m_potionsGiven.insert(player).second) GivePotionBonus(GetObjectMap(), player);
}

// Acts for a host at turn 0 and for a player joining a network game on turn 1. A host who resumes
// a loaded game past turn 0 gets nothing, since his set-up is part of the save.
void CNorServerLogic::SetUpNewGame(const CNorvastID& player, bool isHost, int32_t turn) {
    CNorvastScenarioMap* map = GetObjectMap();
    if (isHost && turn == 0) {
        // A new scenario: nobody has had his set-up yet.
        m_setUpGiven.clear();
        m_potionsGiven.clear();
        std::vector<CNorvastID> seats;
        for (const ServerPlayerEntry& seat : GetPlayerTable())
            seats.push_back(seat.player);
        for (const CNorvastID& seat : seats)
            if (IsPlayableSeat(seat)) GiveLeaderAndBuildings(seat);
        GivePotions(player);
        const CNorPlayer* object = GetPlayer(map, player);
        if (object && IsHiddenPlayerName(object->GetName().c_str())) Visitor_cvsgm(true, map, kVisitorApply);
        if (!IsNetworkGame()) GiveStartingResources(map, player);
        return;
    }
    // A player who joins on the first turn gets what the others got at the start, once per
    // scenario: entering again gives no second set of potions and does not take his buildings.
    if (IsNetworkGame() && !isHost && (m_startedFresh || !IsHotSeat()) && turn == 1 &&
        IsPlayableSeat(player)) {
        // If the host began this scenario at turn 0, this seat already has its leader and
        // buildings and the call does nothing. The potions are new to the player unless he entered
        // before.
        GiveLeaderAndBuildings(player);
        GivePotions(player);
    }
}

// Three cases: the host of a new scenario starts the first turn, the host of a loaded one is told
// that the turn is his without running its start again, and anyone else is told whose turn it is.
void CNorServerLogic::SendEntryTurnMessages(const CNorvastID& player, uint32_t netId, bool isHost,
                                            int32_t turn) {
    if (isHost && turn == 0) {
        // The first game turn starts.
        BeginNewTurn();
        BeginTurn();
        return;
    }
    const ServerPlayerEntry* current = GetEntry(m_currentPlayer);
    const CNorvastID currentPlayer = current ? current->player : CNorvastID();
    CCmdBeginTurnMsg begin;
    CCmdTurnInfoMsg info;
    info.turn = turn;
    info.turnPlayer = currentPlayer;
    if (isHost) {
        // A loaded game: its turn start ran before it was saved.
        begin.turnPlayer = player;
        info.shortNotice = true;
        info.showIncome = true;
        SendTo(begin, player, true);
        SendTo(info, player, true);
        return;
    }
    // The direct sends below bring no refresh with them as SendTo does, so changes still pending
    // go out to all first.
    SendRefresh();
    begin.turnPlayer = currentPlayer;
    begin.SetPlayer(player);
    info.shortNotice = turn != 0;
    info.showIncome = false;
    info.SetPlayer(player);
    // Straight to the entering player: no kept copy, nothing for the computer players.
    GetServer()->SendNetMessage(begin, netId);
    GetServer()->SendNetMessage(info, netId);
}

// Needs both a map and a server, which PlayerEntersGame has checked. The scenario may go out in
// several refreshes, each sent to this player only.
void CNorServerLogic::SendWholeScenario(uint32_t netId) {
    SendScenarioCatchUp(*GetObjectMap(), [this, netId](CRefreshInfo& refresh) {
        return GetServer()->SendNetMessage(refresh, netId);
    });
}

void CNorServerLogic::ResendKeptCommands(const CNorvastID& player, uint32_t netId) {
    // The opening command goes before the latest plain one, which belongs to the same interaction
    // and makes no sense without it.
    for (const KeptCommand* kept : {m_keptInteraction.get(), m_keptPlain.get()}) {
        if (!kept) continue;
        std::unique_ptr<CCommandMsg> command = LogicReadCommand(*kept);
        if (!command) continue;
        // Only the object just read is addressed to the entering player. The kept bytes stay as
        // they were, so the next player to enter can be served from them too.
        command->SetPlayer(player);
        GetServer()->SendNetMessage(*command, netId);
    }
}

// ---- sending ---------------------------------------------------------------------------------

bool CNorServerLogic::SendRefresh() {
    CNorvastScenarioMap* map = GetObjectMap();
    // Reported as success, so that SendCommand goes on with its command when there is nothing to
    // refresh.
    if (!map || !GetServer()) return true;
    CNorvastScenarioMap::IdSet changed;
    map->GetChangedIds(changed);
    SendRefreshSplit(*map, changed, [this](CRefreshInfo& refresh) {
        return GetServer()->SendNetMessage(refresh, kNetPlayerAll);
    });
    if (!map->GetErasedSet().empty()) {
        CCmdEraseObjMsg erase;
        for (const CNorvastID& id : map->GetErasedSet())
            erase.AddObject(id);
        // Not through SendCommand: that would call SendRefresh again while the erased set is still
        // filled, and the two would call each other without end.
        SendToPlayers(erase);
    }
    // Cleared only after both sends, which are made up from these marks.
    map->ResetChanges();
    return true;
}

bool CNorServerLogic::SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) {
    command.SetPlayer(player);
    return SendCommand(command, refreshAfter);
}

// With refreshAfter false the clients get the changed objects first and then the command that
// speaks of them; with true the command comes first. Besides sending, the method keeps the open
// interaction for later entrants, queues a copy for the computer players and ends or starts the
// host's batch around an interaction.
bool CNorServerLogic::SendCommand(CCommandMsg& command, bool refreshAfter) {
    // Both stores see the command before it goes out, so what they keep is in place when an answer
    // arrives.
    m_proposals.Keep(command);
    m_gameOperations.nobleChoices.Keep(command);
    const ServerPlayerEntry* host = FindHostEntry();
    const ServerPlayerEntry* current = GetEntry(m_currentPlayer);
    bool toQueueTarget = command.IsForAllPlayers();
    CNorvastID target;
    if (!command.IsForAllPlayers()) {
        const ServerPlayerEntry* entry = FindEntryByPlayer(command.GetPlayer());
        target = command.GetPlayer();
        // The batch runs on the host's client. In a hot seat the other seats in the game share
        // that client, so commands to them count as well.
        toQueueTarget = entry && ((host && entry->player == host->player) || (entry->inGame && IsHotSeat()));
    }
    bool startBatchAfter = false;
    if (toQueueTarget && current && !current->HasHumanInGame()) {
        KyVector<CNorvastID> viewers;
        if (!target.IsEmpty()) viewers.push_back(target);
        const bool visible = target.IsEmpty() || !command.CanIgnore(GetObjectMap(), viewers, &target);
        // An interaction the target can see must not wait inside a batch, so the batch ends before
        // the opening command is sent. After the closing command a new batch may start, but only
        // once everything below has been sent. A command without a target is for all and counts as
        // visible.
        if (visible && command.GetCategory() == kCommandOpens) EndQueue();
        if (visible && command.GetCategory() == kCommandCloses) startBatchAfter = true;
    }
    switch (command.GetCategory()) {
    case kCommandOpens:
        // The plain command kept so far belonged to an earlier interaction.
        m_keptPlain.reset();
        m_keptInteraction = std::make_unique<KeptCommand>(LogicCopyCommand(command));
        break;
    case kCommandPlain:
        // Updates of objects are never kept: the refresh carries them.
        if (m_keptInteraction && command.GetType() != CCmdUpdateObjMsg::kType)
            m_keptPlain = std::make_unique<KeptCommand>(LogicCopyCommand(command));
        break;
    case kCommandCloses:
        m_keptInteraction.reset();
        m_keptPlain.reset();
        break;
    default:
        break;
    }
    for (const auto& handle : m_aiHandles) {
        // Only the first computer player that is on is asked, and at most one copy is queued,
        // because OnAiMessage hands each queued command to all that are on. A copy per handle
        // would make them see the command several times.
        if (!handle->IsOn()) continue;
        if (handle->WantsCommand(command.GetType())) QueueForAi(LogicCopyCommand(command));
        break;
    }
    bool result;
    if (refreshAfter) {
        // The refresh goes out even when the command reaches nobody (a player without a seat): the
        // objects the command's work changed must reach every copy all the same.
        result = SendToPlayers(command);
        // The refresh stands on the left of the test, so it runs even when the command failed.
        result = SendRefresh() && result;
    } else {
        result = SendRefresh();
        if (result) result = SendToPlayers(command);
    }
    if (startBatchAfter) BeginQueue(false);
    return result;
}

// One notice is posted for each copy, and OnAiMessage takes one copy for each notice. Without a
// server the copies wait in the queue, and AiTimeSlice does not step while any are there.
void CNorServerLogic::QueueForAi(const KeptCommand& copy) {
    m_aiQueue.push_back(copy);
    if (GetServer()) GetServer()->PostMessage(m_aiMessage, 0, 0);
}

bool CNorServerLogic::OnAiMessage() {
    if (m_aiQueue.empty()) return false;
    // Taken off the queue before it is handed on, because a computer player may act on it and
    // thereby queue further commands. A copy that cannot be read is dropped.
    KeptCommand front = std::move(m_aiQueue.front());
    m_aiQueue.pop_front();
    std::unique_ptr<CCommandMsg> command = LogicReadCommand(front);
    if (!command) return false;
    for (const auto& handle : m_aiHandles)
        if (handle->IsOn()) handle->OnCommand(*command);
    return true;
}

// ---- the scenario end ------------------------------------------------------------------------

bool CNorServerLogic::StartBattle(bool duel, const CNorvastID& attacker, const CNorvastID& defender) {
    CNorvastScenarioMap* map = GetObjectMap();
    return map && m_battles.StartBattle(*map, duel, attacker, defender, IsNetworkGame());
}

// The action gets pointers to the caller's logic and state, which therefore only have to last
// until RunAction returns.
bool CNorServerLogic::EndBattle(CBatLogic& logic, const CBattleState& state) {
    ServerActionArgs args;
    args.stack = logic.GetWinnerGroupId();
    args.battleLogic = &logic;
    args.battle = &state;
    return RunAction(ServerActionId::EndBattle, args);
}

bool CNorServerLogic::SetDelayedEnd(bool delayed) {
    m_delayedEnd = delayed;
    return true;
}

// The first winner counts, and later calls change nothing while an end is pending. The end itself
// is left to CheckScenarioEnd: state 1 ends the scenario at its next call, state 2, for a delayed
// end, at the one after.
bool CNorServerLogic::ScenarioWon(const CNorvastID& winner) {
    if (m_endState != 0) return true;
    m_endState = m_delayedEnd ? 2 : 1;
    m_winner = winner;
    return true;
}

bool CNorServerLogic::CheckScenarioEnd() {
    if (m_endState == 0) return true;
    // Compares the value before the decrement. A delayed end goes from 2 to 1 and returns, and the
    // next call goes from 1 to 0 and ends the scenario; without the delay the first call already
    // does so.
    const int32_t was = m_endState--;
    if (was == 2) return true;
    m_scenarioOver = true;
    m_proposals.Clear();
    m_gameOperations.nobleChoices.Clear();
    if (IsNetworkGame() && GetServer() && GetServer()->GetNetPlayer())
        GetServer()->GetNetPlayer()->AllowJoin(false);
    EndQueue();
    m_exportWaiting.clear();
    // Connected players who never entered the game are removed from the session. Their ids are
    // gathered first, so that removing them cannot disturb the walk over the table.
    std::vector<uint32_t> gone;
    for (const ServerPlayerEntry& entry : GetPlayerTable()) {
        // In a hot seat nobody is listed, so the first export answer already sends the scenario
        // end.
        if (entry.HasHumanInGame() && !IsHotSeat()) m_exportWaiting.push_back(entry.player);
        if (!entry.inGame && !entry.IsFree()) gone.push_back(entry.netId);
    }
    for (uint32_t netId : gone)
        if (GetServer() && GetServer()->GetNetPlayer())
            GetServer()->GetNetPlayer()->DestroyRemotePlayer(netId);
    // From now on the record shows that the scenario has a winner: the request for the next
    // scenario is allowed, and AiTimeSlice stops stepping.
    m_winnerRecord = std::make_unique<CNorvastID>(m_winner);
    // The handles are switched off but not destroyed, because this can run inside a step of one of
    // them. The index set below lies outside the list, so AiTimeSlice finds no current one.
    for (const auto& handle : m_aiHandles)
        handle->SetOn(false);
    m_currentAi = kNoAiHandle;
    m_savedAiState.reset();
    SendRefresh();
    CCmdExportLeaderMsg exportLeader;
    exportLeader.winner = m_winner;
    SendCommand(exportLeader, true);
    return true;
}

// Runs when no export answer is awaited any more. The map is put back into its state after a
// scenario and refreshed before the end is announced. Without a map the end goes out with an empty
// scenario id.
void CNorServerLogic::SendScenarioEnd() {
    CNorvastScenarioMap* map = GetObjectMap();
    if (map) RestoreAfterScenario(map);
    SendRefresh();
    CCmdScenarioEndMsg end;
    end.scenario = map ? map->GetId() : CNorvastID();
    end.campaign = GetCampaignId();
    end.winner = m_winner;
    end.gameEnds = m_campaign->IsLastOfCampaign(end.scenario);
    SendCommand(end, false);
    // Set last, because SendCommand still asks for the current seat. It stops the timer's work and
    // the renaming of leaders.
    m_currentPlayer = -1;
}
