#pragma once
// What RunServer's saved game and the soak runner share: a headless game on a loop-back session with
// one scripted client in a seat the caller picks, every other seat a computer player whose steps are
// counted per turn (a turn past the step bound, which grows with the stacks the player owns, is a hang:
// the game stops there), the slices timed by a
// clock that moves with the steps so that a seed always plays the same way; one line per turn of the
// client; saves asked for by the client; and games started again from a save.
#include "HeadlessFieldTrace.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyRandom.h"
#include "Network2/KyNetFactory.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CNorServer.h"
#include "Server/CNorServerBuilderFull.h"
#include "Server/CNorServerLogic.h"
#include "Server/CScriptedClient.h"
#include "Server/CScriptedTurnGame.h"
#include "Server/CServerAiHandle.h"
#include "Server/IServerAiHandle.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Sets the whole state of both generators from the seed: the R250 index and its 250 words (from a
// splitmix sequence of the seed), the C library's rand() and the modulo generator.
inline void HeadlessSeedGenerators(uint32_t seed) {
    uint64_t x = seed;
    uint32_t words[kR250Words];
    for (uint32_t& word : words) {
        x += 0x9E3779B97F4A7C15ull;
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        word = uint32_t((z ^ (z >> 31)) & 0xFFFF);
    }
    // Never all zero: the generator refuses such a state.
    words[0] |= 1;
    SetRandomState(seed % kR250Words, words);
    std::srand(seed);
    SeedRandomModulo(seed);
}

// The steps a computer turn may take for each stack its player owns, above the step bound: a turn
// moves each of its stacks, often one act at a time, so what a turn has to do grows with its stacks.
inline constexpr int32_t kHeadlessStepsPerStack = 50;

// The computer players' step counts, shared by the handles of one game. Written on the server
// thread; `hang` is also read by the client's thread.
struct HeadlessStepWatch {
    // A turn's bound: `bound` and `perStack` steps for each stack the player owns as its count starts.
    int32_t bound = 0;
    int32_t perStack = kHeadlessStepsPerStack;
    int32_t turnBound = 0;
    int32_t turnStacks = 0;
    int32_t turnSteps = 0;
    int32_t maxTurnSteps = 0;
    int64_t totalSteps = 0;
    // The test clock the slices read: 1 ms per step, so a slice holds 26 steps.
    int64_t clock = 0;
    std::atomic<bool> hang{false};
    CNorvastID hungPlayer;
};

// A computer player whose steps in its turns the watch counts: a step that has more work after it
// continues the turn's count, one without ends it. Past the bound it steps no more.
class HeadlessCountedAiHandle : public CForwardingAiHandle {
public:
    // `stacksOf` tells how many stacks a player owns.
    HeadlessCountedAiHandle(std::unique_ptr<IServerAiHandle> inner, HeadlessStepWatch& watch,
                            std::function<int32_t(const CNorvastID&)> stacksOf)
        : CForwardingAiHandle(std::move(inner)), m_watch(watch), m_stacksOf(std::move(stacksOf)) {}
    bool Step() override {
        if (m_watch.hang) return false;
        // Only the steps of a turn that may act count: between its turns, and while it waits for an
        // answer (a battle against the client, a trade), the timer may call a computer player any
        // number of times, as fast as the machine and the client's thread run.
        auto* played = dynamic_cast<CServerAiHandle*>(&Inner());
        if (played) {
            const AiPlayer& player = played->GetAiHandle().GetAiPlayer();
            if (!player.IsTurnActive()) return Inner().Step();
            if (player.GetWaitingCounter() > 0) {
                // A wait ends the turn's count, as a step without more work does.
                m_watch.turnSteps = 0;
                return Inner().Step();
            }
        }
        if (m_watch.turnSteps == 0) {
            m_watch.turnStacks = m_stacksOf ? m_stacksOf(GetPlayer()) : 0;
            const int64_t bound = int64_t(m_watch.bound) + int64_t(m_watch.perStack) * m_watch.turnStacks;
            m_watch.turnBound = int32_t(std::min<int64_t>(bound, INT32_MAX - 1));
        }
        m_watch.clock += 1;
        ++m_watch.totalSteps;
        const bool more = Inner().Step();
        ++m_watch.turnSteps;
        if (m_watch.turnSteps > m_watch.maxTurnSteps) m_watch.maxTurnSteps = m_watch.turnSteps;
        if (m_watch.turnSteps > m_watch.turnBound) {
            m_watch.hungPlayer = GetPlayer();
            m_watch.hang = true;
            return false;
        }
        if (!more) m_watch.turnSteps = 0;
        return more;
    }

private:
    HeadlessStepWatch& m_watch;
    std::function<int32_t(const CNorvastID&)> m_stacksOf;
};

// How many stacks of the map the player owns.
inline int32_t HeadlessStacksOf(INorvastObjectMap* map, const CNorvastID& player) {
    int32_t count = 0;
    if (!map) return 0;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (stack && stack->GetOwner() == player) ++count;
    }
    return count;
}

// One headless game: a server of the builder on a loop-back session, the client on the seat of
// `race`, the computer players counted by the watch.
class HeadlessGame {
public:
    // The bound of every wait for the server: it only ends a wait whose answer never comes (a server
    // that stopped answering), so it is far above what a slow (sanitizer) build of the large
    // scenario needs; a computer player's hang is caught by its steps instead.
    static constexpr std::chrono::minutes kWaitBound{30};

    // The server's timer, at the shortest period a window timer has: the slices are timed by the
    // steps' clock, so the game's period would only make the run wait.
    static constexpr int32_t kTimerPeriodMs = 10;

    struct Turn {
        CScriptedTurnGame::Turn human;
        std::string line;
    };

    // A computer turn may take `stepBound` steps and `stepsPerStack` more for each stack its player owns.
    explicit HeadlessGame(int32_t stepBound, int32_t stepsPerStack = kHeadlessStepsPerStack) {
        m_watch.bound = stepBound;
        m_watch.perStack = stepsPerStack;
    }
    ~HeadlessGame() { Stop(); }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // The new game of a scenario of the tables, or of a scenario file; a saved game to go on with.
    static CNorServerBuilderFull* FromTables(const std::string& game, const char* scenario) {
        return new CNorServerBuilderFull(CNorvastID::FromString(scenario), Options(game, true));
    }
    static CNorServerBuilderFull* FromFile(const std::string& game, const std::string& path, bool newGame) {
        return new CNorServerBuilderFull(path.c_str(), Options(game, newGame));
    }

    // Starts the server and enters the game on the seat; false, with the reason in GetError.
    bool Start(CNorServerBuilderFull* builder, const LRaceCategory& race) {
        std::unique_ptr<CNorServerBuilderFull> held(builder);
        if (!CreateHotseatService(m_service, nullptr) ||
            !m_service->CreateSession(m_session, kScriptedClientApplication, "Headless", nullptr) ||
            !m_session)
            return Fail("no loop-back session");
        m_server = std::make_unique<CNorServer>(m_session.get(), held.release(), kTimerPeriodMs);
        if (!m_server->Start()) return Fail("the server did not start (the scenario does not load)");
        WithLogic([&](CNorServerLogic& logic) {
            logic.SetAiClock([this] { return m_watch.clock; });
            logic.SetAiHandleMaker([this, &logic](const CNorvastID& player) {
                return std::make_unique<HeadlessCountedAiHandle>(
                    logic.MakeComputerPlayer(player), m_watch, [&logic](const CNorvastID& owner) {
                        return HeadlessStacksOf(logic.GetObjectMap(), owner);
                    });
            });
        });
        if (!m_client.Join(m_session.get(), "Ayla")) return Fail("the client did not join");
        const uint32_t id = m_client.GetId();
        const bool seen = m_client.Pump(
            [&] {
                bool joined = false;
                WithLogic([&](CNorServerLogic& logic) { joined = logic.HasSeenJoin(id); });
                return joined;
            },
            kWaitBound);
        if (!seen) return Fail("the server did not take the join");
        CMenusReqRaceMsg seat;
        seat.race = race;
        size_t mark = m_client.GetReceived().size();
        if (!m_client.Send(seat) || !m_client.PumpUntilClass("CMenusAnsRaceMsg", mark, kWaitBound))
            return Fail("the seat was not answered");
        CMenusReqStartGameMsg start;
        mark = m_client.GetReceived().size();
        if (!m_client.Send(start) || !m_client.PumpUntilClass("CStartScenarioMsg", mark, kWaitBound) ||
            !m_client.PumpUntilClass("CJoinGameMsg", mark, kWaitBound))
            return Fail("the game did not start");
        m_turns = std::make_unique<CScriptedTurnGame>(m_client);
        m_turns->SetWaitBound(kWaitBound);
        m_turns->SetStop(
            [this] {
                bool over = false;
                WithLogic([&](CNorServerLogic& logic) { over = logic.IsScenarioOver(); });
                return m_watch.hang.load() || over;
            },
            "stopped");
        return true;
    }

    // Plays until the client's turn of game turn `lastTurn` has started or the scenario has ended,
    // checking his copy against the model at each of his turns; `onTurn` hears of each (and may act
    // for him, a save say).
    bool Play(int32_t lastTurn, const std::function<void(const Turn&)>& onTurn) {
        // The model's records, read while the client's turn holds the game still, serve the turn's
        // line too.
        const auto copyMatches = [&] {
            WithLogic([&](CNorServerLogic& logic) { m_records = ObjectRecordSet(*logic.GetObjectMap()); });
            if (!m_client.GetCopy()) return false;
            const std::vector<std::string> copy = ObjectRecordSet(*m_client.GetCopy());
            if (copy == m_records) return true;
            // Name the first object and field that differ, for the failure's text.
            WithLogic([&](CNorServerLogic& logic) {
                if (CNorvastScenarioMap* model = logic.GetObjectMap())
                    m_difference = HeadlessFirstDifference(*model, *m_client.GetCopy(), m_records, copy);
            });
            return false;
        };
        const bool played = m_turns->Play(lastTurn, copyMatches, [&](const CScriptedTurnGame::Turn& turn) {
            Turn told{turn, Line(turn)};
            if (onTurn) onTurn(told);
        });
        if (played) return true;
        bool over = false;
        WithLogic([&](CNorServerLogic& logic) { over = logic.IsScenarioOver(); });
        if (over && !m_watch.hang) {
            m_ended = true;
            return true;
        }
        if (m_watch.hang) {
            std::string player;
            WithLogic([&](CNorServerLogic&) { player = m_watch.hungPlayer.ToString().c_str(); });
            return Fail("hang: " + player + " took more than " + std::to_string(m_watch.turnBound) +
                        " steps in one turn (" + std::to_string(m_watch.bound) + " and " +
                        std::to_string(m_watch.perStack) + " for each of its " +
                        std::to_string(m_watch.turnStacks) + " stacks)");
        }
        return Fail(m_turns->GetError() + " (" + Whereabouts() + ")" +
                    (m_difference.empty() ? std::string() : ": " + m_difference));
    }

    // The client asks for a save under the name; the path saved to, empty (with the reason in
    // GetError) when the save failed.
    std::string Save(const std::string& name) {
        CSaveGameMsg save;
        save.saveName = name;
        const size_t mark = m_client.GetReceived().size();
        if (!m_client.Send(save) || !m_client.PumpUntilClass("CCmdGameSavedMsg", mark, kWaitBound)) {
            Fail("the save was not answered");
            return {};
        }
        const auto& received = m_client.GetReceived();
        for (size_t i = mark; i < received.size(); ++i) {
            CCmdGameSavedMsg answer;
            CStreamBits stream(received[i].frame.data(), int32_t(received[i].frame.size()), false);
            if (received[i].className != CCmdGameSavedMsg::kWireName || !StreamNetMsg(answer, stream))
                continue;
            if (answer.succeeded) return answer.path;
            Fail("the save of '" + name + "' failed");
            return {};
        }
        Fail("the save's answer does not read");
        return {};
    }

    // Asks for the computer players' slices on and on from a thread of its own instead of waiting for
    // the server's timer: the slices are timed by the steps' clock, so the game plays alike, only
    // sooner. Call after Start; Stop ends it.
    void SliceOnAndOn() {
        if (!m_server || m_slicer.joinable()) return;
        m_slicing = true;
        m_slicer = std::thread([this] {
            while (m_slicing) {
                WithLogic([](CNorServerLogic& logic) { logic.AiTimeSlice(); });
                std::this_thread::yield();
            }
        });
    }

    void Stop() {
        if (m_slicer.joinable()) {
            m_slicing = false;
            m_slicer.join();
        }
        if (!m_server) return;
        m_client.Leave();
        m_server->Stop();
        m_server.reset();
        m_session.reset();
        m_service.reset();
    }

    void WithLogic(const std::function<void(CNorServerLogic&)>& work) {
        m_server->RunAndWait([&] {
            if (auto* logic = static_cast<CNorServerLogic*>(m_server->GetLogic())) work(*logic);
        });
    }

    const std::string& GetError() const { return m_error; }
    // The model's object records at the client's latest turn.
    const std::vector<std::string>& LastRecords() const { return m_records; }
    // Whether Play stopped because the scenario ended.
    bool Ended() const { return m_ended; }
    // Read once the game has stopped or between the client's turns.
    int32_t MaxTurnSteps() const { return m_watch.maxTurnSteps; }
    int64_t TotalSteps() const { return m_watch.totalSteps; }

private:
    static CNorServerBuilderFull::Options Options(const std::string& game, bool newGame) {
        CNorServerBuilderFull::Options options;
        options.maxPlayers = 4;
        options.network = true;
        options.newGame = newGame;
        options.gameFolder = game;
        return options;
    }

    bool Fail(const std::string& error) {
        m_error = error;
        return false;
    }

    // Where the game stands: whose turn, and what the computer players do.
    std::string Whereabouts() {
        std::string text;
        WithLogic([&](CNorServerLogic& logic) {
            const ServerPlayerEntry* current = logic.GetEntry(logic.CurrentPlayerIndex());
            text = "turn of " +
                   (current ? std::string(current->player.ToString().c_str()) : std::string("nobody")) +
                   ", computer players";
            for (const auto& handle : logic.GetAiHandles())
                text += std::string(" ") + handle->GetPlayer().ToString().c_str() +
                        (handle->IsOn() ? " on" : " off");
            text += ", " + std::to_string(logic.GetAiQueueLength()) + " commands queued for them";
        });
        return text;
    }

    // "turn  3  S001PL0003  requests 1  commands  40  steps 12  banks S001PL0001 G0100:..., ...  model
    // 1f0c..." : the client's turn, the computer players' steps since his last turn, every player's
    // bank and a digest of the whole model.
    std::string Line(const CScriptedTurnGame::Turn& turn) {
        std::string banks;
        uint64_t digest = 0xCBF29CE484222325ull;
        int64_t total = 0;
        WithLogic([&](CNorServerLogic& logic) {
            total = m_watch.totalSteps;
            INorvastObjectMap* map = logic.GetObjectMap();
            for (iterator_omap it(map, kIdTypePlayer); !it.IsEnd(); it.Next()) {
                const CNorPlayer* player = GetPlayer(map, *it.GetId());
                char bank[64] = {};
                if (player) player->GetBank().ToString(bank);
                banks +=
                    (banks.empty() ? "" : ", ") + std::string(it.GetId()->ToString().c_str()) + " " + bank;
            }
        });
        for (const std::string& record : m_records)
            for (char c : record + "\n")
                digest = (digest ^ uint8_t(c)) * 0x100000001B3ull;
        const int64_t steps = total - m_stepsTold;
        m_stepsTold = total;
        char head[160];
        std::snprintf(head, sizeof head, "turn %2d  %s  requests %d  commands %3d  steps %lld  banks ",
                      turn.gameTurn, turn.player.ToString().c_str(), turn.requests, turn.commands,
                      static_cast<long long>(steps));
        char tail[40];
        std::snprintf(tail, sizeof tail, "  model %016llx", static_cast<unsigned long long>(digest));
        return head + banks + tail;
    }

    std::unique_ptr<IKyNetService> m_service;
    std::unique_ptr<IKyNetSession> m_session;
    std::unique_ptr<CNorServer> m_server;
    CScriptedClient m_client;
    std::unique_ptr<CScriptedTurnGame> m_turns;
    HeadlessStepWatch m_watch;
    std::thread m_slicer;
    std::atomic<bool> m_slicing{false};
    int64_t m_stepsTold = 0;
    bool m_ended = false;
    std::vector<std::string> m_records;
    // The first object and field in which the client's copy differed from the model.
    std::string m_difference;
    std::string m_error;
};

// The records that only one of two sorted record lists holds, by their object ids: at most `most`.
inline std::string HeadlessRecordDifference(const std::vector<std::string>& a,
                                            const std::vector<std::string>& b, size_t most = 4) {
    std::vector<std::string> only;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only));
    std::string text;
    for (size_t i = 0; i < only.size() && i < most; ++i)
        text += (text.empty() ? "" : ", ") + only[i].substr(0, only[i].find(':'));
    return text + (only.size() > most ? " ..." : "");
}

// A file's bytes; empty when it does not read.
inline std::vector<uint8_t> HeadlessFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Starts a game from the save, on the client's seat, and saves it again at once under `name`; the
// path of the new save, empty (with the reason in `error`) when any step failed.
inline std::string HeadlessResave(const std::string& game, const std::string& path, const LRaceCategory& race,
                                  const std::string& name, int32_t stepBound, std::string& error,
                                  int32_t stepsPerStack = kHeadlessStepsPerStack) {
    HeadlessGame again(stepBound, stepsPerStack);
    std::string saved;
    if (again.Start(HeadlessGame::FromFile(game, path, false), race)) saved = again.Save(name);
    if (saved.empty()) error = "the reload of " + path + ": " + again.GetError();
    return saved;
}

// RunServer's saved game: a scripted human and the two computer players of S001SC0000 play ten turns,
// one line per turn of the human; the human saves at turn 5; a game started from that save saves
// again at once, and that re-save, and the saves of it reloaded twice more, must give the save's bytes.
// 0 when it all went through.
inline int HeadlessSavedGame(const std::string& game) {
    constexpr int32_t kLastTurn = 10;
    constexpr int32_t kSaveTurn = 5;
    constexpr int32_t kStepBound = 1000;
    const LRaceCategory seat = LRaceCategory::L_HUMAN;
    std::printf(
        "== headless game of S001SC0000 for %d turns, a scripted human and two computer players; saved "
        "at turn %d, reloaded and saved again\n",
        kLastTurn, kSaveTurn);
    std::string saved;
    {
        HeadlessGame play(kStepBound);
        if (!play.Start(HeadlessGame::FromTables(game, "S001SC0000"), seat)) {
            std::printf("  %s\n", play.GetError().c_str());
            return 1;
        }
        const bool played = play.Play(kLastTurn, [&](const HeadlessGame::Turn& turn) {
            std::printf("  %s\n", turn.line.c_str());
            if (turn.human.gameTurn == kSaveTurn) saved = play.Save("Headless");
        });
        if (!played || saved.empty()) {
            std::printf("  %s\n", play.GetError().c_str());
            return 1;
        }
    }
    std::printf("  saved at turn %d as %s\n", kSaveTurn, saved.substr(saved.find_last_of('/') + 1).c_str());
    std::string error;
    const std::string first = HeadlessResave(game, saved, seat, "HeadlessAgain1", kStepBound, error);
    const std::string second = first.empty()
                                   ? std::string()
                                   : HeadlessResave(game, first, seat, "HeadlessAgain2", kStepBound, error);
    const std::string third = second.empty()
                                  ? std::string()
                                  : HeadlessResave(game, second, seat, "HeadlessAgain3", kStepBound, error);
    if (third.empty()) {
        std::printf("  %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = HeadlessFileBytes(saved);
    const bool same = !bytes.empty() && bytes == HeadlessFileBytes(first) &&
                      bytes == HeadlessFileBytes(second) && bytes == HeadlessFileBytes(third);
    std::printf("  reloaded and saved again: same bytes: %s\n", same ? "yes" : "no");
    return same ? 0 : 1;
}
