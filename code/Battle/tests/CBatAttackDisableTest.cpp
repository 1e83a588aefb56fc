// The status attacks on small fixtures with every draw scripted: paralysis, petrification and fear
// put on by an attack and how they end, fear at a city, poison and frostbite put on, replaced or
// refused, and their ticks once a round, which ignore immunities and may kill.
#include "BattleFlowFixture.h"

#include "Battle/BatAttackFactory.h"
#include "Battle/CBatAttackDisable.h"
#include "ScenLib/CScenarioVisitor.h"
#include "BattleRecord/CBatActionChoices.h"
#include "BattleRecord/CBatActionResult.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestCaseName.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace battletest {
namespace {

// Attacks of initiative 90 (their units act first), power 100, reaching any enemy.
constexpr const char kPoison10[] = "G000AA0050";   // poison 10, lasting
constexpr const char kPoison5[] = "G000AA0051";    // poison 5
constexpr const char kPoison20[] = "G000AA0052";   // poison 20
constexpr const char kFrost15[] = "G000AA0053";    // frostbite 15
constexpr const char kFearAttack[] = "G000AA0054"; // fear
constexpr const char kStone[] = "G000AA0055";      // petrification
constexpr const char kHold[] = "G000AA0056";       // paralysis, lasting
constexpr const char kStatue[] = "G000AA0057";     // petrification, lasting

// Units of 100 hit points with those attacks.
constexpr const char kPoisoner[] = "G000UU0090";
constexpr const char kWeakPoisoner[] = "G000UU0091";
constexpr const char kStrongPoisoner[] = "G000UU0092";
constexpr const char kFrostbiter[] = "G000UU0093";
constexpr const char kFrightener[] = "G000UU0094";
constexpr const char kPetrifier[] = "G000UU0095";
constexpr const char kHolder[] = "G000UU0096";
constexpr const char kLastingPetrifier[] = "G000UU0098";
// A plain fighter always immune to the poisons' source (earth) and to petrification.
constexpr const char kPoisonProof[] = "G000UU0097";

class BatDisableTest : public BattleFlowTest {
public:
    static void SetUpTestSuite() {
        BattleFlowTest::SetUpTestSuite();
        kytest::TestWorld& w = *s_world;
        struct Row {
            const char* id;
            const char* from;
            const char* damage;
            const char* lasting;
        };
        const Row rows[] = {
            {kPoison10, "G000AA000b", "10", "T"}, {kPoison5, "G000AA000b", "5", "F"},
            {kPoison20, "G000AA000b", "20", "F"}, {kFrost15, "G000AA001e", "15", "F"},
            {kFearAttack, "G000AA000a", "", ""},  {kStone, "G000AA000c", "", "F"},
            {kHold, "G000AA0003", "", "T"},       {kStatue, "G000AA000c", "", "T"},
        };
        for (const Row& r : rows)
            w.AddCopy("GAttacks.dbf", {{"ATT_ID", r.from}},
                      {{"ATT_ID", r.id},
                       {"INITIATIVE", "90"},
                       {"POWER", "100"},
                       {"REACH", "342"},
                       {"QTY_DAM", r.damage},
                       {"INFINITE", r.lasting}});
        const std::pair<const char*, const char*> units[] = {
            {kPoisoner, kPoison10},  {kWeakPoisoner, kPoison5},    {kStrongPoisoner, kPoison20},
            {kFrostbiter, kFrost15}, {kFrightener, kFearAttack},   {kPetrifier, kStone},
            {kHolder, kHold},        {kLastingPetrifier, kStatue}, {kPoisonProof, "G000AA0040"},
        };
        for (const auto& [unit, attack] : units)
            w.AddCopy("GUnits.dbf", {{"UNIT_ID", kPlain}}, {{"UNIT_ID", unit}, {"ATTACK_ID", attack}});
        const std::string always = w.Constant<LImmuneCat>("L_ALWAYS");
        w.Add("GImmu.dbf", {{"UNIT_ID", kPoisonProof},
                            {"IMMUNITY", w.Constant<LAttackSource>("L_EARTH")},
                            {"IMMUNECAT", always}});
        w.Add("GImmuC.dbf", {{"UNIT_ID", kPoisonProof},
                             {"IMMUNITY", w.Constant<LAttackClass>("L_PETRIFY")},
                             {"IMMUNECAT", always}});
        LoadWorld();
    }

protected:
    // The unit's first attack as the factory builds it.
    std::unique_ptr<IBatAttack> Action(const CNorvastID& unit) {
        return CreateBatAttack(m_map.get(), kBatActionAttack, m_state, unit, unit, 1, false);
    }
    // One hit of the unit's attack on the target, as the engine applies it after the roll.
    CBatActionResult Hit(const CNorvastID& actor, const CNorvastID& target) {
        CBatActionResult result;
        auto action = Action(actor);
        EXPECT_NE(action, nullptr);
        if (action) action->OnHit(m_map.get(), m_state, target, result);
        return result;
    }
    std::vector<CBatTargetResult> Targets(const CBatActionResult& result) {
        KyVector<CBatTargetResult> list;
        result.CopyTargets(list);
        return std::vector<CBatTargetResult>(list.begin(), list.end());
    }
    // Two stacks: the attacker led by kLeader with `actorType` at place 0, the defender led by kLeader
    // with `targetType` at place 0; the battle started on them.
    void TwoStacks(const char* actorType, const char* targetType) {
        m_a = NewStack(kLeader, CKyPoint(2, 30));
        m_d = NewStack(kLeader, CKyPoint(6, 30));
        m_actor = AddUnit(m_a, actorType, 0);
        m_target = AddUnit(m_d, targetType, 0);
        ASSERT_FALSE(m_actor.IsEmpty());
        ASSERT_FALSE(m_target.IsEmpty());
        Start(m_a, m_d);
    }

    // A unit of the type at the first place of the holder's group that takes it.
    CNorvastID AddAnywhere(const CNorvastID& holder, const char* type) {
        for (int32_t place = 0; place < 6; ++place)
            if (const CNorvastID unit = AddUnit(holder, type, place); !unit.IsEmpty()) return unit;
        return CNorvastID();
    }

    CNorvastID m_a, m_d, m_actor, m_target;
};

struct DisableClassCase {
    const char* name;
    const char* type;
    const char* attackClass;
    bool disables;
};
const DisableClassCase kDisableClassCases[] = {
    {"paralysis", kHolder, "L_PARALYZE", true},       {"petrification", kPetrifier, "L_PETRIFY", true},
    {"fear", kFrightener, "L_FEAR", false},           {"poison", kPoisoner, "L_POISON", false},
    {"frostbite", kFrostbiter, "L_FROSTBITE", false},
};
class BatDisableClassTest : public BatDisableTest, public testing::WithParamInterface<DisableClassCase> {};

TEST_P(BatDisableClassTest, EachClassHasItsRowAndItsCodes) {
    const DisableClassCase& c = GetParam();
    TwoStacks(c.type, kPlain);
    auto action = Action(m_actor);
    ASSERT_NE(action, nullptr);
    LAttackClass out;
    ASSERT_TRUE(action->GetAttackClass(m_target, m_state, out));
    EXPECT_STREQ(out.GetText(), c.attackClass);
    EXPECT_TRUE(action->UsesHitRoll(m_state, m_target));
    EXPECT_EQ(action->DisablesTarget(m_map.get(), m_state, m_target), c.disables);
    // Reach any: both enemies, nobody of the actor's own group.
    CBatTargetList targets{99};
    action->FillTargets(m_map.get(), m_state, targets);
    const CNorUnitGroup* enemies = GetUnitGroupOf(m_map.get(), m_d);
    CBatTargetList expected;
    for (const CNorvastID& unit : enemies->GetUnits())
        expected.insert(enemies->GetUnitPosition(unit));
    EXPECT_EQ(targets, expected);
    EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_state, Leader(m_a)));
}
INSTANTIATE_TEST_SUITE_P(Cases, BatDisableClassTest, testing::ValuesIn(kDisableClassCases),
                         kytest::CaseName());

struct DisableTargetCase {
    const char* name;
    const char* actorType;
    int status;
    bool valid;
};
const DisableTargetCase kDisableTargetCases[] = {
    {"paralysis on paralysed", kHolder, kStatusParalyzed, false},
    {"paralysis on petrified", kHolder, kStatusPetrified, false},
    {"paralysis on retreating", kHolder, kStatusRetreating, true},
    {"petrification on paralysed", kPetrifier, kStatusParalyzed, false},
    {"petrification on petrified", kPetrifier, kStatusPetrified, false},
    {"fear on paralysed", kFrightener, kStatusParalyzed, false},
    {"fear on petrified", kFrightener, kStatusPetrified, false},
    {"fear on retreating", kFrightener, kStatusRetreating, false},
    {"poison on retreating", kPoisoner, kStatusRetreating, false},
    {"poison on paralysed", kPoisoner, kStatusParalyzed, true},
    {"frostbite on retreating", kFrostbiter, kStatusRetreating, false},
    {"frostbite on petrified", kFrostbiter, kStatusPetrified, true},
};
class BatDisableTargetTest : public BatDisableTest, public testing::WithParamInterface<DisableTargetCase> {};

// Who may be targeted: a unit out of action is no target of a disabling attack nor of fear, a
// retreating one none of fear, poison or frostbite.
TEST_P(BatDisableTargetTest, OutOfActionAndRetreatingUnitsAreNoTargets) {
    const DisableTargetCase& c = GetParam();
    TwoStacks(c.actorType, kPlain);
    auto action = Action(m_actor);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsValidTarget(m_map.get(), m_state, m_target));
    m_state.SetStatus(m_target, c.status, true);
    EXPECT_EQ(action->IsValidTarget(m_map.get(), m_state, m_target), c.valid);
}
INSTANTIATE_TEST_SUITE_P(Cases, BatDisableTargetTest, testing::ValuesIn(kDisableTargetCases),
                         kytest::CaseName());

struct DisableBitsCase {
    const char* name;
    const char* actorType;
    const char* targetType;
    int status;
    bool lasting;
    bool lands;
};
const DisableBitsCase kDisableBitsCases[] = {
    {"lasting paralysis", kHolder, kPlain, kStatusParalyzed, true, true},
    {"petrification", kPetrifier, kPlain, kStatusPetrified, false, true},
    {"petrification of an immune unit", kPetrifier, kPoisonProof, kStatusPetrified, false, false},
};
class BatDisableBitsTest : public BatDisableTest, public testing::WithParamInterface<DisableBitsCase> {};

// Paralysis and petrification record the disable round, lasting only from a lasting attack; an
// immune target is left alone.
TEST_P(BatDisableBitsTest, ParalysisAndPetrificationSetTheirBits) {
    const DisableBitsCase& c = GetParam();
    TwoStacks(c.actorType, c.targetType);
    m_state.SetRound(3);
    const CBatActionResult result = Hit(m_actor, m_target);
    EXPECT_EQ(m_state.HasStatus(m_target, c.status), c.lands);
    EXPECT_EQ(m_state.HasStatus(m_target, kStatusDisableLasting), c.lasting);
    EXPECT_EQ(m_state.GetDisableRound(m_target), c.lands ? 3 : 0);
    const auto targets = Targets(result);
    ASSERT_EQ(targets.size(), c.lands ? 1u : 0u);
    if (c.lands) {
        EXPECT_EQ(targets[0].target, m_target);
        EXPECT_EQ(targets[0].amount, 0);
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, BatDisableBitsTest, testing::ValuesIn(kDisableBitsCases), kytest::CaseName());

// The first fortification of the sample with a unit of the type added to its garrison; that unit.
CNorvastID DisableGarrisonUnit(INorvastObjectMap* map, const char* type, CNorvastID& city) {
    for (iterator_omap it(map, kIdTypeFortification); !it.IsEnd(); it.Next()) {
        city = *it.GetId();
        for (int place = 0; place < 6; ++place) {
            const CNorvastID unit = kytest::AddUnitAt(map, city, type, place);
            if (!unit.IsEmpty()) return unit;
        }
    }
    return CNorvastID();
}

struct DisableFearCase {
    const char* name;
    bool city;
};
const DisableFearCase kDisableFearCases[] = {{"open", false}, {"city", true}};
class BatDisableFearTest : public BatDisableTest, public testing::WithParamInterface<DisableFearCase> {};

// Fear drives a unit of a stack away; a city's garrison cannot retreat, so it is paralysed instead,
// never lastingly, and only then is the frightener recorded as its disabler.
TEST_P(BatDisableFearTest, FearDrivesAwayButParalysesACitysGarrison) {
    const bool city = GetParam().city;
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID frightener = AddUnit(a, kFrightener, 0);
    CNorvastID d, target;
    if (city) {
        target = DisableGarrisonUnit(m_map.get(), kPlain, d);
    } else {
        d = NewStack(kLeader, CKyPoint(6, 30));
        target = AddUnit(d, kPlain, 0);
    }
    ASSERT_FALSE(target.IsEmpty());
    Start(a, d);
    EXPECT_EQ(CanFlee(m_map.get(), m_state, target), !city);
    EXPECT_TRUE(CanFlee(m_map.get(), m_state, frightener));
    CBatLogic logic(m_map.get(), &m_state);
    // Initiative: every unit draws 0; the frightener's attack is the fastest.
    KyVector<CBattleUnitEntry> entries;
    m_state.CollectUnits(entries, false);
    for (size_t i = 0; i < entries.size(); ++i)
        m_script.Add({0});
    ASSERT_EQ(logic.GetCurrentUnit(), frightener);
    TurnStart();
    // The hit roll: two draws of 0 hit.
    m_script.Add({0, 0});
    Act(kBatActionAttack, target, frightener);
    ASSERT_FALSE(m_sender.results.empty());
    const RecordedResult& r = m_sender.results.back();
    EXPECT_EQ(r.code, kBatResultAttack);
    EXPECT_EQ(r.attackClass, "L_FEAR");
    ASSERT_FALSE(r.targets.empty());
    EXPECT_FALSE(r.targets[0].missed);
    EXPECT_EQ(m_state.HasStatus(target, kStatusRetreating), !city);
    EXPECT_EQ(m_state.HasStatus(target, kStatusParalyzed), city);
    EXPECT_FALSE(m_state.HasStatus(target, kStatusDisableLasting));
    // A unit's entry names itself until somebody disables it.
    EXPECT_EQ(m_state.GetDisablerId(target), city ? frightener : target);
    EXPECT_TRUE(m_script.draws.empty());
}
INSTANTIATE_TEST_SUITE_P(Cases, BatDisableFearTest, testing::ValuesIn(kDisableFearCases), kytest::CaseName());

// A poison or frostbite lands with the attack's id, round and lasting flag; a weaker one of the same
// kind is refused, an equal or stronger one replaces it with its own lasting flag. The other kind
// is independent.
TEST_F(BatDisableTest, ALastingDamageReplacesOnlyAWeakerOne) {
    m_a = NewStack(kLeader, CKyPoint(2, 30));
    m_d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID lasting10 = AddAnywhere(m_a, kPoisoner);
    const CNorvastID weak5 = AddAnywhere(m_a, kWeakPoisoner);
    const CNorvastID strong20 = AddAnywhere(m_a, kStrongPoisoner);
    const CNorvastID frost = AddAnywhere(m_a, kFrostbiter);
    m_target = AddAnywhere(m_d, kPlain);
    for (const CNorvastID& unit : {lasting10, weak5, strong20, frost, m_target})
        ASSERT_FALSE(unit.IsEmpty());
    Start(m_a, m_d);
    m_state.SetRound(2);
    const std::vector<CBatTargetResult> first = Targets(Hit(lasting10, m_target));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].amount, 0);
    EXPECT_TRUE(m_state.HasStatus(m_target, kStatusPoisoned));
    EXPECT_TRUE(m_state.HasStatus(m_target, kStatusPoisonLasting));
    EXPECT_EQ(m_state.GetPoisonRound(m_target), 2);
    EXPECT_EQ(m_state.GetPoisonAttackId(m_target), CNorvastID::FromString(kPoison10));

    struct Case {
        const char* name;
        CNorvastID actor;
        bool valid;
    };
    const Case cases[] = {{"weaker", weak5, false}, {"stronger", strong20, true}, {"frostbite", frost, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = Action(c.actor);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->IsValidTarget(m_map.get(), m_state, m_target), c.valid);
    }
    m_state.SetRound(3);
    Hit(strong20, m_target);
    EXPECT_TRUE(m_state.HasStatus(m_target, kStatusPoisoned));
    EXPECT_FALSE(m_state.HasStatus(m_target, kStatusPoisonLasting))
        << "a plain poison clears the lasting flag";
    EXPECT_EQ(m_state.GetPoisonRound(m_target), 3);
    EXPECT_EQ(m_state.GetPoisonAttackId(m_target), CNorvastID::FromString(kPoison20));
    // Now the lasting poison of 10 is the weaker one; an equal one may replace it.
    EXPECT_FALSE(Action(lasting10)->IsValidTarget(m_map.get(), m_state, m_target));
    EXPECT_TRUE(Action(strong20)->IsValidTarget(m_map.get(), m_state, m_target));
    Hit(frost, m_target);
    EXPECT_TRUE(m_state.HasStatus(m_target, kStatusFrostbitten));
    EXPECT_FALSE(m_state.HasStatus(m_target, kStatusFrostbiteLasting));
    EXPECT_EQ(m_state.GetFrostbiteAttackId(m_target), CNorvastID::FromString(kFrost15));
    EXPECT_EQ(m_state.GetPoisonAttackId(m_target), CNorvastID::FromString(kPoison20));
}

struct DisableTickCase {
    const char* name;
    int effect;
    const char* attack;
    int hpBefore;
    int loss;
};
const DisableTickCase kDisableTickCases[] = {
    {"poison 20", kBatEffectPoison, kPoison20, 100, 20},
    {"frostbite 15", kBatEffectFrostbite, kFrost15, 100, 15},
    {"poison kills", kBatEffectPoison, kPoison20, 12, 12},
    {"unknown attack", kBatEffectPoison, "G000AA00ff", 100, 0},
    {"empty attack id", kBatEffectFrostbite, "G000000000", 100, 0},
};
class BatDisableTickTest : public BatDisableTest, public testing::WithParamInterface<DisableTickCase> {};

// A tick takes the attack's damage with no armour, immunity or bonus, and draws nothing; it kills at
// 0 hit points, which clears the poison and frostbite bits; an attack id that names no attack takes
// nothing. The tick's target list holds the unit's own position.
TEST_P(BatDisableTickTest, ATickTakesTheAttacksDamageAndMayKill) {
    const DisableTickCase& c = GetParam();
    // Always immune to the poisons' source: the tick takes its damage all the same.
    TwoStacks(kPlain, kPoisonProof);
    if (c.hpBefore < 100) {
        ASSERT_TRUE(VisitorChangeUnitHP(m_target, c.hpBefore - 100, m_map.get(), kVisitorApply));
        m_state.SetUnitHp(m_target, c.hpBefore);
    }
    const bool poison = c.effect == kBatEffectPoison;
    m_state.SetStatus(m_target, poison ? kStatusPoisoned : kStatusFrostbitten, true);
    m_state.SetStatus(m_target, poison ? kStatusPoisonLasting : kStatusFrostbiteLasting, true);
    if (poison)
        m_state.SetPoisonAttackId(m_target, CNorvastID::FromString(c.attack));
    else
        m_state.SetFrostbiteAttackId(m_target, CNorvastID::FromString(c.attack));
    auto effect = CreateBatEffect(c.effect, m_target);
    ASSERT_NE(effect, nullptr);
    CNorvastID group;
    EXPECT_EQ(effect->GetTargetGroupId(m_state, group), m_d);
    CBatTargetList targets{5};
    effect->FillTargets(m_map.get(), m_state, targets);
    EXPECT_EQ(targets, (CBatTargetList{GetUnitGroupOf(m_map.get(), m_d)->GetUnitPosition(m_target), 5}));
    CBatActionResult result;
    effect->OnHit(m_map.get(), m_state, m_target, result);
    const std::vector<CBatTargetResult> entries = Targets(result);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].amount, c.loss);
    const int after = c.hpBefore - c.loss;
    EXPECT_EQ(UnitHp(m_target), after);
    EXPECT_EQ(m_state.GetUnitHp(m_target), after);
    EXPECT_EQ(m_state.HasStatus(m_target, kStatusDead), after == 0);
    EXPECT_EQ(m_state.HasStatus(m_target, poison ? kStatusPoisoned : kStatusFrostbitten), after > 0);
    EXPECT_TRUE(m_script.ranges.empty()) << "a tick draws nothing";
}
INSTANTIATE_TEST_SUITE_P(Cases, BatDisableTickTest, testing::ValuesIn(kDisableTickCases), kytest::CaseName());

// Through the engine: a poison put on by an attack ticks (kBatResultPoison) at the unit's next turn start,
// not again at the turn after its wait, and once more in the next round; a plain poison ends after its first
// tick, a lasting one by chance. A frostbite ticks with kBatResultFrostbite.
TEST_F(BatDisableTest, APoisonTicksOnceARound) {
    TwoStacks(kPoisoner, kPlain);
    CBatLogic logic(m_map.get(), &m_state);
    // Round 1: initiative draws 0 for all; the poisoner is fastest, then entry order.
    m_script.Add({0, 0, 0, 0});
    ASSERT_EQ(logic.GetCurrentUnit(), m_actor);
    TurnStart();
    m_script.Add({0, 0});
    Act(kBatActionAttack, m_target, m_actor);
    ASSERT_TRUE(m_state.HasStatus(m_target, kStatusPoisoned));
    ASSERT_TRUE(m_state.HasStatus(m_target, kStatusPoisonLasting));
    m_sender.results.clear();
    // Play the round: the target waits once; every other unit defends.
    int ticks = 0;
    bool waited = false;
    for (int guard = 0; guard < 12 && m_state.GetRound() < 3; ++guard) {
        const CNorvastID current = logic.GetCurrentUnit();
        ASSERT_FALSE(current.IsEmpty());
        // The lasting poison's chance to end, drawn at each tick: 0 keeps it.
        if (current == m_target && !m_state.HasWaited(m_target)) m_script.Add({0});
        const size_t before = m_sender.results.size();
        TurnStart();
        for (size_t i = before; i < m_sender.results.size(); ++i)
            if (m_sender.results[i].code == kBatResultPoison) {
                ++ticks;
                EXPECT_EQ(m_sender.results[i].actor, m_target);
                EXPECT_EQ(m_sender.results[i].attackClass, "L_POISON");
                ASSERT_EQ(m_sender.results[i].targets.size(), 1u);
                EXPECT_EQ(m_sender.results[i].targets[0].amount, 10);
            }
        if (current == m_target && !waited) {
            waited = true;
            Act(kBatActionWait, current, current);
            EXPECT_EQ(ticks, 1);
            continue;
        }
        // The round's last turn builds the next round: initiative for the four units.
        const std::vector<CNorvastID> queue = [&] {
            KyVector<CNorvastID> units;
            m_state.GetQueuedUnits(units);
            return std::vector<CNorvastID>(units.begin(), units.end());
        }();
        if (queue.size() <= 1) m_script.Add({0, 0, 0, 0});
        Act(kBatActionDefend, current, current);
    }
    EXPECT_EQ(m_state.GetRound(), 3);
    EXPECT_EQ(ticks, 2) << "one tick in round 1 despite the wait, one in round 2";
    EXPECT_EQ(UnitHp(m_target), 80);
    EXPECT_TRUE(m_state.HasStatus(m_target, kStatusPoisoned));
    EXPECT_TRUE(m_script.draws.empty());
}

struct DisableTurnStartCase {
    const char* name;
    const char* actorType;
    int targetHp;
    std::vector<uint32_t> turnDraws;
    std::vector<int> codes;
    int status;
    bool statusStays;
    int hpAfter;
    bool turnLost;
};
const DisableTurnStartCase kDisableTurnStartCases[] = {
    {"lasting paralysis stays", kHolder, 100, {0}, {kBatResultSkip}, kStatusParalyzed, true, 100, true},
    {"lasting paralysis ends",
     kHolder,
     100,
     {99},
     {kBatResultParalysisEnded},
     kStatusParalyzed,
     false,
     100,
     true},
    {"petrification ends at its own turn",
     kPetrifier,
     100,
     {},
     {kBatResultPetrifyEnded},
     kStatusPetrified,
     false,
     100,
     true},
    {"lasting petrification stays",
     kLastingPetrifier,
     100,
     {0},
     {kBatResultDefend},
     kStatusPetrified,
     true,
     100,
     true},
    {"lasting petrification ends",
     kLastingPetrifier,
     100,
     {99},
     {kBatResultPetrifyEnded},
     kStatusPetrified,
     false,
     100,
     true},
    {"fear sends it home", kFrightener, 100, {}, {kBatResultLeft}, kStatusRetreated, true, 100, true},
    {"frostbite ticks once",
     kFrostbiter,
     100,
     {},
     {kBatResultFrostbite},
     kStatusFrostbitten,
     false,
     85,
     false},
    {"a poison tick kills", kStrongPoisoner, 15, {}, {kBatResultPoison}, kStatusDead, true, 0, true},
};
class BatDisableTurnStartTest : public BatDisableTest,
                                public testing::WithParamInterface<DisableTurnStartCase> {};

// Through the engine: the actor (fastest) puts its status on the target, which comes next (its
// initiative draw is 9); the target's turn start shows the status with its codes: a paralysis or
// petrification ending at the unit's own turn or, lasting, staying by chance (the unit skips, or
// defends when petrified), fear sending the unit home, a tick of frostbite or of a poison that kills.
TEST_P(BatDisableTurnStartTest, TheStatusShowsAtTheTargetsTurnStart) {
    const DisableTurnStartCase& c = GetParam();
    TwoStacks(c.actorType, kPlain);
    if (c.targetHp < 100) {
        ASSERT_TRUE(VisitorChangeUnitHP(m_target, c.targetHp - 100, m_map.get(), kVisitorApply));
        m_state.SetUnitHp(m_target, c.targetHp);
    }
    CBatLogic logic(m_map.get(), &m_state);
    // Entries: the actor, the attacker's leader, the target, the defender's leader.
    m_script.Add({0, 0, 9, 0});
    ASSERT_EQ(logic.GetCurrentUnit(), m_actor);
    TurnStart();
    m_script.Add({0, 0});
    Act(kBatActionAttack, m_target, m_actor);
    ASSERT_EQ(m_sender.results.size(), 1u);
    ASSERT_EQ(m_sender.results[0].targets.size(), 1u);
    EXPECT_FALSE(m_sender.results[0].targets[0].missed);
    ASSERT_EQ(logic.GetCurrentUnit(), m_target);
    m_sender.results.clear();
    for (uint32_t draw : c.turnDraws)
        m_script.Add({draw});
    TurnStart();
    EXPECT_EQ(m_sender.Codes(), c.codes);
    for (const RecordedResult& r : m_sender.results)
        EXPECT_EQ(r.actor, m_target);
    EXPECT_EQ(m_state.HasStatus(m_target, c.status), c.statusStays);
    EXPECT_EQ(UnitHp(m_target), c.hpAfter);
    EXPECT_EQ(logic.GetCurrentUnit() == m_target, !c.turnLost);
    EXPECT_TRUE(m_script.draws.empty());
}
INSTANTIATE_TEST_SUITE_P(Cases, BatDisableTurnStartTest, testing::ValuesIn(kDisableTurnStartCases),
                         kytest::CaseName());

} // namespace
} // namespace battletest
