// The upkeep rules on the sample scenario. The heretics (a warrior lord) have a stack in the open
// whose leader is wounded (90 of 112), a capital, and a village in riot with a stack inside; the
// humans (a mage lord) a stack in their capital (regeneration 20) whose leader has 190 of 237.
// REGEN_LWAR is 15 and REGEN_RUIN 12; the humans' capital guardian has REGEN 10.
#include "NobleSampleFixture.h"

#include "GlobalData/LEnumerations.h"
#include "Rules/UpkeepRules.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using kytest::Id;
using noblefix::NobleIdText;
using noblefix::NobleSample;

namespace {

class UpkeepRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sample.Build());
        map = sample.map.get();
    }
    int32_t Hp(const char* unit) const {
        const CNorUnit* object = GetUnit(map, Id(unit));
        return object ? object->GetHitPoints() : -1;
    }
    void Hurt(const char* unit, int32_t amount) {
        ASSERT_TRUE(VisitorChangeUnitHP(Id(unit), -amount, map, kVisitorApply)) << unit;
    }
    int32_t Move(const CNorvastID& stack) const {
        const CNorStack* object = GetStack(map, stack);
        return object ? object->GetMove() : -1;
    }
    NobleSample sample;
    CNorvastScenarioMap* map = nullptr;
};

TEST_F(UpkeepRulesTest, HealByPercentTakesAShareOfTheMaximum) {
    map->ResetChanges();
    // 10 percent of 112 is 11; a unit at its maximum is never touched.
    EXPECT_TRUE(HealByPercent(map, Id("S001UN000a"), CPercent(10)));
    EXPECT_EQ(Hp("S001UN000a"), 101);
    EXPECT_TRUE(HealByPercent(map, Id("S001UN000a"), CPercent(100)));
    EXPECT_EQ(Hp("S001UN000a"), 112);
    map->ResetChanges();
    EXPECT_TRUE(HealByPercent(map, Id("S001UN000a"), CPercent(50)));
    EXPECT_TRUE(HealByPercent(map, Id("S001UN000b"), CPercent(50)));
    EXPECT_TRUE(sample.Changed().empty());
    // Nothing to add, and no lowering through a negative percentage.
    Hurt("S001UN000b", 100);
    map->ResetChanges();
    EXPECT_TRUE(HealByPercent(map, Id("S001UN000b"), CPercent(0)));
    EXPECT_TRUE(HealByPercent(map, Id("S001UN000b"), CPercent(-50)));
    EXPECT_EQ(Hp("S001UN000b"), 80);
    EXPECT_TRUE(sample.Changed().empty());
    // A dead unit is not healed; missing units and other classes are refused.
    Hurt("S001UN000b", 1000);
    EXPECT_FALSE(HealByPercent(map, Id("S001UN000b"), CPercent(50)));
    EXPECT_EQ(Hp("S001UN000b"), 0);
    EXPECT_FALSE(HealByPercent(map, Id("S001UN0077"), CPercent(50)));
    EXPECT_FALSE(HealByPercent(map, sample.ids.hereticStack, CPercent(50)));
}

TEST_F(UpkeepRulesTest, TurnUpkeepOfAWarriorLord) {
    const auto& ids = sample.ids;
    Hurt("S001UN0014", 40);  // the leader in the rioting village: 50 of 90
    Hurt("S001UN0005", 50);  // the rioting village's guard: 55 of 105
    Hurt("S001UN0002", 500); // the heretic capital's guard: 400 of 900
    ASSERT_TRUE(VisitorChangeStackMoveAllowance(ids.rioter, 10, map, kVisitorApply));
    ASSERT_TRUE(VisitorChangeStackMoveAllowance(ids.hereticStack, 5, map, kVisitorApply));
    ASSERT_EQ(Move(ids.rioter), 8);
    ASSERT_EQ(Move(ids.hereticStack), 13);
    map->ResetChanges();

    EXPECT_TRUE(ApplyPlayerTurnUpkeep(map, ids.heretic));
    // REGEN 0 + REGEN_LWAR 15: 15 percent of 112 and of 900.
    EXPECT_EQ(Hp("S001UN000a"), 90 + 16);
    EXPECT_EQ(Hp("S001UN0002"), 400 + 135);
    // Nothing heals in the rioting village, but MOVE is reset there as well.
    EXPECT_EQ(Hp("S001UN0014"), 50);
    EXPECT_EQ(Hp("S001UN0005"), 55);
    EXPECT_EQ(Move(ids.rioter), 18);
    EXPECT_EQ(Move(ids.hereticStack), 18);
    // Units at full hit points are not touched; the humans' wounded leader is not the heretics'.
    // Emberfield's company (S001KC0005: its leader S001UN0015 below his maximum, its wounded soldier
    // S001UN0016) heals and its MOVE is reset; the stack of the fallen leader (S001KC0006) takes off
    // its banner, which changes its dead leader S001UN001a and its soldier S001UN001b; the invisible
    // scout (S001KC000a) has its MOVE reset.
    // The legion's battle stacks at full strength, one in the field and one inside Gravemoor, only have
    // their MOVE reset; so have its three stacks at the battle-action sites (the relic host S001KC000e,
    // the thorn raiders S001KC0011, the vault delvers S001KC0012), and the beast it summoned on turn 3
    // (S001KC0013), and the rod breaker in the human lands (S001KC0014).
    std::vector<CNorvastID> expected{Id("S001KC0001"), Id("S001KC0004"), Id("S001KC0005"), Id("S001KC0006"),
                                     Id("S001UN0002"), Id("S001UN000a"), Id("S001UN0015"), Id("S001UN0016"),
                                     Id("S001UN001a"), Id("S001UN001b"), Id("S001KC000a"), Id("S001KC000e"),
                                     Id("S001KC0011"), Id("S001KC0012"), Id("S001KC0013"), Id("S001KC0014")};
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (stack && stack->GetPosition() == (stack->IsInside() ? CKyPoint(8, 26) : CKyPoint(8, 36)))
            expected.push_back(stack->GetId());
    }
    ASSERT_EQ(expected.size(), 18u);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sample.Changed(), expected);
    EXPECT_TRUE(sample.Added().empty());
    EXPECT_TRUE(sample.Erased().empty());
    EXPECT_EQ(Hp("S001UN0007"), 190);
}

// One world at a time: each case builds its own.
TEST(UpkeepWarriorTest, TheWarriorBonusAddsToTheTypesRegenUnlessCaptured) {
    // The humans' capital guardian (REGEN 10, 900 hit points) at 300.
    struct Case {
        const char* what;
        bool warrior, captured;
        int32_t hp;
    };
    const Case cases[] = {
        {"a mage lord", false, false, 300 + 90},
        {"a warrior lord", true, false, 300 + 225},
        {"a captured warrior lord", true, true, 300 + 90},
    };
    for (const Case& c : cases) {
        NobleSample fresh;
        ASSERT_TRUE(fresh.Build());
        CNorvastScenarioMap* m = fresh.map.get();
        const auto& ids = fresh.ids;
        ASSERT_TRUE(VisitorChangeUnitHP(Id("S001UN0000"), -600, m, kVisitorApply));
        if (c.warrior) {
            ASSERT_TRUE(VisitorPlayerChangeLord(ids.human, LLordCategory::L_WARRIOR, m, kVisitorApply));
        }
        if (c.captured) {
            ASSERT_TRUE(VisitorPlayerCapturedBy(ids.human, ids.heretic, m, kVisitorApply));
        }
        EXPECT_TRUE(ApplyPlayerTurnUpkeep(m, ids.human)) << c.what;
        EXPECT_EQ(GetUnit(m, Id("S001UN0000"))->GetHitPoints(), c.hp) << c.what;
    }
}

TEST_F(UpkeepRulesTest, ADeadLeadersStackTakesOffItsEquipment) {
    const auto& ids = sample.ids;
    const CNorStack* stack = GetStack(map, ids.hereticStack);
    ASSERT_EQ(stack->GetEquippedItem(0), Id("S001IM0008"));
    ASSERT_EQ(stack->GetEquippedItem(4), Id("S001IM0007"));
    const size_t items = stack->GetInventory().GetItems().size();
    Hurt("S001UN000a", 1000);
    ASSERT_FALSE(GetStack(map, ids.hereticStack)->IsLeaderAlive());

    EXPECT_TRUE(ApplyPlayerTurnUpkeep(map, ids.heretic));
    EXPECT_TRUE(ApplyPlayerTurnUpkeep(map, ids.human));
    stack = GetStack(map, ids.hereticStack);
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
        EXPECT_TRUE(stack->GetSlot(slot).IsEmpty()) << slot;
    EXPECT_EQ(stack->GetInventory().GetItems().size(), items);
    EXPECT_TRUE(stack->GetInventory().FindItem(Id("S001IM0008")) >= 0);
    // A living leader keeps what it wears.
    const CNorStack* human = GetStack(map, ids.humanStack);
    EXPECT_EQ(human->GetEquippedItem(0), Id("S001IM0002"));
    EXPECT_EQ(human->GetEquippedItem(4), Id("S001IM0001"));
}

TEST_F(UpkeepRulesTest, UpkeepOfAnIdThatNamesNoPlayerDoesNothing) {
    const auto& ids = sample.ids;
    map->ResetChanges();
    EXPECT_FALSE(ApplyPlayerTurnUpkeep(map, Id("S001PL0077")));
    EXPECT_FALSE(ApplyPlayerTurnUpkeep(map, ids.hereticStack));
    EXPECT_TRUE(sample.Changed().empty());
}

TEST_F(UpkeepRulesTest, CityHealingAndRuinRegeneration) {
    const auto& ids = sample.ids;
    Hurt("S001UN0001", 50); // the human capital's archer: 10 of 60
    EXPECT_TRUE(ApplyCityHealing(map, ids.capital));
    // Regeneration 20: the stack inside, then the garrison.
    EXPECT_EQ(Hp("S001UN0007"), 190 + 47);
    EXPECT_EQ(Hp("S001UN0009"), 137);
    EXPECT_EQ(Hp("S001UN0001"), 10 + 12);

    Hurt("S001UN0005", 50);
    map->ResetChanges();
    EXPECT_FALSE(ApplyCityHealing(map, ids.hereticTown)); // in riot
    EXPECT_FALSE(ApplyCityHealing(map, Id("S001FT0077")));
    EXPECT_FALSE(ApplyCityHealing(map, ids.humanStack));
    EXPECT_EQ(Hp("S001UN0005"), 55);
    EXPECT_TRUE(sample.Changed().empty());

    Hurt("S001UN0010", 100); // a ruin guard: 60 of 160
    map->ResetChanges();
    ApplyRuinRegeneration(map);
    EXPECT_EQ(Hp("S001UN0010"), 60 + 19);
    EXPECT_EQ(sample.Changed(), std::vector<CNorvastID>{Id("S001UN0010")});
}

// The equipment comes off before the healing: the items raise the leaders' maximum (the human leader
// has 237 with them, 190 without), and healing first would leave them above their maximum.
TEST_F(UpkeepRulesTest, RestoreAfterScenarioRevivesHealsAndUnequips) {
    Hurt("S001UN0009", 1000);
    Hurt("S001UN0007", 100);
    RestoreAfterScenario(map);
    for (iterator_omap it(map, kIdTypeUnit); !it.IsEnd(); it.Next()) {
        const CNorUnit* unit = GetUnit(map, *it.GetId());
        EXPECT_EQ(unit->GetHitPoints(), unit->GetHitPointMax()) << NobleIdText(*it.GetId());
    }
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        EXPECT_TRUE(stack->IsLeaderAlive());
        for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
            EXPECT_TRUE(stack->GetSlot(slot).IsEmpty()) << NobleIdText(*it.GetId()) << " " << slot;
    }
    EXPECT_TRUE(GetStack(map, sample.ids.humanStack)->GetInventory().FindItem(Id("S001IM0002")) >= 0);
}

TEST_F(UpkeepRulesTest, ExpiredSummonsAndHalfMovement) {
    const auto& ids = sample.ids;
    // A summon (movement 15, LIFE_TIME 3) appears in the heretic capital on turn 10.
    const CNorvastID summoned = map->GetNextId(kIdTypeStack);
    ASSERT_TRUE(VisitorCreateStackInside(Id("G000UU0001"), ids.hereticCapital, 10, map, kVisitorApply));
    ASSERT_EQ(GetStack(map, summoned)->GetOwner(), ids.heretic);

    // The sample's own summon, the heretics' beast of turn 3, has long expired by then.
    const CNorvastID beast = Id("S001KC0013");
    KyVector<CNorvastID> stacks;
    CollectExpiredSummons(map, ids.heretic, 12, stacks);
    EXPECT_EQ(std::vector<CNorvastID>(stacks.begin(), stacks.end()), std::vector<CNorvastID>{beast});
    stacks.clear();
    stacks.push_back(ids.humanStack); // appended to
    CollectExpiredSummons(map, ids.heretic, 13, stacks);
    EXPECT_EQ(std::vector<CNorvastID>(stacks.begin(), stacks.end()),
              (std::vector<CNorvastID>{ids.humanStack, beast, summoned}));
    stacks.clear();
    CollectExpiredSummons(map, ids.human, 20, stacks);
    CollectExpiredSummons(map, Id("S001PL0077"), 20, stacks);
    EXPECT_TRUE(stacks.empty());

    EXPECT_EQ(GetHalfLeaderMovement(map, summoned), 8);
    EXPECT_EQ(GetHalfLeaderMovement(map, ids.hereticStack), 9);
    EXPECT_EQ(GetHalfLeaderMovement(map, Id("S001KC0077")), 0);
    EXPECT_EQ(GetHalfLeaderMovement(map, ids.heretic), 0);
}

// Every healing of several units refused at each of its fetches in turn. Each unit heals on its own:
// the actions answer true whatever one healing answers (the group healings and the restoring answer
// nothing), so a refused fetch only leaves that unit as it was.
using UpkeepCase = kytest::AllOrNothingCase<NobleSample>;

void UpkeepHurt(NobleSample& s, const char* unit, int32_t amount) {
    EXPECT_TRUE(VisitorChangeUnitHP(Id(unit), -amount, s.map.get(), kVisitorApply)) << unit;
}

// Takes a quarter of the hit points of every living unit of the group.
void UpkeepHurtGroup(NobleSample& s, const CNorUnitGroup& group) {
    for (const CNorvastID& unit : group.GetUnits()) {
        const CNorUnit* object = GetUnit(s.map.get(), unit);
        if (object && object->IsAlive()) {
            EXPECT_TRUE(VisitorChangeUnitHP(unit, -object->GetHitPointMax() / 4, s.map.get(), kVisitorApply));
        }
    }
}

const UpkeepCase kUpkeepAllOrNothingCases[] = {
    {"heal a city",
     [](NobleSample& s) -> kytest::RuleAction {
         UpkeepHurt(s, "S001UN0001", 50);
         UpkeepHurt(s, "S001UN0007", 50);
         return [&s](INorvastObjectMap* m) { return ApplyCityHealing(m, s.ids.capital); };
     },
     true},
    {"heal a group by percent",
     [](NobleSample& s) -> kytest::RuleAction {
         UpkeepHurt(s, "S001UN0007", 50);
         UpkeepHurt(s, "S001UN0009", 50);
         return [&s](INorvastObjectMap* m) {
             HealGroupByPercent(m, GetStack(m, s.ids.humanStack)->GetGroup(), CPercent(20));
             return true;
         };
     },
     true},
    {"heal a group by its regeneration",
     [](NobleSample& s) -> kytest::RuleAction {
         UpkeepHurtGroup(s, GetStack(s.map.get(), s.ids.hereticStack)->GetGroup());
         return [&s](INorvastObjectMap* m) {
             HealGroupByRegen(m, CPercent(15), GetStack(m, s.ids.hereticStack)->GetGroup());
             return true;
         };
     },
     true},
    {"regenerate the ruins",
     [](NobleSample& s) -> kytest::RuleAction {
         for (iterator_omap it(s.map.get(), kIdTypeRuin); !it.IsEnd(); it.Next())
             UpkeepHurtGroup(s, GetRuin(s.map.get(), *it.GetId())->GetGroup());
         return [](INorvastObjectMap* m) {
             ApplyRuinRegeneration(m);
             return true;
         };
     },
     true},
    {"restore after the scenario",
     [](NobleSample& s) -> kytest::RuleAction {
         UpkeepHurt(s, "S001UN0009", 1000);
         UpkeepHurt(s, "S001UN0007", 100);
         return [](INorvastObjectMap* m) {
             RestoreAfterScenario(m);
             return true;
         };
     },
     true},
};

class UpkeepAllOrNothingTest : public ::testing::TestWithParam<UpkeepCase> {};

TEST_P(UpkeepAllOrNothingTest, ARefusedStepLeavesNothing) {
    NobleSample s;
    ASSERT_TRUE(s.Build());
    const kytest::RuleAction action = GetParam().make(s);
    kytest::ExpectAllOrNothingRow(*s.map, action, GetParam().answersTrue);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpkeepAllOrNothingTest, testing::ValuesIn(kUpkeepAllOrNothingCases),
                         kytest::CaseName());

} // namespace
