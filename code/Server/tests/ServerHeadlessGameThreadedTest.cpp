// Whole games headless: one scripted human who ends each turn at once, every other seat a computer
// player, until game turn 20, on the sample scenario and on the large one. At each of the human's
// turns the client's copy equals the model; every computer turn ends with exactly one "EndTurn".
#include "SampleData/CSampleScenarioBuilder.h"
#include "Server/CServerAiHandle.h"
#include "Server/CScriptedTurnGame.h"
#include "ServerTestKit.h"

#include <map>

namespace {

using ServerHeadlessGame = ServerWorldSuite;

void HeadlessPlay(ServerRig& rig) {
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));

    CScriptedTurnGame game(host);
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

TEST_F(ServerHeadlessGame, TheSampleScenarioTo20) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    HeadlessPlay(rig);
}

TEST_F(ServerHeadlessGame, TheLargeScenarioTo20) {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> large =
        CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent()).Build(error);
    ASSERT_NE(large, nullptr) << error;
    const std::string path = GameDir() + "/Exports/LargeGame.sg";
    ASSERT_TRUE(WriteScenarioFile(*large, path, error)) << error;
    large.reset();
    // The plot events are left out: they fire for every player at each turn start, which keeps this
    // game of 20 turns too slow under the thread sanitizer (the soak plays them).
    ServerNoEvents noEvents;
    ServerRig rig;
    ASSERT_TRUE(
        rig.Start(new CNorServerBuilderFull(path.c_str(), ServerTestOptions(GameDir(), true, false))));
    rig.WithLogic([&](CNorServerLogic& logic) { logic.SetEventEvaluator(&noEvents); });
    HeadlessPlay(rig);
}

} // namespace
