// The sample story (CSampleStory) played on the sample scenario through the game's visitors, one
// step at a time: after each step the map's added, changed and erased sets hold exactly the objects
// the step touched, and the objects stand as the step leaves them. Then the cost view of a sample stack under
// the route search.
#include "GlobalData/CGlobalData.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyList.h"
#include "Rules/CPathSearch.h"
#include "Rules/PathNodePool.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/CSampleStory.h"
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
#include "SampleFileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace story {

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

using StoryIds = CSampleStory::Ids;

// The sample built and saved once for the suite; each test plays on its own load.
class SampleStoryTest : public SampleFileFixture {
protected:
    void SetUp() override {
        SampleFileFixture::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        m_map = LoadSample(error);
        ASSERT_TRUE(m_map) << error;
        ASSERT_TRUE(CSampleStory::FindIds(*m_map, m_ids));
        m_map->ResetChanges();
    }

    // The stack standing on the cell.
    CNorvastID StackOn(const CKyPoint& cell) { return CSampleStory::StackOn(*m_map, cell); }
    // The map block holding the cell.
    CNorvastID BlockOf(const CKyPoint& cell) const {
        return CNorvastMapBlock::BlockIdOf(m_ids.scenario.GetNumber(), cell);
    }
    // The next identifier the map will give to an object of the type.
    CNorvastID Next(int type) const { return m_map->GetNextId(type); }

    std::unique_ptr<CNorvastScenarioMap> m_map;
    StoryIds m_ids;
};

} // namespace story
} // namespace

using story::SampleStoryTest;

// Each step of the sample story, in the order the story plays them on one map: what the map holds
// before it, the exact change sets it leaves and the objects as it leaves them.
TEST_F(SampleStoryTest, TheStoryChangesExactlyWhatEachStepTouches) {
    CNorvastScenarioMap& map = *m_map;
    const story::StoryIds& s = m_ids;
    CSampleStory played(map);
    ASSERT_TRUE(played.IsReady());
    const CSampleStory::Record& r = played.GetRecord();

    struct Check {
        const char* name;
        std::function<void()> before;            // asserted before the step runs
        std::function<story::Changes()> changes; // the exact sets it leaves
        std::function<void()> after;             // the objects as it leaves them
    };
    const auto none = [] {};
    const std::vector<Check> checks = {
        // Created beside Kelsewatch: a neutral stack, its leader, the plan.
        {"create stack", none,
         [&]() -> story::Changes {
             return {{r.stack, r.leader}, {s.plan}, {}};
         },
         [&] {
             ASSERT_GE(r.around.size(), 2u);
             ASSERT_EQ(StackOn(r.beside), r.stack);
             EXPECT_EQ(GetStack(&map, r.stack)->GetOwner(), s.neutral);
             EXPECT_EQ(GetStack(&map, r.stack)->GetLeader(), r.leader);
         }},
        {"give it an owner", none,
         [&]() -> story::Changes {
             return {{}, {r.stack}, {}};
         },
         [&] {
             EXPECT_EQ(GetStack(&map, r.stack)->GetOwner(), s.human);
             EXPECT_EQ(GetStack(&map, r.stack)->GetSubRace(), s.humanRace);
         }},
        {"move", none,
         [&]() -> story::Changes {
             return {{}, {r.stack, s.plan}, {}};
         },
         [&] {
             EXPECT_EQ(StackOn(r.further), r.stack);
             EXPECT_TRUE(StackOn(r.beside).IsEmpty());
         }},
        {"enter Kelsewatch", none,
         [&]() -> story::Changes {
             return {{}, {r.stack, s.kelsewatch, s.plan}, {}};
         },
         [&] {
             EXPECT_EQ(GetStack(&map, r.stack)->GetInside(), s.kelsewatch);
             EXPECT_EQ(GetFortification(&map, s.kelsewatch)->GetVisitingStack(), r.stack);
         }},
        {"exit Kelsewatch", none,
         [&]() -> story::Changes {
             return {{}, {r.stack, s.kelsewatch, s.plan}, {}};
         },
         [&] {
             EXPECT_FALSE(GetStack(&map, r.stack)->IsInside());
             EXPECT_TRUE(GetFortification(&map, s.kelsewatch)->GetVisitingStack().IsEmpty());
             EXPECT_EQ(StackOn(r.beside), r.stack);
         }},
        // An item for the new stack, equipped and taken off again.
        {"create item", none,
         [&]() -> story::Changes {
             return {{r.banner}, {r.stack}, {}};
         },
         none},
        {"equip item", none,
         [&]() -> story::Changes {
             return {{}, {r.stack, r.leader}, {}};
         },
         [&] {
             ASSERT_GE(r.slot, 0);
             ASSERT_LT(r.slot, CNorStack::kSlotCount);
             EXPECT_EQ(GetStack(&map, r.stack)->GetEquippedItem(r.slot), r.banner);
         }},
        {"unequip item", none,
         [&]() -> story::Changes {
             return {{}, {r.stack, r.leader}, {}};
         },
         [&] {
             EXPECT_TRUE(GetStack(&map, r.stack)->GetEquippedItem(r.slot).IsEmpty());
             EXPECT_EQ(GetStack(&map, r.stack)->GetInventory().GetItems(), KyVector<CNorvastID>{r.banner});
         }},
        {"swap units", none,
         [&]() -> story::Changes {
             return {{}, {s.humanStack, s.capital, s.humanSoldier, r.archer}, {}};
         },
         [&] {
             ASSERT_FALSE(r.archer.IsEmpty());
             EXPECT_EQ(GetUnitGroupOf(&map, s.humanStack)->GetUnitIdByPosition(r.soldierPlace), r.archer);
             EXPECT_EQ(GetUnitGroupOf(&map, s.capital)->GetUnitIdByPosition(r.archerPlace), s.humanSoldier);
         }},
        // The soldier, in the garrison now, becomes the next of its line.
        {"upgrade unit", none,
         [&]() -> story::Changes {
             return {{}, {s.capital, s.humanSoldier}, {}};
         },
         [&] { EXPECT_EQ(GetUnit(&map, s.humanSoldier)->GetTypeId(), story::StoryGid("G000UU0021")); }},
        {"transform unit", none,
         [&]() -> story::Changes {
             return {{}, {s.humanSoldier}, {}};
         },
         [&] {
             EXPECT_TRUE(GetUnit(&map, s.humanSoldier)->IsTransformed());
             EXPECT_EQ(GetUnit(&map, s.humanSoldier)->GetTypeId(), story::StoryGid("G000UU0061"));
             EXPECT_EQ(GetUnit(&map, s.humanSoldier)->GetTypeBeforeTransform(),
                       story::StoryGid("G000UU0021"));
         }},
        {"undo transform", none,
         [&]() -> story::Changes {
             return {{}, {s.humanSoldier}, {}};
         },
         [&] {
             EXPECT_FALSE(GetUnit(&map, s.humanSoldier)->IsTransformed());
             EXPECT_EQ(GetUnit(&map, s.humanSoldier)->GetTypeId(), story::StoryGid("G000UU0021"));
         }},
        // The rioting heretic town with a heretic stack inside falls to the human player.
        {"capture village",
         [&] {
             const CNorvastID visitor = GetFortification(&map, s.riotingTown)->GetVisitingStack();
             ASSERT_EQ(GetStack(&map, visitor)->GetOwner(), s.heretic);
         },
         [&]() -> story::Changes {
             // The town's cells, its land now, and their blocks.
             std::vector<CNorvastID> captured = {s.riotingTown, r.townVisitor, s.grid};
             const CKyPoint size = GetFortification(&map, s.riotingTown)->GetSize();
             for (int32_t y = r.townCell.y; y < r.townCell.y + size.y; ++y)
                 for (int32_t x = r.townCell.x; x < r.townCell.x + size.x; ++x)
                     captured.push_back(BlockOf(CKyPoint(x, y)));
             return {{}, captured, {}};
         },
         [&] {
             const CNorvastID town = s.riotingTown;
             const CKyPoint cell = r.townCell;
             const CKyPoint size = GetFortification(&map, town)->GetSize();
             ASSERT_EQ(size, CKyPoint(4, 4)) << size.x << "x" << size.y;
             EXPECT_EQ(GetFortification(&map, town)->GetOwner(), s.human);
             EXPECT_EQ(GetStack(&map, r.townVisitor)->GetOwner(), s.human);
             EXPECT_EQ(GetStack(&map, r.townVisitor)->GetSubRace(), s.humanRace);
             EXPECT_FALSE(IsVillageInRiot(GetFortification(&map, town)));
             for (const CKyPoint& at : {cell, CKyPoint(cell.x + size.x - 1, cell.y + size.y - 1)}) {
                 LTerrainCategory terrain;
                 ASSERT_TRUE(GetNorvastMap(&map)->GetTerrain(terrain, at, &map));
                 EXPECT_EQ(terrain, LTerrainCategory::L_HU) << at.x << ":" << at.y;
             }
         }},
        // Outside: the heretic stack falls to the human player where it stands.
        {"kill stack outside",
         [&] {
             const CNorStack* heretic = GetStack(&map, s.hereticStack);
             ASSERT_NE(heretic, nullptr);
             ASSERT_FALSE(heretic->GetInventory().GetItems().empty());
             ASSERT_NE(
                 GetSpellEffects(&map)->FindSpellEffect(heretic->GetLeader(), story::StoryGid("G000IG000b")),
                 GetSpellEffects(&map)->GetEntries().end());
         },
         [&]() -> story::Changes {
             std::vector<CNorvastID> erased(r.killedUnits.begin(), r.killedUnits.end());
             erased.push_back(s.hereticStack);
             return {{r.tomb, r.bag}, {r.bag, s.grid, s.plan, s.effects}, erased};
         },
         [&] {
             const CKyPoint cell = r.killedCell;
             EXPECT_EQ(GetStack(&map, s.hereticStack), nullptr);
             ASSERT_NE(FindTombAt(&map, cell), nullptr);
             ASSERT_EQ(FindTombAt(&map, cell)->GetEntries().size(), 1u);
             EXPECT_EQ(FindTombAt(&map, cell)->GetEntries()[0].stackOwner, s.heretic);
             EXPECT_EQ(FindTombAt(&map, cell)->GetEntries()[0].killer, s.human);
             ASSERT_NE(GetBag(&map, r.bag), nullptr);
             EXPECT_EQ(GetBag(&map, r.bag)->GetPosition(), cell);
             EXPECT_EQ(GetBag(&map, r.bag)->GetInventory().GetItems(), r.killedItems);
             for (const CNorvastID& item : r.killedItems)
                 EXPECT_NE(GetItem(&map, item), nullptr);
             for (const CNorvastID& unit : r.killedUnits)
                 EXPECT_EQ(GetUnit(&map, unit), nullptr);
             for (const auto& entry : GetSpellEffects(&map)->GetEntries())
                 EXPECT_EQ(std::find(r.killedUnits.begin(), r.killedUnits.end(), entry.unit),
                           r.killedUnits.end());
         }},
        {"record destroyed", none,
         [&]() -> story::Changes {
             return {{}, {s.destroyed}, {}};
         },
         [&] {
             EXPECT_NE(GetStackDestroyed(&map)->FindDestroyedStack(s.hereticStack),
                       GetStackDestroyed(&map)->GetEntries().end());
         }},
        // Inside: the human stack dies in its capital, which takes its items; no bag, no tomb. The
        // soldier and its spell effect are in the garrison since the swap, so the effects stay.
        {"kill stack inside",
         [&] {
             KyVector<CNorvastID> units;
             GetStack(&map, s.humanStack)->GetGroup().AppendUnitIds(units);
             const auto& entries = GetSpellEffects(&map)->GetEntries();
             for (const auto& entry : entries)
                 EXPECT_EQ(std::find(units.begin(), units.end(), entry.unit), units.end());
             ASSERT_TRUE(std::any_of(entries.begin(), entries.end(),
                                     [&](const auto& entry) { return entry.unit == s.humanSoldier; }));
         },
         [&]() -> story::Changes {
             std::vector<CNorvastID> humanErased(r.humanUnits.begin(), r.humanUnits.end());
             humanErased.push_back(s.humanStack);
             return {{}, {s.grid, s.plan, s.capital}, humanErased};
         },
         [&] {
             EXPECT_TRUE(GetFortification(&map, s.capital)->GetVisitingStack().IsEmpty());
             KyVector<CNorvastID> capitalItems = r.capitalItems;
             capitalItems.insert(capitalItems.end(), r.humanItems.begin(), r.humanItems.end());
             EXPECT_EQ(GetFortification(&map, s.capital)->GetInventory().GetItems(), capitalItems);
             for (const CNorvastID& unit : r.humanUnits)
                 EXPECT_EQ(GetUnit(&map, unit), nullptr);
             EXPECT_NE(GetUnit(&map, s.humanSoldier), nullptr);
         }},
    };

    const std::vector<CSampleStory::Step>& steps = CSampleStory::GetSteps();
    ASSERT_EQ(steps.size(), checks.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        const Check& check = checks[i];
        SCOPED_TRACE(check.name);
        ASSERT_STREQ(steps[i].name, check.name);
        check.before();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(played.RunStep(i));
        story::ExpectChanges(map, check.changes(), check.name);
        check.after();
        ASSERT_FALSE(HasFatalFailure());
    }
}

// A step whose objects are gone fails, as does a step past the last; a map without the story's
// objects gives a story that plays nothing.
TEST_F(SampleStoryTest, AStepThatCannotBePlayedFails) {
    CNorvastScenarioMap& map = *m_map;
    CSampleStory played(map);
    ASSERT_TRUE(played.IsReady());
    const std::vector<CSampleStory::Step>& steps = CSampleStory::GetSteps();
    size_t kill = 0;
    while (kill < steps.size() && std::string(steps[kill].name) != "kill stack outside")
        ++kill;
    ASSERT_LT(kill, steps.size());
    ASSERT_TRUE(
        VisitorKillStack(m_ids.hereticStack, CNorvastID(), m_ids.human, 5, 1, 1, &map, kVisitorApply));
    EXPECT_FALSE(played.RunStep(kill));
    EXPECT_FALSE(played.RunStep(steps.size()));

    // The human stack is gone with the heretic one: no story on this map.
    ASSERT_TRUE(
        VisitorKillStack(m_ids.humanStack, CNorvastID(), m_ids.heretic, 5, 1, 1, &map, kVisitorApply));
    CSampleStory none(map);
    EXPECT_FALSE(none.IsReady());
    EXPECT_FALSE(none.RunStep(0));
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
