#pragma once
// Builds a game folder from the readable sources of the sample data set: every CSV file in a
// folder of the sources (Globals/LRes.csv) becomes the dBASE table of the same name in the same
// folder of the game folder (Globals/LRes.dbf), optionally changed by a named variant of the
// Broken folder first.
#include "SampleData/CSampleTable.h"
#include "SampleData/CSampleVariant.h"

#include <map>
#include <string>

// The sources' folder compiled into the builder (the SampleData folder of the source tree).
std::string SampleDataSourceDir();

// Reads every table of the sources, keyed by its path in the game folder ("Globals/LRes.dbf").
bool LoadSampleTables(const std::string& sourceDir, std::map<std::string, CSampleTable>& tables,
                      std::string& error);

// The folders of the variants of the global data's tables and of the scenario tables.
inline constexpr char kBrokenFolder[] = "Broken";
inline constexpr char kBrokenTablesFolder[] = "BrokenTables";

// Reads the variant `name` (the file <folder>/<name>.txt of the sources).
bool LoadSampleVariant(const std::string& sourceDir, const std::string& name, CSampleVariant& variant,
                       std::string& error, const std::string& folder = kBrokenFolder);
// The names of every variant of the folder, sorted.
std::vector<std::string> ListSampleVariants(const std::string& sourceDir,
                                            const std::string& folder = kBrokenFolder);

// Reads every table ("*.dbf", any letter case) of the game folder's sub-folder `folder` (such as
// "Scens"), keyed by its path in the game folder ("Scens/SPlayer.dbf").
bool ReadGameTables(const std::string& gameDir, const std::string& folder,
                    std::map<std::string, CSampleTable>& tables, std::string& error);

// Writes the tables into the game folder, making the folders they need. A table that a variant
// removed is deleted from the game folder when an earlier build left it there.
bool WriteSampleTables(const std::map<std::string, CSampleTable>& tables, const std::string& gameDir,
                       const std::map<std::string, CSampleTable>* removedFrom, std::string& error);

// All of it: read the sources, apply the variant (none when `variant` is empty), write the tables
// and the settings file.
bool BuildSampleGame(const std::string& sourceDir, const std::string& gameDir, const std::string& variant,
                     std::string& error);
