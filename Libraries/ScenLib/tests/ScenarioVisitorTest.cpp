// Running visitors: the apply routine's modes, the generic runner behind every wrapper, and the
// table of the wrappers with their argument counts.
#include "ScenTestFixture.h"

#include "ScenLib/BagVisitors.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/EventVisitors.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/MountainVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackTemplateVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/VillageVisitors.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// The number of arguments of a wrapper, the object map and the mode included.
template <class R, class... Args>
constexpr int WrapperArgumentCount(R (*)(Args...)) {
    // The parameter types are deduced from the function pointer, so the wrapper is never called
    // and its return type does not matter. Parameters with default values count too. An overloaded
    // wrapper could not be deduced and would not compile.
    return static_cast<int>(sizeof...(Args));
}

// A visitor that changes one record's value, answering its check as told and counting its calls.
struct Calls {
    // These counters live in the test, because the visitor itself is created inside the runner,
    // where the test cannot reach it.
    int canApply = 0;
    int apply = 0;
};

// The check and the change are kept apart so that tests can see which of them the runner called.
// Apply relies on a check that passed and does not repeat it.
class CVisitorProbe : public CScenarioVisitor {
public:
    // The object map comes last here, although RunScenarioVisitor takes it first: the runner
    // appends it to the visitor's own arguments.
    CVisitorProbe(const CNorvastID& target, int32_t value, bool allow, Calls* calls, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_target(target), m_value(value), m_allow(allow), m_calls(calls) {}

    bool CanApply() const override {
        // Counted before the decision, so a refused check shows up as well. The method is const,
        // but the counter lies behind a pointer and can still change.
        ++m_calls->canApply;
        // Two things refuse: the `allow` switch, and a target that is missing or of another class.
        // For both kinds of bad target the dynamic_cast yields null.
        return m_allow && dynamic_cast<CTestRecord*>(m_map->FindObject(m_target)) != nullptr;
    }
    bool Apply() override {
        ++m_calls->apply;
        // The static_cast is valid only because CanApply has already proved the class of the
        // target. Asking for the object "for change" is what puts it in the map's changed set,
        // which the apply test counts.
        auto* record = static_cast<CTestRecord*>(m_map->FindObjectForChange(m_target));
        record->value = m_value;
        // A second effect beside the changed value: it uses up an identifier and adds an object,
        // so a run that should not have applied also shows in the object count, the added set and
        // the next identifier.
        m_map->InsertObject(new CTestRecord(m_map->CreateId(CTestRecord::kType)));
        return true;
    }

private:
    CNorvastID m_target;
    int32_t m_value;
    bool m_allow;
    Calls* m_calls;
};

// Its wrapper, written the way every wrapper is.
bool VisitorProbe(const CNorvastID& target, int32_t value, bool allow, Calls* calls, INorvastObjectMap* map,
                  int mode) {
    // Map and mode close the wrapper's own list but open the runner's; the four arguments after
    // them go to the probe's constructor in the same order.
    return RunScenarioVisitor<CVisitorProbe>(map, mode, target, value, allow, calls);
}

// The test framework builds a new fixture for each test, so every test starts with its own map,
// holding one record whose value is 0.
class ScenarioVisitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_map.InsertObject(new CTestRecord(m_target));
        // Fixes the next identifier at counter 10, clear of the target's counter 1, so tests can
        // name the record that Apply creates.
        m_map.SetIdCounter(CTestRecord::kType, 10);
        // The insertion above was itself recorded as an addition; after this the three sets show
        // only what a visitor did.
        m_map.ResetChanges();
    }
    // Compares the map with the state SetUp left: the value still 0, one object, the next counter
    // still 10 and nothing recorded. It fits only while the test has inserted nothing more.
    void ExpectUntouched() {
        EXPECT_EQ(static_cast<CTestRecord*>(m_map.FindObject(m_target))->value, 0);
        EXPECT_EQ(m_map.GetObjectCount(), 1);
        // Asking for the next identifier does not use it up, so this check can be repeated on the
        // same map, as the test of the other modes does.
        EXPECT_EQ(m_map.GetNextId(CTestRecord::kType), ObjectId(CTestRecord::kType, 10));
        EXPECT_TRUE(m_map.GetAddedSet().empty());
        EXPECT_TRUE(m_map.GetChangedSet().empty());
        EXPECT_TRUE(m_map.GetErasedSet().empty());
    }

    const CNorvastID m_target = ObjectId(CTestRecord::kType, 1);
    CNorvastScenarioMap m_map{ScenarioId()};
};

} // namespace

TEST_F(ScenarioVisitorTest, ModeZeroOnlyChecks) {
    Calls calls;
    // The value 5 differs from the record's initial 0, so an Apply that ran by mistake would be
    // seen. The true answer is that of the check alone.
    EXPECT_TRUE(VisitorProbe(m_target, 5, true, &calls, &m_map, kVisitorCheck));
    EXPECT_EQ(calls.canApply, 1);
    EXPECT_EQ(calls.apply, 0);
    ExpectUntouched();
}

TEST_F(ScenarioVisitorTest, ModeOneAppliesOnlyAfterAPassingCheck) {
    Calls refused;
    EXPECT_FALSE(VisitorProbe(m_target, 5, false, &refused, &m_map, kVisitorApply));
    // The check ran once and its refusal alone stopped the run, since the mode did ask for
    // applying.
    EXPECT_EQ(refused.canApply, 1);
    EXPECT_EQ(refused.apply, 0);
    ExpectUntouched();
    // A target of another class is refused by the check.
    m_map.InsertObject(new CUnregisteredRecord(ObjectId(30, 1)));
    // The extra record would otherwise count as an addition and spoil the set sizes checked at the
    // end of this test.
    m_map.ResetChanges();
    // `allow` is true this time, so only the class test in CanApply can refuse. ExpectUntouched
    // would not fit here, as the map now holds two objects.
    EXPECT_FALSE(VisitorProbe(ObjectId(30, 1), 5, true, &refused, &m_map, kVisitorApply));
    // The counters run on from the first call, so zero here covers both refused runs.
    EXPECT_EQ(refused.apply, 0);

    // Fresh counters, so that the ones expected below belong to this run only.
    Calls calls;
    EXPECT_TRUE(VisitorProbe(m_target, 5, true, &calls, &m_map, kVisitorApply));
    EXPECT_EQ(calls.canApply, 1);
    EXPECT_EQ(calls.apply, 1);
    EXPECT_EQ(static_cast<CTestRecord*>(m_map.FindObject(m_target))->value, 5);
    // The target is the one changed object and the new record the one added; a new record does not
    // count as changed as well.
    EXPECT_EQ(m_map.GetChangedSet().size(), 1u);
    EXPECT_EQ(m_map.GetAddedSet().size(), 1u);
    // The new record has counter 10, the value set in SetUp, which also shows that the refused
    // runs took no identifier.
    EXPECT_NE(m_map.FindObject(ObjectId(CTestRecord::kType, 10)), nullptr);
}

TEST_F(ScenarioVisitorTest, OtherModesAnswerFalseAfterTheCheck) {
    // Neither value is the check or the apply mode, as either of those would answer true for these
    // arguments.
    for (int mode : {2, -1}) {
        Calls calls;
        // The target and `allow` would pass the check, so the false answer can come only from the
        // mode.
        EXPECT_FALSE(VisitorProbe(m_target, 5, true, &calls, &m_map, mode)) << mode;
        // The check runs whatever the mode is; the mode decides only what follows it.
        EXPECT_EQ(calls.canApply, 1) << mode;
        EXPECT_EQ(calls.apply, 0) << mode;
        // Both passes share one map, so this must hold after the first mode for the second to
        // start from the same state.
        ExpectUntouched();
    }
}

// Every wrapper with its number of arguments (target, arguments, object map, mode). Each visitor's
// wrapper joins this table when the visitor is written.
TEST(ScenarioVisitorWrappers, ArgumentCounts) {
    // `counted` comes from the wrapper's declaration and `expected` is written by hand, so a
    // changed signature fails until its row is changed too.
    struct Row {
        const char* wrapper;
        int counted;
        int expected;
    };
    // The object map and the mode take two of each count: 3 leaves the target alone or a single
    // argument, and 7, as for VisitorAddUnitToGroup, leaves five.
    const std::vector<Row> rows = {
        {"VisitorChangePlayerBank", WrapperArgumentCount(&VisitorChangePlayerBank), 4},
        {"VisitorChangePlayerSpellBank", WrapperArgumentCount(&VisitorChangePlayerSpellBank), 4},
        {"VisitorChangePlayerType", WrapperArgumentCount(&VisitorChangePlayerType), 4},
        {"VisitorPlayerAddSpy", WrapperArgumentCount(&VisitorPlayerAddSpy), 4},
        {"VisitorPlayerDelSpy", WrapperArgumentCount(&VisitorPlayerDelSpy), 4},
        {"VisitorPlayerAddKnownSpell", WrapperArgumentCount(&VisitorPlayerAddKnownSpell), 5},
        {"Visitor_cvsgm", WrapperArgumentCount(&Visitor_cvsgm), 3},
        {"VisitorPlayerChangeLord", WrapperArgumentCount(&VisitorPlayerChangeLord), 4},
        {"VisitorPlayerChangeBuildingConstruction",
         WrapperArgumentCount(&VisitorPlayerChangeBuildingConstruction), 4},
        {"VisitorPlayerAddCapitalBuilding", WrapperArgumentCount(&VisitorPlayerAddCapitalBuilding), 6},
        {"VisitorPlayerDelCapitalBuilding", WrapperArgumentCount(&VisitorPlayerDelCapitalBuilding), 4},
        {"VisitorInfoObjective", WrapperArgumentCount(&VisitorInfoObjective), 3},
        {"VisitorInfoCurrentTurn", WrapperArgumentCount(&VisitorInfoCurrentTurn), 3},
        {"VisitorInfoCampaign", WrapperArgumentCount(&VisitorInfoCampaign), 3},
        {"VisitorPlayerChangeName", WrapperArgumentCount(&VisitorPlayerChangeName), 4},
        {"VisitorPlayerChangeDescription", WrapperArgumentCount(&VisitorPlayerChangeDescription), 4},
        {"VisitorPlayerChangeFace", WrapperArgumentCount(&VisitorPlayerChangeFace), 4},
        {"VisitorInfoDifficulty", WrapperArgumentCount(&VisitorInfoDifficulty), 3},
        {"VisitorPlayerBrAlliance", WrapperArgumentCount(&VisitorPlayerBrAlliance), 4},
        {"VisitorPlayerCapturedBy", WrapperArgumentCount(&VisitorPlayerCapturedBy), 4},
        {"VisitorMapGround", WrapperArgumentCount(&VisitorMapGround), 5},
        {"VisitorMapTerrain", WrapperArgumentCount(&VisitorMapTerrain), 5},
        {"VisitorCreateMountain", WrapperArgumentCount(&VisitorCreateMountain), 7},
        {"VisitorDestroyMountain", WrapperArgumentCount(&VisitorDestroyMountain), 3},
        {"VisitorEraseLandmark", WrapperArgumentCount(&VisitorEraseLandmark), 3},
        {"VisitorCreateBag", WrapperArgumentCount(&VisitorCreateBag), 4},
        {"VisitorEraseBag", WrapperArgumentCount(&VisitorEraseBag), 3},
        {"VisitorChangeVillageOwner", WrapperArgumentCount(&VisitorChangeVillageOwner), 5},
        {"VisitorChangeVillageSize", WrapperArgumentCount(&VisitorChangeVillageSize), 5},
        {"VisitorChangePreviousOwner", WrapperArgumentCount(&VisitorChangePreviousOwner), 5},
        {"VisitorSetCityRiot", WrapperArgumentCount(&VisitorSetCityRiot), 4},
        {"VisitorRemoveCityRiot", WrapperArgumentCount(&VisitorRemoveCityRiot), 3},
        {"VisitorCreateItem", WrapperArgumentCount(&VisitorCreateItem), 4},
        {"VisitorDestroyItem", WrapperArgumentCount(&VisitorDestroyItem), 4},
        {"VisitorExchangeItem", WrapperArgumentCount(&VisitorExchangeItem), 5},
        {"VisitorEquipItem", WrapperArgumentCount(&VisitorEquipItem), 5},
        {"VisitorUnEquipItem", WrapperArgumentCount(&VisitorUnEquipItem), 4},
        {"VisitorRmvTalismanCharge", WrapperArgumentCount(&VisitorRmvTalismanCharge), 3},
        {"VisitorSetTalismanCharge", WrapperArgumentCount(&VisitorSetTalismanCharge), 4},
        {"VisitorRmvUnitFromGroup", WrapperArgumentCount(&VisitorRmvUnitFromGroup), 6},
        {"VisitorSwapUnitPosition", WrapperArgumentCount(&VisitorSwapUnitPosition), 6},
        {"VisitorReviveUnit", WrapperArgumentCount(&VisitorReviveUnit), 3},
        {"VisitorChangeUnitHP", WrapperArgumentCount(&VisitorChangeUnitHP), 4},
        {"VisitorChangeUnitXP", WrapperArgumentCount(&VisitorChangeUnitXP), 4},
        {"VisitorChangeUnitName", WrapperArgumentCount(&VisitorChangeUnitName), 4},
        {"VisitorOverlayUnit", WrapperArgumentCount(&VisitorOverlayUnit), 4},
        {"VisitorAddUnitToGroup", WrapperArgumentCount(&VisitorAddUnitToGroup), 7},
        {"VisitorReOrderGroup", WrapperArgumentCount(&VisitorReOrderGroup), 4},
        {"VisitorExtractUnitFromGroup", WrapperArgumentCount(&VisitorExtractUnitFromGroup), 4},
        {"VisitorReinsertUnitIntoGroup", WrapperArgumentCount(&VisitorReinsertUnitIntoGroup), 5},
        {"VisitorUpgradeUnit", WrapperArgumentCount(&VisitorUpgradeUnit), 5},
        {"VisitorTransformUnit", WrapperArgumentCount(&VisitorTransformUnit), 5},
        {"VisitorUndoTransformUnit", WrapperArgumentCount(&VisitorUndoTransformUnit), 3},
        {"VisitorForceUnitMax", WrapperArgumentCount(&VisitorForceUnitMax), 4},
        {"VisitorForceDynLevel", WrapperArgumentCount(&VisitorForceDynLevel), 3},
        {"VisitorCreateStack", WrapperArgumentCount(&VisitorCreateStack), 5},
        {"VisitorCreateStackInside", WrapperArgumentCount(&VisitorCreateStackInside), 5},
        {"VisitorMoveStack", WrapperArgumentCount(&VisitorMoveStack), 4},
        {"VisitorChangeStackLeader", WrapperArgumentCount(&VisitorChangeStackLeader), 4},
        {"VisitorEnterFortification", WrapperArgumentCount(&VisitorEnterFortification), 4},
        {"VisitorExitFortification", WrapperArgumentCount(&VisitorExitFortification), 4},
        {"VisitorEraseStack", WrapperArgumentCount(&VisitorEraseStack), 3},
        {"VisitorKillStack", WrapperArgumentCount(&VisitorKillStack), 8},
        {"VisitorChangeStackOwner", WrapperArgumentCount(&VisitorChangeStackOwner), 5},
        {"VisitorChangeStackMoveAllowance", WrapperArgumentCount(&VisitorChangeStackMoveAllowance), 4},
        {"VisitorInvisibleStack", WrapperArgumentCount(&VisitorInvisibleStack), 4},
        {"VisitorChangeStackOrder", WrapperArgumentCount(&VisitorChangeStackOrder), 6},
        {"VisitorLeaderUpgrade", WrapperArgumentCount(&VisitorLeaderUpgrade), 5},
        {"VisitorLeaderUpgradeCount", WrapperArgumentCount(&VisitorLeaderUpgradeCount), 4},
        {"VisitorChangeStackCreationLevel", WrapperArgumentCount(&VisitorChangeStackCreationLevel), 4},
        {"VisitorIncrementStackBattleNumber", WrapperArgumentCount(&VisitorIncrementStackBattleNumber), 3},
        {"VisitorSetStackBattleNumber", WrapperArgumentCount(&VisitorSetStackBattleNumber), 4},
        {"VisitorSetStackSrcTemplate", WrapperArgumentCount(&VisitorSetStackSrcTemplate), 4},
        {"VisitorChangeStackTemplateOrder", WrapperArgumentCount(&VisitorChangeStackTemplateOrder), 5},
        {"VisitorCreateStackDestroyed", WrapperArgumentCount(&VisitorCreateStackDestroyed), 5},
        {"VisitorSiteAddVisiter", WrapperArgumentCount(&VisitorSiteAddVisiter), 4},
        {"VisitorMageDelSpell", WrapperArgumentCount(&VisitorMageDelSpell), 4},
        {"VisitorMerchantAddItem", WrapperArgumentCount(&VisitorMerchantAddItem), 5},
        {"VisitorMerchantDelItem", WrapperArgumentCount(&VisitorMerchantDelItem), 4},
        {"VisitorMercDelUnit", WrapperArgumentCount(&VisitorMercDelUnit), 4},
        {"VisitorChangeRuinLootState", WrapperArgumentCount(&VisitorChangeRuinLootState), 4},
        {"VisitorRuinAddVisiter", WrapperArgumentCount(&VisitorRuinAddVisiter), 4},
        {"VisitorAddSpellEffect", WrapperArgumentCount(&VisitorAddSpellEffect), 7},
        {"VisitorDelSpellEffect", WrapperArgumentCount(&VisitorDelSpellEffect), 4},
        {"VisitorAddSpellCast", WrapperArgumentCount(&VisitorAddSpellCast), 5},
        {"VisitorAddWandCast", WrapperArgumentCount(&VisitorAddWandCast), 5},
        {"VisitorDelCast", WrapperArgumentCount(&VisitorDelCast), 4},
        {"VisitorCreateRod", WrapperArgumentCount(&VisitorCreateRod), 4},
        {"VisitorDestroyRod", WrapperArgumentCount(&VisitorDestroyRod), 3},
        {"VisitorDiploCurrent", WrapperArgumentCount(&VisitorDiploCurrent), 5},
        {"VisitorDiploPrevious", WrapperArgumentCount(&VisitorDiploPrevious), 5},
        {"VisitorDiploAlliance", WrapperArgumentCount(&VisitorDiploAlliance), 7},
        {"VisitorEnableEvent", WrapperArgumentCount(&VisitorEnableEvent), 4},
    };
    std::set<std::string> names;
    for (const Row& row : rows) {
        // A mismatch does not end the loop, so one run reports every row that differs, each by its
        // wrapper's name.
        EXPECT_EQ(row.counted, row.expected) << row.wrapper;
        // insert answers false in `second` for a name already present, so a row entered twice is
        // reported by name and cannot make up the total checked below.
        EXPECT_TRUE(names.insert(row.wrapper).second) << row.wrapper;
    }
    // The table is the whole family of wrappers.
    EXPECT_EQ(names.size(), 93u);
    // The counter itself, on the probe's wrapper.
    EXPECT_EQ(WrapperArgumentCount(&VisitorProbe), 6);
}
