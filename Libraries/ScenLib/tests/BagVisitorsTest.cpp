// The bag and landmark visitors: where a bag may be created, erasing a bag with its items and
// erasing a landmark from the plan.
#include "ScenMapFixture.h"
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "ScenLib/BagVisitors.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorvastPlan.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace scentest;

namespace {

using IdSet = CNorvastScenarioMap::IdSet;

// Every test starts with its own map filled by BuildObjectWorld. The visitor member is declared
// after the map whose address it takes, so it is destroyed first.
class BagVisitorTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
    }
    // The position is set before the object goes to the map and the plan, as its place on the plan
    // follows from it.
    template <class T>
    T* PlaceOnPlan(const CKyPoint& at) {
        auto* object = new T(m_map.CreateId(T::kType));
        object->SetPosition(at);
        EXPECT_TRUE(m_map.InsertObject(object));
        AddToPlan(m_map, *object);
        return object;
    }
    // The type is set first because the landmark's size comes with it, and the plan needs the
    // cells it covers. With onPlan false the map holds the landmark but the plan does not, a state
    // the erase test needs.
    CNorLandmark* AddLandmark(const CKyPoint& at, bool onPlan) {
        auto* landmark = new CNorLandmark(m_map.CreateId(CNorLandmark::kType));
        EXPECT_TRUE(landmark->SetLandmarkType(m_visitor, Gid("G000MM0004")));
        landmark->SetPosition(at);
        EXPECT_TRUE(m_map.InsertObject(landmark));
        if (onPlan) AddToPlan(m_map, *landmark);
        return landmark;
    }
    const CNorvastPlan& Plan() const { return *GetNorvastPlan(&m_map); }

    CNorvastScenarioMap m_map{ScenarioId()};
    CTestVisitor m_visitor{&m_map};
};

} // namespace

// Each row is tried in check mode and then applied. Accepted rows leave their bag on the map, so
// the rows must use different cells.
TEST_F(BagVisitorTest, WhereABagMayBeCreated) {
    PaintCells(m_map, MapRectCells(30, 30, 31, 31), LTerrainCategory::L_NE, LGroundCategory::L_MOUNTAIN);
    PaintCells(m_map, MapRectCells(31, 30, 32, 31), LTerrainCategory::L_NE, LGroundCategory::L_WATER);
    PaintCells(m_map, MapRectCells(32, 30, 33, 31), LTerrainCategory::L_NE, LGroundCategory::L_FOREST);
    PlaceOnPlan<CNorRoad>(CKyPoint(5, 5));
    CNorLocation* location = PlaceOnPlan<CNorLocation>(CKyPoint(7, 5));
    NewVillage(m_map, kHumanPlayer, CKyPoint(20, 20), 1);
    AddTestBag(m_map, CKyPoint(9, 5), {});
    AddTestStack(m_map, kHumanPlayer, sample::kArmouredLeader, CKyPoint(11, 5));
    AddLandmark(CKyPoint(13, 5), true);
    // Makes sure the location really is on the plan; otherwise its row would pass merely because
    // the cell is free.
    ASSERT_TRUE(Plan().IsObjectAt(CKyPoint(7, 5), location->GetId()));

    struct Row {
        const char* what;
        CKyPoint cell;
        bool accepted;
    };
    // The city and landmark rows aim inside the object instead of at its position: the landmark at
    // 13,5 covers 3 by 3 cells, so 14,6 belongs to it. Coordinates end at 47, so 47,47 is accepted
    // and 48 is outside.
    const Row rows[] = {
        {"free plain", CKyPoint(3, 3), true},      {"water", CKyPoint(31, 30), true},
        {"forest", CKyPoint(32, 30), true},        {"a road", CKyPoint(5, 5), true},
        {"a location", CKyPoint(7, 5), true},      {"the last cell of the map", CKyPoint(47, 47), true},
        {"a mountain", CKyPoint(30, 30), false},   {"a city's cell", CKyPoint(21, 22), false},
        {"another bag", CKyPoint(9, 5), false},    {"a stack", CKyPoint(11, 5), false},
        {"a landmark", CKyPoint(14, 6), false},    {"left of the map", CKyPoint(-1, 3), false},
        {"below the map", CKyPoint(3, 48), false},
    };
    for (const Row& row : rows) {
        // Noted beforehand to show two things: a check uses up no id, and the bag created
        // afterwards gets exactly this one.
        const CNorvastID next = m_map.GetNextId(CNorBag::kType);
        // Clears the traces of the set-up and of earlier rows, so the sets compared below hold
        // this row's changes alone.
        m_map.ResetChanges();
        EXPECT_EQ(VisitorCreateBag(row.cell, 2, &m_map, kVisitorCheck), row.accepted) << row.what;
        EXPECT_TRUE(m_map.GetChangedSet().empty()) << row.what;
        EXPECT_EQ(m_map.GetNextId(CNorBag::kType), next) << row.what;

        EXPECT_EQ(VisitorCreateBag(row.cell, 2, &m_map, kVisitorApply), row.accepted) << row.what;
        if (!row.accepted) {
            EXPECT_TRUE(m_map.GetAddedSet().empty()) << row.what;
            continue;
        }
        EXPECT_EQ(m_map.GetAddedSet(), (IdSet{next})) << row.what;
        // The plan is the one existing object that may change; the bag itself counts as added.
        EXPECT_EQ(m_map.GetChangedSet(), (IdSet{GetNorvastPlanId(m_map.GetId())})) << row.what;
        const CNorBag* bag = GetBag(&m_map, next);
        ASSERT_NE(bag, nullptr) << row.what;
        EXPECT_EQ(bag->GetPosition(), row.cell) << row.what;
        EXPECT_EQ(bag->GetImage(), 2) << row.what;
        EXPECT_EQ(bag->GetInventory().GetItemCount(), 0) << row.what;
        EXPECT_TRUE(Plan().IsObjectAt(row.cell, next)) << row.what;
        // The cell now holds a bag.
        EXPECT_FALSE(VisitorCreateBag(row.cell, 2, &m_map, kVisitorCheck)) << row.what;
    }
}

TEST_F(BagVisitorTest, ErasingABagDestroysItsItems) {
    CNorBag* bag = AddTestBag(m_map, CKyPoint(4, 4), {sample::kTalisman, sample::kScroll});
    const CNorvastID id = bag->GetId();
    // A copy of the list, since it is still needed after the bag that holds it has been erased.
    // The talisman was given first, so it is items[0].
    const KyVector<CNorvastID> items = bag->GetInventory().GetItems();
    ASSERT_TRUE(GetTalismanCharges(&m_map)->IsListed(items[0]));

    m_map.ResetChanges();
    EXPECT_TRUE(VisitorEraseBag(id, &m_map, kVisitorCheck));
    EXPECT_TRUE(m_map.GetChangedSet().empty());

    ASSERT_TRUE(VisitorEraseBag(id, &m_map, kVisitorApply));
    EXPECT_EQ(m_map.FindObject(id), nullptr);
    for (const CNorvastID& item : items)
        EXPECT_EQ(m_map.FindObject(item), nullptr);
    // Erasing the talisman must also remove its entry from the charges list, which was asserted to
    // exist at the start.
    EXPECT_FALSE(GetTalismanCharges(&m_map)->IsListed(items[0]));
    EXPECT_FALSE(Plan().HasElementAt(CKyPoint(4, 4)));
    EXPECT_EQ(m_map.GetErasedSet(), (IdSet{id, items[0], items[1]}));

    // A bag the plan does not hold.
    auto* loose = new CNorBag(m_map.CreateId(CNorBag::kType));
    // Placed and inserted but not added to the plan, so the map finds the bag while the plan has
    // no element for it.
    ASSERT_TRUE(loose->Place(&m_map, CKyPoint(6, 6), 1));
    ASSERT_TRUE(m_map.InsertObject(loose));
    // In order: a bag missing from the plan, the bag already erased above, a bag id without an
    // object, the id of another kind of object and an empty id.
    const CNorvastID rows[] = {loose->GetId(), id, ObjectId(CNorBag::kType, 90),
                               PlayerIdsOf(kHumanPlayer).player, CNorvastID()};
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_FALSE(VisitorEraseBag(rows[i], &m_map, kVisitorApply)) << i;
    // The refusals came in apply mode, so this shows that a refused erase leaves the bag in the
    // map.
    EXPECT_NE(m_map.FindObject(loose->GetId()), nullptr);
}

TEST_F(BagVisitorTest, ErasingALandmark) {
    CNorLandmark* landmark = AddLandmark(CKyPoint(10, 10), true);
    const CNorvastID id = landmark->GetId();
    ASSERT_EQ(landmark->GetSize(), CKyPoint(3, 3));
    // A landmark missing from one of its cells, and one missing from the plan.
    CNorLandmark* partial = AddLandmark(CKyPoint(20, 20), true);
    auto* shadow = new CNorLandmark(partial->GetId());
    ASSERT_TRUE(shadow->SetLandmarkType(m_visitor, Gid("G000MM0004")));
    shadow->SetPosition(CKyPoint(18, 18));
    ASSERT_TRUE(GetNorvastPlanForChange(&m_map)->RemoveElement(shadow, false));
    delete shadow;
    // Both sides of the damage are confirmed: the corner is gone while 21,21 still holds the
    // landmark, so the refusal below is due to a partial footprint.
    ASSERT_FALSE(Plan().IsObjectAt(CKyPoint(20, 20), partial->GetId()));
    ASSERT_TRUE(Plan().IsObjectAt(CKyPoint(21, 21), partial->GetId()));
    CNorLandmark* offPlan = AddLandmark(CKyPoint(30, 30), false);

    const CNorvastID rows[] = {partial->GetId(), offPlan->GetId(), ObjectId(CNorLandmark::kType, 90),
                               PlayerIdsOf(kHumanPlayer).player, CNorvastID()};
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_FALSE(VisitorEraseLandmark(rows[i], &m_map, kVisitorApply)) << i;
    EXPECT_NE(m_map.FindObject(partial->GetId()), nullptr);

    // The set-up and the removal above changed the plan, so the sets are cleared before the check
    // is tested for changing nothing.
    m_map.ResetChanges();
    EXPECT_TRUE(VisitorEraseLandmark(id, &m_map, kVisitorCheck));
    EXPECT_TRUE(m_map.GetChangedSet().empty());
    ASSERT_TRUE(VisitorEraseLandmark(id, &m_map, kVisitorApply));
    EXPECT_EQ(m_map.FindObject(id), nullptr);
    // Looks at the nine cells from 10,10 to 12,12, since testing the corner alone would miss a
    // footprint that was only partly cleared.
    for (int32_t y = 10; y < 13; ++y)
        for (int32_t x = 10; x < 13; ++x)
            EXPECT_FALSE(Plan().HasElementAt(CKyPoint(x, y))) << x << "," << y;
}
