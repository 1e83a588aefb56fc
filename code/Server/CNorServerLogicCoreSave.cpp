// The logic's save of the running game (see CNorServerLogicCore::SaveGame).
#include "KyBase/CKyStream.h"
#include "KyBase/KyVector.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CNorServerLogicCore.h"
#include "Server/ServerSaveGame.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

// An explicitly set folder wins. Without one, the path is built from the game folder, and an empty
// game folder counts as the working directory, giving "./SaveGame".
std::string CNorServerLogicCore::GetSaveFolder() const {
    if (!m_saveFolder.empty()) return m_saveFolder;
    return (m_gameFolder.empty() ? std::string(".") : m_gameFolder) + "/SaveGame";
}

bool CNorServerLogicCore::WriteSaveFile(const std::string& path, uint32_t requester) {
    // Before a scenario is loaded there is no object map, so there is nothing to write.
    if (!m_objects) return false;
    // The records: the requester's player first, then the other humans in game, in map order.
    std::vector<CNorvastID> players;
    for (iterator_omap it(m_objects.get(), kIdTypePlayer); !it.IsEnd(); it.Next()) {
        const ServerPlayerEntry* entry = FindEntryByPlayer(*it.GetId());
        // Players without a table entry, or whose entry is not in game, get no record.
        if (!entry || !entry->inGame) continue;
        if (entry->netId == requester)
            players.insert(players.begin(), entry->player);
        else
            players.push_back(entry->player);
    }
    // Outside hot seat one record is kept. With seats A, B and C in game and C asking, the list is
    // C, A, B and shrinks to C.
    if (!m_hotSeat && players.size() > 1) players.resize(1);
    KyVector<CNorvastID> records;
    for (const CNorvastID& player : players)
        records.push_back(player);

    CStreamBits aiState;
    SaveSummary block;
    // The load fills its table in this order and hands each seat's computer player its part.
    FillSaveSummary(block, *m_objects, records, 0);
    // The first fill, with a state size of 0, serves only to give TableOrderOf a header to order
    // the seats by. A failure here returns before the file environment exists, so nothing has to
    // be removed.
    if (!WriteAiState(aiState, TableOrderOf(&block))) {
        LogLine("Saving the game failed: the computer players' state does not stream");
        return false;
    }
    // Filled again: the state above must not draw between the generator's copy and the file.
    FillSaveSummary(block, *m_objects, records, aiState.GetSize());
    block.SetShort(SaveSummary::kPlayerPosition,
                   SaveTurnPosition(CurrentPlayerIndex(), m_turnOffset, GetEntryCount()));
    CNorStreamEnvFile env(path.c_str(), m_objects->GetId(), block, &aiState);
    // A null error text and an empty one both mean that the environment opened cleanly.
    bool ok = !(env.GetErrors() && env.GetErrors()[0]);
    try {
        // Skipped when opening already failed. An exception thrown while streaming becomes a plain
        // failure, so the close and cleanup below still run.
        ok = ok && m_objects->StreamObjects(&env);
    } catch (const CNorScenException&) {
        ok = false;
    }
    std::string errors = env.GetErrors() ? env.GetErrors() : "";
    // Close stands first so that it runs even after a failure; the other way round, the short
    // circuit would skip it. A failing Close also fails the save.
    ok = env.Close() && ok;
    if (!ok) {
        // Close may have added a reason, so the text is read again; the copy taken before it
        // remains when there is none now.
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
    // The error is dropped because a folder that cannot be created shows up below, when no file
    // can be made in it.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    CCmdGameSavedMsg answer;
    answer.requestFlag = flag;
    const bool campaign = !campaignFile.empty();
    std::string path;
    std::string tempPath;
    if (campaign) {
        std::string pattern = folder + "/K2_XXXXXX";
        // mkstemp replaces the six X characters in place and creates the file. Only the unique
        // name is needed, so the handle is closed at once; on failure tempPath stays empty and the
        // save is refused below.
        const int handle = mkstemp(pattern.data());
        if (handle >= 0) {
            close(handle);
            tempPath = pattern;
        }
        // The campaign save's own path, reported whether or not it is written.
        const std::string named = SaveFilePath(folder, name);
        // Swaps a three-character ending for the campaign one: "Foo.sg" loses ".sg" and becomes
        // "Foo.csg".
        if (!named.empty()) path = named.substr(0, named.size() - 3) + ".csg";
    } else {
        path = SaveFilePath(folder, name);
    }
    bool ok = false;
    // The checks run before any game data is written. In the campaign branch the package is built
    // only after the temporary save has succeeded.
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
    // Reached from every branch, including the refusals, since the temporary file exists as soon
    // as mkstemp succeeds.
    if (!tempPath.empty()) {
        std::remove(tempPath.c_str());
        std::remove((tempPath + ".tmp").c_str());
    }
    answer.succeeded = ok;
    answer.path = path;
    SendToPlayers(answer);
    return true;
}
