// A player's economy request on a loop-back session: building in the capital pays for the building
// and adds it.
#include "GlobalData/CCurrency.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "Rules/CityRules.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/PlayerVisitors.h"
#include "ServerTestKit.h"

namespace {

class ServerEconomyRequests : public ServerWorldSuite {};

TEST_F(ServerEconomyRequests, ABuildingIsPaidForAndAdded) {
    ServerRig rig;
    CScriptedClient host;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(rig.Join(host, "Ayla") && host.Send(human) && host.Send(start) &&
                host.PumpUntilClass("CStartScenarioMsg"));
    CNorvastID player, building;
    CCurrency bank;
    rig.WithLogic([&](CNorServerLogic& logic) {
        CNorvastScenarioMap* map = logic.GetObjectMap();
        player = logic.FindHostEntry()->player;
        ASSERT_TRUE(VisitorChangePlayerBank(player, CCurrency("G5000:R5000:Y5000:E5000:W5000"), map,
                                            kVisitorApply));
        KyVector<CNorvastID> buildable;
        ASSERT_TRUE(CollectBuildableBuildings(map, buildable, player));
        for (const CNorvastID& id : buildable)
            if (CheckCapitalBuild(map, player, id, false) == 0) {
                building = id;
                break;
            }
        ASSERT_FALSE(building.IsEmpty()) << "no building the human may build";
        bank = GetPlayer(map, player)->GetBank();
        map->ResetChanges();
    });
    ASSERT_FALSE(HasFatalFailure());
    CCityBuildMsg build;
    build.buildingType = building;
    // The version question is answered after the request: it has been handled by then.
    CMenusReqVersionMsg marker;
    const size_t mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(build) && host.Send(marker) && host.PumpUntilClass("CGameVersionMsg", mark));
    rig.WithLogic([&](CNorServerLogic& logic) {
        CNorvastScenarioMap* map = logic.GetObjectMap();
        const CPlayerBuildings* buildings = GetPlayerBuildings(map, player);
        ASSERT_NE(buildings, nullptr);
        EXPECT_NE(buildings->Find(building), buildings->End());
        // Paid for: every part of the bank is at most what it was, and some part is less.
        const CCurrency now = GetPlayer(map, player)->GetBank();
        EXPECT_TRUE(now.IsLess(bank)) << "nothing was paid";
        EXPECT_FALSE(bank.IsLess(now)) << "something was gained";
    });
}

} // namespace
