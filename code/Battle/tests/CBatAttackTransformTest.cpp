// The shape-changing actions on small fixtures with every draw scripted: an enemy transformed into a
// form chosen by the actor's position, a unit transforming itself, a shape-copier copying in the
// opening phase, a level drained, and the end of each at the end of the battle; bad attack data
// never crashes an action.
#include "BattleFlowFixture.h"

#include "Battle/BatAttackFactory.h"
#include "Battle/CBatAttackTransform.h"
#include "BattleRecord/CBatActionChoices.h"
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBatActionResult.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestCaseName.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace battletest {
namespace {

// Attacks of initiative 90, power 100, reaching any enemy.
constexpr const char kTurnInto[] = "G000AA0060";    // transform other: small A, B, C; large Big
constexpr const char kTurnLasting[] = "G000AA0061"; // transform other, lasting: small A only
constexpr const char kTurnNoRows[] = "G000AA0062";  // transform other without any row
constexpr const char kSelfChange[] = "G000AA0063";  // transform self: small A, B; fights by weapon
constexpr const char kSelfNoRows[] = "G000AA0064";  // transform self without any row
constexpr const char kSelfLoop[] = "G000AA0065";    // transform self whose alternative is kSelfChange
constexpr const char kCopy[] = "G000AA0066";        // doppelganger; fights by weapon
constexpr const char kLevelDrain[] = "G000AA0067";  // drain level

// The forms: A and C need an adjacent enemy, B reaches every enemy; Big is large.
constexpr const char kFormA[] = "G000UU00a0";
constexpr const char kFormB[] = "G000UU00a1";
constexpr const char kFormC[] = "G000UU00a2";
constexpr const char kFormBig[] = "G000UU00a3";
// Units with the attacks above (100 hit points, like the plain fighter).
constexpr const char kTurner[] = "G000UU00a4";
constexpr const char kLastingTurner[] = "G000UU00a5";
constexpr const char kNoRowTurner[] = "G000UU00a6";
constexpr const char kChanger[] = "G000UU00a7";
constexpr const char kNoRowChanger[] = "G000UU00a8";
constexpr const char kLoopChanger[] = "G000UU00a9";
constexpr const char kCopier[] = "G000UU00aa";
constexpr const char kDrainer[] = "G000UU00ab";
// A soldier grown from the plain fighter, a leader grown from the plain leader, an illusion, a large
// fighter.
constexpr const char kGrown[] = "G000UU00ac";
constexpr const char kGrownLeader[] = "G000UU00ad";
constexpr const char kIllusion[] = "G000UU00ae";
constexpr const char kLarge[] = "G000UU00af";

constexpr int kFormHp = 50;

class BatTransformTest : public BattleFlowTest {
public:
    static void SetUpTestSuite() {
        BattleFlowTest::SetUpTestSuite();
        kytest::TestWorld& w = *s_world;
        struct AttackRow {
            const char* id;
            const char* from;
            const char* lasting;
            const char* alternative;
        };
        const AttackRow attacks[] = {
            {kTurnInto, "G000AA0018", "F", ""},
            {kTurnLasting, "G000AA0018", "T", ""},
            {kTurnNoRows, "G000AA0018", "F", ""},
            {kSelfChange, "G000AA0017", "F", "G000AA0040"},
            {kSelfNoRows, "G000AA0017", "F", "G000AA0040"},
            {kSelfLoop, "G000AA0017", "F", kSelfChange},
            {kCopy, "G000AA0015", "F", "G000AA0040"},
            {kLevelDrain, "G000AA0013", "F", ""},
        };
        for (const AttackRow& a : attacks)
            w.AddCopy("GAttacks.dbf", {{"ATT_ID", a.from}},
                      {{"ATT_ID", a.id},
                       {"INITIATIVE", "90"},
                       {"POWER", "100"},
                       {"REACH", "342"},
                       {"INFINITE", a.lasting},
                       {"ALT_ATTACK", a.alternative}});
        struct UnitRow {
            const char* id;
            kytest::TestWorld::Fields changes;
        };
        const UnitRow units[] = {
            {kFormA, {{"HIT_POINT", "50"}}},
            {kFormB, {{"HIT_POINT", "50"}, {"ATTACK_ID", "G000AA0041"}}},
            {kFormC, {{"HIT_POINT", "50"}}},
            {kFormBig, {{"HIT_POINT", "50"}, {"SIZE_SMALL", "F"}}},
            {kTurner, {{"ATTACK_ID", kTurnInto}}},
            {kLastingTurner, {{"ATTACK_ID", kTurnLasting}}},
            {kNoRowTurner, {{"ATTACK_ID", kTurnNoRows}}},
            {kChanger, {{"ATTACK_ID", kSelfChange}}},
            {kNoRowChanger, {{"ATTACK_ID", kSelfNoRows}}},
            {kLoopChanger, {{"ATTACK_ID", kSelfLoop}}},
            {kCopier, {{"ATTACK_ID", kCopy}}},
            {kDrainer, {{"ATTACK_ID", kLevelDrain}}},
            {kLarge, {{"SIZE_SMALL", "F"}}},
        };
        for (const UnitRow& u : units) {
            kytest::TestWorld::Fields fields = u.changes;
            fields["UNIT_ID"] = u.id;
            w.AddCopy("GUnits.dbf", {{"UNIT_ID", kPlain}}, fields);
        }
        // The grown types take the sample's level-2 rows, with the fixture's own numbers.
        const kytest::TestWorld::Fields grown = {{"HIT_POINT", "200"},        {"ARMOR", "0"},
                                                 {"ATTACK_ID", "G000AA0040"}, {"ATTACK2_ID", "G000000000"},
                                                 {"SIZE_SMALL", "T"},         {"BASE_UNIT", "G000000000"}};
        kytest::TestWorld::Fields soldier = grown, leader = grown;
        soldier.insert({{"UNIT_ID", kGrown}, {"PREV_ID", kPlain}});
        leader.insert({{"UNIT_ID", kGrownLeader}, {"PREV_ID", kLeader}, {"LEADERSHIP", "6"}});
        w.AddCopy("GUnits.dbf", {{"UNIT_ID", "G000UU0021"}}, soldier);
        w.AddCopy("GUnits.dbf", {{"UNIT_ID", "G000UU0011"}}, leader);
        kytest::TestWorld::Fields illusion = grown;
        illusion.insert({{"UNIT_ID", kIllusion}});
        illusion["HIT_POINT"] = "100";
        w.AddCopy("GUnits.dbf", {{"UNIT_ID", "G000UU0002"}}, illusion);
        const std::pair<const char*, const char*> rows[] = {
            {kTurnInto, kFormA},    {kTurnInto, kFormB},   {kTurnInto, kFormC},   {kTurnInto, kFormBig},
            {kTurnLasting, kFormA}, {kSelfChange, kFormA}, {kSelfChange, kFormB},
        };
        for (const auto& [attack, type] : rows)
            w.Add("GTransf.dbf", {{"ATTACK_ID", attack}, {"TRANSF_ID", type}});
        LoadWorld();
    }

protected:
    std::unique_ptr<IBatAttack> Action(const CNorvastID& unit, int number = 1) {
        return CreateBatAttack(m_map.get(), kBatActionAttack, m_state, unit, unit, number, false);
    }
    // One hit of the unit's attack on the target, as the engine applies it after the roll.
    CBatActionResult Hit(const CNorvastID& actor, const CNorvastID& target) {
        CBatActionResult result;
        auto action = Action(actor);
        EXPECT_NE(action, nullptr);
        if (action) action->OnHit(m_map.get(), m_state, target, result);
        return result;
    }
    static std::vector<CBatTargetResult> Targets(const CBatActionResult& result) {
        KyVector<CBatTargetResult> list;
        result.CopyTargets(list);
        return std::vector<CBatTargetResult>(list.begin(), list.end());
    }
    CNorvastID TypeOf(const CNorvastID& unit) const { return GetUnitTypeIdOf(m_map.get(), unit); }
    // The attacker stack with `actorType` at `actorPlace`, the defender stack with `targetType` at
    // `targetPlace`; the battle started on them.
    void TwoStacks(const char* actorType, int actorPlace, const char* targetType, int targetPlace) {
        m_a = NewStack(kLeader, CKyPoint(2, 30));
        m_d = NewStack(kLeader, CKyPoint(6, 30));
        m_actor = AddUnit(m_a, actorType, actorPlace);
        m_target = AddUnit(m_d, targetType, targetPlace);
        ASSERT_FALSE(m_actor.IsEmpty());
        ASSERT_FALSE(m_target.IsEmpty());
        Start(m_a, m_d);
    }
    // An initiative draw of 0 for every unit of the battle.
    void AddInitiativeDraws() {
        KyVector<CBattleUnitEntry> entries;
        m_state.CollectUnits(entries, false);
        for (size_t i = 0; i < entries.size(); ++i)
            m_script.Add({0});
    }
    // Every defender leaves; the battle is then over and its end step runs.
    void EndBattle() {
        KyVector<CBattleUnitEntry> entries;
        m_state.CollectUnits(entries, false);
        for (const CBattleUnitEntry& entry : entries)
            if (!m_state.IsAttackerUnit(entry.unitId))
                m_state.SetStatus(entry.unitId, CBattleState::kStatusRetreated, true);
        m_sender.results.clear();
        CBatLogic logic(m_map.get(), &m_state);
        ASSERT_TRUE(logic.IsBattleOver());
        logic.FinishBattle(m_sender);
        CheckInvariants("after the battle's end");
    }
    // The result the end of the battle sent for the unit's transformation.
    const RecordedResult* EndResult(const CNorvastID& unit) const {
        for (const RecordedResult& r : m_sender.results)
            if (r.actor == unit && (r.code == kBatResultUntransform || r.code == kBatResultLevelRestored))
                return &r;
        return nullptr;
    }

    CNorvastID m_a, m_d, m_actor, m_target;
};

// Chooses an attack on one given unit.
class TargetChooser : public IBattleChooser {
public:
    explicit TargetChooser(const CNorvastID& target) : m_target(target) {}
    CBattleChoice Choose(const INorvastObjectMap*, const CBattleState&, const CNorvastID& unit,
                         const CBatActionChoices& choices) override {
        CBattleChoice choice;
        choice.kind = choices.IsAllowed(kBatActionAttack) ? kBatActionAttack : kBatActionDefend;
        choice.target = choice.kind == kBatActionAttack ? m_target : unit;
        choice.owner = unit;
        return choice;
    }

private:
    CNorvastID m_target;
};

struct TransformClassCase {
    const char* name;
    const char* type;
    const char* selfClass;   // against the actor itself; "" for none
    const char* targetClass; // against an enemy; "" for none
    bool hitRoll;
};
const TransformClassCase kTransformClassCases[] = {
    {"transform other", kTurner, "", "L_TRANSFORM_OTHER", true},
    {"drain level", kDrainer, "", "L_DRAIN_LEVEL", true},
    {"transform self", kChanger, "L_TRANSFORM_SELF", "L_DAMAGE", true},
    {"doppelganger", kCopier, "L_DOPPELGANGER", "L_DOPPELGANGER", false},
};
class BatTransformClassTest : public BatTransformTest,
                              public testing::WithParamInterface<TransformClassCase> {};

TEST_P(BatTransformClassTest, EachClassHasItsRow) {
    const TransformClassCase& c = GetParam();
    TwoStacks(c.type, 0, kGrown, 0);
    auto action = Action(m_actor);
    ASSERT_NE(action, nullptr);
    LAttackClass out;
    if (*c.selfClass) {
        ASSERT_TRUE(action->GetAttackClass(m_actor, m_state, out));
        EXPECT_STREQ(out.GetText(), c.selfClass);
        EXPECT_FALSE(action->UsesHitRoll(m_state, m_actor));
    }
    ASSERT_TRUE(action->GetAttackClass(m_target, m_state, out));
    EXPECT_STREQ(out.GetText(), c.targetClass);
    EXPECT_EQ(action->UsesHitRoll(m_state, m_target), c.hitRoll);
}
INSTANTIATE_TEST_SUITE_P(Cases, BatTransformClassTest, testing::ValuesIn(kTransformClassCases),
                         kytest::CaseName());

// The effect that gives a unit its own type back has no class and targets the unit's own cell.
TEST_F(BatTransformTest, TheUntransformEffectTargetsItsUnit) {
    TwoStacks(kCopier, 0, kGrown, 0);
    auto effect = CreateBatEffect(kBatEffectUntransform, m_target);
    ASSERT_NE(effect, nullptr);
    LAttackClass out;
    EXPECT_FALSE(effect->GetAttackClass(m_target, m_state, out));
    CBatTargetList targets;
    effect->FillTargets(m_map.get(), m_state, targets);
    EXPECT_EQ(targets, CBatTargetList{0});
}

struct TransformOtherTargetCase {
    const char* name;
    const char* actorType;
    const char* targetType;
    bool valid;
};
const TransformOtherTargetCase kTransformOtherTargetCases[] = {
    {"a plain unit", kTurner, kPlain, true},
    {"a small form", kTurner, kFormA, false},
    {"a large form", kTurner, kFormBig, false},
    {"a large unit", kTurner, kLarge, true},
    {"an illusion", kTurner, kIllusion, false},
    {"a form of another attack", kLastingTurner, kFormB, true},
    {"a size without candidates", kLastingTurner, kLarge, false},
    {"an attack without rows", kNoRowTurner, kPlain, false},
};
class BatTransformOtherTargetTest : public BatTransformTest,
                                    public testing::WithParamInterface<TransformOtherTargetCase> {};

// Who may be transformed: an enemy of no candidate type for its size, neither illusion nor guardian,
// of a size the attack has a candidate for; never a unit of the actor's own group.
TEST_P(BatTransformOtherTargetTest, TransformOtherTargets) {
    const TransformOtherTargetCase& c = GetParam();
    TwoStacks(c.actorType, 0, c.targetType, 0);
    auto action = Action(m_actor);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->IsValidTarget(m_map.get(), m_state, m_target), c.valid);
    EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_state, Leader(m_a)));
    CBatTargetList targets;
    action->FillTargets(m_map.get(), m_state, targets);
    EXPECT_EQ(targets.count(0) == 1, c.valid);
}
INSTANTIATE_TEST_SUITE_P(Cases, BatTransformOtherTargetTest, testing::ValuesIn(kTransformOtherTargetCases),
                         kytest::CaseName());

struct TransformFormCase {
    const char* name;
    const char* actorType;
    int actorPlace;
    int targetPlace;
    std::vector<uint32_t> draws;
    const char* form;
    bool lasting;
};
const TransformFormCase kTransformFormCases[] = {
    {"front draws 0", kTurner, 0, 0, {0}, kFormA, false},
    {"front draws 2, target behind", kTurner, 0, 1, {2}, kFormC, false},
    {"back draws 0", kTurner, 1, 0, {0}, kFormB, false},
    {"back draws 2", kTurner, 1, 0, {2}, kFormB, false},
    {"back draws 1, target behind", kTurner, 1, 1, {1}, kFormB, false},
    {"one lasting candidate draws nothing", kLastingTurner, 1, 1, {}, kFormA, true},
};
class BatTransformFormTest : public BatTransformTest,
                             public testing::WithParamInterface<TransformFormCase> {};

// The form depends on the actor's place: a front-line actor takes the drawn start, a back-line one
// the first candidate from there on that reaches from afar; the target's own place does not matter.
// One candidate needs no draw. The transformation keeps the hit points and records the round, a
// lasting one also its bit.
TEST_P(BatTransformFormTest, TheActorsPlaceChoosesTheForm) {
    const TransformFormCase& c = GetParam();
    TwoStacks(c.actorType, c.actorPlace, kPlain, c.targetPlace);
    m_state.SetRound(3);
    VisitorChangeUnitHP(m_target, -30, m_map.get(), kVisitorApply);
    for (uint32_t draw : c.draws)
        m_script.Add({draw});
    const CBatActionResult result = Hit(m_actor, m_target);
    EXPECT_TRUE(m_script.Spent());
    EXPECT_EQ(m_script.ranges.size(), c.draws.size());
    if (!c.draws.empty()) {
        EXPECT_EQ(m_script.ranges[0], 3u);
        EXPECT_TRUE(m_script.modulos[0]) << "the form is a modulo draw";
    }
    EXPECT_EQ(TypeOf(m_target), kytest::Id(c.form));
    EXPECT_EQ(UnitHp(m_target), 70) << "hit points kept";
    EXPECT_EQ(m_state.GetUnitHp(m_target), 70);
    EXPECT_TRUE(m_state.HasStatus(m_target, CBattleState::kStatusTransformedByOther));
    EXPECT_EQ(m_state.HasStatus(m_target, CBattleState::kStatusTransformOtherLasting), c.lasting);
    EXPECT_EQ(m_state.GetTransformRound(m_target), 3);
    const std::vector<CBatTargetResult> targets = Targets(result);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].target, m_target);
    EXPECT_EQ(targets[0].type, kytest::Id(kPlain)) << "the result names the former type";
}
INSTANTIATE_TEST_SUITE_P(Cases, BatTransformFormTest, testing::ValuesIn(kTransformFormCases),
                         kytest::CaseName());

// Through the engine: the transformer hits (two scripted draws), the target turns into the drawn form;
// at the end of the battle it gets its own type back (kBatResultUntransform), although it left the battle.
TEST_F(BatTransformTest, ATransformationEndsWithTheBattle) {
    TwoStacks(kTurner, 0, kPlain, 0);
    CBatLogic logic(m_map.get(), &m_state);
    m_script.Add({0, 0, 0, 0});
    ASSERT_EQ(logic.GetCurrentUnit(), m_actor);
    TurnStart();
    m_script.Add({0, 0, 1});
    Act(kBatActionAttack, m_target, m_actor);
    ASSERT_FALSE(m_sender.results.empty());
    EXPECT_EQ(m_sender.results.back().attackClass, "L_TRANSFORM_OTHER");
    EXPECT_EQ(TypeOf(m_target), kytest::Id(kFormB));
    EXPECT_EQ(m_state.GetTransformRound(m_target), 1);
    EndBattle();
    const RecordedResult* end = EndResult(m_target);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->code, kBatResultUntransform);
    ASSERT_EQ(end->targets.size(), 1u);
    EXPECT_EQ(end->targets[0].target, m_target);
    EXPECT_EQ(TypeOf(m_target), kytest::Id(kPlain));
    EXPECT_FALSE(GetUnit(m_map.get(), m_target)->IsTransformed());
    EXPECT_FALSE(IsTransformed(m_state, m_target));
    EXPECT_EQ(m_state.GetTransformRound(m_target), 0);
    EXPECT_EQ(UnitHp(m_target), 100);
    EXPECT_TRUE(m_script.Spent());
}

struct TransformLastingCase {
    const char* name;
    const char* actorType;
    std::vector<uint32_t> formDraws;
    std::vector<uint32_t> turnStartDraws;
    bool ends;
};
const TransformLastingCase kTransformLastingCases[] = {
    {"lasting ends", kLastingTurner, {}, {99}, true},
    {"lasting stays", kLastingTurner, {}, {0}, false},
    {"not lasting stays", kTurner, {0}, {}, false},
};
class BatTransformLastingTest : public BatTransformTest,
                                public testing::WithParamInterface<TransformLastingCase> {};

// During the battle: a lasting transformation by another unit may end at the unit's own turn start,
// by the end chance (a uniform draw of 100: 99 ends it, 0 keeps it); one that does not last stays.
TEST_P(BatTransformLastingTest, ALastingTransformationEndsByChance) {
    const TransformLastingCase& c = GetParam();
    TwoStacks(c.actorType, 0, kPlain, 0);
    CBatLogic logic(m_map.get(), &m_state);
    AddInitiativeDraws();
    ASSERT_EQ(logic.GetCurrentUnit(), m_actor);
    TurnStart();
    m_script.Add({0, 0});
    for (uint32_t draw : c.formDraws)
        m_script.Add({draw});
    Act(kBatActionAttack, m_target, m_actor);
    ASSERT_TRUE(m_state.HasStatus(m_target, CBattleState::kStatusTransformedByOther));
    const CNorvastID form = TypeOf(m_target);
    m_sender.results.clear();
    // Every other unit defends until the target's turn has started.
    for (int guard = 0; guard < 8; ++guard) {
        const CNorvastID current = logic.GetCurrentUnit();
        ASSERT_FALSE(current.IsEmpty());
        if (current == m_target) {
            for (uint32_t draw : c.turnStartDraws)
                m_script.Add({draw});
            TurnStart();
            break;
        }
        TurnStart();
        Act(kBatActionDefend, current, current);
    }
    EXPECT_TRUE(m_script.Spent());
    const RecordedResult* end = EndResult(m_target);
    EXPECT_EQ(end != nullptr, c.ends);
    if (end) {
        EXPECT_EQ(end->code, kBatResultUntransform);
    }
    EXPECT_EQ(TypeOf(m_target), c.ends ? kytest::Id(kPlain) : form);
    EXPECT_EQ(IsTransformed(m_state, m_target), !c.ends);
}
INSTANTIATE_TEST_SUITE_P(Cases, BatTransformLastingTest, testing::ValuesIn(kTransformLastingCases),
                         kytest::CaseName());

struct TransformCureCase {
    const char* name;
    const char* actorType;
    std::vector<uint32_t> formDraws;
    bool ends;
};
const TransformCureCase kTransformCureCases[] = {{"by another unit", kLastingTurner, {}, true},
                                                 {"of itself", kChanger, {0}, false}};
class BatTransformCureTest : public BatTransformTest,
                             public testing::WithParamInterface<TransformCureCase> {};

// A pending cure ends, at the next turn start, a transformation by another unit (kBatResultUntransform), but
// not a unit's transformation of itself.
TEST_P(BatTransformCureTest, ACureEndsATransformationByAnotherUnit) {
    const TransformCureCase& c = GetParam();
    TwoStacks(c.actorType, 0, kPlain, 0);
    const CNorvastID changed = c.ends ? m_target : m_actor;
    for (uint32_t draw : c.formDraws)
        m_script.Add({draw});
    const CNorvastID before = TypeOf(changed);
    Hit(m_actor, changed);
    ASSERT_NE(TypeOf(changed), before);
    m_state.SetStatus(changed, CBattleState::kStatusCurePending, true);
    CBatLogic logic(m_map.get(), &m_state);
    AddInitiativeDraws();
    ASSERT_FALSE(logic.GetCurrentUnit().IsEmpty());
    TurnStart();
    EXPECT_FALSE(m_state.HasStatus(changed, CBattleState::kStatusCurePending));
    const RecordedResult* end = EndResult(changed);
    EXPECT_EQ(end != nullptr, c.ends);
    EXPECT_EQ(TypeOf(changed) == before, c.ends);
    EXPECT_EQ(IsTransformed(m_state, changed), !c.ends);
    EXPECT_TRUE(m_script.Spent());
}
INSTANTIATE_TEST_SUITE_P(Cases, BatTransformCureTest, testing::ValuesIn(kTransformCureCases),
                         kytest::CaseName());

// A transformed unit that dies gets its own type back at once, without a result of its own; the
// end of the battle then has nothing left to undo for it.
TEST_F(BatTransformTest, ATransformedUnitThatDiesIsItselfAgain) {
    m_a = NewStack(kLeader, CKyPoint(2, 30));
    m_d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID fighter = AddUnit(m_a, kPlain, 0);
    m_actor = AddUnit(m_a, kLastingTurner, 1);
    m_target = AddUnit(m_d, kPlain, 0);
    ASSERT_FALSE(fighter.IsEmpty());
    ASSERT_FALSE(m_actor.IsEmpty());
    ASSERT_FALSE(m_target.IsEmpty());
    Start(m_a, m_d);
    CBatLogic logic(m_map.get(), &m_state);
    AddInitiativeDraws();
    ASSERT_EQ(logic.GetCurrentUnit(), m_actor);
    TurnStart();
    m_script.Add({0, 0});
    Act(kBatActionAttack, m_target, m_actor);
    ASSERT_EQ(TypeOf(m_target), kytest::Id(kFormA));
    VisitorChangeUnitHP(m_target, -(UnitHp(m_target) - 10), m_map.get(), kVisitorApply);
    m_state.SetUnitHp(m_target, 10);
    m_sender.results.clear();
    // The attackers hit the target (hit roll and damage bonus); the defenders defend.
    for (int guard = 0; guard < 8 && GetUnit(m_map.get(), m_target)->IsAlive(); ++guard) {
        const CNorvastID current = logic.GetCurrentUnit();
        ASSERT_FALSE(current.IsEmpty());
        TurnStart();
        if (m_state.IsAttackerUnit(current)) {
            m_script.Add({0, 0, 0});
            Act(kBatActionAttack, m_target, current);
        } else {
            Act(kBatActionDefend, current, current);
        }
    }
    ASSERT_FALSE(GetUnit(m_map.get(), m_target)->IsAlive());
    EXPECT_TRUE(m_script.Spent());
    EXPECT_EQ(TypeOf(m_target), kytest::Id(kPlain));
    EXPECT_FALSE(GetUnit(m_map.get(), m_target)->IsTransformed());
    EXPECT_FALSE(IsTransformed(m_state, m_target));
    EXPECT_EQ(EndResult(m_target), nullptr) << "undone without a result";
}

// The same when a poison tick kills a transformed unit at its turn start.
TEST_F(BatTransformTest, ATransformedUnitKilledByATickIsItselfAgain) {
    TwoStacks(kLastingTurner, 0, kPlain, 0);
    Hit(m_actor, m_target);
    ASSERT_EQ(TypeOf(m_target), kytest::Id(kFormA));
    VisitorChangeUnitHP(m_target, -(UnitHp(m_target) - 1), m_map.get(), kVisitorApply);
    m_state.SetUnitHp(m_target, 1);
    m_state.SetStatus(m_target, CBattleState::kStatusPoisoned, true);
    m_state.SetPoisonAttackId(m_target, kytest::Id("G000AA000b"));
    CBatLogic logic(m_map.get(), &m_state);
    // The transformer acts first and defends; the target comes next (its initiative draw is 9). The
    // poison does not last, so its tick draws nothing.
    KyVector<CBattleUnitEntry> entries;
    m_state.CollectUnits(entries, false);
    for (const CBattleUnitEntry& entry : entries)
        m_script.Add({entry.unitId == m_target ? 9u : 0u});
    ASSERT_EQ(logic.GetCurrentUnit(), m_actor);
    TurnStart();
    Act(kBatActionDefend, m_actor, m_actor);
    ASSERT_EQ(logic.GetCurrentUnit(), m_target);
    m_sender.results.clear();
    TurnStart();
    ASSERT_FALSE(GetUnit(m_map.get(), m_target)->IsAlive());
    EXPECT_EQ(m_sender.Codes().front(), kBatResultPoison);
    EXPECT_EQ(TypeOf(m_target), kytest::Id(kPlain));
    EXPECT_FALSE(GetUnit(m_map.get(), m_target)->IsTransformed());
    EXPECT_FALSE(IsTransformed(m_state, m_target));
    EXPECT_TRUE(m_script.Spent());
}

struct TransformSelfCase {
    const char* name;
    int place;
    uint32_t draw;
    const char* form;
};
const TransformSelfCase kTransformSelfCases[] = {{"place 0 draw 0", 0, 0, kFormA},
                                                 {"place 0 draw 1", 0, 1, kFormB},
                                                 {"place 1 draw 0", 1, 0, kFormB},
                                                 {"place 1 draw 1", 1, 1, kFormB}};
class BatTransformSelfTest : public BatTransformTest,
                             public testing::WithParamInterface<TransformSelfCase> {};

// A transform-self unit offers its own cell beside its alternative attack's targets; it picks its
// form by its own place (a back-line unit a ranged form), without keeping hit points, and fights an
// enemy with its alternative attack. The form lasts until the battle ends (kBatResultUntransform).
TEST_P(BatTransformSelfTest, TransformSelf) {
    const TransformSelfCase& c = GetParam();
    TwoStacks(kChanger, c.place, kPlain, 0);
    auto action = Action(m_actor);
    ASSERT_NE(action, nullptr);
    CBatTargetList targets;
    action->FillTargets(m_map.get(), m_state, targets);
    CNorvastID group;
    EXPECT_EQ(action->GetTargetGroupId(m_state, group), m_d);
    EXPECT_EQ(targets.count(~c.place), 1u) << "its own cell, counted from the enemy's group";
    EXPECT_EQ(targets.count(0), c.place == 0 ? 1u : 0u) << "the enemy in reach of the alternative attack";
    VisitorChangeUnitHP(m_actor, -50, m_map.get(), kVisitorApply);
    m_script.Add({c.draw});
    CBatActionResult result;
    action->OnHit(m_map.get(), m_state, m_actor, result);
    EXPECT_TRUE(m_script.Spent());
    EXPECT_EQ(TypeOf(m_actor), kytest::Id(c.form));
    EXPECT_EQ(UnitHp(m_actor), 25) << "50 of 100 becomes 25 of 50";
    EXPECT_EQ(m_state.GetUnitHp(m_actor), 25);
    EXPECT_TRUE(m_state.HasStatus(m_actor, CBattleState::kStatusTransformedSelf));
    EXPECT_FALSE(m_state.HasStatus(m_actor, CBattleState::kStatusTransformOtherLasting));
    EXPECT_EQ(m_state.GetTransformRound(m_actor), 0);
    EndBattle();
    const RecordedResult* end = EndResult(m_actor);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->code, kBatResultUntransform);
    EXPECT_EQ(TypeOf(m_actor), kytest::Id(kChanger));
    EXPECT_EQ(UnitHp(m_actor), 50);
    EXPECT_FALSE(IsTransformed(m_state, m_actor));
}
INSTANTIATE_TEST_SUITE_P(Cases, BatTransformSelfTest, testing::ValuesIn(kTransformSelfCases),
                         kytest::CaseName());

// Against an enemy the transform-self unit's action is its alternative attack: a hit takes hit
// points and changes nobody's shape.
TEST_F(BatTransformTest, TransformSelfFightsWithItsAlternative) {
    TwoStacks(kChanger, 0, kPlain, 0);
    CBatLogic logic(m_map.get(), &m_state);
    m_script.Add({0, 0, 0, 0});
    ASSERT_EQ(logic.GetCurrentUnit(), m_actor);
    TurnStart();
    // Hit roll, then the damage bonus.
    m_script.Add({0, 0, 0});
    Act(kBatActionAttack, m_target, m_actor);
    ASSERT_FALSE(m_sender.results.empty());
    EXPECT_EQ(m_sender.results.back().attackClass, "L_DAMAGE");
    EXPECT_EQ(UnitHp(m_target), 100 - kDamage);
    EXPECT_EQ(TypeOf(m_actor), kytest::Id(kChanger));
    EXPECT_EQ(TypeOf(m_target), kytest::Id(kPlain));
    EXPECT_FALSE(IsTransformed(m_state, m_actor));
    EXPECT_TRUE(m_script.Spent());
}

// A shape-copier that has somebody to copy acts in the opening phase before round 1, copies a unit
// of a generated type as that type's base type (kBatResultAttack, class L_DOPPELGANGER), fights with its
// alternative attack from then on, and is itself again at the end (kBatResultUntransform).
TEST_F(BatTransformTest, ADoppelgangerCopiesInTheOpeningPhase) {
    const IUnitGenerator* generator = GlobalDataGet()->GetUnitGenerator();
    ASSERT_NE(generator, nullptr);
    const CNorvastID generated = generator->GetGeneratedUnitId(kytest::Id(kPlain), 2);
    ASSERT_FALSE(generated.IsEmpty());
    ASSERT_TRUE(generator->GenerateUnitType(generated));
    ASSERT_TRUE(generator->IsGeneratedType(generated));
    TwoStacks(kCopier, 0, generated.ToString().c_str(), 0);
    ASSERT_EQ(TypeOf(m_target), generated);

    TargetChooser chooser(m_target);
    // The opening phase builds a round for the initiative (a draw per unit) and keeps only the copier;
    // once it has copied, round 1 is built (again a draw per unit).
    AddInitiativeDraws();
    AddInitiativeDraws();
    EXPECT_FALSE(Step(chooser));
    EXPECT_EQ(m_state.GetRound(), 1);
    ASSERT_EQ(m_sender.results.size(), 1u) << "the copy is the battle's first action";
    const RecordedResult& copy = m_sender.results.front();
    EXPECT_EQ(copy.actor, m_actor);
    EXPECT_EQ(copy.code, kBatResultAttack);
    EXPECT_EQ(copy.attackClass, "L_DOPPELGANGER");
    ASSERT_EQ(copy.targets.size(), 1u);
    EXPECT_EQ(copy.targets[0].target, m_actor) << "the copier itself changed";
    EXPECT_EQ(TypeOf(m_actor), kytest::Id(kPlain)) << "the base type, not the generated one";
    EXPECT_TRUE(m_state.HasStatus(m_actor, CBattleState::kStatusDoppelganger));
    EXPECT_TRUE(m_script.Spent());

    // Transformed, it offers the enemies of its alternative attack.
    auto action = Action(m_actor);
    ASSERT_NE(action, nullptr);
    LAttackClass out;
    ASSERT_TRUE(action->GetAttackClass(m_target, m_state, out));
    EXPECT_STREQ(out.GetText(), "L_DAMAGE");
    CNorvastID group;
    EXPECT_EQ(action->GetTargetGroupId(m_state, group), m_d);

    EndBattle();
    const RecordedResult* end = EndResult(m_actor);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->code, kBatResultUntransform);
    EXPECT_EQ(TypeOf(m_actor), kytest::Id(kCopier));
    EXPECT_FALSE(IsTransformed(m_state, m_actor));
}

struct TransformCopyTargetCase {
    const char* name;
    const char* targetType;
    bool dead;
    bool valid;
};
const TransformCopyTargetCase kTransformCopyTargetCases[] = {
    {"a plain unit", kPlain, false, true},           {"a dead unit", kPlain, true, false},
    {"a large unit", kLarge, false, false},          {"an illusion", kIllusion, false, false},
    {"another shape-copier", kCopier, false, false},
};
class BatTransformCopyTargetTest : public BatTransformTest,
                                   public testing::WithParamInterface<TransformCopyTargetCase> {};

// Whom a shape-copier copies: small living units of either group that are no shape-copier, illusion
// or guardian. With nobody to copy it has no opening phase and fights with its alternative attack.
TEST_P(BatTransformCopyTargetTest, DoppelgangerTargets) {
    const TransformCopyTargetCase& c = GetParam();
    TwoStacks(kCopier, 0, c.targetType, 0);
    auto action = Action(m_actor);
    ASSERT_NE(action, nullptr);
    if (c.dead) m_state.SetStatus(m_target, CBattleState::kStatusDead, true);
    EXPECT_EQ(action->IsValidTarget(m_map.get(), m_state, m_target), c.valid);
    // The other units (the stacks' leaders) are plain small ones: those of the own group are
    // listed by position, the enemy's as negative entries.
    CBatTargetList targets;
    action->FillTargets(m_map.get(), m_state, targets);
    for (const CNorvastID& group : {m_a, m_d}) {
        const CNorUnitGroup* units = GetUnitGroupOf(m_map.get(), group);
        for (const CNorvastID& unit : units->GetUnits()) {
            if (unit == m_actor || unit == m_target) continue;
            const int position = units->GetUnitPosition(unit);
            EXPECT_EQ(targets.count(group == m_a ? position : ~position), 1u);
        }
    }
    EXPECT_EQ(targets.count(~0) == 1, c.valid);
}
INSTANTIATE_TEST_SUITE_P(Cases, BatTransformCopyTargetTest, testing::ValuesIn(kTransformCopyTargetCases),
                         kytest::CaseName());

// A copier alone with an illusion has nobody to copy: no opening phase, and it fights with its
// alternative attack.
TEST_F(BatTransformTest, ACopierWithNobodyToCopyHasNoOpeningPhase) {
    TwoStacks(kCopier, 0, kIllusion, 0);
    const CNorvastID copier = m_actor;
    for (const CNorvastID& group : {m_a, m_d})
        for (const CNorvastID& unit : GetUnitGroupOf(m_map.get(), group)->GetUnits())
            if (unit != copier && unit != m_target)
                m_state.SetStatus(unit, CBattleState::kStatusRetreated, true);
    auto action = Action(copier);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(static_cast<CBatAttackDoppelganger&>(*action).IsCopyEnabled());
    LAttackClass out;
    ASSERT_TRUE(action->GetAttackClass(copier, m_state, out));
    EXPECT_STREQ(out.GetText(), "L_DAMAGE");
    CBatLogic logic(m_map.get(), &m_state);
    m_script.Add({0, 0});
    EXPECT_FALSE(logic.StartBattle());
    EXPECT_TRUE(m_script.Spent());
}

struct TransformDrainLevelCase {
    const char* name;
    const char* targetType;
    bool leader;
    const char* previous;
    int hpAfter;
};
const TransformDrainLevelCase kTransformDrainLevelCases[] = {
    {"a grown unit", kGrown, false, kPlain, 100},
    {"a grown leader", kGrownLeader, true, kLeader, 100},
    {"a unit without a previous type", kPlain, false, "", 0}};
class BatTransformDrainLevelTest : public BatTransformTest,
                                   public testing::WithParamInterface<TransformDrainLevelCase> {};

// Drain level: a unit falls back to its previous type (a leader to its previous leader type) with
// its hit points scaled; a unit without a previous type is no target. The level comes back at the
// end of the battle (kBatResultLevelRestored).
TEST_P(BatTransformDrainLevelTest, DrainLevelAndItsRestoration) {
    const TransformDrainLevelCase& c = GetParam();
    m_a = NewStack(kLeader, CKyPoint(2, 30));
    m_actor = AddUnit(m_a, kDrainer, 0);
    m_d = NewStack(c.leader ? c.targetType : kLeader, CKyPoint(6, 30));
    m_target = c.leader ? Leader(m_d) : AddUnit(m_d, c.targetType, 0);
    ASSERT_FALSE(m_target.IsEmpty());
    Start(m_a, m_d);
    auto action = Action(m_actor);
    ASSERT_NE(action, nullptr);
    const bool valid = *c.previous != 0;
    EXPECT_EQ(action->IsValidTarget(m_map.get(), m_state, m_target), valid);
    EXPECT_EQ(GetPreviousLevelType(kytest::Id(c.targetType)), valid ? kytest::Id(c.previous) : CNorvastID());
    if (!valid) return;
    const int before = UnitHp(m_target);
    CBatLogic logic(m_map.get(), &m_state);
    AddInitiativeDraws();
    ASSERT_EQ(logic.GetCurrentUnit(), m_actor);
    TurnStart();
    m_script.Add({0, 0});
    Act(kBatActionAttack, m_target, m_actor);
    ASSERT_FALSE(m_sender.results.empty());
    EXPECT_EQ(m_sender.results.back().attackClass, "L_DRAIN_LEVEL");
    EXPECT_EQ(TypeOf(m_target), kytest::Id(c.previous));
    EXPECT_EQ(UnitHp(m_target), c.hpAfter);
    EXPECT_TRUE(m_state.HasStatus(m_target, CBattleState::kStatusLevelDrained));
    EndBattle();
    const RecordedResult* end = EndResult(m_target);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->code, kBatResultLevelRestored);
    EXPECT_EQ(TypeOf(m_target), kytest::Id(c.targetType));
    EXPECT_EQ(UnitHp(m_target), before);
    EXPECT_FALSE(IsTransformed(m_state, m_target));
    EXPECT_TRUE(m_script.Spent());
}
INSTANTIATE_TEST_SUITE_P(Cases, BatTransformDrainLevelTest, testing::ValuesIn(kTransformDrainLevelCases),
                         kytest::CaseName());

struct TransformBadDataCase {
    const char* name;
    const char* actorType;
    int number;
    bool onSelf;
};
const TransformBadDataCase kTransformBadDataCases[] = {
    {"transform other, attack 9", kTurner, 9, false},
    {"drain level, attack 9", kDrainer, 9, false},
    {"transform self, attack 9", kChanger, 9, true},
    {"doppelganger, attack 9", kCopier, 9, false},
    {"transform other without rows", kNoRowTurner, 1, false},
    {"transform self without rows", kNoRowChanger, 1, true},
    {"transform self into a shape-changer", kLoopChanger, 1, true},
};
class BatTransformBadDataTest : public BatTransformTest,
                                public testing::WithParamInterface<TransformBadDataCase> {};

// Bad attack data: an attack number naming no attack, an attack without candidate rows, an
// alternative that is itself shape-changing. Each action answers, changes nothing and records
// nothing; the untransform effect on a unit that is not transformed changes nothing either.
TEST_P(BatTransformBadDataTest, BadAttackDataChangesNothing) {
    const TransformBadDataCase& c = GetParam();
    TwoStacks(c.actorType, 0, kGrown, 0);
    const CNorvastID owner = m_actor;
    std::unique_ptr<IBatAttack> action;
    // The factory chooses by the attack's class: a missing attack builds nothing, so the classes
    // are built as the factory would for a number that fits.
    const IAttack* attack = GetOwnerAttackRaw(m_map.get(), owner, 1);
    ASSERT_NE(attack, nullptr);
    action = CreateBatAttackOfClass(m_map.get(), attack->GetAttackClass(), m_state, m_actor, owner, c.number,
                                    false);
    ASSERT_NE(action, nullptr);
    const CNorvastID target = c.onSelf ? m_actor : m_target;
    CBatTargetList targets;
    action->FillTargets(m_map.get(), m_state, targets);
    action->AddExtraTargets(m_map.get(), m_state, targets);
    LAttackClass out;
    action->GetAttackClass(target, m_state, out);
    action->IsValidTarget(m_map.get(), m_state, target);
    action->IsImmune(m_map.get(), m_state, target);
    CBatActionResult result;
    action->OnHit(m_map.get(), m_state, target, result);
    EXPECT_TRUE(Targets(result).empty());
    EXPECT_EQ(TypeOf(m_actor), kytest::Id(c.actorType));
    EXPECT_EQ(TypeOf(m_target), kytest::Id(kGrown));
    EXPECT_FALSE(IsTransformed(m_state, m_actor));
    EXPECT_FALSE(IsTransformed(m_state, m_target));
    EXPECT_TRUE(m_script.ranges.empty()) << "no form drawn";
}
INSTANTIATE_TEST_SUITE_P(Cases, BatTransformBadDataTest, testing::ValuesIn(kTransformBadDataCases),
                         kytest::CaseName());

// Look-ups of an attack or a type that does not exist answer nothing; the untransform effect on a
// unit that is not transformed changes nothing.
TEST_F(BatTransformTest, MissingRowsAndAnUntransformOfAPlainUnitChangeNothing) {
    TwoStacks(kLoopChanger, 0, kGrown, 0);
    EXPECT_EQ(ChooseTransformType(kytest::Id("G000AA0999"), 0, true), CNorvastID());
    EXPECT_EQ(ChooseTransformType(CNorvastID(), 1, false), CNorvastID());
    EXPECT_EQ(GetPreviousLevelType(kytest::Id("G000UU0999")), CNorvastID());

    auto effect = CreateBatEffect(kBatEffectUntransform, m_target);
    ASSERT_NE(effect, nullptr);
    CBatActionResult result;
    effect->OnHit(m_map.get(), m_state, m_target, result);
    EXPECT_EQ(TypeOf(m_target), kytest::Id(kGrown));
    EXPECT_EQ(UnitHp(m_target), 200);
}

} // namespace
} // namespace battletest
