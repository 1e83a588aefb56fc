#pragma once
// The program's configuration, read once at start from "Kelvorn.ini" in the settings folder:
// display and sound switches, game options, volumes and speeds, the default player name and the
// data folders. A setter stores the changed option and writes it into the file at once. Reads
// that find no usable value take the option's default; only a missing default player name (or a
// settings folder that does not exist) makes the settings invalid.
#include <cstdint>
#include <memory>
#include <string>

class CGameSettings {
public:
    // The options of the settings file, in the order they are read.
    enum Option {
        kDisplayMode,
        kIntro,
        kSoundFx,
        kMusic,
        kDisplayErrors,
        kRandom,
        kIncludeCampaign,
        kQuendrelDatabase,
        kUseD3D,
        kRefreshRate,
        kBonusPoolBlocks,
        kBattleAnim,
        kConfirmEOT,
        kAutoSave,
        kSmoothScroll,
        kPlayAIIsoAnim,
        kStackSmoothScroll,
        kAnimatedIso,
        kLowEndVideoCard,
        kHighAlpha,
        kIsoHighlight,
        kDefaultPathBattle,
        kPauseAudioRgnForAI,
        kIsoBirds,
        kInversedPalMap,
        kDisplayPathTurn,
        kQueueCommands,
        kStickyEncy,
        kFxVolume,
        kMusicVolume,
        kAcknoledgements,
        kPlayerSpeed,
        kOpponentSpeed,
        kAudioRegions,
        kScrollSpeed,
        kBattleSpeed,
        kEventPopupDelay,
        kSecondarySize,
        kMixAhead,
        kFragmentSize,
        kOptionCount
    };
    // The data folders of section "Installation", in the order they are read.
    enum Folder {
        kInterfFolder,
        kImgsFolder,
        kScenariosFolder,
        kGlobalsFolder,
        kVideoFolder,
        kSoundsFolder,
        kMusicFolder,
        kCustomMusicFolder,
        kSoundsPopupFolder,
        kMusicPopupFolder,
        kCampaignFolder,
        kImgDataFolder,
        kExportsFolder,
        kSavegameFolder,
        kBriefingFolder,
        kScenDataFolder,
        kFolderCount
    };

    bool IsValid() const { return m_valid; }
    // The settings file's path.
    std::string GetIniPath() const;
    const std::string& GetSettingsFolder() const { return m_settingsFolder; }

    bool GetDisplayMode() const { return Flag(kDisplayMode); }
    bool GetIntro() const { return Flag(kIntro); }
    bool GetSoundFx() const { return Flag(kSoundFx); }
    bool GetMusic() const { return Flag(kMusic); }
    bool GetDisplayErrors() const { return Flag(kDisplayErrors); }
    bool GetRandom() const { return Flag(kRandom); }
    bool GetIncludeCampaign() const { return Flag(kIncludeCampaign); }
    bool GetQuendrelDatabase() const { return Flag(kQuendrelDatabase); }
    bool GetUseD3D() const { return Flag(kUseD3D); }
    int32_t GetRefreshRate() const { return m_values[kRefreshRate]; }
    int32_t GetBonusPoolBlocks() const { return m_values[kBonusPoolBlocks]; }
    bool GetBattleAnim() const { return Flag(kBattleAnim); }
    bool GetConfirmEOT() const { return Flag(kConfirmEOT); }
    bool GetAutoSave() const { return Flag(kAutoSave); }
    bool GetSmoothScroll() const { return Flag(kSmoothScroll); }
    bool GetPlayAIIsoAnim() const { return Flag(kPlayAIIsoAnim); }
    bool GetStackSmoothScroll() const { return Flag(kStackSmoothScroll); }
    bool GetAnimatedIso() const { return Flag(kAnimatedIso); }
    bool GetLowEndVideoCard() const { return Flag(kLowEndVideoCard); }
    bool GetHighAlpha() const { return Flag(kHighAlpha); }
    bool GetIsoHighlight() const { return Flag(kIsoHighlight); }
    bool GetDefaultPathBattle() const { return Flag(kDefaultPathBattle); }
    bool GetPauseAudioRgnForAI() const { return Flag(kPauseAudioRgnForAI); }
    bool GetIsoBirds() const { return Flag(kIsoBirds); }
    bool GetInversedPalMap() const { return Flag(kInversedPalMap); }
    bool GetDisplayPathTurn() const { return Flag(kDisplayPathTurn); }
    bool GetQueueCommands() const { return Flag(kQueueCommands); }
    bool GetStickyEncy() const { return Flag(kStickyEncy); }
    int32_t GetFxVolume() const { return m_values[kFxVolume]; }
    int32_t GetMusicVolume() const { return m_values[kMusicVolume]; }
    int32_t GetAcknoledgements() const { return m_values[kAcknoledgements]; }
    int32_t GetPlayerSpeed() const { return m_values[kPlayerSpeed]; }
    int32_t GetOpponentSpeed() const { return m_values[kOpponentSpeed]; }
    int32_t GetAudioRegions() const { return m_values[kAudioRegions]; }
    int32_t GetScrollSpeed() const { return m_values[kScrollSpeed]; }
    int32_t GetBattleSpeed() const { return m_values[kBattleSpeed]; }
    int32_t GetEventPopupDelay() const { return m_values[kEventPopupDelay]; }
    int32_t GetSecondarySize() const { return m_values[kSecondarySize]; }
    int32_t GetMixAhead() const { return m_values[kMixAhead]; }
    int32_t GetFragmentSize() const { return m_values[kFragmentSize]; }
    const char* GetDefPlayer() const { return m_defPlayer.c_str(); }
    // An option by its number, for tables of options.
    int32_t GetOption(Option option) const { return m_values[option]; }

    // Never null.
    const char* GetFolder(Folder folder) const { return m_folders[folder].c_str(); }
    const char* GetInterfFolder() const { return GetFolder(kInterfFolder); }
    const char* GetImgsFolder() const { return GetFolder(kImgsFolder); }
    const char* GetScenariosFolder() const { return GetFolder(kScenariosFolder); }
    const char* GetGlobalsFolder() const { return GetFolder(kGlobalsFolder); }
    const char* GetVideoFolder() const { return GetFolder(kVideoFolder); }
    const char* GetSoundsFolder() const { return GetFolder(kSoundsFolder); }
    const char* GetMusicFolder() const { return GetFolder(kMusicFolder); }
    const char* GetCustomMusicFolder() const { return GetFolder(kCustomMusicFolder); }
    const char* GetSoundsPopupFolder() const { return GetFolder(kSoundsPopupFolder); }
    const char* GetMusicPopupFolder() const { return GetFolder(kMusicPopupFolder); }
    const char* GetCampaignFolder() const { return GetFolder(kCampaignFolder); }
    const char* GetImgDataFolder() const { return GetFolder(kImgDataFolder); }
    const char* GetExportsFolder() const { return GetFolder(kExportsFolder); }
    const char* GetSavegameFolder() const { return GetFolder(kSavegameFolder); }
    const char* GetBriefingFolder() const { return GetFolder(kBriefingFolder); }
    const char* GetScenDataFolder() const { return GetFolder(kScenDataFolder); }

    // Store and write only a changed value.
    void SetBattleAnim(bool on) { SetChanged(kBattleAnim, on); }
    void SetAutoSave(bool on) { SetChanged(kAutoSave, on); }
    void SetSmoothScroll(bool on) { SetChanged(kSmoothScroll, on); }
    void SetStackSmoothScroll(bool on) { SetChanged(kStackSmoothScroll, on); }
    void SetPlayAIIsoAnim(bool on) { SetChanged(kPlayAIIsoAnim, on); }
    void SetAnimatedIso(bool on) { SetChanged(kAnimatedIso, on); }
    void SetLowEndVideoCard(bool on) { SetChanged(kLowEndVideoCard, on); }
    void SetHighAlpha(bool on) { SetChanged(kHighAlpha, on); }
    void SetIsoHighlight(bool on) { SetChanged(kIsoHighlight, on); }
    void SetDefaultPathBattle(bool on) { SetChanged(kDefaultPathBattle, on); }
    void SetIsoBirds(bool on) { SetChanged(kIsoBirds, on); }
    void SetInversedPalMap(bool on) { SetChanged(kInversedPalMap, on); }
    void SetAudioRegions(int32_t value) { SetChanged(kAudioRegions, value); }
    // Always store and write.
    void SetConfirmEOT(bool on) { SetAlways(kConfirmEOT, on); }
    void SetAcknoledgements(int32_t value) { SetAlways(kAcknoledgements, value); }
    void SetPlayerSpeed(int32_t value) { SetAlways(kPlayerSpeed, value); }
    void SetOpponentSpeed(int32_t value) { SetAlways(kOpponentSpeed, value); }
    // Store and write the volume, then write the switch (SoundFx or Music) on in the file; the
    // stored switch stays as read until the next start.
    void SetFxVolume(int32_t value);
    void SetMusicVolume(int32_t value);
    // Ignored above 100 or when unchanged.
    void SetScrollSpeed(uint32_t value);
    // Ignored outside 1..4 or when unchanged.
    void SetBattleSpeed(int32_t value);
    // Ignored for null, empty, 16 characters or longer, or the stored name.
    void SetDefPlayer(const char* name);

private:
    friend std::unique_ptr<CGameSettings> ReadGameSettings(const char* folder);
    CGameSettings() = default;

    bool Flag(Option option) const { return m_values[option] != 0; }
    void SetChanged(Option option, int32_t value);
    void SetAlways(Option option, int32_t value);
    void Read();

    bool m_valid = true;
    std::string m_settingsFolder;
    int32_t m_values[kOptionCount] = {};
    std::string m_defPlayer;
    std::string m_folders[kFolderCount];
};

// New settings read from "Kelvorn.ini" in `folder` (the program folder when null); check IsValid.
std::unique_ptr<CGameSettings> ReadGameSettings(const char* folder);

// Write one value into the settings file; false when the file could not be written.
bool WriteIntSetting(const CGameSettings& settings, const char* key, int32_t value, const char* section);
bool WriteStringSetting(const CGameSettings& settings, const char* key, const char* text,
                        const char* section);
