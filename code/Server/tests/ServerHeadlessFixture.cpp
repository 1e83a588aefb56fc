#include "ServerHeadlessFixture.h"

#include "Server/CServerAiHandle.h"
#include "Server/CScriptedTurnGame.h"

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

void ServerHeadlessPlay(ServerRig& rig) {
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));

    // The server's timer gives a slice every 100 ms and a computer player's act waits for the next one
    // once the commands it caused are delivered; the test asks for slices on and on, so that the game
    // waits on the computer players' work alone.
    std::atomic<bool> stop{false};
    std::thread slicer([&] {
        while (!stop) {
            rig.WithLogic([](CNorServerLogic& logic) { logic.AiTimeSlice(); });
            std::this_thread::yield();
        }
    });
    struct Joiner {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joiner() {
            stop = true;
            thread.join();
        }
    } joiner{stop, slicer};
    CScriptedTurnGame game(host);
    // The bound only ends a wait whose answer never comes; a sanitizer build of the large scenario
    // takes well over a minute for the computer players' first turn, and a hang is caught by the
    // test's own time-out.
    game.SetWaitBound(std::chrono::minutes(30));
    std::vector<int32_t> turns;
    const bool played = game.Play(
        20, [&] { return host.GetCopy() && ObjectRecordSet(*host.GetCopy()) == rig.ModelRecords(); },
        [&](const CScriptedTurnGame::Turn& turn) { turns.push_back(turn.gameTurn); });
    ASSERT_TRUE(played) << game.GetError();
    std::vector<int32_t> expected;
    for (int32_t t = 1; t <= 20; ++t)
        expected.push_back(t);
    EXPECT_EQ(turns, expected);

    // The computer players' turns as the human saw them start, and their ends of turn.
    std::map<CNorvastID, int32_t> begun;
    ASSERT_TRUE(ServerBegunTurns(host, begun));
    int32_t computers = 0;
    rig.WithLogic([&](CNorServerLogic& logic) {
        const CNorvastID self = logic.FindEntryByNetId(host.GetId())->player;
        for (const auto& handle : logic.GetAiHandles()) {
            const auto* computer = dynamic_cast<const CServerAiHandle*>(handle.get());
            ASSERT_NE(computer, nullptr);
            if (computer->GetPlayer() == self) {
                EXPECT_EQ(computer->GetEndTurnsAsked(), 0);
                continue;
            }
            ++computers;
            SCOPED_TRACE(computer->GetPlayer().ToString().c_str());
            EXPECT_EQ(begun[computer->GetPlayer()], 19);
            EXPECT_EQ(computer->GetEndTurnsAsked(), 19);
            EXPECT_EQ(computer->GetEndTurnsAccepted(), 19);
        }
    });
    EXPECT_GE(computers, 1);
}
