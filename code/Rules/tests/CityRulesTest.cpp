// Village growth, capital building and income: the checks' codes in their order, the costs, the
// requirement chains and the buildable list, and the income of crystals and capital.
#include "GrowthFixture.h"

#include "Rules/CityRules.h"
#include "Rules/FogReveal.h"
#include "Rules/OwnerAlliance.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/VillageVisitors.h"

#include <gtest/gtest.h>

using namespace growthtest;
using kytest::Id;

namespace {

// The rules tests lean on how these buildings relate: kCityFighter3 needs kCityFighter2, and a
// building marked as sharing branch and level with another takes that building's slot. kCityGuild
// and kCityOtherGuild also exclude each other, although their races differ.
constexpr char kCityGuild[] = "G000BB0001";
constexpr char kCityHeal[] = "G000BB0002";
constexpr char kCityFighter2[] = "G000BB0004";
constexpr char kCityFighter3[] = "G000BB0005"; // requires kCityFighter2
constexpr char kCityArcher2[] = "G000BB0006";
constexpr char kCityMage2[] = "G000BB0007";
constexpr char kCitySpecial2[] = "G000BB0008";
constexpr char kCityOtherGuild[] = "G000BB0009";    // a guild of another race
constexpr char kCityOtherFighter2[] = "G000BB000c"; // same branch and level as kCityFighter2
constexpr char kCityOtherFighter3[] = "G000BB000d"; // same branch and level as kCityFighter3
constexpr char kCityOtherArcher2[] = "G000BB000e";  // same branch and level as kCityArcher2
// Must equal the current turn of the sample scenario: a growth or paid building applied by the
// rules is expected to be stamped with exactly this number, and one less stands for "last turn".
constexpr int kCitySampleTurn = 3;

// Stands in where a map setter demands a visitor as an argument. Both overrides accept and change
// nothing, so the change itself comes from the direct setter call.
class CityTestVisitor : public CScenarioVisitor {
public:
    explicit CityTestVisitor(INorvastObjectMap* map) : CScenarioVisitor(map) {}
    bool CanApply() const override { return true; }
    bool Apply() override { return true; }
};

// SetUp fixes the price and income tables, then a test calls NewScenario before touching the map.
// Table-driven tests call it again for a row, which destroys the former scenario, so pointers got
// from Village(), Human() or a capital lookup must not be kept across that call.
class CityRulesTest : public ::testing::Test {
protected:
    // Runs before a scenario exists; the sums expected in the tests are worked out from these
    // values, so changing one means recomputing them.
    void SetUp() override {
        // Growing a size-2 human village costs odd parts, so halving shows its rounding.
        m_world.Set("GCityInf.dbf", {{"RACE_ID", "G000RR0001"}, {"SIZE", "2"}},
                    {{"GROWTH", "G0301:R0011:Y0000:E0000:W0000"}});
        // Used by the income test: 20 is the crystal's base pay, and the expected totals come out
        // half as large again, in line with the 50.
        m_world.Set("GVars.dbf", {}, {{"INCOME_E", "50"}, {"CRYSTAL_P", "20"}});
        // GetCapitalIncome is expected to return exactly this amount, while GetPlayerIncome
        // returns it raised.
        m_world.Set("Grace.dbf", {{"RACE_ID", "G000RR0001"}}, {{"INCOME", "G0100:R0000:Y0000:E0000:W0000"}});
    }

    // A fresh sample scenario with the human player, rich, owning no building, and a village of size 2
    // that grew long ago.
    void NewScenario() {
        // Assigning here frees the scenario of an earlier call, together with whatever buildings,
        // bank and limits a previous row had set.
        m_map = m_world.SampleScenario();
        ASSERT_NE(m_map, nullptr);
        m_human = PlayerOfRace(*m_map, LRaceCategory::L_HUMAN);
        ASSERT_FALSE(m_human.IsEmpty());
        // Gold and red are ample for the prices used here, and the later bank checks subtract from
        // these 5000s.
        SetBank(*m_map, m_human, "G5000:R5000:Y0000:E0000:W0000");
        // A diplomat pays half for growth, so the lord is fixed to one that pays the full price.
        ASSERT_TRUE(VisitorPlayerChangeLord(m_human, LLordCategory::L_WARRIOR, m_map.get(), kVisitorApply));
        // With the stamp on the turn before the current one, a paid building is not refused with
        // kBuildBuiltThisTurn.
        ASSERT_TRUE(VisitorPlayerChangeBuildingConstruction(m_human, kCitySampleTurn - 1, m_map.get(),
                                                            kVisitorApply));
        SetBuildings(*m_map, m_human, {});
        m_village = CNorvastID();
        // Takes the first village in map order that has no riot pending. A rioting one would make
        // CheckGrowCity answer kCityGrowRiot before any other condition could be tested.
        for (auto it = m_map->Begin(), end = m_map->End(); !it->Equals(*end); it->Next()) {
            const auto* town = dynamic_cast<const CNorVillage*>(m_map->FindObject(*it->GetCurrentId()));
            if (town && town->GetRiotTurn().Get() <= 0) {
                m_village = town->GetId();
                break;
            }
        }
        ASSERT_FALSE(m_village.IsEmpty());
        // Size 2 is the size whose growth price SetUp fixes, and growth turn 0 differs from the
        // current turn, so the village counts as not yet grown.
        ASSERT_TRUE(VisitorChangeVillageSize(m_village, 2, 0, m_map.get(), kVisitorApply));
    }
    // Looks the village up by id at the time of the call, so it shows the state after the latest
    // change. The result is null if the id does not lead to a village.
    const CNorVillage* Village() const {
        return dynamic_cast<const CNorVillage*>(m_map->FindObject(m_village));
    }
    const CNorPlayer* Human() const { return GetPlayer(m_map.get(), m_human); }

    // Declared before m_map so that it is destroyed after it: members go in reverse order, and the
    // scenario was made by this world.
    kytest::TestWorld m_world;
    std::unique_ptr<CNorvastScenarioMap> m_map;
    CNorvastID m_human;
    // Kept as an id rather than a pointer, so it is looked up afresh in the current map.
    CNorvastID m_village;
};

} // namespace

// Proves the order riot, size, growth, bank by letting two neighbouring conditions hold together
// and seeing which code wins. Moving a check in CheckGrowCity changes the code of at least one
// row.
TEST_F(CityRulesTest, GrowCityCodesComeInTheirOrder) {
    struct Row {
        const char* what;
        bool riot;
        bool maxSize;
        bool grown;
        bool poor;
        int code;
    };
    // Each row makes its own condition and the next one's hold at once.
    const Row rows[] = {
        {"riot before size", true, true, false, false, kCityGrowRiot},
        {"size before growth", false, true, true, false, kCityGrowMaxSize},
        {"growth before bank", false, false, true, true, kCityGrowAlreadyGrown},
        {"bank", false, false, false, true, kCityRuleCannotPay},
        {"allowed", false, false, false, false, kCityRuleAllowed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NewScenario();
        // Size 5 is the one answered with kCityGrowMaxSize; size 2 can still grow.
        const int32_t size = row.maxSize ? 5 : 2;
        // Size and growth turn are set in one call: a growth turn of 3 equals the current turn and
        // means "already grown", 0 does not.
        ASSERT_TRUE(VisitorChangeVillageSize(m_village, size, row.grown ? kCitySampleTurn : 0, m_map.get(),
                                             kVisitorApply));
        if (row.riot) {
            // The riot is set to turn 6, beyond the current turn 3, so it is still going on when
            // the check runs.
            ASSERT_TRUE(VisitorSetCityRiot(m_village, kCitySampleTurn + 3, m_map.get(), kVisitorApply));
        }
        // One gold short of the 301 needed, with red exactly at the 11 needed, so a single missing
        // coin in one part must be enough to refuse.
        if (row.poor) SetBank(*m_map, m_human, "G0300:R0011:Y0000:E0000:W0000");
        // The check must only read: the snapshot taken here is compared after it, for refusals and
        // for the allowed case alike.
        const MapSnapshot before = TakeSnapshot(*m_map, m_world);
        EXPECT_EQ(CheckGrowCity(m_map.get(), m_human, m_village), row.code);
        EXPECT_TRUE(before == TakeSnapshot(*m_map, m_world));
    }
}

// A null map, an empty id and an id of the wrong class all give kCityGrowMaxSize, so callers
// cannot tell them from a village that is fully grown.
TEST_F(CityRulesTest, GrowCityRefusesIdsOfNothingOrOfAnotherClass) {
    NewScenario();
    const CFortification* capital = GetPlayerCapital(m_human, m_map.get());
    ASSERT_NE(capital, nullptr);
    const MapSnapshot before = TakeSnapshot(*m_map, m_world);
    EXPECT_EQ(CheckGrowCity(m_map.get(), m_human, CNorvastID()), kCityGrowMaxSize);
    EXPECT_EQ(CheckGrowCity(m_map.get(), m_human, capital->GetId()), kCityGrowMaxSize);
    EXPECT_EQ(CheckGrowCity(m_map.get(), m_human, m_human), kCityGrowMaxSize);
    // Here the village id takes the player's place, so the target is good and the player is what
    // fails.
    EXPECT_EQ(CheckGrowCity(m_map.get(), m_village, m_village), kCityGrowMaxSize);
    EXPECT_EQ(CheckGrowCity(nullptr, m_human, m_village), kCityGrowMaxSize);
    // An unknown price is an invalid currency, not a zero one; a caller must test IsValid() before
    // using it.
    EXPECT_FALSE(GetGrowCityCost(m_map.get(), m_human, capital->GetId()).IsValid());
    EXPECT_FALSE(GetGrowCityCost(m_map.get(), CNorvastID(), m_village).IsValid());
    EXPECT_FALSE(ApplyGrowCity(m_map.get(), m_human, capital->GetId()));
    EXPECT_TRUE(before == TakeSnapshot(*m_map, m_world));
}

// Halving is done for each part by itself and drops the remainder: 301 gold becomes 150 and 11 red
// becomes 5. Even prices would not show which way it rounds.
TEST_F(CityRulesTest, DiplomatPaysHalfOfEachPartRoundedDown) {
    NewScenario();
    EXPECT_EQ(GetGrowCityCost(m_map.get(), m_human, m_village), CCurrency("G0301:R0011:Y0000:E0000:W0000"));
    ASSERT_TRUE(VisitorPlayerChangeLord(m_human, LLordCategory::L_DIPLOMAT, m_map.get(), kVisitorApply));
    EXPECT_EQ(GetGrowCityCost(m_map.get(), m_human, m_village), CCurrency("G0150:R0005:Y0000:E0000:W0000"));
}

// Fixes the order level, already built, bank, turn, requirement, slot. The free flag lifts only
// the bank and turn checks, as the last two rows show.
TEST_F(CityRulesTest, CapitalBuildCodesComeInTheirOrder) {
    struct Row {
        const char* what;
        const char* building;
        // Given to the player without payment or checks, which lets a row own kCityFighter3
        // without the kCityFighter2 it requires.
        std::vector<const char*> owned;
        int32_t maxUnit;
        bool poor;
        bool builtThisTurn;
        bool free;
        int code;
    };
    // In "requirement before slot" kCityOtherFighter3 fills the slot of kCityFighter3 while
    // kCityFighter2 is also missing, so both refusals apply and the requirement must be reported.
    const Row rows[] = {
        {"level before built", kCityFighter3, {kCityFighter3}, 2, false, false, false, kBuildLevelTooHigh},
        {"built before bank", kCityFighter2, {kCityFighter2}, 5, true, false, false, kBuildAlreadyBuilt},
        {"bank before turn", kCityArcher2, {}, 5, true, true, false, kCityRuleCannotPay},
        {"turn before requirement", kCityFighter3, {}, 5, false, true, false, kBuildBuiltThisTurn},
        {"requirement before slot",
         kCityFighter3,
         {kCityOtherFighter3},
         5,
         false,
         false,
         false,
         kBuildRequiredMissing},
        {"slot", kCityGuild, {kCityOtherGuild}, 5, false, false, false, kBuildConflicting},
        {"allowed", kCityArcher2, {}, 5, false, false, false, kCityRuleAllowed},
        {"free skips bank and turn", kCityArcher2, {}, 5, true, true, true, kCityRuleAllowed},
        {"free still needs the requirement", kCityFighter3, {}, 5, true, true, true, kBuildRequiredMissing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NewScenario();
        // Has to follow NewScenario, which empties the player's buildings.
        SetBuildings(*m_map, m_human, row.owned);
        const int32_t maxUnit = row.maxUnit;
        ChangeScenarioInfo(*m_map, [maxUnit](CScenarioInfoData& data) { data.maxUnit = maxUnit; });
        // 100 gold is too little for either building that is tried with this bank; kCityFighter2,
        // for one, costs 200.
        if (row.poor) SetBank(*m_map, m_human, "G0100:R0000:Y0000:E0000:W0000");
        // Turn 3 is the current turn and blocks a paid building; turn 2 does not.
        const int32_t turn = row.builtThisTurn ? kCitySampleTurn : kCitySampleTurn - 1;
        ASSERT_TRUE(VisitorPlayerChangeBuildingConstruction(m_human, turn, m_map.get(), kVisitorApply));
        const MapSnapshot before = TakeSnapshot(*m_map, m_world);
        EXPECT_EQ(CheckCapitalBuild(m_map.get(), m_human, Id(row.building), row.free), row.code);
        EXPECT_TRUE(before == TakeSnapshot(*m_map, m_world));
    }
}

// Bad input is answered with the code of the first check, kBuildLevelTooHigh. Passing free as true
// keeps bank and turn from being the cause of a refusal.
TEST_F(CityRulesTest, CapitalBuildRefusesIdsOfNothingOrOfAnotherClass) {
    NewScenario();
    const MapSnapshot before = TakeSnapshot(*m_map, m_world);
    EXPECT_EQ(CheckCapitalBuild(m_map.get(), m_human, Id("G000BB0077"), true), kBuildLevelTooHigh);
    EXPECT_EQ(CheckCapitalBuild(m_map.get(), m_human, m_village, true), kBuildLevelTooHigh);
    EXPECT_EQ(CheckCapitalBuild(m_map.get(), CNorvastID(), Id(kCityGuild), true), kBuildLevelTooHigh);
    EXPECT_EQ(CheckCapitalBuild(m_map.get(), m_village, Id(kCityGuild), true), kBuildLevelTooHigh);
    EXPECT_EQ(CheckCapitalBuild(nullptr, m_human, Id(kCityGuild), true), kBuildLevelTooHigh);
    EXPECT_FALSE(ApplyCapitalBuild(m_map.get(), m_village, Id(kCityGuild), true));
    EXPECT_FALSE(CanBuildBuildingOrPrerequisite(m_map.get(), m_human, Id("G000BB0077")));
    EXPECT_TRUE(before == TakeSnapshot(*m_map, m_world));
}

// A paid build takes the price, stamps the current turn and records the building; a free build
// only records it.
TEST_F(CityRulesTest, ApplyCapitalBuildPaysUnlessFreeAndStampsTheTurn) {
    NewScenario();
    ASSERT_TRUE(ApplyCapitalBuild(m_map.get(), m_human, Id(kCityFighter2), false));
    // kCityFighter2 costs 200 gold: 5000 - 200 = 4800.
    EXPECT_EQ(Human()->GetBank(), CCurrency("G4800:R5000:Y0000:E0000:W0000"));
    EXPECT_EQ(Human()->GetConstructionTurn().Get(), kCitySampleTurn);
    EXPECT_TRUE(PlayerHasBuilding(m_map.get(), m_human, Id(kCityFighter2)));
    // A second paid building this turn is refused; a free one is not, and leaves bank and turn alone.
    EXPECT_FALSE(ApplyCapitalBuild(m_map.get(), m_human, Id(kCityFighter3), false));
    // Turn 1 is neither the current turn nor the one set by NewScenario, so a free build that
    // wrongly wrote a stamp would show below.
    ASSERT_TRUE(VisitorPlayerChangeBuildingConstruction(m_human, 1, m_map.get(), kVisitorApply));
    ASSERT_TRUE(ApplyCapitalBuild(m_map.get(), m_human, Id(kCityFighter3), true));
    EXPECT_EQ(Human()->GetBank(), CCurrency("G4800:R5000:Y0000:E0000:W0000"));
    EXPECT_EQ(Human()->GetConstructionTurn().Get(), 1);
    EXPECT_TRUE(PlayerHasBuilding(m_map.get(), m_human, Id(kCityFighter3)));
}

// Separates "not yet" from "never": CheckCapitalBuild judges the building as things stand, while
// CanBuildBuildingOrPrerequisite also says yes when a missing step of the chain can be built
// first.
TEST_F(CityRulesTest, BuildingAlongARequiredChain) {
    NewScenario();
    KyVector<CNorvastID> chain;
    // The chain lists what the building requires, without the building itself.
    CollectRequiredChain(chain, Id(kCityFighter3));
    EXPECT_EQ(chain, KyVector<CNorvastID>{Id(kCityFighter2)});
    EXPECT_TRUE(IsRequiredBuildingMissing(m_map.get(), m_human, Id(kCityFighter3)));

    // Two steps up: the first step can be built now, so the top one is "not yet".
    EXPECT_TRUE(CanBuildBuildingOrPrerequisite(m_map.get(), m_human, Id(kCityFighter3)));
    // The same building that was just called reachable is refused here, because its first step is
    // not owned yet.
    EXPECT_EQ(CheckCapitalBuild(m_map.get(), m_human, Id(kCityFighter3), false), kBuildRequiredMissing);
    ASSERT_TRUE(ApplyCapitalBuild(m_map.get(), m_human, Id(kCityFighter2), false));
    // Moves the stamp back a turn; the build just made set it to 3, and the next paid one would be
    // refused.
    ASSERT_TRUE(
        VisitorPlayerChangeBuildingConstruction(m_human, kCitySampleTurn - 1, m_map.get(), kVisitorApply));
    EXPECT_FALSE(IsRequiredBuildingMissing(m_map.get(), m_human, Id(kCityFighter3)));
    ASSERT_TRUE(ApplyCapitalBuild(m_map.get(), m_human, Id(kCityFighter3), false));
    // kCityFighter3 costs 450 gold: 4800 - 450 = 4350.
    EXPECT_EQ(Human()->GetBank(), CCurrency("G4350:R5000:Y0000:E0000:W0000"));

    // "Never": the first step's slot is taken, or the top is above the scenario's unit level.
    SetBuildings(*m_map, m_human, {kCityOtherFighter2});
    // kCityOtherFighter2 holds the slot of kCityFighter2, so the required step cannot be built and
    // the top cannot be reached through it.
    EXPECT_FALSE(CanBuildBuildingOrPrerequisite(m_map.get(), m_human, Id(kCityFighter3)));
    SetBuildings(*m_map, m_human, {kCityFighter2});
    EXPECT_TRUE(CanBuildBuildingOrPrerequisite(m_map.get(), m_human, Id(kCityFighter3)));
    // The limit is inclusive: with 2, kCityFighter2 still passes and kCityFighter3 does not, even
    // though its requirement is owned.
    ChangeScenarioInfo(*m_map, [](CScenarioInfoData& data) { data.maxUnit = 2; });
    EXPECT_FALSE(CheckBuildingLevel(m_map.get(), Id(kCityFighter3)));
    EXPECT_TRUE(CheckBuildingLevel(m_map.get(), Id(kCityFighter2)));
    EXPECT_FALSE(CanBuildBuildingOrPrerequisite(m_map.get(), m_human, Id(kCityFighter3)));
}

// The list leaves out what is owned, what has its slot taken and what is above the unit limit.
// Here kCityFighter2 is owned and kCityOtherArcher2 blocks kCityArcher2, while kCityFighter3
// appears because its requirement is met.
TEST_F(CityRulesTest, BuildableBuildingsFollowTheLordListAndTheRecord) {
    NewScenario();
    SetBuildings(*m_map, m_human, {kCityFighter2, kCityOtherArcher2});
    KyVector<CNorvastID> list;
    ASSERT_TRUE(CollectBuildableBuildings(m_map.get(), list, m_human));
    EXPECT_EQ(list, (KyVector<CNorvastID>{Id(kCityGuild), Id(kCityHeal), Id(kCityFighter3), Id(kCityMage2),
                                          Id(kCitySpecial2)}));
    // Everything listed can be built free at once.
    for (const CNorvastID& building : list)
        EXPECT_EQ(CheckCapitalBuild(m_map.get(), m_human, building, true), kCityRuleAllowed);
    ChangeScenarioInfo(*m_map, [](CScenarioInfoData& data) { data.maxUnit = 2; });
    // Reuses the filled list: the results must replace the old content, not be added to it. Only
    // kCityFighter3 drops out under the lower limit.
    ASSERT_TRUE(CollectBuildableBuildings(m_map.get(), list, m_human));
    EXPECT_EQ(list, (KyVector<CNorvastID>{Id(kCityGuild), Id(kCityHeal), Id(kCityMage2), Id(kCitySpecial2)}));
    // An id that is no player's makes the call fail and also empties the list, so no stale entries
    // are left for the caller.
    EXPECT_FALSE(CollectBuildableBuildings(m_map.get(), list, m_village));
    EXPECT_TRUE(list.empty());
}

// Two buildings share a chain when they are equal or one requires the other, whichever is passed
// first.
TEST_F(CityRulesTest, SameBuildingChain) {
    struct Row {
        const char* a;
        const char* b;
        bool same;
    };
    // An id of no building counts as the same chain. Sharing a slot does not: kCityFighter3 goes
    // with the kCityFighter2 it requires, not with kCityOtherFighter2 of the same branch and
    // level.
    const Row rows[] = {
        {kCityFighter2, kCityFighter2, true},       {kCityFighter3, kCityFighter2, true},
        {kCityFighter2, kCityFighter3, true},       {"G000BB0077", kCityGuild, true},
        {kCityFighter3, kCityArcher2, false},       {kCityFighter3, kCityOtherFighter2, false},
        {kCityFighter2, kCityOtherFighter2, false}, {kCityGuild, kCityOtherGuild, false},
    };
    NewScenario();
    for (const Row& row : rows)
        EXPECT_EQ(IsSameBuildingChain(Id(row.a), Id(row.b)), row.same) << row.a << " " << row.b;
}

// Allied means another player's object under an alliance. The player's own capital and own id give
// false, as do an empty id and a null map.
TEST_F(CityRulesTest, AlliedWithOwnerOf) {
    NewScenario();
    const CNorvastID heretic = PlayerOfRace(*m_map, LRaceCategory::L_HERETIC);
    const CFortification* hereticCapital = GetPlayerCapital(heretic, m_map.get());
    const CFortification* humanCapital = GetPlayerCapital(m_human, m_map.get());
    ASSERT_TRUE(hereticCapital && humanCapital);
    // The alliance is cleared first, so the result does not depend on the relations the sample
    // starts with.
    ASSERT_TRUE(VisitorDiploAlliance(m_human, heretic, false, 1, false, m_map.get(), kVisitorApply));
    EXPECT_FALSE(IsAlliedWithOwnerOf(m_map.get(), m_human, hereticCapital->GetId()));
    ASSERT_TRUE(VisitorDiploAlliance(m_human, heretic, true, 1, false, m_map.get(), kVisitorApply));
    EXPECT_TRUE(IsAlliedWithOwnerOf(m_map.get(), m_human, hereticCapital->GetId()));
    EXPECT_FALSE(IsAlliedWithOwnerOf(m_map.get(), m_human, humanCapital->GetId()));
    EXPECT_FALSE(IsAlliedWithOwnerOf(m_map.get(), m_human, m_human));
    EXPECT_FALSE(IsAlliedWithOwnerOf(m_map.get(), m_human, CNorvastID()));
    EXPECT_FALSE(IsAlliedWithOwnerOf(nullptr, m_human, hereticCapital->GetId()));
}

// A crystal pays only when both its terrain and its ground suit the player; the two other crystals
// fail one condition apiece, so a missing test of either would show in the totals.
TEST_F(CityRulesTest, IncomeOfCrystalsOnHomeTerrainAndTheCapital) {
    NewScenario();
    // The red crystal on human plain pays; the gold one stands on human mountain, the white one on
    // heretic plain: neither pays.
    struct Place {
        LResourceType resource;
        LGroundCategory ground;
        LTerrainCategory terrain;
    };
    const Place places[] = {{LResourceType::L_RED, LGroundCategory::L_PLAIN, LTerrainCategory::L_HU},
                            {LResourceType::L_GOLD, LGroundCategory::L_MOUNTAIN, LTerrainCategory::L_HU},
                            {LResourceType::L_WHITE, LGroundCategory::L_PLAIN, LTerrainCategory::L_HE}};
    int placed = 0;
    for (auto it = m_map->Begin(), end = m_map->End(); !it->Equals(*end); it->Next()) {
        const auto* crystal = dynamic_cast<const CNorCrystal*>(m_map->FindObject(*it->GetCurrentId()));
        if (!crystal) continue;
        for (const Place& place : places) {
            // Crystals of any other resource match no place and keep the ground they stand on.
            if (!(crystal->GetResource() == place.resource)) continue;
            const KyVector<CKyPoint> cells{crystal->GetPosition()};
            MapPointSet changed;
            // Terrain goes through the ordinary visitor; only the ground below needs the direct
            // setter.
            ASSERT_TRUE(VisitorMapTerrain(place.terrain, cells, &changed, m_map.get(), kVisitorApply));
            // The map visitors keep mountains away from crystals; a damaged scenario may still
            // hold one there.
            CityTestVisitor visitor(m_map.get());
            ASSERT_TRUE(GetNorvastMapForChange(m_map.get())
                            ->SetGround(visitor, place.ground, cells, changed, m_map.get()));
            ++placed;
        }
    }
    // Without the gold or the white crystal the income would come out the same, so the count
    // guards against a sample in which those cases were not set up.
    ASSERT_EQ(placed, 3);
    EXPECT_EQ(GetCapitalIncome(m_map.get(), m_human), CCurrency("G0100:R0000:Y0000:E0000:W0000"));
    // The capital's 100 gold becomes 150 and the red crystal's 20 becomes 30, both raised by half.
    // Pay from the gold crystal would lift gold above 150, and pay from the white one would show
    // in another part.
    EXPECT_EQ(GetPlayerIncome(m_map.get(), m_human), CCurrency("G0150:R0030:Y0000:E0000:W0000"));

    const CCurrency zero("G0000:R0000:Y0000:E0000:W0000");
    const CNorPlayer* neutral = FindPlayerByRace(LRaceCategory::L_NEUTRAL, m_map.get());
    ASSERT_NE(neutral, nullptr);
    // The neutral player exists but earns nothing; an id of no player and a null map likewise give
    // a valid zero, unlike the invalid currency of GetGrowCityCost.
    EXPECT_EQ(GetPlayerIncome(m_map.get(), neutral->GetId()), zero);
    EXPECT_EQ(GetPlayerIncome(m_map.get(), m_village), zero);
    EXPECT_EQ(GetPlayerIncome(nullptr, m_human), zero);
}

// Follows one growth through its effects: size, growth stamp, payment and the wider view, then
// shows that a second growth in the same turn changes nothing.
TEST_F(CityRulesTest, GrowingPaysGrowsAndUnfogsAround) {
    NewScenario();
    const CFortification* capital = GetPlayerCapital(m_human, m_map.get());
    ASSERT_NE(capital, nullptr);
    // The new owner's sub-race is read from the capital, so the village joins the human player
    // with a matching one.
    ASSERT_TRUE(VisitorChangeVillageOwner(m_village, m_human, GetSubRaceIdOf(m_map.get(), capital->GetId()),
                                          m_map.get(), kVisitorApply));
    // A human village of size 2 sees 2 cells around, of size 3 three.
    const CKyPoint last = MapElementLastCell(*Village());
    // Three columns past the village's last cell is out of sight at size 2 and just in sight at
    // size 3.
    CKyPoint far(last.x + 3, last.y);
    // The map is 48 cells wide, so a last column of 45 would give 48, which is off the map; the
    // cell three columns left of the village is used instead.
    if (far.x >= 48) far = CKyPoint(Village()->GetPosition().x - 3, last.y);
    // Fogs the whole map for the player and confirms it at the test cell, so that only the growth
    // can have cleared it.
    ASSERT_TRUE(SetAreaFog(m_map.get(), m_human, true, CKyRect(0, 0, 48, 48), 0));
    ASSERT_TRUE(GetFogAt(m_map.get(), m_human, far));

    ASSERT_TRUE(ApplyGrowCity(m_map.get(), m_human, m_village));
    EXPECT_EQ(Village()->GetSize(), 3);
    EXPECT_EQ(Village()->GetGrowthTurn().Get(), kCitySampleTurn);
    // The full, unhalved price is taken: 5000 - 301 = 4699 gold and 5000 - 11 = 4989 red.
    EXPECT_EQ(Human()->GetBank(), CCurrency("G4699:R4989:Y0000:E0000:W0000"));
    EXPECT_FALSE(GetFogAt(m_map.get(), m_human, far));
    // Once a turn.
    EXPECT_EQ(CheckGrowCity(m_map.get(), m_human, m_village), kCityGrowAlreadyGrown);
    EXPECT_FALSE(ApplyGrowCity(m_map.get(), m_human, m_village));
    EXPECT_EQ(Village()->GetSize(), 3);
}
