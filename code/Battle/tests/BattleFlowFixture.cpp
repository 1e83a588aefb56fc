/*
 * Sets up battles on the sample scenario, drives them one step or one action at a time, and checks
 * the battle record after each move. The suite's world is built once with units of known numbers,
 * and each test then gets its own map and scripted random numbers. Start must come before Step,
 * TurnStart or Act, because it fills the battle state and keeps the group and player ids that
 * CheckInvariants compares with later. What the engine reports goes to the recording sender, where
 * a test can read it back in order.
 */
#include "BattleFlowFixture.h"

#include "BattleRecord/CBatActionResult.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/BattleStrength.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <cstring>
#include <set>

namespace battletest {

void RecordingSender::Send(INorvastObjectMap*, CBattleState*, const CBatActionResult& result,
                           const LAttackClass& attackClass) {
    // Copies the result into plain values, so a test can look at it after the engine's own object
    // is gone. The map and the battle state are not looked at.
    RecordedResult recorded;
    recorded.actor = result.GetUnit();
    recorded.attackerSide = result.IsAttackerSide();
    recorded.code = result.GetCode();
    recorded.attackNumber = result.GetAttackNumber();
    // GetText may give null, and a std::string must not be built from a null pointer.
    recorded.attackClass = attackClass.GetText() ? attackClass.GetText() : "";
    KyVector<CBatTargetResult> targets;
    result.CopyTargets(targets);
    for (const CBatTargetResult& t : targets)
        recorded.targets.push_back(
            ResultTarget{t.target, t.missed != 0, t.immune != 0, t.alwaysImmune != 0, t.amount});
    results.push_back(recorded);
}

// The codes come in the order in which the results were sent.
std::vector<int> RecordingSender::Codes() const {
    std::vector<int> codes;
    for (const RecordedResult& result : results)
        codes.push_back(result.code);
    return codes;
}

// Answers the same kind each time, with the acting unit as both target and owner. The offered
// choices are not consulted, so the test has to set a kind that makes sense for the unit.
CBattleChoice FixedChooser::Choose(const INorvastObjectMap*, const CBattleState&, const CNorvastID& unit,
                                   const CBatActionChoices&) {
    CBattleChoice choice;
    choice.kind = kind;
    choice.target = unit;
    choice.owner = unit;
    return choice;
}

void BattleFlowTest::SetUpTestSuite() {
    kytest::TestWorld& w = NewWorld();
    // Initiative 50, power 80, damage 30, weapon source.
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0004"}},
              {{"ATT_ID", "G000AA0040"},
               {"INITIATIVE", "50"},
               {"POWER", "80"},
               {"QTY_DAM", "30"},
               {"REACH", "341"}});
    // Differs from the attack above only in its id and its reach.
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0004"}},
              {{"ATT_ID", "G000AA0041"},
               {"INITIATIVE", "50"},
               {"POWER", "80"},
               {"QTY_DAM", "30"},
               {"REACH", "343"}});
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0007"}},
              {{"ATT_ID", "G000AA0042"}, {"INITIATIVE", "20"}, {"QTY_HEAL", "20"}, {"REACH", "343"}});
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0003"}},
              {{"ATT_ID", "G000AA0043"},
               {"INITIATIVE", "50"},
               {"POWER", "80"},
               {"REACH", "342"},
               {"INFINITE", "F"}});
    // The shared base of the added units: 100 hit points, no armour, one attack per turn and no
    // second attack. A test's expected damage rests on these values.
    const kytest::TestWorld::Fields plain = {
        {"HIT_POINT", "100"}, {"ARMOR", "0"},      {"ATTACK_ID", "G000AA0040"}, {"ATTACK2_ID", "G000000000"},
        {"ATCK_TWICE", "F"},  {"SIZE_SMALL", "T"}, {"BASE_UNIT", "G000000000"}, {"XP_KILLED", "10"}};
    // Layers three sets of values: the sample row `from`, then `plain`, then `changes`, where the
    // later one wins. For kTwice, ATCK_TWICE is F in `plain` and ends as T, while the hit points
    // stay at 100.
    auto copy = [&](const char* id, const char* from, kytest::TestWorld::Fields changes) {
        kytest::TestWorld::Fields fields = plain;
        fields["UNIT_ID"] = id;
        for (const auto& change : changes)
            fields[change.first] = change.second;
        w.AddCopy("GUnits.dbf", {{"UNIT_ID", from}}, fields);
    };
    copy(kLeader, "G000UU0010", {{"PREV_ID", "G000000000"}, {"LEADERSHIP", "6"}});
    copy(kMaster, "G000UU0010", {{"PREV_ID", "G000000000"}, {"LEADERSHIP", "6"}});
    copy(kFrailLeader, "G000UU0010", {{"PREV_ID", "G000000000"}, {"HIT_POINT", "10"}});
    copy(kPlain, "G000UU0020", {});
    copy(kTwice, "G000UU0020", {{"ATCK_TWICE", "T"}});
    copy(kReachAll, "G000UU0020", {{"ATTACK_ID", "G000AA0041"}});
    // The same row as kPlain but for the id; what sets this unit apart is its immunity row below.
    // The same goes for kColdProof.
    copy(kImmune, "G000UU0020", {});
    copy(kHealer, "G000UU0020", {{"ATTACK_ID", "G000AA0042"}, {"BRANCH", "355"}});
    copy(kParalyzer, "G000UU0020", {{"ATTACK_ID", "G000AA0043"}});
    copy(kFrail, "G000UU0020", {{"HIT_POINT", "10"}});
    copy(kPoisoner, "G000UU0020", {{"ATTACK_ID", "G000AA000b"}});
    copy(kFrostbiter, "G000UU0020", {{"ATTACK_ID", "G000AA001e"}});
    copy(kColdProof, "G000UU0020", {});
    w.Add("GImmu.dbf", {{"UNIT_ID", kImmune}, {"IMMUNITY", "338"}, {"IMMUNECAT", "551"}});
    // kColdProof gets once-only wards against both classes here and against both sources in the
    // next loop, so one attack can meet two wards.
    for (const char* attackClass : {"L_POISON", "L_FROSTBITE"})
        w.Add("GImmuC.dbf", {{"UNIT_ID", kColdProof},
                             {"IMMUNITY", w.Constant<LAttackClass>(attackClass)},
                             {"IMMUNECAT", w.Constant<LImmuneCat>("L_ONCE")}});
    // The sources of the sample's poison and frostbite attacks.
    for (const char* source : {"L_EARTH", "L_WATER"})
        w.Add("GImmu.dbf", {{"UNIT_ID", kColdProof},
                            {"IMMUNITY", w.Constant<LAttackSource>(source)},
                            {"IMMUNECAT", w.Constant<LImmuneCat>("L_ONCE")}});
    w.Add("GLAbi.dbf", {{"UNIT_ID", kMaster}, {"L_ABILITY", "479"}});
    w.Set("GVars.dbf", {},
          {{"BAT_INIT", "10"},
           {"BATLOWERI1", "50"},
           {"BAT_ROUND", "40"},
           {"BAT_BREAK", "35"},
           {"BAT_BMODIF", "10"},
           {"WEAPN_MSTR", "25"}});
    // Comes last: the rows above have to be in the tables when the world is loaded from them.
    LoadWorld();
}

void BattleFlowTest::SetUp() {
    // A fatal failure in the base only returns from the base, so it has to be checked here before
    // s_world is used.
    ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
    m_map = s_world->SampleScenario();
    ASSERT_NE(m_map, nullptr);
    // Kept in a member because the scope has to outlive SetUp and cover the whole test.
    m_scope = std::make_unique<CBattleRandomScope>(m_script);
}

CNorvastID BattleFlowTest::NewStack(const char* leaderType, const CKyPoint& near) {
    return kytest::CreateStackFrom(m_map.get(), leaderType, near);
}

CNorvastID BattleFlowTest::AddUnit(const CNorvastID& holder, const char* type, int32_t place) {
    return kytest::AddUnitAt(m_map.get(), holder, type, place);
}

// Gives an empty id when the map has no such stack.
CNorvastID BattleFlowTest::Leader(const CNorvastID& stack) const {
    const CNorStack* object = GetStack(m_map.get(), stack);
    return object ? object->GetLeader() : CNorvastID();
}

// Hands the stack to the first human player found, under that player's first subrace. Call it
// before Start, which takes the player ids from the stacks as they are then.
void BattleFlowTest::MakeHuman(const CNorvastID& stack) {
    for (iterator_omap it(m_map.get(), kIdTypePlayer); !it.IsEnd(); it.Next()) {
        if (!IsHumanPlayer(*it.GetId(), m_map.get())) continue;
        KyVector<CNorvastID> subRaces;
        GetSubRacesOfPlayer(m_map.get(), *it.GetId(), subRaces);
        ASSERT_FALSE(subRaces.empty());
        ASSERT_TRUE(VisitorChangeStackOwner(stack, *it.GetId(), subRaces[0], m_map.get(), kVisitorApply));
        return;
    }
    FAIL() << "the sample has no human player";
}

// The ids are stored before the first check, since CheckInvariants compares against them.
void BattleFlowTest::Start(const CNorvastID& attacker, const CNorvastID& defender) {
    m_state.Init(m_map.get(), attacker, defender, EstimateBattleSideStrength);
    m_groups[0] = m_state.GetAttackerGroupId();
    m_groups[1] = m_state.GetDefenderGroupId();
    m_groups[2] = m_state.GetAttackerPlayerId();
    m_groups[3] = m_state.GetDefenderPlayerId();
    CheckInvariants("after Init");
}

// Reads the map, not the battle record. The -1 for a unit that is not there keeps it apart from a
// dead one with 0.
int BattleFlowTest::UnitHp(const CNorvastID& unit) const {
    const CNorUnit* object = GetUnit(m_map.get(), unit);
    return object ? object->GetHitPoints() : -1;
}

// Reads the written image, not just the accessors, so gaps in the tables show up. Unit entries are
// 56 bytes long from offset 0, and queue slots are 8 bytes long from 1232, so slot 2 starts at
// 1248. A change to the record's layout must be followed here.
void BattleFlowTest::CheckInvariants(const char* when) const {
    uint8_t image[CBattleState::kRecordSize];
    m_state.WriteImage(image);
    auto id = [&](size_t offset) {
        uint32_t raw = 0;
        std::memcpy(&raw, image + offset, 4);
        return CNorvastID::FromRaw(raw);
    };
    std::set<uint32_t> seen;
    // Entries must be packed: once a free one is seen, a used one after it is an error.
    bool free = false;
    for (int i = 0; i < CBattleState::kUnitEntryCount; ++i) {
        const CNorvastID unit = id(i * 56);
        if (unit.IsEmpty()) {
            free = true;
            continue;
        }
        EXPECT_FALSE(free) << when << ": entry " << i << " after a free entry";
        EXPECT_TRUE(seen.insert(unit.GetRaw()).second) << when << ": " << unit.ToString().c_str() << " twice";
        for (int bit = 31; bit < 64; ++bit)
            EXPECT_FALSE(m_state.HasStatus(unit, bit)) << when << ": status " << bit;
        const int hp = m_state.GetUnitHp(unit);
        // Holds in one direction only: 0 hit points demand the dead status, but a dead unit with
        // hit points left is not reported.
        if (hp == 0) {
            EXPECT_TRUE(m_state.HasStatus(unit, CBattleState::kStatusDead)) << when << ": 0 hp, not dead";
        }
        const CNorUnit* object = GetUnit(m_map.get(), unit);
        if (object) {
            // The map's value is cut to its low 16 bits before comparing, so 70000 would be
            // compared as 4464.
            EXPECT_EQ(hp, object->GetHitPoints() & 0xFFFF) << when << ": " << unit.ToString().c_str();
        }
    }
    // The queue must be packed too, but a unit may stand in it more than once, so repeats are not
    // checked.
    bool freeSlot = false;
    for (int k = 0; k < CBattleState::kQueueSlotCount; ++k) {
        const size_t offset = 1232 + 8 * k;
        const CNorvastID unit = id(offset);
        if (unit.IsEmpty()) {
            freeSlot = true;
            continue;
        }
        EXPECT_FALSE(freeSlot) << when << ": slot " << k << " after a free slot";
        // The byte after the 4-byte id is the number of actions left; a slot at 0 should have been
        // removed.
        EXPECT_GE(image[offset + 4], 1) << when << ": slot " << k << " without actions";
        EXPECT_FALSE(m_state.HasStatus(unit, CBattleState::kStatusDead)) << when << ": a dead unit queued";
        EXPECT_TRUE(m_state.IsUnitActive(unit)) << when << ": a hidden unit queued";
    }
    EXPECT_EQ(m_state.GetAttackerGroupId(), m_groups[0]) << when;
    EXPECT_EQ(m_state.GetDefenderGroupId(), m_groups[1]) << when;
    EXPECT_EQ(m_state.GetAttackerPlayerId(), m_groups[2]) << when;
    EXPECT_EQ(m_state.GetDefenderPlayerId(), m_groups[3]) << when;
}

// The driver is made anew for each step, so whatever must last between steps has to live in
// m_state. Returns true once the battle is over.
bool BattleFlowTest::Step(IBattleChooser& chooser) {
    CBattleDriver driver(m_map.get(), m_state, chooser, m_sender);
    const bool over = driver.Step();
    CheckInvariants("after a step");
    return over;
}

// Runs the turn start and the end step without a chooser, with a check after each, so a failure
// names the call that caused it.
void BattleFlowTest::TurnStart() {
    CBatLogic logic(m_map.get(), &m_state);
    logic.BeginUnitTurn(m_sender);
    CheckInvariants("after the turn start");
    logic.FinishBattle(m_sender);
    CheckInvariants("after the battle end step");
}

// Plays the given action directly, past any chooser, and then runs the end step, so a killing blow
// can also end the battle.
void BattleFlowTest::Act(int kind, const CNorvastID& target, const CNorvastID& owner) {
    CBatLogic logic(m_map.get(), &m_state);
    logic.ProcessAction(m_sender, kind, target, owner);
    CheckInvariants("after an action");
    logic.FinishBattle(m_sender);
    CheckInvariants("after the battle end step");
}

} // namespace battletest
