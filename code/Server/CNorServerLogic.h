#pragma once
// The in-game server: receives every request a client sends during a game, checks it against its
// sender, hands it to the game actions, relays chat, and sends the clients what changed. It keeps the
// open interaction a late joiner or a computer player taking a human's place must still see, and the
// commands waiting for the computer players.
#include "GlobalData/CNorvastID.h"
#include "Protocol/CPlayerRequestHandlers.h"
#include "Server/CNorServerLogicCore.h"
#include "Server/EventMgr/CEventEvaluator.h"
#include "Server/CServerBattles.h"
#include "Server/INorMsgSender.h"
#include "Server/ServerActionDefaults.h"
#include "Server/ServerCampaign.h"
#include "Server/ServerGameOperations.h"
#include "Server/ServerActionSeams.h"
#include "Server/ServerProposals.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class CLogFile;
class CNextScenarioMsg;
class CNorChatMsg;
class IServerAiHandle;
class MoveActionOperations;
class ServerActions;
class ServerInterfTexts;

class CNorServerLogic : public CNorServerLogicCore, public INorMsgSender, public IServerActionHost {
public:
    // A serialised command: its type id and its frame as the network carries it.
    struct KeptCommand {
        int32_t type = -1;
        std::vector<uint8_t> frame;
    };

    CNorServerLogic(CNorServer* server, bool network, bool hotSeat, int32_t version);
    ~CNorServerLogic() override;

    int32_t CurrentPlayerIndex() const override { return m_currentPlayer; }
    void SetCurrentPlayerIndex(int32_t index) { m_currentPlayer = index; }
    bool AssignRace(uint32_t netId, const LRaceCategory& race) override;
    bool TakeSeat(uint32_t netId) override;
    void OnPlayerLeft(uint32_t netId) override;
    void KeepSavedAiState(std::unique_ptr<CStreamBits> state, int32_t version) override;
    void PlayerEntersGame(uint32_t netId, bool isHost) override;
    bool NoOpenInteraction() const override { return !m_keptInteraction; }
    void SendSystemChatLine() override;

    // INorMsgSender.
    bool SendRefresh() override;
    bool SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) override;
    bool SendCommand(CCommandMsg& command, bool refreshAfter) override;
    // The battle runs until a human must choose or it is over; the end runs the action "EndBattle".
    bool StartBattle(bool duel, const CNorvastID& attacker, const CNorvastID& defender) override;
    bool EndBattle(CBatLogic& logic, const CBattleState& state) override;
    bool SetDelayedEnd(bool delayed) override;
    bool ScenarioWon(const CNorvastID& winner) override;
    bool CheckScenarioEnd() override;
    bool IsTurnSummaryOn() const override { return IsHotSeat(); }
    // The scenario end for the players once every export answer is in.
    virtual void SendScenarioEnd();

    // The turn sequence. EndTurn is the action "EndTurn"'s, for the current player: false changes
    // nothing; a human still entering the game holds the turn (answered with the end-of-turn command
    // saying so, and true). BeginNewTurn advances the game turn; BeginTurn starts the current
    // player's turn. Each answers true.
    bool EndTurn(const CNorvastID& player);
    bool BeginNewTurn();
    bool BeginTurn();
    // The turn offset the turn sequence counts with: the loaded one when it names a seat of the
    // table, else 0.
    int32_t GetEffectiveTurnOffset() const;
    // Every seat without a human in the game gets its computer player switched to `on`.
    void SwitchComputerPlayers(bool on);
    // Makes the computer player of a scenario player; by default the computer player proper.
    using AiHandleMaker = std::function<std::unique_ptr<IServerAiHandle>(const CNorvastID& player)>;
    void SetAiHandleMaker(AiHandleMaker maker);
    // The computer player proper of a scenario player, acting through this logic's actions.
    std::unique_ptr<IServerAiHandle> MakeComputerPlayer(const CNorvastID& player);
    // The same with each of its actions handed to `around`, which runs it by calling `run` and answers
    // what `run` answered (a benchmark times some of the acts).
    using AiActionAround = std::function<bool(ServerActionId action, const std::function<bool()>& run)>;
    std::unique_ptr<IServerAiHandle> MakeComputerPlayer(const CNorvastID& player, AiActionAround around);
    // The campaign the scenario belongs to; not owned. Null: none.
    void SetCampaign(IServerCampaign* campaign);
    // The same for a campaign the logic keeps while it lives.
    void HoldCampaign(std::unique_ptr<IServerCampaign> campaign);
    const IServerCampaign& GetCampaign() const { return *m_campaign; }
    // The host goes on to the campaign's next scenario (the scenario has a winner): the leader and
    // items named go along (CarryOverRecord), the next quest of the package or the next scenario of
    // the campaign list is loaded as a new game, and the host takes his race and seat again with his
    // lobby values. False, nothing more changed, when the next scenario does not load.
    bool GoToNextScenario(const CNextScenarioMsg& request, const CNorvastID& player);

    // The game actions, built over this logic on first use; the requests of the players reach them
    // through the handlers of their rows.
    ServerActions& GetServerActions();
    // The builders and direct operations, and the event evaluation, the actions use; not owned. Null
    // sets the defaults: the game's own operations and event evaluation.
    void SetActionOperations(IServerActionOperations* operations);
    void SetEventEvaluator(IEventEvaluator* evaluator);

    // IServerActionHost. The map is there whenever an action runs: requests need a seat.
    INorvastObjectMap& GetActionMap() override;
    INorMsgSender& GetActionSender() override { return *this; }
    const ServerEventList& GetActionEvents() override;
    const CNorvastID* GetCurrentPlayerId() const override;
    bool EndTurn() override;
    // The interface texts this server uses, held while it lives.
    void HoldInterfTexts(std::unique_ptr<ServerInterfTexts> texts);
    // The computer players' handles, one per scenario player in table order; owned.
    void AddAiHandle(std::unique_ptr<IServerAiHandle> handle);
    const std::vector<std::unique_ptr<IServerAiHandle>>& GetAiHandles() const { return m_aiHandles; }
    IServerAiHandle* FindAiHandle(const CNorvastID& player) const;
    // The server timer's work: a slice for the computer players while there is a current player.
    void OnTimer() override;
    // One slice of the current computer player: steps while it has work, no command for the
    // computer players waits and no more than kAiSliceMs have passed, then the next handle that is
    // on becomes current. False when there is no current handle.
    bool AiTimeSlice();
    static constexpr int64_t kAiSliceMs = 25;
    // The milliseconds the slice is measured in, read on the server thread; a monotonic clock
    // unless a test sets its own (null: back to that clock).
    using AiClock = std::function<int64_t()>;
    void SetAiClock(AiClock clock);
    // The position of the current handle in GetAiHandles; kNoAiHandle when there is none.
    static constexpr size_t kNoAiHandle = static_cast<size_t>(-1);
    size_t GetCurrentAiHandle() const { return m_currentAi; }

    const KeptCommand* GetKeptInteraction() const { return m_keptInteraction.get(); }
    const KeptCommand* GetKeptPlainCommand() const { return m_keptPlain.get(); }
    size_t GetAiQueueLength() const { return m_aiQueue.size(); }
    bool IsScenarioOver() const { return m_scenarioOver; }
    bool HasWinnerRecord() const { return m_winnerRecord != nullptr; }
    bool IsStartedFresh() const { return m_startedFresh; }
    const std::vector<CNorvastID>& GetExportWaiting() const { return m_exportWaiting; }
    const CStreamBits* GetSavedAiState() const { return m_savedAiState.get(); }
    // The battles, with the choice a human was last asked for.
    const CServerBattles& GetBattles() const { return m_battles; }
    // The trade and alliance proposals sent and not yet answered.
    const ServerProposals& GetProposals() const { return m_proposals; }

protected:
    // The computer players of a fresh game: the first turn's player is the table's first.
    void CreateAiPlayers() override;
    // A save holds each seat's computer player in the order given (the one its load fills the table
    // in), a kept state not yet handed out as it was read; a load's state must stream for every seat.
    bool WriteAiState(CStreamBits& stream, const std::vector<CNorvastID>& order) override;
    bool CheckSavedAiState(const CStreamBits& state, int32_t version) override;
    bool HasOpenBattle() const override { return m_battles.GetKeptChoice().has_value(); }

private:
    // The deferred turn start waits for the host client's batch; without that host it runs now.
    void RunDeferredTurnStart();
    // Every request of a game: the sender's seat, the request check, then the handler of its row.
    template <class Msg>
    bool OnGameRequest(const Msg* msg, uint32_t from);
    template <class Request>
    void AddActionRequestEntry();
    bool RunAction(ServerActionId action, const ServerActionArgs& args);
    bool OnChat(const CNorChatMsg* msg, uint32_t from);
    bool OnAiMessage();
    void SetRequestHandlers();
    bool RefuseUnlessHost(const CNetMsg& msg, uint32_t from);
    void QueueForAi(const KeptCommand& copy);
    // Sends the whole scenario to the player's net id in the batches the client builds its copy in.
    void SendWholeScenario(uint32_t netId);
    // A new game's set-up for the entering player (and, when the host starts it, for every playable
    // seat); each part once per player and scenario.
    void SetUpNewGame(const CNorvastID& player, bool isHost, int32_t turn);
    bool IsPlayableSeat(const CNorvastID& player) const;
    void GiveLeaderAndBuildings(const CNorvastID& player);
    void GivePotions(const CNorvastID& player);
    // The turn messages a player gets on entering: the first turn's start for the host of a new
    // game, the current turn's messages otherwise.
    void SendEntryTurnMessages(const CNorvastID& player, uint32_t netId, bool isHost, int32_t turn);
    void ResendKeptCommands(const CNorvastID& player, uint32_t netId);

    // The game's event evaluation; it writes to m_eventLog once the actions are made.
    CEventEvaluator m_gameEvents;
    CServerBattles m_battles{*this};
    ServerProposals m_proposals;
    // The game's operations, unless a test sets its own.
    ServerGameOperations m_gameOperations{*this, m_proposals};
    IServerActionOperations* m_operations = &m_gameOperations;
    IEventEvaluator* m_evaluator = &m_gameEvents;
    // The move actions in front of m_operations; made with the actions.
    std::unique_ptr<MoveActionOperations> m_moveOperations;
    // "Event.log" in the game folder, opened with the actions.
    std::unique_ptr<CLogFile> m_eventLog;
    std::unique_ptr<ServerActions> m_serverActions;
    // The event lists handed to the actions, the latest last; the older ones live until the
    // request's actions are done.
    std::vector<std::unique_ptr<ServerEventList>> m_actionEvents;
    int m_actionDepth = 0;
    std::unique_ptr<ServerInterfTexts> m_interfTexts;
    CPlayerRequestHandlers m_handlers;
    std::vector<std::unique_ptr<IServerAiHandle>> m_aiHandles;
    std::vector<CNorvastID> m_humanPlayers;
    AiHandleMaker m_aiHandleMaker;
    size_t m_currentAi = 0;
    AiClock m_aiClock;
    // The players who had their starting leader and buildings, and their potions, this scenario.
    std::set<CNorvastID> m_setUpGiven;
    std::set<CNorvastID> m_potionsGiven;
    ServerNoCampaign m_noCampaign;
    IServerCampaign* m_campaign = &m_noCampaign;
    std::unique_ptr<IServerCampaign> m_heldCampaign;
    std::unique_ptr<CStreamBits> m_savedAiState;
    int32_t m_savedAiVersion = 0;
    int32_t m_currentPlayer = -1;
    std::unique_ptr<CNorvastID> m_winnerRecord;
    bool m_startedFresh = false;
    std::deque<KeptCommand> m_aiQueue;
    std::unique_ptr<KeptCommand> m_keptInteraction;
    std::unique_ptr<KeptCommand> m_keptPlain;
    uint32_t m_aiMessage = 0;
    uint32_t m_aiHandler = 0;
    bool m_delayedEnd = false;
    int32_t m_endState = 0;
    CNorvastID m_winner;
    std::vector<CNorvastID> m_exportWaiting;
    bool m_scenarioOver = false;
};
