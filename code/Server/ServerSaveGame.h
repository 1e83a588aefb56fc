#pragma once
// The pieces of saving and loading a running game that need no logic: where a save goes, whether a
// save file's summary block can be trusted, and the turn position it records.
#include <cstdint>
#include <string>

class SaveSummary;

// The save file for a requested name: the file-name part of the name ('/' and '\' both separate
// folders; any extension dropped) with ".sg" in the save folder. Empty when the name has no file
// name, so nothing is ever written outside the folder.
std::string SaveFilePath(const std::string& folder, const std::string& name);

// Whether a save file's block holds what a load may use: every text ends within its field (the
// player names of used records included), at most 13 races and the random position 0..249. `why`
// tells the first fault.
bool CheckSaveSummary(const SaveSummary& block, std::string& why);

// The turn position a save records: the current player's index plus the offset the game was loaded
// with, modulo the number of seats (as C's %: -1 before the first turn with offset 0); 0 without seats.
int16_t SaveTurnPosition(int32_t currentIndex, int32_t loadedOffset, int32_t seats);
