// The whole scenario for an entering player: the large scenario comes as refreshes that each fit the
// message size, in the order of the batches the client builds its copy in, and the copy then equals
// the model.
#include "Protocol/CRefreshInfo.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/ScenIdTypes.h"
#include "ServerTestKit.h"

#include <algorithm>
#include <set>

namespace {

using ServerCatchUp = ServerWorldSuite;

// The batch of an object's type: the map, the players' objects, the plan, the blocks, the stacks,
// the units, bags and items, then the rest.
int CatchUpBatch(int type) {
    const int batches[][5] = {
        {kIdTypeMap, -1, -1, -1, -1},
        {kIdTypePlayer, kIdTypeKnownSpells, kIdTypeFog, kIdTypePlayerBuildings, kIdTypeDiplomacy},
        {kIdTypePlan, -1, -1, -1, -1},
        {kIdTypeMapBlock, -1, -1, -1, -1},
        {kIdTypeStack, -1, -1, -1, -1},
        {kIdTypeUnit, -1, -1, -1, -1},
        {kIdTypeBag, kIdTypeItem, -1, -1, -1}};
    for (int b = 0; b < 7; ++b)
        for (int code : batches[b])
            if (code == type) return b;
    return 7;
}

TEST_F(ServerCatchUp, TheLargeScenarioArrivesInRefreshesWithinTheMessageSize) {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> large =
        CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent()).Build(error);
    ASSERT_NE(large, nullptr) << error;
    const std::string path = GameDir() + "/Exports/Large.sg";
    ASSERT_TRUE(WriteScenarioFile(*large, path, error)) << error;
    const int objects = large->GetObjectCount();
    EXPECT_GT(objects, 11000);
    large.reset();

    ServerRig rig;
    ASSERT_TRUE(rig.Start(new CNorServerBuilderFull(path.c_str(), ServerTestOptions(GameDir()))));
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));

    // After the new scenario: the refreshes, each within the limit, their objects in batch order,
    // every object once. The first turn's refreshes follow; the first of them repeats an object.
    int refreshes = 0;
    int objectsSeen = 0;
    int lastBatch = 0;
    bool inScenario = false;
    std::set<CNorvastID> seen;
    for (const CScriptedClient::Received& r : host.GetReceived()) {
        if (r.className == CNewScenarioMsg::kWireName) {
            inScenario = true;
            continue;
        }
        if (!inScenario) continue;
        if (r.className != CRefreshInfo::kWireName) break;
        EXPECT_LE(r.frame.size(), size_t(kNetMsgMaxSize));
        CRefreshInfo refresh;
        CStreamBits stream(r.frame.data(), int32_t(r.frame.size()), false);
        ASSERT_TRUE(StreamNetMsg(refresh, stream));
        int first = 99;
        int last = -1;
        const CScenarioObjectTable& table = refresh.GetMap()->GetTable();
        bool repeats = false;
        for (const CScenarioObjectTable::Node* node = table.First(); node; node = table.Next(node))
            repeats = repeats || seen.count(node->id) != 0;
        if (repeats) break;
        ++refreshes;
        for (const CScenarioObjectTable::Node* node = table.First(); node; node = table.Next(node)) {
            seen.insert(node->id);
            const int batch = CatchUpBatch(node->id.GetType());
            first = std::min(first, batch);
            last = std::max(last, batch);
            ++objectsSeen;
        }
        if (last < 0) continue;
        EXPECT_GE(first, lastBatch);
        lastBatch = last;
    }
    EXPECT_GE(refreshes, 8);
    int modelObjects = 0;
    rig.WithLogic([&](CNorServerLogic& logic) { modelObjects = logic.GetObjectMap()->GetObjectCount(); });
    // The records the server adds to a scenario that lacks them.
    EXPECT_GE(modelObjects, objects);
    EXPECT_EQ(objectsSeen, modelObjects);
    rig.WithLogic([](CNorServerLogic& logic) { logic.SendRefresh(); });
    ASSERT_TRUE(host.PumpUntilClass("CRefreshInfo", host.GetReceived().size()));
    EXPECT_EQ(ObjectRecordSet(*host.GetCopy()), rig.ModelRecords());
}

} // namespace
