// A story played on the sample scenario through the game's visitors, one step at a time: after each
// step the map's added, changed and erased sets hold exactly the objects the step touched, and the
// objects stand as the step leaves them. Then the cost view of a sample stack under the route search.
#include "GlobalData/CGlobalData.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyList.h"
#include "Rules/CPathSearch.h"
#include "Rules/PathNodePool.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPathFinder.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackTemplateVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/VillageVisitors.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace story {

using kytest::TestWorld;
using Texts = std::set<std::string>;

CNorvastID StoryGid(const char* text) {
    return CNorvastID::FromString(text);
}

std::string StoryText(const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    return id.ToString(text);
}

// The texts of the identifiers, sorted, each once.
template <class Ids>
Texts SetTexts(const Ids& ids) {
    Texts texts;
    for (const CNorvastID& id : ids)
        texts.insert(StoryText(id));
    return texts;
}

std::string Joined(const Texts& texts) {
    std::string all;
    for (const std::string& text : texts)
        all += (all.empty() ? "" : " ") + text;
    return "{" + all + "}";
}

// The three change sets a step should leave.
struct Changes {
    std::vector<CNorvastID> added;
    std::vector<CNorvastID> changed;
    std::vector<CNorvastID> erased;
};

void ExpectChanges(const CNorvastScenarioMap& map, const Changes& expected, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(Joined(SetTexts(map.GetAddedSet())), Joined(SetTexts(expected.added))) << "added";
    EXPECT_EQ(Joined(SetTexts(map.GetChangedSet())), Joined(SetTexts(expected.changed))) << "changed";
    EXPECT_EQ(Joined(SetTexts(map.GetErasedSet())), Joined(SetTexts(expected.erased))) << "erased";
}

// The sample objects the story uses, found by what they are.
struct StoryIds {
    CNorvastID scenario, human, heretic, neutral, humanRace, neutralRace;
    CNorvastID capital;     // the human capital, its guardian and archer, with the human stack inside
    CNorvastID kelsewatch;  // the human town at (10, 20)
    CNorvastID riotingTown; // a town in riot with a stack of its owner inside
    CNorvastID humanStack, humanSoldier;
    CNorvastID hereticStack;
    CNorvastID grid, plan, effects, charges, destroyed, summary;
};

CNorvastID FortAt(CNorvastScenarioMap& map, const CKyPoint& cell) {
    for (iterator_omap it(&map, kIdTypeFortification); !it.IsEnd(); it.Next())
        if (const CFortification* fort = GetFortification(&map, *it.GetId());
            fort && fort->GetPosition() == cell)
            return fort->GetId();
    return CNorvastID();
}

CNorvastID StackOf(CNorvastScenarioMap& map, const CNorvastID& owner, bool inside) {
    for (iterator_omap it(&map, kIdTypeStack); !it.IsEnd(); it.Next())
        if (const CNorStack* stack = GetStack(&map, *it.GetId());
            stack && stack->GetOwner() == owner && stack->IsInside() == inside)
            return stack->GetId();
    return CNorvastID();
}

CNorvastID UnitOfTypeIn(CNorvastScenarioMap& map, const CNorvastID& holder, const char* type) {
    const CNorUnitGroup* group = GetUnitGroupOf(&map, holder);
    if (!group) return CNorvastID();
    for (const CNorvastID& unit : group->GetUnits())
        if (const CNorUnit* object = GetUnit(&map, unit); object && object->GetTypeId() == StoryGid(type))
            return unit;
    return CNorvastID();
}

bool FindStoryIds(CNorvastScenarioMap& map, StoryIds& ids) {
    ids.scenario = map.GetId();
    ids.human = CSampleScenarioBuilder::PlayerId(ids.scenario, 1);
    ids.heretic = CSampleScenarioBuilder::PlayerId(ids.scenario, 2);
    ids.neutral = CSampleScenarioBuilder::PlayerId(ids.scenario, 3);
    ids.humanRace = CNorvastID::FromParts(kIdCategoryScenario, ids.scenario.GetNumber(), kIdTypeSubRace, 1);
    ids.neutralRace = CNorvastID::FromParts(kIdCategoryScenario, ids.scenario.GetNumber(), kIdTypeSubRace, 3);
    ids.capital = FortAt(map, CKyPoint(2, 12));
    ids.kelsewatch = FortAt(map, CKyPoint(10, 20));
    for (iterator_omap it(&map, kIdTypeFortification); !it.IsEnd() && ids.riotingTown.IsEmpty(); it.Next())
        if (const CFortification* fort = GetFortification(&map, *it.GetId());
            fort && IsVillageInRiot(fort) && !fort->GetVisitingStack().IsEmpty())
            ids.riotingTown = fort->GetId();
    ids.humanStack = StackOf(map, ids.human, true);
    ids.hereticStack = StackOf(map, ids.heretic, false);
    ids.humanSoldier = UnitOfTypeIn(map, ids.humanStack, "G000UU0020");
    ids.grid = GetNorvastMapId(ids.scenario);
    ids.plan = GetNorvastPlanId(ids.scenario);
    ids.effects = GetSpellEffectsId(ids.scenario);
    ids.destroyed = GetStackDestroyedId(ids.scenario);
    const CFortification* capital = GetFortification(&map, ids.capital);
    return capital && capital->GetVisitingStack() == ids.humanStack && !ids.kelsewatch.IsEmpty() &&
           !ids.riotingTown.IsEmpty() && !ids.hereticStack.IsEmpty() && !ids.humanSoldier.IsEmpty();
}

// The sample built, saved and loaded once for the suite; each test plays on its own load.
class SampleStoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_world = new TestWorld;
        s_dir = new kytest::TempDir;
        const GlobalLoadResult result = s_world->LoadAll();
        if (result.code != 0) {
            s_setUpError = result.message.c_str();
            return;
        }
        std::string error;
        std::unique_ptr<CNorvastScenarioMap> built = CSampleScenarioBuilder().Build(error);
        if (!built || !WriteScenarioFile(*built, *s_dir / "sample.sg", error))
            s_setUpError = "the sample: " + error;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
        delete s_world;
        s_world = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_setUpError.empty()) << s_setUpError;
        m_map = std::make_unique<CNorvastScenarioMap>(CSampleScenarioBuilder::SampleScenarioId());
        std::string error;
        ASSERT_TRUE(LoadScenarioFile(*m_map, *s_dir / "sample.sg", error)) << error;
        ASSERT_TRUE(FindStoryIds(*m_map, m_ids));
        m_map->ResetChanges();
    }

    // The stack standing on the cell.
    CNorvastID StackOn(const CKyPoint& cell) {
        for (iterator_omap it(m_map.get(), kIdTypeStack); !it.IsEnd(); it.Next())
            if (const CNorStack* stack = GetStack(m_map.get(), *it.GetId());
                stack && stack->GetPosition() == cell && !stack->IsInside())
                return stack->GetId();
        return CNorvastID();
    }
    // The map block holding the cell.
    CNorvastID BlockOf(const CKyPoint& cell) const {
        return CNorvastMapBlock::BlockIdOf(m_ids.scenario.GetNumber(), cell);
    }
    // The cells next to the fortification a new stack may stand on, row by row.
    std::vector<CKyPoint> FreeCellsAround(const CNorvastID& fortification) {
        const CFortification* fort = GetFortification(m_map.get(), fortification);
        std::vector<CKyPoint> cells;
        if (!fort) return cells;
        const CKyPoint at = fort->GetPosition(), size = fort->GetSize();
        for (int32_t y = at.y - 1; y <= at.y + size.y; ++y)
            for (int32_t x = at.x - 1; x <= at.x + size.x; ++x)
                if (VisitorCreateStack(story::StoryGid("G000UU0011"), CKyPoint(x, y), 1, m_map.get(),
                                       kVisitorCheck))
                    cells.push_back(CKyPoint(x, y));
        return cells;
    }
    // The next identifier the map will give to an object of the type.
    CNorvastID Next(int type) const { return m_map->GetNextId(type); }

    static TestWorld* s_world;
    static kytest::TempDir* s_dir;
    static std::string s_setUpError;
    std::unique_ptr<CNorvastScenarioMap> m_map;
    StoryIds m_ids;
};

TestWorld* SampleStoryTest::s_world = nullptr;
kytest::TempDir* SampleStoryTest::s_dir = nullptr;
std::string SampleStoryTest::s_setUpError;

} // namespace story
} // namespace

using story::SampleStoryTest;

TEST_F(SampleStoryTest, AStackIsMadeMovedAndTakenInAndOutOfACity) {
    CNorvastScenarioMap& map = *m_map;
    const story::StoryIds& s = m_ids;
    // The free cells round Kelsewatch, where the story's stack is made, moved and comes out again.
    const std::vector<CKyPoint> around = FreeCellsAround(s.kelsewatch);
    ASSERT_GE(around.size(), 2u);
    const CKyPoint beside = around[0], further = around[1];

    // Created beside Kelsewatch: a neutral stack, its leader, the plan.
    const CNorvastID stack = Next(kIdTypeStack);
    const CNorvastID leader = Next(kIdTypeUnit);
    ASSERT_TRUE(VisitorCreateStack(story::StoryGid("G000UU0011"), beside, 1, &map, kVisitorApply));
    story::ExpectChanges(map, {{stack, leader}, {s.plan}, {}}, "create");
    ASSERT_EQ(StackOn(beside), stack);
    EXPECT_EQ(GetStack(&map, stack)->GetOwner(), s.neutral);
    EXPECT_EQ(GetStack(&map, stack)->GetLeader(), leader);

    map.ResetChanges();
    ASSERT_TRUE(VisitorChangeStackOwner(stack, s.human, s.humanRace, &map, kVisitorApply));
    story::ExpectChanges(map, {{}, {stack}, {}}, "owner");
    EXPECT_EQ(GetStack(&map, stack)->GetOwner(), s.human);
    EXPECT_EQ(GetStack(&map, stack)->GetSubRace(), s.humanRace);

    map.ResetChanges();
    ASSERT_TRUE(VisitorMoveStack(stack, further, &map, kVisitorApply));
    story::ExpectChanges(map, {{}, {stack, s.plan}, {}}, "move");
    EXPECT_EQ(StackOn(further), stack);
    EXPECT_TRUE(StackOn(beside).IsEmpty());

    map.ResetChanges();
    ASSERT_TRUE(VisitorEnterFortification(stack, s.kelsewatch, &map, kVisitorApply));
    story::ExpectChanges(map, {{}, {stack, s.kelsewatch, s.plan}, {}}, "enter");
    EXPECT_EQ(GetStack(&map, stack)->GetInside(), s.kelsewatch);
    EXPECT_EQ(GetFortification(&map, s.kelsewatch)->GetVisitingStack(), stack);

    map.ResetChanges();
    ASSERT_TRUE(VisitorExitFortification(stack, beside, &map, kVisitorApply));
    story::ExpectChanges(map, {{}, {stack, s.kelsewatch, s.plan}, {}}, "exit");
    EXPECT_FALSE(GetStack(&map, stack)->IsInside());
    EXPECT_TRUE(GetFortification(&map, s.kelsewatch)->GetVisitingStack().IsEmpty());
    EXPECT_EQ(StackOn(beside), stack);

    // An item for the new stack, equipped and taken off again.
    map.ResetChanges();
    const CNorvastID banner = Next(kIdTypeItem);
    ASSERT_TRUE(VisitorCreateItem(stack, story::StoryGid("G000IG0005"), &map, kVisitorApply));
    story::ExpectChanges(map, {{banner}, {stack}, {}}, "create item");
    int32_t slot = 0;
    while (slot < CNorStack::kSlotCount && !VisitorEquipItem(stack, banner, slot, &map, kVisitorCheck))
        ++slot;
    ASSERT_LT(slot, CNorStack::kSlotCount);
    map.ResetChanges();
    ASSERT_TRUE(VisitorEquipItem(stack, banner, slot, &map, kVisitorApply));
    story::ExpectChanges(map, {{}, {stack, leader}, {}}, "equip");
    EXPECT_EQ(GetStack(&map, stack)->GetEquippedItem(slot), banner);

    map.ResetChanges();
    ASSERT_TRUE(VisitorUnEquipItem(stack, slot, &map, kVisitorApply));
    story::ExpectChanges(map, {{}, {stack, leader}, {}}, "unequip");
    EXPECT_TRUE(GetStack(&map, stack)->GetEquippedItem(slot).IsEmpty());
    EXPECT_EQ(GetStack(&map, stack)->GetInventory().GetItems(), KyVector<CNorvastID>{banner});
}

TEST_F(SampleStoryTest, UnitsSwapUpgradeAndTransform) {
    CNorvastScenarioMap& map = *m_map;
    const story::StoryIds& s = m_ids;
    const CNorUnitGroup* stackGroup = GetUnitGroupOf(&map, s.humanStack);
    const CNorUnitGroup* garrison = GetUnitGroupOf(&map, s.capital);
    const int32_t soldierPlace = stackGroup->GetUnitPosition(s.humanSoldier);
    const CNorvastID archer = story::UnitOfTypeIn(map, s.capital, "G000UU0023");
    ASSERT_FALSE(archer.IsEmpty());
    const int32_t archerPlace = garrison->GetUnitPosition(archer);

    ASSERT_TRUE(
        VisitorSwapUnitPosition(soldierPlace, s.humanStack, archerPlace, s.capital, &map, kVisitorApply));
    story::ExpectChanges(map, {{}, {s.humanStack, s.capital, s.humanSoldier, archer}, {}}, "swap");
    EXPECT_EQ(GetUnitGroupOf(&map, s.humanStack)->GetUnitIdByPosition(soldierPlace), archer);
    EXPECT_EQ(GetUnitGroupOf(&map, s.capital)->GetUnitIdByPosition(archerPlace), s.humanSoldier);

    // The soldier, in the garrison now, becomes the next of its line.
    map.ResetChanges();
    ASSERT_TRUE(
        VisitorUpgradeUnit(s.humanSoldier, story::StoryGid("G000UU0021"), s.capital, &map, kVisitorApply));
    story::ExpectChanges(map, {{}, {s.capital, s.humanSoldier}, {}}, "upgrade");
    EXPECT_EQ(GetUnit(&map, s.humanSoldier)->GetTypeId(), story::StoryGid("G000UU0021"));

    map.ResetChanges();
    ASSERT_TRUE(
        VisitorTransformUnit(s.humanSoldier, story::StoryGid("G000UU0061"), false, &map, kVisitorApply));
    story::ExpectChanges(map, {{}, {s.humanSoldier}, {}}, "transform");
    EXPECT_TRUE(GetUnit(&map, s.humanSoldier)->IsTransformed());
    EXPECT_EQ(GetUnit(&map, s.humanSoldier)->GetTypeId(), story::StoryGid("G000UU0061"));
    EXPECT_EQ(GetUnit(&map, s.humanSoldier)->GetTypeBeforeTransform(), story::StoryGid("G000UU0021"));

    map.ResetChanges();
    ASSERT_TRUE(VisitorUndoTransformUnit(s.humanSoldier, &map, kVisitorApply));
    story::ExpectChanges(map, {{}, {s.humanSoldier}, {}}, "undo transform");
    EXPECT_FALSE(GetUnit(&map, s.humanSoldier)->IsTransformed());
    EXPECT_EQ(GetUnit(&map, s.humanSoldier)->GetTypeId(), story::StoryGid("G000UU0021"));
}

TEST_F(SampleStoryTest, AVillageIsCaptured) {
    CNorvastScenarioMap& map = *m_map;
    const story::StoryIds& s = m_ids;
    // The rioting heretic town with a heretic stack inside falls to the human player.
    const CNorvastID town = s.riotingTown;
    const CNorvastID visitor = GetFortification(&map, town)->GetVisitingStack();
    const CKyPoint cell = GetFortification(&map, town)->GetPosition();
    ASSERT_EQ(GetStack(&map, visitor)->GetOwner(), s.heretic);

    ASSERT_TRUE(VisitorChangeVillageOwner(town, s.human, s.humanRace, &map, kVisitorApply));
    // The town's cells, its land now, and their blocks.
    std::vector<CNorvastID> captured = {town, visitor, s.grid};
    const CKyPoint size = GetFortification(&map, town)->GetSize();
    ASSERT_EQ(size, CKyPoint(4, 4)) << size.x << "x" << size.y;
    for (int32_t y = cell.y; y < cell.y + size.y; ++y)
        for (int32_t x = cell.x; x < cell.x + size.x; ++x)
            captured.push_back(BlockOf(CKyPoint(x, y)));
    story::ExpectChanges(map, {{}, captured, {}}, "capture");
    EXPECT_EQ(GetFortification(&map, town)->GetOwner(), s.human);
    EXPECT_EQ(GetStack(&map, visitor)->GetOwner(), s.human);
    EXPECT_EQ(GetStack(&map, visitor)->GetSubRace(), s.humanRace);
    EXPECT_FALSE(IsVillageInRiot(GetFortification(&map, town)));
    for (const CKyPoint& at : {cell, CKyPoint(cell.x + size.x - 1, cell.y + size.y - 1)}) {
        LTerrainCategory terrain;
        ASSERT_TRUE(GetNorvastMap(&map)->GetTerrain(terrain, at, &map));
        EXPECT_EQ(terrain, LTerrainCategory::L_HU) << at.x << ":" << at.y;
    }
}

TEST_F(SampleStoryTest, StacksAreKilledOutsideAndInsideACity) {
    CNorvastScenarioMap& map = *m_map;
    const story::StoryIds& s = m_ids;

    // Outside: the heretic stack falls to the human player where it stands.
    const CNorStack* heretic = GetStack(&map, s.hereticStack);
    const CKyPoint cell = heretic->GetPosition();
    const KyVector<CNorvastID> items = heretic->GetInventory().GetItems();
    KyVector<CNorvastID> units;
    heretic->GetGroup().AppendUnitIds(units);
    const CNorvastID leader = heretic->GetLeader();
    ASSERT_FALSE(items.empty());
    ASSERT_NE(GetSpellEffects(&map)->FindSpellEffect(leader, story::StoryGid("G000IG000b")),
              GetSpellEffects(&map)->GetEntries().end());
    const CNorvastID tomb = Next(kIdTypeTomb);
    const CNorvastID bag = Next(kIdTypeBag);

    ASSERT_TRUE(VisitorKillStack(s.hereticStack, CNorvastID(), s.human, 5, 1, 1, &map, kVisitorApply));
    std::vector<CNorvastID> erased(units.begin(), units.end());
    erased.push_back(s.hereticStack);
    story::ExpectChanges(map, {{tomb, bag}, {bag, s.grid, s.plan, s.effects}, erased}, "kill outside");
    EXPECT_EQ(GetStack(&map, s.hereticStack), nullptr);
    ASSERT_NE(FindTombAt(&map, cell), nullptr);
    ASSERT_EQ(FindTombAt(&map, cell)->GetEntries().size(), 1u);
    EXPECT_EQ(FindTombAt(&map, cell)->GetEntries()[0].stackOwner, s.heretic);
    EXPECT_EQ(FindTombAt(&map, cell)->GetEntries()[0].killer, s.human);
    ASSERT_NE(GetBag(&map, bag), nullptr);
    EXPECT_EQ(GetBag(&map, bag)->GetPosition(), cell);
    EXPECT_EQ(GetBag(&map, bag)->GetInventory().GetItems(), items);
    for (const CNorvastID& item : items)
        EXPECT_NE(GetItem(&map, item), nullptr);
    for (const CNorvastID& unit : units)
        EXPECT_EQ(GetUnit(&map, unit), nullptr);
    for (const auto& entry : GetSpellEffects(&map)->GetEntries())
        EXPECT_EQ(std::find(units.begin(), units.end(), entry.unit), units.end());

    map.ResetChanges();
    ASSERT_TRUE(VisitorCreateStackDestroyed(s.hereticStack, s.human, CNorvastID(), &map, kVisitorApply));
    story::ExpectChanges(map, {{}, {s.destroyed}, {}}, "recorded");
    EXPECT_NE(GetStackDestroyed(&map)->FindDestroyedStack(s.hereticStack),
              GetStackDestroyed(&map)->GetEntries().end());

    // Inside: the human stack dies in its capital, which takes its items; no bag, no tomb.
    map.ResetChanges();
    const CNorStack* human = GetStack(&map, s.humanStack);
    const KyVector<CNorvastID> humanItems = human->GetInventory().GetItems();
    KyVector<CNorvastID> humanUnits;
    human->GetGroup().AppendUnitIds(humanUnits);
    KyVector<CNorvastID> capitalItems = GetFortification(&map, s.capital)->GetInventory().GetItems();
    // A tomb is asked for, but a city takes none.
    ASSERT_TRUE(VisitorKillStack(s.humanStack, CNorvastID(), s.heretic, 5, 1, 1, &map, kVisitorApply));
    std::vector<CNorvastID> humanErased(humanUnits.begin(), humanUnits.end());
    humanErased.push_back(s.humanStack);
    story::ExpectChanges(map, {{}, {s.grid, s.plan, s.effects, s.capital}, humanErased}, "kill inside");
    EXPECT_TRUE(GetFortification(&map, s.capital)->GetVisitingStack().IsEmpty());
    capitalItems.insert(capitalItems.end(), humanItems.begin(), humanItems.end());
    EXPECT_EQ(GetFortification(&map, s.capital)->GetInventory().GetItems(), capitalItems);
}

TEST_F(SampleStoryTest, TheCostViewOfASampleStackLeadsARouteAroundAStackAndMountains) {
    CNorvastScenarioMap& map = *m_map;
    const story::StoryIds& s = m_ids;
    PathNodePool();

    // The heretic stack stands north of the heretic mountains (36..40 x 36..40); a human stack
    // waits on the cell straight in front of it.
    const CKyPoint start(38, 33), enemyCell(38, 34), goal(38, 43);
    ASSERT_TRUE(VisitorMoveStack(s.hereticStack, start, &map, kVisitorApply));
    ASSERT_TRUE(VisitorCreateStack(story::StoryGid("G000UU0011"), enemyCell, 1, &map, kVisitorApply));
    const CNorvastID enemy = StackOn(enemyCell);
    ASSERT_TRUE(VisitorChangeStackOwner(enemy, s.human, s.humanRace, &map, kVisitorApply));
    const CNorvastMap* grid = GetNorvastMap(&map);
    const auto isMountain = [&](const CKyPoint& cell) {
        LGroundCategory ground;
        return grid->GetGround(ground, cell, &map) && ground == LGroundCategory::L_MOUNTAIN;
    };
    ASSERT_TRUE(isMountain(CKyPoint(38, 38)));

    CNorPathFinder view(&map, s.hereticStack, nullptr, nullptr, true);
    ASSERT_TRUE(view.IsUsable());
    EXPECT_EQ(view.GetMoveCost(enemyCell), 0);
    EXPECT_EQ(view.GetMoveCost(CKyPoint(38, 38)), 0);
    CPathSearch search;
    KyList<CRoutePoint> route;
    ASSERT_TRUE(search.FindPath(route, view, start, goal, true, true, false));
    ASSERT_GE(route.size(), 2u);
    EXPECT_EQ(route.front().cell, start);
    EXPECT_EQ(route.back().cell, goal);
    CKyPoint previous = start;
    int32_t cost = 0;
    for (const CRoutePoint& point : route) {
        const std::string at = std::to_string(point.cell.x) + ":" + std::to_string(point.cell.y);
        EXPECT_LE(std::abs(point.cell.x - previous.x), 1) << at;
        EXPECT_LE(std::abs(point.cell.y - previous.y), 1) << at;
        EXPECT_FALSE(isMountain(point.cell)) << at;
        EXPECT_NE(point.cell, enemyCell) << at;
        cost += view.GetMoveCost(point.cell);
        EXPECT_EQ(point.cost, cost) << at;
        previous = point.cell;
    }

    // A view keeps its first answer: a stack placed on a cell it has priced does not change it,
    // while a new view sees the stack.
    const CKyPoint asked(34, 30);
    const int32_t first = view.GetMoveCost(asked);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(VisitorCreateStack(story::StoryGid("G000UU0011"), asked, 1, &map, kVisitorApply));
    EXPECT_EQ(view.GetMoveCost(asked), first);
    EXPECT_EQ(CNorPathFinder(&map, s.hereticStack, nullptr, nullptr, true).GetMoveCost(asked), 0);

    // A stack without a leader, as a file or a message may bring one: 0 everywhere, no route.
    ASSERT_TRUE(GetStackForChange(&map, s.hereticStack)->SetLeader(&map, CNorvastID()));
    CNorPathFinder leaderless(&map, s.hereticStack, nullptr, nullptr, false);
    EXPECT_FALSE(leaderless.IsUsable());
    const int32_t side = grid->GetSide();
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            ASSERT_EQ(leaderless.GetMoveCost(CKyPoint(x, y)), 0) << x << ":" << y;
    EXPECT_FALSE(search.FindPath(route, leaderless, start, goal, true, true, false));
    EXPECT_TRUE(route.empty());
}
