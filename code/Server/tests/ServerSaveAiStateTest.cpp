// A saved game carries each computer player's state; the reloaded game hands every seat its own part,
// also when the turn order the host's start sets differs from the order the save wrote the parts in
// (a save made while another player than the host is to move rotates the reloaded turn order).
#include "Server/tests/ServerTestKit.h"

#include "ai/AiPlayer.h"
#include "ai/AiSavedRecords.h"
#include "ai/Tactic/CAiTactic.h"
#include "KyBase/CKyStream.h"
#include "Network2/CNetMsg.h"
#include "Protocol/RequestMsgs.h"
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

} // namespace
