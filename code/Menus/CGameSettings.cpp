/*
 * Loads the game's options, default player name and data folders from an ini file into one object
 * and writes single changes back. ReadGameSettings creates the object, sets its settings folder
 * and then calls Read, because GetIniPath builds the file's path from that folder. Constant tables
 * drive the reading: the enum number of an option or folder is its row's index, so enum and table
 * must keep the same order. Setters write their key at once, so there is no separate save step.
 */
#include "Menus/CGameSettings.h"

#include "KyBase/b_s.h"
#include "KyFile/KyFileUtil.h"
#include "PlatformBase/KyPath.h"
#include "PlatformBase/KyProfile.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr const char* kSettingsFile = "Kelvorn.ini";
constexpr const char* kSectionKelvorn = "Kelvorn";
constexpr const char* kSectionSettings = "Settings";
constexpr const char* kSectionInstallation = "Installation";
// The buffers the values are read into, as the settings file's readers have always used.
constexpr uint32_t kSettingValueBuffer = 260;
// Must not exceed kSettingValueBuffer, the length of the buffer that ReadSettingValue fills with
// this size.
constexpr uint32_t kSettingNameBuffer = 256;

// One option of the settings file: 'b' a switch taken only as "0" or "1", 'i' a number clamped into
// its bounds (given in either order).
struct SettingRow {
    const char* section;
    const char* key;
    char type;
    int32_t fallback;
    int32_t bound1;
    int32_t bound2;
};

// By CGameSettings::Option.
constexpr SettingRow kSettingRows[CGameSettings::kOptionCount] = {
    {kSectionKelvorn, "DisplayMode", 'b', 0, 0, 1},
    {kSectionKelvorn, "Intro", 'b', 1, 0, 1},
    {kSectionKelvorn, "SoundFx", 'b', 1, 0, 1},
    {kSectionKelvorn, "Music", 'b', 1, 0, 1},
    {kSectionKelvorn, "DisplayErrors", 'b', 0, 0, 1},
    {kSectionKelvorn, "Random", 'b', 1, 0, 1},
    {kSectionKelvorn, "IncludeCampaign", 'b', 0, 0, 1},
    {kSectionKelvorn, "QuendrelDatabase", 'b', 0, 0, 1},
    {kSectionKelvorn, "UseD3D", 'b', 0, 0, 1},
    {kSectionKelvorn, "RefreshRate", 'i', 0, 0, 9999},
    {kSectionKelvorn, "BonusPoolBlocks", 'i', 0, 0, 32768},
    {kSectionSettings, "BattleAnim", 'b', 1, 0, 1},
    {kSectionSettings, "ConfirmEOT", 'b', 1, 0, 1},
    {kSectionSettings, "AutoSave", 'b', 1, 0, 1},
    {kSectionSettings, "SmoothScroll", 'b', 1, 0, 1},
    {kSectionSettings, "PlayAIIsoAnim", 'b', 1, 0, 1},
    {kSectionSettings, "StackSmoothScroll", 'b', 1, 0, 1},
    {kSectionSettings, "AnimatedIso", 'b', 1, 0, 1},
    {kSectionSettings, "LowEndVideoCard", 'b', 0, 0, 1},
    {kSectionSettings, "HighAlpha", 'b', 1, 0, 1},
    {kSectionSettings, "IsoHighlight", 'b', 1, 0, 1},
    {kSectionSettings, "DefaultPathBattle", 'b', 1, 0, 1},
    {kSectionSettings, "PauseAudioRgnForAI", 'b', 0, 0, 1},
    {kSectionSettings, "IsoBirds", 'b', 1, 0, 1},
    {kSectionSettings, "InversedPalMap", 'b', 0, 0, 1},
    {kSectionSettings, "DisplayPathTurn", 'b', 1, 0, 1},
    {kSectionSettings, "QueueCommands", 'b', 0, 0, 1},
    {kSectionSettings, "StickyEncy", 'b', 0, 0, 1},
    {kSectionSettings, "FxVolume", 'i', 127, 0, 127},
    {kSectionSettings, "MusicVolume", 'i', 127, 0, 127},
    {kSectionSettings, "Acknoledgements", 'i', 100, 0, 100},
    {kSectionSettings, "PlayerSpeed", 'i', 3, 1, 3},
    {kSectionSettings, "OpponentSpeed", 'i', 3, 1, 3},
    {kSectionSettings, "AudioRegions", 'i', 2, 0, 4},
    {kSectionSettings, "ScrollSpeed", 'i', 0, 100, 0},
    {kSectionSettings, "BattleSpeed", 'i', 1, 1, 4},
    {kSectionSettings, "EventPopupDelay", 'i', 500, 0, 3000},
    {kSectionSettings, "SecondarySize", 'i', 32768, 32768, 131072},
    {kSectionSettings, "MixAhead", 'i', 8, 8, 64},
    {kSectionSettings, "FragmentSize", 'i', 8, 8, 64},
};

// Key and fallback can differ: the key Scenarios falls back to the folder Scens. The empty
// fallback of CustomMusic gives the program folder itself.
struct FolderRow {
    const char* key;
    // The folder's name under the program folder when the file names none.
    const char* fallback;
};

// By CGameSettings::Folder.
constexpr FolderRow kFolderRows[CGameSettings::kFolderCount] = {
    {"Interf", "Interf"},       {"Imgs", "Imgs"},         {"Scenarios", "Scens"},   {"Globals", "Globals"},
    {"Video", "Video"},         {"Sounds", "Sounds"},     {"Music", "Music"},       {"CustomMusic", ""},
    {"SoundsPopup", "SoundsP"}, {"MusicPopup", "MusicP"}, {"Campaign", "Campaign"}, {"ImgData", "ImgData"},
    {"Exports", "Exports"},     {"Savegame", "SaveGame"}, {"Briefing", "Briefing"}, {"ScenData", "ScenData"},
};

// The empty default makes a missing key and an empty value look the same, so callers need one test
// for both. The size may be at most kSettingValueBuffer.
std::string ReadSettingValue(const CGameSettings& settings, const char* section, const char* key,
                             uint32_t size) {
    char buffer[kSettingValueBuffer];
    ky::GetProfileString(section, key, "", buffer, size, settings.GetIniPath().c_str());
    return buffer;
}

int32_t ReadSettingRow(const CGameSettings& settings, const SettingRow& row) {
    const std::string value = ReadSettingValue(settings, row.section, row.key, kSettingValueBuffer);
    if (row.type == 'b') return value == "0" ? 0 : value == "1" ? 1 : row.fallback;
    // Tested before atoi, which would turn an empty value into 0: "FxVolume=" must give 127.
    if (value.empty()) return row.fallback;
    // std::clamp needs low <= high, and the ScrollSpeed row lists 100 before 0.
    const int32_t low = std::min(row.bound1, row.bound2);
    const int32_t high = std::max(row.bound1, row.bound2);
    // Text without a leading number counts as 0 and is then clamped, so "PlayerSpeed=fast" gives
    // the lower bound 1, not the fallback 3.
    return std::clamp<int32_t>(static_cast<int32_t>(std::atoi(value.c_str())), low, high);
}

// Sound system sizes take only their powers of two.
int32_t OneOfOr(int32_t value, std::initializer_list<int32_t> allowed, int32_t fallback) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end() ? value : fallback;
}

bool SettingsFolderExists(const char* folder) {
    struct stat info;
    return stat(ky::MapPath(folder).c_str(), &info) == 0;
}

} // namespace

std::string CGameSettings::GetIniPath() const {
    return ky::JoinPath(m_settingsFolder, kSettingsFile);
}

// Goes through the options, then the player name, then the folders. An empty name ends the read
// early: the options are filled by then, but the folders are still empty strings.
void CGameSettings::Read() {
    for (int option = 0; option < kOptionCount; ++option)
        m_values[option] = ReadSettingRow(*this, kSettingRows[option]);
    // Has to follow the loop, whose clamp lets values between the sizes through: 40000 lies within
    // 32768..131072 but is not listed, so it becomes 32768.
    m_values[kSecondarySize] = OneOfOr(m_values[kSecondarySize], {32768, 65536, 131072}, 32768);
    m_values[kMixAhead] = OneOfOr(m_values[kMixAhead], {8, 16, 32, 64}, 8);
    m_values[kFragmentSize] = OneOfOr(m_values[kFragmentSize], {8, 16, 32, 64}, 8);
    m_defPlayer = ReadSettingValue(*this, kSectionSettings, "DefPlayer", kSettingNameBuffer);
    if (m_defPlayer.empty()) {
        m_valid = false;
        return;
    }
    const std::string program = GetProgramFolder().c_str();
    for (int folder = 0; folder < kFolderCount; ++folder) {
        const std::string value =
            ReadSettingValue(*this, kSectionInstallation, kFolderRows[folder].key, kSettingValueBuffer);
        // The fallback is appended without a separator, so the program folder has to end in one:
        // "/game/" and "Scens" give "/game/Scens".
        m_folders[folder] = value.empty() || strcasecmp(value.c_str(), "Installed") == 0
                                ? program + kFolderRows[folder].fallback
                                : value;
        if (m_folders[folder].empty()) m_valid = false;
    }
}

// Compares with the stored value, not the file: an option missing there stays missing when set to
// the fallback it was read as.
void CGameSettings::SetChanged(Option option, int32_t value) {
    if (m_values[option] != value) SetAlways(option, value);
}

// Stores the value as passed; the row's bounds apply only when the file is read.
void CGameSettings::SetAlways(Option option, int32_t value) {
    m_values[option] = value;
    WriteIntSetting(*this, kSettingRows[option].key, value, kSettingRows[option].section);
}

void CGameSettings::SetFxVolume(int32_t value) {
    SetAlways(kFxVolume, value);
    // Written directly, since SetAlways would also change m_values and make GetSoundFx return true
    // at once.
    WriteIntSetting(*this, kSettingRows[kSoundFx].key, 1, kSettingRows[kSoundFx].section);
}

void CGameSettings::SetMusicVolume(int32_t value) {
    SetAlways(kMusicVolume, value);
    WriteIntSetting(*this, kSettingRows[kMusic].key, 1, kSettingRows[kMusic].section);
}

void CGameSettings::SetScrollSpeed(uint32_t value) {
    // A negative argument converts to a large unsigned number, -1 to 4294967295, so one test
    // covers both ends.
    if (value <= 100) SetChanged(kScrollSpeed, static_cast<int32_t>(value));
}

void CGameSettings::SetBattleSpeed(int32_t value) {
    if (value >= 1 && value <= 4) SetChanged(kBattleSpeed, value);
}

void CGameSettings::SetDefPlayer(const char* name) {
    // The null test comes first because the later ones read the text. An empty name would make the
    // next read of the file invalid.
    if (!name || !*name || std::char_traits<char>::length(name) >= 16 || m_defPlayer == name) return;
    m_defPlayer = name;
    WriteStringSetting(*this, "DefPlayer", name, kSectionSettings);
}

// Never returns null, so callers test IsValid. A named folder that does not exist skips Read,
// which leaves the options at 0 and not at their fallbacks.
std::unique_ptr<CGameSettings> ReadGameSettings(const char* folder) {
    std::unique_ptr<CGameSettings> settings(new CGameSettings());
    if (folder) {
        settings->m_settingsFolder = folder;
        if (!SettingsFolderExists(folder)) settings->m_valid = false;
    } else {
        settings->m_settingsFolder = GetProgramFolder().c_str();
    }
    if (settings->m_valid) settings->Read();
    return settings;
}

// A bool from a setter arrives here as 1 or 0, so its text is exactly what the switch rows accept.
bool WriteIntSetting(const CGameSettings& settings, const char* key, int32_t value, const char* section) {
    return WriteStringSetting(settings, key, std::to_string(value).c_str(), section);
}

bool WriteStringSetting(const CGameSettings& settings, const char* key, const char* text,
                        const char* section) {
    return ky::WriteProfileString(section, key, text, settings.GetIniPath().c_str());
}
