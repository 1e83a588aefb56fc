/*
 * Writes and reads a block of fixed size that sums up a saved game: scenario texts, races, players
 * and the state of the random generator. Numbers are stored in little-endian order at fixed
 * offsets, so the block does not depend on the byte order of the machine. One FillSaveSummary
 * collects the player entries from the object map and passes them to the other, which clears the
 * block and writes the fields. RestoreRandomState later feeds the stored position and words back
 * to the generator.
 */
#include "ScenLib/SaveSummary.h"

#include "GlobalData/CNorvastID.h"
#include "KyBase/KyRandom.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CScenarioInfo.h"

#include <algorithm>
#include <cstring>

void SaveSummary::Clear() {
    std::memset(m_bytes, 0, sizeof m_bytes);
}

// The last offset that fits is kSize - 4. Anything outside answers 0, which a caller cannot tell
// from a stored 0.
int32_t SaveSummary::GetInt(int32_t offset) const {
    if (offset < 0 || offset > kSize - 4) return 0;
    return static_cast<int32_t>(ky::GetLe32(m_bytes + offset));
}

// A write that does not fit is dropped without notice.
void SaveSummary::SetInt(int32_t offset, int32_t value) {
    if (offset >= 0 && offset <= kSize - 4) ky::PutLe32(m_bytes + offset, static_cast<uint32_t>(value));
}

int16_t SaveSummary::GetShort(int32_t offset) const {
    if (offset < 0 || offset > kSize - 2) return 0;
    return static_cast<int16_t>(ky::GetLe16(m_bytes + offset));
}

void SaveSummary::SetShort(int32_t offset, int16_t value) {
    if (offset >= 0 && offset <= kSize - 2) ky::PutLe16(m_bytes + offset, static_cast<uint16_t>(value));
}

// Reads at most size - 1 characters, so a field of 16 bytes yields up to 15 even when it holds no
// terminator. Comparing with kSize - size avoids the overflow that offset + size could run into.
b_s SaveSummary::GetText(int32_t offset, int32_t size) const {
    if (offset < 0 || size < 1 || offset > kSize - size) return b_s();
    const char* text = reinterpret_cast<const char*>(m_bytes + offset);
    return b_s(text, strnlen(text, static_cast<size_t>(size - 1)));
}

// A text of 20 characters in a field of 16 bytes keeps its first 15 and a closing zero. A null
// text empties the field.
void SaveSummary::SetText(int32_t offset, int32_t size, const char* text) {
    if (offset < 0 || size < 1 || offset > kSize - size) return;
    const size_t length = text ? strnlen(text, static_cast<size_t>(size - 1)) : 0;
    // The whole field is zeroed before copying, which supplies the terminator and removes the tail
    // of a longer earlier text.
    std::memset(m_bytes + offset, 0, static_cast<size_t>(size));
    if (length) std::memcpy(m_bytes + offset, text, length);
}

// Each race takes four bytes, so index 2 is read at kRaces + 8. An index out of range answers 0.
int32_t SaveSummary::GetRace(int32_t index) const {
    return index >= 0 && index < kMaxRaces ? GetInt(kRaces + 4 * index) : 0;
}

bool SaveSummary::GetPlayer(int32_t index, SaveSummaryPlayer& player) const {
    if (index < 0 || index >= kMaxPlayers) return false;
    const int32_t at = kPlayers + kPlayerSize * index;
    // The used byte alone decides whether the slot counts; for an unused slot the output is left
    // as it was.
    if (m_bytes[at + kPlayerUsed] == 0) return false;
    player.name = GetText(at + kPlayerName, kPlayerNameSize);
    player.race = GetInt(at + kPlayerRace);
    player.lord = GetInt(at + kPlayerLord);
    player.face = GetInt(at + kPlayerFace);
    return true;
}

void FillSaveSummary(SaveSummary& block, const CScenarioInfo& info,
                     const KyVector<SaveSummaryPlayer>& players, int32_t serverDataLength) {
    // Clearing first is what marks the unfilled player slots as unused, because only the filled
    // ones get their used byte set below.
    block.Clear();
    block.SetText(SaveSummary::kDescription, SaveSummary::kDescriptionSize, info.GetDescription().c_str());
    block.SetText(SaveSummary::kCreator, SaveSummary::kCreatorSize, info.GetCreator().c_str());
    block.Data()[SaveSummary::kSourceM] = info.GetSourceM() ? 1 : 0;
    block.SetText(SaveSummary::kName, SaveSummary::kNameSize, info.GetName().c_str());
    block.SetInt(SaveSummary::kMapSize, info.GetMapSize());
    block.SetInt(SaveSummary::kGameDifficulty, info.GetGameDifficulty().GetValue());
    block.SetShort(SaveSummary::kCurrentTurn, static_cast<int16_t>(info.GetCurrentTurn().Get()));
    block.SetShort(SaveSummary::kPlayerPosition, 0);
    char campaign[CNorvastID::kTextSize];
    block.SetText(SaveSummary::kCampaign, SaveSummary::kCampaignSize,
                  info.GetCampaignId().ToString(campaign));

    KyVector<LRaceCategory> races;
    info.GetRaces(races);
    // The limited count is also the one stored, so it matches the number of race slots written.
    const int32_t raceCount = std::min<int32_t>(static_cast<int32_t>(races.size()), SaveSummary::kMaxRaces);
    block.SetInt(SaveSummary::kRaceCount, raceCount);
    for (int32_t i = 0; i < raceCount; ++i)
        block.SetInt(SaveSummary::kRaces + 4 * i, races[static_cast<size_t>(i)].GetValue());
    block.SetInt(SaveSummary::kSuggestedLevel, info.GetSuggestedLevel());

    // Players beyond the last slot are left out. No count is stored for them; a reader goes by the
    // used bytes.
    const int32_t playerCount =
        std::min<int32_t>(static_cast<int32_t>(players.size()), SaveSummary::kMaxPlayers);
    for (int32_t i = 0; i < playerCount; ++i) {
        const SaveSummaryPlayer& player = players[static_cast<size_t>(i)];
        const int32_t at = SaveSummary::kPlayers + SaveSummary::kPlayerSize * i;
        block.Data()[at + SaveSummary::kPlayerUsed] = 1;
        block.SetText(at + SaveSummary::kPlayerName, SaveSummary::kPlayerNameSize, player.name.c_str());
        block.SetInt(at + SaveSummary::kPlayerRace, player.race);
        block.SetInt(at + SaveSummary::kPlayerLord, player.lord);
        block.SetInt(at + SaveSummary::kPlayerFace, player.face);
    }

    // The state is taken at this moment, so numbers drawn after the call are not reflected in the
    // block.
    uint32_t position = 0;
    uint32_t words[kR250Words] = {};
    GetRandomState(&position, words);
    block.SetInt(SaveSummary::kRandomPosition, static_cast<int32_t>(position));
    for (int32_t i = 0; i < kR250Words; ++i)
        block.SetInt(SaveSummary::kRandomWords + 4 * i, static_cast<int32_t>(words[i]));
    block.SetServerDataLength(serverDataLength);
}

bool FillSaveSummary(SaveSummary& block, const INorvastObjectMap& map, const KyVector<CNorvastID>& players,
                     int32_t serverDataLength) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    // Without scenario information the block holds zeros and the server data length, nothing else.
    if (!info) {
        block.Clear();
        block.SetServerDataLength(serverDataLength);
        return false;
    }
    bool allFound = true;
    KyVector<SaveSummaryPlayer> entries;
    for (const CNorvastID& id : players) {
        // The limit is tested before the lookup, so identifiers after the last slot are never
        // looked up and cannot turn the result to false.
        if (entries.size() == static_cast<size_t>(SaveSummary::kMaxPlayers)) break;
        const CNorPlayer* player = GetPlayer(&map, id);
        // A missing player takes no slot and the rest move up: of three identifiers with the
        // second unknown, the first and third fill slots 0 and 1, and the result is false.
        if (!player) {
            allFound = false;
            continue;
        }
        entries.push_back(SaveSummaryPlayer{player->GetName(), player->GetRaceCategory().GetValue(),
                                            player->GetLordCategory().GetValue(), player->GetFace()});
    }
    FillSaveSummary(block, *info, entries, serverDataLength);
    return allFound;
}

// Rebuilds the generator from the block; the casts reverse those made when filling and keep all 32
// bits. The modulo state comes from the caller, since the block is not filled with it.
bool RestoreRandomState(const SaveSummary& block, const RandomModuloState& moduloState) {
    uint32_t words[kR250Words];
    for (int32_t i = 0; i < kR250Words; ++i)
        words[i] = static_cast<uint32_t>(block.GetInt(SaveSummary::kRandomWords + 4 * i));
    // The modulo state is set only once position and words were accepted, so a refused block
    // leaves it unchanged.
    if (!SetRandomState(static_cast<uint32_t>(block.GetInt(SaveSummary::kRandomPosition)), words))
        return false;
    SetRandomModuloState(moduloState);
    return true;
}
