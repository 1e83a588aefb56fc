// What the sample scenario holds for routes, rods and strategic spells, found by their cells, both
// as built and as read back from the written scenario file.
#include "SampleData/CSampleStory.h"

#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/Common/iterator_omap.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class SampleRouteObjectsTest : public kytest::WorldSuite {};

// The stack standing (not inside a fortification) on the cell, or null.
const CNorStack* SampleRouteStackOn(CNorvastScenarioMap& map, const CKyPoint& cell) {
    return GetStack(&map, CSampleStory::StackOn(map, cell));
}

const IUsUnit* SampleRouteLeaderType(CNorvastScenarioMap& map, const CNorStack& stack) {
    const CNorUnit* leader = GetUnit(&map, stack.GetLeader());
    return leader ? leader->GetType() : nullptr;
}

bool SampleRouteLeaderHas(CNorvastScenarioMap& map, const CNorStack& stack, const LLeaderAbility& ability) {
    const IUsStackLeader* leader = QueryIUsStackLeader(SampleRouteLeaderType(map, stack));
    return leader && leader->HasAbility(ability);
}

void SampleRouteCheck(CNorvastScenarioMap& map) {
    const CNorvastID scenario = map.GetId();
    const auto player = [&](int counter) {
        return CNorvastID::FromParts(kIdCategoryScenario, scenario.GetNumber(), kIdTypePlayer, counter);
    };
    const CNorvastID human = player(1), heretic = player(2), neutral = player(3);

    // A rod planter of the humans in the open: its leader alive, able to plant rods, its moves whole.
    const CNorStack* planter = SampleRouteStackOn(map, CKyPoint(14, 12));
    ASSERT_NE(planter, nullptr);
    EXPECT_EQ(planter->GetOwner(), human);
    EXPECT_TRUE(planter->IsLeaderAlive());
    EXPECT_GT(planter->GetMove(), 0);
    EXPECT_TRUE(SampleRouteLeaderHas(map, *planter, LLeaderAbility::L_ROD));

    // A human mage who may use wands and scrolls and carries one of each.
    const CNorStack* mage = SampleRouteStackOn(map, CKyPoint(28, 16));
    ASSERT_NE(mage, nullptr);
    EXPECT_EQ(mage->GetOwner(), human);
    EXPECT_TRUE(SampleRouteLeaderHas(map, *mage, LLeaderAbility::L_WAND_SCROLL_USE));
    bool wand = false, scroll = false;
    for (const CNorvastID& item : mage->GetInventory().GetItems()) {
        const CNorItem* object = GetItem(&map, item);
        const IItem* type = object ? FindItemType(object->GetItemType()) : nullptr;
        ASSERT_NE(type, nullptr);
        wand = wand || type->GetCategory() == LItemCategory::L_WAND;
        scroll = scroll || type->GetCategory() == LItemCategory::L_SCROLL;
    }
    EXPECT_TRUE(wand);
    EXPECT_TRUE(scroll);

    // A crystal beside a rod of the heretics, foreign to the human planter.
    bool crystalBesideRod = false;
    for (iterator_omap c(&map, kIdTypeCrystal); !c.IsEnd(); c.Next()) {
        const auto* crystal = dynamic_cast<const CNorCrystal*>(c.GetObject());
        if (!crystal || crystal->GetPosition() != CKyPoint(32, 8)) continue;
        for (iterator_omap r(&map, kIdTypeRod); !r.IsEnd(); r.Next()) {
            const CNorRod* rod = GetRod(&map, *r.GetId());
            crystalBesideRod = crystalBesideRod || (rod && rod->GetOwner() == heretic &&
                                                    std::abs(rod->GetPosition().x - 32) <= 1 &&
                                                    std::abs(rod->GetPosition().y - 8) <= 1);
        }
    }
    EXPECT_TRUE(crystalBesideRod);

    // Corsairs of the wild folk on open water, their leader kept to it.
    const CNorStack* corsairs = SampleRouteStackOn(map, CKyPoint(22, 19));
    ASSERT_NE(corsairs, nullptr);
    EXPECT_EQ(corsairs->GetOwner(), neutral);
    const IUsSoldier* seaType = QueryIUsSoldier(SampleRouteLeaderType(map, *corsairs));
    ASSERT_NE(seaType, nullptr);
    EXPECT_TRUE(seaType->IsWaterOnly());
    EXPECT_TRUE(IsSurroundedByWater(CKyPoint(22, 19), &map));

    // An invisible heretic stack: an enemy of the humans.
    const CNorStack* scout = SampleRouteStackOn(map, CKyPoint(38, 12));
    ASSERT_NE(scout, nullptr);
    EXPECT_EQ(scout->GetOwner(), heretic);
    EXPECT_TRUE(scout->IsInvisible());

    // The relations in all three states.
    const CNorDiplomacy* diplomacy = GetDiplomacy(&map);
    ASSERT_NE(diplomacy, nullptr);
    const auto relation = [&](const CNorvastID& a, const CNorvastID& b) {
        return diplomacy->GetRelation(GetPlayer(&map, a)->GetRaceCategory(),
                                      GetPlayer(&map, b)->GetRaceCategory());
    };
    EXPECT_TRUE(RelationWithinGlobalLimit(relation(human, heretic)));
    EXPECT_TRUE(RelationBetweenGlobalLimits(relation(human, neutral)));
    EXPECT_TRUE(RelationAboveGlobalLimit(relation(heretic, neutral)));
}

TEST_F(SampleRouteObjectsTest, HoldsWhatRoutesRodsAndSpellsMeet) {
    {
        SCOPED_TRACE("as built");
        std::unique_ptr<CNorvastScenarioMap> built = s_world->SampleScenario();
        ASSERT_NE(built, nullptr);
        SampleRouteCheck(*built);
    }
    SCOPED_TRACE("read back");
    std::unique_ptr<CNorvastScenarioMap> loaded = s_world->LoadSampleScenario();
    ASSERT_NE(loaded, nullptr);
    SampleRouteCheck(*loaded);
}

} // namespace
