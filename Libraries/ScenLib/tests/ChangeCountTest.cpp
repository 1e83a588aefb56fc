// The map's count of applied changes: what moves it and what does not, and on the sample scenario no
// visitor's check, whatever objects it names.
#include "GlobalData/CCurrency.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/EventVisitors.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/MapCellSet.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/MountainVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackTemplateVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/VillageVisitors.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenTestFixture.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The arguments every check of the table takes: two objects of the map, and fixed values for the rest.
struct CheckArgs {
    // The first object of a check. The sweep sets it to each object of the map in turn, so a check
    // also meets objects of types it is not meant for and has to answer without changing anything.
    CNorvastID a;
    // The second object, taken from a short list with one object per type. A wrapper that wants
    // several further ids gets this one repeated, so those ids are equal within a call.
    CNorvastID b;
    // A whole group's worth of ids, since VisitorReOrderGroup is handed a bare array and the array
    // must have kPlaceCount elements. The sweep fills every place with the id in a, so the order
    // asked for names one object several times.
    CNorvastID units[CVisitorReOrderGroup::kPlaceCount];
    CKyPoint cell{1, 1};
    // Starts empty. The sweep test adds the single cell (1, 1) before its first check, and the
    // ground and terrain checks both read that list.
    KyVector<CKyPoint> cells;
    // Handed by address to the ground and terrain checks. It is one set for the whole sweep and is
    // not emptied between calls, so a check must not count on finding it empty.
    MapPointSet changed;
    // One number for every whole-number argument in the table: an amount, a position, a level or a
    // turn, as the wrapper takes it. A row that needs another value has to write it in its own
    // call, because changing this one changes the input of many rows.
    int32_t value = 1;
    // The place VisitorCreateMountain is given for a number. Nothing in the tests reads it back,
    // so its value after a check has no bearing on the result.
    int32_t number = 0;
    CPercent percent;
    CCurrency bank;
    CScenSize size{1, 1};
    // Points at an object the map holds and does not own it. It is null until the test has walked
    // the map, and it may be used only while that map lives and keeps the unit.
    const CNorUnit* unit = nullptr;
};

// Ties a wrapper's name to a call with one common signature. The wrappers take different
// arguments, so each row's lambda picks what it needs from CheckArgs, and one loop can run them
// all.
struct CheckRow {
    const char* wrapper;
    // A plain function pointer, so a row's lambda cannot capture anything: whatever a wrapper
    // needs has to come through CheckArgs or be written in the call. The arguments are not const
    // because some rows pass the address of a member. The result is the wrapper's own answer, true
    // when the check passes.
    bool (*check)(CheckArgs&, INorvastObjectMap*);
};

// Every visitor's wrapper, run in mode 0.
const std::vector<CheckRow>& EveryVisitorCheck() {
    // Built on the first call and kept until the program ends, which makes the returned reference
    // good to hold. The sweep asks for the table once per pair of objects, so a table that was not
    // static would be built anew each time. Nothing ties the list to the visitor headers: a new
    // visitor is covered only once it has a row here.
    static const std::vector<CheckRow> rows = {
        {"VisitorEraseLandmark",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) { return VisitorEraseLandmark(s.a, map, kVisitorCheck); }},
        {"VisitorCreateBag",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             // Neither a nor b goes into this call, so the sweep repeats it with the same cell (1,
             // 1) and value 1 for every pair of objects.
             return VisitorCreateBag(s.cell, s.value, map, kVisitorCheck);
         }},
        {"VisitorEraseBag",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) { return VisitorEraseBag(s.a, map, kVisitorCheck); }},
        {"VisitorDiploCurrent",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             // The pair comes from the sweep, so a and b are mostly not two players, and at times
             // they are the same object. The percentage stays as its default constructor leaves
             // it.
             return VisitorDiploCurrent(s.a, s.b, s.percent, map, kVisitorCheck);
         }},
        {"VisitorDiploPrevious",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorDiploPrevious(s.a, s.b, s.percent, map, kVisitorCheck);
         }},
        {"VisitorDiploAlliance",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             // Both switches are fixed to true, so the sweep does not run this check with either
             // of them false. The same goes for the other rows that write a bool in the call.
             return VisitorDiploAlliance(s.a, s.b, true, s.value, true, map, kVisitorCheck);
         }},
        {"VisitorEnableEvent",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorEnableEvent(s.a, true, map, kVisitorCheck);
         }},
        {"VisitorInfoObjective",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) { return VisitorInfoObjective("x", map, kVisitorCheck); }},
        {"VisitorInfoCurrentTurn",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorInfoCurrentTurn(s.value, map, kVisitorCheck);
         }},
        {"VisitorInfoCampaign",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) { return VisitorInfoCampaign(s.a, map, kVisitorCheck); }},
        {"VisitorInfoDifficulty",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             // The level is a default-built temporary, as are the category arguments of later
             // rows. Only that one value of each such type is tried.
             return VisitorInfoDifficulty(LDifficultyLevel(), map, kVisitorCheck);
         }},
        {"Visitor_cvsgm",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) { return Visitor_cvsgm(true, map, kVisitorCheck); }},
        {"VisitorCreateItem",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorCreateItem(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorDestroyItem",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorDestroyItem(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorExchangeItem",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             // b serves as both the second and the third id, so this check is asked about an
             // exchange whose last two ids are the same.
             return VisitorExchangeItem(s.a, s.b, s.b, map, kVisitorCheck);
         }},
        {"VisitorEquipItem",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorEquipItem(s.a, s.b, s.value, map, kVisitorCheck);
         }},
        {"VisitorUnEquipItem",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorUnEquipItem(s.a, s.value, map, kVisitorCheck);
         }},
        {"VisitorRmvTalismanCharge",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorRmvTalismanCharge(s.a, map, kVisitorCheck);
         }},
        {"VisitorSetTalismanCharge",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorSetTalismanCharge(s.a, s.value, map, kVisitorCheck);
         }},
        {"VisitorMapGround",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             // The set goes in by address and the cells as the one-cell list, so this check has
             // somewhere to write besides the map. Such writes are not what the test looks at: it
             // looks at the map's count and sets.
             return VisitorMapGround(LGroundCategory(), s.cells, &s.changed, map, kVisitorCheck);
         }},
        {"VisitorMapTerrain",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorMapTerrain(LTerrainCategory(), s.cells, &s.changed, map, kVisitorCheck);
         }},
        {"VisitorCreateMountain",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             // The mountain asked for is one cell by one cell at (1, 1), with s.value and a
             // default race. The address of s.number lets the wrapper hand a number back, which
             // the sweep ignores.
             return VisitorCreateMountain(s.cell, s.size, s.value, LRaceCategory(), &s.number, map,
                                          kVisitorCheck);
         }},
        {"VisitorDestroyMountain",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             // Takes a number instead of an object id, so a and b have no part in it and it is
             // called with 1 for every pair.
             return VisitorDestroyMountain(s.value, map, kVisitorCheck);
         }},
        {"VisitorChangePlayerBank",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorChangePlayerBank(s.a, s.bank, map, kVisitorCheck);
         }},
        {"VisitorChangePlayerSpellBank",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorChangePlayerSpellBank(s.a, s.bank, map, kVisitorCheck);
         }},
        {"VisitorChangePlayerType",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorChangePlayerType(s.a, true, map, kVisitorCheck);
         }},
        {"VisitorPlayerAddSpy",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorPlayerAddSpy(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorPlayerDelSpy",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorPlayerDelSpy(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorPlayerAddKnownSpell",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorPlayerAddKnownSpell(s.a, s.b, s.value, map, kVisitorCheck);
         }},
        {"VisitorPlayerChangeLord",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorPlayerChangeLord(s.a, LLordCategory(), map, kVisitorCheck);
         }},
        {"VisitorPlayerChangeBuildingConstruction",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorPlayerChangeBuildingConstruction(s.a, s.value, map, kVisitorCheck);
         }},
        {"VisitorPlayerAddCapitalBuilding",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             // The building is named by b, an object of the scenario, so this row passes ids of
             // all the types the sample holds where the wrapper expects one particular kind.
             return VisitorPlayerAddCapitalBuilding(s.a, s.b, s.value, true, map, kVisitorCheck);
         }},
        {"VisitorPlayerDelCapitalBuilding",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorPlayerDelCapitalBuilding(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorPlayerChangeName",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorPlayerChangeName(s.a, "x", map, kVisitorCheck);
         }},
        {"VisitorPlayerChangeDescription",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorPlayerChangeDescription(s.a, "x", map, kVisitorCheck);
         }},
        {"VisitorPlayerChangeFace",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorPlayerChangeFace(s.a, s.value, map, kVisitorCheck);
         }},
        {"VisitorPlayerBrAlliance",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorPlayerBrAlliance(s.a, s.value, map, kVisitorCheck);
         }},
        {"VisitorPlayerCapturedBy",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorPlayerCapturedBy(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorChangeRuinLootState",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorChangeRuinLootState(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorRuinAddVisiter",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorRuinAddVisiter(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorCreateRod",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorCreateRod(s.a, s.cell, map, kVisitorCheck);
         }},
        {"VisitorDestroyRod",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) { return VisitorDestroyRod(s.a, map, kVisitorCheck); }},
        {"VisitorSiteAddVisiter",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorSiteAddVisiter(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorMageDelSpell",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorMageDelSpell(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorMerchantAddItem",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorMerchantAddItem(s.a, s.b, s.value, map, kVisitorCheck);
         }},
        {"VisitorMerchantDelItem",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorMerchantDelItem(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorMercDelUnit",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorMercDelUnit(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorAddSpellEffect",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             // Three ids in a row are b. A pass that needs three different objects cannot be
             // reached from this row.
             return VisitorAddSpellEffect(s.a, s.b, s.b, s.b, s.value, map, kVisitorCheck);
         }},
        {"VisitorDelSpellEffect",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorDelSpellEffect(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorAddSpellCast",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorAddSpellCast(s.a, s.b, s.value, map, kVisitorCheck);
         }},
        {"VisitorAddWandCast",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorAddWandCast(s.a, s.b, s.value, map, kVisitorCheck);
         }},
        {"VisitorDelCast",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorDelCast(s.a, s.value, map, kVisitorCheck);
         }},
        {"VisitorCreateStack",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorCreateStack(s.a, s.cell, s.value, map, kVisitorCheck);
         }},
        {"VisitorCreateStackInside",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorCreateStackInside(s.a, s.b, s.value, map, kVisitorCheck);
         }},
        {"VisitorMoveStack",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorMoveStack(s.a, s.cell, map, kVisitorCheck);
         }},
        {"VisitorChangeStackLeader",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorChangeStackLeader(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorEnterFortification",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorEnterFortification(s.a, s.b, map, kVisitorCheck);
         }},
        {"VisitorExitFortification",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorExitFortification(s.a, s.cell, map, kVisitorCheck);
         }},
        {"VisitorEraseStack",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) { return VisitorEraseStack(s.a, map, kVisitorCheck); }},
        {"VisitorKillStack",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             // The two ids after the stack are both b and the three numbers are all 1. To try
             // other combinations, CheckArgs would need further members, since the lambda can
             // capture nothing.
             return VisitorKillStack(s.a, s.b, s.b, s.value, s.value, s.value, map, kVisitorCheck);
         }},
        {"VisitorChangeStackTemplateOrder",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorChangeStackTemplateOrder(s.a, LOrderCategory(), s.b, map, kVisitorCheck);
         }},
        {"VisitorCreateStackDestroyed",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorCreateStackDestroyed(s.a, s.b, s.b, map, kVisitorCheck);
         }},
        {"VisitorChangeStackMoveAllowance",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) {
             return VisitorChangeStackMoveAllowance(s.a, s.value, map, kVisitorCheck);
         }},
        {"VisitorChangeStackOwner",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorChangeStackOwner(s.a, s.b, s.b, map, kVisitorCheck); }},
        {"VisitorChangeStackOrder",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap*
                map) { return VisitorChangeStackOrder(s.a, LOrderCategory(), s.b, true, map, kVisitorCheck); }},
        {"VisitorInvisibleStack",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorInvisibleStack(s.a, true, map, kVisitorCheck); }},
        {"VisitorLeaderUpgrade",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorLeaderUpgrade(s.a, s.b, true, map, kVisitorCheck); }},
        {"VisitorLeaderUpgradeCount",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorLeaderUpgradeCount(s.a, s.value, map, kVisitorCheck); }},
        {"VisitorChangeStackCreationLevel",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap*
                map) { return VisitorChangeStackCreationLevel(s.a, s.value, map, kVisitorCheck); }},
        {"VisitorIncrementStackBattleNumber",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorIncrementStackBattleNumber(s.a, map, kVisitorCheck); }},
        {"VisitorSetStackBattleNumber",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap*
                              map) { return VisitorSetStackBattleNumber(s.a, s.value, map, kVisitorCheck); }},
        {"VisitorSetStackSrcTemplate",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorSetStackSrcTemplate(s.a, s.b, map, kVisitorCheck); }},
        {"VisitorRmvUnitFromGroup",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap*
                map) { return VisitorRmvUnitFromGroup(s.a, s.b, true, true, map, kVisitorCheck); }},
        {"VisitorReOrderGroup",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorReOrderGroup(s.a, s.units, map, kVisitorCheck); }},
        {"VisitorAddUnitToGroup",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap*
                map) { return VisitorAddUnitToGroup(s.a, s.b, s.value, s.value, true, map, kVisitorCheck); }},
        {"VisitorExtractUnitFromGroup",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorExtractUnitFromGroup(s.a, s.b, map, kVisitorCheck); }},
        {"VisitorReinsertUnitIntoGroup",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap*
                map) { return VisitorReinsertUnitIntoGroup(s.a, s.b, s.value, map, kVisitorCheck); }},
        {"VisitorSwapUnitPosition",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap*
                map) { return VisitorSwapUnitPosition(s.value, s.a, s.value, s.b, map, kVisitorCheck); }},
        {"VisitorUpgradeUnit",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorUpgradeUnit(s.a, s.b, s.b, map, kVisitorCheck); }},
        {"VisitorForceUnitMax",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorForceUnitMax(s.a, s.value, map, kVisitorCheck); }},
        {"VisitorChangeUnitHP",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorChangeUnitHP(s.a, s.value, map, kVisitorCheck); }},
        {"VisitorChangeUnitXP",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorChangeUnitXP(s.a, s.value, map, kVisitorCheck); }},
        {"VisitorChangeUnitName",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorChangeUnitName(s.a, "x", map, kVisitorCheck); }},
        {"VisitorOverlayUnit",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorOverlayUnit(s.a, s.unit, map, kVisitorCheck); }},
        {"VisitorTransformUnit",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorTransformUnit(s.a, s.b, true, map, kVisitorCheck); }},
        {"VisitorUndoTransformUnit",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorUndoTransformUnit(s.a, map, kVisitorCheck); }},
        {"VisitorReviveUnit",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) { return VisitorReviveUnit(s.a, map, kVisitorCheck); }},
        {"VisitorForceDynLevel",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) { return VisitorForceDynLevel(s.a, map, kVisitorCheck); }},
        {"VisitorChangeVillageSize",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap*
                map) { return VisitorChangeVillageSize(s.a, s.value, s.value, map, kVisitorCheck); }},
        {"VisitorChangeVillageOwner",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorChangeVillageOwner(s.a, s.b, s.b, map, kVisitorCheck); }},
        {"VisitorChangePreviousOwner",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap*
                map) { return VisitorChangePreviousOwner(s.a, s.b, true, map, kVisitorCheck); }},
        {"VisitorSetCityRiot",
         []([[maybe_unused]] CheckArgs& s,
            INorvastObjectMap* map) { return VisitorSetCityRiot(s.a, s.value, map, kVisitorCheck); }},
        {"VisitorRemoveCityRiot",
         []([[maybe_unused]] CheckArgs& s, INorvastObjectMap* map) { return VisitorRemoveCityRiot(s.a, map, kVisitorCheck); }},
    };
    return rows;
}

// The sample Globals the whole test program shares.
class ChangeCount : public scentest::ScenGlobalsTest {};

} // namespace

// Works on one player object and compares the count with its starting value after each kind of
// step. The steps build on each other: every expected number includes the changes made before it,
// so adding or moving an applied step shifts all the numbers that follow.
TEST_F(ChangeCount, AppliesInsertsAndErasesCountChecksAndFlushesDoNot) {
    // The test owns this map, so it may apply changes, take an object out and put it back.
    std::unique_ptr<CNorvastScenarioMap> map = World()->SampleScenario();
    ASSERT_TRUE(map);
    CNorvastID player;
    // Walks the objects until the first one whose type is that of the id S001PL0000, then stops
    // because player is no longer empty. Only the type of that id is used, so the sample need not
    // hold that very object.
    for (auto it = map->Begin(), end = map->End(); !it->Equals(*end) && player.IsEmpty(); it->Next())
        if (it->GetCurrentId()->GetType() == kytest::Id("S001PL0000").GetType()) player = *it->GetCurrentId();
    // Without a player the visitors below would be given an empty id, and the expected refusal
    // could not be told from a failed search.
    ASSERT_FALSE(player.IsEmpty());
    // The sample may come with changes already counted, so everything below is measured from here
    // and not from zero.
    const int64_t start = map->GetChangeCount();

    // A check, a refused apply and a fetch for change move nothing.
    EXPECT_TRUE(VisitorPlayerChangeFace(player, 2, map.get(), kVisitorCheck));
    // The empty id names no player, so the apply returns false. This shows that asking for an
    // apply is not enough to count; it has to succeed.
    EXPECT_FALSE(VisitorPlayerChangeFace(CNorvastID(), 2, map.get(), kVisitorApply));
    // Only fetches the object and changes nothing through it. The count therefore follows applied
    // changes, not the fact that someone was given an object to write to.
    EXPECT_NE(map->FindObjectForChange(player), nullptr);
    EXPECT_EQ(map->GetChangeCount(), start);

    // One applied visitor, one erase, one insert.
    ASSERT_TRUE(VisitorPlayerChangeFace(player, 2, map.get(), kVisitorApply));
    EXPECT_EQ(map->GetChangeCount(), start + 1);
    // Holds the player while it is outside the map. TakeObject fills it and InsertObjectShared
    // puts the same object back, so the id in player is good again for the visitors further down.
    refcount_ptr<INorScenarioObject> taken;
    ASSERT_TRUE(map->TakeObject(player, taken));
    EXPECT_EQ(map->GetChangeCount(), start + 2);
    ASSERT_TRUE(map->InsertObjectShared(taken));
    // Taking the object out and putting it back leaves the map with the same objects, yet the
    // count stands two higher. It counts steps and not the difference between two states: visitor
    // 1, erase 2, insert 3.
    EXPECT_EQ(map->GetChangeCount(), start + 3);

    // The server's flush keeps it; a rolled-back batch takes its changes back, a committed one keeps
    // them.
    map->ResetChanges();
    EXPECT_EQ(map->GetChangeCount(), start + 3);
    map->BeginBatch();
    ASSERT_TRUE(VisitorPlayerChangeFace(player, 3, map.get(), kVisitorApply));
    // The count moves as soon as the visitor is applied inside the open batch and does not wait
    // for the commit.
    EXPECT_EQ(map->GetChangeCount(), start + 4);
    map->RollBackBatch();
    // Back from start + 4 to start + 3. The count can therefore go down, and a value seen inside a
    // batch may turn up again later for another state of the map.
    EXPECT_EQ(map->GetChangeCount(), start + 3);
    map->BeginBatch();
    ASSERT_TRUE(VisitorPlayerChangeFace(player, 3, map.get(), kVisitorApply));
    map->CommitBatch();
    // The result is start + 4 and not start + 5: the rolled-back change left nothing behind, and
    // the commit adds nothing of its own to the one change it keeps.
    EXPECT_EQ(map->GetChangeCount(), start + 4);
    // The clone takes the count over and does not start again from zero. Making it is no change
    // either.
    EXPECT_EQ(map->Clone()->GetChangeCount(), start + 4);
}

// Runs every row of the table for each object of the sample paired with one object of each type,
// all on one map, and looks at the map only at the end. The work is objects times types times
// rows, so each of these lists adds to the running time.
TEST_F(ChangeCount, CheckingEveryVisitorOnTheSampleLeavesTheCountAsItWas) {
    std::unique_ptr<CNorvastScenarioMap> map = World()->SampleScenario();
    ASSERT_TRUE(map);
    // The second object of each check: the first object of every type the sample holds.
    std::vector<CNorvastID> ids;
    // One object per type keeps the sweep affordable. With 1000 objects of 20 types it makes
    // 20,000 pairs, where pairing all objects with each other would make 1,000,000.
    std::vector<CNorvastID> seconds;
    // Indexed directly by an id's type, so types must stay below kTypeCount. The empty braces
    // start every entry as false.
    bool typeSeen[CNorvastID::kTypeCount] = {};
    CheckArgs args;
    // Gives the ground and terrain checks a cell to look at; with the list left empty they would
    // have nothing to judge.
    args.cells.push_back(CKyPoint(1, 1));
    for (auto it = map->Begin(), end = map->End(); !it->Equals(*end); it->Next()) {
        const CNorvastID id = *it->GetCurrentId();
        ids.push_back(id);
        // Has to come before the type is marked as seen, or no object would ever be added. For
        // objects of types 5, 5 and 7 the first and the third go into the list.
        if (!typeSeen[id.GetType()]) seconds.push_back(id);
        typeSeen[id.GetType()] = true;
        // The cast gives null for an object of another class, so the search goes on until the
        // first unit and then keeps it.
        if (!args.unit) args.unit = dynamic_cast<const CNorUnit*>(map->FindObject(id));
    }
    // VisitorOverlayUnit gets this pointer on every pair. A sample without units would hand it
    // null throughout, so the test stops here instead.
    ASSERT_NE(args.unit, nullptr);
    // The three sets looked at below must start out empty, or leftovers from loading the sample
    // could be taken for the work of a check.
    map->ResetChanges();

    const int64_t before = map->GetChangeCount();
    // Counts the checks that answered true over the whole sweep. Were it to stay 0, the test would
    // have shown only that refused checks change nothing.
    int allowed = 0;
    // The second list is drawn from the first, so some pairs name the same object twice.
    for (const CNorvastID& a : ids)
        for (const CNorvastID& b : seconds) {
            // Only a, b and units change from pair to pair. The other arguments carry over,
            // including whatever earlier checks wrote to changed and number.
            args.a = a;
            args.b = b;
            for (CNorvastID& unit : args.units)
                unit = a;
            // The rows share one map without a reset between them, so a check that did change
            // something would also alter what later checks see.
            for (const CheckRow& row : EveryVisitorCheck())
                allowed += row.check(args, map.get()) ? 1 : 0;
        }
    // The checks did pass on some objects, so a passing check moves nothing either.
    EXPECT_GT(allowed, 0);
    // Compared once after all pairs, so a failure says that some check moved the count but not
    // which. To find it, compare inside the row loop and print row.wrapper.
    EXPECT_EQ(map->GetChangeCount(), before);
    // The count alone is not enough, since the other test shows that fetching an object for change
    // leaves it as it was. The sets of changed, added and erased objects are therefore looked at
    // as well.
    EXPECT_TRUE(map->GetChangedSet().empty());
    EXPECT_TRUE(map->GetAddedSet().empty());
    EXPECT_TRUE(map->GetErasedSet().empty());
}
