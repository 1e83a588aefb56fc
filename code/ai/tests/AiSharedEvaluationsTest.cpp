// The evaluations the layers share, on small fixtures placed into the sample scenario: the human
// player (a mage lord) knows a single-target fire attack of level 1, a heal and a boost; the
// heretics two lowering spells.
#include "ai/AiEffectiveOrder.h"
#include "ai/AiSharedEvaluations.h"
#include "ai/tests/AiSharedFixture.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/VillageVisitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kytest::Id;

namespace {

// Leaders and soldiers of the sample Globals by killed-experience: a noble 30; soldiers 25 and 20;
// leaders 50, 60, 90 and 140; a soldier always immune to fire.
constexpr const char kNoble30[] = "G000UU0016";
constexpr const char kLeader50[] = "G000UU00b4"; // leads five units
constexpr const char kSoldier25[] = "G000UU0020";
constexpr const char kSoldier20[] = "G000UU0023";
constexpr const char kLeader60[] = "G000UU0010";
constexpr const char kLeader90[] = "G000UU0011";
constexpr const char kLeader140[] = "G000UU0012";
constexpr const char kFireImmune[] = "G000UU0042";
constexpr const char kSpellFire[] = "G000SS0001";      // attack, level 1, single target
constexpr const char kSpellAreaWater[] = "G000SS0002"; // attack, level 3, area 3
constexpr const char kSpellHeal[] = "G000SS0003";

// A corner of the sample map with room for the fixtures.
const CKyPoint kField(30, 40);

class AiSharedTest : public aiworld::AiSharedSuite {};

// The flag of SetOrder selects which order is written: true for the AI order, false for the
// stack's own. Once the own order is L_STAND it wins, and the target is the empty one that came
// with it, not the assisted stack.
TEST_F(AiSharedTest, EffectiveOrderIsTheAiOrderOnlyWhileTheOrderIsNormal) {
    const CNorvastID stack = NewStack(kLeader60, m_heretic, kField);
    const CNorvastID other = NewStack(kLeader60, m_heretic, kField);
    SetOrder(stack, LOrderCategory::L_ASSIST, other, true);
    EXPECT_EQ(AiEffectiveOrder(*GetStack(Map(), stack)).order, LOrderCategory::L_ASSIST);
    EXPECT_EQ(AiEffectiveOrder(*GetStack(Map(), stack)).target, other);
    SetOrder(stack, LOrderCategory::L_STAND, CNorvastID(), false);
    EXPECT_EQ(AiEffectiveOrder(*GetStack(Map(), stack)).order, LOrderCategory::L_STAND);
    EXPECT_TRUE(AiEffectiveOrder(*GetStack(Map(), stack)).target.IsEmpty());
}

// The mean runs over the whole group, leader included: (50 + 5 x 20) / 6 = 25 is still class 1,
// and (50 + 4 x 20) / 5 = 26 is already class 2. The three numbers of a plan are how many spells
// are wanted, then the lowest and the highest level, so class 3 with {2, 3, 4} wants two spells of
// levels 3 to 4.
TEST_F(AiSharedTest, StrengthClassTakesTheIntegerMeanOfKilledExperience) {
    struct Row {
        const char* what;
        std::vector<const char*> units; // the leader first
        int32_t strengthClass;
        AiSpellLevels plan;
    };
    const std::vector<Row> rows = {
        {"mean 25 (50, five of 20)",
         {kLeader50, kSoldier20, kSoldier20, kSoldier20, kSoldier20, kSoldier20},
         1,
         {2, 1, 2}},
        {"mean 26 (50, four of 20)",
         {kLeader50, kSoldier20, kSoldier20, kSoldier20, kSoldier20},
         2,
         {2, 2, 3}},
        {"60", {kLeader60}, 2, {2, 2, 3}},
        {"90", {kLeader90}, 3, {2, 3, 4}},
        {"140", {kLeader140}, 4, {3, 3, 5}},
    };
    for (const Row& row : rows) {
        // Every row asks for the same cell; stacks of earlier rows stay on the map, and NewStack
        // moves on to the next free cell.
        const CNorvastID stack = NewStack(row.units[0], m_heretic, kField);
        const int32_t leaderPlace = GetStack(Map(), stack)->GetGroup().GetUnitPosition(LeaderOf(stack));
        int32_t place = 0;
        // Fills the places from 0 upwards and steps over the leader's. With the leader at 2, five
        // soldiers go to 0, 1, 3, 4 and 5.
        for (size_t i = 1; i < row.units.size(); ++i, ++place) {
            if (place == leaderPlace) ++place;
            AddUnit(stack, row.units[i], place);
        }
        EXPECT_EQ(AiStrengthClass(Map(), stack), row.strengthClass) << row.what;
        EXPECT_EQ(AiSpellPlan(Map(), stack, false), row.plan) << row.what;
        // The flag is checked for class 1 only, where it raises the lowest level from 1 to 2 and
        // so turns {2, 1, 2} into {2, 2, 2}.
        if (row.strengthClass == 1) {
            EXPECT_EQ(AiSpellPlan(Map(), stack, true), (AiSpellLevels{2, 2, 2})) << "the early-class flag";
        }
    }
    // An empty id counts as the lowest class and not as an error.
    EXPECT_EQ(AiStrengthClass(Map(), CNorvastID()), 1);
}

TEST_F(AiSharedTest, SpellWorksWhileFewerThanHalfTheUnitsAreImmune) {
    const CNorvastID half = NewStack(kLeader60, m_heretic, kField);
    // The leader occupies place 2 of the group, so the added units use places 1 and 3.
    AddUnit(half, kFireImmune, 1);
    const CNorvastID third = NewStack(kLeader60, m_heretic, kField);
    AddUnit(third, kFireImmune, 1);
    AddUnit(third, kSoldier25, 3);
    EXPECT_FALSE(AiSpellWorks(Map(), half, Id(kSpellFire))) << "one of two immune";
    EXPECT_TRUE(AiSpellWorks(Map(), third, Id(kSpellFire))) << "one of three immune";
    // The same half-immune stack that stops the fire attack takes the heal, because immunity is
    // weighed for attack spells and not for this category.
    EXPECT_TRUE(AiSpellWorks(Map(), half, Id(kSpellHeal))) << "other categories always work";
    // A missing group fails even for a heal, so the category alone does not decide the answer.
    EXPECT_FALSE(AiSpellWorks(Map(), CNorvastID(), Id(kSpellHeal))) << "no group";
    EXPECT_FALSE(AiSpellWorks(Map(), half, Id("G000SS0fff"))) << "no such spell";
}

// The ratio is the lost share of a unit's full hit points, the largest in the group; the damage is
// the plain sum of lost hit points. A badly wounded unit standing alone in front is reported as
// 0.99 whatever its real share.
TEST_F(AiSharedTest, WoundMeasures) {
    // The leader (150 hit points) stands in the front position 2; soldiers (110) join it.
    const CNorvastID stack = NewStack(kLeader60, m_heretic, kField);
    const CNorvastID leader = LeaderOf(stack);
    ASSERT_EQ(GetStack(Map(), stack)->GetGroup().GetUnitPosition(leader), 2);
    EXPECT_DOUBLE_EQ(WorstWoundRatio(Map(), stack), 0.0);
    EXPECT_DOUBLE_EQ(StackDamage(Map(), stack), 0.0);
    // 60 of 150 lost is 0.4, which is not yet enough for the raised value.
    Hurt(leader, -60);
    EXPECT_DOUBLE_EQ(WorstWoundRatio(Map(), stack), 0.4) << "0.4 alone in front";
    // 90 of 150 lost is 0.6. As the only unit in front the leader now counts as 0.99, so the limit
    // lies above 0.4 and not above 0.6.
    Hurt(leader, -30);
    EXPECT_DOUBLE_EQ(WorstWoundRatio(Map(), stack), 0.99) << "0.6 alone in front";
    const CNorvastID back = AddUnit(stack, kSoldier25, 1);
    EXPECT_DOUBLE_EQ(WorstWoundRatio(Map(), stack), 0.99) << "a unit behind leaves it alone";
    // Place 4 is in front as well, so the leader has company there and its real 0.6 shows again.
    const CNorvastID front = AddUnit(stack, kSoldier25, 4);
    EXPECT_DOUBLE_EQ(WorstWoundRatio(Map(), stack), 0.6) << "no longer alone";
    // 77 of 110 lost is 0.7, more than the leader's 0.6, so units behind take part in the search
    // for the worst.
    Hurt(back, -77);
    EXPECT_DOUBLE_EQ(WorstWoundRatio(Map(), stack), 0.7) << "the worst unit stands behind";
    // 10 of 110 is far below the worst ratio and leaves it as it is, yet it adds its full 10 to
    // the damage.
    Hurt(front, -10);
    EXPECT_DOUBLE_EQ(StackDamage(Map(), stack), 90.0 + 77.0 + 10.0);
    EXPECT_DOUBLE_EQ(WorstWoundRatio(Map(), CNorvastID()), 0.0);
    EXPECT_DOUBLE_EQ(StackDamage(Map(), CNorvastID()), 0.0);
}

// Sorting puts the farther town first, and of two equally far the one later in the map. With all
// distances 0 that second rule alone reverses the map's order.
TEST_F(AiSharedTest, OwnCitiesFarthestFromTheCapitalFirst) {
    // Without a capital every town counts at distance 0: the map's order reversed.
    ASSERT_EQ(GetPlayerCapital(m_neutral, Map()), nullptr);
    std::vector<std::string> neutralTowns;
    // Inserting at the front builds the reversed order that the function has to return for equal
    // distances.
    for (iterator_omap it(Map(), CFortification::kType); !it.IsEnd(); it.Next()) {
        if (GetFortification(Map(), *it.GetId())->GetOwner() == m_neutral)
            neutralTowns.insert(neutralTowns.begin(), aiworld::IdText(*it.GetId()));
    }
    ASSERT_EQ(neutralTowns.size(), 2u);
    std::vector<std::string> listed;
    for (const auto& city : OwnCitiesByCapitalDistance(Map(), m_neutral))
        listed.push_back(aiworld::IdText(city.first));
    EXPECT_EQ(listed, neutralTowns);

    // Every town becomes the heretics'; their capital's entrance is 11 to 39 cells from the towns'.
    const CFortification* capital = GetPlayerCapital(m_heretic, Map());
    ASSERT_NE(capital, nullptr);
    for (iterator_omap it(Map(), CFortification::kType); !it.IsEnd(); it.Next()) {
        // Capitals keep their owners, so the heretics' own stays the point that distances are
        // measured from. It is missing from the expected list although they own it: the function
        // lists towns only.
        if (GetFortification(Map(), *it.GetId())->GetCategory() == LFortCategory::L_CAPITAL) continue;
        ASSERT_TRUE(VisitorChangeVillageOwner(*it.GetId(), m_heretic, CNorvastID(), Map(), kVisitorApply));
    }
    // The second value is true for the towns at 33 and 39 and false from 31 down.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"S001FT0009", true},   // 39
        {"S001FT0008", true},   // 33
        {"S001FT0003", false},  // 31, after the town of equal distance before it in the map
        {"S001FT0002", false},  // 31
        {"S001FT000a", false},  // 23
        {"S001FT0004", false},  // 19
        {"S001FT0005", false},  // 17
        {"S001FT0007", false},  // 15
        {"S001FT0006", false}}; // 11
    std::vector<std::pair<std::string, bool>> cities;
    for (const auto& city : OwnCitiesByCapitalDistance(Map(), m_heretic))
        cities.emplace_back(aiworld::IdText(city.first), city.second);
    EXPECT_EQ(cities, expected);
    // An empty player id owns nothing, which gives an empty list and no failure.
    EXPECT_TRUE(OwnCitiesByCapitalDistance(Map(), CNorvastID()).empty());
}

// The human player attacks a heretic stack of class 3 (spells of levels 3 to 4 wanted): it knows the
// level 1 fire attack and learns the level 3 area attack, sees the target and can pay.
class AiAttackSupportTest : public aiworld::AiSharedSuite {
public:
    void SetUp() override {
        // A fatal failure in the base SetUp ends only that function; the macro passes it on, so
        // nothing below runs without a loaded map.
        ASSERT_NO_FATAL_FAILURE(AiSharedSuite::SetUp());
        ASSERT_TRUE(VisitorPlayerAddKnownSpell(m_human, Id(kSpellAreaWater), 1, Map(), kVisitorApply));
        ASSERT_TRUE(VisitorChangePlayerBank(m_human, CCurrency("G9000:R0900:Y0900:E0900:W0900"), Map(),
                                            kVisitorApply));
        m_own = NewStack(kLeader60, m_human, kField);
        // Two cells away is only a wish: NewStack takes a nearby cell if that one is occupied, so
        // the fog loop asks for the real position.
        m_target = NewStack(kLeader90, m_heretic, CKyPoint(kField.x + 2, kField.y));
        CNorvastMapFog* fog = GetPlayerFogForChange(Map(), m_human);
        ASSERT_NE(fog, nullptr);
        // Clears the square of 7 x 7 cells around the target for the human player, as the attack
        // spells need a target the player can see.
        for (int32_t dy = -3; dy <= 3; ++dy)
            for (int32_t dx = -3; dx <= 3; ++dx)
                fog->SetFogCell(false, CKyPoint(At(m_target).x + dx, At(m_target).y + dy));
    }
    // Sets the fields common to the tests of this fixture; flagA, count and direct keep their
    // defaults until a test changes them. At() is not const, so this const method asks for the
    // position itself.
    AiSupportRequest Request(double ratio) const {
        AiSupportRequest request;
        request.ownStack = m_own;
        request.target = m_target;
        request.targetCell = GetStackPosition(m_map.get(), m_target);
        request.ratio = ratio;
        return request;
    }
    CNorvastID m_own, m_target;
};

// The target's plan wants two spells of levels 3 to 4, and the only known attack in that range is
// an area spell, which is passed over. Flag A allows a second search among lower levels, and that
// one finds the level 1 fire attack.
TEST_F(AiAttackSupportTest, SecondSearchTakesLowerAttackSpellsNeverAnAreaOne) {
    struct Row {
        const char* what;
        bool flagA;
        int32_t count;
        CNorvastID own;
        bool result;
        std::vector<std::string> support;
        std::vector<uint32_t> draws;
    };
    // A neutral stack knowing the same spells plans none.
    ASSERT_TRUE(VisitorPlayerAddKnownSpell(m_neutral, Id(kSpellFire), 1, Map(), kVisitorApply));
    const CNorvastID neutral = NewStack(kLeader60, m_neutral, kField);
    // The count of 2 in the third row equals the number of spells in the target's plan, so nothing
    // is left to plan even with flag A set. The rows that plan nothing expect no draws: they must
    // end without touching the random source.
    const std::vector<Row> rows = {
        {"flag A: the second search finds the level 1 attack", true, 0, m_own, true, {kSpellFire}, {1, 1}},
        {"no flag A: the area attack of level 3 is never chosen", false, 0, m_own, false, {}, {}},
        {"the pair counted as often as the plan has spells", true, 2, m_own, false, {}, {}},
        {"a neutral attacker", true, 0, neutral, false, {}, {}},
    };
    for (const Row& row : rows) {
        // Created anew for each row so that the recorded ranges belong to that row alone. It is
        // declared before the scope that installs it and so outlives it. Nothing is scripted,
        // hence every draw answers 0.
        aiworld::ScriptedAiRandom random;
        CBattleRandomScope scope(random);
        // A ratio of 0.5 is too low to attack without support, so the result depends on whether a
        // spell was found.
        AiSupportRequest request = Request(0.5);
        request.flagA = row.flagA;
        request.count = row.count;
        request.ownStack = row.own;
        std::vector<AiSupportRecord> support;
        EXPECT_EQ(PlanAttackSupport(Map(), request, support), row.result) << row.what;
        std::vector<std::string> spells;
        for (const AiSupportRecord& record : support) {
            // For spell support the first id of a record is the spell; when assistants are
            // planned, the same field holds the assisting stack.
            spells.push_back(aiworld::IdText(record.first));
            EXPECT_EQ(record.target, m_target) << row.what;
            EXPECT_EQ(record.cell, At(m_target)) << row.what;
        }
        EXPECT_EQ(spells, row.support) << row.what;
        EXPECT_EQ(random.ranges, row.draws) << row.what;
    }
}

// From 0.75 on the attack goes ahead without support. Below that assistants are gathered, and if
// there are none, 0.6 is still enough or the direct flag forces the attack. An attacker whose
// effective order is not normal gets no such second chance: the stack under an assist order is
// refused at 0.7, where a free one would pass.
TEST_F(AiAttackSupportTest, ThresholdsAssistantsAndNeutralAttackers) {
    const CNorvastID city = GetPlayerCapital(m_human, Map())->GetId();
    CKyPoint cityCell;
    ASSERT_TRUE(GetFortificationEntrance(city, Map(), cityCell));
    // Heretic stacks: the attacker, a noble and a stronger soldier-led stack assisting it, one
    // assisting another stack, one without movement.
    const CNorvastID attacker = NewStack(kLeader60, m_heretic, kField);
    const CNorvastID noble = NewStack(kNoble30, m_heretic, kField);
    const CNorvastID strong = NewStack(kLeader140, m_heretic, kField);
    const CNorvastID weak = NewStack(kLeader60, m_heretic, kField);
    const CNorvastID elsewhere = NewStack(kLeader60, m_heretic, kField);
    const CNorvastID lone = NewStack(kLeader60, m_heretic, kField);
    const CNorvastID other = NewStack(kLeader60, m_heretic, kField);
    // This stack assists somebody else, so it must not turn up in the attacker's support; the
    // order alone tells it from the three below.
    SetOrder(elsewhere, LOrderCategory::L_ASSIST, other, true);
    for (const CNorvastID& stack : {noble, strong, weak})
        SetOrder(stack, LOrderCategory::L_ASSIST, attacker, true);
    const CNorvastID neutral = NewStack(kLeader60, m_neutral, kField);
    // The last row depends on this: the neutral stack is refused because of its order, which must
    // therefore not be the normal one.
    ASSERT_FALSE(AiEffectiveOrder(*GetStack(Map(), neutral)).order == LOrderCategory::L_NORMAL);

    struct Row {
        const char* what;
        CNorvastID own;
        CNorvastID target;
        double ratio;
        bool direct;
        bool result;
        std::vector<CNorvastID> support;
    };
    const std::vector<Row> rows = {
        {"0.75 against a human city needs nothing", attacker, city, 0.75, false, true, {}},
        {"0.74 plans: the noble first, then by strength",
         attacker,
         city,
         0.74,
         false,
         true,
         {noble, strong, weak}},
        {"nothing to plan, 0.6 is enough", lone, city, 0.6, false, true, {}},
        {"nothing to plan, 0.59 is not", lone, city, 0.59, false, false, {}},
        {"nothing to plan, the direct flag attacks", lone, city, 0.1, true, true, {}},
        {"an assistant's own attack: its order decides", weak, city, 0.7, false, false, {}},
        {"a neutral attacker ignores the direct flag; its order decides",
         neutral,
         m_own,
         0.74,
         true,
         false,
         {}},
    };
    for (const Row& row : rows) {
        AiSupportRequest request;
        request.ownStack = row.own;
        request.target = row.target;
        // A city is attacked at its entrance, a stack at the cell it stands on.
        request.targetCell = row.target == city ? cityCell : At(row.target);
        request.ratio = row.ratio;
        request.direct = row.direct;
        // The list starts with a record that no row expects. It has to be gone afterwards even
        // when the function returns early, as at 0.75, so the function must clear the list itself.
        std::vector<AiSupportRecord> support = {{m_own, m_own, CKyPoint()}};
        EXPECT_EQ(PlanAttackSupport(Map(), request, support), row.result) << row.what;
        std::vector<CNorvastID> assistants;
        for (const AiSupportRecord& record : support) {
            // The order of the records is compared too: the noble leads although its 30 is the
            // lowest experience, then 140 comes before 60.
            assistants.push_back(record.first);
            EXPECT_EQ(record.target, row.target) << row.what;
        }
        EXPECT_EQ(assistants, row.support) << row.what;
    }
}

} // namespace
