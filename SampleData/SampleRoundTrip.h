#pragma once
// The round trips of a scenario through the three environments, compared as sets of object records
// (ObjectRecordSet): written to a file, to the scenario tables and to a message and read back into
// an empty map of the scenario, each must hold the records the map holds. The tables carry neither
// the quest log nor the turn summary, so their records are left out of that comparison.
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <string>
#include <vector>

// False, with the trip that fails and the first record that differs in `error`. `folder` is a game
// folder's Scens folder with the schema's tables; the file goes beside it as "roundtrip.sg".
bool CheckRoundTrips(CNorvastScenarioMap& map, const std::string& folder, std::string& error);

// Every event of the map as one text, sorted: its id, name, races, verifier races, flags, order and
// chance, each condition's category and the ids it names, each effect's category and number. With
// `messageOnly` the effects a message does not carry are left out. The object records stream as a
// message does, so they hold an event's win and popup effects only: this shows the rest.
std::vector<std::string> EventContents(const CNorvastScenarioMap& map, bool messageOnly);
