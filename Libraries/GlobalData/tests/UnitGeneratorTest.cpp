// The unit generator: identifiers of generated types and attacks, the levelling by dynamic
// upgrades, the generated soldier, leader and attack copies, and the tables on which nothing can
// be generated.
#include "GeneratorFixture.h"
#include "GlobalData/CAttackImpl.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

using umtest::GeneratorWorld;

namespace {

using kytest::Id;

// Clear comes first so that the other parts are zero and whole amounts can be compared with ==.
CCurrency Gold(int amount) {
    CCurrency c;
    c.Clear();
    c.Set(CCurrency::kGold, amount);
    return c;
}

// 1000 loaded types, so N = 65535 / 1000 = 65. The six types with the smallest identifiers are
// added in descending order: ordinals follow identifier order, so G000UU0060, the first row, has
// ordinal 5.
class WorkedExample : public ::testing::Test {
protected:
    // The rows go in first and Finish comes last, since ordinals depend on the full set of
    // identifiers.
    void SetUp() override {
        w.AddAttack(w.Attack(GeneratorWorld::AttackId(1)));
        for (int counter : {0x60, 0x50, 0x40, 0x30, 0x20, 0x10})
            w.AddSoldier(w.Soldier(GeneratorWorld::UnitId(counter), GeneratorWorld::AttackId(1)));
        // The identifier 0x70 sorts right after the six types 0x10 to 0x60, which gives this type
        // ordinal 6. It starts at level 2, so its first generated level is 3.
        auto levelTwo = w.Soldier(GeneratorWorld::UnitId(0x70), GeneratorWorld::AttackId(1));
        levelTwo.soldier.level = 2;
        levelTwo.soldier.dynUpgradeLevel = 2;
        w.AddSoldier(levelTwo);
        // The fillers bring the count to exactly 1000. Their identifiers sort after the seven
        // types above, so the ordinals 0 to 6 are not disturbed.
        w.AddFiller(1000 - 7, GeneratorWorld::AttackId(1));
        w.Finish();
    }
    GeneratorWorld w;
};

TEST_F(WorkedExample, IdentifiersOfGeneratedTypesAndAttacks) {
    IUnitGenerator& g = w.Generator();
    ASSERT_EQ(w.Units().GetCount(), 1000);
    // The maximum level is N itself. Level 1 needs no generated identifier, so each type owns N -
    // 1 = 64 counters, for levels 2 to 65.
    EXPECT_EQ(g.GetMaxLevel(), 65);
    EXPECT_EQ(w.Units().GetIndex(GeneratorWorld::UnitId(0x60)), 5);

    const CNorvastID base = GeneratorWorld::UnitId(0x60);
    // The counter is ordinal * 64 + level - 2, so 5 * 64 + 3 - 2 = 321, which is 0x141.
    const CNorvastID generated = g.GetGeneratedUnitId(base, 3);
    EXPECT_EQ(generated.ToString(), b_s("G000UG0141"));
    EXPECT_EQ(g.GetGeneratedUnitId(base, 2), Id("G000UG0140"));
    // The last counter of this type: 320 + 63 = 383, or 0x17f. Level 66 would give 0x180, the
    // first counter of ordinal 6, and so it has to answer an empty identifier.
    EXPECT_EQ(g.GetGeneratedUnitId(base, 65), Id("G000UG017f"));
    EXPECT_EQ(g.GetGeneratedUnitId(base, 1), base);
    EXPECT_TRUE(g.GetGeneratedUnitId(base, 66).IsEmpty());
    EXPECT_TRUE(g.GetGeneratedUnitId(base, 0).IsEmpty());
    // A generated identifier leads to the same table: its base and its level.
    EXPECT_EQ(g.GetGeneratedUnitId(generated, 4), Id("G000UG0142"));
    EXPECT_EQ(g.GetGeneratedUnitId(generated, 1), base);

    // A level-2 type answers itself at level 2 and nothing below or beyond the maximum.
    const CNorvastID levelTwo = GeneratorWorld::UnitId(0x70);
    EXPECT_EQ(g.GetGeneratedUnitId(levelTwo, 2), levelTwo);
    EXPECT_TRUE(g.GetGeneratedUnitId(levelTwo, 1).IsEmpty());
    EXPECT_TRUE(g.GetGeneratedUnitId(levelTwo, 66).IsEmpty());
    EXPECT_EQ(g.GetGeneratedUnitId(levelTwo, 3), Id("G000UG0181")); // ordinal 6: 6 * 64 + 1

    // Until this call the identifier is just a number. GenerateUnit builds the type and its attack
    // copies and adds them to the loaded tables, where Find then sees them.
    ASSERT_TRUE(g.GenerateUnit(generated));
    const IUsUnit* unit = w.Units().Find(generated);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetId(), generated);
    EXPECT_EQ(QueryIUsSoldier(unit)->GetLevel(), 3);
    ASSERT_NE(QueryIUsSoldier(unit)->GetAttack(), nullptr);
    // The attack copy takes the counter of the unit, 0141, and differs from it in the identifier
    // type.
    EXPECT_EQ(QueryIUsSoldier(unit)->GetAttack()->GetId().ToString(), b_s("G000DA0141"));
    EXPECT_EQ(QueryIUsSoldier(unit)->GetAttack2(), nullptr);
    // Generated types have no ordinal and leave the count alone.
    EXPECT_EQ(w.Units().GetCount(), 1000);
    // If generated types took ordinals, N and the identifiers already handed out would shift with
    // each new one.
    EXPECT_EQ(w.Units().GetIndex(generated), CUnitTypeTable::kNoOrdinal);
}

TEST_F(WorkedExample, BaseTypesAndGeneratedIdentifiers) {
    IUnitGenerator& g = w.Generator();
    struct Case {
        const char* id;
        CNorvastID base;
        bool generated;
    };
    // The base is found by dividing the counter by 64: 0x003f is 63 and still belongs to ordinal
    // 0, 0x0040 is 64 and starts ordinal 1. 0xf9c0 is 63936, which gives 999, and 0xfa00 is 64000,
    // which gives 1000. That last identifier has no base and yet counts as generated, because the
    // test for generated looks at the identifier type alone.
    const Case cases[] = {
        {"G000UG0141", GeneratorWorld::UnitId(0x60), true},
        {"G000UG0000", GeneratorWorld::UnitId(0x10), true},
        {"G000UG003f", GeneratorWorld::UnitId(0x10), true},
        {"G000UG0040", GeneratorWorld::UnitId(0x20), true},
        // Ordinal 999 is the last loaded type (the largest filler identifier); 1000 has none.
        {"G000UGf9c0", GeneratorWorld::UnitId(0x8000 + 992), true},
        {"G000UGfa00", CNorvastID(), true},
        {"G000UU0060", GeneratorWorld::UnitId(0x60), false},
        {"G000UU0999", Id("G000UU0999"), false}, // a unit-type identifier answers itself
        {"G000AA0001", CNorvastID(), false},
        {"G000DA0141", CNorvastID(), false},
        {"G000000000", CNorvastID(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const CNorvastID id = Id(c.id);
        EXPECT_EQ(g.GetBaseTypeId(id), c.base);
        EXPECT_EQ(g.IsGenerated(id), c.generated);
        EXPECT_EQ(g.IsGeneratedType(id), c.generated);
        EXPECT_EQ(g.GetBaseUnitType(id), c.base);
    }
    // Category and number of a generated identifier are not looked at.
    EXPECT_TRUE(g.IsGenerated(CNorvastID::FromParts(1, 7, 7, 3)));
}

TEST_F(WorkedExample, OnlyIdentifiersTheGeneratorHandsOutAreBuilt) {
    IUnitGenerator& g = w.Generator();
    EXPECT_TRUE(g.GenerateUnit(GeneratorWorld::UnitId(0x60))); // present: true at once
    EXPECT_FALSE(g.GenerateUnit(CNorvastID()));
    EXPECT_FALSE(g.GenerateUnit(Id("G000UGfa00"))); // no type of that ordinal
    // 0x180 is 384, so ordinal 6 and level 2. GetGeneratedUnitId never hands this identifier out,
    // because the type answers with its own identifier at that level.
    EXPECT_FALSE(g.GenerateUnit(Id("G000UG0180"))); // level 2 of the level-2 type: its own level
    EXPECT_FALSE(g.GenerateUnit(Id("G000UU0999"))); // a unit type that is not loaded
    EXPECT_FALSE(g.GenerateUnit(Id("G000AA0001")));
    // A refused request must leave no entry behind.
    EXPECT_EQ(w.Units().Find(Id("G000UG0180")), nullptr);
    // The level-3 identifier of the same type is accepted. GenerateUnitType adds it to the table,
    // so the following GenerateUnit finds it and has nothing to build.
    EXPECT_TRUE(g.GenerateUnitType(Id("G000UG0181")));
    EXPECT_TRUE(g.GenerateUnit(Id("G000UG0181"))); // now present
}

// How often each upgrade applies: hit points + s1 * 1 + s2 * 1000.
TEST(UnitGeneratorLevels, UpgradesApplyBelowAndAboveTheSwitchLevel) {
    struct Case {
        int baseLevel, switchLevel, level, s1, s2;
    };
    // Each level above the base is one step. A step to a level up to and including the switch
    // level uses the first upgrade, a later one the second. With base 1, switch 5 and level 8, the
    // steps to 2, 3, 4 and 5 make four and those to 6, 7 and 8 make three.
    const Case cases[] = {
        {1, 3, 5, 2, 2}, {1, 5, 3, 2, 0}, {1, 5, 8, 4, 3}, {2, 2, 4, 0, 2}, {3, 5, 5, 2, 0}, {1, 1, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "base " << c.baseLevel << ", switch " << c.switchLevel << ", level " << c.level);
        // Each case reuses the same unit, attack and upgrade identifiers, so it needs a world of
        // its own.
        GeneratorWorld w;
        w.AddAttack(w.Attack(GeneratorWorld::AttackId(1)));
        CDynUpgrade::Data u1, u2;
        u1.id = GeneratorWorld::UpgradeId(1);
        // Adding 1 and 1000 keeps the two counts readable in a single number: the first case ends
        // at 100 + 2 + 2000 = 2102 hit points.
        u1.hitPoints = 1;
        u2.id = GeneratorWorld::UpgradeId(2);
        u2.hitPoints = 1000;
        w.AddUpgrade(u1);
        w.AddUpgrade(u2);
        auto base = w.Soldier(GeneratorWorld::UnitId(1), GeneratorWorld::AttackId(1));
        base.soldier.level = c.baseLevel;
        base.soldier.dynUpgradeLevel = c.switchLevel;
        base.soldier.dynUpgrade1 = u1.id;
        base.soldier.dynUpgrade2 = u2.id;
        w.AddSoldier(base);
        w.Finish();
        const CNorvastID id = w.Generator().GetGeneratedUnitId(GeneratorWorld::UnitId(1), c.level);
        ASSERT_TRUE(w.Generator().GenerateUnit(id));
        EXPECT_EQ(QueryIUsSoldier(w.Units().Find(id))->GetHitPoints(), 100 + c.s1 + 1000 * c.s2);
    }
}

// A soldier of level 1 with switch level 3, generated at level 5: each upgrade applies twice.
class GeneratedSoldier : public ::testing::Test {
protected:
    void SetUp() override {
        CAttackData first = w.Attack(GeneratorWorld::AttackId(1));
        // With this class the alternative attack is copied as well, so the soldier leads to three
        // attack copies in all.
        first.attackClass = LAttackClass::L_TRANSFORM_SELF;
        first.altAttack = GeneratorWorld::AttackId(3);
        w.AddAttack(first);
        CAttackData second = w.Attack(GeneratorWorld::AttackId(2));
        second.attackClass = LAttackClass::L_HEAL;
        // Power and damage start at zero to show that the upgrades do not raise a value the attack
        // lacks, while the heal of 20 does grow.
        second.power = 0;
        second.damage = 0;
        second.heal = 20;
        w.AddAttack(second);
        CAttackData alternative = w.Attack(GeneratorWorld::AttackId(3));
        // The upgrades would add 2 * 2 + 2 * 1 = 6 and lead to 105, which puts the cap of 100 to
        // work.
        alternative.power = 99;
        w.AddAttack(alternative);

        CDynUpgrade::Data u1, u2;
        u1.id = GeneratorWorld::UpgradeId(1);
        u1.hitPoints = 10;
        u1.armor = 5;
        u1.regen = 10;
        u1.xpKilled = 5;
        u1.xpNext = 20;
        u1.reviveCost = Gold(10);
        u1.healCost = Gold(2);
        u1.enrollCost = Gold(20);
        // Large enough to pass the limit of a currency part: 1000 + 4 * 4000 is 17000, and the
        // result has to stop at 9999.
        u1.trainingCost = Gold(4000);
        u1.initiative = 3;
        u1.power = 2;
        u1.damage = 4;
        u1.heal = 1;
        u1.move = 7;
        u1.negotiate = 1;
        // The second upgrade starts as a copy, so whatever is not set again below keeps the first
        // one's value. That covers the four costs, move and negotiate, and explains why both terms
        // are equal in the cost expectations.
        u2 = u1;
        u2.id = GeneratorWorld::UpgradeId(2);
        u2.hitPoints = 20;
        // Together with the first upgrade this adds 2 * 5 + 2 * 50 = 110 to the armor, more than a
        // percentage can hold.
        u2.armor = 50;
        u2.regen = 1;
        u2.xpKilled = 1;
        u2.xpNext = 10;
        u2.initiative = 1;
        u2.power = 1;
        u2.damage = 2;
        u2.heal = 2;
        w.AddUpgrade(u1);
        w.AddUpgrade(u2);

        auto soldier = w.Soldier(GeneratorWorld::UnitId(1), GeneratorWorld::AttackId(1));
        soldier.soldier.attack2 = GeneratorWorld::AttackId(2);
        soldier.soldier.dynUpgrade1 = u1.id;
        soldier.soldier.dynUpgrade2 = u2.id;
        soldier.soldier.dynUpgradeLevel = 3;
        soldier.soldier.trainingCost = Gold(1000);
        // Both buildings are filled in on the base so that their absence from the generated type
        // can be seen.
        soldier.upgradeBuilding = Id("G000BB0001");
        soldier.enrollBuilding = Id("G000BB0002");
        w.AddSoldier(soldier);

        auto leader = w.Leader(GeneratorWorld::UnitId(2), GeneratorWorld::AttackId(1));
        // The leader shares the soldier's upgrades and switch level, so a generated leader can be
        // worked out from the same numbers.
        leader.soldier.dynUpgrade1 = u1.id;
        leader.soldier.dynUpgrade2 = u2.id;
        leader.soldier.dynUpgradeLevel = 3;
        w.AddLeader(leader);
        w.Finish();
    }

    // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that
    // answers one. After a failure Find may give nullptr, so the callers check the pointer.
    const IUsUnit* Generate(const CNorvastID& base, int level) {
        const CNorvastID id = w.Generator().GetGeneratedUnitId(base, level);
        EXPECT_TRUE(w.Generator().GenerateUnit(id));
        return w.Units().Find(id);
    }

    GeneratorWorld w;
};

TEST_F(GeneratedSoldier, ValuesRaisedByBothUpgrades) {
    // Level 5 from level 1 takes four steps: 2 and 3 with the first upgrade, 4 and 5 with the
    // second. This is where the factor 2 in both terms below comes from.
    const IUsUnit* unit = Generate(GeneratorWorld::UnitId(1), 5);
    ASSERT_NE(unit, nullptr);
    const IUsSoldier* s = QueryIUsSoldier(unit);
    const IUsRacialSoldier* racial = CastToIUsRacialSoldier(unit);
    ASSERT_TRUE(s && racial);
    EXPECT_EQ(s->GetLevel(), 5);
    EXPECT_EQ(s->GetHitPoints(), 100 + 2 * 10 + 2 * 20);
    // GetArmor fills the object it is given and answers a reference that can be read on the spot.
    CPercent armor;
    EXPECT_EQ(s->GetArmor(armor).Get(), 10); // 10 + 110 is no percentage: unchanged
    EXPECT_EQ(s->GetRegen().Get(), 5 + 2 * 10 + 2 * 1);
    EXPECT_EQ(s->GetXpKilled(), 20 + 2 * 5 + 2 * 1);
    EXPECT_EQ(s->GetXpNext(), 100 + 2 * 20 + 2 * 10);
    EXPECT_EQ(s->GetReviveCost(), Gold(50 + 2 * 10 + 2 * 10));
    EXPECT_EQ(s->GetHealCost(), Gold(1 + 2 * 2 + 2 * 2));
    EXPECT_EQ(s->GetEnrollCost(), Gold(100 + 2 * 20 + 2 * 20));
    EXPECT_EQ(s->GetTrainingCost(), Gold(9999)); // each part stays within 0..9999
    // Kept from the base.
    EXPECT_EQ(s->GetImmunityBySource(LAttackSource::L_FIRE), LImmuneCat::L_ONCE);
    EXPECT_EQ(s->GetRaceId(), Id("G000RR0001"));
    EXPECT_EQ(s->GetDynUpgradeLevel(), 3);
    // The racial record.
    EXPECT_EQ(racial->GetPrevId(), w.Generator().GetGeneratedUnitId(GeneratorWorld::UnitId(1), 4));
    // The base names a building for each of these, and the generated type must not take them over.
    EXPECT_TRUE(racial->GetUpgradeBuilding().IsEmpty());
    EXPECT_TRUE(racial->GetEnrollBuilding().IsEmpty());

    // Level 2 of a level-1 base grows from the base itself.
    const IUsUnit* second = Generate(GeneratorWorld::UnitId(1), 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CastToIUsRacialSoldier(second)->GetPrevId(), GeneratorWorld::UnitId(1));
    // A single step, and below the switch level, so just the first upgrade's 10 is added.
    EXPECT_EQ(QueryIUsSoldier(second)->GetHitPoints(), 110);
}

TEST_F(GeneratedSoldier, AttackCopiesAreLevelledToo) {
    const IUsUnit* unit = Generate(GeneratorWorld::UnitId(1), 5);
    ASSERT_NE(unit, nullptr);
    const CNorvastID id = unit->GetId();
    // The copies for one generated unit share its counter and differ by type: 15 is the first
    // attack, 16 its alternative, 17 the second attack and 18 the alternative of the second.
    auto withType = [&](int type) { return CNorvastID::FromParts(0, 0, type, id.GetCounter()); };
    const IAttack* first = QueryIUsSoldier(unit)->GetAttack();
    const IAttack* second = QueryIUsSoldier(unit)->GetAttack2();
    const IAttack* alternative = w.Attacks().Find(withType(16));
    ASSERT_TRUE(first && second && alternative);
    EXPECT_EQ(first->GetId(), withType(15));
    EXPECT_EQ(second->GetId(), withType(17));
    // The shape-changing first attack stands for the copy of its alternative.
    EXPECT_EQ(first->GetAltAttackId(), withType(16));
    // The copied alternative names no further attack, so the chain ends after one link.
    EXPECT_TRUE(alternative->GetAltAttackId().IsEmpty());
    EXPECT_EQ(w.Attacks().Find(withType(18)), nullptr); // the heal attack has no alternative

    CPercent power;
    EXPECT_EQ(first->GetInitiative(), 50 + 2 * 3 + 2 * 1);
    EXPECT_EQ(first->GetPower(power).Get(), 80 + 2 * 2 + 2 * 1);
    EXPECT_EQ(first->GetQtyDamage(), 30 + 2 * 4 + 2 * 2);
    // The first attack heals nothing, and the heal amounts of the upgrades must not give it a
    // heal.
    EXPECT_EQ(first->GetQtyHeal(), 0);
    EXPECT_EQ(first->GetAttackClass(), LAttackClass::L_TRANSFORM_SELF);
    // The power of a copy is capped at 100.
    EXPECT_EQ(alternative->GetPower(power).Get(), 100);
    // No power and no damage stay none; a heal grows.
    EXPECT_EQ(second->GetPower(power).Get(), 0);
    EXPECT_EQ(second->GetQtyDamage(), 0);
    EXPECT_EQ(second->GetQtyHeal(), 20 + 2 * 1 + 2 * 2);
    // The base's attacks are untouched.
    EXPECT_EQ(w.Attacks().Find(GeneratorWorld::AttackId(1))->GetInitiative(), 50);
}

// Only the two shape-changing classes, the copy of another unit and the change of one's own shape,
// fight with an alternative attack: of every class with an ALT_ATTACK, only theirs is copied (AL
// for the first attack, AC for the second) and named by the attack's own copy.
TEST(UnitGeneratorAlternatives, OnlyTheShapeChangingClassesHaveAnAlternative) {
    GeneratorWorld w;
    // The constants resolve with the world's enumerations.
    const LAttackClass classes[] = {
        LAttackClass::L_PARALYZE,
        LAttackClass::L_PETRIFY,
        LAttackClass::L_DAMAGE,
        LAttackClass::L_DRAIN,
        LAttackClass::L_HEAL,
        LAttackClass::L_FEAR,
        LAttackClass::L_BOOST_DAMAGE,
        LAttackClass::L_LOWER_DAMAGE,
        LAttackClass::L_LOWER_INITIATIVE,
        LAttackClass::L_POISON,
        LAttackClass::L_FROSTBITE,
        LAttackClass::L_REVIVE,
        LAttackClass::L_DRAIN_OVERFLOW,
        LAttackClass::L_CURE,
        LAttackClass::L_SUMMON,
        LAttackClass::L_DRAIN_LEVEL,
        LAttackClass::L_GIVE_ATTACK,
        LAttackClass::L_DOPPELGANGER,
        LAttackClass::L_TRANSFORM_SELF,
        LAttackClass::L_TRANSFORM_OTHER,
    };
    const CNorvastID alternative = GeneratorWorld::AttackId(99);
    w.AddAttack(w.Attack(alternative));
    // Soldier i fights with two attacks of class i, each naming the same alternative.
    const int count = static_cast<int>(std::size(classes));
    for (int i = 0; i < count; ++i) {
        for (int which : {0, 1}) {
            // First attacks get the counters 100 to 119 and second ones 200 to 219, clear of each
            // other and of the alternative at 99.
            CAttackData attack = w.Attack(GeneratorWorld::AttackId(100 + 100 * which + i));
            attack.attackClass = classes[i];
            attack.altAttack = alternative;
            w.AddAttack(attack);
        }
        auto soldier = w.Soldier(GeneratorWorld::UnitId(1 + i), GeneratorWorld::AttackId(100 + i));
        soldier.soldier.attack2 = GeneratorWorld::AttackId(200 + i);
        w.AddSoldier(soldier);
    }
    // The twenty soldiers share one world, so Finish runs once and the loop below can generate
    // from it class by class.
    w.Finish();
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(classes[i].GetText());
        const bool changesShape =
            classes[i] == LAttackClass::L_DOPPELGANGER || classes[i] == LAttackClass::L_TRANSFORM_SELF;
        // Level 2 is enough, since what counts here is which copies exist and not how far they are
        // raised.
        const CNorvastID id = w.Generator().GetGeneratedUnitId(GeneratorWorld::UnitId(1 + i), 2);
        ASSERT_TRUE(w.Generator().GenerateUnit(id));
        auto withType = [&](int type) { return CNorvastID::FromParts(0, 0, type, id.GetCounter()); };
        const IUsSoldier* soldier = QueryIUsSoldier(w.Units().Find(id));
        ASSERT_NE(soldier, nullptr);
        const struct {
            const IAttack* copy;
            int alternativeType;
        } attacks[] = {{soldier->GetAttack(), 16}, {soldier->GetAttack2(), 18}};
        for (const auto& a : attacks) {
            ASSERT_NE(a.copy, nullptr);
            // Looked up by the identifier that a copy would have, so an unwanted copy is found
            // even if no attack names it.
            const IAttack* copied = w.Attacks().Find(withType(a.alternativeType));
            EXPECT_EQ(copied != nullptr, changesShape) << a.alternativeType;
            // The link has to agree with the table: it leads to the new copy and not to the loaded
            // alternative, and it is empty for the other classes.
            EXPECT_EQ(a.copy->GetAltAttackId(), changesShape ? withType(a.alternativeType) : CNorvastID())
                << a.alternativeType;
        }
    }
}

TEST_F(GeneratedSoldier, GeneratedLeaderRaisesItsLeaderParts) {
    // Level 3 is the switch level itself, so both steps use the first upgrade and the second does
    // not apply.
    const IUsUnit* unit = Generate(GeneratorWorld::UnitId(2), 3);
    ASSERT_NE(unit, nullptr);
    const IUsStackLeader* stack = QueryIUsStackLeader(unit);
    const IUsLeader* leader = CastToIUsLeader(unit);
    ASSERT_TRUE(stack && leader);
    EXPECT_EQ(QueryIUsSoldier(unit)->GetLevel(), 3);
    EXPECT_EQ(QueryIUsSoldier(unit)->GetHitPoints(), 100 + 2 * 10);
    // Movement and negotiation grow with the upgrade, 20 + 14 and 10 + 2. Scouting and leadership
    // have no part in it and keep the base values.
    EXPECT_EQ(stack->GetMovement(), 20 + 2 * 7);
    EXPECT_EQ(stack->GetNegotiate(), 10 + 2 * 1);
    EXPECT_EQ(stack->GetScout(), 3);
    EXPECT_EQ(stack->GetLeadership(), 2);
    EXPECT_TRUE(stack->HasAbility(LLeaderAbility::L_ROD));
    EXPECT_TRUE(stack->CanMoveOn(LGroundCategory::L_PLAIN));
    // The leader view has an enrolment cost of its own, 200 at the base, and the upgrade's
    // enrolment cost is added to that as well: 200 + 40 = 240.
    EXPECT_EQ(leader->GetEnrollCost(), Gold(200 + 2 * 20));
    EXPECT_EQ(leader->GetCategory(), LLeaderCategory::L_FIGHTER);
    EXPECT_EQ(leader->GetPrevId(), w.Generator().GetGeneratedUnitId(GeneratorWorld::UnitId(2), 2));
    EXPECT_EQ(unit->GetCategory(), LUnitCategory::L_LEADER);
}

TEST_F(GeneratedSoldier, GeneratedTypesOfferTheViewsOfTheirBase) {
    const EUsView views[] = {EUsView::kSoldier,       EUsView::kStackLeader, EUsView::kLeader,
                             EUsView::kRacialSoldier, EUsView::kSummon,      EUsView::kGlobal,
                             EUsView::kNoble,         EUsView::kIllusion,    EUsView::kGuardian};
    for (int base : {1, 2}) {
        IUsUnit* loaded = w.Units().Find(GeneratorWorld::UnitId(base));
        // Generate answers a const pointer, but the views are asked for on the object as it comes
        // from the table.
        IUsUnit* generated = const_cast<IUsUnit*>(Generate(GeneratorWorld::UnitId(base), 4));
        ASSERT_TRUE(loaded && generated);
        // What is compared is whether a view exists, not which one. A view that only one of the
        // two offers fails the test, so code that casts a loaded type can treat a generated one
        // alike.
        for (EUsView view : views)
            EXPECT_EQ(loaded->Cast(view) != nullptr, generated->Cast(view) != nullptr)
                << "base " << base << ", view " << static_cast<int>(view);
        EXPECT_EQ(generated->GetCategory(), loaded->GetCategory());
    }
}

TEST(UnitGeneratorRefusals, OtherCategoriesAndTypesWithoutAttack) {
    GeneratorWorld w;
    w.AddAttack(w.Attack(GeneratorWorld::AttackId(1)));
    // A guardian: its attack copies are made, the type is not.
    auto guardian = std::make_unique<umtest::FakeUnitType>("G000UU0001");
    guardian->category = LUnitCategory::L_GUARDIAN;
    guardian->leader = false;
    w.AddUnit(std::move(guardian));
    // The soldier names an attack that is not in the table, so there is nothing to copy.
    w.AddSoldier(w.Soldier(GeneratorWorld::UnitId(2), GeneratorWorld::AttackId(7))); // no such attack
    w.Finish();
    // The fake guardian's attack is the table's.
    dynamic_cast<umtest::FakeUnitType*>(w.Units().Find(Id("G000UU0001")))->attack =
        w.Attacks().Find(GeneratorWorld::AttackId(1));

    IUnitGenerator& g = w.Generator();
    // An identifier is handed out whatever the category. The refusal comes only when the type is
    // to be built.
    const CNorvastID guardianTwo = g.GetGeneratedUnitId(Id("G000UU0001"), 2);
    ASSERT_FALSE(guardianTwo.IsEmpty());
    EXPECT_FALSE(g.GenerateUnit(guardianTwo));
    EXPECT_EQ(w.Units().Find(guardianTwo), nullptr);
    // The attacks are copied before the category is judged, so a refused type still leaves its
    // copies in the attacks table.
    EXPECT_NE(w.Attacks().Find(CNorvastID::FromParts(0, 0, 15, guardianTwo.GetCounter())), nullptr);
    // Asked again, the copies are there already: still false, nothing added twice.
    EXPECT_FALSE(g.GenerateUnit(guardianTwo));

    // Here too the identifier comes without complaint and the failure appears in GenerateUnit,
    // which adds no type.
    const CNorvastID noAttack = g.GetGeneratedUnitId(GeneratorWorld::UnitId(2), 2);
    EXPECT_FALSE(g.GenerateUnit(noAttack));
    EXPECT_EQ(w.Units().Find(noAttack), nullptr);
}

// With no types or more than 32767 the identifier arithmetic has no room: nothing is generated.
TEST(UnitGeneratorRefusals, TablesWithoutRoomForGeneratedTypes) {
    struct Case {
        int types;
        int maxLevel;
    };
    // 65535 / 32768 is 1, so the maximum level is the base level and no counters are left for
    // higher ones. One type fewer would give 65535 / 32767 = 2. With no types there is nothing to
    // divide by, and the maximum is 0.
    for (const Case& c : {Case{0, 0}, Case{32768, 1}}) {
        SCOPED_TRACE(c.types);
        GeneratorWorld w;
        for (int i = 0; i < c.types; ++i) {
            auto unit = std::make_unique<umtest::FakeUnitType>();
            unit->SetId(GeneratorWorld::UnitId(i));
            w.AddUnit(std::move(unit));
        }
        w.Finish();
        IUnitGenerator& g = w.Generator();
        EXPECT_EQ(g.GetMaxLevel(), c.maxLevel);
        // With a maximum of 1 a type owns 1 - 1 = 0 counters, so a counter cannot be divided back
        // into an ordinal and the answer has to be empty.
        EXPECT_TRUE(g.GetBaseTypeId(Id("G000UG0000")).IsEmpty());
        EXPECT_TRUE(g.GetGeneratedUnitId(GeneratorWorld::UnitId(0), 2).IsEmpty());
        EXPECT_FALSE(g.GenerateUnit(Id("G000UG0000")));
        EXPECT_FALSE(g.GenerateUnit(Id("G000UG0001")));
        if (c.types > 0) {
            // Asking for the type's own level needs no free counters, so it still works with a
            // full table.
            EXPECT_EQ(g.GetGeneratedUnitId(GeneratorWorld::UnitId(0), 1), GeneratorWorld::UnitId(0));
        }
    }
}

TEST(UnitGeneratorRefusals, NoUnitsTableAtAll) {
    kytest::TestWorld world;
    CGlobalData& holder = world.Build();
    // The generator is built directly on a holder into which no units were loaded, so each call
    // has to cope without the table.
    CUnitGenerator g(holder);
    EXPECT_EQ(g.GetMaxLevel(), 0);
    EXPECT_FALSE(g.GenerateUnit(Id("G000UG0000")));
    EXPECT_TRUE(g.GetGeneratedUnitId(Id("G000UU0001"), 2).IsEmpty());
    // A unit-type identifier is its own base, and that answer needs no lookup.
    EXPECT_EQ(g.GetBaseTypeId(Id("G000UU0001")), Id("G000UU0001"));
}

} // namespace
