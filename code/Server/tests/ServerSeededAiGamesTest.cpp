// Seeded headless games of four computer players on the four-player sample, the scripted client in the
// neutral seat. More seeds and turns on demand: KY_SEEDED_AI_GAMES="<games> <turns>" plays that many
// games from seed 1 on.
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
}

TEST_F(ServerSeededAiGames, FourComputerPlayersFromAnotherSeed) {
    SeededAiGameSettings settings;
    settings.seed = 2002;
    settings.turns = 30;
    settings.saveTurn = 10;
    SeededAiGameResult result;
    ASSERT_NO_FATAL_FAILURE(PlaySeededAiGame(GameDir(), settings, result));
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
