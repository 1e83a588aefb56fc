#pragma once
// The sample scenario as the spell, noble and upkeep rule tests use it: built on the sample Globals
// (changed first by the test when it needs), with the objects the tests name found by what they are,
// and a snapshot of everything a mode 0 check must leave alone.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace noblefix {

struct NobleSampleIds {
    CNorvastID human, heretic, neutral;        // players 1 (mage lord), 2 (warrior lord), 3 (wild folk)
    CNorvastID humanStack;                     // waits in the human capital
    CNorvastID hereticStack;                   // carries a talisman
    CNorvastID neutralStack;                   // a stack of the wild folk
    CNorvastID capital;                        // the human capital
    CNorvastID hereticCapital;                 // no stack inside
    CNorvastID hereticTown;                    // a heretic village in riot with a stack inside
    CNorvastID rioter;                         // that stack
    CNorvastID neutralTown;                    // a village of the wild folk (first in map order)
    CNorvastID ruin;                           // the first ruin
    CNorvastID merchant, camp, tower, trainer; // a site of each kind
};

// Everything a check must leave as it was: the scenario file's bytes and every identifier counter.
struct NobleSnapshot {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> counters;
    bool operator==(const NobleSnapshot& other) const {
        return bytes == other.bytes && counters == other.counters;
    }
};

class NobleSample {
public:
    // Does not build yet: the test may change the Globals first.
    NobleSample() = default;
    // Builds the sample scenario on the world's Globals and finds the ids; false (with a test
    // failure) when something is missing.
    bool Build();

    kytest::TestWorld world;
    std::unique_ptr<CNorvastScenarioMap> map;
    NobleSampleIds ids;

    NobleSnapshot Snapshot();
    // The ids recorded as added, changed and erased since the last ResetChanges.
    std::vector<CNorvastID> Added() const;
    std::vector<CNorvastID> Changed() const;
    std::vector<CNorvastID> Erased() const;
};

// The identifier's text form, for messages.
std::string NobleIdText(const CNorvastID& id);

} // namespace noblefix
