// A custom campaign played on a loop-back session: the campaign save packs the running game as
// "K2CC_Current.sg" with the quests still to come, and loads and plays on; a save whose package or
// quest is not the campaign's saves nothing; the next quest opens with the carried leader, his
// stack's counts, the two items and the player's description.
#include "Campaign/CCampaignFile.h"
#include "Campaign/CQuestList.h"
#include "SampleData/SampleCampaign/SampleCampaign.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "Server/ServerCampaignPlay.h"
#include "ServerTestKit.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using kytest::Id;

// Fixture for campaign play over a scripted client. The rig runs the scenario S001SC0000 whatever
// index is played; only the ServerCampaignPlay handed to the logic says which quest of the package
// that stands for. The package is written once for the suite and shared, so a test that needs a
// different one works on a copy.
class ServerCampaign : public ServerWorldSuite {
protected:
    static void SetUpTestSuite() {
        ServerWorldSuite::SetUpTestSuite();
        if (!WorldLoaded()) return;
        std::string error;
        // A failed write is kept as text in s_loadError instead of being asserted at this point.
        if (!WriteSampleCampaign(GameDir(), error)) s_loadError = "the sample campaign: " + error;
    }
    void SetUp() override {
        // A fatal failure in the base set-up returns only from the base function; the macro makes
        // this one return too, before the folder is touched.
        ASSERT_NO_FATAL_FAILURE(ServerWorldSuite::SetUp());
        m_folder = GameDir() + "/SaveGame";
        std::filesystem::remove_all(m_folder);
        // The folder has to exist even when a test saves nothing: FolderFiles() iterates it, and a
        // directory iterator throws on a missing path.
        std::filesystem::create_directories(m_folder);
    }
    static std::string Package() { return SampleCampaignPath(GameDir()); }

    // The host alone on the human seat of quest 1 of the sample campaign, played at `index`.
    bool StartQuest(ServerRig& rig, CScriptedClient& host, ServerCampaignPlay& play) {
        // The logic keeps working on the caller's play object, as its quest index moves on with
        // the game. The tests therefore declare play before the rig, so that it is destroyed after
        // it. Campaign and save folder are set before the host joins, so they hold from the first
        // request on.
        if (!rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false))) return false;
        rig.WithLogic([&](CNorServerLogic& logic) {
            logic.SetCampaign(&play);
            logic.SetSaveFolder(m_folder);
        });
        CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
        CMenusReqStartGameMsg start;
        // The chain stops at the first step that fails. Join, race request and start request go in
        // this order, and the wait ends when the scenario has started.
        return rig.Join(host, "Ayla") && host.Send(human) && host.Send(start) &&
               host.PumpUntilClass("CStartScenarioMsg");
    }
    // Saves into the campaign and answers whether the save succeeded (none: no answer came).
    static int CampaignSave(CScriptedClient& host, const std::string& package, int32_t index) {
        // Returns 1 for a save that succeeded, 0 for one the server refused and -1 when no
        // readable answer came, so a refusal can be told from silence.
        CSaveGameMsg save;
        save.saveName = "Quest";
        save.campaignPath = package;
        save.campaignValue = index;
        // The mark is taken before sending, so that answers to earlier saves on the same client
        // are not read again. Without it a good save after a refused one would find the old
        // refusal first and return 0.
        const size_t mark = host.GetReceived().size();
        if (!host.Send(save) || !host.PumpUntilClass("CCmdGameSavedMsg", mark)) return -1;
        // Other messages may have come in between the mark and the answer, so the frames are
        // searched by class name. A frame of the right class that does not decode is passed over.
        for (size_t i = mark; i < host.GetReceived().size(); ++i) {
            const CScriptedClient::Received& r = host.GetReceived()[i];
            if (r.className != CCmdGameSavedMsg::kWireName) continue;
            CCmdGameSavedMsg answer;
            CStreamBits stream(r.frame.data(), int32_t(r.frame.size()), false);
            if (StreamNetMsg(answer, stream)) return answer.succeeded ? 1 : 0;
        }
        return -1;
    }
    // Bare file names, without the folder. Directory order is unspecified, so compare the result
    // only with an empty list or a single name, as the tests do, or sort it first.
    std::vector<std::string> FolderFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string m_folder;
};

TEST_F(ServerCampaign, ASaveAtIndexTwoPacksTheRunningGameAndTheQuestsAfterIt) {
    // Of the five quests 0 to 4, index 2 is being played. The save should hold the running game in
    // place of quest 2, then quests 3 and 4: three entries. The member names count from one, so
    // index 3 is Quest4.sg.
    ServerCampaignPlay play(Package(), 2, false);
    ASSERT_TRUE(play.Valid());
    ServerRig rig;
    CScriptedClient host;
    ASSERT_TRUE(StartQuest(rig, host, play));
    ASSERT_EQ(CampaignSave(host, Package(), 2), 1);
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"Quest.csg"}) << "a temporary file is left";

    const std::string saved = m_folder + "/Quest.csg";
    std::unique_ptr<CCampaignFile> file = CCampaignFile::Open(saved);
    ASSERT_TRUE(file);
    std::unique_ptr<CCampaignFile> campaign = CCampaignFile::Open(Package());
    ASSERT_TRUE(campaign);
    EXPECT_EQ(file->IsSave(), 1);
    EXPECT_EQ(file->GetQuestNames(), (std::vector<std::string>{"K2CC_Current.sg", "Quest4.sg", "Quest5.sg"}));
    EXPECT_EQ(file->GetName(), campaign->GetName());
    EXPECT_EQ(file->GetAuthor(), campaign->GetAuthor());
    EXPECT_EQ(file->GetLevel(), campaign->GetLevel());
    EXPECT_EQ(file->GetRaceId(), campaign->GetRaceId());
    CQuestList quests;
    ASSERT_TRUE(quests.Load(saved));
    ASSERT_EQ(quests.Size(), 3u);
    // The first entry has the id of the scenario the rig runs, which shows that the game was
    // packed from the server's state and not copied from the package's quest at index 2.
    EXPECT_EQ(quests[0].scenarioId, Id("S001SC0000"));
    EXPECT_EQ(quests[1].scenarioId, SampleQuestId(3));
    EXPECT_EQ(quests[2].scenarioId, SampleQuestId(4));

    // The running game comes out of the save and plays on: a new server loads it and the host's
    // turn begins.
    const std::string current = GameDir() + "/Current.sg";
    // Entry 0 of the save is K2CC_Current.sg. It is unpacked into the game folder, outside
    // m_folder.
    ASSERT_TRUE(ExtractQuest(0, saved, current));
    CNorServerBuilderFull::Options options = ServerTestOptions(GameDir(), true, false);
    // The extracted file is a game already in progress, so the builder gets its path and must not
    // treat it as a new game.
    options.newGame = false;
    ServerRig again;
    ASSERT_TRUE(again.Start(new CNorServerBuilderFull(current.c_str(), options)));
    CScriptedClient second;
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(again.Join(second, "Ayla") && second.Send(human) && second.Send(start));
    ASSERT_TRUE(second.PumpUntilClass("CStartScenarioMsg"));
    CNorvastID scenario;
    again.WithLogic([&](CNorServerLogic& logic) { scenario = logic.GetObjectMap()->GetId(); });
    EXPECT_EQ(scenario, Id("S001SC0000"));
}

TEST_F(ServerCampaign, ACampaignSaveOutsideTheCampaignSavesNothing) {
    ServerCampaignPlay play(Package(), 0, false);
    ServerRig rig;
    CScriptedClient host;
    ASSERT_TRUE(StartQuest(rig, host, play));
    // A full copy of the good package, so the first three cases are refused for where the file
    // lies and not for what it holds. Both paths with ".." lead to this same file.
    const std::string outside = GameDir() + "/Outside.csg";
    std::filesystem::copy_file(Package(), outside, std::filesystem::copy_options::overwrite_existing);
    struct Case {
        const char* what;
        std::string package;
        int32_t index;
    };
    // The package has quests 0 to 4, so 5 is the first index past the end and -1 the first before
    // the start.
    const std::vector<Case> cases = {
        {"a package outside the folders", outside, 0},
        {"a way out of the campaign folder", GameDir() + "/Campaign/../Outside.csg", 0},
        {"a relative way out", "Campaign/../Outside.csg", 0},
        {"an index past the quests", Package(), 5},
        {"a negative index", Package(), -1},
        {"a package that is missing", GameDir() + "/Campaign/None.csg", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly 0 is expected: the server has to answer a refused save, since silence would give
        // -1.
        EXPECT_EQ(CampaignSave(host, c.package, c.index), 0);
        EXPECT_TRUE(FolderFiles().empty()) << "a file is left in the save folder";
    }
    // The last quest saves alone.
    EXPECT_EQ(CampaignSave(host, "Campaign/" + std::string(kSampleCampaignFileName), 4), 1);
    EXPECT_EQ(CCampaignFile::Open(m_folder + "/Quest.csg")->GetQuestNames(),
              std::vector<std::string>{"K2CC_Current.sg"});
}

TEST_F(ServerCampaign, TheNextQuestOpensWithTheCarriedLeaderAndItems) {
    ServerCampaignPlay play(Package(), 0, false);
    ServerRig rig;
    CScriptedClient host;
    ASSERT_TRUE(StartQuest(rig, host, play));
    const CNorvastID upgrade = Id("G000UM0001");
    CNorvastID player, leader;
    std::vector<CNorvastID> itemTypes;
    KyVector<CNorvastID> modifiers;
    int32_t upgrades = 0;
    CNextScenarioMsg next;
    // An ASSERT inside the lambda returns only from the lambda. The test goes on after WithLogic,
    // so HasFatalFailure() is checked before the results are used.
    rig.WithLogic([&](CNorServerLogic& logic) {
        CNorvastScenarioMap* map = logic.GetObjectMap();
        player = logic.FindHostEntry()->player;
        const CFortification* capital = GetPlayerCapital(player, map);
        ASSERT_NE(capital, nullptr);
        const CNorvastID stack = capital->GetVisitingStack();
        leader = GetStack(map, stack)->GetLeader();
        CNorUnit* unit = GetUnit(map, leader);
        // What the equipment gives the leader stays with the equipment: the leader goes on without it.
        for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
            if (!GetStack(map, stack)->GetSlot(slot).IsEmpty()) {
                ASSERT_TRUE(VisitorUnEquipItem(stack, slot, map, kVisitorApply));
            }
        ASSERT_TRUE(unit->AddModifier(upgrade));
        // Collected after the equipment is off and the upgrade is on, so this list is what the
        // leader himself should carry into the next quest.
        ASSERT_TRUE(unit->CollectModifiers(modifiers));
        ASSERT_TRUE(VisitorChangeUnitName(leader, "Veteran", map, kVisitorApply));
        ASSERT_TRUE(VisitorChangeUnitXP(leader, 7, map, kVisitorApply));
        ASSERT_TRUE(VisitorSetStackBattleNumber(stack, 6, map, kVisitorApply));
        ASSERT_TRUE(VisitorLeaderUpgradeCount(stack, 2, map, kVisitorApply));
        // The count is read back instead of assuming 2, so the check also holds for a stack that
        // had upgrades before.
        upgrades = GetStack(map, stack)->GetUpgradeCount();
        ASSERT_TRUE(VisitorPlayerChangeDescription(player, "Lord of the west", map, kVisitorApply));
        for (const char* type : {"G000IG0005", "G000IG0001"}) {
            ASSERT_TRUE(VisitorCreateItem(stack, Id(type), map, kVisitorApply));
            // The new item is taken from the end of the stack's inventory. The request names it by
            // its id, while the check in the next quest goes by type and so does not depend on ids
            // staying the same.
            next.objects.insert(GetStack(map, stack)->GetInventory().GetItems().back());
            itemTypes.push_back(Id(type));
        }
        map->ResetChanges();
        // The win comes first and the end check second, so the scenario is already over when the
        // client asks for the next quest.
        logic.ScenarioWon(player);
        logic.CheckScenarioEnd();
    });
    ASSERT_FALSE(HasFatalFailure());
    next.leader = leader;
    // The client already holds a CStartScenarioMsg from the first quest; without the mark the wait
    // would end at once on that one.
    const size_t mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(next));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg", mark));

    rig.WithLogic([&](CNorServerLogic& logic) {
        // The next quest has its own map, so player, capital, stack and leader are looked up
        // afresh and no id from the first quest is used.
        CNorvastScenarioMap* map = logic.GetObjectMap();
        EXPECT_EQ(map->GetId(), SampleQuestId(1));
        EXPECT_EQ(play.GetQuestIndex(), 1);
        EXPECT_FALSE(logic.HasWinnerRecord());
        EXPECT_FALSE(logic.IsScenarioOver());
        // This host is the server's player entry and hides the scripted client of the same name.
        const ServerPlayerEntry* host = logic.FindHostEntry();
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(host->inGame);
        EXPECT_EQ(host->name, "Ayla");
        EXPECT_STREQ(GetPlayer(map, host->player)->GetDescription().c_str(), "Lord of the west");
        const CFortification* capital = GetPlayerCapital(host->player, map);
        ASSERT_NE(capital, nullptr);
        const CNorStack* stack = GetStack(map, capital->GetVisitingStack());
        ASSERT_NE(stack, nullptr);
        const CNorUnit* unit = GetUnit(map, stack->GetLeader());
        ASSERT_NE(unit, nullptr);
        EXPECT_STREQ(unit->GetName(), "Veteran");
        EXPECT_EQ(unit->GetExperience(), 7);
        KyVector<CNorvastID> carried;
        unit->CollectModifiers(carried);
        // Copied into std::vector for the comparison, which also demands the same order and no
        // extra modifiers.
        EXPECT_EQ(std::vector<CNorvastID>(carried.begin(), carried.end()),
                  std::vector<CNorvastID>(modifiers.begin(), modifiers.end()));
        EXPECT_EQ(stack->GetMove(), stack->GetLeaderValue(map));
        // Keeps the line above from passing with zero on both sides.
        EXPECT_GT(stack->GetMove(), 0);
        EXPECT_EQ(stack->GetBattleCount(), 6);
        EXPECT_EQ(stack->GetUpgradeCount(), upgrades);
        std::vector<CNorvastID> found;
        // The carried items are looked for in the capital's inventory, not the stack's. A count of
        // exactly 1 for each type catches an item that is lost as well as one that is doubled.
        for (const CNorvastID& item : capital->GetInventory().GetItems())
            found.push_back(GetItem(map, item)->GetItemType());
        for (const CNorvastID& type : itemTypes)
            EXPECT_EQ(std::count(found.begin(), found.end(), type), 1) << type.ToString().c_str();
    });
}

TEST_F(ServerCampaign, AfterTheLastQuestNothingLoadsAndNothingChanges) {
    // The application's campaign comes with the builder's options.
    CNorServerBuilderFull::Options options = ServerTestOptions(GameDir(), true, false);
    options.campaignPackage = Package();
    options.campaignIndex = 4;
    ServerRig rig;
    ASSERT_TRUE(rig.Start(new CNorServerBuilderFull(Id("S001SC0000"), options)));
    rig.WithLogic([&](CNorServerLogic& logic) { logic.SetSaveFolder(m_folder); });
    CScriptedClient host;
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(rig.Join(host, "Ayla") && host.Send(human) && host.Send(start) &&
                host.PumpUntilClass("CStartScenarioMsg"));
    CNextScenarioMsg next;
    rig.WithLogic([&](CNorServerLogic& logic) {
        const CNorvastID player = logic.FindHostEntry()->player;
        const CFortification* capital = GetPlayerCapital(player, logic.GetObjectMap());
        // The request names a real leader of the winner, so the only thing it lacks is a quest
        // after index 4.
        next.leader = GetStack(logic.GetObjectMap(), capital->GetVisitingStack())->GetLeader();
        logic.ScenarioWon(player);
        logic.CheckScenarioEnd();
    });
    // Taken after the win and before the request, so a difference could come only from handling
    // the request.
    const std::vector<std::string> before = rig.ModelRecords();
    // The version question is answered after the request: the request has been handled by then.
    CMenusReqVersionMsg marker;
    const size_t mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(next) && host.Send(marker) && host.PumpUntilClass("CGameVersionMsg", mark));
    EXPECT_EQ(rig.ModelRecords(), before);
    rig.WithLogic([&](CNorServerLogic& logic) {
        EXPECT_FALSE(logic.HasWinnerRecord());
        EXPECT_TRUE(logic.IsScenarioOver());
    });
    rig.WithLogic([&](CNorServerLogic& logic) {
        EXPECT_EQ(logic.GetCampaign().GetPackagePath(), Package());
        // The index stays on the last quest instead of moving to 5.
        EXPECT_EQ(logic.GetCampaign().GetQuestIndex(), 4);
    });
    EXPECT_TRUE(FolderFiles().empty()) << "a file is left in the save folder";
}

TEST_F(ServerCampaign, ANextQuestThatDoesNotLoadLeavesTheLeaderHisEquipment) {
    // A copy of the package whose second quest names a member it does not hold.
    const std::string broken = m_folder + "/Broken.csg";
    std::filesystem::copy_file(Package(), broken);
    {
        // The block ends the life of the opened file before the campaign is set up on the same
        // path.
        std::unique_ptr<CCampaignFile> file = CCampaignFile::Open(broken);
        ASSERT_NE(file, nullptr);
        std::vector<std::string> names = file->GetQuestNames();
        ASSERT_GE(names.size(), 2u);
        // Only the quest at index 1 is broken. Quest 0 is still played as usual, and the failure
        // comes when the game moves on to the next one.
        names[1] = "Missing.sg";
        ASSERT_TRUE(file->WriteOrder(names));
    }
    ServerCampaignPlay play(broken, 0, false);
    ServerRig rig;
    CScriptedClient host;
    ASSERT_TRUE(StartQuest(rig, host, play));
    CNextScenarioMsg next;
    CNorvastID stackId;
    std::vector<CNorvastID> slots;
    rig.WithLogic([&](CNorServerLogic& logic) {
        CNorvastScenarioMap* map = logic.GetObjectMap();
        const CNorvastID player = logic.FindHostEntry()->player;
        const CFortification* capital = GetPlayerCapital(player, map);
        ASSERT_NE(capital, nullptr);
        stackId = capital->GetVisitingStack();
        // Some piece of equipment on the leader, wherever one of the sample's items fits.
        for (const char* type : {"G000IG0005", "G000IG0001"}) {
            ASSERT_TRUE(VisitorCreateItem(stackId, Id(type), map, kVisitorApply));
            const CNorvastID item = GetStack(map, stackId)->GetInventory().GetItems().back();
            // Slots are tried in turn until one takes the item. A filled slot is skipped without a
            // try, and an item that fits nowhere stays in the inventory.
            for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
                if (GetStack(map, stackId)->GetSlot(slot).IsEmpty() &&
                    VisitorEquipItem(stackId, item, slot, map, kVisitorApply))
                    break;
        }
        // Empty slots are recorded too, so that the position in the list is the slot number for
        // the comparison at the end.
        for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
            slots.push_back(GetStack(map, stackId)->GetSlot(slot));
        next.leader = GetStack(map, stackId)->GetLeader();
        map->ResetChanges();
        logic.ScenarioWon(player);
        logic.CheckScenarioEnd();
    });
    ASSERT_FALSE(HasFatalFailure());
    // At least one piece must be worn; with every slot empty the later comparison would pass
    // without testing anything.
    ASSERT_TRUE(std::any_of(slots.begin(), slots.end(), [](const CNorvastID& id) { return !id.IsEmpty(); }));
    const std::vector<std::string> before = rig.ModelRecords();
    CMenusReqVersionMsg marker;
    const size_t mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(next) && host.Send(marker) && host.PumpUntilClass("CGameVersionMsg", mark));
    EXPECT_EQ(rig.ModelRecords(), before);
    rig.WithLogic([&](CNorServerLogic& logic) {
        const CNorStack* stack = GetStack(logic.GetObjectMap(), stackId);
        ASSERT_NE(stack, nullptr);
        for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
            EXPECT_EQ(stack->GetSlot(slot), slots[size_t(slot)]) << "slot " << slot;
        // The failed move must leave the campaign on quest 0, not on the quest it could not load.
        EXPECT_EQ(logic.GetCampaign().GetQuestIndex(), 0);
    });
}

} // namespace
