#pragma once
// The world of the economy and experience rule tests: the sample scenario on the sample Globals
// (changed by the test before the scenario is built), helpers that set it up through the game's
// visitors, and a snapshot of everything a check must leave as it was (the streamed objects, the
// recorded changes and the identifier counters).
#include "GlobalData/CNorvastID.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/CScenarioInfo.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace growthtest {

// What a mode-0 check must not change: the scenario file it saves to (written into the world's
// game folder), the recorded changes and the identifier counters.
struct MapSnapshot {
    std::vector<uint8_t> bytes;
    std::vector<CNorvastID> added;
    std::vector<CNorvastID> changed;
    std::vector<CNorvastID> erased;
    std::vector<CNorvastID> nextIds;
    friend bool operator==(const MapSnapshot&, const MapSnapshot&) = default;
};
MapSnapshot TakeSnapshot(CNorvastScenarioMap& map, const kytest::TestWorld& world);

// The scenario information replaced by a copy with `change` applied (a test's own setting of
// values no visitor changes).
void ChangeScenarioInfo(CNorvastScenarioMap& map, const std::function<void(CScenarioInfoData&)>& change);

// The player of the race category, or the empty id.
CNorvastID PlayerOfRace(const INorvastObjectMap& map, const LRaceCategory& race);
// Sets the player's bank through its visitor (fails the test when refused).
void SetBank(CNorvastScenarioMap& map, const CNorvastID& player, const char* amount);
// Replaces the player's buildings with `buildings`, added free through the visitor.
void SetBuildings(CNorvastScenarioMap& map, const CNorvastID& player,
                  const std::vector<const char*>& buildings);

} // namespace growthtest
