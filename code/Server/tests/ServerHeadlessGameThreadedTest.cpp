// A whole game headless on the sample scenario, under the thread sanitizer too: one scripted human who
// ends each turn at once, every other seat a computer player, until game turn 20 (the large scenario's
// game is in ServerHeadlessLargeTest, outside the threaded label: it is too slow under that sanitizer).
#include "ServerHeadlessFixture.h"

namespace {

using ServerHeadlessGame = ServerWorldSuite;

TEST_F(ServerHeadlessGame, TheSampleScenarioTo20) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    ServerHeadlessPlay(rig);
}

} // namespace
