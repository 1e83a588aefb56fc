/*
 * Small helpers for saving and loading that depend only on their arguments. One turns a requested
 * name into a file path, one checks a summary block before its texts and numbers are used, and one
 * computes the turn position to store.
 */
#include "Server/ServerSaveGame.h"

#include "KyBase/KyRandom.h"
#include "ScenLib/SaveSummary.h"

#include <cstring>

std::string SaveFilePath(const std::string& folder, const std::string& name) {
    // A name from the network may carry a zero; the text ends there.
    const std::string text = name.substr(0, name.find('\0'));
    // The folder part is cut before the extension, otherwise the dot in "v1.2/game" would be taken
    // for one. With folder "saves", "old/game.1.bak" gives "saves/game.1.sg".
    const size_t slash = text.find_last_of("/\\");
    std::string base = slash == std::string::npos ? text : text.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.erase(dot);
    // A name such as ".sg" or "old/" has nothing left by now, so callers must expect an empty
    // path.
    if (base.empty()) return std::string();
    return (folder.empty() ? std::string(".") : folder) + "/" + base + ".sg";
}

namespace {

// Searches only within the field, so a text without a terminating zero is never read beyond it.
bool SaveTextEnds(const SaveSummary& block, int32_t offset, int32_t size) {
    return std::memchr(block.Data() + offset, 0, static_cast<size_t>(size)) != nullptr;
}

} // namespace

// Stops at the first fault and leaves `why` untouched when the block passes.
bool CheckSaveSummary(const SaveSummary& block, std::string& why) {
    struct Field {
        int32_t offset;
        int32_t size;
        const char* name;
    };
    const Field texts[] = {{SaveSummary::kDescription, SaveSummary::kDescriptionSize, "description"},
                           {SaveSummary::kCreator, SaveSummary::kCreatorSize, "creator"},
                           {SaveSummary::kName, SaveSummary::kNameSize, "name"},
                           {SaveSummary::kCampaign, SaveSummary::kCampaignSize, "campaign"}};
    for (const Field& field : texts)
        if (!SaveTextEnds(block, field.offset, field.size)) {
            why = std::string("the ") + field.name + " has no end";
            return false;
        }
    for (int32_t i = 0; i < SaveSummary::kMaxPlayers; ++i) {
        // Records lie one after another at a fixed size. The name is checked only in used records;
        // an unused one may hold anything.
        const int32_t at = SaveSummary::kPlayers + SaveSummary::kPlayerSize * i;
        if (block.Data()[at + SaveSummary::kPlayerUsed] != 0 &&
            !SaveTextEnds(block, at + SaveSummary::kPlayerName, SaveSummary::kPlayerNameSize)) {
            why = "the name of player record " + std::to_string(i) + " has no end";
            return false;
        }
    }
    const int32_t races = block.GetRaceCount();
    if (races < 0 || races > SaveSummary::kMaxRaces) {
        why = "the race count " + std::to_string(races) + " is outside 0.." +
              std::to_string(SaveSummary::kMaxRaces);
        return false;
    }
    const int32_t position = block.GetInt(SaveSummary::kRandomPosition);
    // The upper bound is exclusive: with 250 words, 249 passes and 250 is refused.
    if (position < 0 || position >= kR250Words) {
        why = "the random position " + std::to_string(position) + " is outside 0.." +
              std::to_string(kR250Words - 1);
        return false;
    }
    return true;
}

// Index 2 with offset 3 and 4 seats gives 5 % 4 = 1. The seat test comes first because a remainder
// by zero is undefined.
int16_t SaveTurnPosition(int32_t currentIndex, int32_t loadedOffset, int32_t seats) {
    if (seats <= 0) return 0;
    return static_cast<int16_t>((currentIndex + loadedOffset) % seats);
}
