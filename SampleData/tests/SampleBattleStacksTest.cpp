// The sample's battle stacks, read back from the scenario file and found by their cells: a computer
// player's stack and a neutral one side by side, and a stack inside a village, with between them
// every kind of fighter a battle has to handle.
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "SampleWorldSuite.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SampleBattleStacksTest : public SampleWorldSuite {};

const CNorStack* SampleBattleStackAt(const INorvastObjectMap* map, const CKyPoint& cell, bool inside) {
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next())
        if (const CNorStack* stack = GetStack(map, *it.GetId());
            stack && stack->GetPosition() == cell && stack->IsInside() == inside)
            return stack;
    return nullptr;
}

const IUsSoldier* SampleBattleSoldier(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    return object ? QueryIUsSoldier(object->GetType()) : nullptr;
}

TEST_F(SampleBattleStacksTest, EveryKindOfFighterStandsReady) {
    std::unique_ptr<CNorvastScenarioMap> map = s_world->LoadSampleScenario();
    ASSERT_NE(map, nullptr);
    const CNorStack* vanguard = SampleBattleStackAt(map.get(), CKyPoint(8, 36), false);
    const CNorStack* wardens = SampleBattleStackAt(map.get(), CKyPoint(9, 36), false);
    const CNorStack* watch = SampleBattleStackAt(map.get(), CKyPoint(8, 26), true);
    ASSERT_TRUE(vanguard && wardens && watch);
    EXPECT_STREQ(GetUnit(map.get(), vanguard->GetLeader())->GetName(), "Ashen Vanguard");
    EXPECT_STREQ(GetUnit(map.get(), wardens->GetLeader())->GetName(), "Barrow Wardens");
    EXPECT_STREQ(GetUnit(map.get(), watch->GetLeader())->GetName(), "Gravemoor Watch");

    // A computer player's stack beside the neutral player's; the watch inside a village of its owner.
    EXPECT_EQ(vanguard->GetOwner(), CNorvastID("S001PL0002"));
    EXPECT_FALSE(IsHumanPlayer(vanguard->GetOwner(), map.get()));
    EXPECT_EQ(wardens->GetOwner(), CNorvastID("S001PL0003"));
    const CFortification* gravemoor = GetFortification(map.get(), watch->GetInside());
    ASSERT_NE(gravemoor, nullptr);
    EXPECT_STREQ(gravemoor->GetName().c_str(), "Gravemoor");
    EXPECT_EQ(gravemoor->GetVisitingStack(), watch->GetId());
    EXPECT_EQ(watch->GetOwner(), gravemoor->GetOwner());

    // Every unit of the three stacks and the village's garrison, with its place.
    struct Found {
        CNorvastID unit;
        int32_t place;
        const IUsSoldier* soldier;
    };
    std::vector<Found> units;
    const CNorUnitGroup* groups[] = {&vanguard->GetGroup(), &wardens->GetGroup(), &watch->GetGroup(),
                                     &gravemoor->GetGroup()};
    for (const CNorUnitGroup* group : groups)
        for (const CNorvastID& unit : group->GetUnits()) {
            units.push_back({unit, group->GetUnitPosition(unit), SampleBattleSoldier(map.get(), unit)});
            ASSERT_NE(units.back().soldier, nullptr);
        }
    auto any = [&](auto&& test) {
        for (const Found& f : units)
            if (test(f)) return true;
        return false;
    };
    auto firstClass = [](const Found& f, const LAttackClass& c) {
        return f.soldier->GetAttack()->GetAttackClass() == c;
    };
    EXPECT_TRUE(any([&](const Found& f) { return firstClass(f, LAttackClass::L_DAMAGE); }));
    EXPECT_TRUE(any([&](const Found& f) { return firstClass(f, LAttackClass::L_DRAIN); }));
    EXPECT_TRUE(any([&](const Found& f) { return firstClass(f, LAttackClass::L_DRAIN_OVERFLOW); }));
    EXPECT_TRUE(any([&](const Found& f) { return firstClass(f, LAttackClass::L_HEAL); }));
    EXPECT_TRUE(any([](const Found& f) { return f.soldier->AttacksTwice(); }));
    EXPECT_TRUE(any([](const Found& f) { return !f.soldier->IsSizeSmall(); }));
    // The back line (odd places) holds a unit whose attack reaches every enemy.
    EXPECT_TRUE(any([](const Found& f) {
        return (f.place & 1) && f.soldier->IsSizeSmall() &&
               f.soldier->GetAttack()->GetAttackReach() == LAttackReach::L_ALL;
    }));
    auto immune = [&](const LImmuneCat& kind) {
        return any([&](const Found& f) {
            for (const LAttackSource* s :
                 {&LAttackSource::L_WEAPON, &LAttackSource::L_MIND, &LAttackSource::L_LIFE,
                  &LAttackSource::L_DEATH, &LAttackSource::L_FIRE, &LAttackSource::L_WATER,
                  &LAttackSource::L_AIR, &LAttackSource::L_EARTH})
                if (f.soldier->GetImmunityBySource(*s) == kind) return true;
            return false;
        });
    };
    EXPECT_TRUE(immune(LImmuneCat::L_ONCE));
    EXPECT_TRUE(immune(LImmuneCat::L_ALWAYS));
    const IUsStackLeader* master = QueryIUsStackLeader(GetUnit(map.get(), vanguard->GetLeader())->GetType());
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(master->HasAbility(LLeaderAbility::L_WEAPON_MASTER));
}

} // namespace
