/*
 * Checks the capital's building store: adding and finding per race, the order and names of layers,
 * the comparison with the game's building types, and the single shared store. Apart from the last
 * test, each works on local stores, so nothing is left behind in the shared one. The expected
 * types come from the loaded game data, which the fixture's base class has to provide.
 */
#include "CityLib/CCityData.h"
#include "CityLib/tests/CityTestFixture.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"

#include <gtest/gtest.h>

namespace {

class CityDataTest : public citytest::CityWorldTest {
protected:
    // Every building type of the game data, spread over the four races in turn.
    static std::vector<CNorvastID> BuildingTypes() {
        std::vector<CNorvastID> ids;
        for (const auto& pair : *GlobalDataGet()->GetBuildings())
            ids.push_back(pair.first);
        return ids;
    }
    static void AddAll(CCityData& store, const std::vector<CNorvastID>& ids) {
        const LRaceCategory* races[] = {&LRaceCategory::L_HUMAN, &LRaceCategory::L_HERETIC,
                                        &LRaceCategory::L_DWARF, &LRaceCategory::L_UNDEAD};
        // Ids 0, 4, 8 and so on go to L_HUMAN, 1, 5, 9 to L_HERETIC; Validate pools the lists, so
        // the split does not affect its answer.
        for (size_t i = 0; i < ids.size(); ++i)
            store.Add(*races[i % 4], ids[i]);
    }
};

TEST_F(CityDataTest, AddKeepsEveryBuildingAndFindAnswersTheFirst) {
    CCityData store;
    // Add does not look the id up in the game data, so it need not be a real building type.
    const CNorvastID id("G000BB0001");
    CCityBuilding* first = store.Add(LRaceCategory::L_HUMAN, id);
    CCityBuilding* second = store.Add(LRaceCategory::L_HUMAN, id);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->GetReplaced().IsEmpty());
    EXPECT_EQ(store.Find(LRaceCategory::L_HUMAN, id), first);
    EXPECT_EQ(store.Find(LRaceCategory::L_DWARF, id), nullptr);
    // The null entry shows that GetBuildings empties the list before filling it.
    std::vector<CCityBuilding*> list{nullptr};
    store.GetBuildings(LRaceCategory::L_HUMAN, list);
    EXPECT_EQ(list, (std::vector<CCityBuilding*>{first, second}));
    // Only the four playable races have lists.
    EXPECT_EQ(store.Add(LRaceCategory::L_NEUTRAL, id), nullptr);
    EXPECT_EQ(store.Find(LRaceCategory::L_NEUTRAL, id), nullptr);
    // The list still holds two buildings here, so an empty result proves it is cleared even for a
    // race without a list.
    store.GetBuildings(LRaceCategory::L_NEUTRAL, list);
    EXPECT_TRUE(list.empty());

    // Layers keep their order, and a name keeps 15 characters.
    auto* layer = new CCityLayer;
    EXPECT_EQ(layer->GetPosition(), CKyPoint(-1, -1));
    EXPECT_EQ(layer->GetLayer(), -1);
    EXPECT_EQ(layer->GetDelay(), -1);
    // The name has 16 characters; the 16-byte field needs one for the terminator, so the last R is
    // dropped.
    layer->SetName("SIXTEENCHARACTER");
    EXPECT_STREQ(layer->GetName(), "SIXTEENCHARACTE");
    // The building owns the layer from here on, so the test does not delete it.
    EXPECT_TRUE(first->AddLayer(layer));
    EXPECT_TRUE(first->AddLayer(new CCityLayer));
    std::vector<CCityLayer*> layers;
    first->GetLayers(layers);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0], layer);
}

TEST_F(CityDataTest, ValidateComparesTheStoredBuildingsWithTheBuildingTypes) {
    const std::vector<CNorvastID> types = BuildingTypes();
    // The cases below take types[0] and drop the first type, so the game data must not be empty.
    ASSERT_GT(types.size(), 2u);
    struct Case {
        const char* what;
        std::function<void(CCityData&)> fill;
        bool valid;
    };
    const Case cases[] = {
        {"every type once", [&](CCityData& s) { AddAll(s, types); }, true},
        {"base pictures are left out",
         [&](CCityData& s) {
             AddAll(s, types);
             s.Add(LRaceCategory::L_HUMAN, CNorvastID());
             s.Add(LRaceCategory::L_UNDEAD, CNorvastID());
         },
         true},
        {"a type listed twice in one race",
         [&](CCityData& s) {
             AddAll(s, types);
             // AddAll has already put types[0] in the L_HUMAN list, so that list now holds it
             // twice, and one id more is stored than there are types.
             s.Add(LRaceCategory::L_HUMAN, types[0]);
         },
         false},
        {"a type listed in two races",
         [&](CCityData& s) {
             AddAll(s, types);
             // The first copy is in the L_HUMAN list, so this repeat shows only when the lists are
             // compared together.
             s.Add(LRaceCategory::L_DWARF, types[0]);
         },
         false},
        {"a type missing",
         [&](CCityData& s) { AddAll(s, std::vector<CNorvastID>(types.begin() + 1, types.end())); }, false},
        {"an id that is no building type",
         [&](CCityData& s) {
             // One type is dropped and one foreign id added, so the totals match and only
             // comparing the ids themselves can tell the difference.
             std::vector<CNorvastID> ids(types.begin() + 1, types.end());
             ids.push_back(CNorvastID("G000BB7777"));
             AddAll(s, ids);
         },
         false},
        {"nothing stored", [](CCityData&) {}, false},
    };
    for (const Case& c : cases) {
        // A fresh store for each case keeps the buildings of one from counting in the next.
        CCityData store;
        c.fill(store);
        EXPECT_EQ(store.Validate(), c.valid) << c.what;
    }
}

TEST_F(CityDataTest, TheProcessWideStoreIsMadeOnce) {
    refcount_ptr<CCityData> a = CCityData::GetRef();
    refcount_ptr<CCityData> b = CCityData::GetRef();
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
}

} // namespace
