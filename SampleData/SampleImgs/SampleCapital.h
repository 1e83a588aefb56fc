#pragma once
// The sample capital: the layer description "Capital.dat" made from the sample building table
// (each building type once, in the race its picture name starts with: HU human, HE heretic, DW
// dwarf, UN undead), the capital image pack "Capital.ff" (pictures drawn in code, the animated ones
// of three frames) and the wave store "Capital.wdb" (a short tone named after each sounding layer).
// Per race: the base picture (empty id) on layer 0 and an animated flag with its sound on layer 1;
// each building one picture on a layer of its own, a building that requires another of its race
// replacing it on that one's layer and place, and the first building an animated picture with a
// sound over it. Broken variants change one thing of the description.
#include <string>
#include <vector>

// The picture names of the sounding layers, in the order the description names them.
std::vector<std::string> SampleCapitalSoundNames(const std::string& buildCsvPath);
// The description text, or with a broken variant. False with the reason when the building table
// does not read or the variant is unknown.
bool SampleCapitalText(const std::string& buildCsvPath, const std::string& variant, std::string& text,
                       std::string& error);
// "LongPictureName" (a 15-character picture name), "UnknownBuilding" (a picture of a building that
// is not listed), "MissingSection" (no undead section), "BadFlag" (a building line's flag 2),
// "BadCount" (a picture count that is no number), "BadIdentifier" (a building id that is no
// identifier), "LongLine" (a line of 500 characters), "BuildingTwice" (a building listed in two
// races), "BuildingMissing" (a building type left out): each makes the capital data step fail.
const std::vector<std::string>& SampleCapitalVariants();
// Writes Capital.dat and Capital.ff into `imgsDir` and Capital.wdb into `soundsDir` (made when
// missing); `variant` (empty for the valid set) breaks Capital.dat.
bool WriteSampleCapital(const std::string& buildCsvPath, const std::string& imgsDir,
                        const std::string& soundsDir, const std::string& variant, std::string& error);
