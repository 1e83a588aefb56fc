#pragma once
// The sample's battle sounds and music: "battle.wdt" (the container of "LstIds.dat", "SndInfo.dat"
// and a ".lst" list of variants) and "battle.wdb" (a short tone for every name the records and the
// list give) in the Sounds folder, and a short track of constant level in the Music folder for every
// row of the music table "IMusic.dbf" (written from ImgData/IMusic.csv with the other tables).
#include <string>
#include <vector>

// The unit types that have battle sounds, as identifier texts.
const std::vector<std::string>& SampleBattleSoundUnits();
// "BattleCountBeyond" ("SndInfo.dat" counts one record more than it holds) and "BattleFewRecords"
// (fewer records than identifiers): each makes the battle sound data refuse to load.
const std::vector<std::string>& SampleSoundVariants();
// Writes Sounds/battle.wdt, Sounds/battle.wdb and the Music tracks into the game folder (the folders
// are made when missing); `variant` (empty for the valid set) breaks battle.wdt.
bool WriteSampleSounds(const std::string& gameDir, const std::string& variant, std::string& error);
