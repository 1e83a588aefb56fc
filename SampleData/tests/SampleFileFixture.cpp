/*
 * Builds the sample once per suite into a file, from which each LoadSample call fills a new map,
 * so tests cannot disturb one another. Suite set-up keeps a failure as text, and SetUp, which runs
 * before each test, turns it into a stop.
 */
#include "SampleFileFixture.h"

#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"

kytest::TempDir* SampleFileFixture::s_dir = nullptr;
std::string SampleFileFixture::s_setUpError;

void SampleFileFixture::SetUpTestSuite() {
    s_setUpError.clear();
    WorldSuite::SetUpTestSuite();
    // Made before the world is checked, so Dir() has a folder even when set-up ends early.
    s_dir = new kytest::TempDir;
    if (!WorldLoaded()) {
        s_setUpError = s_loadError;
        return;
    }
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> built = CSampleScenarioBuilder().Build(error);
    // A null map ends the condition before it is dereferenced.
    if (!built || !WriteScenarioFile(*built, *s_dir / "built.sg", error))
        s_setUpError = "the sample: " + error;
}

void SampleFileFixture::TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
    WorldSuite::TearDownTestSuite();
}

void SampleFileFixture::SetUp() {
    ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
    ASSERT_TRUE(s_setUpError.empty()) << s_setUpError;
}

std::unique_ptr<CNorvastScenarioMap> SampleFileFixture::LoadSample(std::string& error) {
    auto map = std::make_unique<CNorvastScenarioMap>(CSampleScenarioBuilder::SampleScenarioId());
    if (!LoadScenarioFile(*map, *s_dir / "built.sg", error)) return nullptr;
    // Comes after the load, so a test starts with no recorded changes.
    map->ResetChanges();
    return map;
}
