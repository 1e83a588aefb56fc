#pragma once
// The summary block of a save file (2701 bytes after the file's fixed header): what the load menus
// and the catalogue show without loading the scenario, the random generator's state and the length
// of the server's data that follows the header. Every field lives at its fixed offset, little-endian;
// texts are zero-terminated within their field. The block is zero until filled.
#include "KyBase/KyRandom.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"

#include <cstdint>

class CNorvastID;
class CScenarioInfo;
class INorvastObjectMap;

// One player as the summary shows it.
struct SaveSummaryPlayer {
    b_s name;
    int32_t race = 0; // the numeric value of the race category
    int32_t lord = 0; // the numeric value of the lord category
    int32_t face = 0;
};

class SaveSummary {
public:
    static constexpr int32_t kSize = 2701;

    static constexpr int32_t kDescription = 0;
    static constexpr int32_t kDescriptionSize = 256;
    static constexpr int32_t kCreator = 256;
    static constexpr int32_t kCreatorSize = 21;
    static constexpr int32_t kSourceM = 277;
    static constexpr int32_t kName = 278;
    static constexpr int32_t kNameSize = 256;
    static constexpr int32_t kMapSize = 534;
    static constexpr int32_t kGameDifficulty = 538;
    static constexpr int32_t kCurrentTurn = 542;    // int16
    static constexpr int32_t kPlayerPosition = 544; // int16
    static constexpr int32_t kCampaign = 546;       // ten characters and a zero
    static constexpr int32_t kCampaignSize = 11;
    static constexpr int32_t kRaceCount = 557;
    static constexpr int32_t kRaces = 561;
    static constexpr int32_t kMaxRaces = 13;
    static constexpr int32_t kSuggestedLevel = 613;
    static constexpr int32_t kPlayers = 617;
    static constexpr int32_t kPlayerSize = 269;
    static constexpr int32_t kMaxPlayers = 4;
    // Inside a player entry.
    static constexpr int32_t kPlayerUsed = 0;
    static constexpr int32_t kPlayerName = 1;
    static constexpr int32_t kPlayerNameSize = 256;
    static constexpr int32_t kPlayerRace = 257;
    static constexpr int32_t kPlayerLord = 261;
    static constexpr int32_t kPlayerFace = 265;
    static constexpr int32_t kRandomPosition = 1693;
    static constexpr int32_t kRandomWords = 1697; // 250 int32
    static constexpr int32_t kServerDataLength = 2697;

    SaveSummary() { Clear(); }

    uint8_t* Data() { return m_bytes; }
    const uint8_t* Data() const { return m_bytes; }
    void Clear();

    // Raw fields at an offset of the block; reads and writes outside the block do nothing and read 0.
    int32_t GetInt(int32_t offset) const;
    void SetInt(int32_t offset, int32_t value);
    int16_t GetShort(int32_t offset) const;
    void SetShort(int32_t offset, int16_t value);
    // The text of a field of `size` bytes: up to its first zero, at most size - 1 characters.
    b_s GetText(int32_t offset, int32_t size) const;
    // Cut to size - 1 characters and zero-filled to the end of the field.
    void SetText(int32_t offset, int32_t size, const char* text);

    b_s GetDescription() const { return GetText(kDescription, kDescriptionSize); }
    b_s GetCreator() const { return GetText(kCreator, kCreatorSize); }
    bool GetSourceM() const { return m_bytes[kSourceM] != 0; }
    b_s GetName() const { return GetText(kName, kNameSize); }
    int32_t GetMapSize() const { return GetInt(kMapSize); }
    int32_t GetGameDifficulty() const { return GetInt(kGameDifficulty); }
    int16_t GetCurrentTurn() const { return GetShort(kCurrentTurn); }
    int16_t GetPlayerPosition() const { return GetShort(kPlayerPosition); }
    b_s GetCampaign() const { return GetText(kCampaign, kCampaignSize); }
    int32_t GetRaceCount() const { return GetInt(kRaceCount); }
    // Race 0..12; 0 outside.
    int32_t GetRace(int32_t index) const;
    int32_t GetSuggestedLevel() const { return GetInt(kSuggestedLevel); }
    // Player entry 0..3: false when unused or outside.
    bool GetPlayer(int32_t index, SaveSummaryPlayer& player) const;
    int32_t GetServerDataLength() const { return GetInt(kServerDataLength); }
    void SetServerDataLength(int32_t length) { SetInt(kServerDataLength, length); }

private:
    uint8_t m_bytes[kSize];
};

// Fills a cleared block: the scenario information's texts and values (DIFFGAME as the game
// difficulty), player position 0, the campaign identifier's own text, up to 13 races, up to four
// player entries in the order given, the random generator's state and the server data's length.
void FillSaveSummary(SaveSummary& block, const CScenarioInfo& info,
                     const KyVector<SaveSummaryPlayer>& players, int32_t serverDataLength);
// The same from a scenario: its information and, in the player entries, the players named in
// `players` (the saving player first), at most four: name, race category, lord category and face.
// False without a scenario information (the block is then only cleared, with the server data's
// length) and when a named identifier is no player (it is left out; the entries stay contiguous).
bool FillSaveSummary(SaveSummary& block, const INorvastObjectMap& map, const KyVector<CNorvastID>& players,
                     int32_t serverDataLength);
// Gives R250 the state the block holds and the modulo generator the state the file's header holds
// (ReadScenarioFileHeader, CNorStreamEnvFile::GetSavedModuloState), so a loaded game draws the
// numbers of the one that was saved. False, leaving both generators as they were, for a state R250
// refuses (all words zero); the modulo generator takes every state.
bool RestoreRandomState(const SaveSummary& block, const RandomModuloState& moduloState);
