// A saved game carries each computer player's state; the reloaded game hands every seat its own part,
// also when the turn order the host's start sets differs from the order the save wrote the parts in
// (a save made while another player than the host is to move rotates the reloaded turn order). A game
// and its reload play alike also where a computer player's layers were made before a change the save
// carries (a player captured since).
#include "Server/tests/ServerTestKit.h"

#include "ai/AiPlayer.h"
#include "ai/AiSavedRecords.h"
#include "ai/Tactic/CAiTactic.h"
#include "KyBase/CKyStream.h"
#include "Network2/CNetMsg.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/CScenarioVisitor.h"
#include "Server/CServerAiHandle.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr uint32_t kAiStateHost = 2;

class ServerSaveAiState : public ServerWorldSuite {
public:
    // A new game of the sample scenario with the host on the human seat, every other seat a computer
    // player; null when any step fails.
    std::unique_ptr<CNorServerLogic> Start(const std::string& path, bool newGame) {
        auto game = std::make_unique<CNorServerLogic>(nullptr, true, false, 3);
        game->SetGameFolder(GameDir());
        if (!game->LoadGame(path.c_str(), CNorvastID(), newGame, false)) return nullptr;
        loadedTable = Seats(*game);
        game->OnPlayerJoined(kAiStateHost);
        CMenusReqRaceMsg human;
        human.race = LRaceCategory::L_HUMAN;
        CMenusReqStartGameMsg start;
        const auto send = [&](CNetMsg& msg) {
            CStreamBits stream;
            return FrameNetMsg(msg, stream) && game->DispatchRequest(stream.GetData(), kAiStateHost);
        };
        if (!send(human) || !send(start)) return nullptr;
        return game;
    }

    static std::vector<CNorvastID> Seats(const CNorServerLogic& game) {
        std::vector<CNorvastID> seats;
        for (const ServerPlayerEntry& entry : game.GetPlayerTable())
            seats.push_back(entry.player);
        return seats;
    }

    static AiOutcomeHistory* History(IServerAiHandle& handle) {
        auto* ai = dynamic_cast<CServerAiHandle*>(&handle);
        return ai ? &ai->GetAiHandle().GetAiPlayer().GetTactic().GetOutcomeHistory() : nullptr;
    }

    static AiPlayer* Ai(CNorServerLogic& game, const CNorvastID& player) {
        auto* ai = dynamic_cast<CServerAiHandle*>(game.FindAiHandle(player));
        return ai ? &ai->GetAiHandle().GetAiPlayer() : nullptr;
    }

    // The player's turn starts for his computer player; the steps its strategic layer then takes to
    // its end, and the goal lists it had.
    static std::pair<int32_t, size_t> StrategicTurn(AiPlayer& ai, int32_t turn) {
        ai.Prepare(turn, false, false);
        CAiStrategic& strategic = ai.GetStrategic();
        const size_t lists = strategic.GetLists().size();
        int32_t steps = 0;
        while (!strategic.IsDone() && steps < 1000 && strategic.Think())
            ++steps;
        return {steps, lists};
    }

    // The table as the load filled it, before the host's start set the turn order.
    std::vector<CNorvastID> loadedTable;
};

TEST_F(ServerSaveAiState, EachSeatReadsItsOwnPartWhateverTheTurnOrderAtTheLoad) {
    std::unique_ptr<CNorServerLogic> game = Start(SampleFile(), true);
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->GetAiHandles().size(), game->GetPlayerTable().size());
    ASSERT_GE(game->GetAiHandles().size(), 3u);
    // Each seat's computer player remembers an outcome of its own: its player's id as the target,
    // its seat as the code.
    std::map<CNorvastID, int32_t> marks;
    int32_t seat = 0;
    for (const auto& handle : game->GetAiHandles()) {
        AiOutcomeHistory* history = History(*handle);
        ASSERT_NE(history, nullptr);
        const int32_t code = 2 + seat++;
        history->Record(CNorvastID(), handle->GetPlayer(), CKyPoint{code, code}, 1, code);
        marks[handle->GetPlayer()] = code;
    }
    // The host ends his turn: the save is made with the second seat to move.
    ASSERT_TRUE(game->EndTurn(game->GetPlayerTable().front().player));
    ASSERT_EQ(game->CurrentPlayerIndex(), 1);
    ASSERT_TRUE(game->SaveGame("AiState", 0, "", 0, kAiStateHost));

    std::unique_ptr<CNorServerLogic> reloaded = Start(GameDir() + "/SaveGame/AiState.sg", false);
    ASSERT_NE(reloaded, nullptr);
    // The reloaded turn order starts again at the host, the others rotated to the saved position: not
    // the order the load filled its table in, which is the order the parts were written in.
    ASSERT_NE(Seats(*reloaded), loadedTable);
    ASSERT_EQ(reloaded->GetAiHandles().size(), marks.size());
    for (const auto& handle : reloaded->GetAiHandles()) {
        SCOPED_TRACE(handle->GetPlayer().ToString().c_str());
        const AiOutcomeHistory* history = History(*handle);
        ASSERT_NE(history, nullptr);
        const int32_t code = marks.at(handle->GetPlayer());
        EXPECT_EQ(history->Lookup(CNorvastID(), handle->GetPlayer(), CKyPoint{code, code}, 1), code);
    }
}

TEST_F(ServerSaveAiState, APlayerCapturedSinceHisLayersWereMadeHasTheGoalsOfTheReloadedGame) {
    std::unique_ptr<CNorServerLogic> game = Start(SampleFile(), true);
    ASSERT_NE(game, nullptr);
    ASSERT_GE(game->GetAiHandles().size(), 2u);
    const CNorvastID host = game->GetPlayerTable().front().player;
    // A computer player of a race is captured; the host's own handle, whose player stays free, shows
    // the goals kept.
    CNorvastID captured;
    for (const auto& handle : game->GetAiHandles()) {
        const CNorPlayer* player = GetPlayer(game->GetObjectMap(), handle->GetPlayer());
        if (captured.IsEmpty() && handle->GetPlayer() != host && player &&
            !IsNeutralPlayer(handle->GetPlayer(), game->GetObjectMap()))
            captured = handle->GetPlayer();
    }
    ASSERT_FALSE(captured.IsEmpty());
    const CNorvastID free = host;
    ASSERT_NE(Ai(*game, captured), nullptr);
    ASSERT_FALSE(Ai(*game, captured)->GetStrategic().GetLists().empty()) << "a race player has goals";
    // The host takes the player's capital after the layers were made; the save carries the capture.
    ASSERT_TRUE(VisitorPlayerCapturedBy(captured, host, game->GetObjectMap(), kVisitorApply));
    ASSERT_TRUE(game->SaveGame("AiCaptured", 0, "", 0, kAiStateHost));
    std::unique_ptr<CNorServerLogic> reloaded = Start(GameDir() + "/SaveGame/AiCaptured.sg", false);
    ASSERT_NE(reloaded, nullptr);
    const CNorPlayer* loaded = GetPlayer(reloaded->GetObjectMap(), captured);
    ASSERT_TRUE(loaded && loaded->IsCaptured());

    const int32_t turn = 2;
    for (const CNorvastID& player : {captured, free}) {
        SCOPED_TRACE(player.ToString().c_str());
        AiPlayer* first = Ai(*game, player);
        AiPlayer* again = Ai(*reloaded, player);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(again, nullptr);
        const auto played = StrategicTurn(*first, turn);
        const auto replayed = StrategicTurn(*again, turn);
        EXPECT_EQ(played, replayed) << "the same goals, the same steps";
        EXPECT_EQ(played.second == 0, player == captured) << "a captured player has no goals";
    }
}

} // namespace
