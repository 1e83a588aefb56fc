#pragma once
// Scenarios of the sample data set: the global data of a game folder loaded whole; a scenario
// written to a file with its summary, to the scenario tables and to a message, and loaded back from
// each; the sample scenario file the builder writes into the game folder's Exports folder
// ("Exports/Sample.sg") and the sample scenario tables it writes into its Scens folder.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "KyDbf/CProxyCodeBaseEnv.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The folder of the key "Exports" in the game folder, and the name of the sample file in it.
inline constexpr char kSampleExportsFolder[] = "Exports";
inline constexpr char kSampleScenarioFileName[] = "Sample.sg";
// The folder of the key "Scenarios" in the game folder: the scenario tables.
inline constexpr char kSampleScensFolder[] = "Scens";

// "<game folder>/Exports/Sample.sg".
std::string SampleScenarioPath(const std::string& gameDir);
// "<game folder>/Scens".
std::string SampleScensPath(const std::string& gameDir);

// Loads the global data of the game folder's Globals through every step, in a process whose global
// data is not loaded yet. The environment answered must live as long as the data is used; null,
// with the failing step's message in `error`, when a step fails.
std::unique_ptr<CProxyCodeBaseEnv> LoadGameGlobals(const std::string& gameDir, std::string& error);

// The sample programs' start: the global data of the game folder (kept when the run loaded it
// already), then the sample scenario file loaded into `map` (made for the scenario the file's header
// names). On failure prints why (the failing global data step, a refused header, the load's errors)
// and answers false.
struct SampleToolScenario {
    std::unique_ptr<CProxyCodeBaseEnv> env;
    std::unique_ptr<CNorvastScenarioMap> map;
};
bool OpenSampleToolScenario(const std::string& gameDir, SampleToolScenario& out);

// Writes the map to `path` as a scenario file: its summary filled from the scenario information and
// the named players (the saving player first; no server data, the random generators' current
// states), then every object. False, with the environment's errors in `error` and any earlier file at
// `path` left as it was, when the map has no scenario information, a named player is none or an
// object cannot be written.
bool WriteScenarioFile(CNorvastScenarioMap& map, const std::string& path, std::string& error,
                       const KyVector<CNorvastID>& players = {});
// Loads every object of the file into `map`; the file must be one of the map's scenario. False, with
// the environment's errors in `error` and the map as it was, when the file is refused, as it is when
// an object refers to what the scenario does not hold (CNorvastScenarioMap::LoadScenario); so are
// the two loaders below.
bool LoadScenarioFile(CNorvastScenarioMap& map, const std::string& path, std::string& error);

// Saves the map's scenario to the scenario tables of `folder` and finishes the write; false with the
// environment's errors in `error`.
bool WriteScenarioTables(CNorvastScenarioMap& map, const std::string& folder, std::string& error);
// Loads the map's scenario from the scenario tables of `folder`; false, with the environment's errors
// in `error` and the map as it was, when the tables are refused.
bool LoadScenarioTables(CNorvastScenarioMap& map, const std::string& folder, std::string& error);

// Streams every object of the map into a message as the network environment lays it out (the
// object count, then each object's class name, identifier and fields); false with its errors.
bool WriteScenarioMessage(CNorvastScenarioMap& map, std::vector<uint8_t>& message, std::string& error);
// Reads the objects of such a message into the map; false, with the environment's errors in `error`
// and the map as it was, when the message is refused.
bool LoadScenarioMessage(CNorvastScenarioMap& map, const uint8_t* bytes, size_t size, std::string& error);

// What each object of the map streams through the network environment, as "<identifier>:<bytes in
// hex>", sorted: the set of the map's object records, whatever order the map holds them in. An
// object that cannot be streamed gives "<identifier>:!".
std::vector<std::string> ObjectRecordSet(CNorvastScenarioMap& map);

// How many objects of each kind the map holds, by the readable name of the object's registered class
// ("CNorUnit" for ".?AVCNorUnit@@"; "(unregistered)" for an object of no registered class), sorted
// by name.
std::vector<std::pair<std::string, int>> ObjectKindCounts(const CNorvastScenarioMap& map);

// The builder's step after the global data: the sample scenario, built on the global data loaded in
// the process, written to SampleScenarioPath(gameDir). The file holds a fixed state of the random
// generators, so every build writes the same bytes; the process's generators are left as they were.
bool WriteSampleScenarioFile(const std::string& gameDir, std::string& error);

// The large scenario's file in the game folder: "<game folder>/Exports/Large.sg", written only on
// request.
inline constexpr char kLargeScenarioFileName[] = "Large.sg";
std::string LargeScenarioPath(const std::string& gameDir);
// Builds the content on the global data loaded in the process and writes it to `path` as the
// sample file is written (the same fixed state of the random generators in its header).
bool WriteBuiltScenarioFile(const CSampleScenarioContent& content, const std::string& path,
                            std::string& error);

// The four-player scenario's file in the game folder: "<game folder>/Exports/Four.sg".
inline constexpr char kFourScenarioFileName[] = "Four.sg";
std::string FourScenarioPath(const std::string& gameDir);
// The builder's step after the scenario tables: the four-player scenario written to FourScenarioPath
// (as WriteBuiltScenarioFile does) and added to the scenario tables of SampleScensPath(gameDir).
bool WriteFourScenario(const std::string& gameDir, std::string& error);

// The builder's step after the sample file: the empty scenario tables of the schema made (replacing
// any) in SampleScensPath(gameDir), then the sample scenario and the second one written to them.
bool WriteSampleScenarioTables(const std::string& gameDir, std::string& error);
// Removes the tables of the schema from SampleScensPath(gameDir), leaving any other file there.
void RemoveSampleScenarioTables(const std::string& gameDir);

// Copies the sample file into `folder` as "Sample.sg" and writes it changed by each named variant of
// the BrokenSave folder as "<variant>.sg" (the fuzz targets' seeds).
bool WriteSampleSaveFiles(const std::string& sourceDir, const std::string& sampleFile,
                          const std::string& folder, std::string& error);
