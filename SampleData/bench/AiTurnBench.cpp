// Four computer players play 10 turns of the large scenario through the server, the scripted client in
// the neutral seat, Step after Step: the time each computer turn's steps take, its median and the
// largest, against one save of the same scenario state through the file environment in the same run;
// and the share of the turns the tactical layer's steps take, its route searches within them, and the
// rods planted (each turns the land around it through the terrain spread).
// The scenario's plot events would end the game on its first turn: no events are evaluated.
#include "KyBase/KyRandom.h"
#include "Network2/KyNetFactory.h"
#include "Protocol/LobbyMsgs.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "Server/CNorServer.h"
#include "Server/CNorServerBuilderFull.h"
#include "Server/CNorServerLogic.h"
#include "Server/CScriptedClient.h"
#include "Server/CScriptedTurnGame.h"
#include "Server/CServerAiHandle.h"
#include "Server/ServerActionDefaults.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kAiTurnGameTurns = 10;

// The tactical layer's share of the computer turns: the time of the steps it ran and of its route
// searches, in milliseconds.
struct TacticTimes {
    double steps = 0;
    double routes = 0;
    int64_t searches = 0;
    // The remembered answers without a route that made their records again in place of a search.
    int64_t recalled = 0;
    // The rod plantings asked for, those the server made, and the time of all of them.
    int64_t plantingsAsked = 0;
    int64_t plantings = 0;
    double plantingTime = 0;

    // Runs a computer player's action; a planting is counted and timed.
    bool Run(ServerActionId action, const std::function<bool()>& run) {
        if (action != ServerActionId::LeaderDropRod) return run();
        const auto start = std::chrono::steady_clock::now();
        const bool planted = run();
        plantingTime +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++plantingsAsked;
        if (planted) ++plantings;
        return planted;
    }
};

// Times a computer player's steps while its turn is active; a turn's time goes to `turns` when it ends.
// The steps the tactical layer runs, and its route searches in them, add to `tactic`. On the server
// thread only.
class TimedAiHandle : public CForwardingAiHandle {
public:
    TimedAiHandle(std::unique_ptr<IServerAiHandle> inner, std::vector<double>& turns, TacticTimes& tactic)
        : CForwardingAiHandle(std::move(inner)), m_turns(turns), m_tactic(tactic) {}
    bool Step() override {
        AiPlayer& ai = static_cast<CServerAiHandle&>(Inner()).GetAiHandle().GetAiPlayer();
        const bool active = ai.IsTurnActive();
        const bool tactical = active && &ai.GetCurrentLayer() == &ai.GetTactic();
        const int64_t searches = ai.GetTactic().GetRouteSearches();
        const int64_t recalled = ai.GetTactic().GetFailedRoutesRecalled();
        const int64_t routeNanos = ai.GetTactic().GetRouteSearchNanos();
        const auto start = std::chrono::steady_clock::now();
        const bool more = Inner().Step();
        if (!active) return more;
        const double time =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        m_time += time;
        if (tactical) m_tactic.steps += time;
        m_tactic.searches += ai.GetTactic().GetRouteSearches() - searches;
        m_tactic.recalled += ai.GetTactic().GetFailedRoutesRecalled() - recalled;
        m_tactic.routes += double(ai.GetTactic().GetRouteSearchNanos() - routeNanos) / 1e6;
        if (!ai.IsTurnActive()) {
            m_turns.push_back(m_time);
            m_time = 0;
        }
        return more;
    }

private:
    std::vector<double>& m_turns;
    TacticTimes& m_tactic;
    double m_time = 0;
};

struct AiTurnBench {
    CSampleGameFolder game;
    std::string scenarioFile;
    std::string saveFile;
    // The computer turns' times in milliseconds, in the order they ended.
    std::vector<double> turns;
    TacticTimes tactic;
    // The scenario as the game left it, for the save.
    std::unique_ptr<CNorvastScenarioMap> after;

    static void Fail(const char* what, const std::string& error) {
        std::fprintf(stderr, "%s: %s\n", what, error.c_str());
        std::abort();
    }

    void Prepare() {
        std::string error;
        std::unique_ptr<CNorvastScenarioMap> large;
        if (!game.Build("bench_aiturn", error) ||
            !(large = CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent()).Build(error)))
            Fail("the large scenario cannot be built", error);
        scenarioFile = game.Path() + "/Exports/AiTurn.sg";
        saveFile = game.Path() + "/AiTurnSave.sg";
        if (!WriteScenarioFile(*large, scenarioFile, error))
            Fail("the large scenario cannot be written", error);
        std::printf("large scenario: %d objects\n", large->GetObjectCount());
    }

    // The game: the host in the neutral seat ends each turn at once; the slices are asked for on and
    // on rather than at the server's timer.
    void Play() {
        SetRandomState(1, R250StartWords());
        std::srand(1);
        std::unique_ptr<IKyNetService> service;
        std::unique_ptr<IKyNetSession> session;
        if (!CreateHotseatService(service, nullptr) ||
            !service->CreateSession(session, kScriptedClientApplication, "bench_AiTurn", nullptr))
            Fail("no loop-back session", "");
        CNorServerBuilderFull::Options options;
        options.maxPlayers = 4;
        options.network = true;
        options.hotSeat = false;
        options.gameFolder = game.Path();
        CNorServer server(session.get(), new CNorServerBuilderFull(scenarioFile.c_str(), options));
        if (!server.Start()) Fail("the server does not start", "");
        ServerNoEvents noEvents;
        const auto logic = [&server]() { return static_cast<CNorServerLogic*>(server.GetLogic()); };
        server.RunAndWait([&] {
            logic()->SetEventEvaluator(&noEvents);
            logic()->SetAiHandleMaker([&](const CNorvastID& player) {
                return std::make_unique<TimedAiHandle>(
                    logic()->MakeComputerPlayer(
                        player, [this](ServerActionId action,
                                       const std::function<bool()>& run) { return tactic.Run(action, run); }),
                    turns, tactic);
            });
        });
        CScriptedClient host;
        CMenusReqRaceMsg neutral;
        neutral.race = LRaceCategory::L_NEUTRAL;
        CMenusReqStartGameMsg start;
        if (!host.Join(session.get(), "Ayla") || !host.Pump([&] {
                bool seen = false;
                server.RunAndWait([&] { seen = logic() && logic()->HasSeenJoin(host.GetId()); });
                return seen;
            }) ||
            !host.Send(neutral) || !host.Send(start) || !host.PumpUntilClass("CStartScenarioMsg"))
            Fail("the game does not start", "");
        std::atomic<bool> stop{false};
        std::thread slicer([&] {
            while (!stop) {
                server.RunAndWait([&] { logic()->AiTimeSlice(); });
                std::this_thread::yield();
            }
        });
        CScriptedTurnGame play(host);
        // The host plays first in each turn: the computers' tenth turns are over when his eleventh starts.
        const bool played = play.Play(
            kAiTurnGameTurns + 1, [] { return true; }, [](const CScriptedTurnGame::Turn&) {});
        stop = true;
        slicer.join();
        if (!played) Fail("the game did not reach its last turn", play.GetError());
        std::string error;
        server.RunAndWait([&] {
            if (!WriteScenarioFile(*logic()->GetObjectMap(), saveFile, error)) return;
            after = std::make_unique<CNorvastScenarioMap>(logic()->GetObjectMap()->GetId());
            if (!LoadScenarioFile(*after, saveFile, error)) after.reset();
        });
        if (!after) Fail("the played scenario cannot be saved", error);
        host.Leave();
        server.Stop();
    }
};

AiTurnBench& Bench() {
    static AiTurnBench bench;
    return bench;
}

// The whole game once; the computer turns' times are kept for the summary.
void BM_AiTurns(benchmark::State& state) {
    for (auto _ : state)
        Bench().Play();
}

void BM_SaveScenarioFile(benchmark::State& state) {
    AiTurnBench& b = Bench();
    // The state saved is the one the game left: without the game (a filter left it out) there is none.
    if (!b.after) {
        state.SkipWithError("no game was played (BM_AiTurns is needed)");
        return;
    }
    std::string error;
    for (auto _ : state)
        if (!WriteScenarioFile(*b.after, b.saveFile, error)) state.SkipWithError(error.c_str());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Bench().Prepare();
    benchmark::RegisterBenchmark("BM_AiTurns", BM_AiTurns)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SaveScenarioFile", BM_SaveScenarioFile)->Unit(benchmark::kMillisecond);
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    std::vector<double> turns = Bench().turns;
    const double save = reporter.Time("BM_SaveScenarioFile");
    if (turns.empty() || save <= 0) {
        // A filter that leaves both out asks for nothing here; one without the other cannot be compared.
        if (!turns.empty() || save > 0)
            std::printf("no computer turn or no save was timed (both benchmarks are needed)\n");
        benchmark::Shutdown();
        Bench().after.reset();
        return 0;
    }
    std::sort(turns.begin(), turns.end());
    const size_t n = turns.size();
    const double median = n % 2 ? turns[n / 2] : (turns[n / 2 - 1] + turns[n / 2]) / 2;
    std::printf("computer turns: %zu, median %.3f ms, largest %.3f ms; one save %.3f ms\n", n, median,
                turns.back(), save);
    std::printf("ratio median computer turn / save: %.3f\n", median / save);
    std::printf("ratio largest computer turn / save: %.3f\n", turns.back() / save);
    double total = 0;
    for (double turn : turns)
        total += turn;
    const TacticTimes& tactic = Bench().tactic;
    std::printf("tactical layer: %.3f ms of %.3f ms of computer turns; its %lld route searches %.3f ms\n",
                tactic.steps, total, static_cast<long long>(tactic.searches), tactic.routes);
    std::printf("route answers without a route given again from memory: %lld\n",
                static_cast<long long>(tactic.recalled));
    std::printf("ratio tactical layer / computer turns: %.3f\n", total > 0 ? tactic.steps / total : 0.0);
    std::printf("ratio route searches / computer turns: %.3f\n", total > 0 ? tactic.routes / total : 0.0);
    std::printf("rod plantings: %lld made of %lld asked for, %.3f ms\n",
                static_cast<long long>(tactic.plantings), static_cast<long long>(tactic.plantingsAsked),
                tactic.plantingTime);
    std::printf("ratio rod plantings / computer turns: %.3f\n",
                total > 0 ? tactic.plantingTime / total : 0.0);
    benchmark::Shutdown();
    // The maps go before the process's global data, which their units' modifier chains refer to.
    Bench().after.reset();
    return 0;
}
