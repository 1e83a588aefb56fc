// The logic's move to the next scenario of a campaign (see CNorServerLogic::GoToNextScenario).
#include "Campaign/CQuestList.h"
#include "KyBase/KyVector.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "Server/CNorServerLogic.h"
#include "Server/CarryOverRecord.h"
#include "Server/ServerPlayerEntry.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

bool CNorServerLogic::GoToNextScenario(const CNextScenarioMsg& request, const CNorvastID& player) {
    CNorvastScenarioMap* map = GetObjectMap();
    const ServerPlayerEntry* seat = FindEntryByPlayer(player);
    if (!map || !seat) return false;
    m_winnerRecord.reset();
    // Without a next scenario nothing is touched: the load could not but fail.
    const std::string package = m_campaign->GetPackagePath();
    const CNorvastID campaign = GetCampaignId();
    const CNorvastID scenario = map->GetId();
    const CNorvastID nextScenario =
        package.empty() ? m_campaign->NextScenario(campaign, scenario) : CNorvastID();
    if (package.empty() ? nextScenario.IsEmpty() : !m_campaign->HasNextQuest()) {
        LogLine("The campaign has no next scenario");
        return false;
    }
    // The leader goes without his equipment: what he wears goes into his stack's inventory, from
    // where the items named go along.
    const bool leader = !request.leader.IsEmpty() && request.leader != kRequestNoId;
    // Held open until the load answers: a load that fails gives the leader his equipment back.
    map->BeginBatch();
    if (leader) {
        if (const CNorStack* stack = CarryStackHolding(*map, request.leader)) {
            const CNorvastID stackId = stack->GetId();
            for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
                if (const CNorStack* now = GetStack(map, stackId); now && !now->GetSlot(slot).IsEmpty())
                    VisitorUnEquipItem(stackId, slot, map, kVisitorApply);
        }
    }
    KyVector<CNorvastID> items;
    for (const CNorvastID& item : request.objects)
        items.push_back(item);
    CarryOverRecord record;
    record.Capture(*map, player, leader ? request.leader : CNorvastID(), items);
    const ServerPlayerEntry kept = *seat;
    const LDifficultyLevel difficulty = GetGameDifficulty();

    bool loaded = false;
    if (!package.empty()) {
        // The next quest goes through a file of the save folder, gone once it is loaded.
        const int32_t next = m_campaign->GetQuestIndex() + 1;
        std::error_code ec;
        std::filesystem::create_directories(GetSaveFolder(), ec);
        std::string temp = GetSaveFolder() + "/K2_XXXXXX";
        const int handle = mkstemp(temp.data());
        if (handle >= 0) {
            close(handle);
            loaded = ExtractQuest(next, package, temp) &&
                     LoadGame(temp.c_str(), campaign, true, m_campaign->UsesRandomSetting());
            std::remove(temp.c_str());
        }
        if (loaded) m_campaign->SetQuestIndex(next);
    } else {
        loaded = LoadScenarioFromDb(nextScenario, campaign, true);
    }
    if (!loaded) {
        // A failed load puts the finished scenario's map back, where the batch is still open.
        if (GetObjectMap() == map) map->RollBackBatch();
        LogLine("The campaign's next scenario does not load");
        return false;
    }
    // Nothing of the finished scenario's end goes on into the new one.
    m_scenarioOver = false;
    m_endState = 0;
    m_delayedEnd = false;
    m_exportWaiting.clear();
    m_keptInteraction.reset();
    m_keptPlain.reset();
    m_aiQueue.clear();
    m_currentPlayer = -1;
    m_startedFresh = true;
    map = GetObjectMap();
    // Taking the seat of a fresh scenario gives the player a new description: the carried one is
    // given again after it.
    const std::string description = record.GetDescription();
    record.Apply(*map);
    VisitorInfoDifficulty(difficulty, map, kVisitorApply);
    AssignRace(kept.netId, kept.race);
    SetPlayerInfo(kept.netId, kept.face, kept.lord, kept.name.c_str());
    TakeSeat(kept.netId);
    if (const ServerPlayerEntry* entry = FindEntryByNetId(kept.netId))
        VisitorPlayerChangeDescription(entry->player, description.c_str(), map, kVisitorApply);
    FixTurnOrder(kept.netId);
    PlayerEntersGame(kept.netId, true);
    return true;
}
