/*
 * Sets up and records the state of the sample scenario for rule tests. Banks and buildings are
 * changed through the visitors in apply mode, while the scenario information is replaced as a
 * whole object. A snapshot joins the saved file with the map's recorded changes and next ids, so
 * two of them compare equal only if all these parts agree. The setters report failure through
 * fatal assertions, which end the setter but not the test that called it.
 */
#include "GrowthFixture.h"

#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/PlayerVisitors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace growthtest {

MapSnapshot TakeSnapshot(CNorvastScenarioMap& map, const kytest::TestWorld& world) {
    MapSnapshot snapshot;
    std::string error;
    // The same path is written on each call; the bytes are read back at once, so an earlier
    // snapshot is not affected.
    const std::string path = world.GameDir() + "/Snapshot.sg";
    EXPECT_TRUE(WriteScenarioFile(map, path, error)) << error;
    std::ifstream file(path, std::ios::binary);
    snapshot.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    EXPECT_FALSE(snapshot.bytes.empty());
    snapshot.added.assign(map.GetAddedSet().begin(), map.GetAddedSet().end());
    snapshot.changed.assign(map.GetChangedSet().begin(), map.GetChangedSet().end());
    snapshot.erased.assign(map.GetErasedSet().begin(), map.GetErasedSet().end());
    // Catches an id that was used up even when no object remains to show it.
    for (int type = 0; type < CNorvastID::kTypeCount; ++type)
        snapshot.nextIds.push_back(map.GetNextId(type));
    return snapshot;
}

void ChangeScenarioInfo(CNorvastScenarioMap& map, const std::function<void(CScenarioInfoData&)>& change) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    ASSERT_NE(info, nullptr);
    const CNorvastID id = info->GetId();
    // The id and data are copied before the erase, since the new object is built from them under
    // the same id.
    CScenarioInfoData data = info->GetData();
    change(data);
    ASSERT_TRUE(map.EraseObject(id));
    ASSERT_TRUE(map.InsertObject(new CScenarioInfo(id, data)));
}

CNorvastID PlayerOfRace(const INorvastObjectMap& map, const LRaceCategory& race) {
    const CNorPlayer* player = FindPlayerByRace(race, &map);
    return player ? player->GetId() : CNorvastID();
}

void SetBank(CNorvastScenarioMap& map, const CNorvastID& player, const char* amount) {
    ASSERT_TRUE(VisitorChangePlayerBank(player, CCurrency(amount), &map, kVisitorApply)) << amount;
}

void SetBuildings(CNorvastScenarioMap& map, const CNorvastID& player,
                  const std::vector<const char*>& buildings) {
    const CPlayerBuildings* owned = GetPlayerBuildings(&map, player);
    ASSERT_NE(owned, nullptr);
    // Copied first, because the loop deletes from the list being read.
    const std::vector<CNorvastID> old(owned->Begin(), owned->End());
    for (const CNorvastID& building : old)
        ASSERT_TRUE(VisitorPlayerDelCapitalBuilding(player, building, &map, kVisitorApply));
    for (const char* building : buildings)
        ASSERT_TRUE(
            VisitorPlayerAddCapitalBuilding(player, kytest::Id(building), 0, true, &map, kVisitorApply))
            << building;
}

} // namespace growthtest
