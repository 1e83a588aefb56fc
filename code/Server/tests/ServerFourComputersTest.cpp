// Four computer players play the four-player sample to its end in the headless game, the scripted
// client in the neutral seat: the long winter, brought forward to turn 24, ends it unless a race wins
// before (KY_FOUR_FULL_GAME=1 plays the sample as it stands, to turn 80). Every computer turn ends
// within a stated number of steps, the client's copy equals the server's model at each of its turns,
// the game ends by its own event, two games from the same generator state tell the same summary, and
// a save of turn 10 reloads and saves again alike. The threads are ServerSeededAiGameThreaded's to
// check; this game is too long for ThreadSanitizer.
#include "KyBase/KyRandom.h"
#include "Protocol/RequestMsgs.h"
#include "SampleData/CSampleFourScenario.h"
#include "ScenLib/CNorEvCondition.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CScriptedTurnGame.h"
#include "Server/CServerAiHandle.h"
#include "ServerTestKit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using ServerFourComputers = ServerWorldSuite;

// The turn at whose start the long winter ends the game in the test's scenario.
constexpr int32_t kFourShortLastTurn = 24;
constexpr int32_t kFourSaveTurn = 10;
// The most steps one computer turn may take: far above what the layers' passes take as they start to
// act, while a layer that never reports done passes it.
constexpr int32_t kFourStepBound = 5000;

// A computer player that moves the test clock with every step and counts its turns' steps: a turn
// runs until a step answers that no work is left. Touched on the server thread only.
class FourCountingHandle : public CForwardingAiHandle {
public:
    FourCountingHandle(std::unique_ptr<IServerAiHandle> inner, int64_t& clock)
        : CForwardingAiHandle(std::move(inner)), m_clock(clock) {}
    bool Step() override {
        m_clock += 10;
        AiPlayer& ai = static_cast<CServerAiHandle&>(Inner()).GetAiHandle().GetAiPlayer();
        const bool active = ai.IsTurnActive();
        const bool more = Inner().Step();
        if (!active) return more;
        ++m_steps;
        if (!ai.IsTurnActive()) {
            m_most = std::max(m_most, m_steps);
            ++m_turns;
            m_steps = 0;
        }
        return more;
    }

    // The most steps of a finished turn, the steps of the turn under way and the finished turns.
    int32_t Most() const { return std::max(m_most, m_steps); }
    int32_t Turns() const { return m_turns; }

private:
    int64_t& m_clock;
    int32_t m_steps = 0;
    int32_t m_most = 0;
    int32_t m_turns = 0;
};

// The last turn of the game: the sample's own on demand, else the shortened one.
int32_t FourLastTurn() {
    const char* full = std::getenv("KY_FOUR_FULL_GAME");
    return full && std::string(full) == "1" ? CSampleFourObjects::kLastTurn : kFourShortLastTurn;
}

// Writes the four-player sample to `path` with the long winter at the start of `lastTurn`.
bool FourWriteScenario(const std::string& path, int32_t lastTurn, std::string& error) {
    const CSampleScenarioBuilder builder(CSampleScenarioBuilder::FourContent());
    std::unique_ptr<CNorvastScenarioMap> map = builder.Build(error);
    if (!map) return false;
    bool moved = false;
    for (iterator_omap it(map.get(), kIdTypeEvent); !it.IsEnd(); it.Next()) {
        CNorEvent* event = GetEventForChange(map.get(), *it.GetId());
        if (!event || std::string(event->GetName()) != "The long winter") continue;
        for (int32_t i = 0; i < event->GetConditionCount(); ++i)
            // The event is the map's own, open for change: so is its condition.
            if (auto* frequency = const_cast<CNorCondFrequency*>(
                    dynamic_cast<const CNorCondFrequency*>(event->GetCondition(i)))) {
                frequency->SetFrequency(lastTurn);
                moved = true;
            }
    }
    if (!moved) {
        error = "the sample has no long winter";
        return false;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return WriteScenarioFile(*map, path, error, builder.SummaryPlayers());
}

std::vector<uint8_t> FourFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Each player's bank in the model, one line.
std::string FourBanks(CNorServerLogic& logic) {
    std::string line;
    const INorvastObjectMap* map = logic.GetObjectMap();
    std::vector<CNorvastID> players;
    for (iterator_omap it(map, kIdTypePlayer); !it.IsEnd(); it.Next())
        players.push_back(*it.GetId());
    std::sort(players.begin(), players.end());
    for (const CNorvastID& id : players) {
        char bank[64] = {};
        GetPlayer(map, id)->GetBank().ToString(bank);
        line += " " + std::string(id.ToString().c_str()) + " " + bank;
    }
    return line;
}

struct FourGame {
    std::string summary;
    // The save of turn 10, in the save folder.
    std::string savePath;
};

// Plays the game from a fixed generator state: the summary tells each turn's banks, then each computer
// player's turns (its most steps are bounded apart). The game goes on until the scenario has ended, at the
// start of the last turn at the latest, or with `stopTurn` until the client's turn of that turn.
void FourPlay(const std::string& gameDir, FourGame& game, int32_t stopTurn,
              const std::function<void(ServerRig&, CScriptedClient&)>& atEnd) {
    const int32_t lastTurn = FourLastTurn();
    SetRandomState(17, R250StartWords());
    SetRandomModuloState({});
    std::srand(4004);
    std::string error;
    const std::string path = FourScenarioPath(gameDir);
    ASSERT_TRUE(FourWriteScenario(path, lastTurn, error)) << error;
    // Made before the rig, so that it outlives the server thread when an assertion ends the test early.
    int64_t clock = 0;
    ServerRig rig;
    ASSERT_TRUE(rig.Start(new CNorServerBuilderFull(path.c_str(), ServerTestOptions(gameDir, true, false))));
    rig.WithLogic([&](CNorServerLogic& logic) {
        logic.SetAiClock([&clock] { return clock; });
        logic.SetAiHandleMaker([&logic, &clock](const CNorvastID& player) {
            return std::make_unique<FourCountingHandle>(logic.MakeComputerPlayer(player), clock);
        });
    });
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg neutral = ServerRaceRequest(LRaceCategory::L_NEUTRAL);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(neutral));
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));

    // The server's timer gives a slice every 100 ms; the test asks for slices on and on, so that the
    // game waits on the computer players' steps alone.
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
    CScriptedTurnGame play(host);
    const auto over = [&] {
        bool ended = false;
        rig.WithLogic([&](CNorServerLogic& logic) { ended = logic.IsScenarioOver(); });
        return ended;
    };
    play.SetStop(over, "the scenario ended");
    std::string failure;
    int32_t turnSeen = 0;
    // The client's turn of the turn after the last never comes: the game ends before.
    const bool played = play.Play(
        stopTurn > 0 ? stopTurn : lastTurn + 1,
        [&] { return host.GetCopy() && ObjectRecordSet(*host.GetCopy()) == rig.ModelRecords(); },
        [&](const CScriptedTurnGame::Turn& turn) {
            turnSeen = turn.gameTurn;
            rig.WithLogic([&](CNorServerLogic& logic) {
                game.summary += "turn " + std::to_string(turn.gameTurn) + FourBanks(logic) + "\n";
            });
            if (turn.gameTurn != kFourSaveTurn || !game.savePath.empty()) return;
            CSaveGameMsg save;
            save.saveName = "FourTurn10";
            const size_t mark = host.GetReceived().size();
            if (!host.Send(save) || !host.PumpUntilClass("CCmdGameSavedMsg", mark))
                failure = "the save of turn 10 was not answered";
            rig.WithLogic(
                [&](CNorServerLogic& logic) { game.savePath = logic.GetSaveFolder() + "/FourTurn10.sg"; });
        });
    ASSERT_EQ(failure, "");
    if (stopTurn > 0) {
        ASSERT_TRUE(played) << play.GetError();
        ASSERT_FALSE(over());
    } else {
        ASSERT_FALSE(played) << "the game went past turn " << lastTurn;
        ASSERT_TRUE(over()) << play.GetError();
        ASSERT_GE(turnSeen, kFourSaveTurn);
        ASSERT_LE(turnSeen, lastTurn);
        game.summary += "ended in turn " + std::to_string(turnSeen) + "\n";
    }

    int32_t computers = 0;
    rig.WithLogic([&](CNorServerLogic& logic) {
        const CNorvastID self = logic.FindEntryByNetId(host.GetId())->player;
        for (const auto& handle : logic.GetAiHandles()) {
            const auto* counted = dynamic_cast<const FourCountingHandle*>(handle.get());
            ASSERT_NE(counted, nullptr);
            if (counted->GetPlayer() == self) continue;
            ++computers;
            SCOPED_TRACE(counted->GetPlayer().ToString().c_str());
            // The host's seat plays first in each turn: the computers have ended every turn before the
            // client's last.
            EXPECT_EQ(counted->Turns(), turnSeen - 1);
            EXPECT_LE(counted->Most(), kFourStepBound);
            // The steps a turn takes count the slices a computer player waits for its commands to be
            // delivered, which the threads' timing decides: they are bounded, not compared.
            game.summary += std::string(counted->GetPlayer().ToString().c_str()) + " turns " +
                            std::to_string(counted->Turns()) + "\n";
        }
    });
    EXPECT_EQ(computers, 4);
    if (atEnd) atEnd(rig, host);
}

// Puts the generators back as the test found them, for the tests after it in the process.
class FourGeneratorKeeper {
public:
    FourGeneratorKeeper() : m_modulo(GetRandomModuloState()) { GetRandomState(&m_position, m_words); }
    ~FourGeneratorKeeper() {
        SetRandomState(m_position, m_words);
        SetRandomModuloState(m_modulo);
    }

private:
    uint32_t m_position = 0;
    uint32_t m_words[kR250Words] = {};
    RandomModuloState m_modulo;
};

TEST_F(ServerFourComputers, ToItsEndAlikeFromOneGeneratorStateAndATurnTenSaveReloadsAlike) {
    const FourGeneratorKeeper keeper;
    // A game stopped in the turn after its save: the save of turn 10, loaded and saved again, three
    // times over, in the running server.
    FourGame stopped;
    std::vector<std::vector<uint8_t>> saves;
    ASSERT_NO_FATAL_FAILURE(
        FourPlay(GameDir(), stopped, kFourSaveTurn + 1, [&](ServerRig& rig, CScriptedClient& host) {
            rig.WithLogic([&](CNorServerLogic& logic) {
                saves.push_back(FourFileBytes(stopped.savePath));
                std::string last = stopped.savePath;
                for (int round = 1; round <= 3; ++round) {
                    const std::string name = "FourAgain" + std::to_string(round);
                    ASSERT_TRUE(logic.LoadGame(last.c_str(), CNorvastID(), false, false)) << "load " << round;
                    ASSERT_TRUE(logic.SaveGame(name, 0, "", 0, host.GetId())) << "save " << round;
                    last = logic.GetSaveFolder() + "/" + name + ".sg";
                    saves.push_back(FourFileBytes(last));
                }
            });
        }));
    ASSERT_EQ(saves.size(), 4u);
    // Two games to the end from the same generator state.
    FourGame first;
    ASSERT_NO_FATAL_FAILURE(FourPlay(GameDir(), first, 0, nullptr));
    EXPECT_TRUE(FourFileBytes(first.savePath) == saves[0]) << "the stopped and the whole game saved apart";
    FourGame second;
    ASSERT_NO_FATAL_FAILURE(FourPlay(GameDir(), second, 0, nullptr));
    EXPECT_EQ(first.summary, second.summary);
    EXPECT_TRUE(FourFileBytes(second.savePath) == saves[0]) << "the two games saved apart";

    // A load keeps the saved order of the objects, so a save of the loaded game gives back the bytes it
    // was loaded from. The first save differs in its seating alone (the loaded game has nobody seated
    // until a player enters: no human's record, the seat played by the computer), so from the second
    // save on every save repeats the one before.
    ASSERT_FALSE(saves[0].empty());
    for (size_t i = 1; i < saves.size(); ++i)
        EXPECT_EQ(saves[i].size(), saves[0].size()) << "save " << i;
    for (size_t i = 2; i < saves.size(); ++i)
        EXPECT_TRUE(saves[i] == saves[i - 1]) << "save " << i << " differs from the save it was loaded from";
}

} // namespace
