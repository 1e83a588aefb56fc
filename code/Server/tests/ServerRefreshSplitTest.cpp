// Objects that do not fit one refresh go out as several, each within the message size, in the order
// given; together they carry every object once.
#include "KyBase/CKyStream.h"
#include "Network2/CNetMsg.h"
#include "Protocol/CRefreshInfo.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "Server/ServerRefresh.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

namespace {

using ServerRefreshSplit = kytest::WorldSuite;

TEST_F(ServerRefreshSplit, ALargeSetIsCutIntoRefreshesWithinTheLimitInOrder) {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map =
        CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent()).Build(error);
    ASSERT_NE(map, nullptr) << error;
    std::vector<CNorvastID> ids;
    for (const CScenarioObjectTable::Node* node = map->GetTable().First(); node;
         node = map->GetTable().Next(node))
        ids.push_back(node->id);
    // An id the map lacks is left out.
    ids.insert(ids.begin() + 5, CNorvastID::FromString("S003KC9999"));
    // The whole does not fit one message.
    ASSERT_EQ(ServerRefreshFrameSize(*map, ids), 0u);

    std::vector<size_t> sizes;
    std::vector<CNorvastID> carried;
    size_t cursor = 0;
    ASSERT_TRUE(SendRefreshSplit(*map, ids, [&](CRefreshInfo& refresh) {
        CStreamBits stream;
        if (!FrameNetMsg(refresh, stream)) {
            ADD_FAILURE() << "does not frame: " << refresh.GetMap()->GetObjectCount();
            return false;
        }
        sizes.push_back(size_t(stream.GetSize()));
        // The refresh's own order is its map's; the cut keeps the order given, so each refresh holds
        // the next run of ids.
        std::vector<CNorvastID> run;
        for (; cursor < ids.size() && run.size() < size_t(refresh.GetMap()->GetObjectCount()); ++cursor)
            if (map->FindObject(ids[cursor])) run.push_back(ids[cursor]);
        for (const CNorvastID& id : run)
            if (!refresh.HasObject(id)) {
                ADD_FAILURE() << "not in order";
                return false;
            }
        carried.insert(carried.end(), run.begin(), run.end());
        return true;
    }));
    EXPECT_GE(sizes.size(), 2u);
    for (size_t size : sizes)
        EXPECT_LE(size, size_t(kNetMsgMaxSize));
    ids.erase(ids.begin() + 5);
    EXPECT_EQ(carried, ids);

    // Nothing to carry: one empty refresh all the same.
    int sent = 0;
    ASSERT_TRUE(SendRefreshSplit(*map, std::vector<CNorvastID>{}, [&](CRefreshInfo& refresh) {
        ++sent;
        return refresh.GetMap()->GetObjectCount() == 0;
    }));
    EXPECT_EQ(sent, 1);
}

} // namespace
