// The turn choices that are no attack: what each does to its actor (whatever target a request names),
// which targets each accepts, and that automatic battle and resolve change nothing themselves.
#include "BatDamageFixture.h"

#include "Battle/CBatAttackChoice.h"
#include "BattleRecord/CBatActionResult.h"
#include "Rules/BattleDamage.h"
#include "TestSupport/KyTestCaseName.h"

#include <functional>
#include <memory>

using namespace batdamagetest;

namespace {

// Runs the non-attack choices on a battle of two units and shows that an effect lands on the unit
// that chose, even though the enemy is passed as target. SetUp places an armoured attacker and a
// defending fighter, starts the battle and appends one queue slot for each, so tests begin with
// two slots. A test builds a choice for m_actor, sends it through Choose and then reads the effect
// back from m_battle. The retreat and shape suites inherit this setup and run it once per table
// row.
class CBatAttackChoiceTest : public BatDamageTest {
protected:
    void SetUp() override {
        BatDamageTest::SetUp();
        m_actor = AddUnit(m_attackers, kArmored, 0);
        m_enemy = AddUnit(m_defenders, kFighter, 0);
        StartBattle();
        m_battle.QueueAppend(m_actor, 1);
        m_battle.QueueAppend(m_enemy, 1);
    }
    // OnHit of the choice with the enemy named as target.
    void Choose(IBatAttack& choice) {
        // The result must stay empty even for choices that change the battle, because their effect
        // is kept in m_battle and not reported as a hit.
        CBatActionResult result;
        choice.OnHit(m_map.get(), m_battle, m_enemy, result);
        EXPECT_TRUE(result.GetTargets().empty());
    }
    CNorvastID m_actor;
    CNorvastID m_enemy;
};

TEST_F(CBatAttackChoiceTest, WaitTakesOneMoreSlotAtTheEndEachTime) {
    CBatAttackWait wait(m_actor);
    Choose(wait);
    EXPECT_TRUE(m_battle.HasWaited(m_actor));
    Choose(wait);
    // Two slots from SetUp plus one per wait make 4. The assert ends the test before slots 2 and 3
    // are read if they are not there.
    ASSERT_EQ(m_battle.CountQueuedSlots(), 4);
    for (int index : {2, 3}) {
        EXPECT_EQ(m_battle.GetQueueSlot(index).unitId, m_actor);
        EXPECT_EQ(m_battle.GetQueueSlot(index).actions, 1);
    }
    EXPECT_FALSE(m_battle.HasWaited(m_enemy));
}

struct ChoiceRetreatCase {
    const char* name;
    // Serves as both setup and expectation: it decides whether a wait comes first and is also the
    // expected answer of SkipsNextInitiative.
    bool waited;
};
const ChoiceRetreatCase kChoiceRetreatCases[] = {{"without a wait", false}, {"after a wait", true}};
class CBatAttackChoiceRetreatTest : public CBatAttackChoiceTest,
                                    public testing::WithParamInterface<ChoiceRetreatCase> {};

TEST_P(CBatAttackChoiceRetreatTest, RetreatAfterAWaitSkipsTheNextInitiative) {
    const bool waited = GetParam().waited;
    if (waited) {
        CBatAttackWait wait(m_actor);
        Choose(wait);
    }
    CBatAttackRetreat retreat(m_actor);
    Choose(retreat);
    EXPECT_TRUE(m_battle.HasStatus(m_actor, CBattleState::kStatusRetreating));
    EXPECT_EQ(m_battle.SkipsNextInitiative(m_actor), waited);
    EXPECT_FALSE(m_battle.HasStatus(m_enemy, CBattleState::kStatusRetreating));
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackChoiceRetreatTest, testing::ValuesIn(kChoiceRetreatCases),
                         kytest::CaseName());

TEST_F(CBatAttackChoiceTest, DefendRaisesTheActorsArmour) {
    // The value before defending is pinned too, so the later 75 proves a rise from 50 and shows
    // that the armour calculation takes the status into account.
    EXPECT_EQ(GetBattleArmor(m_map.get(), m_battle, m_actor).Get(), 50);
    CBatAttackDefend defend(m_actor);
    Choose(defend);
    EXPECT_TRUE(m_battle.HasStatus(m_actor, CBattleState::kStatusDefending));
    EXPECT_FALSE(m_battle.HasStatus(m_enemy, CBattleState::kStatusDefending));
    EXPECT_EQ(GetBattleArmor(m_map.get(), m_battle, m_actor).Get(), 75);
}

struct ChoiceShapeCase {
    const char* name;
    // A factory and not a finished choice, because the table is built before SetUp has created the
    // actor's id.
    std::function<std::unique_ptr<IBatAttack>(const CNorvastID&)> make;
    // Expected answer for the actor and the enemy alike, so a row cannot accept one side only.
    bool anyTarget;
    bool changes;
};
const ChoiceShapeCase kChoiceShapeCases[] = {
    {"skip", [](const CNorvastID& a) { return std::make_unique<CBatAttackSkip>(a); }, true, false},
    {"wait", [](const CNorvastID& a) { return std::make_unique<CBatAttackWait>(a); }, true, true},
    {"defend", [](const CNorvastID& a) { return std::make_unique<CBatAttackDefend>(a); }, true, true},
    {"retreat", [](const CNorvastID& a) { return std::make_unique<CBatAttackRetreat>(a); }, true, true},
    {"automatic battle", [](const CNorvastID& a) { return std::make_unique<CBatAttackAutoBattle>(a); }, false,
     false},
    {"resolve", [](const CNorvastID& a) { return std::make_unique<CBatAttackResolve>(a); }, false, false},
};
class CBatAttackChoiceShapeTest : public CBatAttackChoiceTest,
                                  public testing::WithParamInterface<ChoiceShapeCase> {};

TEST_P(CBatAttackChoiceShapeTest, EveryChoiceAnswersTheSameShape) {
    const ChoiceShapeCase& c = GetParam();
    const auto choice = c.make(m_actor);
    CNorvastID group;
    EXPECT_EQ(choice->GetTargetGroupId(m_battle, group), m_attackers);
    EXPECT_EQ(choice->IsValidTarget(m_map.get(), m_battle, m_actor), c.anyTarget);
    EXPECT_EQ(choice->IsValidTarget(m_map.get(), m_battle, m_enemy), c.anyTarget);
    // Starts filled so that the empty list afterwards proves FillTargets clears old entries and
    // does not merely add none.
    CBatTargetList targets = {0, 3};
    choice->FillTargets(m_map.get(), m_battle, targets);
    EXPECT_TRUE(targets.empty());
    LAttackClass attackClass;
    EXPECT_FALSE(choice->GetAttackClass(m_actor, m_battle, attackClass));
    EXPECT_FALSE(choice->UsesHitRoll(m_battle, m_actor));
    // Copied after the queries and just before OnHit, so the comparison below measures what OnHit
    // alone changed.
    const CBattleState before = m_battle;
    Choose(*choice);
    EXPECT_EQ(!(m_battle == before), c.changes);
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackChoiceShapeTest, testing::ValuesIn(kChoiceShapeCases),
                         kytest::CaseName());

} // namespace
