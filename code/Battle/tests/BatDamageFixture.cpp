/*
 * Prepares a battle between two stacks whose units have known numbers. The changed tables are
 * loaded once for the suite, while each test gets its own scenario with an attacker and a defender
 * stack. A test first adds units or changes the owner, then calls StartBattle, which fills the
 * battle record from the map. From then on hit points exist in both the map and the record, and
 * ChangeHp is the way to alter them together.
 */
#include "BatDamageFixture.h"

#include "GlobalData/CGlobalData.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <string>

namespace batdamagetest {

// The rows have to be in place before LoadWorld, which is why it comes last.
void BatDamageTest::SetUpTestSuite() {
    kytest::TestWorld& w = NewWorld();
    // All the added types are copies of one sample unit with the same replaced fields, so two of
    // them differ only in the arguments given here and a test can put a difference in damage down
    // to that one thing.
    auto copy = [&](const char* id, const char* armor, const char* attack = "G000AA0001",
                    const char* attack2 = "G000000000") {
        w.AddCopy("GUnits.dbf", {{"UNIT_ID", "G000UU0020"}},
                  {{"UNIT_ID", id},
                   {"HIT_POINT", std::to_string(kFighterHp)},
                   {"ARMOR", armor},
                   {"ATTACK_ID", attack},
                   {"ATTACK2_ID", attack2},
                   {"ATCK_TWICE", "F"},
                   {"SIZE_SMALL", "T"},
                   {"BASE_UNIT", "G000000000"}});
    };
    copy(kFighter, "0");
    copy(kArmored, "50");
    copy(kWeaponProof, "0");
    copy(kWeaponWard, "0");
    // The sample's heal of 25, cure and revival.
    copy(kHealer, "0", "G000AA0007");
    copy(kCureHealer, "0", "G000AA0007", "G000AA0011");
    copy(kReviveHealer, "0", "G000AA0007", "G000AA0010");
    const std::string weapon = w.Constant<LAttackSource>("L_WEAPON");
    w.Add(
        "GImmu.dbf",
        {{"UNIT_ID", kWeaponProof}, {"IMMUNITY", weapon}, {"IMMUNECAT", w.Constant<LImmuneCat>("L_ALWAYS")}});
    w.Add("GImmu.dbf",
          {{"UNIT_ID", kWeaponWard}, {"IMMUNITY", weapon}, {"IMMUNECAT", w.Constant<LImmuneCat>("L_ONCE")}});
    w.Set("GVars.dbf", {},
          {{"BAT_DAMAGE", std::to_string(kBatDamageRange)},
           {"DFENDBONUS", "50"},
           {"WEAPN_MSTR", std::to_string(kWeaponMasterPercent)}});
    LoadWorld();
}

void BatDamageTest::SetUp() {
    // A fatal failure inside the base SetUp leaves only that function; without the wrapper this
    // one would go on and use a world that may not exist.
    ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
    m_map = s_world->SampleScenario();
    ASSERT_NE(m_map, nullptr);
    m_attackers = NewStack(kPlainLeader);
    m_defenders = NewStack(kPlainLeader);
    ASSERT_FALSE(m_attackers.IsEmpty());
    ASSERT_FALSE(m_defenders.IsEmpty());
}

CNorvastID BatDamageTest::NewStack(const char* leaderType) {
    const CNorvastID id = kytest::CreateStackFrom(m_map.get(), leaderType, CKyPoint(2, 30));
    // A failed creation is passed on as the empty id, which SetUp turns into a fatal failure for
    // the two main stacks.
    if (!id.IsEmpty()) {
        EXPECT_TRUE(VisitorForceUnitMax(id, 6, m_map.get(), kVisitorApply));
    }
    return id;
}

CNorvastID BatDamageTest::AddUnit(const CNorvastID& holder, const char* type, int32_t place) {
    return kytest::AddUnitAt(m_map.get(), holder, type, place);
}

void BatDamageTest::StartBattle() {
    m_battle.Init(m_map.get(), m_attackers, m_defenders, nullptr);
}

void BatDamageTest::ChangeHp(const CNorvastID& unit, int delta) {
    ASSERT_TRUE(VisitorChangeUnitHP(unit, delta, m_map.get(), kVisitorApply));
    // Copies the resulting hit points and not the change, so the record follows whatever value the
    // map settled on: 100 changed by -30 stores 70. A refused change returns before this line and
    // leaves both as they were.
    m_battle.SetUnitHp(unit, Hp(unit));
}

int BatDamageTest::Hp(const CNorvastID& unit) const {
    const CNorUnit* found = GetUnit(m_map.get(), unit);
    // -1 marks a unit the map lacks, which keeps it apart from a unit with 0 hit points.
    return found ? found->GetHitPoints() : -1;
}

// Borrows the owner and subrace of the first other stack that has an owner; the player's type and
// the scenario's difficulty are changed for the whole map. It returns right after the change, so
// the walk never goes on over the altered map, and the failure at the end is reached only if no
// stack qualified.
void BatDamageTest::OwnAttackers(bool human, const LDifficultyLevel& difficulty) {
    for (iterator_omap it(m_map.get(), kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorvastID owner = GetOwnerIdOf(m_map.get(), *it.GetId());
        if (owner.IsEmpty() || *it.GetId() == m_attackers) continue;
        const CNorvastID subRace = GetSubRaceIdOf(m_map.get(), *it.GetId());
        ASSERT_TRUE(VisitorChangeStackOwner(m_attackers, owner, subRace, m_map.get(), kVisitorApply));
        ASSERT_TRUE(VisitorChangePlayerType(owner, human, m_map.get(), kVisitorApply));
        ASSERT_TRUE(VisitorInfoDifficulty(difficulty, m_map.get(), kVisitorApply));
        return;
    }
    FAIL() << "the sample has no owned stack";
}

} // namespace batdamagetest
