#include "Server/ServerSaveGame.h"

#include "KyBase/CKyStream.h"
#include "KyBase/KyRandom.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CNorServerLogicCore.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

std::string SaveFilePath(const std::string& folder, const std::string& name) {
    // A name from the network may carry a zero; the text ends there.
    const std::string text = name.substr(0, name.find('\0'));
    const size_t slash = text.find_last_of("/\\");
    std::string base = slash == std::string::npos ? text : text.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.erase(dot);
    if (base.empty()) return std::string();
    return (folder.empty() ? std::string(".") : folder) + "/" + base + ".sg";
}

namespace {

bool SaveTextEnds(const SaveSummary& block, int32_t offset, int32_t size) {
    return std::memchr(block.Data() + offset, 0, static_cast<size_t>(size)) != nullptr;
}

} // namespace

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
    if (position < 0 || position >= kR250Words) {
        why = "the random position " + std::to_string(position) + " is outside 0.." +
              std::to_string(kR250Words - 1);
        return false;
    }
    return true;
}

int16_t SaveTurnPosition(int32_t currentIndex, int32_t loadedOffset, int32_t seats) {
    if (seats <= 0) return 0;
    return static_cast<int16_t>((currentIndex + loadedOffset) % seats);
}

// ---- the logic's save ------------------------------------------------------------------------

std::string CNorServerLogicCore::GetSaveFolder() const {
    if (!m_saveFolder.empty()) return m_saveFolder;
    return (m_gameFolder.empty() ? std::string(".") : m_gameFolder) + "/SaveGame";
}

bool CNorServerLogicCore::WriteSaveFile(const std::string& path, uint32_t requester) {
    if (!m_objects) return false;
    // The records: the requester's player first, then the other humans in game, in map order.
    std::vector<CNorvastID> players;
    for (iterator_omap it(m_objects.get(), kIdTypePlayer); !it.IsEnd(); it.Next()) {
        const ServerPlayerEntry* entry = FindEntryByPlayer(*it.GetId());
        if (!entry || !entry->inGame) continue;
        if (entry->netId == requester)
            players.insert(players.begin(), entry->player);
        else
            players.push_back(entry->player);
    }
    if (!m_hotSeat && players.size() > 1) players.resize(1);
    KyVector<CNorvastID> records;
    for (const CNorvastID& player : players)
        records.push_back(player);

    CStreamBits aiState;
    SaveSummary block;
    // The load fills its table in this order and hands each seat's computer player its part.
    FillSaveSummary(block, *m_objects, records, 0);
    if (!WriteAiState(aiState, TableOrderOf(&block))) {
        LogLine("Saving the game failed: the computer players' state does not stream");
        return false;
    }
    // Filled again: the state above must not draw between the generator's copy and the file.
    FillSaveSummary(block, *m_objects, records, aiState.GetSize());
    block.SetShort(SaveSummary::kPlayerPosition,
                   SaveTurnPosition(CurrentPlayerIndex(), m_turnOffset, GetEntryCount()));
    CNorStreamEnvFile env(path.c_str(), m_objects->GetId(), block, &aiState);
    bool ok = !(env.GetErrors() && env.GetErrors()[0]);
    try {
        ok = ok && m_objects->StreamObjects(&env);
    } catch (const CNorScenException&) {
        ok = false;
    }
    std::string errors = env.GetErrors() ? env.GetErrors() : "";
    ok = env.Close() && ok;
    if (!ok) {
        if (env.GetErrors()) errors = env.GetErrors();
        LogLine("Saving the game to '" + path + "' failed: " + errors);
        // The environment writes beside the file; what a failure left there goes.
        std::remove((path + ".tmp").c_str());
    }
    return ok;
}

bool CNorServerLogicCore::SaveGame(const std::string& name, uint8_t flag, const std::string& campaignFile,
                                   int32_t campaignIndex, uint32_t requester) {
    if (!m_hotSeat && requester != m_reference) return false;
    const std::string folder = GetSaveFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    CCmdGameSavedMsg answer;
    answer.requestFlag = flag;
    const bool campaign = !campaignFile.empty();
    std::string path;
    std::string tempPath;
    if (campaign) {
        std::string pattern = folder + "/K2_XXXXXX";
        const int handle = mkstemp(pattern.data());
        if (handle >= 0) {
            close(handle);
            tempPath = pattern;
        }
        // The campaign save's own path, reported whether or not it is written.
        const std::string named = SaveFilePath(folder, name);
        if (!named.empty()) path = named.substr(0, named.size() - 3) + ".csg";
    } else {
        path = SaveFilePath(folder, name);
    }
    bool ok = false;
    if (HasOpenBattle())
        LogLine("Saving the game refused: a battle waits for a choice");
    else if (path.empty() || (campaign && tempPath.empty()))
        LogLine("Saving the game refused: the name '" + name + "' names no file");
    else if (campaign)
        ok = WriteSaveFile(tempPath, requester) &&
             WriteCampaignSave(std::filesystem::path(path).stem().string(), tempPath, campaignFile,
                               campaignIndex);
    else
        ok = WriteSaveFile(path, requester);
    if (!tempPath.empty()) {
        std::remove(tempPath.c_str());
        std::remove((tempPath + ".tmp").c_str());
    }
    answer.succeeded = ok;
    answer.path = path;
    SendToPlayers(answer);
    return true;
}
