// The sample's battle stacks, read back from the scenario file and found by their cells: a computer
// player's stack and a neutral one side by side, and a stack inside a village, with between them
// every kind of fighter a battle has to handle; then the three battles of the battle actions (in the
// open, at a town, at a ruin), whose fighters carry every attack class and whose leaders hold battle
// items.
#include "GlobalData/IAttack.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class SampleBattleStacksTest : public kytest::WorldSuite {};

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

// Whether the cell touches the square of `side` cells whose corner is `corner`, outside it.
bool SampleBattleBeside(const CKyPoint& cell, const CKyPoint& corner, int32_t side) {
    const bool inside =
        cell.x >= corner.x && cell.x < corner.x + side && cell.y >= corner.y && cell.y < corner.y + side;
    return !inside && cell.x >= corner.x - 1 && cell.x <= corner.x + side && cell.y >= corner.y - 1 &&
           cell.y <= corner.y + side;
}

const IItem* SampleBattleSlotItem(const INorvastObjectMap* map, const CNorStack& stack, int32_t slot) {
    const CNorItem* item = GetItem(map, stack.GetSlot(slot));
    return item ? FindItemType(item->GetItemType()) : nullptr;
}

TEST_F(SampleBattleStacksTest, TheBattleActionSitesHoldEveryAttackClassAndBattleItem) {
    std::unique_ptr<CNorvastScenarioMap> map = s_world->LoadSampleScenario();
    ASSERT_NE(map, nullptr);
    // In the open: two stacks of different players side by side.
    const CNorStack* host = SampleBattleStackAt(map.get(), CKyPoint(12, 40), false);
    const CNorStack* fen = SampleBattleStackAt(map.get(), CKyPoint(13, 40), false);
    // At a town: a stack inside Thornwick, another on a cell beside the town.
    const CNorStack* raiders = SampleBattleStackAt(map.get(), CKyPoint(6, 37), false);
    const CNorStack* keepers = SampleBattleStackAt(map.get(), CKyPoint(2, 36), true);
    // At a ruin: a guarded ruin and a stack beside it.
    const CNorStack* delvers = SampleBattleStackAt(map.get(), CKyPoint(15, 39), false);
    ASSERT_TRUE(host && fen && raiders && keepers && delvers);
    EXPECT_NE(host->GetOwner(), fen->GetOwner());
    EXPECT_FALSE(IsHumanPlayer(host->GetOwner(), map.get()));
    EXPECT_FALSE(IsHumanPlayer(fen->GetOwner(), map.get()));

    const CFortification* town = GetFortification(map.get(), keepers->GetInside());
    ASSERT_NE(town, nullptr);
    EXPECT_STREQ(town->GetName().c_str(), "Thornwick");
    EXPECT_TRUE(SampleBattleBeside(raiders->GetPosition(), town->GetPosition(), town->GetSize().x));
    EXPECT_NE(raiders->GetOwner(), town->GetOwner());
    EXPECT_FALSE(IsHumanPlayer(town->GetOwner(), map.get()));

    const CNorRuin* vault = nullptr;
    for (iterator_omap it(map.get(), kIdTypeRuin); !it.IsEnd() && !vault; it.Next())
        if (const CNorRuin* ruin = GetRuin(map.get(), *it.GetId());
            ruin && ruin->GetPosition() == CKyPoint(16, 38))
            vault = ruin;
    ASSERT_NE(vault, nullptr);
    EXPECT_FALSE(vault->GetGroup().GetUnits().empty());
    EXPECT_TRUE(SampleBattleBeside(delvers->GetPosition(), vault->GetPosition(), vault->GetSize().x));

    // Every attack class on some fighter of these battles, by its first or second attack; paralysis
    // and poison both lasting and not.
    std::set<int> classes;
    std::set<std::pair<int, bool>> lasting;
    std::set<int> unitCategories;
    bool frail = false;
    const CNorUnitGroup* groups[] = {&host->GetGroup(),    &fen->GetGroup(),  &raiders->GetGroup(),
                                     &keepers->GetGroup(), &town->GetGroup(), &delvers->GetGroup(),
                                     &vault->GetGroup()};
    for (const CNorUnitGroup* group : groups)
        for (const CNorvastID& unit : group->GetUnits()) {
            const IUsSoldier* soldier = SampleBattleSoldier(map.get(), unit);
            ASSERT_NE(soldier, nullptr);
            unitCategories.insert(GetUnit(map.get(), unit)->GetType()->GetCategory().GetValue());
            frail = frail || soldier->GetHitPoints() == 1;
            for (const IAttack* attack : {soldier->GetAttack(), soldier->GetAttack2()})
                if (attack) {
                    classes.insert(attack->GetAttackClass().GetValue());
                    lasting.insert({attack->GetAttackClass().GetValue(), attack->IsInfinite()});
                }
        }
    for (const LAttackClass* c :
         {&LAttackClass::L_DAMAGE,         &LAttackClass::L_DRAIN,          &LAttackClass::L_PARALYZE,
          &LAttackClass::L_HEAL,           &LAttackClass::L_FEAR,           &LAttackClass::L_BOOST_DAMAGE,
          &LAttackClass::L_PETRIFY,        &LAttackClass::L_LOWER_DAMAGE,   &LAttackClass::L_LOWER_INITIATIVE,
          &LAttackClass::L_POISON,         &LAttackClass::L_FROSTBITE,      &LAttackClass::L_REVIVE,
          &LAttackClass::L_DRAIN_OVERFLOW, &LAttackClass::L_CURE,           &LAttackClass::L_SUMMON,
          &LAttackClass::L_DRAIN_LEVEL,    &LAttackClass::L_GIVE_ATTACK,    &LAttackClass::L_DOPPELGANGER,
          &LAttackClass::L_TRANSFORM_SELF, &LAttackClass::L_TRANSFORM_OTHER})
        EXPECT_EQ(classes.count(c->GetValue()), 1u) << c->GetText();
    for (const LAttackClass* c : {&LAttackClass::L_PARALYZE, &LAttackClass::L_POISON})
        for (bool infinite : {false, true})
            EXPECT_EQ(lasting.count({c->GetValue(), infinite}), 1u)
                << c->GetText() << " lasting " << infinite;
    EXPECT_TRUE(frail);
    EXPECT_EQ(unitCategories.count(LUnitCategory::L_GUARDIAN.GetValue()), 1u);

    // The town's drain leader drank a draught that makes its attack drain.
    const CNorUnit* drainer = GetUnit(map.get(), keepers->GetLeader());
    ASSERT_NE(drainer, nullptr);
    const IUsSoldier* drainerView = QueryIUsSoldier(drainer->GetType());
    ASSERT_NE(drainerView, nullptr);
    EXPECT_EQ(drainerView->GetAttack()->GetAttackClass(), LAttackClass::L_DRAIN);
    EXPECT_GT(drainerView->GetAttack()->GetDrain(100), 0);

    // The battle items in the two battle slots: an orb and a talisman, a heal and a revive potion.
    struct SlotCase {
        const CNorStack* stack;
        int32_t slot;
        const LItemCategory* category;
    };
    for (const SlotCase& c : {SlotCase{host, CNorStack::kSlotBattle1, &LItemCategory::L_ORB},
                              SlotCase{host, CNorStack::kSlotBattle2, &LItemCategory::L_TALISMAN},
                              SlotCase{fen, CNorStack::kSlotBattle1, &LItemCategory::L_POTION_HEAL},
                              SlotCase{fen, CNorStack::kSlotBattle2, &LItemCategory::L_POTION_REVIVE}}) {
        const IItem* type = SampleBattleSlotItem(map.get(), *c.stack, c.slot);
        ASSERT_NE(type, nullptr) << c.category->GetText();
        EXPECT_EQ(type->GetCategory(), *c.category);
    }
}

} // namespace
