// Who chooses in a driven battle: the computer for the sides no human plays, the human's chooser for
// a human side.
#include "BattleFlowFixture.h"

#include "KyBase/KyRandom.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "TestSupport/KyTestCaseName.h"

#include <set>

namespace battletest {
namespace {

// Defends, and remembers for whom it was asked.
class DriverAskedChooser : public IBattleChooser {
public:
    CBattleChoice Choose(const INorvastObjectMap*, const CBattleState&, const CNorvastID& unit,
                         const CBatActionChoices&) override {
        asked.insert(unit.GetRaw());
        CBattleChoice choice;
        choice.target = unit;
        choice.owner = unit;
        return choice;
    }
    std::set<uint32_t> asked;
};

CNorvastID DriverUnitAt(const INorvastObjectMap* map, const CNorvastID& holder, int position) {
    const CNorUnitGroup* group = GetUnitGroupOf(map, holder);
    return group ? group->GetUnitIdByPosition(position) : CNorvastID();
}

TEST_F(BattleFlowTest, DriverAsksTheHumanOnlyForItsOwnUnits) {
    m_scope.reset();
    SeedRandom(7);
    const CNorvastID human = NewStack(kLeader, CKyPoint(2, 30));
    AddUnit(human, kPlain, 0);
    MakeHuman(human);
    const CNorvastID computer = NewStack(kLeader, CKyPoint(6, 30));
    AddUnit(computer, kPlain, 0);
    Start(human, computer);
    DriverAskedChooser chooser;
    CBattleDriver driver(m_map.get(), m_state, m_sender, &chooser);
    bool over = false;
    for (int step = 0; step < 5000 && !over && !HasFailure(); ++step) {
        over = driver.Step();
        CheckInvariants("after a step");
    }
    EXPECT_TRUE(over);
    EXPECT_EQ(chooser.asked,
              (std::set<uint32_t>{Leader(human).GetRaw(), DriverUnitAt(m_map.get(), human, 0).GetRaw()}));
    // The computer's side attacked on its own.
    bool computerAttacked = false;
    for (const RecordedResult& result : m_sender.results)
        if (!result.attackerSide && !result.targets.empty()) computerAttacked = true;
    EXPECT_TRUE(computerAttacked);
}

// Asks once for automatic battle, then defends if asked again.
class DriverAutoChooser : public IBattleChooser {
public:
    CBattleChoice Choose(const INorvastObjectMap*, const CBattleState&, const CNorvastID& unit,
                         const CBatActionChoices&) override {
        ++asked;
        CBattleChoice choice;
        choice.kind = asked == 1 ? kBatActionAutoBattle : kBatActionDefend;
        choice.target = unit;
        choice.owner = unit;
        return choice;
    }
    int asked = 0;
};

// A human side that asks for automatic battle against a poisoner and a paralyser is never asked
// again, whoever acts next, and the round effects still come: the poison ticks, paralyses end, and
// the battle ends.
TEST_F(BattleFlowTest, AutomaticBattleOfAHumanSideLastsToTheEndWithItsRoundEffects) {
    m_scope.reset();
    SeedRandom(5);
    const CNorvastID human = NewStack(kLeader, CKyPoint(2, 30));
    AddUnit(human, kPlain, 0);
    AddUnit(human, kPlain, 4);
    MakeHuman(human);
    const CNorvastID enemy = NewStack(kLeader, CKyPoint(6, 30));
    AddUnit(enemy, kPoisoner, 0);
    AddUnit(enemy, kParalyzer, 4);
    Start(human, enemy);
    DriverAutoChooser chooser;
    CBattleDriver driver(m_map.get(), m_state, m_sender, &chooser);
    bool over = false;
    for (int step = 0; step < 5000 && !over && !HasFailure(); ++step) {
        over = driver.Step();
        CheckInvariants("after a step");
    }
    EXPECT_TRUE(over);
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_TRUE(m_state.IsAutoBattle());
    int ticks = 0, ends = 0;
    for (const RecordedResult& result : m_sender.results) {
        ticks += result.code == kBatResultPoison;
        ends += result.code == kBatResultParalysisEnded;
    }
    EXPECT_GT(ticks + ends, 0);
}

struct DriverAutoCase {
    const char* name;
    bool humanOnAuto;
};
const DriverAutoCase kDriverAutoCases[] = {{"a computer side", false},
                                           {"a human side on automatic battle", true}};

// A fixture whose leader may carry orbs and talismans.
class DriverItemTest : public BattleFlowTest, public testing::WithParamInterface<DriverAutoCase> {
public:
    static void SetUpTestSuite() {
        BattleFlowTest::SetUpTestSuite();
        kytest::TestWorld& w = *s_world;
        w.Add("GLAbi.dbf", {{"UNIT_ID", kLeader}, {"L_ABILITY", "473"}});
        w.Add("GLAbi.dbf", {{"UNIT_ID", kLeader}, {"L_ABILITY", "472"}});
        LoadWorld();
    }
};

// A lone leader with an orb against a leader and three healers: the computer's rule has it throw the orb at
// its first turn. A human side on automatic battle chooses by the same rule, never asks its own chooser, and
// keeps its battle items: its leader strikes with its own attack instead.
TEST_P(DriverItemTest, HumanSideOnAutomaticBattleChoosesByTheRuleWithoutItems) {
    const bool humanOnAuto = GetParam().humanOnAuto;
    m_scope.reset();
    SeedRandom(7);
    const CNorvastID own = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID orb = m_map->GetNextId(kIdTypeItem);
    ASSERT_TRUE(VisitorCreateItem(own, CNorvastID::FromString("G000IG0007"), m_map.get(), kVisitorApply));
    ASSERT_TRUE(VisitorEquipItem(own, orb, CNorStack::kSlotBattle1, m_map.get(), kVisitorApply));
    if (humanOnAuto) MakeHuman(own);
    const CNorvastID other = NewStack(kLeader, CKyPoint(6, 30));
    // Healers: only the enemy leader can hurt ours, too little to kill it before its first turn.
    for (int position : {0, 4, 1})
        AddUnit(other, kHealer, position);
    Start(own, other);
    DriverAskedChooser chooser;
    CBattleDriver driver(m_map.get(), m_state, m_sender, &chooser);
    // Until the leader's first action.
    const RecordedResult* first = nullptr;
    bool over = false;
    for (int step = 0; step < 5000 && !over && !first && !HasFailure(); ++step) {
        // The side is on automatic battle throughout.
        m_state.SetAutoBattle(humanOnAuto);
        over = driver.Step();
        CheckInvariants("after a step");
        for (const RecordedResult& result : m_sender.results)
            if (result.actor == Leader(own) && !result.targets.empty()) {
                first = &result;
                break;
            }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(chooser.asked.empty());
    // The orb reaches every enemy, the leader's own attack one.
    EXPECT_EQ(first->targets.size() > 1, !humanOnAuto);
}
INSTANTIATE_TEST_SUITE_P(Cases, DriverItemTest, testing::ValuesIn(kDriverAutoCases), kytest::CaseName());

} // namespace
} // namespace battletest
