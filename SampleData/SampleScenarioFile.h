#pragma once
// Scenario files of the sample data set: the global data of a game folder loaded whole, a scenario
// written to a file with its summary and loaded back, and the sample scenario file the builder
// writes into the game folder's Exports folder ("Exports/Sample.sg").
#include "KyDbf/CProxyCodeBaseEnv.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <memory>
#include <string>

// The folder of the key "Exports" in the game folder, and the name of the sample file in it.
inline constexpr char kSampleExportsFolder[] = "Exports";
inline constexpr char kSampleScenarioFileName[] = "Sample.sg";

// "<game folder>/Exports/Sample.sg".
std::string SampleScenarioPath(const std::string& gameDir);

// Loads the global data of the game folder's Globals through every step, in a process whose global
// data is not loaded yet. The environment answered must live as long as the data is used; null,
// with the failing step's message in `error`, when a step fails.
std::unique_ptr<CProxyCodeBaseEnv> LoadGameGlobals(const std::string& gameDir, std::string& error);

// Writes the map to `path` as a scenario file: its summary filled from the scenario information (no
// players, no server data, the random generator's current state), then every object. False, with
// the environment's errors in `error` and any earlier file at `path` left as it was, when the map has
// no scenario information or an object cannot be written.
bool WriteScenarioFile(CNorvastScenarioMap& map, const std::string& path, std::string& error);
// Loads every object of the file into `map`; the file must be one of the map's scenario. False, with
// the environment's errors in `error` and the map as it was, when the file is refused.
bool LoadScenarioFile(CNorvastScenarioMap& map, const std::string& path, std::string& error);

// The builder's step after the global data: the sample scenario, built on the global data loaded in
// the process, written to SampleScenarioPath(gameDir). The summary holds a fixed state of the random
// generator, so every build writes the same bytes; the process's generator is left as it was.
bool WriteSampleScenarioFile(const std::string& gameDir, std::string& error);

// Copies the sample file into `folder` as "Sample.sg" and writes it changed by each named variant of
// the BrokenSave folder as "<variant>.sg" (the fuzz targets' seeds).
bool WriteSampleSaveFiles(const std::string& sourceDir, const std::string& sampleFile,
                          const std::string& folder, std::string& error);
