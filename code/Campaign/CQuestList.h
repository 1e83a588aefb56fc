#pragma once
// The quests of a campaign package as the menus and the server see them, read from each quest's
// file header; a list of them written back as a new package; one quest copied out into a file.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCampaignFile;

struct CQuestEntry {
    // Where the quest's bytes are: a member of the package at the source path, or a plain file.
    static constexpr int32_t kInPackage = 0;
    static constexpr int32_t kPlainFile = 1;

    std::string name;
    std::string description;
    std::string memberName;
    std::string sourcePath;
    int32_t mapSize = 0;
    std::vector<LRaceCategory> races;
    LRaceCategory playerRace;
    int32_t difficulty = 0;
    int32_t turn = 0;
    int32_t sourceKind = kInPackage;
    CNorvastID scenarioId;
};

// What a written package's header takes from its campaign.
struct CCampaignDescription {
    CNorvastID race;
    std::string name;
    std::string description;
    std::string author;
    int32_t level = 0;
};

// Fills the entry's name, description, map size, scenario id, difficulty, turn, races and player
// race from the header of the scenario file or saved game at `path`, or of the `size` bytes a
// descriptor stands at. False, the entry unchanged, when the header does not read or holds more
// than 13 races. Race values the race table lacks become the empty race.
bool ReadQuestEntryFromFile(CQuestEntry& entry, const std::string& path);
bool ReadQuestEntry(CQuestEntry& entry, int handle, uint64_t size);

class CQuestList {
public:
    // Empties the list and fills it with the quests of the package at `path`, in play order: an
    // entry of the package per quest whose header reads (the others are left out). The open package,
    // or null (the list empty) when it does not open or a quest's member is missing.
    std::unique_ptr<CCampaignFile> Load(const std::string& path);
    void Add(const CQuestEntry& entry) { m_entries.push_back(entry); }

    // Writes the list as a new package at `target`: built in a "K2_" temporary file of the target's
    // folder and moved over the target only once complete. False, the target untouched and no
    // temporary file left, when a quest's bytes cannot be had or a write fails. Entries of package
    // kind take their bytes from the package of the first such entry.
    bool SaveAs(uint8_t saveFlag, const CCampaignDescription& campaign, const std::string& target) const;

    size_t Size() const { return m_entries.size(); }
    const CQuestEntry& operator[](size_t index) const { return m_entries[index]; }
    const std::vector<CQuestEntry>& Entries() const { return m_entries; }

private:
    std::vector<CQuestEntry> m_entries;
};

// Copies quest `position` of the package at `package` into the file `destination`. False when the
// package does not open, the position is outside its quest list or the bytes do not copy whole (a
// destination already made stays).
bool ExtractQuest(int32_t position, const std::string& package, const std::string& destination);
