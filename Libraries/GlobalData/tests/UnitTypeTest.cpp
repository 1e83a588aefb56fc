// Unit types read from "GUnits.dbf" and its companion tables: the views each category offers, the
// limits of the row checks on both sides, what the parts answer, the ordinal index, and the link
// pass against a holder whose other tables are loaded or left out. Every case is a unit of the
// sample set with a change.
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CDynUpgrade.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/TUsRacialLeader.h"
#include "GlobalData/TUsRacialSoldier.h"
#include "GlobalData/UnitTypeLoader.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

using kytest::Id;
using kytest::TestWorld;

namespace {

// Units of the sample set, one of each category: a level-1 fighter and its level-2 upgrade, a
// sideshow with its hiring building, a leader with its two upgrades, a noble, a guardian, a big
// and a small summon and an illusion.
const char* const kSoldier = "G000UU0020";
const char* const kSoldier2 = "G000UU0021";
const char* const kSideshow = "G000UU0028";
const char* const kLeader = "G000UU0010";
const char* const kLeader2 = "G000UU0011";
const char* const kLeader3 = "G000UU0012";
const char* const kNoble = "G000UU0016";
const char* const kGuardian = "G000UU0017";
// The big summon, the illusion and the small summon have the three lowest identifiers of the set.
// The ordinal test expects them at 0, 1 and 2, and the link test expects the big summon to be the
// first unit checked.
const char* const kBigSummon = "G000UU0001";
const char* const kSummon = "G000UU0003";
const char* const kIllusion = "G000UU0002";

// Texts of the test's own: names of 30 and 31 characters and an empty one.
const char* const kName30 = "X000TAfe30";
const char* const kName31 = "X000TAfe31";
const char* const kEmptyText = "X000TAfe00";
// One letter apart, at 30 and 31 characters, to sit on either side of the name limit.
const char* const kName30Text = "Lord Protector of the Salt Sea";
const char* const kName31Text = "Lord Protector of the Salt Seas";

// Tries each conversion and records those that give a pointer. A null unit is allowed and gives an
// empty set.
std::set<EUsView> ViewsOf(IUsUnit* unit) {
    std::set<EUsView> views;
    if (QueryIUsSoldier(unit)) views.insert(EUsView::kSoldier);
    if (QueryIUsStackLeader(unit)) views.insert(EUsView::kStackLeader);
    if (CastToIUsLeader(unit)) views.insert(EUsView::kLeader);
    if (CastToIUsRacialSoldier(unit)) views.insert(EUsView::kRacialSoldier);
    if (CastToIUsSummon(unit)) views.insert(EUsView::kSummon);
    if (QueryIUsGlobal(unit)) views.insert(EUsView::kGlobal);
    if (CastToIUsNoble(unit)) views.insert(EUsView::kNoble);
    if (CastToIUsIllusion(unit)) views.insert(EUsView::kIllusion);
    if (CastToIUsGuardian(unit)) views.insert(EUsView::kGuardian);
    return views;
}

// Holds a copy of the sample set that a test edits through Set, the Add helpers and ClearRows. The
// edits touch rows only and take effect at the next load, so they have to come before Load,
// LoadUnits or LoadSteps. Tests that run many cases call m_world.Reset() between them to drop the
// edits of the case before.
class UnitTypes : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [id, text] :
             {std::pair{kName30, kName30Text}, std::pair{kName31, kName31Text}, std::pair{kEmptyText, ""}})
            m_world.Add("TGlobal.dbf", {{"TXT_ID", id}, {"TEXT", text}});
        // Called after the texts are added, which makes them part of the state that Reset returns
        // to. The name cases of the row limits test reset the world first and still find these
        // texts.
        m_world.SetBase();
    }

    // Changes fields of a unit's row.
    void Set(const char* unit, const TestWorld::Fields& changes) {
        m_world.Set("GUnits.dbf", {{"UNIT_ID", unit}}, changes);
    }
    // The value the set gives constant `text` of enumeration L.
    template <class L>
    std::string V(const char* text) const {
        // Rows store the number of a constant, not its text, so every enumeration value written to
        // a row goes through here.
        return m_world.Constant<L>(text);
    }
    // The rows of a unit in a companion table go (if it has any).
    void ClearRows(const char* file, const char* unit) {
        // The count is asked first, so a unit without rows is simply left alone and callers can
        // loop over units and files freely.
        if (m_world.Count(file, {{"UNIT_ID", unit}})) m_world.Remove(file, {{"UNIT_ID", unit}});
    }
    // Serves both immunity tables, as their columns have the same names: `key` is an attack source
    // in "GImmu.dbf" and an attack class in "GImmuC.dbf".
    void AddImmunity(const char* file, const char* unit, const std::string& key,
                     const std::string& category) {
        m_world.Add(file, {{"UNIT_ID", unit}, {"IMMUNITY", key}, {"IMMUNECAT", category}});
    }
    void AddGround(const char* unit, const std::string& ground) {
        m_world.Add("GMAbi.dbf", {{"UNIT_ID", unit}, {"M_ABILITY", ground}});
    }
    void AddAbility(const char* unit, const std::string& ability) {
        m_world.Add("GLAbi.dbf", {{"UNIT_ID", unit}, {"L_ABILITY", ability}});
    }

    // Loads the unit types of the set as changed into a holder with the texts and enumerations;
    // "" or the message, with the slot left empty.
    std::string LoadUnits() {
        // The table goes into the holder built here, which is the one that Holder(), Unit() and
        // LoadAttacks() use afterwards.
        CGlobalData& holder = m_world.Build();
        return TestWorld::Error([&] {
            holder.Tables().Set(kSlotUnits, LoadUnitTypes(m_world.Globals().c_str(), m_world.Env(), holder));
        });
    }
    // Loads them; fails the test when the load fails.
    CUnitTypeTable& Load() {
        std::string message = LoadUnits();
        // Records the message as a failure but lets the function go on, so the null check below is
        // still needed.
        EXPECT_EQ(message, "");
        CUnitTypeTable* units = Holder().GetUnits();
        // A reference cannot stand for a missing table. Throwing ends the test here instead of
        // letting it run into a null pointer.
        if (!units) throw std::runtime_error("no units table: " + message);
        return *units;
    }
    // Builds no new holder, unlike LoadUnits: the attacks join the units already loaded, and
    // pointers to those units stay good.
    std::string LoadAttacks() {
        return TestWorld::Error([&] {
            Holder().Tables().Set(kSlotAttacks,
                                  ::LoadAttacks(m_world.Globals().c_str(), m_world.Env(), Holder()));
        });
    }
    // Needs a units table in the holder, so a load must have succeeded before.
    IUsUnit* Unit(const char* id) { return Holder().GetUnits()->Find(Id(id)); }
    // The set's text of the identifier `id` (every text asked for here is plain ASCII).
    std::string Text(const std::string& id) const {
        return m_world.Value("TGlobal.dbf", "TXT_ID", id, "TEXT");
    }
    // Takes two steps: the unit's field holds a text identifier, which is then looked up in
    // "TGlobal.dbf". Expected names thus come from the sample set and are not repeated in the
    // tests.
    std::string UnitText(const char* unit, const char* field) const {
        return Text(m_world.Value("GUnits.dbf", "UNIT_ID", unit, field));
    }
    CGlobalData& Holder() { return m_world.Holder(); }

    TestWorld m_world;
};

} // namespace

TEST_F(UnitTypes, EachCategoryOffersItsViews) {
    using E = EUsView;
    struct Case {
        const char* id;
        const LUnitCategory* category;
        std::set<EUsView> views;
    };
    // Every category offers the global and the soldier view. The stack leader view belongs to
    // leaders, nobles, summons and illusions, the leader view to leaders and nobles. An illusion
    // is also a summon, while a leader, though its class is TUsRacialLeader, does not offer the
    // racial soldier view.
    const Case cases[] = {
        {kSoldier, &LUnitCategory::L_SOLDIER, {E::kGlobal, E::kSoldier, E::kRacialSoldier}},
        {kLeader, &LUnitCategory::L_LEADER, {E::kGlobal, E::kSoldier, E::kLeader, E::kStackLeader}},
        {kNoble, &LUnitCategory::L_NOBLE, {E::kGlobal, E::kNoble, E::kLeader, E::kSoldier, E::kStackLeader}},
        {kSummon, &LUnitCategory::L_SUMMON, {E::kGlobal, E::kSoldier, E::kSummon, E::kStackLeader}},
        {kIllusion,
         &LUnitCategory::L_ILLUSION,
         {E::kGlobal, E::kSoldier, E::kSummon, E::kStackLeader, E::kIllusion}},
        {kGuardian, &LUnitCategory::L_GUARDIAN, {E::kGlobal, E::kSoldier, E::kGuardian}},
    };
    Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        IUsUnit* unit = Unit(c.id);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetCategory(), *c.category);
        // Compares whole sets, so a view too many fails just like a missing one.
        EXPECT_EQ(ViewsOf(unit), c.views);
        // Each view is a view of the same object: the soldier view reads the row's own name.
        EXPECT_EQ(QueryIUsSoldier(unit)->GetName(), UnitText(c.id, "NAME_TXT"));
        // The const forms answer the same views.
        const IUsUnit* constUnit = unit;
        // Compares pointers, not contents: both forms have to lead to the same object.
        EXPECT_EQ(QueryIUsStackLeader(constUnit), QueryIUsStackLeader(unit));
        EXPECT_EQ(CastToIUsRacialSoldier(constUnit), CastToIUsRacialSoldier(unit));
    }
    EXPECT_EQ(ViewsOf(nullptr), std::set<EUsView>());
    // The category alone gives no views. This object says L_SOLDIER but has none of the parts, so
    // even the global view is refused.
    TUsUnitImpl bare(TUsUnitData{CNorvastID::FromString("G000UU0009"), LUnitCategory::L_SOLDIER});
    EXPECT_EQ(ViewsOf(&bare), std::set<EUsView>());
}

// Most limits are tried in pairs, the last value that loads and the first that is refused, and the
// full message is compared so that a row refused for another reason does not pass as correct.
TEST_F(UnitTypes, RowLimitsOnBothSides) {
    // Each unit with its changes alone, with the message it must give ("" when it loads).
    const std::string table = m_world.TableName("GUnits.dbf");
    // The message of the general range check, which quotes the value as the row has it and the
    // table by the name the sample set gives it.
    auto invalid = [&](const char* value, const char* field) {
        return std::string("DB: Invalid value '") + value + "' in field '" + field + "' in table '" + table +
               "'\n    Query is '.T.'";
    };
    // The message of rules that relate several fields of a unit. It names the unit and has the
    // file name fixed.
    auto unitError = [&](const char* kind, const char* unit) {
        return std::string("DB Unit: Error ") + kind + " for unit '" + unit + "', table 'GUnits.dbf'";
    };
    // `changes` are applied to the row of `unit` in an otherwise untouched set. An empty `message`
    // means that the load has to succeed.
    struct Case {
        const char* what;
        const char* unit;
        TestWorld::Fields changes;
        std::string message;
    };
    // Accepted ends are 1 and 9999 for hit points, 90 for armour, 1 and 100 or 0 and 100 where the
    // cases say so, 8 for scouting and 6 for leadership. Cases that change LEVEL move DYN_UPG_LV
    // along with it: a dynamic level below the level is refused by itself and would hide the check
    // under test. The fighter without changes is the control for the sideshow case, which differs
    // from it by the branch alone and is refused for having no hiring building.
    const Case cases[] = {
        {"name of 30 characters", kSoldier, {{"NAME_TXT", kName30}}, ""},
        {"name of 31 characters",
         kSoldier,
         {{"NAME_TXT", kName31}},
         std::string("DB Unit: Unit name '") + kName31Text + "' too long"},
        {"empty name", kSoldier, {{"NAME_TXT", kEmptyText}}, "DB Unit: Unit name '' too long"},
        {"hit points 1", kSoldier, {{"HIT_POINT", "1"}}, ""},
        {"hit points 9999", kSoldier, {{"HIT_POINT", "9999"}}, ""},
        {"hit points 0", kSoldier, {{"HIT_POINT", "0"}}, invalid("0", "HIT_POINT")},
        {"hit points 10000", kSoldier, {{"HIT_POINT", "10000"}}, invalid("10000", "HIT_POINT")},
        {"armour 90", kSoldier, {{"ARMOR", "90"}}, ""},
        {"armour 91", kSoldier, {{"ARMOR", "91"}}, invalid("91", "ARMOR")},
        {"armour 101", kSoldier, {{"ARMOR", "101"}}, invalid("101", "ARMOR")},
        {"regeneration 0", kSoldier, {{"REGEN", "0"}}, ""},
        {"regeneration 100", kSoldier, {{"REGEN", "100"}}, ""},
        {"regeneration -1", kSoldier, {{"REGEN", "-1"}}, invalid("-1", "REGEN")},
        {"dynamic level equal to the level", kLeader3, {{"DYN_UPG_LV", "3"}}, ""},
        {"dynamic level below the level", kLeader3, {{"DYN_UPG_LV", "2"}}, invalid("2", "DYN_UPG_LV")},
        {"movement 0", kLeader, {{"MOVE", "0"}}, ""},
        {"movement 100", kLeader, {{"MOVE", "100"}}, ""},
        {"movement 101", kLeader, {{"MOVE", "101"}}, invalid("101", "MOVE")},
        {"scouting 8", kLeader, {{"SCOUT", "8"}}, ""},
        {"scouting 0", kLeader, {{"SCOUT", "0"}}, invalid("0", "SCOUT")},
        {"scouting 9", kLeader, {{"SCOUT", "9"}}, invalid("9", "SCOUT")},
        {"leadership 6", kLeader, {{"LEADERSHIP", "6"}}, ""},
        {"leadership 7", kLeader, {{"LEADERSHIP", "7"}}, invalid("7", "LEADERSHIP")},
        {"leader of level 99", kLeader3, {{"LEVEL", "99"}, {"DYN_UPG_LV", "99"}}, ""},
        {"leader of level 1 with a previous type",
         kLeader,
         {{"PREV_ID", "G000UU0009"}},
         unitError("invalid previous", kLeader)},
        {"soldier of level 5", kSoldier2, {{"LEVEL", "5"}, {"DYN_UPG_LV", "5"}}, ""},
        {"soldier of level 6",
         kSoldier2,
         {{"LEVEL", "6"}, {"DYN_UPG_LV", "6"}},
         std::string("DB Unit: Error invalid level '6' for unit '") + kSoldier2 + "', table 'GUnits.dbf'"},
        {"soldier of the hero branch",
         kSoldier,
         {{"BRANCH", V<LUnitBranch>("L_HERO")}},
         std::string("DB Unit: Error invalid branch 'L_HERO' for unit '") + kSoldier +
             "', table 'GUnits.dbf'"},
        {"level-1 fighter without a hiring building", kSoldier, {}, ""},
        {"level-1 sideshow without a hiring building",
         kSoldier,
         {{"BRANCH", V<LUnitBranch>("L_SIDESHOW")}},
         std::string("DB Unit: Error missing hiring building for sideshow unit '") + kSoldier +
             "', table 'GUnits.dbf'"},
        {"level-2 soldier with a hiring building",
         kSoldier2,
         {{"ENROLL_B", "G000BB0001"}},
         unitError("invalid hiring building", kSoldier2)},
        {"big guardian of the fighter branch",
         kGuardian,
         {{"SIZE_SMALL", "F"}, {"BRANCH", V<LUnitBranch>("L_FIGHTER")}},
         unitError("invalid size", kGuardian)},
        {"summon living 1 turn", kSummon, {{"LIFE_TIME", "1"}}, ""},
        {"summon living 0 turns", kSummon, {{"LIFE_TIME", "0"}}, invalid("0", "LIFE_TIME")},
        {"illusion of level 2",
         kIllusion,
         {{"LEVEL", "2"}, {"DYN_UPG_LV", "2"}},
         std::string("DB Unit: Error invalid level '2' for unit '") + kIllusion + "', table 'GUnits.dbf'"},
        {"noble of level 99", kNoble, {{"LEVEL", "99"}, {"DYN_UPG_LV", "99"}}, ""},
        {"unknown category",
         kSoldier,
         {{"UNIT_CAT", "7"}},
         "DB: Error finding lookup '7'. field 'UNIT_CAT', table '" + table + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the changes of the previous case. Without it the refused values would pile up and
        // a later case would report an earlier fault.
        m_world.Reset();
        if (!c.changes.empty()) Set(c.unit, c.changes);
        EXPECT_EQ(LoadUnits(), c.message);
        // The slot is filled exactly when no message is expected: one bad row costs the whole
        // table, not just its unit.
        EXPECT_EQ(Holder().GetUnits() != nullptr, c.message.empty());
    }
}

TEST_F(UnitTypes, ADuplicateIdentifierStopsTheLoad) {
    // Copies the guardian's row under the soldier's identifier. The two rows agree in nothing but
    // that, which shows that the identifier alone makes a duplicate.
    m_world.AddCopy("GUnits.dbf", {{"UNIT_ID", kGuardian}}, {{"UNIT_ID", kSoldier}});
    EXPECT_EQ(LoadUnits(), std::string("DB: Error duplicate record. id '") + kSoldier + "', table '" +
                               m_world.TableName("GUnits.dbf") + "'");
    EXPECT_EQ(Holder().GetUnits(), nullptr);
}

// Fields that could be mixed up get different values, such as 700 and 140 for the two experience
// fields or identifiers ending in 1 and 2 for the dynamic upgrades, so a getter that reads its
// neighbour's field fails.
TEST_F(UnitTypes, PartsAnswerTheirFields) {
    const char* id = kLeader;
    // The values also have to pass the row checks together: level 4 permits a previous type, which
    // level 1 does not, and the dynamic level 9 is not below it.
    Set(id, {{"RACE_ID", "G000RR0003"},
             {"SUBRACE", V<LSubRaceCategory>("L_UNDEAD")},
             {"SIZE_SMALL", "F"},
             {"SEX_M", "F"},
             {"LEVEL", "4"},
             {"HIT_POINT", "321"},
             {"BASE_UNIT", "G000UU0007"},
             {"DEATH_ANIM", V<LDeathAnimCategory>("L_GHOST")},
             {"ARMOR", "15"},
             {"REGEN", "25"},
             {"XP_NEXT", "700"},
             {"XP_KILLED", "140"},
             {"REVIVE_C", "G0001:R0002:Y0003:E0004:W0005"},
             {"HEAL_C", "G0002:R0000:Y0000:E0000:W0000"},
             {"ENROLL_C", "G0400:R0000:Y0000:E0000:W0010"},
             {"TRAINING_C", "G0003:R0000:Y0000:E0000:W0000"},
             {"ATTACK_ID", "G000AA0005"},
             {"ATTACK2_ID", "G000AA0006"},
             {"ATCK_TWICE", "T"},
             {"DYN_UPG1", "G000DU0001"},
             {"DYN_UPG2", "G000DU0002"},
             {"DYN_UPG_LV", "9"},
             {"WATER_ONLY", "T"},
             {"MOVE", "24"},
             {"SCOUT", "5"},
             {"LEADERSHIP", "4"},
             {"NEGOTIATE", "-12"},
             {"LEADER_CAT", V<LLeaderCategory>("L_MAGE")},
             {"PREV_ID", "G000UU0009"}});
    Load();
    IUsUnit* unit = Unit(id);
    const IUsSoldier* s = QueryIUsSoldier(unit);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetName(), UnitText(id, "NAME_TXT"));
    EXPECT_EQ(s->GetDescription(), UnitText(id, "DESC_TXT"));
    EXPECT_EQ(s->GetRaceId(), CNorvastID::FromString("G000RR0003"));
    EXPECT_EQ(s->GetSubRace(), LSubRaceCategory::L_UNDEAD);
    EXPECT_EQ(s->GetBranch(), LUnitBranch::L_HERO);
    EXPECT_FALSE(s->IsSizeSmall());
    EXPECT_FALSE(s->IsSexMale());
    EXPECT_EQ(s->GetLevel(), 4);
    EXPECT_EQ(s->GetHitPoints(), 321);
    CPercent armor;
    // GetArmor answers twice, through its argument and through its result, and both have to give
    // 15.
    EXPECT_EQ(s->GetArmor(armor).Get(), 15);
    EXPECT_EQ(armor.Get(), 15);
    EXPECT_EQ(s->GetBaseUnitId(), CNorvastID::FromString("G000UU0007"));
    EXPECT_EQ(s->GetDeathAnim(), LDeathAnimCategory::L_GHOST);
    EXPECT_EQ(s->GetRegen().Get(), 25);
    EXPECT_EQ(s->GetXpNext(), 700);
    EXPECT_EQ(s->GetXpKilled(), 140);
    EXPECT_EQ(s->GetReviveCost(), CCurrency("G0001:R0002:Y0003:E0004:W0005"));
    EXPECT_EQ(s->GetHealCost(), CCurrency("G0002:R0000:Y0000:E0000:W0000"));
    EXPECT_EQ(s->GetEnrollCost(), CCurrency("G0400:R0000:Y0000:E0000:W0010"));
    EXPECT_EQ(s->GetTrainingCost(), CCurrency("G0003:R0000:Y0000:E0000:W0000"));
    EXPECT_TRUE(s->AttacksTwice());
    EXPECT_EQ(s->GetDynUpgrade1(), CNorvastID::FromString("G000DU0001"));
    EXPECT_EQ(s->GetDynUpgradeLevel(), 9);
    EXPECT_EQ(s->GetDynUpgrade2(), CNorvastID::FromString("G000DU0002"));
    EXPECT_TRUE(s->IsWaterOnly());
    const IUsStackLeader* l = QueryIUsStackLeader(unit);
    EXPECT_EQ(l->GetMovement(), 24);
    EXPECT_EQ(l->GetAbilityText(), UnitText(id, "ABIL_TXT"));
    EXPECT_EQ(l->GetScout(), 5);
    EXPECT_EQ(l->GetLeadership(), 4);
    EXPECT_EQ(l->GetNegotiate(), -12);
    // This GetCategory answers the leader category, not the unit category that
    // IUsUnit::GetCategory gives.
    const IUsLeader* leader = CastToIUsLeader(unit);
    EXPECT_EQ(leader->GetCategory(), LLeaderCategory::L_MAGE);
    EXPECT_EQ(leader->GetPrevId(), CNorvastID::FromString("G000UU0009"));
    // The leader view has an enrol cost of its own to answer, which has to agree with that of the
    // soldier view.
    EXPECT_EQ(leader->GetEnrollCost(), CCurrency("G0400:R0000:Y0000:E0000:W0010"));

    // The attacks are looked up in the holder's attacks table, which is not there yet.
    EXPECT_EQ(s->GetAttack(), nullptr);
    // The units are not loaded again. The same `s` that had no attack a moment ago finds it now,
    // so the look-up happens at each call and not at load time.
    ASSERT_EQ(LoadAttacks(), "");
    ASSERT_NE(s->GetAttack(), nullptr);
    EXPECT_EQ(s->GetAttack()->GetId(), CNorvastID::FromString("G000AA0005"));
    EXPECT_EQ(s->GetAttack2()->GetId(), CNorvastID::FromString("G000AA0006"));
}

TEST_F(UnitTypes, ImmunitiesGroundsAndAbilities) {
    const std::string weapon = V<LAttackSource>("L_WEAPON"), fire = V<LAttackSource>("L_FIRE");
    const std::string poison = V<LAttackClass>("L_POISON");
    const std::string always = V<LImmuneCat>("L_ALWAYS"), once = V<LImmuneCat>("L_ONCE");
    // The sample set's own rows go first. They could answer for the rows added below, or repeat
    // one of their keys, which stops the load.
    for (const char* unit : {kSoldier, kLeader, kGuardian, kIllusion})
        for (const char* file : {"GImmu.dbf", "GImmuC.dbf", "GMAbi.dbf", "GLAbi.dbf"})
            ClearRows(file, unit);
    AddImmunity("GImmu.dbf", kSoldier, weapon, once);
    AddImmunity("GImmu.dbf", kSoldier, fire, always);
    AddImmunity("GImmu.dbf", kIllusion, fire, once);
    // The loader has to pass over such a row, since Load() fails the test on any message.
    AddImmunity("GImmu.dbf", "G000UU00ff", weapon, always); // a unit the table does not hold
    AddImmunity("GImmuC.dbf", kSoldier, poison, always);
    AddImmunity("GImmuC.dbf", kIllusion, poison, once);
    AddGround(kLeader, V<LGroundCategory>("L_FOREST"));
    AddGround(kLeader, V<LGroundCategory>("L_WATER"));
    AddAbility(kLeader, V<LLeaderAbility>("L_ROD"));
    Load();

    const IUsSoldier* soldier = QueryIUsSoldier(Unit(kSoldier));
    EXPECT_EQ(soldier->GetImmunityBySource(LAttackSource::L_WEAPON), LImmuneCat::L_ONCE);
    EXPECT_EQ(soldier->GetImmunityBySource(LAttackSource::L_FIRE), LImmuneCat::L_ALWAYS);
    // No row names this source, so the answer falls back to L_NOTIMMUNE.
    EXPECT_EQ(soldier->GetImmunityBySource(LAttackSource::L_MIND), LImmuneCat::L_NOTIMMUNE);
    EXPECT_EQ(soldier->GetImmunityByClass(LAttackClass::L_POISON), LImmuneCat::L_ALWAYS);
    EXPECT_EQ(soldier->GetImmunityByClass(LAttackClass::L_DAMAGE), LImmuneCat::L_NOTIMMUNE);

    // A unit without rows is immune to nothing; an illusion to everything, whatever its rows say.
    const IUsSoldier* guardian = QueryIUsSoldier(Unit(kGuardian));
    const IUsSoldier* illusion = QueryIUsSoldier(Unit(kIllusion));
    // The sources are walked one by one because the illusion has a row for fire alone. The other
    // seven show that its immunity does not come from rows.
    const LAttackSource* sources[] = {
        &LAttackSource::L_WEAPON, &LAttackSource::L_MIND,  &LAttackSource::L_LIFE, &LAttackSource::L_DEATH,
        &LAttackSource::L_FIRE,   &LAttackSource::L_WATER, &LAttackSource::L_AIR,  &LAttackSource::L_EARTH};
    for (const LAttackSource* source : sources) {
        EXPECT_EQ(guardian->GetImmunityBySource(*source), LImmuneCat::L_NOTIMMUNE) << source->GetText();
        EXPECT_EQ(illusion->GetImmunityBySource(*source), LImmuneCat::L_ALWAYS) << source->GetText();
    }
    // Poison has a row that says L_ONCE and healing has none, yet both answer L_ALWAYS.
    EXPECT_EQ(illusion->GetImmunityByClass(LAttackClass::L_POISON), LImmuneCat::L_ALWAYS);
    EXPECT_EQ(illusion->GetImmunityByClass(LAttackClass::L_HEAL), LImmuneCat::L_ALWAYS);

    const IUsStackLeader* leader = QueryIUsStackLeader(Unit(kLeader));
    EXPECT_TRUE(leader->CanMoveOn(LGroundCategory::L_FOREST));
    EXPECT_TRUE(leader->CanMoveOn(LGroundCategory::L_WATER));
    EXPECT_FALSE(leader->CanMoveOn(LGroundCategory::L_PLAIN));
    EXPECT_TRUE(leader->HasAbility(LLeaderAbility::L_ROD));
    EXPECT_FALSE(leader->HasAbility(LLeaderAbility::L_ORB_USE));
    // Movement, unlike immunity, has no special rule for illusions here: without a ground row the
    // answer is no.
    EXPECT_FALSE(QueryIUsStackLeader(Unit(kIllusion))->CanMoveOn(LGroundCategory::L_FOREST));
}

// A key may appear once per unit in each companion table, whatever the rest of the row says; the
// same key for two units is fine.
TEST_F(UnitTypes, CompanionTablesHoldEachKeyOncePerUnit) {
    const std::string fire = V<LAttackSource>("L_FIRE"), poison = V<LAttackClass>("L_POISON");
    const std::string once = V<LImmuneCat>("L_ONCE"), always = V<LImmuneCat>("L_ALWAYS");
    const std::string forest = V<LGroundCategory>("L_FOREST"), rod = V<LLeaderAbility>("L_ROD");
    // All four tables share one message pattern. `what` carries the wording that differs, and the
    // unit is named but not the repeated key.
    auto duplicate = [&](const char* what, const char* table, const char* unit) {
        return std::string("DB: Duplicate ") + what + " '" + unit + "'. Table '" + m_world.TableName(table) +
               "'";
    };
    struct Case {
        const char* what;
        // A function and not a list of rows, because the rows may be added only after the reset
        // and the clearing in the loop below.
        std::function<void()> rows;
        std::string message;
    };
    // The first case repeats the key with another category and the second repeats the whole row,
    // and both are refused. The last case uses each key once for each of two units. It has to stay
    // last, since the checks after the loop read what it loaded.
    const Case cases[] = {
        {"one source twice with two categories",
         [&] {
             AddImmunity("GImmu.dbf", kSoldier, fire, once);
             AddImmunity("GImmu.dbf", kSoldier, fire, always);
         },
         duplicate("immunity for unit", "GImmu.dbf", kSoldier)},
        {"one class twice",
         [&] {
             AddImmunity("GImmuC.dbf", kSoldier, poison, once);
             AddImmunity("GImmuC.dbf", kSoldier, poison, once);
         },
         duplicate("immunity for unit", "GImmuC.dbf", kSoldier)},
        {"one ground twice",
         [&] {
             AddGround(kLeader, forest);
             AddGround(kLeader, forest);
         },
         duplicate("movement for unit", "GMAbi.dbf", kLeader)},
        {"one ability twice",
         [&] {
             AddAbility(kLeader, rod);
             AddAbility(kLeader, rod);
         },
         duplicate("ability for leader", "GLAbi.dbf", kLeader)},
        {"the same keys for two units",
         [&] {
             AddImmunity("GImmu.dbf", kSoldier, fire, once);
             AddImmunity("GImmu.dbf", kLeader, fire, always);
             AddImmunity("GImmuC.dbf", kSoldier, poison, once);
             AddImmunity("GImmuC.dbf", kLeader, poison, once);
             AddGround(kLeader, forest);
             AddGround(kNoble, forest);
             AddAbility(kLeader, rod);
             AddAbility(kNoble, rod);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_world.Reset();
        // The three units start without rows of their own.
        for (const char* unit : {kSoldier, kLeader, kNoble})
            for (const char* file : {"GImmu.dbf", "GImmuC.dbf", "GMAbi.dbf", "GLAbi.dbf"})
                ClearRows(file, unit);
        // Runs after the clearing, so a repeated key can come only from the case itself.
        c.rows();
        EXPECT_EQ(LoadUnits(), c.message);
    }
    // Still the holder of the last case. The leader answers L_ALWAYS although the soldier has
    // L_ONCE for the same source, so the rows were kept apart by unit.
    EXPECT_EQ(QueryIUsSoldier(Unit(kLeader))->GetImmunityBySource(LAttackSource::L_FIRE),
              LImmuneCat::L_ALWAYS);
    EXPECT_TRUE(QueryIUsStackLeader(Unit(kNoble))->HasAbility(LLeaderAbility::L_ROD));
}

// The LEADERSHIP field of a summon has no say: a big one answers 2 and a small one 1. The values
// written, 6, 6 and 1, all differ from the expected answers, so reading the field would fail in
// each case.
TEST_F(UnitTypes, SummonsLeadByTheirSize) {
    Set(kBigSummon, {{"SIZE_SMALL", "F"}, {"LEADERSHIP", "6"}, {"LIFE_TIME", "4"}});
    Set(kSummon, {{"SIZE_SMALL", "T"}, {"LEADERSHIP", "6"}, {"LIFE_TIME", "2"}});
    Set(kIllusion, {{"SIZE_SMALL", "F"}, {"LEADERSHIP", "1"}, {"LIFE_TIME", "2"}});
    Load();
    struct Case {
        const char* id;
        int size;
        int lifeTime;
    };
    // For the big summon the row says leadership 6 and size F, and both getters have to answer 2.
    // Its life time comes from the row unchanged.
    for (const Case& c : {Case{kBigSummon, 2, 4}, Case{kSummon, 1, 2}, Case{kIllusion, 2, 2}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(QueryIUsStackLeader(Unit(c.id))->GetLeadership(), c.size);
        EXPECT_EQ(CastToIUsSummon(Unit(c.id))->GetSize(), c.size);
        EXPECT_EQ(CastToIUsSummon(Unit(c.id))->GetLifeTime(), c.lifeTime);
    }
}

TEST_F(UnitTypes, OrdinalsFollowIdentifierOrder) {
    // The rows in the reverse of identifier order.
    std::vector<CSampleTable::Row>& rows = m_world.Table("GUnits.dbf").rows;
    // If ordinals followed the rows of the file, the lowest identifier, now in the last row, would
    // get count - 1 instead of 0.
    std::reverse(rows.begin(), rows.end());
    // Taken from the rows, so the expected count does not depend on the table under test.
    const int count = static_cast<int>(rows.size());
    CUnitTypeTable& units = Load();
    EXPECT_EQ(units.GetCount(), count);
    EXPECT_EQ(units.GetIndex(CNorvastID::FromString("G000UU0001")), 0);
    EXPECT_EQ(units.GetIndex(CNorvastID::FromString("G000UU0002")), 1);
    EXPECT_EQ(units.GetIndex(CNorvastID::FromString("G000UU0003")), 2);
    // Not a loaded unit, so it gets the marker and not the position where it would fit.
    EXPECT_EQ(units.GetIndex(CNorvastID::FromString("G000UU0004")), CUnitTypeTable::kNoOrdinal);
    EXPECT_EQ(units.FindByIndex(0)->GetId(), CNorvastID::FromString("G000UU0001"));
    EXPECT_EQ(units.FindByIndex(2)->GetId(), CNorvastID::FromString("G000UU0003"));
    // Ordinals run from 0 to count - 1. One step past either end gives null and does not wrap
    // round.
    EXPECT_EQ(units.FindByIndex(count), nullptr);
    EXPECT_EQ(units.FindByIndex(-1), nullptr);

    // A generated type is found like the others but has no ordinal and leaves the count alone.
    TUsRacialSoldierData data;
    // Starts from a loaded soldier, so the generated type is complete. It then needs a new
    // identifier in both its parts, or it would clash with the original.
    static_cast<TUsRacialSoldier*>(CastToIUsRacialSoldier(Unit(kSoldier)))->GetData(data);
    CNorvastID generated = CNorvastID::FromString("G000UG0000");
    data.unit.id = data.soldier.id = generated;
    auto type = std::make_unique<TUsRacialSoldier>(data);
    // The unique_ptr lets go only after Add has accepted the record. If the assertion fails, it
    // still frees it.
    ASSERT_TRUE(units.Add(type.get()));
    IUsUnit* added = type.release();
    EXPECT_EQ(units.Find(generated), added);
    EXPECT_EQ(units.GetCount(), count);
    EXPECT_EQ(units.GetIndex(generated), CUnitTypeTable::kNoOrdinal);
    // The new type was not appended to the ordinals: the place after the last loaded unit is still
    // empty.
    EXPECT_EQ(units.FindByIndex(count), nullptr);
    // Size counts loaded and generated types, GetCount the loaded ones alone, hence the difference
    // of one.
    EXPECT_EQ(units.Size(), static_cast<size_t>(count) + 1);
    std::vector<CSharedObjectTable::Pair> all = units.Snapshot();
    ASSERT_EQ(all.size(), static_cast<size_t>(count) + 1);
    EXPECT_EQ(all[0].first, CNorvastID::FromString("G000UU0001"));
    // The generated type has to take its place in identifier order, not the end of the list.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const CSharedObjectTable::Pair& a, const CSharedObjectTable::Pair& b) {
                                   return a.first < b.first;
                               }));
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [&](const CSharedObjectTable::Pair& p) { return p.first == generated; }),
              1);
    // Lives on the stack, so the table must not keep it: a refused record stays with the caller.
    TUsRacialSoldier twice(data);
    EXPECT_FALSE(units.Add(&twice));
}

// GetData fills a plain record from a type, and a new type is built from that record after a
// change. Whatever the copy still answers must have travelled in the record.
TEST_F(UnitTypes, TransferRecordsCopyEveryPart) {
    // XP_NEXT is 75 in the row, so the 99 expected from the copy can come only from the changed
    // record.
    Set(kSoldier2, {{"DYN_UPG_LV", "3"}, {"XP_NEXT", "75"}});
    ClearRows("GImmu.dbf", kSoldier2);
    AddImmunity("GImmu.dbf", kSoldier2, V<LAttackSource>("L_FIRE"), V<LImmuneCat>("L_ONCE"));
    ClearRows("GLAbi.dbf", kLeader);
    AddAbility(kLeader, V<LLeaderAbility>("L_BANNER_USE"));
    Load();

    TUsRacialSoldierData soldier;
    static_cast<TUsRacialSoldier*>(CastToIUsRacialSoldier(Unit(kSoldier2)))->GetData(soldier);
    EXPECT_EQ(soldier.unit.category, LUnitCategory::L_SOLDIER);
    // The previous type and the upgrade building sit in the racial record itself, not in its
    // soldier part.
    EXPECT_EQ(soldier.prevId, CNorvastID::FromString(kSoldier));
    EXPECT_EQ(soldier.upgradeBuilding, CNorvastID::FromString("G000BB0004"));
    // The racial record answers the experience for the next level, not the soldier part.
    soldier.xpNext = 99;
    soldier.unit.id = soldier.soldier.id = CNorvastID::FromString("G000UG0001");
    TUsRacialSoldier copy(soldier);
    // Asked through the soldier view, the copy still answers the racial record's value.
    EXPECT_EQ(QueryIUsSoldier(&copy)->GetXpNext(), 99);
    EXPECT_EQ(QueryIUsSoldier(&copy)->GetLevel(), 2);
    // The immunities come from a companion table and not from the unit's row, and they have to be
    // in the record too.
    EXPECT_EQ(QueryIUsSoldier(&copy)->GetImmunityBySource(LAttackSource::L_FIRE), LImmuneCat::L_ONCE);
    EXPECT_EQ(copy.GetId(), CNorvastID::FromString("G000UG0001"));
    EXPECT_EQ(QueryIUsSoldier(&copy)->GetName(), UnitText(kSoldier2, "NAME_TXT"));

    TUsRacialLeaderData leader;
    dynamic_cast<TUsRacialLeader*>(Unit(kLeader))->GetData(leader);
    leader.stackLeader.movement = 33;
    // This copy keeps the identifier of the original. That causes no clash, as it is not added to
    // a table.
    TUsRacialLeader leaderCopy(leader);
    EXPECT_EQ(QueryIUsStackLeader(&leaderCopy)->GetMovement(), 33);
    EXPECT_TRUE(QueryIUsStackLeader(&leaderCopy)->HasAbility(LLeaderAbility::L_BANNER_USE));
    EXPECT_EQ(CastToIUsLeader(&leaderCopy)->GetCategory(), LLeaderCategory::L_FIGHTER);
}

// The link pass of the units table against the races, buildings, attacks and dynamic upgrades of
// the records step, with one reference changed or one of those tables taken out of the holder.
TEST_F(UnitTypes, LinksCheckRacesBuildingsAttacksAndUpgrades) {
    // The message names the unit and the identifier it could not be linked to, but not the field,
    // so each case uses a target that tells which reference failed.
    auto link = [](const char* unit, const char* target) {
        return std::string("GLOBAL: Error linking '") + unit + "' to '" + target + "' in file 'GUnits.dbf'";
    };
    struct Case {
        const char* what;
        const char* unit; // the row to change
        TestWorld::Fields changes;
        // These flags, with the two defaulted ones after the message, tell which tables stay in
        // the holder for the link pass. False takes the table out.
        bool races;
        bool buildings;
        std::string message;
        bool upgrades = true;
        bool attacks = true;
    };
    // The pass stops at the first link that fails. With a whole table gone, the message therefore
    // names the first unit in identifier order that has such a reference, whatever unit the case
    // lists. A hiring building has to be a unit building of the unit's own branch, while an
    // upgrade building need only exist: G000BB0002 is refused as the first and accepted as the
    // second. An all-zero attack identifier is not looked up at all.
    const Case cases[] = {
        {"every reference present", kSoldier, {}, true, true, ""},
        {"a race that is not in the races table",
         kSoldier,
         {{"RACE_ID", "G000RR0009"}},
         true,
         true,
         link(kSoldier, "G000RR0009")},
        // The first unit in identifier order, a summon of the neutral race.
        {"no races table: the race of the first unit is not found",
         kSoldier,
         {},
         false,
         true,
         link(kBigSummon, "G000RR0005")},
        {"a hiring building of another branch",
         kSideshow,
         {{"BRANCH", V<LUnitBranch>("L_ARCHER")}},
         true,
         true,
         link(kSideshow, "G000BB0021")},
        {"a hiring building that is no unit building",
         kSideshow,
         {{"ENROLL_B", "G000BB0002"}},
         true,
         true,
         link(kSideshow, "G000BB0002")},
        {"a hiring building that does not exist",
         kSideshow,
         {{"ENROLL_B", "G000BB00ff"}},
         true,
         true,
         link(kSideshow, "G000BB00ff")},
        {"an upgrade building of any class", kSoldier2, {{"UPGRADE_B", "G000BB0002"}}, true, true, ""},
        {"an upgrade building that does not exist",
         kSoldier2,
         {{"UPGRADE_B", "G000BB00ff"}},
         true,
         true,
         link(kSoldier2, "G000BB00ff")},
        // The first unit with an upgrade building is the level-2 fighter.
        {"no buildings table: the upgrade building is not found",
         kSoldier2,
         {},
         true,
         false,
         link(kSoldier2, "G000BB0004")},

        {"an attack that does not exist",
         kLeader,
         {{"ATTACK_ID", "G000AA00ff"}},
         true,
         true,
         link(kLeader, "G000AA00ff")},
        {"an empty attack", kLeader, {{"ATTACK_ID", "G000000000"}}, true, true, ""},
        {"a second attack that does not exist",
         kSoldier,
         {{"ATTACK2_ID", "G000AA00ff"}},
         true,
         true,
         link(kSoldier, "G000AA00ff")},
        {"a dynamic upgrade that exists", kSoldier, {{"DYN_UPG2", "G000DU0003"}}, true, true, ""},
        {"a dynamic upgrade that does not exist",
         kSoldier,
         {{"DYN_UPG1", "G000DU00ff"}},
         true,
         true,
         link(kSoldier, "G000DU00ff")},
        // The first unit with a dynamic upgrade is the leader.
        {"no dynamic upgrades table: the upgrade is not found",
         kSoldier,
         {},
         true,
         true,
         link(kLeader, "G000DU0003"),
         false},
        // The first unit in identifier order.
        {"no attacks table: the attack is not found",
         kLeader,
         {},
         true,
         true,
         link(kBigSummon, "G000AA001d"),
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_world.Reset();
        if (!c.changes.empty()) Set(c.unit, c.changes);
        GlobalLoadResult records = m_world.LoadSteps(3);
        // A code of 1 means the steps succeeded, so the changed row passed the row checks and what
        // follows is about links alone.
        ASSERT_EQ(records.code, 1) << records.message.c_str();
        CGlobalData& holder = Holder();
        // The tables are taken out after the load and before the pass, so only the link pass sees
        // them missing. The type is spelled out because nullptr gives none to deduce.
        if (!c.attacks) holder.Tables().Set<CAttackTable>(kSlotAttacks, nullptr);
        if (!c.upgrades) holder.Tables().Set<CDynUpgradeTable>(kSlotDynUpgrades, nullptr);
        if (!c.races) holder.Tables().Set<CGlobalObjectTable>(kSlotRaces, nullptr);
        if (!c.buildings) holder.Tables().Set<CGlobalObjectTable>(kSlotBuildings, nullptr);
        EXPECT_EQ(TestWorld::Error([&] { holder.GetUnits()->LinkAll(holder); }), c.message);
    }
}

TEST_F(UnitTypes, ASoldierWithoutARaceFailsItsLink) {
    // The composed classes refuse an empty race when they are read; a type built from a transfer
    // record is not checked, and its link names the missing owner.
    TUsRacialSoldierData data;
    // The race is left at its default, which is the empty owner that Link has to refuse.
    data.unit.id = data.soldier.id = CNorvastID::FromString("G000UU0007");
    TUsRacialSoldier soldier(data);
    // Catches KyDbException itself, so another type of exception is not accepted. ADD_FAILURE does
    // not throw, and covers the case where Link returns normally.
    try {
        // A newly built holder is enough, since the owner is refused before any race could match
        // it.
        soldier.Link(m_world.Build());
        ADD_FAILURE() << "no exception";
    } catch (const KyDbException& e) {
        EXPECT_STREQ(e.what(), "Soldier: Invalid owner for unit 'G000UU0007'");
    }
}

// The leader chain of the sample set (levels 1, 2 and 3) and the fighters' chain, each changed to
// break one rule of an upgrade.
TEST_F(UnitTypes, LeaderChainsGoUpOneLevelAndLoseNothing) {
    const std::string rod = V<LLeaderAbility>("L_ROD"), orb = V<LLeaderAbility>("L_ORB_USE");
    // One message serves the level, ability, leadership and noble cases. It names the upgrade
    // whose PREV_ID is wrong, not the previous type.
    auto invalid = [](const char* id) {
        return std::string("DB Unit: Error invalid previous for unit '") + id + "', table 'GUnits.dbf'";
    };
    // Replaces the unit's whole list, so abilities from the sample set cannot fill a gap that a
    // case leaves on purpose.
    auto abilities = [&](const char* unit, std::initializer_list<std::string> list) {
        ClearRows("GLAbi.dbf", unit);
        for (const std::string& ability : list)
            AddAbility(unit, ability);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string message;
    };
    // Each step of a chain goes up by one level, so level 3 after level 1 is refused. It must keep
    // every ability: {rod, orb} followed by {orb} loses the rod. A noble and a soldier fail
    // differently as previous types: the noble, which offers the leader view, is an invalid
    // previous type, while the soldier, which does not, is a link that cannot be made. Leadership
    // 1 is refused for a big leader and accepted for a small one. Soldiers have to stay in their
    // branch along the chain.
    const Case cases[] = {
        {"a chain that gains abilities and leadership",
         [&] {
             abilities(kLeader, {rod});
             abilities(kLeader2, {rod, orb});
             abilities(kLeader3, {rod, orb});
         },
         ""},
        {"a level-3 leader whose previous type is of level 1",
         [&] {
             Set(kLeader3, {{"PREV_ID", kLeader}});
         },
         invalid(kLeader3)},
        {"an upgrade without an ability of its previous type",
         [&] {
             abilities(kLeader, {rod, orb});
             abilities(kLeader2, {orb});
         },
         invalid(kLeader2)},
        {"an upgrade with less leadership",
         [&] {
             Set(kLeader2, {{"LEADERSHIP", "2"}});
         },
         invalid(kLeader2)},
        {"an upgrade of a noble",
         [&] {
             Set(kLeader2, {{"PREV_ID", kNoble}});
         },
         invalid(kLeader2)},
        {"a previous type that is a soldier",
         [&] {
             Set(kLeader2, {{"PREV_ID", kSoldier}});
         },
         std::string("GLOBAL: Error linking '") + kLeader2 + "' to '" + kSoldier + "' in file 'GUnits.dbf'"},
        {"a big leader with leadership 1",
         [&] {
             Set(kLeader, {{"SIZE_SMALL", "F"}, {"LEADERSHIP", "1"}});
         },
         std::string("Leader: Invalid leadership '1' for unit '") + kLeader + "'"},
        {"a small leader with leadership 1",
         [&] {
             Set(kLeader, {{"LEADERSHIP", "1"}});
         },
         ""},
        {"a level-2 soldier whose previous type is a fighter and it an archer",
         [&] {
             Set(kSoldier2, {{"BRANCH", V<LUnitBranch>("L_ARCHER")}});
         },
         std::string("GLOBAL: Error linking '") + kSoldier2 + "' to '" + kSoldier + "' in file 'GUnits.dbf'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_world.Reset();
        // Comes after the reset and before the load, as it edits the rows that LoadSteps reads.
        c.change();
        // The races, attacks and buildings the rows name, then the link pass of the units.
        GlobalLoadResult records = m_world.LoadSteps(3);
        // Every case has to load cleanly: the rules broken here compare two units, so they show in
        // the link pass and not in the row checks.
        ASSERT_EQ(records.code, 1) << records.message.c_str();
        CGlobalData& holder = Holder();
        EXPECT_EQ(TestWorld::Error([&] { holder.GetUnits()->LinkAll(holder); }), c.message);
    }
}
