// The smaller map objects: locations, tombs, crystals, bags, roads, landmarks, rods and ruins; their
// rules, their checks against the plan and the load errors of their streams.
#include "ScenMapFixture.h"
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace scentest;

namespace {

// Every test gets its own map, visitor and temporary directory. Objects reach the map through
// Place and the plan through a separate AddToPlan, so a test can check an object that the map
// knows and the plan does not.
class MapFeaturesTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
    }
    // The id is made from T::kType and the position is set before the insert. The map's table
    // holds the object from then on, so callers use the returned pointer but must not delete it.
    // The insert is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value. The plan is not touched here.
    template <class T>
    T* Place(const CKyPoint& at) {
        auto* object = new T(m_map.CreateId(T::kType));
        object->SetPosition(at);
        EXPECT_TRUE(m_map.InsertObject(object));
        return object;
    }
    std::string Path(const char* name) const { return m_dir / name; }
    // Writes one record of `stream` with what `write` streams, and reads it into `object`; the
    // message of the load, "" when it passed.
    template <class T>
    std::string LoadRecord(T& object, const char* stream, const std::function<void(INorvastStream&)>& write) {
        // The record is written under the table name in `stream`, inside the one file record.sg,
        // so a second call in the same test replaces the first record.
        WriteFields(Path("record.sg"), [&](INorvastStream& s) {
            StreamOpener record(s.GetEnv(), stream, CStreamKeys());
            record->BegRecord();
            write(*record);
            record->EndRecord();
            record.Close();
        });
        // Just the reading half runs inside ErrorOf, so a failure while writing the record is not
        // mistaken for the load message under test.
        return ErrorOf([&] {
            ReadFields(Path("record.sg"), [&](INorvastStream& s) { object.Stream(&m_map, s.GetEnv()); });
        });
    }

    // Members are built in the order of declaration and the visitor takes the address of the map,
    // so the map has to stay above it.
    CNorvastScenarioMap m_map{ScenarioId()};
    CTestVisitor m_visitor{&m_map};
    kytest::TempDir m_dir;
};

// The stream takes an address, so the value is copied to a local first and the caller's constant
// stays untouched. Int and Byte get the same from their by-value parameters.
void Id(INorvastStream& s, const char* name, const CNorvastID& value) {
    CNorvastID id = value;
    s.StreamId(name, &id);
}
void Int(INorvastStream& s, const char* name, int32_t value) {
    s.StreamInt(name, &value);
}
void Byte(INorvastStream& s, const char* name, uint8_t value) {
    s.StreamByte(name, &value);
}

} // namespace

TEST_F(MapFeaturesTest, LocationRectanglesAndRadii) {
    CNorLocation* location = Place<CNorLocation>(CKyPoint(10, 10));
    struct Row {
        int32_t radius;
        CKyRect rect;
        bool valid;
    };
    // The rectangle is half open: position minus radius, to position plus radius plus one. Radius
    // 2 at 10 gives 10 - 2 = 8 and 10 + 2 + 1 = 13, and radius 0 still covers one cell. Radius -1
    // turns the corners round, 11 before 10. Radii 0 and 3 pass and their neighbours -1 and 4
    // fail, which pins both ends of the valid range.
    const Row rows[] = {{2, CKyRect(8, 8, 13, 13), true},
                        {0, CKyRect(10, 10, 11, 11), true},
                        {3, CKyRect(7, 7, 14, 14), true},
                        {4, CKyRect(6, 6, 15, 15), false},
                        {-1, CKyRect(11, 11, 10, 10), false}};
    for (const Row& row : rows) {
        location->SetRadius(row.radius);
        const CKyRect rect = GetLocationRect(&m_map, location->GetId());
        EXPECT_EQ(rect.x1, row.rect.x1) << row.radius;
        EXPECT_EQ(rect.y1, row.rect.y1) << row.radius;
        EXPECT_EQ(rect.x2, row.rect.x2) << row.radius;
        EXPECT_EQ(rect.y2, row.rect.y2) << row.radius;
        EXPECT_EQ(location->IsValid(&m_map), row.valid) << row.radius;
    }
    location->SetRadius(1);
    // Not clipped to the map; but the cell itself must lie on it.
    location->SetPosition(CKyPoint(0, 47));
    // Position 0 with radius 1 starts at -1, and the location still counts as valid.
    EXPECT_EQ(GetLocationRect(&m_map, location->GetId()).x1, -1);
    EXPECT_TRUE(location->IsValid(&m_map));
    // The map has 48 columns, 0 to 47, so 48 is the first one outside.
    location->SetPosition(CKyPoint(48, 3));
    EXPECT_FALSE(location->IsValid(&m_map));
    // An id that the map does not hold gives an empty rectangle, not an error.
    EXPECT_TRUE(GetLocationRect(&m_map, ObjectId(CNorLocation::kType, 77)).IsEmpty());
}

TEST_F(MapFeaturesTest, CellObjectsAreValidWhereThePlanHoldsThem) {
    CNorCrystal* crystal = Place<CNorCrystal>(CKyPoint(4, 4));
    CNorRoad* road = Place<CNorRoad>(CKyPoint(5, 4));
    CNorTomb* tomb = Place<CNorTomb>(CKyPoint(6, 4));
    // The rod is not made with Place because Plant sets its owner along with its position, and
    // without an owner it would fail the later check for another reason than the plan.
    CNorRod* rod = new CNorRod(m_map.CreateId(CNorRod::kType));
    ASSERT_TRUE(m_map.InsertObject(rod));
    ASSERT_TRUE(rod->Plant(&m_map, PlayerIdsOf(kDwarfPlayer).player, CKyPoint(7, 4)));
    CNorBag* bag = AddTestBag(m_map, CKyPoint(8, 4), {sample::kScroll});
    INorScenarioObject* objects[] = {crystal, road, tomb, rod};
    // The same objects are checked before and after AddToPlan, so the plan entry is the one thing
    // that can turn the answer from false to true.
    for (INorScenarioObject* object : objects)
        EXPECT_FALSE(object->IsValid(&m_map)) << Text(object->GetId());
    for (INorScenarioObject* object : objects)
        AddToPlan(m_map, *dynamic_cast<IMapElement*>(object));
    for (INorScenarioObject* object : objects)
        EXPECT_TRUE(object->IsValid(&m_map)) << Text(object->GetId());
    EXPECT_TRUE(bag->IsValid(&m_map));
    // A bag whose item is gone, and a bag the plan holds elsewhere, are not valid.
    m_map.EraseObject(bag->GetInventory().GetItems().front());
    EXPECT_FALSE(bag->IsValid(&m_map));
    CNorBag* moved = AddTestBag(m_map, CKyPoint(9, 4), {});
    // SetPosition changes the bag alone. The plan still has it at (9, 4), so the two disagree.
    moved->SetPosition(CKyPoint(9, 5));
    EXPECT_FALSE(moved->IsValid(&m_map));
}

TEST_F(MapFeaturesTest, RodsBagsAndCrystals) {
    CNorRod rod(ObjectId(CNorRod::kType, 1));
    // Refused in turn: a player id the map does not hold, an id of another kind, and coordinates
    // outside 0 to 255.
    EXPECT_FALSE(rod.Plant(&m_map, ObjectId(kIdTypePlayer, 9), CKyPoint(1, 1)));
    EXPECT_FALSE(rod.Plant(&m_map, ObjectId(kIdTypeSubRace, 1), CKyPoint(1, 1)));
    EXPECT_FALSE(rod.Plant(&m_map, PlayerIdsOf(kHumanPlayer).player, CKyPoint(256, 1)));
    EXPECT_FALSE(rod.Plant(&m_map, PlayerIdsOf(kHumanPlayer).player, CKyPoint(1, -1)));
    // A refused Plant leaves the rod as it was built, with no owner and position (-1, -1).
    EXPECT_TRUE(rod.GetOwner().IsEmpty());
    EXPECT_EQ(rod.GetPosition(), CKyPoint(-1, -1));
    // Column 255 passes although this map is 48 wide: Plant checks a fixed range, while the bag's
    // Place below is bound by the map's real size.
    EXPECT_TRUE(rod.Plant(&m_map, PlayerIdsOf(kHumanPlayer).player, CKyPoint(255, 2)));
    // A rod without an owner is not valid, even where the plan holds it.
    CNorRod* ownerless = Place<CNorRod>(CKyPoint(3, 3));
    AddToPlan(m_map, *ownerless);
    EXPECT_FALSE(ownerless->IsValid(&m_map));

    CNorBag bag(ObjectId(CNorBag::kType, 1));
    EXPECT_EQ(bag.GetSize(), CKyPoint(1, 1));
    EXPECT_FALSE(bag.Place(&m_map, CKyPoint(48, 0), 4));
    EXPECT_FALSE(bag.Place(&m_map, CKyPoint(0, -1), 4));
    // The image is still -1 after two refusals, so Place sets it only once the position has been
    // accepted.
    EXPECT_EQ(bag.GetImage(), -1);
    EXPECT_TRUE(bag.Place(&m_map, CKyPoint(47, 47), 4));
    EXPECT_EQ(bag.GetImage(), 4);

    const int32_t power = GlobalDataGet()->GetGlobalVariables()->CrystalPower();
    // With a power of zero the expected income would equal that of a crystal without a resource,
    // and the last comparison would prove nothing.
    ASSERT_GT(power, 0);
    CNorCrystal crystal(ObjectId(CNorCrystal::kType, 1));
    EXPECT_TRUE(crystal.GetIncome().IsZero());
    crystal.SetResource(LResourceType::L_RED);
    CCurrency red;
    // The other currencies are zeroed first, since the comparison covers the whole purse and not
    // just the red part.
    red.Clear();
    red.Set(CCurrency::kRed, power);
    EXPECT_EQ(crystal.GetIncome(), red);
}

TEST_F(MapFeaturesTest, TombEntries) {
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID dwarf = PlayerIdsOf(kDwarfPlayer).player;
    const CNorvastID neutral = PlayerIdsOf(kNeutralPlayer).player;
    // This neutral stack serves both as an id that is no player and as the killer whose leader the
    // tomb remembers.
    CNorStack* wolves = AddTestStack(m_map, kNeutralPlayer, sample::kArmouredLeader, CKyPoint(20, 20));
    CNorTomb* tomb = Place<CNorTomb>(CKyPoint(5, 5));
    // Refused: nobody named, or a non-player on either side.
    EXPECT_FALSE(
        tomb->AddEntry(m_visitor, &m_map, CNorvastID(), CNorvastID(), CNorvastID(), "x", TurnValue(1)));
    EXPECT_FALSE(tomb->AddEntry(m_visitor, &m_map, human, CNorvastID(), wolves->GetId(), "x", TurnValue(1)));
    EXPECT_FALSE(tomb->AddEntry(m_visitor, &m_map, wolves->GetId(), CNorvastID(), dwarf, "x", TurnValue(1)));
    EXPECT_TRUE(tomb->GetEntries().empty());

    // The arguments run: the dead stack's player, the killing stack, the killing player, the dead
    // stack's name, the turn. No killing stack is given here, so the player is recorded as the
    // killer.
    EXPECT_TRUE(tomb->AddEntry(m_visitor, &m_map, human, CNorvastID(), dwarf, "Red Company", TurnValue(4)));
    EXPECT_TRUE(
        tomb->AddEntry(m_visitor, &m_map, human, wolves->GetId(), neutral, "Blue Company", TurnValue(6)));
    // Neutrals without an existing killing stack are remembered as the player.
    EXPECT_TRUE(tomb->AddEntry(m_visitor, &m_map, dwarf, ObjectId(CNorStack::kType, 99), neutral, "Lost",
                               TurnValue(7)));
    ASSERT_EQ(tomb->GetEntries().size(), 3u);
    EXPECT_EQ(tomb->GetEntries()[0].killer, dwarf);
    // For a neutral killer the entry keeps the type id of the stack's leader, not the id of the
    // stack or of the neutral player.
    EXPECT_EQ(tomb->GetEntries()[1].killer, Gid(sample::kArmouredLeader));
    EXPECT_EQ(tomb->GetEntries()[2].killer, neutral);
    EXPECT_EQ(tomb->GetEntries()[1].turn.Get(), 6);
    // The name is kept as an index. This is the second name entered, hence 1, so the check depends
    // on the order of the AddEntry calls above.
    EXPECT_EQ(tomb->GetEntries()[1].stackName.GetIndex(), 1);

    // The tomb starts at (0, 0) so that the search there can show that PlaceAndAddEntry really
    // moved it to (8, 9).
    CNorTomb* second = Place<CNorTomb>(CKyPoint(0, 0));
    EXPECT_TRUE(second->PlaceAndAddEntry(m_visitor, &m_map, CKyPoint(8, 9), dwarf, CNorvastID(), human,
                                         "Red Company", TurnValue(2)));
    EXPECT_EQ(FindTombAt(&m_map, CKyPoint(8, 9)), second);
    EXPECT_EQ(FindTombAt(&m_map, CKyPoint(5, 5)), tomb);
    EXPECT_EQ(FindTombAt(&m_map, CKyPoint(0, 0)), nullptr);
    // "Red Company" stands in both tombs, under different players, so name and player must both
    // match. Upper and lower case count as different.
    EXPECT_EQ(FindTombWithEntry(&m_map, human, "Red Company"), tomb);
    EXPECT_EQ(FindTombWithEntry(&m_map, dwarf, "Red Company"), second);
    EXPECT_EQ(FindTombWithEntry(&m_map, human, "red company"), nullptr);
}

// The three stacks differ only in their cell, and the ground is changed under two of them, so the
// ground alone decides between them. Ids of a missing stack or of a player give false as well.
TEST_F(MapFeaturesTest, WhichDyingStacksLeaveATomb) {
    CNorStack* onPlain = AddTestStack(m_map, kHumanPlayer, sample::kArmouredLeader, CKyPoint(10, 10));
    CNorStack* inForest = AddTestStack(m_map, kHumanPlayer, sample::kArmouredLeader, CKyPoint(11, 10));
    CNorStack* onWater = AddTestStack(m_map, kHumanPlayer, sample::kArmouredLeader, CKyPoint(12, 10));
    MapPointSet changed;
    ASSERT_TRUE(
        VisitorMapGround(LGroundCategory::L_FOREST, {CKyPoint(11, 10)}, &changed, &m_map, kVisitorApply));
    ASSERT_TRUE(
        VisitorMapGround(LGroundCategory::L_WATER, {CKyPoint(12, 10)}, &changed, &m_map, kVisitorApply));
    EXPECT_TRUE(CanLeaveTomb(&m_map, onPlain->GetId()));
    EXPECT_FALSE(CanLeaveTomb(&m_map, inForest->GetId()));
    EXPECT_FALSE(CanLeaveTomb(&m_map, onWater->GetId()));
    EXPECT_FALSE(CanLeaveTomb(&m_map, ObjectId(CNorStack::kType, 99)));
    EXPECT_FALSE(CanLeaveTomb(&m_map, PlayerIdsOf(kHumanPlayer).player));
}

TEST_F(MapFeaturesTest, RoadAndLandmarkRecords) {
    const CNorvastID roadId = ObjectId(CNorRoad::kType, 1);
    struct Row {
        const char* what;
        bool withVar;
        int32_t x;
        std::string message;
    };
    const Row rows[] = {
        {"a record without VAR", false, 143, ""},
        {"a road beyond the largest map", true, 144, "NorvastRoad: Invalid road position 144:5"},
    };
    for (const Row& row : rows) {
        CNorRoad road(roadId);
        // The road starts with variant 9, so reading 0 afterwards proves that a record without VAR
        // resets the variant instead of leaving the old one.
        road.SetPicture(3, 9);
        EXPECT_EQ(LoadRecord(road, "SRoad.dbf",
                             [&](INorvastStream& s) {
                                 Id(s, "ROAD_ID", roadId);
                                 Byte(s, "INDEX", 7);
                                 if (row.withVar) Byte(s, "VAR", 2);
                                 Int(s, "POS_X", row.x);
                                 Int(s, "POS_Y", 5);
                             }),
                  row.message)
            << row.what;
        if (row.message.empty()) {
            EXPECT_EQ(road.GetIndex(), 7);
            EXPECT_EQ(road.GetVariant(), 0);
            EXPECT_EQ(road.GetPosition(), CKyPoint(143, 5));
        }
    }

    // A landmark read without a size takes its type's, and its check covers every cell of it.
    const CNorvastID mark = m_map.CreateId(CNorLandmark::kType);
    // The inner lambda copies `type` because it runs after this call has returned and the
    // parameter is gone. No size is written, so the loaded landmark must get it from its type.
    auto writeLandmark = [&](const char* type) {
        return [&, type](INorvastStream& s) {
            Id(s, "LMARK_ID", mark);
            Id(s, "TYPE", Gid(type));
            Int(s, "POS_X", 20);
            Int(s, "POS_Y", 21);
        };
    };
    auto* landmark = new CNorLandmark(mark);
    EXPECT_EQ(LoadRecord(*landmark, "SLmark.dbf", writeLandmark("G000MM0004")), "");
    EXPECT_EQ(landmark->GetSize(), CKyPoint(3, 3));
    ASSERT_TRUE(m_map.InsertObject(landmark));
    AddToPlan(m_map, *landmark);
    EXPECT_TRUE(landmark->IsValid(&m_map));
    // The landmark leaves the plan while its size is still the one it was added with. It is then
    // added as 2 by 2 and grown back to 3 by 3, so the plan holds 4 of the 9 cells that the check
    // visits.
    ASSERT_TRUE(GetNorvastPlanForChange(&m_map)->RemoveElement(landmark, true));
    landmark->SetSize(CKyPoint(2, 2));
    AddToPlan(m_map, *landmark);
    landmark->SetSize(CKyPoint(3, 3));
    EXPECT_FALSE(landmark->IsValid(&m_map));

    CNorLandmark unknown(mark);
    EXPECT_EQ(LoadRecord(unknown, "SLmark.dbf", writeLandmark("G000MM00ff")),
              "Scenario: Error invalid value 'G000MM00ff' in field 'TYPE'");
    CNorLandmark typed(mark);
    // An unknown type is reported here by false, where the load above fails with a message. A
    // known one also brings its size, 2 by 2.
    EXPECT_FALSE(typed.SetLandmarkType(m_visitor, Gid("G000MM00ff")));
    EXPECT_TRUE(typed.SetLandmarkType(m_visitor, Gid("G000MM0001")));
    EXPECT_EQ(typed.GetSize(), CKyPoint(2, 2));
}

TEST_F(MapFeaturesTest, CrystalResourcesAreLookedUp) {
    const CNorvastID id = ObjectId(CNorCrystal::kType, 1);
    CNorCrystal crystal(id);
    // The resource byte is looked up while loading, and 77 is not among the known values, so the
    // load stops with a message that names the field and the value.
    EXPECT_EQ(LoadRecord(crystal, "SCrys.dbf",
                         [&](INorvastStream& s) {
                             Id(s, "CRYSTAL_ID", id);
                             Byte(s, "RESOURCE", 77);
                             Int(s, "POS_X", 1);
                             Int(s, "POS_Y", 1);
                             Int(s, "AIPRIORITY", 3);
                         }),
              "StreamLookup: Invalid lookup RESOURCE: 77");
}

TEST_F(MapFeaturesTest, Ruins) {
    CNorRuin* ruin = Place<CNorRuin>(CKyPoint(10, 20));
    CNorRuin fresh(ObjectId(CNorRuin::kType, 5));
    EXPECT_EQ(fresh.GetSize(), CKyPoint(3, 3));
    EXPECT_EQ(fresh.GetPosition(), CKyPoint(-1, -1));
    EXPECT_EQ(fresh.GetAiPriority(), 3);
    EXPECT_TRUE(fresh.GetLooter().IsEmpty());
    EXPECT_TRUE(fresh.GetItem().IsEmpty());
    EXPECT_TRUE(fresh.GetVisiters().empty());

    const CNorvastID a = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID b = PlayerIdsOf(kDwarfPlayer).player;
    // A looter can be replaced by another player only after being cleared with an empty id. The
    // refused call leaves the first one in place.
    EXPECT_TRUE(ruin->SetLooter(m_visitor, a));
    EXPECT_FALSE(ruin->SetLooter(m_visitor, b));
    EXPECT_EQ(ruin->GetLooter(), a);
    EXPECT_TRUE(ruin->SetLooter(m_visitor, CNorvastID()));
    EXPECT_TRUE(ruin->SetLooter(m_visitor, b));
    EXPECT_EQ(ruin->GetLooter(), b);

    // Adding the same visitor twice succeeds both times but is stored once.
    EXPECT_TRUE(ruin->AddVisiter(m_visitor, a));
    EXPECT_TRUE(ruin->AddVisiter(m_visitor, a));
    EXPECT_EQ(ruin->GetVisiters().size(), 1u);
    EXPECT_TRUE(ruin->HasVisiter(a));
    EXPECT_FALSE(ruin->HasVisiter(b));

    // The last cell is position plus size minus one: 10 + 3 - 1 = 12 and 20 + 3 - 1 = 22. The
    // entrance is that same cell.
    EXPECT_EQ(ruin->GetLastCell(), CKyPoint(12, 22));
    CKyPoint entrance;
    EXPECT_TRUE(GetRuinEntrance(&m_map, ruin->GetId(), entrance));
    EXPECT_EQ(entrance, CKyPoint(12, 22));
    // A failed lookup resets the output to (0, 0), so a caller that ignores the result does not
    // keep the previous entrance.
    EXPECT_FALSE(GetRuinEntrance(&m_map, ObjectId(CNorRuin::kType, 99), entrance));
    EXPECT_EQ(entrance, CKyPoint(0, 0));
    EXPECT_TRUE(ruin->Contains(CKyPoint(12, 22)));
    EXPECT_TRUE(ruin->Contains(CKyPoint(10, 20)));
    // Column 13 is 10 + 3, the first one past the ruin, and row 19 lies just above it.
    EXPECT_FALSE(ruin->Contains(CKyPoint(13, 22)));
    EXPECT_FALSE(ruin->Contains(CKyPoint(12, 19)));

    AddToPlan(m_map, *ruin);
    EXPECT_TRUE(ruin->IsValid(&m_map));
    // Another ruin comes first at one of its cells: a newer entry of a cell goes before the older.
    CNorRuin* other = Place<CNorRuin>(CKyPoint(12, 22));
    AddToPlan(m_map, *other);
    // The two ruins share the single cell (12, 22), and finding the other one there first is
    // enough to make this one invalid.
    EXPECT_FALSE(ruin->IsValid(&m_map));
}
