// Stack templates: their records through the file, the tables and a message, the stored records a
// load refuses or reads partly, their validity, and the visitor that sets their standing order.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenLib/StackTemplateVisitors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace scentest;

namespace {

namespace us = unitsample;

// Sub-races are numbered like the players they belong to, so a caller passes a player's number to
// get that player's sub-race.
CNorvastID SubRaceOf(int counter) {
    return ObjectId(kIdTypeSubRace, counter);
}

// A human template: the leader on place 1, a big soldier on 2 and 3, a soldier on 5; modifiers on
// places 2 and 5, given out of place order.
CNorStackTemplate* AddBorderWatch(CNorvastScenarioMap& map) {
    // The pointer stays in use after the insertion, so tests can change the template in the map.
    // The checks are EXPECT and not ASSERT because gtest's fatal assertions need a function that
    // returns void.
    auto* t = new CNorStackTemplate(map.CreateId(CNorStackTemplate::kType));
    t->SetOwner(PlayerIdsOf(kHumanPlayer).player);
    t->SetSubRace(SubRaceOf(kHumanPlayer));
    t->SetName("Border watch");
    t->SetLeader(Gid(us::kLeader));
    // The order of these calls matters to the stored form, where a place holds an index into the
    // list of types: the leader is 0, the big soldier 1 and the soldier 2. The tests that edit
    // "UNIT_1", "UNIT_2" or a "POS_" field rely on it.
    EXPECT_TRUE(t->AddUnitType(Gid(us::kLeader)));
    EXPECT_TRUE(t->AddUnitType(Gid(us::kBigSoldier)));
    EXPECT_TRUE(t->AddUnitType(Gid(us::kSoldier)));
    EXPECT_TRUE(t->SetUnitAtPosition(1, Gid(us::kLeader)));
    // A big unit fills two places, and both name its type. That is one unit and not two, which
    // matters when leaders are counted.
    EXPECT_TRUE(t->SetUnitAtPosition(2, Gid(us::kBigSoldier)));
    EXPECT_TRUE(t->SetUnitAtPosition(3, Gid(us::kBigSoldier)));
    EXPECT_TRUE(t->SetUnitAtPosition(5, Gid(us::kSoldier)));
    t->SetUseFacing(true);
    EXPECT_TRUE(t->SetFacing(5));
    // The places come as 5, 2, 5 on purpose. Read back, the list is the keen blade on 2, then
    // stoneskin and frailty on 5, so both the grouping and the order within a place can be seen.
    t->AddTemplateModifier(Gid(us::kStoneskin), 5);
    t->AddTemplateModifier(Gid(us::kKeenBlade), 2);
    t->AddTemplateModifier(Gid(us::kFrailty), 5);
    EXPECT_TRUE(map.InsertObject(t));
    return t;
}

// The unit world with two templates: the border watch, which the tests edit, and a plain dwarven
// one, which shows that the records of several templates stay apart.
class StackTemplates : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildUnitWorld(m_map);
        // The quest log has no table: it would not come back from the tables.
        m_map.EraseObject(GetQuestLogId(m_map.GetId()));
        // This template has to be made first: it then gets the id "S001TM0000", which the expected
        // error texts and table rows spell out.
        m_template = AddBorderWatch(m_map);
        // A second template without modifiers, owned by the dwarves, with a target.
        auto* other = new CNorStackTemplate(m_map.CreateId(CNorStackTemplate::kType));
        other->SetOwner(PlayerIdsOf(kDwarfPlayer).player);
        other->SetLeader(Gid(us::kLeader));
        other->AddUnitType(Gid(us::kLeader));
        other->SetUnitAtPosition(0, Gid(us::kLeader));
        CTestVisitor visitor(&m_map);
        other->ChangeOrder(visitor, LOrderCategory::L_GUARD, CNorvastID());
        ASSERT_TRUE(m_map.InsertObject(other));
        ASSERT_TRUE(m_map.RebuildIdCounters());
    }

    // Saves the map as it stands and gives the bytes of the file. Call it after the last change to
    // the map that the file should contain.
    std::vector<uint8_t> Saved() {
        std::string errors;
        EXPECT_TRUE(SaveMap(m_map, m_dir / "t.sg", &errors)) << errors;
        return kytest::ReadBytes(m_dir / "t.sg");
    }
    // Loads `bytes`; the first error line, or "" with `map` filled.
    std::string Load(const std::vector<uint8_t>& bytes, CNorvastScenarioMap& map) {
        return LoadBytes(map, m_dir / "load.sg", bytes);
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    CNorStackTemplate* m_template = nullptr;
    kytest::TempDir m_dir;
};

// Copies the modifiers into a std::vector, which can be compared with == against a list written
// out in a test.
std::vector<CNorStackTemplate::Modifier> ModifiersOf(const CNorStackTemplate& t) {
    return std::vector<CNorStackTemplate::Modifier>(t.GetModifiers().begin(), t.GetModifiers().end());
}

} // namespace

// The same templates go through the file twice, through the tables and through a message. The
// first load is checked field by field, and the other ways are then compared with its records.
TEST_F(StackTemplates, TheFileTheTablesAndAMessageGiveTheSameTemplates) {
    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, m_dir / "1.sg", &errors)) << errors;
    CNorvastScenarioMap fromFile(ScenarioId());
    ASSERT_TRUE(LoadMap(fromFile, m_dir / "1.sg", &errors)) << errors;
    EXPECT_TRUE(fromFile.RebuildIdCounters());
    const CNorStackTemplate* read = GetStackTemplate(&fromFile, m_template->GetId());
    ASSERT_NE(read, nullptr);
    // The modifiers come back grouped by place, each place's in the order they were given.
    const std::vector<CNorStackTemplate::Modifier> byPlace = {
        {Gid(us::kKeenBlade), 2}, {Gid(us::kStoneskin), 5}, {Gid(us::kFrailty), 5}};
    EXPECT_EQ(ModifiersOf(*read), byPlace);
    EXPECT_EQ(read->GetUnitAtPosition(3), Gid(us::kBigSoldier));
    // Place 4 is an empty place and 6 lies behind the last place, 5. Both give an empty id, so a
    // caller cannot tell them apart by the result.
    EXPECT_EQ(read->GetUnitAtPosition(4), CNorvastID());
    EXPECT_EQ(read->GetUnitAtPosition(6), CNorvastID());
    // The type stands on places 2 and 3, and the search gives the lower one. A type that stands on
    // no place gives -1.
    EXPECT_EQ(read->FindUnitPosition(Gid(us::kBigSoldier)), 2);
    EXPECT_EQ(read->FindUnitPosition(Gid(us::kArcher)), -1);
    EXPECT_EQ(read->GetTemplateName().GetText(), b_s("Border watch"));
    EXPECT_EQ(read->GetLeader(), Gid(us::kLeader));
    EXPECT_TRUE(read->GetUseFacing());
    EXPECT_EQ(read->GetFacing(), 5);
    KyVector<CNorStackTemplate::Modifier> ofPlace5;
    EXPECT_TRUE(read->GetTemplateModifiers(ofPlace5, 5));
    EXPECT_EQ(ofPlace5.size(), 2u);

    // Taken after the first load, when the modifiers are already grouped by place. Saving and
    // loading this map again must change nothing more.
    const auto records = ObjectRecords(fromFile);
    ASSERT_TRUE(SaveMap(fromFile, m_dir / "2.sg", &errors)) << errors;
    CNorvastScenarioMap second(ScenarioId());
    ASSERT_TRUE(LoadMap(second, m_dir / "2.sg", &errors)) << errors;
    EXPECT_EQ(ObjectRecords(second), records);

    CreateTestTables(m_dir.Path());
    ASSERT_TRUE(SaveMapToTables(fromFile, m_dir.Path(), &errors)) << errors;
    CNorvastScenarioMap fromTables(ScenarioId());
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    EXPECT_TRUE(fromTables.RebuildIdCounters());
    EXPECT_EQ(ObjectRecords(fromTables), records);
    EXPECT_EQ(TableRows(m_dir / "SStkTemp.dbf", {"ID"}).size(), 2u);
    // The rows follow the places and, within place 5, the order in which the modifiers were given:
    // 0001 comes before 0004, but 0005 on place 2 comes before both. The second template has no
    // modifiers and adds no row.
    EXPECT_EQ(TableRows(m_dir / "SStkTemM.dbf", {"TEMPLAT_ID", "UNIT_POS", "MODIF_ID"}),
              (std::vector<std::string>{"TEMPLAT_ID=S001TM0000|UNIT_POS=2|MODIF_ID=G000UM0005",
                                        "TEMPLAT_ID=S001TM0000|UNIT_POS=5|MODIF_ID=G000UM0001",
                                        "TEMPLAT_ID=S001TM0000|UNIT_POS=5|MODIF_ID=G000UM0004"}));

    const std::unique_ptr<CNorvastScenarioMap> fromMessage = ThroughMessage(fromFile);
    ASSERT_TRUE(fromMessage);
    EXPECT_TRUE(fromMessage->RebuildIdCounters());
    EXPECT_EQ(ObjectRecords(*fromMessage), records);
}

// One change to the saved border watch, then the load: the template it gives or the error.
TEST_F(StackTemplates, StoredTemplatesThatAreReadPartlyOrRefused) {
    // Kept as a value because each case loads a new map and has to find its own copy of the
    // template there.
    const CNorvastID id = m_template->GetId();
    // The modifier count is the field named by the template's id holding 3.
    std::string countField = Text(id);
    // The needle is 14 bytes long: the ten characters of the id and the number 3 in little-endian
    // order. The id alone would not do, since it also occurs in the file with other bytes behind
    // it.
    countField.append(4, '\0');
    ky::PutLe32(reinterpret_cast<uint8_t*>(&countField[countField.size() - 4]), 3);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        std::string error;
        // Runs only when the load gives no error, so a refused case passes nullptr.
        std::function<void(const CNorStackTemplate&)> check;
    };
    // With three types the valid indexes are 0 to 2, and -1 marks an empty place. The index cases
    // therefore use 3 and -2, the nearest values outside. Where an edit names a field that occurs
    // more than once, the first one is changed.
    const std::vector<Case> cases = {
        {"as saved", [](std::vector<uint8_t>&) {}, "",
         [](const CNorStackTemplate& t) {
             EXPECT_EQ(t.GetUnitTypes().size(), 3u);
             EXPECT_EQ(t.GetModifiers().size(), 3u);
         }},
        {"a facing of 8",
         [](std::vector<uint8_t>& f) {
             // The field after "USE_FACING" and its byte.
             const size_t at = Find(f, "USE_FACING", kScenarioFileHeaderSize);
             ASSERT_NE(at, std::string::npos);
             // "USE_FACING" is 10 characters and its value one byte, so the next field name must
             // start 11 bytes on. Checking this also keeps the search from matching the "FACING"
             // inside "USE_FACING".
             ASSERT_EQ(Find(f, "FACING", at + 11), at + 11);
             // Skips the 6 characters of "FACING" to the lowest byte of its value, which turns the
             // stored 5 into 8.
             f[at + 11 + 6] = 8;
         },
         "NorStack: Invalid facing '8' for 'S001TM0000'", nullptr},
        {"without the facing in use the stored facing stays",
         [](std::vector<uint8_t>& f) {
             const size_t at = Find(f, "USE_FACING", kScenarioFileHeaderSize);
             ASSERT_NE(at, std::string::npos);
             // The byte right behind the 10 characters of the name is the flag. Clearing it does
             // not touch the facing stored after it, so the 5 is still read.
             f[at + 10] = 0;
         },
         "",
         [](const CNorStackTemplate& t) {
             EXPECT_FALSE(t.GetUseFacing());
             EXPECT_EQ(t.GetFacing(), 5);
         }},
        {"a place naming the fourth of three types",
         [](std::vector<uint8_t>& f) { EditIntField(f, "POS_5", 3); }, "StreamUnits: invalid index", nullptr},
        {"a place below -1", [](std::vector<uint8_t>& f) { EditIntField(f, "POS_0", -2); },
         "StreamUnits: invalid index", nullptr},
        {"a unit type the global data lacks",
         [](std::vector<uint8_t>& f) { EditTextField(f, "UNIT_1", "G000UU0999"); },
         "NorUnit: Invalid unit type 'G000UU0999'", nullptr},
        {"a leader type the global data lacks",
         [](std::vector<uint8_t>& f) {
             // The scenario information holds "MAX_LEADER": the template's field follows its class.
             const size_t at = Find(f, std::string("LEADER\x0b\0\0\0", 10), kScenarioFileHeaderSize);
             // The needle adds the length 11 to the name to get past "MAX_LEADER". Its own size,
             // 10, is given explicitly because the zero bytes in the literal would otherwise end
             // the string early.
             ASSERT_NE(at, std::string::npos);
             const std::string type = "G000UU0999";
             // The text starts 10 bytes in, after the 6 characters of the name and the 4 bytes of
             // the length. The new id has ten characters like the old one, so nothing behind it
             // moves.
             std::copy(type.begin(), type.end(), f.begin() + static_cast<ptrdiff_t>(at + 10));
         },
         "NorUnit: Invalid unit type 'G000UU0999'", nullptr},
        {"an empty second type ends the list, even before a type the data lacks",
         [](std::vector<uint8_t>& f) {
             EditTextField(f, "UNIT_1", "G000000000");
             // This type would be refused if it were read, so a load without an error proves that
             // reading stops at the empty entry before it.
             EditTextField(f, "UNIT_2", "G000UU0999");
             // Places 2, 3 and 5 hold the indexes 1, 1 and 2, which no longer exist once the list
             // has a single type. They are emptied so that the load does not fail for an invalid
             // index. Place 1 holds index 0 and stays.
             EditIntField(f, "POS_2", -1);
             EditIntField(f, "POS_3", -1);
             EditIntField(f, "POS_5", -1);
         },
         "",
         [](const CNorStackTemplate& t) {
             ASSERT_EQ(t.GetUnitTypes().size(), 1u);
             EXPECT_EQ(t.GetUnitTypes()[0], Gid(us::kLeader));
             EXPECT_EQ(t.GetUnitAtPosition(1), Gid(us::kLeader));
         }},
        {"a template stored without a modifier count has no modifiers",
         [&](std::vector<uint8_t>& f) {
             const size_t at = Find(f, countField, kScenarioFileHeaderSize);
             ASSERT_NE(at, std::string::npos);
             // Removes the id and the count together, 14 bytes. The records that belong to the
             // count now start at this position.
             f.erase(f.begin() + static_cast<ptrdiff_t>(at),
                     f.begin() + static_cast<ptrdiff_t>(at + countField.size()));
             // Its three records go with it.
             for (int i = 0; i < 3; ++i) {
                 // After each removal the next record moves up, so searching from the same
                 // position finds all three in turn.
                 const size_t record = Find(f, "UNIT_POS", at);
                 ASSERT_NE(record, std::string::npos);
                 // One record is 35 bytes: the name "UNIT_POS" and a 4-byte number, then the
                 // 8-character name "MODIF_ID" with a 4-byte length and 11 bytes of text. Leaving
                 // any of them behind would put stray bytes in front of the next field.
                 const size_t size = 8 + 4 + 8 + 4 + 11;
                 f.erase(f.begin() + static_cast<ptrdiff_t>(record),
                         f.begin() + static_cast<ptrdiff_t>(record + size));
             }
         },
         "", [](const CNorStackTemplate& t) { EXPECT_TRUE(t.GetModifiers().empty()); }},
        {"a modifier at place 6", [](std::vector<uint8_t>& f) { EditIntField(f, "UNIT_POS", 6); },
         "Scenario: Error invalid value '6' in field 'UNIT_POS'", nullptr},
        {"a modifier at place -1", [](std::vector<uint8_t>& f) { EditIntField(f, "UNIT_POS", -1); },
         "Scenario: Error invalid value '-1' in field 'UNIT_POS'", nullptr},
        {"a modifier at place 0", [](std::vector<uint8_t>& f) { EditIntField(f, "UNIT_POS", 0); }, "",
         [](const CNorStackTemplate& t) {
             // The records are stored by place, so the edit hits the first one, the keen blade's,
             // and moves it from 2 to 0. Place 0 is the lowest valid one; -1 and 6 on either side
             // of the range are refused above.
             EXPECT_EQ(ModifiersOf(t),
                       (std::vector<CNorStackTemplate::Modifier>{
                           {Gid(us::kKeenBlade), 0}, {Gid(us::kStoneskin), 5}, {Gid(us::kFrailty), 5}}));
         }},
        {"a modifier record without its place is skipped",
         [](std::vector<uint8_t>& f) { DropField(f, "UNIT_POS", 4); }, "",
         [](const CNorStackTemplate& t) {
             // Only the keen blade's record lost its place. It is left out without an error, and
             // the two records after it are still read in full.
             EXPECT_EQ(ModifiersOf(t), (std::vector<CNorStackTemplate::Modifier>{{Gid(us::kStoneskin), 5},
                                                                                 {Gid(us::kFrailty), 5}}));
         }},
    };
    const std::vector<uint8_t> saved = Saved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the saved bytes again, so the offsets it looks for are not shifted
        // by another case.
        std::vector<uint8_t> file = saved;
        c.change(file);
        CNorvastScenarioMap map(ScenarioId());
        EXPECT_EQ(Load(file, map), c.error);
        if (c.check && c.error.empty()) {
            const CNorStackTemplate* t = GetStackTemplate(&map, id);
            ASSERT_NE(t, nullptr);
            c.check(*t);
        }
    }
}

// Each case changes one thing in a fresh border watch and asks the template whether it is valid.
// The template may have no leader type on its places but not two leaders, needs a player as its
// owner, and may have no sub-race or that of its owner.
TEST_F(StackTemplates, ValidityOfPlacesOwnerAndSubRace) {
    struct Case {
        const char* what;
        std::function<void(CNorStackTemplate&)> change;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"as built", [](CNorStackTemplate&) {}, true},
        {"a big type is one leader-free lane", [](CNorStackTemplate&) {}, true},
        {"no leader type on any place",
         [](CNorStackTemplate& t) { ASSERT_TRUE(t.SetUnitAtPosition(1, CNorvastID())); }, true},
        {"two places hold leader types",
         [](CNorStackTemplate& t) { ASSERT_TRUE(t.SetUnitAtPosition(4, Gid(us::kLeader))); }, false},
        {"a big leader type tested once for its lane",
         [](CNorStackTemplate& t) {
             ASSERT_TRUE(t.AddUnitType(Gid(us::kBigLeader)));
             // Place 1 gives up its leader so that the big leader is the only one left. It fills
             // places 2 and 3; counted once per place it would make two leaders and the template
             // would be refused.
             ASSERT_TRUE(t.SetUnitAtPosition(1, CNorvastID()));
             ASSERT_TRUE(t.SetUnitAtPosition(2, Gid(us::kBigLeader)));
             ASSERT_TRUE(t.SetUnitAtPosition(3, Gid(us::kBigLeader)));
         },
         true},
        {"a placed type the global data lacks",
         [](CNorStackTemplate& t) {
             // Adding and placing an unknown type both succeed. Only the validity check looks the
             // type up in the global data and refuses it.
             ASSERT_TRUE(t.AddUnitType(Gid("G000UU0999")));
             ASSERT_TRUE(t.SetUnitAtPosition(4, Gid("G000UU0999")));
         },
         false},
        {"no owner", [](CNorStackTemplate& t) { t.SetOwner(CNorvastID()); }, false},
        {"an owner that is no player", [](CNorStackTemplate& t) { t.SetOwner(SubRaceOf(1)); }, false},
        {"no sub-race", [](CNorStackTemplate& t) { t.SetSubRace(CNorvastID()); }, true},
        {"another player's sub-race", [](CNorStackTemplate& t) { t.SetSubRace(SubRaceOf(kDwarfPlayer)); },
         false},
        {"a sub-race that is no sub-race",
         [](CNorStackTemplate& t) { t.SetSubRace(PlayerIdsOf(kHumanPlayer).player); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The template is changed in place, so each case builds its own world and leaves the
        // fixture's map alone.
        CNorvastScenarioMap map(ScenarioId());
        BuildUnitWorld(map);
        CNorStackTemplate* t = AddBorderWatch(map);
        c.change(*t);
        EXPECT_EQ(t->IsValid(&map), c.valid);
    }
}

// The visitor weighs the order against the template's owner and sub-race and against the kind of
// object the target names. The objects made first give each order a fitting target and several
// that do not fit.
TEST_F(StackTemplates, TheOrderVisitorChecksOwnerSubRaceAndTarget) {
    // This and "neutral" below hold the ids of templates, not of players. They stand for the side
    // that the template belongs to.
    const CNorvastID human = m_template->GetId();
    // A neutral template of the neutral sub-race.
    auto* wild = new CNorStackTemplate(m_map.CreateId(CNorStackTemplate::kType));
    wild->SetOwner(PlayerIdsOf(kNeutralPlayer).player);
    wild->SetSubRace(SubRaceOf(3));
    ASSERT_TRUE(m_map.InsertObject(wild));
    const CNorvastID neutral = wild->GetId();
    // The human stack shares the sub-race of the human template and the dwarven one does not.
    // Attack and defend orders need opposite answers to that question, so the same two stacks
    // serve for both.
    const CNorvastID humanStack = AddTestStack(m_map, kHumanPlayer, us::kLeader, CKyPoint(5, 5))->GetId();
    const CNorvastID dwarfStack = AddTestStack(m_map, kDwarfPlayer, us::kLeader, CKyPoint(8, 8))->GetId();
    // The town belongs to the dwarves, and the human template may still be ordered to secure it.
    // That order asks for a town but not for one of the template's own side.
    const CNorvastID town = NewVillage(m_map, kDwarfPlayer, CKyPoint(20, 20), 2)->GetId();
    auto* location = new CNorLocation(m_map.CreateId(CNorLocation::kType));
    location->SetPosition(CKyPoint(30, 30));
    ASSERT_TRUE(m_map.InsertObject(location));
    const CNorvastID place = location->GetId();

    struct Case {
        const char* what;
        CNorvastID stackTemplate;
        LOrderCategory order;
        CNorvastID target;
        bool allowed;
    };
    using O = LOrderCategory;
    // Attacking needs a stack of another sub-race and defending one of the own. A neutral template
    // is refused the normal, defend-stack and secure-city orders even with a target that exists,
    // but it may move to a location. A target is refused where the order takes none, as with
    // stand.
    const std::vector<Case> cases = {
        {"normal for a player's template", human, O::L_NORMAL, {}, true},
        {"normal for a neutral template", neutral, O::L_NORMAL, {}, false},
        {"stand with a target", human, O::L_STAND, humanStack, false},
        {"attack another sub-race's stack", human, O::L_ATTACK_STACK, dwarfStack, true},
        {"attack a stack of the own sub-race", human, O::L_ATTACK_STACK, humanStack, false},
        {"attack a missing stack", human, O::L_ATTACK_STACK, ObjectId(CNorStack::kType, 40), false},
        {"attack a town", human, O::L_ATTACK_STACK, town, false},
        {"defend a stack of the own sub-race", human, O::L_DEFEND_STACK, humanStack, true},
        {"defend another sub-race's stack", human, O::L_DEFEND_STACK, dwarfStack, false},
        {"a neutral template defends a stack", neutral, O::L_DEFEND_STACK, dwarfStack, false},
        {"secure a town", human, O::L_SECURE_CITY, town, true},
        {"a neutral template secures a town", neutral, O::L_SECURE_CITY, town, false},
        {"secure a missing town", human, O::L_SECURE_CITY, ObjectId(kIdTypeFortification, 40), false},
        {"secure a stack", human, O::L_SECURE_CITY, humanStack, false},
        {"move to a location", neutral, O::L_MOVE_TO_LOCATION, place, true},
        {"defend a location", human, O::L_DEFEND_LOCATION, place, true},
        {"defend a missing location", human, O::L_DEFEND_LOCATION, ObjectId(kIdTypeLocation, 40), false},
        {"a missing template", ObjectId(CNorStackTemplate::kType, 40), O::L_STAND, {}, false},
        {"a stack given as the template", humanStack, O::L_STAND, {}, false},
        {"an order of no value", human, O(), {}, false},
    };
    for (const Case& c : cases) {
        // The loop runs in mode 0 only, so no case changes the template that the next one checks.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VisitorChangeStackTemplateOrder(c.stackTemplate, c.order, c.target, &m_map, 0), c.allowed);
    }
    // Mode 1 sets both fields of the template alone.
    m_map.ResetChanges();
    // This is the allowed defend case from the table, now applied.
    ASSERT_TRUE(VisitorChangeStackTemplateOrder(human, O::L_DEFEND_STACK, humanStack, &m_map, 1));
    // One changed object means that the template alone is marked. The stack named as the target is
    // only referred to and does not count as changed.
    EXPECT_EQ(m_map.GetChangedSet().size(), 1u);
    EXPECT_TRUE(m_map.GetAddedSet().empty());
    // The pointer from SetUp still reads the new values, so the order was changed in the template
    // that is in the map.
    EXPECT_TRUE(m_template->GetOrder() == O::L_DEFEND_STACK);
    EXPECT_EQ(m_template->GetOrderTarget(), humanStack);
}
