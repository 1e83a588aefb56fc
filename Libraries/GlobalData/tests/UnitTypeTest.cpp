// Unit types read from "GUnits.dbf" and its companion tables: the views each category offers, the
// limits of the row checks on both sides, what the parts answer, the ordinal index, and the link
// pass against a holder whose other tables are filled in code.
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/TUsRacialLeader.h"
#include "GlobalData/TUsRacialSoldier.h"
#include "UnitTypeFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace uttest;

namespace {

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

class UnitTypes : public ::testing::Test {
protected:
    // Loads the rows; fails the test when the load fails.
    CUnitTypeTable& Load(const std::vector<Fields>& rows, const SubTableRows& subTables = {}) {
        std::string message = m_folder.LoadUnits(rows, subTables);
        EXPECT_EQ(message, "");
        CUnitTypeTable* units = m_folder.Holder().GetUnits();
        if (!units) throw std::runtime_error("no units table: " + message);
        return *units;
    }
    IUsUnit* Unit(const char* id) { return m_folder.Holder().GetUnits()->Find(CNorvastID::FromString(id)); }

    UnitFolder m_folder;
};

} // namespace

TEST_F(UnitTypes, EachCategoryOffersItsViews) {
    using E = EUsView;
    struct Case {
        Fields row;
        const LUnitCategory* category;
        std::set<EUsView> views;
    };
    const Case cases[] = {
        {SoldierRow("G000UU0001"), &LUnitCategory::L_SOLDIER, {E::kGlobal, E::kSoldier, E::kRacialSoldier}},
        {LeaderRow("G000UU0002"),
         &LUnitCategory::L_LEADER,
         {E::kGlobal, E::kSoldier, E::kLeader, E::kStackLeader}},
        {NobleRow("G000UU0003"),
         &LUnitCategory::L_NOBLE,
         {E::kGlobal, E::kNoble, E::kLeader, E::kSoldier, E::kStackLeader}},
        {SummonRow("G000UU0004"),
         &LUnitCategory::L_SUMMON,
         {E::kGlobal, E::kSoldier, E::kSummon, E::kStackLeader}},
        {IllusionRow("G000UU0005"),
         &LUnitCategory::L_ILLUSION,
         {E::kGlobal, E::kSoldier, E::kSummon, E::kStackLeader, E::kIllusion}},
        {GuardianRow("G000UU0006"), &LUnitCategory::L_GUARDIAN, {E::kGlobal, E::kSoldier, E::kGuardian}},
    };
    std::vector<Fields> rows;
    for (const Case& c : cases)
        rows.push_back(c.row);
    Load(rows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.at("UNIT_ID"));
        IUsUnit* unit = Unit(c.row.at("UNIT_ID").c_str());
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetCategory(), *c.category);
        EXPECT_EQ(ViewsOf(unit), c.views);
        // Each view is a view of the same object: the soldier view reads the row's own name.
        EXPECT_STREQ(QueryIUsSoldier(unit)->GetName(), "Shore Pikeman");
        // The const forms answer the same views.
        const IUsUnit* constUnit = unit;
        EXPECT_EQ(QueryIUsStackLeader(constUnit), QueryIUsStackLeader(unit));
        EXPECT_EQ(CastToIUsRacialSoldier(constUnit), CastToIUsRacialSoldier(unit));
    }
    EXPECT_EQ(ViewsOf(nullptr), std::set<EUsView>());
    TUsUnitImpl bare(TUsUnitData{CNorvastID::FromString("G000UU0009"), LUnitCategory::L_SOLDIER});
    EXPECT_EQ(ViewsOf(&bare), std::set<EUsView>());
}

TEST_F(UnitTypes, RowLimitsOnBothSides) {
    // Each row alone, with the message it must give ("" when it loads).
    const char* id = "G000UU0001";
    const std::string table = m_folder.Path() + "/GUnits.dbf";
    auto invalid = [&](const char* value, const char* field) {
        return std::string("DB: Invalid value '") + value + "' in field '" + field + "' in table '" + table +
               "'\n    Query is '.T.'";
    };
    auto unitError = [&](const char* kind) {
        return std::string("DB Unit: Error ") + kind + " for unit 'G000UU0001', table 'GUnits.dbf'";
    };
    const Fields secondLevel = {
        {"LEVEL", "2"}, {"DYN_UPG_LV", "2"}, {"PREV_ID", "G000UU0009"}, {"UPGRADE_B", "G000BB0001"}};
    struct Case {
        const char* what;
        Fields row;
        std::string message;
    };
    const Case cases[] = {
        {"name of 30 characters", With(SoldierRow(id), {{"NAME_TXT", kName30}}), ""},
        {"name of 31 characters", With(SoldierRow(id), {{"NAME_TXT", kName31}}),
         std::string("DB Unit: Unit name '") + kName31Text + "' too long"},
        {"empty name", With(SoldierRow(id), {{"NAME_TXT", kEmptyText}}), "DB Unit: Unit name '' too long"},
        {"hit points 1", With(SoldierRow(id), {{"HIT_POINT", "1"}}), ""},
        {"hit points 9999", With(SoldierRow(id), {{"HIT_POINT", "9999"}}), ""},
        {"hit points 0", With(SoldierRow(id), {{"HIT_POINT", "0"}}), invalid("0", "HIT_POINT")},
        {"hit points 10000", With(SoldierRow(id), {{"HIT_POINT", "10000"}}), invalid("10000", "HIT_POINT")},
        {"armour 90", With(SoldierRow(id), {{"ARMOR", "90"}}), ""},
        {"armour 91", With(SoldierRow(id), {{"ARMOR", "91"}}), invalid("91", "ARMOR")},
        {"armour 101", With(SoldierRow(id), {{"ARMOR", "101"}}), invalid("101", "ARMOR")},
        {"regeneration 0", With(SoldierRow(id), {{"REGEN", "0"}}), ""},
        {"regeneration 100", With(SoldierRow(id), {{"REGEN", "100"}}), ""},
        {"regeneration -1", With(SoldierRow(id), {{"REGEN", "-1"}}), invalid("-1", "REGEN")},
        {"dynamic level equal to the level",
         With(LeaderRow(id), {{"LEVEL", "3"}, {"DYN_UPG_LV", "3"}, {"PREV_ID", "G000UU0009"}}), ""},
        {"dynamic level below the level",
         With(LeaderRow(id), {{"LEVEL", "3"}, {"DYN_UPG_LV", "2"}, {"PREV_ID", "G000UU0009"}}),
         invalid("2", "DYN_UPG_LV")},
        {"movement 0", With(LeaderRow(id), {{"MOVE", "0"}}), ""},
        {"movement 100", With(LeaderRow(id), {{"MOVE", "100"}}), ""},
        {"movement 101", With(LeaderRow(id), {{"MOVE", "101"}}), invalid("101", "MOVE")},
        {"scouting 8", With(LeaderRow(id), {{"SCOUT", "8"}}), ""},
        {"scouting 0", With(LeaderRow(id), {{"SCOUT", "0"}}), invalid("0", "SCOUT")},
        {"scouting 9", With(LeaderRow(id), {{"SCOUT", "9"}}), invalid("9", "SCOUT")},
        {"leadership 6", With(LeaderRow(id), {{"LEADERSHIP", "6"}}), ""},
        {"leadership 7", With(LeaderRow(id), {{"LEADERSHIP", "7"}}), invalid("7", "LEADERSHIP")},
        {"leader of level 99",
         With(LeaderRow(id), {{"LEVEL", "99"}, {"DYN_UPG_LV", "99"}, {"PREV_ID", "G000UU0009"}}), ""},
        {"leader of level 1 with a previous type", With(LeaderRow(id), {{"PREV_ID", "G000UU0009"}}),
         unitError("invalid previous")},
        {"soldier of level 5", With(With(SoldierRow(id), secondLevel), {{"LEVEL", "5"}, {"DYN_UPG_LV", "5"}}),
         ""},
        {"soldier of level 6", With(With(SoldierRow(id), secondLevel), {{"LEVEL", "6"}, {"DYN_UPG_LV", "6"}}),
         "DB Unit: Error invalid level '6' for unit 'G000UU0001', table 'GUnits.dbf'"},
        {"soldier of the hero branch", With(SoldierRow(id), {{"BRANCH", V<LUnitBranch>("L_HERO")}}),
         "DB Unit: Error invalid branch 'L_HERO' for unit 'G000UU0001', table 'GUnits.dbf'"},
        {"level-1 fighter without a hiring building", SoldierRow(id), ""},
        {"level-1 sideshow without a hiring building",
         With(SoldierRow(id), {{"BRANCH", V<LUnitBranch>("L_SIDESHOW")}}),
         "DB Unit: Error missing hiring building for sideshow unit 'G000UU0001', table 'GUnits.dbf'"},
        {"level-2 soldier with a hiring building",
         With(With(SoldierRow(id), secondLevel), {{"ENROLL_B", "G000BB0001"}}),
         unitError("invalid hiring building")},
        {"big guardian of the fighter branch",
         With(GuardianRow(id), {{"SIZE_SMALL", "F"}, {"BRANCH", V<LUnitBranch>("L_FIGHTER")}}),
         unitError("invalid size")},
        {"summon living 1 turn", With(SummonRow(id), {{"LIFE_TIME", "1"}}), ""},
        {"summon living 0 turns", With(SummonRow(id), {{"LIFE_TIME", "0"}}), invalid("0", "LIFE_TIME")},
        {"illusion of level 2", With(IllusionRow(id), {{"LEVEL", "2"}, {"DYN_UPG_LV", "2"}}),
         "DB Unit: Error invalid level '2' for unit 'G000UU0001', table 'GUnits.dbf'"},
        {"noble of level 99", With(NobleRow(id), {{"LEVEL", "99"}, {"DYN_UPG_LV", "99"}}), ""},
        {"unknown category", With(SoldierRow(id), {{"UNIT_CAT", "7"}}),
         "DB: Error finding lookup '7'. field 'UNIT_CAT', table '" + table + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_folder.LoadUnits({c.row}), c.message);
        EXPECT_EQ(m_folder.Holder().GetUnits() != nullptr, c.message.empty());
    }
}

TEST_F(UnitTypes, ADuplicateIdentifierStopsTheLoad) {
    std::string message =
        m_folder.LoadUnits({SoldierRow("G000UU0001"), LeaderRow("G000UU0002"), GuardianRow("G000UU0001")});
    EXPECT_EQ(message,
              "DB: Error duplicate record. id 'G000UU0001', table '" + m_folder.Path() + "/GUnits.dbf'");
    EXPECT_EQ(m_folder.Holder().GetUnits(), nullptr);
}

TEST_F(UnitTypes, PartsAnswerTheirFields) {
    const char* id = "G000UU0002";
    Fields row = With(LeaderRow(id), {{"RACE_ID", "G000RR0003"},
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
    Load({row});
    IUsUnit* unit = Unit(id);
    const IUsSoldier* s = QueryIUsSoldier(unit);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetName(), "Shore Pikeman");
    EXPECT_STREQ(s->GetDescription(), "Holds the line on the strand.");
    EXPECT_EQ(s->GetRaceId(), CNorvastID::FromString("G000RR0003"));
    EXPECT_EQ(s->GetSubRace(), LSubRaceCategory::L_UNDEAD);
    EXPECT_EQ(s->GetBranch(), LUnitBranch::L_HERO);
    EXPECT_FALSE(s->IsSizeSmall());
    EXPECT_FALSE(s->IsSexMale());
    EXPECT_EQ(s->GetLevel(), 4);
    EXPECT_EQ(s->GetHitPoints(), 321);
    CPercent armor;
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
    EXPECT_STREQ(l->GetAbilityText(), "Leads the stack.");
    EXPECT_EQ(l->GetScout(), 5);
    EXPECT_EQ(l->GetLeadership(), 4);
    EXPECT_EQ(l->GetNegotiate(), -12);
    const IUsLeader* leader = CastToIUsLeader(unit);
    EXPECT_EQ(leader->GetCategory(), LLeaderCategory::L_MAGE);
    EXPECT_EQ(leader->GetPrevId(), CNorvastID::FromString("G000UU0009"));
    EXPECT_EQ(leader->GetEnrollCost(), CCurrency("G0400:R0000:Y0000:E0000:W0010"));

    // The attacks are looked up in the holder's attacks table, which is not there yet.
    EXPECT_EQ(s->GetAttack(), nullptr);
    ASSERT_EQ(m_folder.LoadAttacks({AttackRow("G000AA0005"), AttackRow("G000AA0006")}), "");
    ASSERT_NE(s->GetAttack(), nullptr);
    EXPECT_EQ(s->GetAttack()->GetId(), CNorvastID::FromString("G000AA0005"));
    EXPECT_EQ(s->GetAttack2()->GetId(), CNorvastID::FromString("G000AA0006"));
}

TEST_F(UnitTypes, ImmunitiesGroundsAndAbilities) {
    const std::string weapon = V<LAttackSource>("L_WEAPON"), fire = V<LAttackSource>("L_FIRE");
    const std::string poison = V<LAttackClass>("L_POISON");
    const std::string always = V<LImmuneCat>("L_ALWAYS"), once = V<LImmuneCat>("L_ONCE");
    SubTableRows sub;
    sub.immunities = {{"G000UU0001", weapon, once},
                      {"G000UU0001", fire, always},
                      {"G000UU0005", fire, once},
                      {"G000UU0099", weapon, always}};
    sub.classImmunities = {{"G000UU0001", poison, always}, {"G000UU0005", poison, once}};
    sub.grounds = {{"G000UU0002", V<LGroundCategory>("L_FOREST")},
                   {"G000UU0002", V<LGroundCategory>("L_WATER")}};
    sub.abilities = {{"G000UU0002", V<LLeaderAbility>("L_ROD")}};
    Load({SoldierRow("G000UU0001"), LeaderRow("G000UU0002"), GuardianRow("G000UU0003"),
          IllusionRow("G000UU0005")},
         sub);

    const IUsSoldier* soldier = QueryIUsSoldier(Unit("G000UU0001"));
    EXPECT_EQ(soldier->GetImmunityBySource(LAttackSource::L_WEAPON), LImmuneCat::L_ONCE);
    EXPECT_EQ(soldier->GetImmunityBySource(LAttackSource::L_FIRE), LImmuneCat::L_ALWAYS);
    EXPECT_EQ(soldier->GetImmunityBySource(LAttackSource::L_MIND), LImmuneCat::L_NOTIMMUNE);
    EXPECT_EQ(soldier->GetImmunityByClass(LAttackClass::L_POISON), LImmuneCat::L_ALWAYS);
    EXPECT_EQ(soldier->GetImmunityByClass(LAttackClass::L_DAMAGE), LImmuneCat::L_NOTIMMUNE);

    // A unit without rows is immune to nothing; an illusion to everything, whatever its rows say.
    const IUsSoldier* guardian = QueryIUsSoldier(Unit("G000UU0003"));
    const IUsSoldier* illusion = QueryIUsSoldier(Unit("G000UU0005"));
    const LAttackSource* sources[] = {
        &LAttackSource::L_WEAPON, &LAttackSource::L_MIND,  &LAttackSource::L_LIFE, &LAttackSource::L_DEATH,
        &LAttackSource::L_FIRE,   &LAttackSource::L_WATER, &LAttackSource::L_AIR,  &LAttackSource::L_EARTH};
    for (const LAttackSource* source : sources) {
        EXPECT_EQ(guardian->GetImmunityBySource(*source), LImmuneCat::L_NOTIMMUNE) << source->GetText();
        EXPECT_EQ(illusion->GetImmunityBySource(*source), LImmuneCat::L_ALWAYS) << source->GetText();
    }
    EXPECT_EQ(illusion->GetImmunityByClass(LAttackClass::L_POISON), LImmuneCat::L_ALWAYS);
    EXPECT_EQ(illusion->GetImmunityByClass(LAttackClass::L_HEAL), LImmuneCat::L_ALWAYS);

    const IUsStackLeader* leader = QueryIUsStackLeader(Unit("G000UU0002"));
    EXPECT_TRUE(leader->CanMoveOn(LGroundCategory::L_FOREST));
    EXPECT_TRUE(leader->CanMoveOn(LGroundCategory::L_WATER));
    EXPECT_FALSE(leader->CanMoveOn(LGroundCategory::L_PLAIN));
    EXPECT_TRUE(leader->HasAbility(LLeaderAbility::L_ROD));
    EXPECT_FALSE(leader->HasAbility(LLeaderAbility::L_ORB_USE));
    EXPECT_FALSE(QueryIUsStackLeader(Unit("G000UU0005"))->CanMoveOn(LGroundCategory::L_FOREST));
}

// A key may appear once per unit in each companion table, whatever the rest of the row says; the
// same key for two units is fine.
TEST_F(UnitTypes, CompanionTablesHoldEachKeyOncePerUnit) {
    const std::string fire = V<LAttackSource>("L_FIRE"), poison = V<LAttackClass>("L_POISON");
    const std::string once = V<LImmuneCat>("L_ONCE"), always = V<LImmuneCat>("L_ALWAYS");
    const std::string forest = V<LGroundCategory>("L_FOREST"), rod = V<LLeaderAbility>("L_ROD");
    auto duplicate = [&](const char* what, const char* table, const char* unit) {
        return std::string("DB: Duplicate ") + what + " '" + unit + "'. Table '" + m_folder.Path() + "/" +
               table + "'";
    };
    struct Case {
        const char* what;
        SubTableRows sub;
        std::string message;
    };
    Case cases[] = {
        {"one source twice with two categories",
         {},
         duplicate("immunity for unit", "GImmu.dbf", "G000UU0001")},
        {"one class twice", {}, duplicate("immunity for unit", "GImmuC.dbf", "G000UU0001")},
        {"one ground twice", {}, duplicate("movement for unit", "GMAbi.dbf", "G000UU0002")},
        {"one ability twice", {}, duplicate("ability for leader", "GLAbi.dbf", "G000UU0002")},
        {"the same keys for two units", {}, ""},
    };
    cases[0].sub.immunities = {{"G000UU0001", fire, once}, {"G000UU0001", fire, always}};
    cases[1].sub.classImmunities = {{"G000UU0001", poison, once}, {"G000UU0001", poison, once}};
    cases[2].sub.grounds = {{"G000UU0002", forest}, {"G000UU0002", forest}};
    cases[3].sub.abilities = {{"G000UU0002", rod}, {"G000UU0002", rod}};
    cases[4].sub.immunities = {{"G000UU0001", fire, once}, {"G000UU0002", fire, always}};
    cases[4].sub.classImmunities = {{"G000UU0001", poison, once}, {"G000UU0002", poison, once}};
    cases[4].sub.grounds = {{"G000UU0002", forest}, {"G000UU0003", forest}};
    cases[4].sub.abilities = {{"G000UU0002", rod}, {"G000UU0003", rod}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_folder.LoadUnits(
                      {SoldierRow("G000UU0001"), LeaderRow("G000UU0002"), NobleRow("G000UU0003")}, c.sub),
                  c.message);
    }
    EXPECT_EQ(QueryIUsSoldier(Unit("G000UU0002"))->GetImmunityBySource(LAttackSource::L_FIRE),
              LImmuneCat::L_ALWAYS);
    EXPECT_TRUE(QueryIUsStackLeader(Unit("G000UU0003"))->HasAbility(LLeaderAbility::L_ROD));
}

TEST_F(UnitTypes, SummonsLeadByTheirSize) {
    Load({With(SummonRow("G000UU0001"), {{"SIZE_SMALL", "F"}, {"LEADERSHIP", "6"}, {"LIFE_TIME", "4"}}),
          With(SummonRow("G000UU0002"), {{"LEADERSHIP", "6"}}),
          With(IllusionRow("G000UU0003"), {{"SIZE_SMALL", "F"}, {"LEADERSHIP", "1"}})});
    struct Case {
        const char* id;
        int size;
        int lifeTime;
    };
    for (const Case& c : {Case{"G000UU0001", 2, 4}, Case{"G000UU0002", 1, 2}, Case{"G000UU0003", 2, 2}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(QueryIUsStackLeader(Unit(c.id))->GetLeadership(), c.size);
        EXPECT_EQ(CastToIUsSummon(Unit(c.id))->GetSize(), c.size);
        EXPECT_EQ(CastToIUsSummon(Unit(c.id))->GetLifeTime(), c.lifeTime);
    }
}

TEST_F(UnitTypes, OrdinalsFollowIdentifierOrder) {
    CUnitTypeTable& units =
        Load({SoldierRow("G000UU0003"), LeaderRow("G000UU0001"), GuardianRow("G000UU0002")});
    EXPECT_EQ(units.GetCount(), 3);
    EXPECT_EQ(units.GetIndex(CNorvastID::FromString("G000UU0001")), 0);
    EXPECT_EQ(units.GetIndex(CNorvastID::FromString("G000UU0002")), 1);
    EXPECT_EQ(units.GetIndex(CNorvastID::FromString("G000UU0003")), 2);
    EXPECT_EQ(units.GetIndex(CNorvastID::FromString("G000UU0004")), CUnitTypeTable::kNoOrdinal);
    EXPECT_EQ(units.FindByIndex(0)->GetId(), CNorvastID::FromString("G000UU0001"));
    EXPECT_EQ(units.FindByIndex(2)->GetId(), CNorvastID::FromString("G000UU0003"));
    EXPECT_EQ(units.FindByIndex(3), nullptr);
    EXPECT_EQ(units.FindByIndex(-1), nullptr);

    // A generated type is found like the others but has no ordinal and leaves the count alone.
    TUsRacialSoldierData data;
    static_cast<TUsRacialSoldier*>(CastToIUsRacialSoldier(Unit("G000UU0003")))->GetData(data);
    CNorvastID generated = CNorvastID::FromString("G000UG0000");
    data.unit.id = data.soldier.id = generated;
    auto type = std::make_unique<TUsRacialSoldier>(data);
    ASSERT_TRUE(units.Add(type.get()));
    IUsUnit* added = type.release();
    EXPECT_EQ(units.Find(generated), added);
    EXPECT_EQ(units.GetCount(), 3);
    EXPECT_EQ(units.GetIndex(generated), CUnitTypeTable::kNoOrdinal);
    EXPECT_EQ(units.FindByIndex(3), nullptr);
    EXPECT_EQ(units.Size(), 4u);
    std::vector<CSharedObjectTable::Pair> all = units.Snapshot();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].first, CNorvastID::FromString("G000UU0001"));
    EXPECT_EQ(all[3].first, generated);
    TUsRacialSoldier twice(data);
    EXPECT_FALSE(units.Add(&twice));
}

TEST_F(UnitTypes, TransferRecordsCopyEveryPart) {
    Fields soldierRow = With(SoldierRow("G000UU0002"), {{"LEVEL", "2"},
                                                        {"DYN_UPG_LV", "3"},
                                                        {"XP_NEXT", "75"},
                                                        {"PREV_ID", "G000UU0001"},
                                                        {"UPGRADE_B", "G000BB0004"}});
    SubTableRows sub;
    sub.immunities = {{"G000UU0002", V<LAttackSource>("L_FIRE"), V<LImmuneCat>("L_ONCE")}};
    sub.abilities = {{"G000UU0003", V<LLeaderAbility>("L_BANNER_USE")}};
    Load({soldierRow, LeaderRow("G000UU0003")}, sub);

    TUsRacialSoldierData soldier;
    static_cast<TUsRacialSoldier*>(CastToIUsRacialSoldier(Unit("G000UU0002")))->GetData(soldier);
    EXPECT_EQ(soldier.unit.category, LUnitCategory::L_SOLDIER);
    EXPECT_EQ(soldier.prevId, CNorvastID::FromString("G000UU0001"));
    EXPECT_EQ(soldier.upgradeBuilding, CNorvastID::FromString("G000BB0004"));
    // The racial record answers the experience for the next level, not the soldier part.
    soldier.xpNext = 99;
    soldier.unit.id = soldier.soldier.id = CNorvastID::FromString("G000UG0001");
    TUsRacialSoldier copy(soldier);
    EXPECT_EQ(QueryIUsSoldier(&copy)->GetXpNext(), 99);
    EXPECT_EQ(QueryIUsSoldier(&copy)->GetLevel(), 2);
    EXPECT_EQ(QueryIUsSoldier(&copy)->GetImmunityBySource(LAttackSource::L_FIRE), LImmuneCat::L_ONCE);
    EXPECT_EQ(copy.GetId(), CNorvastID::FromString("G000UG0001"));
    EXPECT_STREQ(QueryIUsSoldier(&copy)->GetName(), "Shore Pikeman");

    TUsRacialLeaderData leader;
    dynamic_cast<TUsRacialLeader*>(Unit("G000UU0003"))->GetData(leader);
    leader.stackLeader.movement = 33;
    TUsRacialLeader leaderCopy(leader);
    EXPECT_EQ(QueryIUsStackLeader(&leaderCopy)->GetMovement(), 33);
    EXPECT_TRUE(QueryIUsStackLeader(&leaderCopy)->HasAbility(LLeaderAbility::L_BANNER_USE));
    EXPECT_EQ(CastToIUsLeader(&leaderCopy)->GetCategory(), LLeaderCategory::L_FIGHTER);
}

// The link pass of the units table against races, buildings, attacks and dynamic upgrades that the
// test puts into the holder itself.
TEST_F(UnitTypes, LinksCheckRacesBuildingsAttacksAndUpgrades) {
    const std::vector<Fields> base = {
        SoldierRow("G000UU0020"),
        With(SoldierRow("G000UU0021"),
             {{"LEVEL", "2"}, {"DYN_UPG_LV", "2"}, {"PREV_ID", "G000UU0020"}, {"UPGRADE_B", "G000BB0001"}}),
        With(SoldierRow("G000UU0022"), {{"ENROLL_B", "G000BB0001"}}),
        LeaderRow("G000UU0010"),
    };
    auto link = [](const char* unit, const char* target) {
        return std::string("GLOBAL: Error linking '") + unit + "' to '" + target + "' in file 'GUnits.dbf'";
    };
    struct Case {
        const char* what;
        const char* unit; // the row to change
        Fields changes;
        bool races;
        bool buildings;
        std::string message;
        bool upgrades = true;
        bool attacks = true;
    };
    const Case cases[] = {
        {"every reference present", "G000UU0020", {}, true, true, ""},
        {"a race that is not in the races table",
         "G000UU0020",
         {{"RACE_ID", "G000RR0009"}},
         true,
         true,
         link("G000UU0020", "G000RR0009")},
        {"no races table: the race of the first unit is not found",
         "G000UU0020",
         {},
         false,
         true,
         link("G000UU0010", "G000RR0001")},
        {"a hiring building of another branch",
         "G000UU0022",
         {{"BRANCH", V<LUnitBranch>("L_ARCHER")}},
         true,
         true,
         link("G000UU0022", "G000BB0001")},
        {"a hiring building that is no unit building",
         "G000UU0022",
         {{"ENROLL_B", "G000BB0002"}},
         true,
         true,
         link("G000UU0022", "G000BB0002")},
        {"a hiring building that does not exist",
         "G000UU0022",
         {{"ENROLL_B", "G000BB0009"}},
         true,
         true,
         link("G000UU0022", "G000BB0009")},
        {"an upgrade building of any class", "G000UU0021", {{"UPGRADE_B", "G000BB0002"}}, true, true, ""},
        {"an upgrade building that does not exist",
         "G000UU0021",
         {{"UPGRADE_B", "G000BB0009"}},
         true,
         true,
         link("G000UU0021", "G000BB0009")},
        {"no buildings table: the upgrade building is not found",
         "G000UU0021",
         {},
         true,
         false,
         link("G000UU0021", "G000BB0001")},

        {"an attack that does not exist",
         "G000UU0010",
         {{"ATTACK_ID", "G000AA0009"}},
         true,
         true,
         link("G000UU0010", "G000AA0009")},
        {"an empty attack", "G000UU0010", {{"ATTACK_ID", "G000000000"}}, true, true, ""},
        {"a second attack that does not exist",
         "G000UU0020",
         {{"ATTACK2_ID", "G000AA0009"}},
         true,
         true,
         link("G000UU0020", "G000AA0009")},
        {"a dynamic upgrade that exists", "G000UU0020", {{"DYN_UPG2", "G000DU0001"}}, true, true, ""},
        {"a dynamic upgrade that does not exist",
         "G000UU0020",
         {{"DYN_UPG1", "G000DU0009"}},
         true,
         true,
         link("G000UU0020", "G000DU0009")},
        {"no dynamic upgrades table: the upgrade is not found",
         "G000UU0020",
         {{"DYN_UPG2", "G000DU0001"}},
         true,
         true,
         link("G000UU0020", "G000DU0001"),
         false},
        {"no attacks table: the attack is not found",
         "G000UU0010",
         {},
         true,
         true,
         link("G000UU0010", "G000AA0001"),
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Fields> rows = base;
        for (Fields& row : rows)
            if (row.at("UNIT_ID") == c.unit) row = With(row, c.changes);
        UnitFolder folder;
        ASSERT_EQ(folder.LoadUnits(rows), "");
        if (c.attacks) {
            ASSERT_EQ(folder.LoadAttacks({AttackRow("G000AA0001")}), "");
        }
        if (c.upgrades) folder.SetDynUpgrades({"G000DU0001"});
        if (c.races) folder.SetRaces({"G000RR0001", "G000RR0002"});
        if (c.buildings) folder.LoadBuildings();
        EXPECT_EQ(folder.LinkUnits(), c.message);
    }
}

TEST_F(UnitTypes, ASoldierWithoutARaceFailsItsLink) {
    // The composed classes refuse an empty race when they are read; a type built from a transfer
    // record is not checked, and its link names the missing owner.
    TUsRacialSoldierData data;
    data.unit.id = data.soldier.id = CNorvastID::FromString("G000UU0007");
    TUsRacialSoldier soldier(data);
    try {
        soldier.Link(m_folder.Holder());
        ADD_FAILURE() << "no exception";
    } catch (const KyDbException& e) {
        EXPECT_STREQ(e.what(), "Soldier: Invalid owner for unit 'G000UU0007'");
    }
}

TEST_F(UnitTypes, LeaderChainsGoUpOneLevelAndLoseNothing) {
    const std::string rod = V<LLeaderAbility>("L_ROD"), orb = V<LLeaderAbility>("L_ORB_USE");
    auto level = [](const char* id, const char* lvl, const char* prev, const char* leadership) {
        return With(LeaderRow(id),
                    {{"LEVEL", lvl}, {"DYN_UPG_LV", lvl}, {"PREV_ID", prev}, {"LEADERSHIP", leadership}});
    };
    auto invalid = [](const char* id) {
        return std::string("DB Unit: Error invalid previous for unit '") + id + "', table 'GUnits.dbf'";
    };
    struct Case {
        const char* what;
        std::vector<Fields> rows;
        std::vector<gdtest::Row> abilities;
        std::string message;
    };
    const Case cases[] = {
        {"a chain that gains abilities and leadership",
         {LeaderRow("G000UU0001"), level("G000UU0002", "2", "G000UU0001", "3")},
         {{"G000UU0001", rod}, {"G000UU0002", rod}, {"G000UU0002", orb}},
         ""},
        {"a level-3 leader whose previous type is of level 1",
         {LeaderRow("G000UU0001"), level("G000UU0003", "3", "G000UU0001", "3")},
         {},
         invalid("G000UU0003")},
        {"an upgrade without an ability of its previous type",
         {LeaderRow("G000UU0001"), level("G000UU0002", "2", "G000UU0001", "3")},
         {{"G000UU0001", rod}, {"G000UU0001", orb}, {"G000UU0002", orb}},
         invalid("G000UU0002")},
        {"an upgrade with less leadership",
         {LeaderRow("G000UU0001"), level("G000UU0002", "2", "G000UU0001", "1")},
         {},
         invalid("G000UU0002")},
        {"an upgrade of a noble",
         {NobleRow("G000UU0001"), level("G000UU0002", "2", "G000UU0001", "3")},
         {},
         invalid("G000UU0002")},
        {"a previous type that is a soldier",
         {SoldierRow("G000UU0001"), level("G000UU0002", "2", "G000UU0001", "3")},
         {},
         "GLOBAL: Error linking 'G000UU0002' to 'G000UU0001' in file 'GUnits.dbf'"},
        {"a big leader with leadership 1",
         {With(LeaderRow("G000UU0001"), {{"SIZE_SMALL", "F"}, {"LEADERSHIP", "1"}})},
         {},
         "Leader: Invalid leadership '1' for unit 'G000UU0001'"},
        {"a small leader with leadership 1", {With(LeaderRow("G000UU0001"), {{"LEADERSHIP", "1"}})}, {}, ""},
        {"a level-2 soldier whose previous type is a fighter and it an archer",
         {SoldierRow("G000UU0001"), With(SoldierRow("G000UU0002"), {{"LEVEL", "2"},
                                                                    {"DYN_UPG_LV", "2"},
                                                                    {"PREV_ID", "G000UU0001"},
                                                                    {"UPGRADE_B", "G000BB0001"},
                                                                    {"BRANCH", V<LUnitBranch>("L_ARCHER")}})},
         {},
         "GLOBAL: Error linking 'G000UU0002' to 'G000UU0001' in file 'GUnits.dbf'"},
    };
    // The race, attack and buildings the rows name.
    m_folder.SetRaces({"G000RR0001"});
    ASSERT_EQ(m_folder.LoadAttacks({AttackRow("G000AA0001")}), "");
    m_folder.LoadBuildings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SubTableRows sub;
        sub.abilities = c.abilities;
        ASSERT_EQ(m_folder.LoadUnits(c.rows, sub), "");
        EXPECT_EQ(m_folder.LinkUnits(), c.message);
    }
}
