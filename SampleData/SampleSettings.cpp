/*
 * Writes a fixed table of section, key and value entries into a new settings file, one call of the
 * profile writer for each entry. The first entry refused ends the work with an error.
 */
#include "SampleData/SampleSettings.h"

#include "PlatformBase/KyPath.h"
#include "PlatformBase/KyProfile.h"

#include <cstdio>

namespace {

struct SampleSetting {
    const char* section;
    const char* key;
    const char* value;
};

const SampleSetting kSampleSettings[] = {
    {"Kelvorn", "DisplayMode", "1"},
    {"Kelvorn", "Intro", "0"},
    {"Kelvorn", "Random", "1"},
    {"Kelvorn", "BonusPoolBlocks", "0"},
    {"Settings", "DefPlayer", "Player"},
    {"Settings", "ConfirmEOT", "1"},
    {"Settings", "AutoSave", "1"},
    {"Installation", "Interf", "Installed"},
    {"Installation", "Globals", "Installed"},
    {"Installation", "Scenarios", "Installed"},
    {"Installation", "Exports", "Installed"},
    {"Installation", "Savegame", "Installed"},
};

} // namespace

bool WriteSampleSettings(const std::string& gameDir, std::string& error) {
    const std::string path = ky::JoinPath(gameDir, "Kelvorn.ini");
    // A fresh file: what a build writes does not depend on what an earlier one left.
    std::remove(path.c_str());
    // Entries written before a failure stay in the file, so after false it may be incomplete.
    for (const SampleSetting& setting : kSampleSettings) {
        if (!ky::WriteProfileString(setting.section, setting.key, setting.value, path.c_str())) {
            error = "Cannot write the settings file " + path;
            return false;
        }
    }
    return true;
}
