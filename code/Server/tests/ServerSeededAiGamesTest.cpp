// Seeded headless games on the four-player sample: four computer players with the scripted client in
// the neutral seat, and three beside the scripted human on the human seat (whose battles he leaves to
// the computer). More seeds and turns on demand: KY_SEEDED_AI_GAMES="<games> <turns>" plays that many
// four-player games from seed 1 on.
#include "ServerSeededAiGame.h"
#include "ServerTestKit.h"

#include <cstdlib>
#include <sstream>

namespace {

using ServerSeededAiGames = ServerWorldSuite;

TEST_F(ServerSeededAiGames, FourComputerPlayersPlayFortyTurnsAlikeFromOneSeed) {
    SeededAiGameSettings settings;
    settings.seed = 4004;
    settings.turns = 40;
    settings.saveTurn = 15;
    SeededAiGameResult first;
    ASSERT_NO_FATAL_FAILURE(PlaySeededAiGame(GameDir(), settings, first));
    ASSERT_FALSE(first.lines.empty());
    // The same game again, saved at the same turn (the save's answer counts among the turn's commands).
    SeededAiGameResult again;
    ASSERT_NO_FATAL_FAILURE(PlaySeededAiGame(GameDir(), settings, again));
    EXPECT_EQ(first.lines, again.lines);
    EXPECT_EQ(first.lines.size(), 40u);
}

TEST_F(ServerSeededAiGames, ThreeComputerPlayersBesideTheScriptedHuman) {
    SeededAiGameSettings settings;
    settings.seed = 2002;
    settings.turns = 30;
    settings.saveTurn = 10;
    settings.seat = LRaceCategory::L_HUMAN;
    SeededAiGameResult result;
    ASSERT_NO_FATAL_FAILURE(PlaySeededAiGame(GameDir(), settings, result));
    EXPECT_FALSE(result.ended);
    EXPECT_EQ(result.lines.size(), 30u);
}

TEST_F(ServerSeededAiGames, MoreSeedsOnDemand) {
    const char* asked = std::getenv("KY_SEEDED_AI_GAMES");
    if (!asked) GTEST_SKIP() << "KY_SEEDED_AI_GAMES=\"<games> <turns>\" plays more games";
    std::istringstream in(asked);
    int32_t games = 0;
    SeededAiGameSettings settings;
    in >> games >> settings.turns;
    settings.saveTurn = settings.turns / 2;
    for (int32_t game = 1; game <= games; ++game) {
        settings.seed = uint32_t(game);
        SCOPED_TRACE("seed " + std::to_string(game));
        SeededAiGameResult result;
        ASSERT_NO_FATAL_FAILURE(PlaySeededAiGame(GameDir(), settings, result));
    }
}

} // namespace
