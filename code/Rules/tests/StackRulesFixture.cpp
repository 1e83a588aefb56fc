/*
 * Builds the sample scenario with the ids the rule tests need, and captures its saved bytes and id
 * counters for comparison.
 */
#include "StackRulesFixture.h"

#include "SampleData/SampleScenarioFile.h"

#include <gtest/gtest.h>

bool StackRulesWorld::Build() {
    map = world.SampleScenario();
    if (!map) return false;
    if (!CSampleStory::FindIds(*map, ids)) {
        ADD_FAILURE() << "the sample scenario lacks the objects the rule tests use";
        return false;
    }
    return true;
}

StackRulesWorld::Snapshot StackRulesWorld::Take() {
    Snapshot snapshot;
    // Each call uses the same file name, so the bytes are read into the snapshot before returning.
    const std::string path = m_saves / "snapshot.sg";
    std::string error;
    if (!WriteScenarioFile(*map, path, error)) ADD_FAILURE() << "the scenario cannot be saved: " << error;
    snapshot.bytes = kytest::ReadBytes(path);
    for (int type = 0; type < CNorvastID::kTypeCount; ++type)
        snapshot.counters.push_back(map->GetIdCounter(type));
    return snapshot;
}
