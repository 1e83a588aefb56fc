#pragma once
// The one round trip of every object world through every environment: write, read into a new map,
// compare, write what was read, and so on; then the bytes of the writes are compared.
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scentest {

// The environments a scenario travels through.
enum class ScenEnvironment { kFile, kTables, kMessage };

// Every environment, for a parameterised test, and its name, for the test's name.
std::vector<ScenEnvironment> AllScenEnvironments();
std::string ScenEnvironmentName(ScenEnvironment environment);

// How the bytes of the writes settle: every write gives the first write's bytes, or they settle after
// the first load (a save sorts lists a world may keep unsorted, so every write from the second on
// gives the second's bytes, and all are as long as the first).
enum class ScenBytesSettle { kAtOnce, kAfterFirstLoad };

// Compares a map read with the map first written; failures go to the running test.
using ScenSameObjects = std::function<void(CNorvastScenarioMap& written, CNorvastScenarioMap& read)>;

// Writes `map` through the environment and reads what was written into a new map of its scenario,
// four writes in all, each from the map read last; the first map read is compared with `map`, and the
// bytes of the writes settle as `settle` says. A write's bytes are the save file, the message, or the
// scenario's rows of every table of the schema in `folder`, sorted (the tables must be there: each
// write overwrites the last one's rows). The maps read, first to last; fewer, with a failure, when a
// step fails.
std::vector<std::unique_ptr<CNorvastScenarioMap>>
ExpectRoundTrip(CNorvastScenarioMap& map, ScenEnvironment environment, ScenBytesSettle settle,
                const ScenSameObjects& same, const std::string& folder);

} // namespace scentest
