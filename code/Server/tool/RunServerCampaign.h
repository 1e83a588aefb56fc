/*
 * Runs a server and one scripted client in the same process over a loopback session and walks them
 * through one step of a campaign. Run keeps a fixed order: start the quest, ask for the save and
 * read the file back from disk, prepare the leader and items and end the scenario as won, then
 * send what goes on and look at the map that opens. Work on the server's logic goes through
 * RunAndWait, while the client sends a message and pumps until the answer's class arrives. Those
 * waits share the client's list of received frames, so the later ones start at a mark taken before
 * the request.
 */
#pragma once
// RunServer <game folder> --campaign: plays quest 3 of the sample campaign package
// ("Campaign/Sample.csg") headless, the scripted human alone, writes a campaign save of it and goes
// on to quest 4 with a leader and two items carried: what was saved, the members the save lists, the
// quest opened, and the leader and items found in the new capital (under 8 lines).
#include "Campaign/CCampaignFile.h"
#include "Campaign/CQuestList.h"
#include "KyBase/CKyStream.h"
#include "Network2/KyNetFactory.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "SampleData/SampleCampaign/SampleCampaign.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "Server/CNorServer.h"
#include "Server/CNorServerBuilderFull.h"
#include "Server/CNorServerLogic.h"
#include "Server/CScriptedClient.h"
#include "Server/ServerCampaignPlay.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace runcampaign {

// Counted from zero: 2 is the quest printed as 3, which is why the printed lines add 1.
constexpr int32_t kQuest = 2;
constexpr char kSaveName[] = "CampaignRun";
const char* const kCarriedItems[] = {"G000IG0005", "G000IG0001"};

inline std::string IdText(const CNorvastID& id) {
    return id.ToString().c_str();
}

// The item types in the fortification's inventory, in order.
inline std::string ItemTypes(const CNorvastScenarioMap& map, const CFortification& fortification) {
    std::string text;
    for (const CNorvastID& item : fortification.GetInventory().GetItems())
        if (const CNorItem* object = GetItem(&map, item))
            text += (text.empty() ? "" : ", ") + IdText(object->GetItemType());
    return text.empty() ? "-" : text;
}

// The campaign save's answer: whether it was written; false when none came.
inline bool SaveAnswered(CScriptedClient& client, size_t mark) {
    // `mark` is the length of the received list before the request went out, so an older answer is
    // not taken for this one. The first matching frame decides: one that does not decode counts as
    // not saved.
    if (!client.PumpUntilClass("CCmdGameSavedMsg", mark)) return false;
    for (size_t i = mark; i < client.GetReceived().size(); ++i) {
        const CScriptedClient::Received& r = client.GetReceived()[i];
        if (r.className != CCmdGameSavedMsg::kWireName) continue;
        CCmdGameSavedMsg answer;
        CStreamBits stream(r.frame.data(), int32_t(r.frame.size()), false);
        return StreamNetMsg(answer, stream) && answer.succeeded;
    }
    return false;
}

// Returns 1 when the setup fails or the next quest does not start. A 0 says only that the run
// reached its end: a failed save is printed as "no" and the run goes on.
inline int Run(const std::string& game) {
    const std::string package = SampleCampaignPath(game);
    // Declared before the server, which is handed its address below, so it is destroyed after it.
    // The same holds for the session.
    ServerCampaignPlay play(package, kQuest, false);
    if (!play.Valid()) {
        std::printf("the sample campaign %s does not open\n", package.c_str());
        return 1;
    }
    std::printf("== campaign: %s/%s, quest %d of %d\n", kSampleCampaignFolder, kSampleCampaignFileName,
                kQuest + 1, play.GetQuestCount());
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    if (!CreateLoopbackService(service, nullptr) ||
        !service->CreateSession(session, kScriptedClientApplication, "RunServer", nullptr))
        return 1;
    // The quest is played from its package: copied out, then loaded as a new game.
    const std::string quest = game + "/SaveGame/CampaignQuest.sg";
    std::filesystem::create_directories(game + "/SaveGame");
    if (!ExtractQuest(kQuest, package, quest)) return 1;
    CNorServerBuilderFull::Options options;
    options.maxPlayers = 4;
    options.gameFolder = game;
    options.campaign = CNorvastID::FromString("C000CC0001");
    CNorServer server(session.get(), new CNorServerBuilderFull(quest.c_str(), options));
    const bool started = server.Start();
    // Removed before the result is checked, so a failed start leaves no extracted quest behind
    // either.
    std::remove(quest.c_str());
    if (!started) return 1;
    // The logic gets the campaign before the client joins, so it is in place when the scenario
    // starts.
    server.RunAndWait([&] { static_cast<CNorServerLogic*>(server.GetLogic())->SetCampaign(&play); });
    CScriptedClient host;
    CMenusReqRaceMsg human;
    human.race = LRaceCategory::L_HUMAN;
    CMenusReqStartGameMsg start;
    // The order counts: join, choose the race, then start. The chain stops at the first step that
    // fails.
    if (!host.Join(session.get(), "Ayla") || !host.Send(human) || !host.Send(start) ||
        !host.PumpUntilClass("CStartScenarioMsg"))
        return 1;

    CSaveGameMsg save;
    save.saveName = kSaveName;
    // The server reads a relative package path as one inside its game folder; this path is the
    // working folder's, so it goes whole.
    save.campaignPath = std::filesystem::absolute(package).string();
    save.campaignValue = kQuest;
    // Taken before the send, so that the answer lies at or after it however soon it arrives.
    size_t mark = host.GetReceived().size();
    const bool saved = host.Send(save) && SaveAnswered(host, mark);
    const std::string savePath = std::string("SaveGame/") + kSaveName + ".csg";
    std::printf("  campaign save %s written: %s\n", savePath.c_str(), saved ? "yes" : "no");
    // Opened from disk whatever the server answered. When it does not open, the line below shows
    // "-" for the members and -1 for the flag.
    std::unique_ptr<CCampaignFile> file = CCampaignFile::Open(game + "/" + savePath);
    std::string members;
    for (const std::string& name : file ? file->GetQuestNames() : std::vector<std::string>())
        members += (members.empty() ? "" : ", ") + name;
    std::printf("  members: %s (save flag %d)\n", members.empty() ? "-" : members.c_str(),
                file ? int(file->IsSave()) : -1);

    // The quest is won; the capital stack's leader, seasoned, and two items go on.
    CNextScenarioMsg next;
    // Stays false when the capital, its visiting stack or one of the changes is missing, and then
    // the run ends with 1 below. The lambda fills it and `next` by reference, so both are read
    // only after RunAndWait returns.
    bool ready = false;
    server.RunAndWait([&] {
        auto* logic = static_cast<CNorServerLogic*>(server.GetLogic());
        CNorvastScenarioMap* map = logic->GetObjectMap();
        const ServerPlayerEntry* entry = logic->FindHostEntry();
        const CFortification* capital = entry ? GetPlayerCapital(entry->player, map) : nullptr;
        const CNorStack* stack = capital ? GetStack(map, capital->GetVisitingStack()) : nullptr;
        if (!stack) return;
        // Kept as an id, not through the pointer: the stack is looked up again after an item is
        // created.
        const CNorvastID stackId = stack->GetId();
        next.leader = stack->GetLeader();
        ready = VisitorChangeUnitName(next.leader, "Veteran", map, kVisitorApply) &&
                VisitorChangeUnitXP(next.leader, 7, map, kVisitorApply) &&
                VisitorSetStackBattleNumber(stackId, 6, map, kVisitorApply);
        for (const char* type : kCarriedItems) {
            ready = ready && VisitorCreateItem(stackId, CNorvastID::FromString(type), map, kVisitorApply);
            // The item just created is taken to be the last in the stack's inventory, and its id,
            // not its type, is what `next` carries. A failed creation adds nothing and stops the
            // later ones.
            if (ready) next.objects.insert(GetStack(map, stackId)->GetInventory().GetItems().back());
        }
        map->ResetChanges();
        logic->ScenarioWon(entry->player);
        logic->CheckScenarioEnd();
    });
    std::printf("  carried: leader Veteran (XP 7, 6 battles), items %s, %s\n", kCarriedItems[0],
                kCarriedItems[1]);
    // A new mark is needed here: the first quest's CStartScenarioMsg is already in the list, and a
    // wait from an earlier point would be met by it at once.
    mark = host.GetReceived().size();
    if (!ready || !host.Send(next) || !host.PumpUntilClass("CStartScenarioMsg", mark)) return 1;
    server.RunAndWait([&] {
        auto* logic = static_cast<CNorServerLogic*>(server.GetLogic());
        // Logic and map are fetched anew, since pointers from the first quest must not be used
        // once the next one is loaded.
        CNorvastScenarioMap* map = logic->GetObjectMap();
        std::printf("  next quest opened: %s (quest %d of %d)\n", IdText(map->GetId()).c_str(),
                    play.GetQuestIndex() + 1, play.GetQuestCount());
        const ServerPlayerEntry* entry = logic->FindHostEntry();
        const CFortification* capital = entry ? GetPlayerCapital(entry->player, map) : nullptr;
        const CNorStack* stack = capital ? GetStack(map, capital->GetVisitingStack()) : nullptr;
        const CNorUnit* leader = stack ? GetUnit(map, stack->GetLeader()) : nullptr;
        // A leader carried over whole shows as Veteran with XP 7 and 6 battles, the values set
        // before the win.
        if (leader)
            std::printf("  capital stack leader: %s, XP %d, %d battles, full movement: %s\n",
                        leader->GetName(), leader->GetExperience(), stack->GetBattleCount(),
                        stack->GetMove() == stack->GetLeaderValue(map) ? "yes" : "no");
        else
            std::printf("  capital stack leader: none\n");
        // The items were created in the stack's inventory but are looked for in the capital's own,
        // so "-" here means that none arrived there or that no capital was found.
        std::printf("  capital items: %s\n", capital ? ItemTypes(*map, *capital).c_str() : "-");
    });
    host.Leave();
    server.Stop();
    return 0;
}

} // namespace runcampaign
