// Event conditions: every kind through a record of the file, the tables and a message; the records
// that must fail; the ids each kind names; the checks against a small scenario.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"
#include "ScenEventFixture.h"

#include "ScenLib/CCapital.h"
#include "ScenLib/CNorEvCondition.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorStreamEnvDB.h"
#include "ScenLib/CNorStreamEnvNet.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace scentest;

namespace {

using CondBytes = std::vector<uint8_t>;

// The identifier type of scenario events.
// What a message carries of one condition record.
CondBytes CondMessage(const std::function<void(INorvastStream&)>& write) {
    // The environment works on this buffer through a pointer, so the buffer is declared first and
    // outlives it. The bytes are copied out on return because the buffer ends with the function.
    CStreamBits bits;
    CNorStreamEnvNet env(&bits);
    write(*env.FindStream(scenstream::kEventConditions, CStreamKeys()));
    return CondBytes(bits.GetData(), bits.GetData() + bits.GetSize());
}

// The bytes serve as a fingerprint of a condition: the tests compare two conditions by their
// images and so need no comparison for each kind. The parameter is not const because the same
// routine also reads, and then fills the pointer it is given.
CondBytes CondImage(CondPtr& condition) {
    return CondMessage([&](INorvastStream& s) { StreamEvConditionRecord(s, condition); });
}

// Reads one condition record from a message: the error ("" for none).
std::string ReadCondMessage(const CondBytes& bytes, CondPtr& condition) {
    // The environment is built the same way for writing and for reading. It is the buffer, made
    // here over existing bytes, that turns the record routine into a reader.
    CStreamBits bits(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    CNorStreamEnvNet env(&bits);
    // The stream is looked up inside the guarded call, so an error from the lookup is reported in
    // the same way as one from the record itself.
    return ErrorOf([&] {
        StreamEvConditionRecord(*env.FindStream(scenstream::kEventConditions, CStreamKeys()), condition);
    });
}

// Offers one round trip for each environment: write the condition, read it into an empty pointer,
// return what was read. The three share one signature so that a test can run them from a table of
// member pointers. They have to be public for that, since a test class derived from the fixture
// may not form a pointer to a protected member by the fixture's name.
class EvConditionTest : public ScenGlobalsTest {
public:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        // The tables must exist before ThroughTables opens an environment on this directory.
        CreateTestTables(m_dir.Path());
    }

    // The writer and the reader use the same key. In the round trip test each kind is stored under
    // it in turn, so a read must give the record written last and not one of an earlier kind.
    CStreamKeys EventKeys() const {
        CStreamKeys keys;
        keys.AddId("ID", ObjectId(kIdTypeEvent, 1));
        return keys;
    }

    CondPtr ThroughFile(CondPtr& condition) {
        const std::string path = m_dir / "cond.sg";
        // Starts out empty, so a null result means that the reader made no condition.
        CondPtr read;
        // Writing and reading share one guard: if the write throws, the read is skipped and the
        // message is that of the write.
        EXPECT_EQ(ErrorOf([&] {
                      WriteFields(path, [&](INorvastStream& s) { StreamEvConditionRecord(s, condition); });
                      ReadFields(path, [&](INorvastStream& s) { StreamEvConditionRecord(s, read); });
                  }),
                  "");
        return read;
    }

    CondPtr ThroughTables(CondPtr& condition) {
        {
            // The writing environment lives in a block of its own, so it is closed and destroyed
            // before the reading one opens the same tables. The second argument selects the
            // direction: false here to write, true below to read.
            CNorStreamEnvDB env(ScenarioId(), false, m_dir.Path().c_str());
            const std::string error = ErrorOf([&] {
                StreamOpener opener(&env, scenstream::kEventConditions, EventKeys());
                opener->BegRecord();
                // The fields must lie between BegRecord and EndRecord, when writing and when
                // reading alike.
                StreamEvConditionRecord(*opener, condition);
                opener->EndRecord();
                opener.Close();
            });
            EXPECT_EQ(error, "");
            // Closing can fail even when no step before it threw, so its result is checked
            // separately. The error text may be null and must not go into the stream as it is.
            EXPECT_TRUE(env.Close()) << (env.GetErrors() ? env.GetErrors() : "");
        }
        CondPtr read;
        CNorStreamEnvDB env(ScenarioId(), true, m_dir.Path().c_str());
        EXPECT_EQ(ErrorOf([&] {
                      StreamOpener opener(&env, scenstream::kEventConditions, EventKeys());
                      opener->BegRecord();
                      StreamEvConditionRecord(*opener, read);
                      opener->EndRecord();
                  }),
                  "");
        return read;
    }

    CondPtr ThroughMessage(CondPtr& condition) {
        CondPtr read;
        // Writing happens first, as the argument, and outside the guard: an error while writing
        // leaves this function as an exception and does not show up in the comparison.
        EXPECT_EQ(ReadCondMessage(CondImage(condition), read), "");
        return read;
    }

    kytest::TempDir m_dir;
};

} // namespace

// Each kind comes back as the same class with the same fields from each environment; its fields
// are not those a new condition of the kind has, so they did travel.
TEST_F(EvConditionTest, EveryKindRoundTripsThroughEachEnvironment) {
    const std::vector<CondKindCase> cases = CondKindCases();
    // Fails when a kind is added to or dropped from the case list without this test being looked
    // at. The loop alone would pass on a shorter list.
    ASSERT_EQ(cases.size(), 16u);
    const std::vector<std::pair<const char*, CondPtr (EvConditionTest::*)(CondPtr&)>> environments = {
        {"file", &EvConditionTest::ThroughFile},
        {"tables", &EvConditionTest::ThroughTables},
        {"message", &EvConditionTest::ThroughMessage}};
    for (const CondKindCase& c : cases) {
        CondPtr condition = c.make();
        const CondBytes image = CondImage(condition);
        // A new condition of the same category serves two checks: that the factory picks the class
        // which the case uses, and that the case has fields worth sending.
        CondPtr fresh = CreateEvCondition(condition->GetCategory());
        // Must stop the test on null, because typeid of a dereferenced null pointer throws.
        ASSERT_TRUE(fresh) << c.what;
        EXPECT_EQ(typeid(*fresh), typeid(*condition)) << c.what;
        EXPECT_NE(CondImage(fresh), image) << c.what;
        for (const auto& [name, through] : environments) {
            // Each environment gets the original condition and not the result of the one before,
            // so a loss in one cannot hide or cause a failure in another.
            CondPtr read = (this->*through)(condition);
            ASSERT_TRUE(read) << c.what << " " << name;
            EXPECT_EQ(typeid(*read), typeid(*condition)) << c.what << " " << name;
            EXPECT_EQ(read->GetCategory(), condition->GetCategory()) << c.what << " " << name;
            // The copy is written as a message again whatever environment it came through, so the
            // bytes are comparable even for the file and the tables.
            EXPECT_EQ(CondImage(read), image) << c.what << " " << name;
        }
    }
}

// A record fills only its kind's columns, the category as its number.
TEST_F(EvConditionTest, ATableRowHoldsOnlyItsKindsColumns) {
    // Picks the case by position, so it depends on the order of CondKindCases: entry 7 must stay
    // the diplomacy condition with players 1 and 2 and the level -40, which the expected row
    // spells out.
    CondPtr diplomacy = CondKindCases()[7].make();
    // The condition read back is needed here only as a sign of success. What the test examines is
    // the row which the round trip leaves in the table.
    ASSERT_TRUE(ThroughTables(diplomacy));
    EXPECT_EQ(
        TableRows(m_dir / scenstream::kEventConditions,
                  {"ID", "CATEGORY", "ID_PLAYER1", "ID_PLAYER2", "DIPLOMACY", "ID_LOC", "ID_STACK",
                   "FREQUENCY", "PCT_LAND"}),
        std::vector<std::string>{"ID=" + Text(ObjectId(kIdTypeEvent, 1)) +
                                 "|CATEGORY=" + std::to_string(LEventCondCategory::L_DIPLOMACY.GetValue()) +
                                 "|ID_PLAYER1=" + Text(CondPlayer(1)) + "|ID_PLAYER2=" + Text(CondPlayer(2)) +
                                 "|DIPLOMACY=-40|ID_LOC=|ID_STACK=|FREQUENCY=|PCT_LAND="});
}

// Records that cannot become a condition fail with the lookup message or the field's range check
// and leave the target as it was.
TEST_F(EvConditionTest, BadRecordsFail) {
    // Forges a record that the normal writer would not produce: the category byte first, then
    // whatever fields the case supplies. The category has to fit in a byte, as 200 does.
    const auto categoryThen = [](int32_t category, const std::function<void(INorvastStream&)>& rest) {
        return CondMessage([&](INorvastStream& s) {
            uint8_t byte = static_cast<uint8_t>(category);
            s.StreamByte("CATEGORY", &byte);
            rest(s);
        });
    };
    const int32_t terraform = LEventCondCategory::L_TRANSFORM_LAND.GetValue();
    const int32_t diplomacy = LEventCondCategory::L_DIPLOMACY.GetValue();
    // An empty error text does not mean success. It marks a case that must fail with some message,
    // whose wording is not fixed.
    const struct {
        const char* what;
        CondBytes bytes;
        std::string error;
    } cases[] = {
        {"unknown category", categoryThen(200, [](INorvastStream&) {}),
         "StreamLookup: Invalid lookup CATEGORY: 200"},
        {"land share 101",
         categoryThen(terraform,
                      [](INorvastStream& s) {
                          int32_t share = 101;
                          s.StreamInt("PCT_LAND", &share);
                      }),
         "Scenario: Error invalid value '101' in field 'PCT_LAND'"},
        {"diplomacy -101",
         categoryThen(diplomacy,
                      [](INorvastStream& s) {
                          // Both player identifiers go in front, empty, so that the reader gets
                          // past them and meets -101 as the diplomacy level. Without them the
                          // record would fail for another reason.
                          CNorvastID none;
                          s.StreamId("ID_PLAYER1", &none);
                          s.StreamId("ID_PLAYER2", &none);
                          int32_t level = -101;
                          s.StreamInt("DIPLOMACY", &level);
                      }),
         "Scenario: Error invalid value '-101' in field 'DIPLOMACY'"},
        {"record ends after the category", categoryThen(diplomacy, [](INorvastStream&) {}), ""},
    };
    for (const auto& c : cases) {
        // The target starts as a kind that none of the records asks for, and its address is noted.
        // If a failed read had reset or replaced it, the pointers compared at the end of the loop
        // would differ.
        CondPtr kept = std::make_unique<CNorCondFrequency>();
        CNorEvCondition* before = kept.get();
        const std::string error = ReadCondMessage(c.bytes, kept);
        if (c.error.empty())
            EXPECT_NE(error, "") << c.what;
        else
            EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(kept.get(), before) << c.what;
    }

    // Nothing to write is refused the same way, before any byte is written.
    CondPtr none;
    CondBytes written;
    // A null condition has no category to write, and the lookup reports it as -1. The assignment
    // to the result is never reached, because the call throws first.
    EXPECT_EQ(ErrorOf([&] { written = CondImage(none); }), "StreamLookup: Invalid lookup CATEGORY: -1");
}

// A row of the enumeration that no kind serves, and an unresolved category, make no condition.
TEST_F(EvConditionTest, OnlyTheSixteenKindsAreMade) {
    // Used only to get at the table of the enumeration. It has to be resolved, or the category 99
    // built on that table would be refused for being unresolved and not for having no kind.
    const LEventCondCategory& last = LEventCondCategory::L_STACK_EXISTS;
    ASSERT_TRUE(last.IsResolved());
    EXPECT_FALSE(CreateEvCondition(LEventCondCategory(last.GetTable(), 99)));
    EXPECT_FALSE(CreateEvCondition(LEventCondCategory()));
}

TEST_F(EvConditionTest, IdsEachKindNames) {
    // A stack identifier that must not appear in any case, since every kind is expected to deny
    // it. It has the type that several kinds do name, so a check of the type alone would not pass.
    const CNorvastID other = ObjectId(kIdTypeStack, 99);
    for (const CondKindCase& c : CondKindCases()) {
        CondPtr condition = c.make();
        KySet<CNorvastID> collected;
        condition->CollectIds(collected);
        // The expected identifiers go through the same kind of set as the collected ones. Both
        // then have the same order, and the order in which a case lists them does not matter.
        KySet<CNorvastID> expected;
        for (const CNorvastID& id : c.ids) {
            expected.insert(id);
            EXPECT_TRUE(condition->Refers(id)) << c.what << " " << Text(id);
        }
        EXPECT_EQ(std::vector<CNorvastID>(collected.begin(), collected.end()),
                  std::vector<CNorvastID>(expected.begin(), expected.end()))
            << c.what;
        // The comparison above cannot see a case that lists an identifier twice, because the set
        // merges the two. Here the plain list is counted: two equal entries would give 1 against
        // 2.
        EXPECT_EQ(collected.size(), c.ids.size()) << c.what;
        EXPECT_FALSE(condition->Refers(other)) << c.what;
        // A kind that names nothing must not take the empty identifier for one of its own.
        if (c.ids.empty()) {
            EXPECT_FALSE(condition->Refers(CNorvastID())) << c.what;
        }
    }
}

namespace {

// A scenario holding one object of each class the conditions name, and items of three types: a
// special one only as a ruin's reward, an armour as an item.
class EvConditionValidityTest : public ScenGlobalsTest {
protected:
    // The objects are left almost bare, because the conditions are checked for the presence and
    // the class of what they name. The order of insertion is free, as each identifier comes from
    // the map's own counter.
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        m_location = Insert(new CNorLocation(m_map.CreateId(CNorLocation::kType)));
        m_city = Insert(new CCapital(m_map.CreateId(CFortification::kType)));
        m_stack = Insert(new CNorStack(m_map.CreateId(CNorStack::kType)));
        m_template = Insert(new CNorStackTemplate(m_map.CreateId(CNorStackTemplate::kType)));
        m_player1 = Insert(new CNorPlayer(m_map.CreateId(CNorPlayer::kType)));
        m_player2 = Insert(new CNorPlayer(m_map.CreateId(CNorPlayer::kType)));
        auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
        // The reward is the one place where the special type occurs. ASpecialTypeMustOccur relies
        // on this: erasing the ruin removes the type from the scenario.
        ruin->SetItem(Gid(kSpecialItem));
        m_ruin = Insert(ruin);
        m_site = Insert(new CNorSiteTrainer(m_map.CreateId(kIdTypeSite)));
        // Another class under a site identifier, as a forged file could bring.
        m_notASite = Insert(new CTestRecord(m_map.CreateId(kIdTypeSite)));
        // The armour really is in the scenario, so a condition that asks for it can only fail
        // because of the sort of item it is.
        AddTestItem(m_map, sample::kArmour);
    }

    // Hands the new object over to the map and gives back its identifier, which is copied before
    // the call and so does not depend on what becomes of the object. The check is an EXPECT
    // because ASSERT works only in functions that return nothing.
    CNorvastID Insert(INorScenarioObject* object) {
        const CNorvastID id = object->GetId();
        EXPECT_TRUE(m_map.InsertObject(object));
        return id;
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    CNorvastID m_location, m_city, m_stack, m_template, m_player1, m_player2, m_ruin, m_site, m_notASite;
};

} // namespace

TEST_F(EvConditionValidityTest, EachKindNeedsItsObjects) {
    const CNorvastID special = Gid(kSpecialItem);
    const CNorvastID armour = Gid(sample::kArmour);
    const CNorvastID unknownType = Gid("G000IG0fff");
    // These three have the right type but a number that SetUp did not insert, so the check fails
    // at the search in the map and not at the type.
    const CNorvastID missingStack = ObjectId(kIdTypeStack, 50);
    const CNorvastID missingTemplate = ObjectId(kIdTypeStackTemplate, 50);
    const CNorvastID missingSite = ObjectId(kIdTypeSite, 50);
    // The helpers from here on build one kind each from bare identifiers. They set whatever they
    // are given, wrong types and empty values included, because it is IsValid that has to refuse
    // them.
    const auto location = [](const CNorvastID& id) {
        return CondOf<CNorCondLocation>([&](auto& c) { c.SetLocation(id); });
    };
    const auto city = [](const CNorvastID& id) {
        return CondOf<CNorCondOwnCity>([&](auto& c) { c.SetCity(id); });
    };
    // Takes the identifier of a stack or of a stack template; the table below expects both to be
    // accepted.
    const auto kill = [](const CNorvastID& id) {
        return CondOf<CNorCondKillStack>([&](auto& c) { c.SetStack(id); });
    };
    const auto exists = [](const CNorvastID& id) {
        return CondOf<CNorCondStackExists>([&](auto& c) { c.SetStack(id); });
    };
    const auto ownItem = [](const CNorvastID& type) {
        return CondOf<CNorCondOwnItem>([&](auto& c) { c.SetItemType(type); });
    };
    // Both parts must hold: a special item type that occurs, and a stack that exists.
    const auto leaderItem = [](const CNorvastID& type, const CNorvastID& stack) {
        return CondOf<CNorCondLeaderOwnItem>([&](auto& c) {
            c.SetItemType(type);
            c.SetStack(stack);
        });
    };
    const auto itemTo = [](const CNorvastID& type, const CNorvastID& loc) {
        return CondOf<CNorCondItemToLocation>([&](auto& c) {
            c.SetItemType(type);
            c.SetLocation(loc);
        });
    };
    // The setter takes the two players together, so the table tries a bad identifier in the first
    // place and in the second.
    const auto players = [](const CNorvastID& a, const CNorvastID& b) {
        return CondOf<CNorCondAlliance>([&](auto& c) { c.SetPlayers(a, b); });
    };
    const auto zone = [](const CNorvastID& stack, const CNorvastID& loc) {
        return CondOf<CNorCondLeaderToZone>([&](auto& c) {
            c.SetStack(stack);
            c.SetLocation(loc);
        });
    };
    const auto toCity = [](const CNorvastID& stack, const CNorvastID& fort) {
        return CondOf<CNorCondLeaderToCity>([&](auto& c) {
            c.SetStack(stack);
            c.SetCity(fort);
        });
    };
    const auto site = [](const CNorvastID& id) {
        return CondOf<CNorCondVisitSite>([&](auto& c) { c.SetSite(id); });
    };
    const auto ruin = [](const CNorvastID& id) {
        return CondOf<CNorCondLootRuin>([&](auto& c) { c.SetRuin(id); });
    };

    // Where a kind takes two identifiers, an invalid row spoils just one of them, so the other
    // cannot be the cause. The row with a test record under a site identifier shows that the type
    // in the identifier is not enough: the object found must also be of the right class.
    const struct {
        const char* what;
        CondPtr condition;
        bool valid;
    } cases[] = {
        {"frequency", std::make_unique<CNorCondFrequency>(), true},
        {"transform land", std::make_unique<CNorCondTerraform>(), true},
        {"location", location(m_location), true},
        {"location naming a ruin", location(m_ruin), false},
        {"location left empty", location(CNorvastID()), false},
        {"own city", city(m_city), true},
        {"own city naming a location", city(m_location), false},
        {"kill stack", kill(m_stack), true},
        {"kill a missing stack", kill(missingStack), false},
        {"kill through a template", kill(m_template), true},
        {"stack exists through a template", exists(m_template), true},
        {"stack exists through a missing template", exists(missingTemplate), false},
        {"stack exists naming a player", exists(m_player1), false},
        {"own a special item that only a ruin gives", ownItem(special), true},
        {"own an armour that occurs", ownItem(armour), false},
        {"own an unknown item type", ownItem(unknownType), false},
        {"own the empty item type", ownItem(CNorvastID()), false},
        {"leader owns a special item", leaderItem(special, m_stack), true},
        {"leader of a missing stack", leaderItem(special, missingStack), false},
        {"leader owns an unknown item type", leaderItem(unknownType, m_stack), false},
        {"item to location", itemTo(special, m_location), true},
        {"item to a city", itemTo(special, m_city), false},
        {"alliance", players(m_player1, m_player2), true},
        {"alliance with a missing player", players(m_player1, CondPlayer(9)), false},
        {"alliance with a city", players(m_city, m_player2), false},
        {"leader to zone", zone(m_template, m_location), true},
        {"leader to a missing zone", zone(m_stack, CondLoc()), false},
        {"leader to city", toCity(m_stack, m_city), true},
        {"leader of a ruin to city", toCity(m_ruin, m_city), false},
        {"visit site", site(m_site), true},
        {"visit a missing site", site(missingSite), false},
        {"visit a site id of another class", site(m_notASite), false},
        {"visit a location", site(m_location), false},
        {"loot ruin", ruin(m_ruin), true},
        {"loot a location", ruin(m_location), false},
    };
    for (const auto& c : cases) {
        // A condition keeps identifiers and no pointers to objects, so the same one can be asked
        // about this scenario and then about none.
        EXPECT_EQ(c.condition->IsValid(&m_map), c.valid) << c.what;
        // Without a scenario only the kinds that name nothing hold.
        EXPECT_EQ(c.condition->IsValid(nullptr),
                  c.condition->GetCategory() == LEventCondCategory::L_FREQUENCY ||
                      c.condition->GetCategory() == LEventCondCategory::L_TRANSFORM_LAND)
            << c.what;
    }
}

// A special type that occurs nowhere does not make a valid condition; an item of it does.
TEST_F(EvConditionValidityTest, ASpecialTypeMustOccur) {
    CondPtr owns = CondOf<CNorCondOwnItem>([](auto& c) { c.SetItemType(Gid(kSpecialItem)); });
    // The ruin has to go first: while it offers the special item as its reward, the condition
    // holds and the test would show nothing.
    ASSERT_TRUE(m_map.EraseObject(m_ruin));
    EXPECT_FALSE(owns->IsValid(&m_map));
    AddTestItem(m_map, kSpecialItem);
    // The condition itself was not touched between the two checks. The answer changes because
    // IsValid searches the scenario again on each call.
    EXPECT_TRUE(owns->IsValid(&m_map));
}
