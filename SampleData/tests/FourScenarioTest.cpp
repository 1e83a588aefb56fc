// The four-player scenario holds what computer players of every race need to weigh, comes out the
// same in every build and round-trips through a file, the scenario tables and a message; the large
// scenario gives every playable race a player with a capital.
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TRaceType.h"
#include "SampleData/CSampleFourScenario.h"
#include "SampleData/CSampleLargeScenario.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleRoundTrip.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/Common/iterator_omap.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using FourScenarioTest = kytest::WorldSuite;

std::unique_ptr<CNorvastScenarioMap> BuildFour() {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map =
        CSampleScenarioBuilder(CSampleScenarioBuilder::FourContent()).Build(error);
    EXPECT_NE(map, nullptr) << error;
    return map;
}

// The race of each player that owns a capital holding a garrison, items and a stack inside.
std::set<int32_t> FourGarrisonedCapitalRaces(const CNorvastScenarioMap& map) {
    std::set<int32_t> races;
    for (iterator_omap it(&map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const auto* capital = dynamic_cast<const CCapital*>(GetFortification(&map, *it.GetId()));
        const CNorPlayer* owner = capital ? GetPlayer(&map, capital->GetOwner()) : nullptr;
        if (owner && capital->GetGroup().GetUnitCount() > 0 && !capital->GetInventory().GetItems().empty() &&
            !capital->GetVisitingStack().IsEmpty())
            races.insert(owner->GetRaceType()->GetCategory().GetValue());
    }
    return races;
}

} // namespace

TEST_F(FourScenarioTest, HoldsWhatComputerPlayersWeigh) {
    std::unique_ptr<CNorvastScenarioMap> four = BuildFour();
    ASSERT_NE(four, nullptr);
    const CNorvastScenarioMap& map = *four;
    EXPECT_EQ(map.GetId(), CNorvastID::FromString("S004SC0000"));

    const std::set<int32_t> playable = {LRaceCategory::L_HUMAN.GetValue(), LRaceCategory::L_DWARF.GetValue(),
                                        LRaceCategory::L_HERETIC.GetValue(),
                                        LRaceCategory::L_UNDEAD.GetValue()};
    std::set<int32_t> players;
    for (iterator_omap it(&map, kIdTypePlayer); !it.IsEnd(); it.Next())
        players.insert(GetPlayer(&map, *it.GetId())->GetRaceType()->GetCategory().GetValue());
    std::set<int32_t> all = playable;
    all.insert(LRaceCategory::L_NEUTRAL.GetValue());
    EXPECT_EQ(players, all);
    EXPECT_EQ(FourGarrisonedCapitalRaces(map), playable);

    // Towns of several sizes, one rioting, some with items.
    std::set<int32_t> sizes;
    int rioting = 0, stocked = 0;
    for (iterator_omap it(&map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const auto* town = dynamic_cast<const CNorVillage*>(GetFortification(&map, *it.GetId()));
        if (!town) continue;
        sizes.insert(town->GetSize());
        rioting += IsVillageInRiot(town) ? 1 : 0;
        stocked += town->GetInventory().GetItems().empty() ? 0 : 1;
    }
    EXPECT_EQ(sizes, (std::set<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(rioting, 1);
    EXPECT_GE(stocked, 2);

    // Stacks led by every kind of leader, and neutral ones.
    std::set<int32_t> leaderKinds;
    int neutralStacks = 0;
    const CNorPlayer* neutral = nullptr;
    for (iterator_omap it(&map, kIdTypePlayer); !it.IsEnd(); it.Next())
        if (GetPlayer(&map, *it.GetId())->GetRaceType()->GetCategory() == LRaceCategory::L_NEUTRAL)
            neutral = GetPlayer(&map, *it.GetId());
    ASSERT_NE(neutral, nullptr);
    for (iterator_omap it(&map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(&map, *it.GetId());
        const CNorUnit* leader = GetUnit(&map, stack->GetLeader());
        const IUsLeader* type = leader ? CastToIUsLeader(leader->GetType()) : nullptr;
        if (type) leaderKinds.insert(type->GetCategory().GetValue());
        if (stack->GetOwner() == neutral->GetId()) ++neutralStacks;
    }
    EXPECT_EQ(leaderKinds,
              (std::set<int32_t>{LLeaderCategory::L_FIGHTER.GetValue(), LLeaderCategory::L_ROD.GetValue(),
                                 LLeaderCategory::L_EXPLORER.GetValue(), LLeaderCategory::L_MAGE.GetValue(),
                                 LLeaderCategory::L_NOBLE.GetValue()}));
    EXPECT_GE(neutralStacks, 2);

    // A merchant, a guarded ruin and a crystal of every resource.
    int merchants = 0, guardedRuins = 0;
    std::set<int32_t> resources;
    for (iterator_omap it(&map, CNorSite::kType); !it.IsEnd(); it.Next())
        merchants += dynamic_cast<const CNorSiteMerchant*>(map.FindObject(*it.GetId())) ? 1 : 0;
    for (iterator_omap it(&map, CNorRuin::kType); !it.IsEnd(); it.Next()) {
        const auto* ruin = dynamic_cast<const CNorRuin*>(map.FindObject(*it.GetId()));
        guardedRuins += ruin && ruin->GetGroup().GetUnitCount() > 0 ? 1 : 0;
    }
    for (iterator_omap it(&map, CNorCrystal::kType); !it.IsEnd(); it.Next())
        resources.insert(
            dynamic_cast<const CNorCrystal*>(map.FindObject(*it.GetId()))->GetResource().GetValue());
    EXPECT_EQ(merchants, 1);
    EXPECT_EQ(guardedRuins, 1);
    EXPECT_EQ(resources.size(), 5u);

    // Relations of 0, of 90 and between among the playable races; an alliance among them.
    const CNorDiplomacy* diplomacy = GetDiplomacy(&map);
    ASSERT_NE(diplomacy, nullptr);
    const LRaceCategory races[] = {LRaceCategory::L_HUMAN, LRaceCategory::L_DWARF, LRaceCategory::L_HERETIC,
                                   LRaceCategory::L_UNDEAD};
    std::set<int32_t> relations;
    int alliances = 0;
    for (size_t a = 0; a < 4; ++a)
        for (size_t b = a + 1; b < 4; ++b) {
            relations.insert(diplomacy->GetRelation(races[a], races[b]));
            alliances += diplomacy->GetAlliance(races[a], races[b]) ? 1 : 0;
        }
    EXPECT_TRUE(relations.count(0) && relations.count(90)) << "no relation of 0 or of 90";
    EXPECT_TRUE(std::any_of(relations.begin(), relations.end(), [](int32_t r) { return r > 0 && r < 90; }));
    EXPECT_EQ(alliances, 1);
}

TEST_F(FourScenarioTest, BuildsTheSameAndRoundTrips) {
    std::unique_ptr<CNorvastScenarioMap> four = BuildFour();
    ASSERT_NE(four, nullptr);
    std::unique_ptr<CNorvastScenarioMap> again = BuildFour();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(ObjectRecordSet(*again) == ObjectRecordSet(*four));

    const std::string scens = s_world->WriteSampleScenarioTables();
    ASSERT_FALSE(scens.empty());
    std::string error;
    EXPECT_TRUE(CheckRoundTrips(*four, scens, error)) << error;

    // The sample tables hold it as built.
    CNorvastScenarioMap fromTables(CSampleScenarioBuilder::FourScenarioId());
    ASSERT_TRUE(LoadScenarioTables(fromTables, scens, error)) << error;
    EXPECT_TRUE(ObjectRecordSet(fromTables) == ObjectRecordSet(*four));

    // The file the builder writes loads back to the same records.
    const std::string path = FourScenarioPath(s_world->GameDir());
    ASSERT_TRUE(WriteBuiltScenarioFile(CSampleScenarioBuilder::FourContent(), path, error)) << error;
    CNorvastScenarioMap fromFile(CSampleScenarioBuilder::FourScenarioId());
    ASSERT_TRUE(LoadScenarioFile(fromFile, path, error)) << error;
    EXPECT_TRUE(ObjectRecordSet(fromFile) == ObjectRecordSet(*four));
}

TEST_F(FourScenarioTest, TheLargeScenarioSeatsEveryPlayableRaceWithACapital) {
    // The heretics' capital stands in the last plot of the first row.
    constexpr int kFirstRow = CSampleLargeObjects::kSide / CSampleLargeObjects::kPlotSide;
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> large =
        CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent(kFirstRow)).Build(error);
    ASSERT_NE(large, nullptr) << error;
    EXPECT_EQ(FourGarrisonedCapitalRaces(*large),
              (std::set<int32_t>{LRaceCategory::L_HUMAN.GetValue(), LRaceCategory::L_DWARF.GetValue(),
                                 LRaceCategory::L_HERETIC.GetValue(), LRaceCategory::L_UNDEAD.GetValue()}));
}
