/*
 * Tests a rule action by refusing its fetches for change one at a time. A first run on a copy
 * counts the fetches, then each further run takes a fresh copy and refuses the next one. Images of
 * the map before and after, built by way of a saved file, show whether a failed run left a trace.
 */
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"

#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace kytest {

MapImage ImageOf(CNorvastScenarioMap& map, const std::string& path) {
    MapImage image;
    std::string error;
    if (!WriteScenarioFile(map, path, error)) ADD_FAILURE() << "the scenario cannot be saved: " << error;
    const std::vector<uint8_t> bytes = kytest::ReadBytes(path);
    if (bytes.size() >= static_cast<size_t>(kScenarioFileHeaderSize))
        image.objects.assign(bytes.begin() + kScenarioFileHeaderSize, bytes.end());
    for (int type = 0; type < CNorvastID::kTypeCount; ++type)
        image.counters.push_back(map.GetIdCounter(type));
    image.added.assign(map.GetAddedSet().begin(), map.GetAddedSet().end());
    image.changed.assign(map.GetChangedSet().begin(), map.GetChangedSet().end());
    image.erased.assign(map.GetErasedSet().begin(), map.GetErasedSet().end());
    return image;
}

AllOrNothingRuns ExpectAllOrNothing(const CNorvastScenarioMap& map, const RuleAction& action,
                                    bool answersTrue) {
    const TempDir dir;
    const std::string path = dir / "refused.sg";
    std::unique_ptr<CNorvastScenarioMap> copy = map.Clone();
    if (!copy) {
        ADD_FAILURE() << "the scenario cannot be copied";
        return {};
    }
    // Taken before any action runs; every later copy comes from the same untouched `map`, so this
    // one image serves them all.
    const MapImage before = ImageOf(*copy, path);
    // Fetches are numbered from 1, so 0 matches none and this run only counts.
    CRefusingMap counting(*copy, 0);
    if (!action(&counting)) {
        ADD_FAILURE() << "the action fails on the scenario as it is";
        return {};
    }
    EXPECT_EQ(copy->GetBatchDepth(), 0) << "a change batch stays open";
    const int32_t fetches = counting.GetFetches();
    int32_t lastFailing = 0;
    for (int32_t refused = 1; refused <= fetches; ++refused) {
        SCOPED_TRACE("fetch " + std::to_string(refused) + " of " + std::to_string(fetches) + " refused");
        // Frees the map `counting` still refers to, so its count is read before the loop.
        // `refusing` must be made after this line, to wrap the new copy.
        copy = map.Clone();
        CRefusingMap refusing(*copy, refused);
        const bool answered = action(&refusing);
        EXPECT_EQ(copy->GetBatchDepth(), 0) << "a change batch stays open";
        // An action that answers true has carried on past the refusal, and its changes may stay.
        if (answered) continue;
        lastFailing = refused;
        EXPECT_TRUE(ImageOf(*copy, path) == before) << "a refused action left changes";
    }
    // An action of several steps fails at a step after its first change.
    if (fetches >= 2 && !answersTrue) {
        // With 3 fetches and a failure only when the first is refused, `lastFailing` is 1 and the
        // test fails: no undoing of earlier changes was ever tried.
        EXPECT_GE(lastFailing, 2) << "no refusal after the first change fails the action";
    }
    return {fetches, lastFailing};
}

void ExpectAllOrNothingRow(const CNorvastScenarioMap& map, const RuleAction& action, bool answersTrue) {
    // The row's set-up failed already.
    if (::testing::Test::HasFatalFailure()) return;
    // Also fails when the run above gave up early, as it then returns 0 fetches.
    EXPECT_GE(ExpectAllOrNothing(map, action, answersTrue).fetches, 2) << "the row reaches no later step";
}

} // namespace kytest
