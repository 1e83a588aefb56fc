// A new game's set-up on the sample scenario: the starting leader, the lord's starting buildings,
// the potions doubled on the easy difficulty, the difficulty's share of the bank, and the hidden
// name.
#include "GlobalData/CGlobalData.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TBuildingType.h"
#include "GlobalData/TItemTypeList.h"
#include "GlobalData/TLordType.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "Server/ServerGameSetUp.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the set-up steps of a new game one at a time against the human player of a sample scenario
// and checks what each leaves in the map. The game tables are loaded once for the suite and shared
// through s_world, while each test owns its own scenario map. Tests that go through several lords
// or difficulties call SetUp again for each case, so a change made for one case never reaches the
// next. Each case first puts the map into the wanted state with visitors, then calls a single
// set-up function and reads the result back.
class ServerGameSetUpTest : public kytest::WorldSuite {
public:
    static void SetUpTestSuite() {
        kytest::TestWorld& w = NewWorld();
        // The expected numbers below rest on this row: 150 and 50 are the percentages for the easy
        // and the average bank, and 3 is the cap on the leader's upgrades. Change a value here and
        // the tests must change with it.
        w.Set("GVars.dbf", {}, {{"BONUS_E", "150"}, {"BONUS_A", "50"}, {"LDRMAXABIL", "3"}});
        LoadWorld();
    }

protected:
    void SetUp() override {
        // A fatal failure inside a called function only leaves that function, so the macro is
        // needed to stop here as well.
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        m_map = s_world->SampleScenario();
        ASSERT_NE(m_map, nullptr);
        // A second SetUp frees the previous map when m_map is assigned, so this plain pointer and
        // both identifiers are taken anew. Object pointers kept from before that call are no
        // longer valid.
        map = m_map.get();
        human = FindPlayerByRace(LRaceCategory::L_HUMAN, map)->GetId();
        capital = GetPlayerCapital(human, map)->GetId();
    }
    std::vector<CNorvastID> CapitalItems() {
        // The identifiers are copied out, so the caller's list stays as it was when the inventory
        // changes later.
        const KyVector<CNorvastID>& items = GetFortification(map, capital)->GetInventory().GetItems();
        return std::vector<CNorvastID>(items.begin(), items.end());
    }
    std::vector<CNorvastID> Buildings() {
        std::vector<CNorvastID> out;
        const CPlayerBuildings* buildings = GetPlayerBuildings(map, human);
        for (auto it = buildings->Begin(); it != buildings->End(); ++it)
            out.push_back(*it);
        return out;
    }

    std::unique_ptr<CNorvastScenarioMap> m_map;
    CNorvastScenarioMap* map = nullptr;
    CNorvastID human, capital;
};

// The capital's lone leader becomes the lord's kind of leader at the level, keeping his name, with
// min(LDRMAXABIL, level) - 1 upgrades; a capital stack of more units keeps its leader.
TEST_F(ServerGameSetUpTest, TheStartingLeader) {
    // Kept as an identifier and not as a pointer, because the loop replaces the map. This relies
    // on the sample scenario giving the stack the same identifier each time it is made.
    const CNorvastID stack = GetFortification(map, capital)->GetVisitingStack();
    ASSERT_NE(GetStack(map, stack), nullptr);
    const struct {
        LLordCategory lord;
        LLeaderCategory leader;
    } cases[] = {{LLordCategory::L_WARRIOR, LLeaderCategory::L_FIGHTER},
                 {LLordCategory::L_DIPLOMAT, LLeaderCategory::L_EXPLORER},
                 {LLordCategory::L_MAGE, LLeaderCategory::L_MAGE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.lord.GetValue()));
        ASSERT_NO_FATAL_FAILURE(SetUp());
        ASSERT_TRUE(VisitorPlayerChangeLord(human, c.lord, map, kVisitorApply));
        const CNorvastID oldLeader = GetStack(map, stack)->GetLeader();
        std::vector<CNorvastID> others;
        // Identifiers that lead to no unit are passed over. The others are gathered first and
        // removed in a later loop, so the group is not changed while it is walked.
        for (const CNorvastID& unit : GetStack(map, stack)->GetGroup().GetUnits())
            if (GetUnit(map, unit) && unit != oldLeader) others.push_back(unit);
        // Without a second unit the first call below would not exercise the case that leaves the
        // leader alone.
        ASSERT_FALSE(others.empty());
        // With more units than the leader, nothing changes.
        GiveStartingLeader(map, human, 4);
        ASSERT_EQ(GetStack(map, stack)->GetLeader(), oldLeader);
        for (const CNorvastID& unit : others)
            ASSERT_TRUE(VisitorRmvUnitFromGroup(unit, stack, false, false, map, kVisitorApply));
        // Copied into a string because the next call replaces this unit.
        const std::string name = GetUnit(map, oldLeader)->GetName();
        GiveStartingLeader(map, human, 4);
        const CNorStack* after = GetStack(map, stack);
        const CNorUnit* leader = GetUnit(map, after->GetLeader());
        ASSERT_NE(leader, nullptr);
        // The leader is a new unit under a new identifier, not the old one with another type.
        EXPECT_NE(after->GetLeader(), oldLeader);
        const IUsLeader* kind = CastToIUsLeader(static_cast<const IUsUnit*>(leader->GetType()));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->GetCategory(), c.leader);
        EXPECT_EQ(std::string(leader->GetName()), name);
        // Level 4 with a cap of 3 gives min(3, 4) - 1 = 2.
        EXPECT_EQ(after->GetUpgradeCount(), 2);
    }
}

// The capital's buildings go; a mage lord gets his first magic building, a diplomat his first guild,
// a warrior nothing.
TEST_F(ServerGameSetUpTest, TheStartingBuildings) {
    const struct {
        LLordCategory lord;
        bool gets;
        LBuildingCategory category;
    } cases[] = {{LLordCategory::L_WARRIOR, false, LBuildingCategory::L_MAGIC},
                 {LLordCategory::L_MAGE, true, LBuildingCategory::L_MAGIC},
                 {LLordCategory::L_DIPLOMAT, true, LBuildingCategory::L_GUILD}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.lord.GetValue()));
        ASSERT_NO_FATAL_FAILURE(SetUp());
        ASSERT_TRUE(VisitorPlayerChangeLord(human, c.lord, map, kVisitorApply));
        // The capital must own something beforehand, or the warrior's empty list would prove
        // nothing.
        ASSERT_FALSE(Buildings().empty());
        GiveStartingBuildings(map, human);
        const std::vector<CNorvastID> now = Buildings();
        // A size of 1 also shows that the earlier buildings went, since the new one stands alone.
        ASSERT_EQ(now.size(), c.gets ? 1u : 0u);
        if (!c.gets) continue;
        const auto* building =
            dynamic_cast<const TBuildingType*>(GlobalDataGet()->GetBuildings()->Find(now[0]));
        ASSERT_NE(building, nullptr);
        EXPECT_EQ(building->GetCategory(), c.category);
        // The category alone is not enough: the building must also be one that this lord may
        // build.
        EXPECT_TRUE(GetPlayer(map, human)->GetLordType()->CanBuild(now[0]));
    }
}

// On L_EASY a capital's healing potion gets a twin; other items and other difficulties, nothing.
TEST_F(ServerGameSetUpTest, ThePotionBonus) {
    CNorvastID potion;
    // The first healing potion type found will do, as the test only compares counts of that type.
    for (const auto& entry : *GlobalDataGet()->GetItemTypes()) {
        const IItem* item = entry.second;
        if (item && item->GetCategory() == LItemCategory::L_POTION_HEAL) {
            potion = entry.first;
            break;
        }
    }
    ASSERT_FALSE(potion.IsEmpty());
    for (const LDifficultyLevel& difficulty : {LDifficultyLevel::L_EASY, LDifficultyLevel::L_AVERAGE}) {
        SCOPED_TRACE(int(difficulty.GetValue()));
        ASSERT_NO_FATAL_FAILURE(SetUp());
        ASSERT_TRUE(VisitorInfoDifficulty(difficulty, map, kVisitorApply));
        // With potionsOnly false the condition holds for each item, so the same loop gives the
        // total; with true it counts only items of the chosen type.
        const auto count = [&](bool potionsOnly) {
            size_t n = 0;
            for (const CNorvastID& id : CapitalItems()) {
                const CNorvastID type = static_cast<const CNorItem*>(map->FindObject(id))->GetItemType();
                n += !potionsOnly || type == potion ? 1 : 0;
            }
            return n;
        };
        // Puts at least one such potion in the capital; with none, twice zero would equal zero and
        // the easy case would pass without any bonus.
        ASSERT_TRUE(VisitorCreateItem(capital, potion, map, kVisitorApply));
        const size_t healing = count(true);
        const size_t all = count(false);
        GivePotionBonus(map, human);
        const bool easy = difficulty == LDifficultyLevel::L_EASY;
        EXPECT_EQ(count(true), easy ? 2 * healing : healing);
        // The total is compared only where no bonus is due; on easy it has to grow.
        if (!easy) {
            EXPECT_EQ(count(false), all);
        }
    }
}

// The bank scaled by the difficulty's share: 150 percent of 100 gold is 150, 50 percent is 50.
TEST_F(ServerGameSetUpTest, TheStartingResources) {
    // The starting gold is 100, so the expected gold is also the percentage, and the checks below
    // use it as such.
    for (const auto& [difficulty, gold] :
         {std::pair{LDifficultyLevel::L_EASY, 150}, std::pair{LDifficultyLevel::L_AVERAGE, 50}}) {
        SCOPED_TRACE(gold);
        ASSERT_NO_FATAL_FAILURE(SetUp());
        ASSERT_TRUE(VisitorInfoDifficulty(difficulty, map, kVisitorApply));
        ASSERT_TRUE(
            VisitorChangePlayerBank(human, CCurrency("G0100:R0010:Y0000:E0000:W0003"), map, kVisitorApply));
        GiveStartingResources(map, human);
        const CCurrency bank = GetPlayer(map, human)->GetBank();
        EXPECT_EQ(bank.Get(CCurrency::kGold), gold);
        EXPECT_EQ(bank.Get(CCurrency::kRed), gold / 10);
        // Whole-number division drops the fraction: 3 * 150 / 100 is 4 and 3 * 50 / 100 is 1.
        EXPECT_EQ(bank.Get(CCurrency::kWhite), 3 * gold / 100);
    }
}

TEST(ServerHiddenNameTest, MatchesInAnyCaseAndNothingElse) {
    EXPECT_TRUE(IsHiddenPlayerName("quillfen"));
    EXPECT_TRUE(IsHiddenPlayerName("QuillFEN"));
    // Near misses on purpose: one letter short, a trailing space, an empty name, an unrelated name
    // and a changed last letter. They show that the whole name is compared, not its beginning.
    for (const char* other : {"quillfe", "quillfen ", "", "Ayla", "quillfex"})
        EXPECT_FALSE(IsHiddenPlayerName(other)) << other;
}

} // namespace
