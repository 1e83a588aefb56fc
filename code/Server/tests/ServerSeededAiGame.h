#pragma once
// A seeded headless game of computer players on the four-player sample S004SC0000, the scripted client
// on the seat the caller picks (the neutral one leaves all four playable seats to computer players):
// every computer turn ends within the step bound, the client's copy equals the server's model at each
// of his turns, no step of a computer player reveals or destroys another player's invisible stack, and
// a save of the middle turn, reloaded and saved again, gives the same bytes.
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorStack.h"
#include "Server/tool/HeadlessGameRun.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

struct SeededAiGameSettings {
    uint32_t seed = 1;
    int32_t turns = 10;
    // The turn whose save is reloaded; 0: none.
    int32_t saveTurn = 0;
    LRaceCategory seat = LRaceCategory::L_NEUTRAL;
    // The most steps one computer turn may take.
    int32_t stepBound = 3000;
};

struct SeededAiGameResult {
    std::vector<std::string> lines;
    int32_t maxTurnSteps = 0;
    bool ended = false;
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
            if (!stack || !stack->IsInvisible())
                touched.push_back(std::string(player.ToString().c_str()) + " touched " + id.ToString().c_str());
        }
        seen += int32_t(m_hidden.size());
    }

    std::vector<std::string> touched;
    // How many invisible stacks the steps saw, summed over the steps.
    int64_t seen = 0;

private:
    std::set<CNorvastID> m_hidden;
    int32_t m_turnPlayer = -1;
};

// Plays the game; fails the test at the first fault.
inline void PlaySeededAiGame(const std::string& gameDir, const SeededAiGameSettings& settings,
                             SeededAiGameResult& result) {
    std::string error;
    const std::string path = FourScenarioPath(gameDir);
    ASSERT_TRUE(WriteBuiltScenarioFile(CSampleScenarioBuilder::FourContent(), path, error)) << error;
    HeadlessSeedGenerators(settings.seed);
    SeededInvisibleWatch invisible;
    std::string saved;
    {
        HeadlessGame play(settings.stepBound);
        play.SetSlicing(true);
        play.SetStepObserver([&](CNorServerLogic& logic, const CNorvastID& player, bool before) {
            invisible.Observe(logic, player, before);
        });
        ASSERT_TRUE(play.Start(HeadlessGame::FromFile(gameDir, path, true), settings.seat)) << play.GetError();
        const bool played = play.Play(settings.turns, [&](const HeadlessGame::Turn& turn) {
            result.lines.push_back(turn.line);
            if (turn.human.gameTurn == settings.saveTurn) saved = play.Save("Seeded" + std::to_string(settings.seed));
        });
        ASSERT_TRUE(played) << play.GetError();
        result.ended = play.Ended();
        result.maxTurnSteps = play.MaxTurnSteps();
        play.Stop();
    }
    EXPECT_LE(result.maxTurnSteps, settings.stepBound);
    EXPECT_TRUE(invisible.touched.empty()) << invisible.touched.front();
    if (settings.saveTurn <= 0 || result.ended) return;
    ASSERT_FALSE(saved.empty()) << "no save at turn " << settings.saveTurn;
    // A game started from the save saves again at once; that save, reloaded and saved twice more, gives
    // its bytes back (objects sharing a hash bucket load in reverse, so every second save repeats).
    const std::string stem = "SeededAgain" + std::to_string(settings.seed) + "_";
    const std::string first = HeadlessResave(gameDir, saved, settings.seat, stem + "1", settings.stepBound, error);
    ASSERT_FALSE(first.empty()) << error;
    const std::string second = HeadlessResave(gameDir, first, settings.seat, stem + "2", settings.stepBound, error);
    ASSERT_FALSE(second.empty()) << error;
    const std::string third = HeadlessResave(gameDir, second, settings.seat, stem + "3", settings.stepBound, error);
    ASSERT_FALSE(third.empty()) << error;
    const std::vector<uint8_t> bytes = HeadlessFileBytes(first);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == HeadlessFileBytes(third)) << "the reloaded save's bytes changed";
    EXPECT_EQ(bytes.size(), HeadlessFileBytes(saved).size());
}
