// The map element plan: which elements cover a cell, the occupancy bits beside the two sorted
// indexes, adding and removing with and without checks, its records in a save, in the tables and
// in a message, the stored plans it refuses, and its check against the objects it names.
#include "ScenPlayerFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "KyBase/KyHeap.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CNorStreamEnvMemory.h"
#include "ScenLib/CNorStreamEnvNet.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace scentest;

namespace {

constexpr int kTypeFort = 29;  // FT
constexpr int kTypeStack = 35; // KC
constexpr int kTypeBag = 39;   // BG
constexpr int kTypeSite = 40;  // SI
constexpr int kTypeUnit = 36;  // UN: no map element

// An element of the area index kind: the scenario object first, the map element second.
class CPlanTestArea : public INorScenarioObject, public IMapElement {
public:
    CPlanTestArea(const CNorvastID& id, CKyPoint at, CKyPoint size) : INorScenarioObject(id) {
        SetPosition(at);
        SetSize(size);
    }
    void Stream(INorvastObjectMap*, INorvastStreamEnv*) override {}
};

// A stack's order of bases: the map element first.
class CPlanTestPoint : public IMapElement, public INorScenarioObject {
public:
    CPlanTestPoint(const CNorvastID& id, CKyPoint at) : IMapElement(1, 1), INorScenarioObject(id) {
        SetPosition(at);
    }
    void Stream(INorvastObjectMap*, INorvastStreamEnv*) override {}
};

// A map element that is no scenario object.
class CPlanLooseElement : public IMapElement {};

CNorvastID PlanId() {
    return GetNorvastPlanId(ScenarioId());
}

std::vector<std::string> PlanEntries(const CNorvastPlan& plan, CNorvastPlan::EIndex index) {
    std::vector<std::string> rows;
    for (const CNorvastPlan::Entry& e : plan.GetEntries(index))
        rows.push_back(std::to_string(e.GetX()) + ":" + std::to_string(e.GetY()) + " " + Text(e.element));
    return rows;
}

std::vector<std::string> ObjectsAt(const CNorvastPlan& plan, CKyPoint cell) {
    KyVector<CNorvastID> ids;
    plan.GetObjectsAt(ids, cell);
    std::vector<std::string> texts;
    for (const CNorvastID& id : ids)
        texts.push_back(Text(id));
    return texts;
}

// The cells whose area (mask 2) or point (mask 1) bit is set, as "x:y", row by row.
std::vector<std::string> BitCells(const CNorvastPlan& plan, int mask) {
    std::vector<std::string> cells;
    const uint8_t* bits = plan.GetOccupancy();
    for (int y = 0; y < CNorvastPlan::kMaxSide; ++y)
        for (int x = 0; x < CNorvastPlan::kMaxSide; ++x)
            if (bits[y * CNorvastPlan::kRowBytes + x / 4] & (mask << (2 * (x % 4))))
                cells.push_back(std::to_string(x) + ":" + std::to_string(y));
    return cells;
}

std::vector<std::string> RectCells(int x0, int y0, int w, int h) {
    std::vector<std::string> cells;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            cells.push_back(std::to_string(x) + ":" + std::to_string(y));
    return cells;
}

} // namespace

// A city of 4 x 4 at (10, 20): sixteen entries and bits, found inside and not beside; a second
// city over it is refused, a stack on it is not and is listed first.
TEST(CNorvastPlanTest, ACityAndAStackOnIt) {
    CNorvastPlan plan(PlanId(), 48);
    const CPlanTestArea city(ObjectId(kTypeFort, 1), {10, 20}, {4, 4});
    ASSERT_TRUE(plan.AddElement(&city, false));
    EXPECT_EQ(plan.GetEntries(CNorvastPlan::kAreaIndex).size(), 16u);
    EXPECT_EQ(BitCells(plan, 2), RectCells(10, 20, 4, 4));
    EXPECT_TRUE(BitCells(plan, 1).empty());
    // Byte 20 * 36 + 2 holds cells 8..11 of row 20: 10 and 11 have their area bits 32 and 128.
    EXPECT_EQ(plan.GetOccupancy()[20 * 36 + 2], 32 | 128);
    EXPECT_EQ(plan.GetObjectAt({13, 23}, kTypeFort), city.GetId());
    EXPECT_TRUE(plan.GetObjectAt({14, 23}, kTypeFort).IsEmpty());
    EXPECT_TRUE(plan.GetObjectAt({13, 23}, kTypeSite).IsEmpty()) << "another type of the same index";
    EXPECT_TRUE(plan.IsObjectAt({10, 20}, city.GetId()));
    EXPECT_FALSE(plan.IsObjectAt({10, 20}, ObjectId(kTypeFort, 2)));

    const CPlanTestArea second(ObjectId(kTypeFort, 2), {13, 23}, {2, 2});
    EXPECT_FALSE(plan.AddElement(&second, false));
    EXPECT_EQ(plan.GetEntries(CNorvastPlan::kAreaIndex).size(), 16u) << "nothing of a refused element";

    const CPlanTestPoint stack(ObjectId(kTypeStack, 7), {13, 23});
    ASSERT_TRUE(plan.AddElement(&stack, false));
    EXPECT_EQ(ObjectsAt(plan, {13, 23}), (std::vector<std::string>{"S001KC0007", "S001FT0001"}));
    EXPECT_EQ(BitCells(plan, 1), (std::vector<std::string>{"13:23"}));
    const int stackOrBag[] = {kTypeBag, kTypeStack};
    const int siteOnly[] = {kTypeSite};
    EXPECT_TRUE(plan.HasElementOfTypes({13, 23}, stackOrBag, 2));
    EXPECT_FALSE(plan.HasElementOfTypes({12, 23}, stackOrBag, 2));
    EXPECT_FALSE(plan.HasElementOfTypes({13, 23}, siteOnly, 1));
    EXPECT_TRUE(plan.HasElementOfTypes({12, 23}, &kTypeFort, 1));
    KyVector<CNorvastID> ids;
    ids.push_back(city.GetId());
    EXPECT_FALSE(plan.GetObjectsAt(ids, {48, 0}));
    EXPECT_TRUE(ids.empty());

    // The stack leaves: its point bit goes, the city's area bit stays.
    ASSERT_TRUE(plan.RemoveElement(&stack, false));
    EXPECT_TRUE(BitCells(plan, 1).empty());
    EXPECT_TRUE(plan.HasElementAt({13, 23}));
    EXPECT_EQ(ObjectsAt(plan, {13, 23}), (std::vector<std::string>{"S001FT0001"}));
}

// An element is on a rectangle where it is found at every cell, as a cell's look-up finds it: the
// first element of its type at the cell, inside the map. Rows of two cities side by side, a city with
// another of its type added over one of its cells, and a site leaving the map.
TEST(CNorvastPlanTest, AnElementIsOnARectangleWhereEveryCellFindsIt) {
    CNorvastPlan plan(PlanId(), 48);
    const CPlanTestArea city(ObjectId(kTypeFort, 1), {10, 20}, {4, 4});
    const CPlanTestArea neighbour(ObjectId(kTypeFort, 2), {14, 20}, {2, 2});
    const CPlanTestArea over(ObjectId(kTypeFort, 3), {11, 22}, {1, 1});
    const CPlanTestArea site(ObjectId(kTypeSite, 1), {12, 21}, {2, 2});
    const CPlanTestArea leaving(ObjectId(kTypeSite, 2), {46, 30}, {3, 3});
    const CPlanTestPoint stack(ObjectId(kTypeStack, 1), {10, 20});
    ASSERT_TRUE(plan.AddElement(&city, false));
    ASSERT_TRUE(plan.AddElement(&neighbour, false));
    ASSERT_TRUE(plan.AddElement(&site, false));
    ASSERT_TRUE(plan.AddElement(&stack, false));
    ASSERT_TRUE(plan.AddElement(&leaving, true));
    CNorvastPlan covered(plan);
    ASSERT_TRUE(covered.AddElement(&over, true)) << "a second city on a cell needs skipped checks";
    struct Case {
        const char* what;
        const CNorvastPlan* plan;
        CKyPoint position, size;
        CNorvastID element;
        bool on;
    };
    const std::vector<Case> cases = {
        {"the city's own cells", &plan, {10, 20}, {4, 4}, city.GetId(), true},
        {"part of them", &plan, {11, 21}, {3, 2}, city.GetId(), true},
        {"one column more, the neighbour's", &plan, {10, 20}, {5, 2}, city.GetId(), false},
        {"the neighbour beside the city", &plan, {14, 20}, {2, 2}, neighbour.GetId(), true},
        {"a row below the city", &plan, {10, 21}, {4, 4}, city.GetId(), false},
        {"the site over the city", &plan, {12, 21}, {2, 2}, site.GetId(), true},
        {"no cells", &plan, {10, 20}, {0, 3}, city.GetId(), true},
        {"another city's identifier", &plan, {10, 20}, {1, 1}, ObjectId(kTypeFort, 9), false},
        {"the empty identifier", &plan, {10, 20}, {1, 1}, CNorvastID(), false},
        {"a point element's cell", &plan, {10, 20}, {1, 1}, stack.GetId(), true},
        {"the cells the site has inside the map", &plan, {46, 30}, {2, 3}, leaving.GetId(), true},
        {"the site's cells beyond it", &plan, {46, 30}, {3, 3}, leaving.GetId(), false},
        {"the city under the one added over it", &covered, {10, 20}, {4, 4}, city.GetId(), false},
        {"the rows the other leaves", &covered, {10, 20}, {4, 2}, city.GetId(), true},
        {"the city added over it", &covered, {11, 22}, {1, 1}, over.GetId(), true},
    };
    for (const Case& c : cases) {
        bool everyCell = true;
        for (int32_t y = c.position.y; y < c.position.y + c.size.y; ++y)
            for (int32_t x = c.position.x; x < c.position.x + c.size.x; ++x)
                everyCell = everyCell && c.plan->IsObjectAt({x, y}, c.element);
        EXPECT_EQ(everyCell, c.on) << c.what;
        EXPECT_EQ(c.plan->IsObjectOnRect(c.position, c.size, c.element), c.on) << c.what;
    }
}

// Every kind of element the plan refuses, with its reason; nothing changes for any of them.
TEST(CNorvastPlanTest, RefusedElements) {
    CNorvastPlan plan(PlanId(), 48);
    const CPlanTestArea leaving(ObjectId(kTypeSite, 1), {46, 10}, {3, 3});
    const CPlanTestArea unplaced(ObjectId(kTypeSite, 2), {-1, -1}, {3, 3});
    const CPlanTestArea unit(ObjectId(kTypeUnit, 3), {5, 5}, {1, 1});
    const CPlanTestArea unkeyed(ObjectId(kTypeSite, 4), {40000, 5}, {1, 1});
    const CPlanLooseElement loose;
    struct Row {
        const char* what;
        const IMapElement* element;
        bool skipChecks;
    };
    const std::vector<Row> rows = {
        {"null", nullptr, true},
        {"no scenario object", &loose, true},
        {"a type that is no map element", &unit, true},
        {"a cell beyond the 16-bit keys", &unkeyed, true},
        {"leaving the map", &leaving, false},
        {"not placed", &unplaced, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(plan.AddElement(row.element, row.skipChecks));
        EXPECT_FALSE(plan.RemoveElement(row.element, row.skipChecks));
        EXPECT_TRUE(plan.GetEntries(CNorvastPlan::kAreaIndex).empty());
        EXPECT_TRUE(plan.GetEntries(CNorvastPlan::kPointIndex).empty());
        EXPECT_TRUE(BitCells(plan, 3).empty());
    }
    // With checks skipped, the cells inside the map are found; the plan can no longer be saved.
    ASSERT_TRUE(plan.AddElement(&leaving, true));
    EXPECT_EQ(plan.GetEntries(CNorvastPlan::kAreaIndex).size(), 9u);
    EXPECT_EQ(BitCells(plan, 2),
              (std::vector<std::string>{"46:10", "47:10", "46:11", "47:11", "46:12", "47:12"}));
    EXPECT_EQ(plan.GetObjectAt({47, 12}, kTypeSite), leaving.GetId());
    CNorvastScenarioMap map(ScenarioId());
    map.InsertObject(new CNorvastPlan(plan));
    kytest::TempDir dir;
    std::string errors;
    EXPECT_FALSE(SaveMap(map, dir / "leaving.sg", &errors));
    EXPECT_NE(errors.find("MapElementPlan: Invalid pos '48:10'"), std::string::npos) << errors;
}

// With checks skipped an element is found at once when added and gone at once when removed (the
// editor moves a fortification that way); a cell keeps its bit while another element of the index
// covers it.
TEST(CNorvastPlanTest, SkippedChecksKeepTheBitsInStep) {
    for (bool skipChecks : {false, true}) {
        SCOPED_TRACE(skipChecks ? "checks skipped" : "checked");
        CNorvastPlan plan(PlanId(), 72);
        const CPlanTestArea city(ObjectId(kTypeFort, 1), {30, 40}, {5, 5});
        const CPlanTestPoint guard(ObjectId(kTypeStack, 1), {34, 44});
        const CPlanTestPoint visitor(ObjectId(kTypeStack, 2), {34, 44});
        ASSERT_TRUE(plan.AddElement(&city, skipChecks));
        ASSERT_TRUE(plan.AddElement(&guard, skipChecks));
        ASSERT_TRUE(plan.AddElement(&visitor, true)) << "a second stack on a cell needs skipped checks";
        EXPECT_EQ(plan.GetObjectAt({34, 44}, kTypeFort), city.GetId());
        EXPECT_EQ(plan.GetObjectAt({34, 44}, kTypeStack), visitor.GetId()) << "the last added comes first";

        ASSERT_TRUE(plan.RemoveElement(&visitor, skipChecks));
        EXPECT_EQ(plan.GetObjectAt({34, 44}, kTypeStack), guard.GetId());
        ASSERT_TRUE(plan.RemoveElement(&guard, skipChecks));
        EXPECT_TRUE(plan.GetObjectAt({34, 44}, kTypeStack).IsEmpty());
        EXPECT_TRUE(BitCells(plan, 1).empty());

        // The city moves: out of its old cells and into the new ones, each at once.
        ASSERT_TRUE(plan.RemoveElement(&city, skipChecks));
        EXPECT_FALSE(plan.HasElementAt({30, 40}));
        EXPECT_TRUE(plan.GetObjectAt({34, 44}, kTypeFort).IsEmpty());
        const CPlanTestArea moved(ObjectId(kTypeFort, 1), {50, 60}, {5, 5});
        ASSERT_TRUE(plan.AddElement(&moved, skipChecks));
        EXPECT_EQ(plan.GetObjectAt({54, 64}, kTypeFort), city.GetId());
        EXPECT_EQ(BitCells(plan, 2), RectCells(50, 60, 5, 5));
        EXPECT_EQ(plan.GetEntries(CNorvastPlan::kAreaIndex).size(), 25u);
    }
}

TEST(CNorvastPlanTest, TheIndexOfEachType) {
    const std::vector<int> area = {29, 34, 37, 40, 41, 44, 46, 47, 48, 50, 52, 53, 54, 55, 56, 57};
    const std::vector<int> point = {35, 39, 42, 43};
    for (int type = 0; type <= CNorvastID::kBadType; ++type) {
        const bool inArea = std::find(area.begin(), area.end(), type) != area.end();
        const bool inPoint = std::find(point.begin(), point.end(), type) != point.end();
        EXPECT_EQ(CNorvastPlan::GetIndexOfType(type), inArea    ? CNorvastPlan::kAreaIndex
                                                      : inPoint ? CNorvastPlan::kPointIndex
                                                                : CNorvastPlan::kNoIndex)
            << type;
    }
}

namespace {

// A plan of side 48 with a 2 x 2 site, a stack and a bag on its corner, and a lone stack, added so
// that the entries of one cell follow the order of adding in reverse.
CNorvastPlan* MakeSmallPlan() {
    auto* plan = new CNorvastPlan(PlanId(), 48);
    const CPlanTestArea site(ObjectId(kTypeSite, 1), {3, 2}, {2, 2});
    const CPlanTestPoint bag(ObjectId(kTypeBag, 1), {4, 3});
    const CPlanTestPoint stack(ObjectId(kTypeStack, 1), {4, 3});
    const CPlanTestPoint lone(ObjectId(kTypeStack, 2), {0, 47});
    EXPECT_TRUE(plan->AddElement(&lone, false));
    EXPECT_TRUE(plan->AddElement(&site, false));
    EXPECT_TRUE(plan->AddElement(&bag, false));
    EXPECT_TRUE(plan->AddElement(&stack, false));
    return plan;
}

void ExpectSamePlan(const CNorvastPlan& a, const CNorvastPlan& b) {
    EXPECT_EQ(a.GetSide(), b.GetSide());
    EXPECT_EQ(PlanEntries(a, CNorvastPlan::kAreaIndex), PlanEntries(b, CNorvastPlan::kAreaIndex));
    EXPECT_EQ(PlanEntries(a, CNorvastPlan::kPointIndex), PlanEntries(b, CNorvastPlan::kPointIndex));
    EXPECT_TRUE(std::equal(a.GetOccupancy(), a.GetOccupancy() + 144 * 36, b.GetOccupancy()));
}

class PlanStreamTest : public ::testing::Test {
protected:
    std::vector<uint8_t> Save(CNorvastPlan* plan, const char* name) {
        CNorvastScenarioMap map(ScenarioId());
        map.InsertObject(plan);
        std::string errors;
        EXPECT_TRUE(SaveMap(map, m_dir / name, &errors)) << errors;
        return kytest::ReadBytes(m_dir / name);
    }
    // Loads `bytes`; the first error line, or "" with the plan in `map`.
    std::string Load(const std::vector<uint8_t>& bytes, CNorvastScenarioMap& map) {
        return LoadBytes(map, m_dir / "load.sg", bytes);
    }
    kytest::TempDir m_dir;
};

} // namespace

// The side and the number of entries through the count stream, then the area entries and the point
// entries in their order; the second save of what the first one read is the same bytes.
TEST_F(PlanStreamTest, ASaveHoldsTheRecordsInIndexOrder) {
    const std::vector<uint8_t> file = Save(MakeSmallPlan(), "1.sg");
    Bytes expected;
    expected.IntField("S001OB0000", 1)
        .StrField("WHAT", ".?AVCNorvastPlan@@")
        .StrField("OBJ_ID", "S001PN0000");
    expected.Marker("BEGOBJECT").IntField("S001PN0000", 48).IntField("S001PN0000", 7);
    const struct {
        int x, y;
        const char* id;
    } records[] = {{3, 2, "S001SI0001"}, {4, 2, "S001SI0001"}, {3, 3, "S001SI0001"}, {4, 3, "S001SI0001"},
                   {4, 3, "S001KC0001"}, {4, 3, "S001BG0001"}, {0, 47, "S001KC0002"}};
    for (const auto& r : records)
        expected.IntField("POS_X", r.x).IntField("POS_Y", r.y).StrField("ELEMENT", r.id);
    expected.Marker("ENDOBJECT");
    EXPECT_EQ(Tail(file, kScenarioFileHeaderSize), expected.Get());

    CNorvastScenarioMap second(ScenarioId());
    ASSERT_EQ(Load(file, second), "");
    const CNorvastPlan* read = GetNorvastPlan(&second);
    ASSERT_NE(read, nullptr);
    std::unique_ptr<CNorvastPlan> made(MakeSmallPlan());
    ExpectSamePlan(*made, *read);
    EXPECT_EQ(read->GetObjectAt({4, 3}, kTypeBag), ObjectId(kTypeBag, 1)) << "bits rebuilt from the entries";
    EXPECT_EQ(Save(new CNorvastPlan(*read), "2.sg"), file);
}

// Records read out of order come back sorted by y and x, the entries of one cell in their order.
TEST_F(PlanStreamTest, ReadEntriesAreSortedAndFindable) {
    std::vector<uint8_t> file = Save(MakeSmallPlan(), "1.sg");
    // Swap the lone stack's record (0, 47) with the first one (3, 2): same lengths.
    const size_t first = Find(file, "POS_X", kScenarioFileHeaderSize);
    const size_t recordSize = (5 + 4) * 2 + 7 + 4 + 11;
    const size_t last = first + 6 * recordSize;
    ASSERT_EQ(Find(file, "S001KC0002", first), last + recordSize - 11);
    std::swap_ranges(file.begin() + first, file.begin() + first + recordSize, file.begin() + last);
    CNorvastScenarioMap map(ScenarioId());
    ASSERT_EQ(Load(file, map), "");
    std::unique_ptr<CNorvastPlan> made(MakeSmallPlan());
    ExpectSamePlan(*made, *GetNorvastPlan(&map));
    EXPECT_EQ(GetNorvastPlan(&map)->GetObjectAt({0, 47}, kTypeStack), ObjectId(kTypeStack, 2));
}

// The copy a change batch keeps of a plan, and the plan put back from it, are the plan itself; a plan
// whose side is no map size cannot be copied, as its records could not be streamed.
TEST(CNorvastPlanTest, ACopyAndARestoreGiveThePlanBack) {
    std::unique_ptr<CNorvastPlan> plan(MakeSmallPlan());
    CNorvastScenarioMap map(ScenarioId());
    refcount_ptr<INorScenarioObject> copy = CloneScenarioObject(*plan, &map);
    const auto* clone = dynamic_cast<const CNorvastPlan*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetId(), plan->GetId());
    ExpectSamePlan(*plan, *clone);
    CNorvastPlan changed(PlanId(), 72);
    ASSERT_TRUE(RestoreScenarioObject(changed, *plan, &map));
    ExpectSamePlan(*plan, changed);
    const CNorvastPlan sideless(PlanId());
    EXPECT_EQ(CloneScenarioObject(sideless, &map).get(), nullptr);
}

// One change to a saved plan, then the load: the message it gives.
TEST_F(PlanStreamTest, StoredPlansThatAreRefused) {
    const std::vector<uint8_t> saved = Save(MakeSmallPlan(), "1.sg");
    // The second field named after the plan is the number of entries.
    auto editCount = [](std::vector<uint8_t>& f, int32_t count) {
        const size_t side = Find(f, "S001PN0000", Find(f, "BEGOBJECT", kScenarioFileHeaderSize));
        const size_t at = Find(f, "S001PN0000", side + 1) + 10;
        ky::PutLe32(f.data() + at, static_cast<uint32_t>(count));
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a side of 50",
         [](std::vector<uint8_t>& f) {
             ky::PutLe32(f.data() + Find(f, "S001PN0000", Find(f, "BEGOBJECT", kScenarioFileHeaderSize)) + 10,
                         50);
         },
         "MapElementPlan: Invalid size '50'"},
        {"x at the side", [](std::vector<uint8_t>& f) { EditIntField(f, "POS_X", 48); },
         "MapElementPlan: Invalid pos '48:2'"},
        {"y at the side", [](std::vector<uint8_t>& f) { EditIntField(f, "POS_Y", 48); },
         "MapElementPlan: Invalid pos '3:48'"},
        {"a unit", [](std::vector<uint8_t>& f) { EditTextField(f, "ELEMENT", "S001UN0001"); },
         "MapElementPlan: Invalid id at pos '3:2'"},
        {"no identifier", [](std::vector<uint8_t>& f) { EditTextField(f, "ELEMENT", "G000000000"); },
         "MapElementPlan: Invalid id at pos '3:2'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = saved;
        c.change(file);
        CNorvastScenarioMap map(ScenarioId());
        EXPECT_EQ(Load(file, map), c.error);
        EXPECT_EQ(map.GetObjectCount(), 0);
    }

    // A count far beyond the records reserves no more than a map's worth of room: the load fails
    // where the records end, not for want of memory.
    std::vector<uint8_t> file = saved;
    editCount(file, INT32_MAX);
    CNorvastScenarioMap map(ScenarioId());
    const size_t before = KyHeapSetRefusalLimit(1 << 20);
    const std::string error = Load(file, map);
    KyHeapSetRefusalLimit(before);
    EXPECT_EQ(error, "Scenario: 'POS_X' StreamFile: Invalid field id");
    EXPECT_EQ(map.GetObjectCount(), 0);
}

// The same plan from the tables (one row per entry, in the file's order) and from a message.
TEST_F(PlanStreamTest, TheTablesAndAMessageCarryTheSamePlan) {
    CreateTestTables(m_dir.Path());
    CNorvastScenarioMap map(ScenarioId());
    map.InsertObject(MakeSmallPlan());
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(map, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(TableRows(m_dir / "SMapEl.dbf", {"NO_SCEN", "POS_X", "POS_Y", "ELEMENT"}),
              (std::vector<std::string>{
                  "NO_SCEN=S001SC0000|POS_X=3|POS_Y=2|ELEMENT=S001SI0001",
                  "NO_SCEN=S001SC0000|POS_X=4|POS_Y=2|ELEMENT=S001SI0001",
                  "NO_SCEN=S001SC0000|POS_X=3|POS_Y=3|ELEMENT=S001SI0001",
                  "NO_SCEN=S001SC0000|POS_X=4|POS_Y=3|ELEMENT=S001SI0001",
                  "NO_SCEN=S001SC0000|POS_X=4|POS_Y=3|ELEMENT=S001KC0001",
                  "NO_SCEN=S001SC0000|POS_X=4|POS_Y=3|ELEMENT=S001BG0001",
                  "NO_SCEN=S001SC0000|POS_X=0|POS_Y=47|ELEMENT=S001KC0002",
              }));
    CNorvastScenarioMap fromTables(ScenarioId());
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    ASSERT_NE(GetNorvastPlan(&fromTables), nullptr);
    ExpectSamePlan(*GetNorvastPlan(&map), *GetNorvastPlan(&fromTables));

    const std::unique_ptr<CNorvastScenarioMap> fromMessage = ThroughMessage(fromTables);
    ASSERT_TRUE(fromMessage);
    ASSERT_NE(GetNorvastPlan(fromMessage.get()), nullptr);
    ExpectSamePlan(*GetNorvastPlan(&map), *GetNorvastPlan(fromMessage.get()));

    // A plan never given a side cannot be written.
    CNorvastScenarioMap unsized(ScenarioId());
    unsized.InsertObject(new CNorvastPlan(PlanId()));
    CStreamBits refused;
    EXPECT_FALSE(SaveMapToMessage(unsized, refused, &errors));
    EXPECT_NE(errors.find("MapElementPlan: Invalid size '0'"), std::string::npos) << errors;
}

// In a message the plan is its side and count, then per entry x, y and the identifier's four bytes in
// little-endian order, area entries first: the records written in one move are the fields' bytes.
TEST(CNorvastPlanTest, AMessageCarriesEachEntryAsSixBytes) {
    std::unique_ptr<CNorvastPlan> plan(MakeSmallPlan());
    CStreamBits bits;
    CNorStreamEnvNet env(&bits);
    plan->Stream(nullptr, &env);
    std::vector<uint8_t> expected;
    const auto int32 = [&](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            expected.push_back(static_cast<uint8_t>(value >> shift));
    };
    int32(48);
    int32(7);
    for (const CNorvastPlan::EIndex index : {CNorvastPlan::kAreaIndex, CNorvastPlan::kPointIndex})
        for (const CNorvastPlan::Entry& entry : plan->GetEntries(index)) {
            expected.push_back(static_cast<uint8_t>(entry.GetX()));
            expected.push_back(static_cast<uint8_t>(entry.GetY()));
            int32(entry.element.GetRaw());
        }
    ASSERT_EQ(expected.size(), 8u + 7u * 6u);
    EXPECT_EQ(std::vector<uint8_t>(bits.GetData(), bits.GetData() + bits.GetSize()), expected);

    CStreamBits back(bits.GetData(), bits.GetSize(), false);
    CNorStreamEnvNet reading(&back);
    CNorvastPlan read(PlanId());
    read.Stream(nullptr, &reading);
    ExpectSamePlan(*plan, read);
}

// Area entries must lie inside their element, point entries exactly at its position, and every
// entry must name a map element of the map.
TEST(CNorvastPlanTest, AValidPlanMatchesItsElements) {
    CNorvastScenarioMap map(ScenarioId());
    auto* site = new CPlanTestArea(ObjectId(kTypeSite, 1), {3, 2}, {2, 2});
    auto* stack = new CPlanTestPoint(ObjectId(kTypeStack, 1), {4, 3});
    map.InsertObject(site);
    map.InsertObject(stack);
    auto* plan = new CNorvastPlan(PlanId(), 48);
    map.InsertObject(plan);
    EXPECT_EQ(GetNorvastPlan(&map), plan);
    EXPECT_EQ(GetNorvastPlanForChange(&map), plan);
    ASSERT_TRUE(plan->AddElement(site, false));
    ASSERT_TRUE(plan->AddElement(stack, false));
    EXPECT_TRUE(plan->IsValid(&map));

    site->SetPosition({4, 2}); // the entries at x = 3 fall outside it
    EXPECT_FALSE(plan->IsValid(&map));
    site->SetPosition({3, 2});
    stack->SetPosition({3, 3}); // still inside the site, but not where the entry is
    EXPECT_FALSE(plan->IsValid(&map));
    stack->SetPosition({4, 3});
    EXPECT_TRUE(plan->IsValid(&map));

    ASSERT_TRUE(map.EraseObject(stack->GetId()));
    EXPECT_FALSE(plan->IsValid(&map)) << "an entry naming no object";
    map.InsertObject(new CTestRecord(ObjectId(kTypeStack, 1)));
    EXPECT_FALSE(plan->IsValid(&map)) << "an entry naming an object that is no map element";
}

TEST(IMapElementTest, LastCellAndMembership) {
    IMapElement fresh;
    EXPECT_EQ(fresh.GetPosition(), CKyPoint(-1, -1));
    EXPECT_EQ(fresh.GetSize(), CKyPoint(-1, -1));
    IMapElement capital(5, 5);
    capital.SetPosition({10, 20});
    EXPECT_EQ(MapElementLastCell(capital), CKyPoint(14, 24));
    struct Row {
        CKyPoint cell;
        bool inside;
    };
    for (const Row& row : {Row{{10, 20}, true}, Row{{14, 24}, true}, Row{{15, 24}, false},
                           Row{{14, 25}, false}, Row{{9, 22}, false}, Row{{12, 19}, false}})
        EXPECT_EQ(IsPointInElement(row.cell, capital), row.inside) << row.cell.x << ":" << row.cell.y;
    IMapElement edge(1, 1);
    edge.SetPosition({INT32_MAX, 0});
    EXPECT_TRUE(IsPointInElement({INT32_MAX, 0}, edge));
    EXPECT_FALSE(IsPointInElement({INT32_MIN, 0}, edge)) << "no wrap round";
}
