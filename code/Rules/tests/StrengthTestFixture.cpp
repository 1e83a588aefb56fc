/*
 * Prepares the world for the strength tests and gives a test its own scenario and builders.
 * SetUpTestSuite edits the tables before it loads the world: attacks come first, then the unit
 * types that name them, then the immunity and the protection values. SetUp later takes the sample
 * scenario from that shared world into m_map, and NewStack and AddUnit work on m_map, so they need
 * SetUp to have succeeded.
 */
#include "StrengthTestFixture.h"

#include "GlobalData/CGlobalData.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"

namespace strengthtest {

void StrengthWorldTest::SetUpTestSuite() {
    kytest::TestWorld& w = NewWorld();
    // Attack power 80, damage 50, weapon source; adjacent and all-reaching copies.
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0004"}},
              {{"ATT_ID", "G000AA0030"}, {"POWER", "80"}, {"QTY_DAM", "50"}, {"REACH", "341"}});
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0004"}},
              {{"ATT_ID", "G000AA0031"}, {"POWER", "80"}, {"QTY_DAM", "50"}, {"REACH", "343"}});
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0005"}},
              {{"ATT_ID", "G000AA0032"}, {"POWER", "80"}, {"QTY_DAM", "20"}});
    w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0007"}}, {{"ATT_ID", "G000AA0033"}}); // heals 25
    const kytest::TestWorld::Fields plain = {
        {"HIT_POINT", "100"}, {"ARMOR", "0"},      {"ATTACK_ID", "G000AA0030"}, {"ATTACK2_ID", "G000000000"},
        {"ATCK_TWICE", "F"},  {"SIZE_SMALL", "T"}, {"BASE_UNIT", "G000000000"}};
    // Starts from the plain fields and overwrites them with the changes, so a type states just its
    // differences. A field that plain lacks, such as BRANCH, is added to the row.
    auto copy = [&](const char* id, kytest::TestWorld::Fields changes) {
        kytest::TestWorld::Fields fields = plain;
        fields["UNIT_ID"] = id;
        for (const auto& change : changes)
            fields[change.first] = change.second;
        w.AddCopy("GUnits.dbf", {{"UNIT_ID", "G000UU0020"}}, fields);
    };
    copy(kPlain, {});
    copy(kTwice, {{"ATCK_TWICE", "T"}});
    copy(kReachAll, {{"ATTACK_ID", "G000AA0031"}});
    copy(kImmune, {});
    copy(kBigFighter, {{"SIZE_SMALL", "F"}});
    copy(kHealer, {{"ATTACK_ID", "G000AA0033"}, {"BRANCH", "355"}});
    copy(kArcher, {{"ATTACK_ID", "G000AA0032"}, {"BRANCH", "357"}});
    w.Add("GImmu.dbf", {{"UNIT_ID", kImmune}, {"IMMUNITY", "338"}, {"IMMUNECAT", "551"}});
    w.Set("GVars.dbf", {},
          {{"PROT_CAP", std::to_string(kProtCapital)}, {"PROT_3", std::to_string(kProtVillage3)}});
    // The load closes the setup: rows that the tests count on have to be in the tables by now.
    LoadWorld();
}

void StrengthWorldTest::SetUp() {
    // A fatal failure in the base setup ends this one too, so s_world is not used after a setup
    // that broke off.
    ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
    m_map = s_world->SampleScenario();
    ASSERT_NE(m_map, nullptr);
}

CNorvastID StrengthWorldTest::NewStack(const char* leaderType, const CKyPoint& near) {
    return kytest::CreateStackFrom(m_map.get(), leaderType, near);
}

CNorvastID StrengthWorldTest::AddUnit(const CNorvastID& holder, const char* type, int32_t place) {
    return kytest::AddUnitAt(m_map.get(), holder, type, place);
}

} // namespace strengthtest
