#pragma once
// A seeded headless game of computer players on the four-player sample S004SC0000, the scripted client
// on the seat the caller picks (the neutral one leaves all four playable seats to computer players):
// every computer turn ends within the step bound, the client's copy equals the server's model at each
// of his turns, no step of a computer player reveals or destroys another player's invisible stack, and
// a save of a turn in the middle, loaded and saved again, gives the same bytes.
#include "KyBase/KyRandom.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CScriptedTurnGame.h"
#include "Server/CServerAiHandle.h"
#include "ServerTestKit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct SeededAiGameSettings {
    uint32_t seed = 1;
    int32_t turns = 10;
    // The turn whose save is loaded and saved again; 0: none.
    int32_t saveTurn = 0;
    LRaceCategory seat = LRaceCategory::L_NEUTRAL;
    // The most steps one computer turn may take: far above what a turn of the sample takes, while a
    // layer that never reports done passes it.
    int32_t stepBound = 3000;
};

struct SeededAiGameResult {
    // Per turn of the client: the game turn, every player's bank and a digest of the model.
    std::vector<std::string> lines;
    int32_t maxTurnSteps = 0;
};

// Notes, before each computer step, the invisible stacks of the other players, and after it those of
// them the step made visible or destroyed. A step that ends the turn is left out: the next player's
// turn start may end a lasting invisibility.
class SeededInvisibleWatch {
public:
    void Observe(CNorServerLogic& logic, const CNorvastID& player, bool before) {
        const INorvastObjectMap* map = logic.GetObjectMap();
        if (!map) return;
        if (before) {
            m_hidden.clear();
            for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
                const CNorStack* stack = GetStack(map, *it.GetId());
                if (stack && stack->IsInvisible() && stack->GetOwner() != player) m_hidden.insert(*it.GetId());
            }
            m_turnPlayer = logic.CurrentPlayerIndex();
            return;
        }
        if (logic.CurrentPlayerIndex() != m_turnPlayer) return;
        for (const CNorvastID& id : m_hidden) {
            const CNorStack* stack = GetStack(map, id);
            if (!stack || !stack->IsInvisible()) {
                touched.push_back(std::string(player.ToString().c_str()) + " touched " + id.ToString().c_str());
                touchedStacks.push_back(id);
            }
        }
    }

    std::vector<std::string> touched;
    std::vector<CNorvastID> touchedStacks;

private:
    std::set<CNorvastID> m_hidden;
    int32_t m_turnPlayer = -1;
};

// A computer player that moves the test clock with every step, counts the steps of its turns that
// find it not waiting (past the bound it steps no more: the game stops) and lets the watch see them. Touched on
// the server thread only, but for `hang`.
class SeededCountingHandle : public CForwardingAiHandle {
public:
    SeededCountingHandle(std::unique_ptr<IServerAiHandle> inner, CNorServerLogic& logic, int64_t& clock,
                         int32_t bound, SeededInvisibleWatch& watch, std::atomic<bool>& hang)
        : CForwardingAiHandle(std::move(inner)), m_logic(logic), m_clock(clock), m_bound(bound), m_watch(watch),
          m_hang(hang) {}
    bool Step() override {
        if (m_hang) return false;
        m_clock += 1;
        AiPlayer& ai = static_cast<CServerAiHandle&>(Inner()).GetAiHandle().GetAiPlayer();
        // A step while the player waits (for a human's answer, say) does nothing and does not count.
        const bool active = ai.IsTurnActive() && ai.GetWaitingCounter() <= 0;
        if (active) m_watch.Observe(m_logic, GetPlayer(), true);
        const bool more = Inner().Step();
        if (!active) return more;
        m_watch.Observe(m_logic, GetPlayer(), false);
        if (++m_steps > m_bound) {
            m_hang = true;
            return false;
        }
        if (!ai.IsTurnActive()) {
            m_most = std::max(m_most, m_steps);
            m_steps = 0;
        }
        return more;
    }
    int32_t Most() const { return std::max(m_most, m_steps); }

private:
    CNorServerLogic& m_logic;
    int64_t& m_clock;
    int32_t m_bound;
    SeededInvisibleWatch& m_watch;
    std::atomic<bool>& m_hang;
    int32_t m_steps = 0;
    int32_t m_most = 0;
};

// Puts the generators back as the game found them, for the tests after it in the process.
class SeededGeneratorKeeper {
public:
    SeededGeneratorKeeper() : m_modulo(GetRandomModuloState()) { GetRandomState(&m_position, m_words); }
    ~SeededGeneratorKeeper() {
        SetRandomState(m_position, m_words);
        SetRandomModuloState(m_modulo);
    }

private:
    uint32_t m_position = 0;
    uint32_t m_words[kR250Words] = {};
    RandomModuloState m_modulo;
};

inline std::vector<uint8_t> SeededFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Plays the game; fails the test at the first fault.
inline void PlaySeededAiGame(const std::string& gameDir, const SeededAiGameSettings& settings,
                             SeededAiGameResult& result) {
    const SeededGeneratorKeeper keeper;
    SetRandomState(settings.seed % kR250Words, R250StartWords());
    SeedRandomModulo(settings.seed);
    std::srand(settings.seed);
    std::string error;
    const std::string path = FourScenarioPath(gameDir);
    ASSERT_TRUE(WriteBuiltScenarioFile(CSampleScenarioBuilder::FourContent(), path, error)) << error;
    // What the computer players' handles refer to outlives the server.
    int64_t clock = 0;
    SeededInvisibleWatch invisible;
    std::atomic<bool> hang{false};
    std::vector<SeededCountingHandle*> counted;
    ServerRig rig;
    ASSERT_TRUE(rig.Start(new CNorServerBuilderFull(path.c_str(), ServerTestOptions(gameDir, true, false))));
    rig.WithLogic([&](CNorServerLogic& logic) {
        logic.SetAiClock([&clock] { return clock; });
        logic.SetAiHandleMaker([&](const CNorvastID& player) {
            auto handle = std::make_unique<SeededCountingHandle>(logic.MakeComputerPlayer(player), logic, clock,
                                                                 settings.stepBound, invisible, hang);
            counted.push_back(handle.get());
            return handle;
        });
    });
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg seat = ServerRaceRequest(settings.seat);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(seat));
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));

    // The slices are asked for on and on rather than at the server's timer; they are timed by the
    // steps' clock, so the game plays the same.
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
    play.SetStop([&] { return hang.load(); }, "a computer turn took more than the step bound");
    std::vector<std::string> records;
    std::string saved;
    const bool played = play.Play(
        settings.turns,
        [&] {
            records = rig.ModelRecords();
            return host.GetCopy() && ObjectRecordSet(*host.GetCopy()) == records;
        },
        [&](const CScriptedTurnGame::Turn& turn) {
            uint64_t digest = 0xCBF29CE484222325ull;
            for (const std::string& record : records)
                for (char c : record + "\n")
                    digest = (digest ^ uint8_t(c)) * 0x100000001B3ull;
            std::string line = "turn " + std::to_string(turn.gameTurn);
            rig.WithLogic([&](CNorServerLogic& logic) {
                const INorvastObjectMap* map = logic.GetObjectMap();
                for (iterator_omap it(map, kIdTypePlayer); !it.IsEnd(); it.Next()) {
                    char bank[64] = {};
                    if (const CNorPlayer* player = GetPlayer(map, *it.GetId())) player->GetBank().ToString(bank);
                    line += std::string(" ") + it.GetId()->ToString().c_str() + " " + bank;
                }
            });
            result.lines.push_back(line + " model " + std::to_string(digest));
            if (turn.gameTurn != settings.saveTurn) return;
            CSaveGameMsg save;
            save.saveName = "Seeded" + std::to_string(settings.seed);
            const size_t mark = host.GetReceived().size();
            if (host.Send(save) && host.PumpUntilClass("CCmdGameSavedMsg", mark))
                rig.WithLogic(
                    [&](CNorServerLogic& logic) { saved = logic.GetSaveFolder() + "/" + save.saveName + ".sg"; });
        });
    ASSERT_TRUE(played) << play.GetError();
    EXPECT_EQ(result.lines.size(), size_t(settings.turns));
    // An invisible stack that attacked a computer player's stack passing by (an ambush) was not
    // attacked: only the others count.
    std::set<CNorvastID> ambushers;
    for (const CScriptedClient::Received& frame : host.GetReceived()) {
        if (frame.className != CCmdBattleStartMsg::kWireName) continue;
        CCmdBattleStartMsg start;
        CStreamBits stream(frame.frame.data(), int32_t(frame.frame.size()), false);
        if (StreamNetMsg(start, stream)) ambushers.insert(start.battle.GetAttackerGroupId());
    }
    for (size_t i = 0; i < invisible.touchedStacks.size(); ++i)
        EXPECT_TRUE(ambushers.count(invisible.touchedStacks[i]) > 0) << invisible.touched[i];
    rig.WithLogic([&](CNorServerLogic&) {
        for (const SeededCountingHandle* handle : counted)
            result.maxTurnSteps = std::max(result.maxTurnSteps, handle->Most());
    });
    EXPECT_LE(result.maxTurnSteps, settings.stepBound);
    if (settings.saveTurn <= 0) return;
    ASSERT_FALSE(saved.empty()) << "no save at turn " << settings.saveTurn;
    // The save loaded and saved again, three times over, in the running server: a load keeps the saved
    // order of the objects, so from the second save on every save repeats the one before (the first
    // differs in its seating alone: the loaded game has nobody seated until a player enters).
    std::vector<std::vector<uint8_t>> saves{SeededFileBytes(saved)};
    stop = true;
    rig.WithLogic([&](CNorServerLogic& logic) {
        std::string last = saved;
        for (int round = 1; round <= 3; ++round) {
            const std::string name = "SeededAgain" + std::to_string(round);
            ASSERT_TRUE(logic.LoadGame(last.c_str(), CNorvastID(), false, false)) << "load " << round;
            ASSERT_TRUE(logic.SaveGame(name, 0, "", 0, host.GetId())) << "save " << round;
            last = logic.GetSaveFolder() + "/" + name + ".sg";
            saves.push_back(SeededFileBytes(last));
        }
    });
    ASSERT_EQ(saves.size(), 4u);
    ASSERT_FALSE(saves[0].empty());
    for (size_t i = 1; i < saves.size(); ++i)
        EXPECT_EQ(saves[i].size(), saves[0].size()) << "save " << i;
    for (size_t i = 2; i < saves.size(); ++i)
        EXPECT_TRUE(saves[i] == saves[i - 1]) << "save " << i << " differs from the save it was loaded from";
}
