#pragma once
// The world the stack, hiring and fog rule tests play on: the sample Globals, changed by the test
// before the build, and the sample scenario built on them, with its main objects found by what they
// are. A snapshot of the scenario's file bytes and identifier counters shows that a check changed
// nothing.
#include "GlobalData/CNorvastID.h"
#include "SampleData/CSampleStory.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StackRulesWorld {
public:
    // What the scenario saves and the identifier counter of every type.
    struct Snapshot {
        std::vector<uint8_t> bytes;
        std::vector<int32_t> counters;
        bool operator==(const Snapshot& other) const {
            return bytes == other.bytes && counters == other.counters;
        }
    };

    // Builds the sample scenario on the world's tables as changed so far; false, failing the test,
    // when it cannot be built or its main objects are missing.
    bool Build();

    Snapshot Take();

    kytest::TestWorld world;
    std::unique_ptr<CNorvastScenarioMap> map;
    CSampleStory::Ids ids;
    // Ids a test's set-up hands on to its checks.
    std::vector<CNorvastID> scratch;

private:
    kytest::TempDir m_saves;
};

// The identifier written as `text`.
inline CNorvastID StackRulesGid(const char* text) {
    return CNorvastID::FromString(text);
}
