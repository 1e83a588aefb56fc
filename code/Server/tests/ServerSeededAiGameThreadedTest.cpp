// A short seeded headless game of four computer players on the four-player sample, under the thread
// sanitizer too (ServerSeededAiGamesTest plays the longer ones).
#include "ServerSeededAiGame.h"
#include "ServerTestKit.h"

namespace {

using ServerSeededAiGameThreaded = ServerWorldSuite;

TEST_F(ServerSeededAiGameThreaded, FourComputerPlayersForEightTurns) {
    SeededAiGameSettings settings;
    settings.seed = 808;
    settings.turns = 8;
    settings.saveTurn = 4;
    SeededAiGameResult result;
    ASSERT_NO_FATAL_FAILURE(PlaySeededAiGame(GameDir(), settings, result));
}

} // namespace
