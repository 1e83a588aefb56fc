// A whole game headless on the large scenario: one scripted human who ends each turn at once, every
// other seat a computer player, until game turn 20.
#include "SampleData/CSampleScenarioBuilder.h"
#include "ServerHeadlessFixture.h"

namespace {

using ServerHeadlessLargeGame = ServerWorldSuite;

TEST_F(ServerHeadlessLargeGame, TheLargeScenarioTo20) {
#if defined(__SANITIZE_ADDRESS__)
    // Twenty turns of the large scenario with every goal on outlast a sanitizer run's time-out; the
    // soak (scripts/soak.sh) plays the large scenario under AddressSanitizer on demand.
    GTEST_SKIP() << "left to the soak under AddressSanitizer";
#endif
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> large =
        CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent()).Build(error);
    ASSERT_NE(large, nullptr) << error;
    const std::string path = GameDir() + "/Exports/LargeGame.sg";
    ASSERT_TRUE(WriteScenarioFile(*large, path, error)) << error;
    large.reset();
    // The plot events are left out: they fire for every player at each turn start and would make this
    // game of 20 turns slow (the soak plays them).
    ServerNoEvents noEvents;
    ServerRig rig;
    ASSERT_TRUE(
        rig.Start(new CNorServerBuilderFull(path.c_str(), ServerTestOptions(GameDir(), true, false))));
    rig.WithLogic([&](CNorServerLogic& logic) { logic.SetEventEvaluator(&noEvents); });
    ServerHeadlessPlay(rig);
}

} // namespace
