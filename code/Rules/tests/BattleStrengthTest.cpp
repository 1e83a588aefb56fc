// The strength estimate: the unit formula's factors on types of known numbers, the defence bonus of
// cities, the win and city chances (an empty defence among them) and the nearby enemies.
#include "StrengthTestFixture.h"

#include "BattleRecord/CBattleState.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/BattleStrength.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <algorithm>
#include <cmath>

using namespace strengthtest;

namespace {

// Tests the strength estimate from the bottom up: one unit, a group, the two sides of a battle
// record, then the win, city and battle chances built on those numbers. Tests set up their own
// stacks through the fixture on the sample scenario in m_map and change them with visitors in
// apply mode. The helpers take an id and look the object up in the map at each call, so a test
// reads the state after its latest change. Set-up steps that a result depends on are asserted
// first, so a failed set-up is not mistaken for a wrong strength.
class BattleStrengthTest : public StrengthWorldTest {
protected:
    const CNorUnit* Unit(const CNorvastID& id) { return GetUnit(m_map.get(), id); }
    const CNorUnitGroup* Group(const CNorvastID& holder) { return GetUnitGroupOf(m_map.get(), holder); }
    // A fortification of the sample scenario: a capital, or a village of that size.
    CNorvastID FindFortification(bool capital, int32_t size = 0) {
        // Returns the first match in the map's order. A fortification that does not cast to
        // CNorVillage counts as a capital, and size is ignored then. With no match the id is
        // empty, so the caller has to check it.
        for (iterator_omap it(m_map.get(), kIdTypeFortification); !it.IsEnd(); it.Next()) {
            const auto* village = dynamic_cast<const CNorVillage*>(it.GetObject());
            if (capital ? !village : village && village->GetSize() == size) return *it.GetId();
        }
        return CNorvastID();
    }
};

TEST_F(BattleStrengthTest, UnitStrengthFactorsOnKnownTypes) {
    // The baseline is 80 x 50 x 100 / 10000 = 40 for the plain type. The other cases change one
    // factor each and expect a multiple of it.
    const CNorvastID stack = NewStack(kLeader, {2, 2});
    struct Case {
        const char* name;
        const char* type;
        int enemies;
        int armorBonus;
        double expected;
    };
    // Armour divides by the share of damage let through: 50 gives 100 / (100 - 50) = 2, so 80. 95
    // is cut to 90 and gives 100 / 10 = 10, so 400; uncut it would give 20 and 800. Reach
    // multiplies by the targets hit: 3 x 40 = 120 against 6 enemies, but 1 x 40 against one.
    const Case cases[] = {
        {"power 80 x damage 50 x 100 hit points", kPlain, 1, 0, 40.0},
        {"attacking twice", kTwice, 1, 0, 80.0},
        {"reach L_ALL against 6 enemies: R = 3", kReachAll, 6, 0, 120.0},
        {"reach L_ALL against 1 enemy: R = 1", kReachAll, 1, 0, 40.0},
        {"always immune to weapons: x 1.57", kImmune, 1, 0, 40.0 * 1.57},
        {"armour 95 counts as 90: A = 10", kPlain, 1, 95, 400.0},
        {"armour 50: A = 2", kPlain, 1, 50, 80.0},
    };
    // Not advanced in the loop: each case puts its unit on the same place, which the removal at
    // the end of the round has freed.
    int32_t place = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CNorvastID unit = AddUnit(stack, c.type, place);
        ASSERT_FALSE(unit.IsEmpty());
        EXPECT_NEAR(UnitStrength(Unit(unit), true, nullptr, c.armorBonus, c.enemies, false), c.expected,
                    1e-9);
        // Without this removal the next case would find place 1 taken and could not add its unit.
        ASSERT_TRUE(VisitorRmvUnitFromGroup(unit, stack, false, false, m_map.get(), kVisitorApply));
    }
    // A null unit is accepted and adds nothing, so a caller may pass on a failed lookup.
    EXPECT_EQ(UnitStrength(nullptr, true, nullptr, 0, 1, false), 0.0);
}

TEST_F(BattleStrengthTest, DeadUnitsCountOnlyForMaximumAndNeverInGroups) {
    const CNorvastID stack = NewStack(kLeader, {2, 2});
    const CNorvastID living = AddUnit(stack, kPlain, 1);
    const CNorvastID dead = AddUnit(stack, kPlain, 3);
    // 60 of the 100 hit points are taken, which leaves 40 for the strength and the battle entry
    // checked below.
    ASSERT_TRUE(VisitorChangeUnitHP(living, -60, m_map.get(), kVisitorApply));
    // Far more than the unit has, so it dies whatever its type's hit points are. The next
    // assertion confirms it before the zero strength is tested.
    ASSERT_TRUE(VisitorChangeUnitHP(dead, -1000, m_map.get(), kVisitorApply));
    ASSERT_FALSE(Unit(dead)->IsAlive());

    // Strength scales with the current hit points: 40 x 40 / 100 = 16. The last argument switches
    // to full hit points, which is why the same unit then gives 40, and the dead one too.
    EXPECT_NEAR(UnitStrength(Unit(living), true, nullptr, 0, 1, false), 16.0, 1e-9); // 40 hit points
    EXPECT_NEAR(UnitStrength(Unit(living), true, nullptr, 0, 1, true), 40.0, 1e-9);  // the maximum
    EXPECT_EQ(UnitStrength(Unit(dead), true, nullptr, 0, 1, false), 0.0);
    EXPECT_NEAR(UnitStrength(Unit(dead), true, nullptr, 0, 1, true), 40.0, 1e-9);

    // A unit that joins a battle dead starts with its death counted; a living one without statuses.
    CBattleState battle;
    battle.AddUnit(m_map.get(), dead, stack);
    battle.AddUnit(m_map.get(), living, stack);
    EXPECT_TRUE(battle.HasStatus(dead, CBattleState::kStatusDead));
    EXPECT_TRUE(battle.HasStatus(dead, CBattleState::kStatusDeathCounted));
    EXPECT_FALSE(battle.HasStatus(living, CBattleState::kStatusDead));
    // The flags hold the place in the group beside the status bits, so the mask is needed before
    // comparing with place 1.
    EXPECT_EQ(battle.FindUnit(living)->flags & CBattleUnitEntry::kPositionMask, 1);
    EXPECT_EQ(battle.FindUnit(living)->hitPoints, 40);

    // The leader's type is not one of the known types, so its share is measured and not written as
    // a number.
    const CNorUnit* leader = Unit(GetStack(m_map.get(), stack)->GetLeader());
    const double leaderMax = UnitStrength(leader, true, nullptr, 0, 1, true);
    // Only the living plain unit's 40 is added to the leader's maximum. If the group counted its
    // dead unit, the maximum would bring another 40, since the unit formula alone does not leave
    // it out in that mode.
    EXPECT_NEAR(GroupStrength(m_map.get(), stack, true, Group(stack), 1, nullptr, true, true),
                leaderMax + 40.0, 1e-9);
}

TEST_F(BattleStrengthTest, TransformedByAnotherUnitCountsAsItsTypeBefore) {
    const CNorvastID stack = NewStack(kLeader, {2, 2});
    const CNorvastID unit = AddUnit(stack, kTwice, 1);
    // The type goes from one worth 80 to one worth 40, so the two results below tell which type
    // was used.
    ASSERT_TRUE(VisitorTransformUnit(unit, kytest::Id(kPlain), true, m_map.get(), kVisitorApply));
    CBattleState battle;
    battle.AddUnit(m_map.get(), unit, stack);
    // A battle record alone changes nothing: without the status the unit counts as what it is now.
    EXPECT_NEAR(UnitStrength(Unit(unit), true, &battle, 0, 1, false), 40.0, 1e-9);
    battle.SetStatus(unit, CBattleState::kStatusTransformedByOther, true);
    // With the status set the strength comes from the type before the change, 80, though the unit
    // in the map is still the plain one.
    EXPECT_NEAR(UnitStrength(Unit(unit), true, &battle, 0, 1, false), 80.0, 1e-9);
}

// The battle record's start stores each side's strength through the estimator the engine passes:
// the group's strength against the other group's living units, the defenders with their city's bonus.
TEST_F(BattleStrengthTest, BattleRecordInitStoresEachSidesStrength) {
    const CNorvastID attacker = NewStack(kLeader, {2, 2});
    ASSERT_FALSE(AddUnit(attacker, kPlain, 0).IsEmpty());
    CNorvastID defender;
    // Stops at the first stack that stands inside a fortification, because the defender must have
    // a city's bonus for this test.
    for (iterator_omap it(m_map.get(), kIdTypeStack); !it.IsEnd() && defender.IsEmpty(); it.Next())
        if (GetStack(m_map.get(), *it.GetId())->IsInside()) defender = *it.GetId();
    ASSERT_FALSE(defender.IsEmpty());
    // With a bonus of 0 the last comparison, with and without the bonus, would have nothing to
    // show.
    ASSERT_GT(GetDefenceBonus(m_map.get(), defender, false), 0);
    CBattleState battle;
    battle.Init(m_map.get(), attacker, defender, &EstimateBattleSideStrength);
    // The counts are used crosswise: the attackers' strength needs the number of living defenders
    // and the reverse, as reach depends on how many enemies there are.
    const int attackers = CountLivingUnits(m_map.get(), Group(attacker));
    const int defenders = CountLivingUnits(m_map.get(), Group(defender));
    // Exact equality is right here, because the stored value comes from the same calculation with
    // the same inputs.
    EXPECT_EQ(battle.GetStrength(true),
              GroupStrength(m_map.get(), attacker, true, Group(attacker), defenders, &battle, false, false));
    EXPECT_EQ(battle.GetStrength(false),
              GroupStrength(m_map.get(), defender, false, Group(defender), attackers, &battle, false, false));
    // The argument before the last leaves the defence bonus out when true, so the stored strength
    // must be above this one.
    EXPECT_GT(battle.GetStrength(false),
              GroupStrength(m_map.get(), defender, false, Group(defender), attackers, &battle, true, false));
}

TEST_F(BattleStrengthTest, DefenceBonusOfCapitalsAndVillages) {
    const CNorvastID capital = FindFortification(true);
    const CNorvastID village3 = FindFortification(false, 3);
    ASSERT_FALSE(capital.IsEmpty());
    ASSERT_FALSE(village3.IsEmpty());
    const CNorvastID outside = NewStack(kLeader, {2, 2});
    CNorvastID inside;
    // No early stop, so the last stack found inside a city is used. The expected bonus is worked
    // out from that stack's own city below.
    for (iterator_omap it(m_map.get(), kIdTypeStack); !it.IsEnd(); it.Next())
        if (static_cast<const CNorStack*>(GetStack(m_map.get(), *it.GetId()))->IsInside())
            inside = *it.GetId();
    ASSERT_FALSE(inside.IsEmpty());
    // The sample's PROT_1..PROT_5 with PROT_3 changed.
    const int villageBonus[] = {0, 5, 10, kProtVillage3, 20, 30};
    const CFortification* insideCity =
        GetFortification(m_map.get(), GetStack(m_map.get(), inside)->GetInside());
    const auto* insideVillage = dynamic_cast<const CNorVillage*>(insideCity);
    // The stack may be inside a village or a capital, depending on the scenario; a city that is no
    // village takes the capital's bonus.
    const int insideBonus = insideVillage ? villageBonus[insideVillage->GetSize()] : kProtCapital;
    struct Case {
        const char* name;
        CNorvastID holder;
        bool attacker;
        int expected;
    };
    // The bonus goes with the city, whether the holder is the city itself or a stack inside it.
    // The attacker flag overrides that, so even a capital's id gives 0.
    const Case cases[] = {
        {"capital's defenders", capital, false, kProtCapital},
        {"village of SIZE 3", village3, false, kProtVillage3},
        {"attackers never", capital, true, 0},
        {"a stack outside", outside, false, 0},
        {"a stack inside a city", inside, false, insideBonus},
        {"a missing id", CNorvastID(), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetDefenceBonus(m_map.get(), c.holder, c.attacker), c.expected);
    }
}

TEST_F(BattleStrengthTest, WinChance) {
    const CNorvastID stack = NewStack(kLeader, {2, 2});
    const CNorUnitGroup* fighters = Group(stack);
    // A garrison of one unit always immune to weapons.
    const CNorvastID village = FindFortification(false, 3);
    // A copy of the ids, since the loop removes units from the very group they were read from.
    const KyVector<CNorvastID> garrison = Group(village)->GetUnits();
    for (const CNorvastID& unit : garrison)
        ASSERT_TRUE(VisitorRmvUnitFromGroup(unit, village, false, false, m_map.get(), kVisitorApply));
    ASSERT_FALSE(AddUnit(village, kImmune, 0).IsEmpty());
    const CNorUnitGroup empty;
    struct Case {
        const char* name;
        const CNorUnitGroup* defenders;
        double d;
        const CNorUnitGroup* attackers;
        double a;
        double r;
        double expected;
    };
    // The chance is a / d x 0.5, at most 1: 20 / 40 x 0.5 = 0.25. Reinforcements join d in one of
    // two ways. A strong defence adds them: 40 / (40 + 40) x 0.5 = 0.25. A weak one takes the
    // larger of d and r: 40 / 80 x 0.5 = 0.25, where adding would give 40 / 90 x 0.5 = 0.22. In
    // the last two cases d is 0 and a is 100, yet the result is 0, as the attackers can do no
    // harm.
    const Case cases[] = {
        {"half the ratio", fighters, 40, fighters, 20, 0, 0.25},
        {"limited to 1", fighters, 10, fighters, 100, 0, 1.0},
        {"strong defence adds the reinforcements", fighters, 40, fighters, 40, 40, 0.25},
        {"weak defence takes the larger", fighters, 10, fighters, 40, 20, 1.0},
        {"weak defence takes the larger (own)", fighters, 15, fighters, 40, 5, 1.0},
        {"weak defence, strong reinforcements", fighters, 10, fighters, 40, 80, 0.25},
        {"no defence against an attack", fighters, 0, fighters, 10, 0, 1.0},
        {"no defence and no attack", fighters, 0, fighters, 0, 0, 0.0},
        {"an empty group is always harmed", &empty, 0, &empty, 0, 0, 0.0},
        {"defenders always immune to the attackers", Group(village), 0, fighters, 100, 0, 0.0},
        {"attackers without a damage dealer", fighters, 0, &empty, 100, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double chance = GetWinChance(m_map.get(), c.defenders, c.d, c.attackers, c.a, c.r);
        // Where both strengths are 0 a plain division would give NaN; this check names that
        // failure apart from a merely wrong number.
        EXPECT_FALSE(std::isnan(chance));
        EXPECT_DOUBLE_EQ(chance, c.expected);
    }
}

TEST_F(BattleStrengthTest, CityAttackChanceAgainstAnEmptyCity) {
    const CNorvastID village = FindFortification(false, 3);
    ASSERT_FALSE(village.IsEmpty());
    // Empty the city: its garrison and any stack inside.
    const CFortification* city = GetFortification(m_map.get(), village);
    // Only the garrison is removed below, so a visiting stack would go on defending the village
    // and spoil the test.
    ASSERT_TRUE(city->GetVisitingStack().IsEmpty());
    const KyVector<CNorvastID> garrison = city->GetGroup().GetUnits();
    for (const CNorvastID& unit : garrison)
        ASSERT_TRUE(VisitorRmvUnitFromGroup(unit, village, false, false, m_map.get(), kVisitorApply));
    CKyPoint entrance;
    ASSERT_TRUE(GetFortificationEntrance(village, m_map.get(), entrance));

    // Three cells from the entrance towards the origin, held at 0 so that a village near the edge
    // does not give a negative cell.
    const CNorvastID attacker = NewStack(kLeader, {std::max(entrance.x - 3, 0), std::max(entrance.y - 3, 0)});
    EXPECT_DOUBLE_EQ(GetCityAttackChance(m_map.get(), attacker, village, nullptr, false), 1.0);
    // A stack whose only unit is dead attacks with 0: no chance, not a division of 0 by 0.
    ASSERT_TRUE(VisitorChangeUnitHP(GetStack(m_map.get(), attacker)->GetLeader(), -10000, m_map.get(),
                                    kVisitorApply));
    const double none = GetCityAttackChance(m_map.get(), attacker, village, nullptr, false);
    EXPECT_FALSE(std::isnan(none));
    EXPECT_EQ(none, 0.0);
    // Ids of another class or naming nothing.
    EXPECT_EQ(GetCityAttackChance(m_map.get(), village, village, nullptr, false), 0.0);
    EXPECT_EQ(GetCityAttackChance(m_map.get(), attacker, attacker, nullptr, false), 0.0);
}

TEST_F(BattleStrengthTest, NearbyEnemiesCountUnlessStandingOrOfTheSubRace) {
    const CKyPoint centre(30, 30);
    // What the sample scenario already has around the cell, before the test's neutral stacks.
    const CNorvastID neutralSubRace = GetSubRaceIdOf(m_map.get(), NewStack(kLeader, {0, 0}));
    // Measured before the test's stacks are placed around the centre, so that later sums can be
    // given as additions to it.
    const double before =
        GetNearbyEnemyStrength(m_map.get(), CNorvastID(), CNorvastID(), false, centre, 2, false);
    const double beforeOthers =
        GetNearbyEnemyStrength(m_map.get(), neutralSubRace, CNorvastID(), false, centre, 2, false);

    const CNorvastID target = NewStack(kLeader, centre);
    const CNorvastID mover = NewStack(kLeader, {33, 30});
    NewStack(kLeader, {30, 33});                        // standing: left out
    const CNorvastID far = NewStack(kLeader, {30, 42}); // outside the window
    // The stack at (30, 33) is not in this list, and that is what leaves it out. The far one does
    // move, so only its distance can exclude it.
    for (const CNorvastID& id : {target, mover, far})
        ASSERT_TRUE(VisitorChangeStackOrder(id, LOrderCategory::L_ROAM, CNorvastID(), false, m_map.get(),
                                            kVisitorApply));
    int added = 0; // the strongest of them all
    // Fills the places the leader leaves free, counting only units that were really added, to make
    // the target stronger than the mover, which has its leader alone.
    for (int32_t place = 0; place < 6; ++place)
        if (Group(target)->GetUnitIdByPosition(place).IsEmpty() && !AddUnit(target, kTwice, place).IsEmpty())
            ++added;
    ASSERT_GE(added, 2);
    // Takes the same 2 as the calls under test; with another number of enemies the group strengths
    // might not add up to their result.
    auto strength = [&](const CNorvastID& id) {
        return GroupStrength(m_map.get(), id, false, Group(id), 2, nullptr, false, false);
    };
    // If something already near the centre were stronger, the target would not be the strongest
    // and the zero expected below would not hold.
    ASSERT_GT(strength(target), before);
    const CKyPoint cell = GetStack(m_map.get(), target)->GetPosition();
    ASSERT_EQ(cell, centre);
    // The target is the strongest: nothing.
    EXPECT_EQ(GetNearbyEnemyStrength(m_map.get(), CNorvastID(), target, false, cell, 2, false), 0.0);
    // Another target: the moving stacks within the window, the standing one and the far one left out.
    EXPECT_NEAR(GetNearbyEnemyStrength(m_map.get(), CNorvastID(), mover, false, cell, 2, false),
                before + strength(target) + strength(mover), 1e-9);
    // The attacker's own sub-race is never counted.
    EXPECT_NEAR(GetNearbyEnemyStrength(m_map.get(), neutralSubRace, mover, false, cell, 2, false),
                beforeOthers, 1e-9);
}

TEST_F(BattleStrengthTest, BattleChanceCountsReinforcementsOnlyWhenAsked) {
    const CNorvastID attacker = NewStack(kLeader, {36, 36});
    AddUnit(attacker, kTwice, 1);
    const CNorvastID defender = NewStack(kLeader, {40, 36});
    const CNorvastID helper = NewStack(kLeader, {40, 40});
    // A full group of units that attack twice makes the helper heavy enough to change the chance
    // clearly.
    for (int32_t place = 0; place < 6; ++place)
        if (Group(helper)->GetUnitIdByPosition(place).IsEmpty()) AddUnit(helper, kTwice, place);
    // A standing stack is not counted as a nearby enemy, so without this order the helper could
    // never join.
    ASSERT_TRUE(VisitorChangeStackOrder(helper, LOrderCategory::L_ROAM, CNorvastID(), false, m_map.get(),
                                        kVisitorApply));
    const CKyPoint cell = GetStack(m_map.get(), defender)->GetPosition();
    // The argument before the last asks for reinforcements. It is false here, which gives the
    // value the later calls are compared with.
    const double alone = GetBattleChance(m_map.get(), attacker, Group(attacker), defender, Group(defender),
                                         nullptr, cell, false, false);
    const double a = GroupStrength(m_map.get(), attacker, true, Group(attacker),
                                   Group(defender)->GetUnitCount(), nullptr, true, false);
    const double d = GroupStrength(m_map.get(), defender, false, Group(defender),
                                   Group(attacker)->GetUnitCount(), nullptr, false, false);
    // The same half ratio as in the win chance, rebuilt from the two group strengths, with no
    // share for the helper.
    EXPECT_DOUBLE_EQ(alone, std::min(1.0, a / d * 0.5));
    // Every stack here is of the neutral sub-race, the attacker's own: nothing joins.
    EXPECT_DOUBLE_EQ(GetBattleChance(m_map.get(), attacker, Group(attacker), defender, Group(defender),
                                     nullptr, cell, true, false),
                     alone);
    // Given to a playable player, the attacker meets the moving neutral stack as the defender's ally.
    const CFortification* capital = GetFortification(m_map.get(), FindFortification(true));
    // Takes the attacker out of the neutral sub-race, so the helper is no longer on its side.
    ASSERT_TRUE(VisitorChangeStackOwner(attacker, capital->GetOwner(), capital->GetSubRace(), m_map.get(),
                                        kVisitorApply));
    // The change of owner alone must not move the chance; only then can the drop below be put down
    // to the helper.
    EXPECT_DOUBLE_EQ(GetBattleChance(m_map.get(), attacker, Group(attacker), defender, Group(defender),
                                     nullptr, cell, false, false),
                     alone);
    EXPECT_LT(GetBattleChance(m_map.get(), attacker, Group(attacker), defender, Group(defender), nullptr,
                              cell, true, false),
              alone);
}

TEST(BattleStrengthDistanceTest, CellDistance) {
    EXPECT_DOUBLE_EQ(GetCellDistance({0, 0}, {3, 4}), 5.0);
    EXPECT_DOUBLE_EQ(GetCellDistance({10, 10}, {10, 10}), 0.0);
    // Negative cells work too, as only the differences count: 3 and 4 again give 5.
    EXPECT_DOUBLE_EQ(GetCellDistance({-1, -1}, {2, 3}), 5.0);
}

} // namespace
