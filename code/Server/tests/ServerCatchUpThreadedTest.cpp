// The whole scenario for an entering player: the large scenario comes as refreshes that each fit the
// message size, in the order of the batches the client builds its copy in, and the copy then equals
// the model.
#include "Protocol/CRefreshInfo.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/ScenIdTypes.h"
#include "ServerTestKit.h"

#include <algorithm>
#include <set>
#include <vector>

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

    // The large scenario's plot events fire at the first turn and erase objects; the count below is
    // the catch-up's, so they stay off.
    ServerNoEvents noEvents;
    ServerRig rig;
    ASSERT_TRUE(rig.Start(new CNorServerBuilderFull(path.c_str(), ServerTestOptions(GameDir()))));
    rig.WithLogic([&](CNorServerLogic& logic) { logic.SetEventEvaluator(&noEvents); });
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));

    int modelObjects = 0;
    rig.WithLogic([&](CNorServerLogic& logic) { modelObjects = logic.GetObjectMap()->GetObjectCount(); });
    // The records the server adds to a scenario that lacks them.
    EXPECT_GE(modelObjects, objects);

    // After the new scenario, the catch-up: a run of refreshes, each within the limit, their objects
    // in batch order, every object once. Chains run while the computer players are made send their
    // own refreshes before it, and the first turn's follow it, so the catch-up is found as the run
    // of consecutive refreshes, objects in batch order and none twice, that brings every object.
    struct Message {
        bool refresh = false;
        size_t size = 0;
        std::vector<CNorvastID> ids;
    };
    std::vector<Message> after;
    bool inScenario = false;
    for (const CScriptedClient::Received& r : host.GetReceived()) {
        if (r.className == CNewScenarioMsg::kWireName) inScenario = true;
        if (!inScenario || r.className == CNewScenarioMsg::kWireName) continue;
        Message m;
        m.size = r.frame.size();
        m.refresh = r.className == CRefreshInfo::kWireName;
        if (m.refresh) {
            CRefreshInfo refresh;
            CStreamBits stream(r.frame.data(), int32_t(r.frame.size()), false);
            ASSERT_TRUE(StreamNetMsg(refresh, stream));
            const CScenarioObjectTable& table = refresh.GetMap()->GetTable();
            for (const CScenarioObjectTable::Node* node = table.First(); node; node = table.Next(node))
                m.ids.push_back(node->id);
        }
        after.push_back(std::move(m));
    }
    int refreshes = 0;
    int objectsSeen = 0;
    for (size_t start = 0; start < after.size() && objectsSeen != modelObjects; ++start) {
        std::set<CNorvastID> seen;
        int lastBatch = 0;
        refreshes = objectsSeen = 0;
        for (size_t i = start; i < after.size() && after[i].refresh; ++i) {
            bool fits = true;
            int first = 99;
            int last = -1;
            for (const CNorvastID& id : after[i].ids) {
                fits = fits && seen.count(id) == 0;
                first = std::min(first, CatchUpBatch(id.GetType()));
                last = std::max(last, CatchUpBatch(id.GetType()));
            }
            if (!fits || (last >= 0 && first < lastBatch)) break;
            EXPECT_LE(after[i].size, size_t(kNetMsgMaxSize));
            seen.insert(after[i].ids.begin(), after[i].ids.end());
            objectsSeen += int(after[i].ids.size());
            if (last >= 0) lastBatch = last;
            ++refreshes;
        }
    }
    EXPECT_GE(refreshes, 8);
    EXPECT_EQ(objectsSeen, modelObjects);
    rig.WithLogic([](CNorServerLogic& logic) { logic.SendRefresh(); });
    ASSERT_TRUE(host.PumpUntilClass("CRefreshInfo", host.GetReceived().size()));
    EXPECT_EQ(ObjectRecordSet(*host.GetCopy()), rig.ModelRecords());
}

} // namespace
