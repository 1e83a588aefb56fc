// Event effects: every kind through the file, the tables and a message inside a small holder that
// streams them as an event does, the records older files leave partial, the records a load refuses,
// and the checks of the ids the effects name.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"
#include "ScenEventFixture.h"

#include "ScenLib/CNorEvEffect.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorStreamEnvNet.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/CStreamKeys.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

using namespace scentest;

namespace {

// Streams its effects as an event will: their number through the count stream, then one record of
// "SEvEffec.dbf" under the key "ID" per effect.
class CEffectHolder : public INorScenarioObject {
public:
    // The same constant goes to the CStreamRegister entry and to StreamRegisterClass, so the two
    // calls cannot drift apart in spelling.
    static constexpr const char* kRegisteredName = ".?AVCEffectHolder@@";
    explicit CEffectHolder(const CNorvastID& id) : INorScenarioObject(id) {}

    // One body serves both directions: env->IsReading() decides whether the vector is the source
    // or is rebuilt. The count goes first because a read has to know how many records to ask for
    // before it opens them.
    void Stream(INorvastObjectMap*, INorvastStreamEnv* env) override {
        // The count goes in and out: a write starts from the vector's size and sends it, a read
        // has the starting value replaced by the streamed one, and the loop below runs on the
        // result in both cases.
        int32_t count = static_cast<int32_t>(effects.size());
        StreamListLength(env, kCountInventoryContent, m_id, &count);
        CStreamKeys keys;
        keys.AddId("ID", m_id);
        StreamOpener opener(env, scenstream::kEventEffects, keys);
        // Thrown before the vector is touched, so a failed open leaves the effects the holder
        // already had.
        if (opener.HasFailed()) ThrowInvalidStream("");
        // A read replaces the effects instead of adding to them. It also makes the loop's index
        // right, since slot i is the one that pass i has just appended.
        if (env->IsReading()) effects.clear();
        for (int32_t i = 0; i < count; ++i) {
            // Appends an empty pointer that StreamEvEffectRecord fills through its reference
            // parameter; the kind is known only once the record's category has been read, so
            // nothing can be created here.
            if (env->IsReading()) effects.emplace_back();
            opener->BegRecord();
            StreamEvEffectRecord(env, *opener, m_id, effects[static_cast<size_t>(i)]);
            opener->EndRecord();
        }
        opener.Close();
    }
    // The holder makes no checks of its own; the validity test asks the effects directly.
    bool IsValid(INorvastObjectMap*) override { return true; }

    // The holder owns its effects. Their position is the order of the records in the stream, and
    // the tests rely on it when they pick effects by index after a load.
    std::vector<std::unique_ptr<CNorEvEffect>> effects;
};

// The entry is a function-local static, so it is built once, at the first call, and lives until
// the program ends. The registry is handed its address, which would dangle if the entry were an
// ordinary local.
void RegisterEffectHolder() {
    static const CStreamRegister<CEffectHolder> entry(CEffectHolder::kRegisteredName);
    StreamRegisterClass(&entry, CEffectHolder::kRegisteredName);
}

// The effect's category and fields as a message writes them: equal texts, equal effects.
std::string Describe(CNorEvEffect& effect) {
    // The effect is written into a memory stream through the message env, whose bytes need no file
    // or table. The category is put in front as text because the effect's own Stream is called
    // here, not StreamEvEffectRecord, and two kinds with like fields could give like bytes.
    CStreamBits bytes;
    CNorStreamEnvNet env(&bytes);
    try {
        StreamOpener opener(&env, scenstream::kEventEffects, CStreamKeys());
        opener->BegRecord();
        effect.Stream(&env, *opener);
        opener->EndRecord();
    } catch (const os_exception& e) {
        // The function returns a value, so a fatal ASSERT cannot be used in it. The failure is
        // recorded, and the text is built from whatever bytes were written up to then.
        ADD_FAILURE() << e.what();
    }
    std::string text = std::string(effect.GetCategory().GetText()) + ":";
    // Each byte becomes a decimal number with a comma after it, so the bytes 1 and 12 give "1,12,"
    // and cannot be mistaken for 11 and 2, which give "11,2,".
    for (int32_t i = 0; i < bytes.GetSize(); ++i)
        text += std::to_string(bytes.GetData()[i]) + ",";
    return text;
}

class EvEffects : public ScenGlobalsTest {
protected:
    // Being static, this hides the base class's function of the same name, so the base has to be
    // called by hand. The holder is registered once for the suite, before a test loads a map that
    // contains one.
    static void SetUpTestSuite() {
        ScenGlobalsTest::SetUpTestSuite();
        RegisterEffectHolder();
    }

    // A holder of every kind, numbered 20 down to 0, and a second popup of number 30.
    CEffectHolder* AddHolderOfEveryKind() {
        // The holder goes under EventOf(1), where Described looks it up in every map. The raw
        // pointer is returned because the tests go on reading the effects through it after the
        // insert.
        auto* holder = new CEffectHolder(EventOf(1));
        // Numbers run against the positions: the effect at position k gets 20 - k. An effect whose
        // number was taken from its place in the list would therefore show up in the comparisons.
        int32_t number = 20;
        for (const LEventEffectCategory& category : AllEffectCategories()) {
            std::unique_ptr<CNorEvEffect> effect = CreateEvEffect(category, holder->GetId());
            EXPECT_TRUE(effect) << category.GetText();
            // A kind that cannot be created is reported and left out, without using up a number,
            // so the remaining kinds are still built. The size check at the start of the calling
            // test then stops it.
            if (!effect) continue;
            EXPECT_EQ(effect->GetCategory(), category);
            FillEffect(*effect);
            effect->SetNumber(number--);
            holder->effects.push_back(std::move(effect));
        }
        // The number 30 lies outside 20 to 0, so this popup's text cannot share an index with the
        // text of the first popup.
        auto second = std::make_unique<CNorEffectPopup>(holder->GetId());
        second->SetText("The bridge stands again");
        second->SetNumber(30);
        holder->effects.push_back(std::move(second));
        EXPECT_TRUE(m_map.InsertObject(holder));
        return holder;
    }

    // The holder under EventOf(1) in `map`, its effects described.
    std::vector<std::string> Described(CNorvastScenarioMap& map) {
        std::vector<std::string> described;
        // The cast gives null both when nothing is stored under the id and when the object is of
        // another class. Either way the failure is recorded and an empty list returned, which does
        // not crash the caller and does not match a filled expectation.
        auto* holder = dynamic_cast<CEffectHolder*>(map.FindObject(EventOf(1)));
        EXPECT_NE(holder, nullptr);
        if (!holder) return described;
        for (auto& effect : holder->effects)
            described.push_back(Describe(*effect));
        return described;
    }

    // GoogleTest builds a new fixture object for each test, so every test begins with its own map
    // and directory, and nothing saved by one test is found by another.
    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
};

} // namespace

// The descriptions of the original map are the yardstick for three independent trips: file, tables
// and message. Each trip reads into a map of its own, so no result can be left over from an
// earlier one.
TEST_F(EvEffects, EveryKindThroughTheFileTheTablesAndAMessage) {
    CEffectHolder* holder = AddHolderOfEveryKind();
    // There are 21 kinds numbered 20 to 0 plus the second popup. This is an ASSERT because the
    // positions used further down depend on the list being complete.
    ASSERT_EQ(holder->effects.size(), 22u);
    // Taken before the first save, so a save that altered the effects it writes could not alter
    // the expectation with them.
    const std::vector<std::string> expected = Described(m_map);
    std::string errors;

    ASSERT_TRUE(SaveMap(m_map, m_dir / "1.sg", &errors)) << errors;
    CNorvastScenarioMap fromFile(ScenarioId());
    ASSERT_TRUE(LoadMap(fromFile, m_dir / "1.sg", &errors)) << errors;
    EXPECT_EQ(Described(fromFile), expected);
    // Equal descriptions show that the fields came back alike; the checks from here on compare
    // single fields with known values, which a mistake made in the same way on both sides would
    // not satisfy.
    auto* read = dynamic_cast<CEffectHolder*>(fromFile.FindObject(EventOf(1)));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->effects.size(), 22u);
    // The two popups keep their texts apart: each text's index is its effect's number.
    const auto* first = dynamic_cast<const CNorEffectPopup*>(read->effects[18].get());
    const auto* second = dynamic_cast<const CNorEffectPopup*>(read->effects[21].get());
    ASSERT_TRUE(first && second);
    EXPECT_STREQ(first->GetText(), "The bridge falls");
    EXPECT_STREQ(second->GetText(), "The bridge stands again");
    // The first popup stands at position 18 and so was given number 20 - 18 = 2; the second was
    // numbered 30 by hand.
    EXPECT_EQ(first->GetTextIndex(), 2);
    EXPECT_EQ(second->GetTextIndex(), 30);
    EXPECT_STREQ(first->GetImage2(), "river");
    const auto* unfog = dynamic_cast<const CNorEffectUnfog*>(read->effects[14].get());
    ASSERT_NE(unfog, nullptr);
    // The set has two members, so this also shows that the list nested inside the effect's record
    // is read to its end and not just its first entry.
    EXPECT_EQ(unfog->players,
              (std::set<CNorvastID>{PlayerIdsOf(kHumanPlayer).player, PlayerIdsOf(kDwarfPlayer).player}));

    // The tables are created before the save, in the directory that already holds the file, and
    // the load then reads from that same directory.
    CreateTestTables(m_dir.Path());
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    CNorvastScenarioMap fromTables(ScenarioId());
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(Described(fromTables), expected);
    // The unfog effect's players go in ascending order whatever order they were given in.
    EXPECT_EQ(TableRows(m_dir / "SEvUnfog.dbf", {"EVENT_ID", "PLAYER"}),
              (std::vector<std::string>{
                  "EVENT_ID=" + Text(EventOf(1)) + "|PLAYER=" + Text(PlayerIdsOf(kHumanPlayer).player),
                  "EVENT_ID=" + Text(EventOf(1)) + "|PLAYER=" + Text(PlayerIdsOf(kDwarfPlayer).player)}));
    // One row is expected per effect, whatever its kind. The row with NUM=2 is the first popup,
    // and its show mode stands in the table as the text AFF, not as a number. The row is searched
    // for, so the order of the rows does not matter here.
    const std::vector<std::string> rows = TableRows(m_dir / "SEvEffec.dbf", {"ID", "NUM", "POPUP_SHOW"});
    EXPECT_EQ(rows.size(), 22u);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "ID=" + Text(EventOf(1)) + "|NUM=2|POPUP_SHOW=AFF"),
              rows.end());

    const std::unique_ptr<CNorvastScenarioMap> fromMessage = ThroughMessage(m_map);
    ASSERT_TRUE(fromMessage);
    // All 22 effects are expected here because CEffectHolder::Stream writes its whole list without
    // asking IsEvEffectInMessages; choosing what to send is left to the caller of that function.
    EXPECT_EQ(Described(*fromMessage), expected);

    // Only the win and popup effects travel to clients.
    std::vector<std::string> inMessages;
    // The names are gathered in the holder's order, so the win comes first, then the popups from
    // positions 18 and 21. A new kind for which the function answers true would lengthen this
    // list.
    for (const auto& effect : holder->effects)
        if (IsEvEffectInMessages(*effect)) inMessages.push_back(effect->GetCategory().GetText());
    EXPECT_EQ(inMessages, (std::vector<std::string>{"L_WIN", "L_POPUP", "L_POPUP"}));
}

// The target starts with p3, a player the record does not name. A read that only inserted players
// would end with three of them; the test wants exactly the two that were written.
TEST_F(EvEffects, AnUnfogEffectReadOverItsPlayersKeepsOnlyThoseRead) {
    const CNorvastID p1 = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID p2 = PlayerIdsOf(kDwarfPlayer).player;
    const CNorvastID p3 = PlayerIdsOf(kNeutralPlayer).player;
    CNorEffectUnfog written(EventOf(1));
    written.location = kLocationId;
    // Given in descending order on purpose; std::set sorts them, so the order of this list leaves
    // no trace in what is written.
    written.players = {p2, p1};
    CStreamBits bytes;
    {
        // The writing env and its opener end with this block, before the bytes are taken up for
        // reading.
        CNorStreamEnvNet env(&bytes);
        StreamOpener opener(&env, scenstream::kEventEffects, CStreamKeys());
        opener->BegRecord();
        written.Stream(&env, *opener);
        opener->EndRecord();
    }
    CNorEffectUnfog read(EventOf(1));
    read.players = {p3};
    // The reading side gets a bit stream built over the finished bytes, where the writer started
    // from an empty one. The array behind it belongs to `bytes`, which is declared earlier and so
    // outlives this stream.
    CStreamBits message(bytes.GetData(), bytes.GetSize(), false);
    CNorStreamEnvNet env(&message);
    StreamOpener opener(&env, scenstream::kEventEffects, CStreamKeys());
    opener->BegRecord();
    read.Stream(&env, *opener);
    opener->EndRecord();
    EXPECT_EQ(read.players, (std::set<CNorvastID>{p1, p2}));
    EXPECT_EQ(read.location, kLocationId);
}

// Records of older files that lack optional fields, and the popup's show mode as a text.
TEST_F(EvEffects, PartialRecordsReadTheirDefaults) {
    using L = LEventEffectCategory;
    // `fields` writes only what follows CATEGORY and NUM, which the loop writes for every case;
    // `check` looks at the effect that came out of the read.
    struct Case {
        const char* what;
        const LEventEffectCategory& category;
        std::function<void(INorvastStream&)> fields;
        std::function<void(const CNorEvEffect&)> check;
    };
    // Builds the writer of a popup record. A null `show` leaves POPUP_SHOW out altogether, while
    // "" writes it with an empty text, and the two read differently: a missing field gives
    // kPopupShowTriggering, an empty one kPopupShowUnknown.
    const auto popup = [](const char* show, bool withLeft) {
        // Captured by value, because the returned function is called long after this call has
        // ended; `show` points at string literals, which last.
        return [show, withLeft](INorvastStream& s) {
            ScenarioText text;
            text.SetText("Hello");
            s.StreamText("POPUP_TXT", &text);
            for (const char* name : {"MUSIC", "SOUND", "IMAGE", "IMAGE2"}) {
                b_s empty;
                StreamString(s, name, &empty);
            }
            // False is the opposite of what a popup has when the field is missing, so the cases
            // can tell a value that was read from a default.
            bool left = false;
            if (withLeft) s.StreamBool("LEFT_SIDE", &left);
            if (show) {
                b_s value = show;
                StreamString(s, "POPUP_SHOW", &value);
            }
        };
    };
    // The text is checked along with the mode and the side, so a record that went out of step
    // ahead of the optional fields fails too. The cast is to a reference and throws std::bad_cast
    // if the effect is of another kind.
    const auto mode = [](int32_t expected, bool left) {
        return [expected, left](const CNorEvEffect& e) {
            const auto& p = dynamic_cast<const CNorEffectPopup&>(e);
            EXPECT_EQ(p.showMode, expected);
            EXPECT_EQ(p.leftSide, left);
            EXPECT_STREQ(p.GetText(), "Hello");
        };
    };
    const Case cases[] = {
        {"a win without its player is no win", L::L_WIN,
         [](INorvastStream& s) {
             // The record says the scenario is won but names nobody, and the flag has to come back
             // false.
             bool win = true;
             s.StreamBool("WIN_SCEN", &win);
         },
         [](const CNorEvEffect& e) {
             const auto& w = dynamic_cast<const CNorEffectWin&>(e);
             EXPECT_FALSE(w.winScenario);
             EXPECT_TRUE(w.player.IsEmpty());
             // With the flag dropped there is no player to look up, so the effect is valid even
             // without a scenario map.
             EXPECT_TRUE(w.IsValid(nullptr));
         }},
        {"a win with an empty player is no win", L::L_WIN,
         [](INorvastStream& s) {
             bool win = true;
             // Here the player field is present but holds an empty id, which must end the same way
             // as a missing field.
             CNorvastID none;
             s.StreamBool("WIN_SCEN", &win);
             s.StreamId("ID_PLAYER1", &none);
         },
         [](const CNorEvEffect& e) { EXPECT_FALSE(dynamic_cast<const CNorEffectWin&>(e).winScenario); }},
        {"a popup without show mode and side", L::L_POPUP, popup(nullptr, false),
         mode(kPopupShowTriggering, true)},
        {"show mode in lower case", L::L_POPUP, popup("all", true), mode(kPopupShowAll, false)},
        {"show mode AFF", L::L_POPUP, popup("AFF", true), mode(kPopupShowAffected, false)},
        {"an unknown show mode", L::L_POPUP, popup("XYZ", true), mode(kPopupShowUnknown, false)},
        {"an empty show mode", L::L_POPUP, popup("", true), mode(kPopupShowUnknown, false)},
        {"a remove-stack without FIRST_ONLY", L::L_REMOVE_STACK,
         [](INorvastStream& s) {
             // FIRST_ONLY is left out after the stack, so the flag has to keep its default, false,
             // while the stack before it is still read.
             CNorvastID stack = kStackId;
             s.StreamId("ID_STACK", &stack);
         },
         [](const CNorEvEffect& e) {
             const auto& r = dynamic_cast<const CNorEffectRemoveStack&>(e);
             EXPECT_FALSE(r.firstOnly);
             EXPECT_EQ(r.stack, kStackId);
         }},
        {"a battle without FIRST_ONLY", L::L_BATTLE,
         [](INorvastStream& s) {
             CNorvastID stack = kStackId;
             s.StreamId("ID_STACK", &stack);
         },
         [](const CNorEvEffect& e) { EXPECT_FALSE(dynamic_cast<const CNorEffectBattle&>(e).firstOnly); }},
        {"a give-item without GIVETO", L::L_GIVE_ITEM,
         [](INorvastStream& s) {
             // Only the item type is written; the missing GIVETO must read as 0.
             CNorvastID type = Gid(sample::kBanner);
             s.StreamId("TYPE_ITEM", &type);
         },
         [](const CNorEvEffect& e) {
             const auto& g = dynamic_cast<const CNorEffectGiveItem&>(e);
             EXPECT_EQ(g.giveTo, 0);
             EXPECT_EQ(g.itemType, Gid(sample::kBanner));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_dir / "partial.sg";
        WriteFields(path, [&](INorvastStream& s) {
            // Category and number lead the record because StreamEvEffectRecord needs the category
            // before it can create an effect to read the rest.
            uint8_t category = static_cast<uint8_t>(c.category.GetValue());
            int32_t number = 5;
            s.StreamByte("CATEGORY", &category);
            s.StreamInt("NUM", &number);
            c.fields(s);
            // A field after the effect's, as a record of a file always has, for the optional
            // fields to be looked for.
            int32_t tail = 0;
            s.StreamInt("TAIL_AFTER_THE_EFFECT", &tail);
        });
        ReadFields(path, [&](INorvastStream& s) {
            std::unique_ptr<CNorEvEffect> effect;
            // ErrorOf turns a thrown exception into its text, and an empty text means that nothing
            // was thrown.
            const std::string error =
                ErrorOf([&] { StreamEvEffectRecord(s.GetEnv(), s, EventOf(1), effect); });
            // A failed ASSERT returns only from this lambda, so the loop still goes on to the next
            // case.
            ASSERT_EQ(error, "");
            ASSERT_TRUE(effect);
            EXPECT_EQ(effect->GetCategory(), c.category);
            EXPECT_EQ(effect->GetNumber(), 5);
            c.check(*effect);
        });
    }
}

// The number of an unknown mode is lost on purpose: 7 is written as an empty text, and an empty
// text reads back as kPopupShowUnknown, as the partial records show.
TEST_F(EvEffects, AnUnknownShowModeIsWrittenAsAnEmptyText) {
    const std::string path = m_dir / "mode.sg";
    WriteFields(path, [](INorvastStream& s) {
        // Declared as a pointer to the base class because StreamEvEffectRecord takes a reference
        // to exactly that pointer type; this is why the next line has to cast to reach showMode.
        std::unique_ptr<CNorEvEffect> popup = std::make_unique<CNorEffectPopup>(EventOf(1));
        static_cast<CNorEffectPopup&>(*popup).showMode = 7;
        StreamEvEffectRecord(s.GetEnv(), s, EventOf(1), popup);
    });
    ReadFields(path, [](INorvastStream& s) {
        uint8_t category = 0;
        int32_t number = 0;
        ScenarioText text;
        b_s value = "unset";
        bool left = false;
        // The fields are read one by one, in the order the effect writes them, and not through
        // StreamEvEffectRecord, which would turn the text back into a mode and hide what the file
        // holds.
        s.StreamByte("CATEGORY", &category);
        s.StreamInt("NUM", &number);
        s.StreamText("POPUP_TXT", &text);
        for (const char* name : {"MUSIC", "SOUND", "IMAGE", "IMAGE2"})
            StreamString(s, name, &value);
        s.StreamBool("LEFT_SIDE", &left);
        StreamString(s, "POPUP_SHOW", &value);
        EXPECT_EQ(value, b_s(""));
        // The variable started as false, so true can only have come from the file: it is the side
        // a new popup has when nobody sets it.
        EXPECT_TRUE(left);
    });
}

// Records a load refuses, and effects that cannot be written.
TEST_F(EvEffects, RefusedRecords) {
    // Builds the message expected for a refused lookup, for example "StreamLookup: Invalid lookup
    // ORDER: 200" for the field ORDER and the value 200.
    const auto lookup = [](const char* field, int value) {
        return "StreamLookup: Invalid lookup " + std::string(field) + ": " + std::to_string(value);
    };
    // Unlike the partial records, `fields` writes the whole record here, CATEGORY and NUM
    // included, since the category itself may be the wrong value.
    struct Case {
        const char* what;
        std::function<void(INorvastStream&)> fields;
        std::string error;
    };
    const Case cases[] = {
        {"a category the enumeration lacks",
         [](INorvastStream& s) {
             uint8_t category = 99;
             int32_t number = 0;
             s.StreamByte("CATEGORY", &category);
             s.StreamInt("NUM", &number);
         },
         lookup("CATEGORY", 99)},
        {"an order the enumeration lacks",
         [](INorvastStream& s) {
             uint8_t category = static_cast<uint8_t>(LEventEffectCategory::L_CHANGE_ORDER.GetValue());
             int32_t number = 0;
             CNorvastID none;
             bool first = false;
             // The wrong value comes last. The fields before it are written properly, so the read
             // gets as far as ORDER and the refusal is about that field alone.
             uint8_t order = 200;
             s.StreamByte("CATEGORY", &category);
             s.StreamInt("NUM", &number);
             s.StreamId("ID_STACK", &none);
             s.StreamId("ORDER_TARG", &none);
             s.StreamBool("FIRST_ONLY", &first);
             s.StreamByte("ORDER", &order);
         },
         lookup("ORDER", 200)},
        {"a diplomacy beyond 100",
         [](INorvastStream& s) {
             uint8_t category = static_cast<uint8_t>(LEventEffectCategory::L_DIPLOMACY.GetValue());
             int32_t number = 0;
             // One more than the highest value allowed. The expected text is taken from
             // ThrowInvalidIntValue itself, so the test does not depend on how the message is
             // worded.
             int32_t diplomacy = 101;
             CNorvastID none;
             s.StreamByte("CATEGORY", &category);
             s.StreamInt("NUM", &number);
             s.StreamId("ID_PLAYER1", &none);
             s.StreamId("ID_PLAYER2", &none);
             s.StreamInt("DIPLOMACY", &diplomacy);
         },
         ErrorOf([] { ThrowInvalidIntValue("DIPLOMACY", 101); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_dir / "refused.sg";
        WriteFields(path, c.fields);
        ReadFields(path, [&](INorvastStream& s) {
            std::unique_ptr<CNorEvEffect> effect;
            EXPECT_EQ(ErrorOf([&] { StreamEvEffectRecord(s.GetEnv(), s, EventOf(1), effect); }), c.error);
            // After a refusal the caller's pointer is still null: a half-read effect is never
            // handed out.
            EXPECT_FALSE(effect);
        });
    }

    // A change of order whose order was never set, or no effect at all, is not written.
    CStreamBits bytes;
    // From here on the refusals are on the writing side, so the env is one that writes into an
    // empty stream.
    CNorStreamEnvNet env(&bytes);
    StreamOpener opener(&env, scenstream::kEventEffects, CStreamKeys());
    opener->BegRecord();
    // A new change of order carries no order yet, and the message reports its value as -1. The
    // write is refused, so no record is made that a load would have to refuse later.
    std::unique_ptr<CNorEvEffect> unset = std::make_unique<CNorEffectChangeOrder>(EventOf(1));
    EXPECT_EQ(ErrorOf([&] { StreamEvEffectRecord(&env, *opener, EventOf(1), unset); }), lookup("ORDER", -1));
    std::unique_ptr<CNorEvEffect> none;
    // Only the fact that an error is raised is checked for a null effect, not its wording.
    EXPECT_NE(ErrorOf([&] { StreamEvEffectRecord(&env, *opener, EventOf(1), none); }), "");
}

TEST_F(EvEffects, ACategoryNoKindServesIsRefused) {
    // For the life of `variant` the category table has an entry 21. Unlike 99 in the refused
    // records, this category passes the lookup in the enumeration, and the refusal must come from
    // the lack of an effect class for it.
    ScopedGlobalsVariant variant([](kytest::TestWorld& world) {
        world.Add("LEvEffct.dbf", {{"ID", "21"}, {"TEXT", "L_QUAKE"}});
    });
    // This has to hold first: if the table had not taken the entry, 21 would be refused as an
    // unknown value with the very same message, and the test would pass for the wrong reason.
    ASSERT_EQ(variant.GetError(), "");
    const std::string path = m_dir / "quake.sg";
    WriteFields(path, [](INorvastStream& s) {
        uint8_t category = 21;
        int32_t number = 0;
        s.StreamByte("CATEGORY", &category);
        s.StreamInt("NUM", &number);
    });
    ReadFields(path, [](INorvastStream& s) {
        std::unique_ptr<CNorEvEffect> effect;
        EXPECT_EQ(ErrorOf([&] { StreamEvEffectRecord(s.GetEnv(), s, EventOf(1), effect); }),
                  "StreamLookup: Invalid lookup CATEGORY: 21");
        EXPECT_FALSE(effect);
    });
}

TEST_F(EvEffects, ValidityOfTheNamedObjects) {
    // The objects are put into the map before any effect is checked, because IsValid looks up the
    // named ids there. One object of each needed class is added, so that a case can also name an
    // existing object of the wrong class.
    BuildObjectWorld(m_map);
    CNorStack* stack = AddTestStack(m_map, kHumanPlayer, sample::kArmouredLeader, CKyPoint{4, 4});
    ASSERT_NE(stack, nullptr);
    auto* stackTemplate = new CNorStackTemplate(m_map.CreateId(CNorStackTemplate::kType));
    ASSERT_TRUE(m_map.InsertObject(stackTemplate));
    auto* location = new CNorLocation(m_map.CreateId(CNorLocation::kType));
    ASSERT_TRUE(m_map.InsertObject(location));
    auto* landmark = new CNorLandmark(m_map.CreateId(CNorLandmark::kType));
    ASSERT_TRUE(m_map.InsertObject(landmark));
    // Event 2 exists, while nothing is put under event 3. With the holder under event 4 this gives
    // the three answers for an enabled event: found, missing, and present but of the wrong class.
    ASSERT_TRUE(m_map.InsertObject(new CNorEvent(EventOf(2))));
    // An object of another class under an event's id.
    ASSERT_TRUE(m_map.InsertObject(new CEffectHolder(EventOf(4))));

    const CNorvastID player = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID other = PlayerIdsOf(kDwarfPlayer).player;
    const CNorvastID subRace = ObjectId(kIdTypeSubRace, 1);
    // A well-formed id with no object behind it. It also stands in for a missing player, location
    // or spell, since what counts in those cases is that the lookup finds nothing.
    const CNorvastID missing = ObjectId(kIdTypeStack, 900);
    // Item types are looked up among the global data and not in the scenario, so they need an
    // unknown id of their own.
    const CNorvastID unknownItem = Gid("G000IG0999");
    const CNorvastID stackId = stack->GetId();
    const CNorvastID templateId = stackTemplate->GetId();
    const CNorvastID locationId = location->GetId();
    const CNorvastID landmarkId = landmark->GetId();

    // The cases together give the rules: a stack may be named by a stack or by a template, but
    // creating one needs a template; a new owner may be a sub-race or nobody, not a player; an
    // order may target any existing object; a spell is not checked at all; an item type must be
    // known.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CNorEvEffect>()> make;
        bool valid;
    };
    // Turns a short filling lambda into a factory. The effect class is taken from the lambda's
    // result, which is why each one returns its argument: one that takes CNorEffectWin* makes T a
    // CNorEffectWin. The call with nullptr stands inside decltype and is never run.
    const auto make = [](auto fill) {
        // `fill` is copied into the factory, but it refers to the ids above by reference, so the
        // factories may be used only within this test. The stated return type converts the pointer
        // to the base class.
        return [fill]() -> std::unique_ptr<CNorEvEffect> {
            using T = std::remove_reference_t<decltype(*fill.operator()(nullptr))>;
            auto effect = std::make_unique<T>(EventOf(1));
            fill(effect.get());
            return effect;
        };
    };
    // clang-format off
    const Case cases[] = {
        {"win for an object", make([&](CNorEffectWin* e) { e->winScenario = true; e->player = player; return e; }), true},
        {"win for nothing", make([&](CNorEffectWin* e) { e->winScenario = true; e->player = missing; return e; }), false},
        {"end for nothing", make([&](CNorEffectWin* e) { e->player = missing; return e; }), true},
        {"create from a template", make([&](CNorEffectCreateStack* e) { e->stackTemplate = templateId; e->location = locationId; return e; }), true},
        {"create from a stack", make([&](CNorEffectCreateStack* e) { e->stackTemplate = stackId; e->location = locationId; return e; }), false},
        {"create nowhere", make([&](CNorEffectCreateStack* e) { e->stackTemplate = templateId; e->location = missing; return e; }), false},
        {"cast naming nothing", make([&](CNorEffectCastSpell* e) { e->spell = missing; return e; }), true},
        {"cast on a location", make([&](CNorEffectCastSpellMap* e) { e->location = locationId; return e; }), true},
        {"cast on a landmark", make([&](CNorEffectCastSpellMap* e) { e->location = landmarkId; return e; }), false},
        {"owner to a sub-race", make([&](CNorEffectChangeOwner* e) { e->stack = stackId; e->player = subRace; return e; }), true},
        {"owner to none", make([&](CNorEffectChangeOwner* e) { e->stack = templateId; return e; }), true},
        {"owner to a player", make([&](CNorEffectChangeOwner* e) { e->stack = stackId; e->player = player; return e; }), false},
        {"owner of nothing", make([&](CNorEffectChangeOwner* e) { e->stack = missing; e->player = subRace; return e; }), false},
        {"order to any object", make([&](CNorEffectChangeOrder* e) { e->stack = stackId; e->orderTarget = landmarkId; return e; }), true},
        {"order to nothing", make([&](CNorEffectChangeOrder* e) { e->stack = stackId; e->orderTarget = missing; return e; }), false},
        {"order of a location", make([&](CNorEffectChangeOrder* e) { e->stack = locationId; return e; }), false},
        {"beside from a template", make([&](CNorEffectMoveBeside* e) { e->stack = templateId; return e; }), true},
        {"battle of nothing", make([&](CNorEffectBattle* e) { e->stack = missing; return e; }), false},
        {"enable an event", make([&](CNorEffectEnableEvent* e) { e->event = EventOf(2); return e; }), true},
        {"enable a missing event", make([&](CNorEffectEnableEvent* e) { e->event = EventOf(3); return e; }), false},
        {"enable a stack", make([&](CNorEffectEnableEvent* e) { e->event = stackId; return e; }), false},
        {"enable no event", make([&](CNorEffectEnableEvent* e) { e->event = EventOf(4); return e; }), false},
        {"give a known item", make([&](CNorEffectGiveItem* e) { e->itemType = Gid(sample::kBanner); return e; }), true},
        {"give an unknown item", make([&](CNorEffectGiveItem* e) { e->itemType = unknownItem; return e; }), false},
        {"give no item", make([&](CNorEffectGiveItem* e) { return e; }), false},
        {"destroy an unknown item", make([&](CNorEffectDestroyItem* e) { e->itemType = unknownItem; return e; }), false},
        {"destroy a known item", make([&](CNorEffectDestroyItem* e) { e->itemType = Gid(sample::kScroll); return e; }), true},
        {"move to a location", make([&](CNorEffectMove* e) { e->stack = stackId; e->location = locationId; return e; }), true},
        {"move to nothing", make([&](CNorEffectMove* e) { e->stack = stackId; e->location = missing; return e; }), false},
        {"ally two players", make([&](CNorEffectAlly* e) { e->player1 = player; e->player2 = other; return e; }), true},
        {"ally a sub-race", make([&](CNorEffectAlly* e) { e->player1 = player; e->player2 = subRace; return e; }), false},
        {"diplomacy with nobody", make([&](CNorEffectDiplomacy* e) { e->player1 = player; return e; }), false},
        {"unfog for players", make([&](CNorEffectUnfog* e) { e->location = locationId; e->players = {player, other}; return e; }), true},
        {"unfog for a missing player", make([&](CNorEffectUnfog* e) { e->location = locationId; e->players = {player, missing}; return e; }), false},
        {"mountain at nothing", make([&](CNorEffectMountain* e) { e->location = missing; return e; }), false},
        {"remove a landmark", make([&](CNorEffectRmvLMark* e) { e->landmark = landmarkId; return e; }), true},
        {"remove a location as landmark", make([&](CNorEffectRmvLMark* e) { e->landmark = locationId; return e; }), false},
        {"remove a stack", make([&](CNorEffectRemoveStack* e) { e->stack = stackId; return e; }), true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The effect is made anew for each case, so the fields a case does not set keep the
        // defaults of a new effect.
        const std::unique_ptr<CNorEvEffect> effect = c.make();
        EXPECT_EQ(effect->IsValid(&m_map), c.valid);
        // Without a scenario nothing that must name an object is valid.
        if (!c.valid) {
            EXPECT_FALSE(effect->IsValid(nullptr));
        }
    }
}

TEST_F(EvEffects, TheIdsAnEffectRefersTo) {
    const CNorvastID p1 = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID p2 = PlayerIdsOf(kDwarfPlayer).player;
    struct Case {
        LEventEffectCategory category;
        // `named` lists ids the filled effect must report, `notNamed` ids it must not, though they
        // are of types that occur in effects. For L_ENABLE_EVENT the second list holds EventOf(1),
        // the event the effect itself belongs to: belonging to an event is not referring to it.
        std::vector<CNorvastID> named;
        std::vector<CNorvastID> notNamed;
    };
    using L = LEventEffectCategory;
    const Case cases[] = {
        {L::L_WIN, {p2}, {p1}},
        {L::L_CAST_SPELL_MAP, {Gid(sample::kBoostSpell), kLocationId, p2}, {p1}},
        {L::L_CHANGE_ORDER, {kTemplateId, kLocationId}, {kStackId}},
        {L::L_GIVE_SPELL, {Gid(sample::kLowerSpell)}, {}},
        // Item types are not ids of the scenario.
        {L::L_GIVE_ITEM, {}, {Gid(sample::kBanner)}},
        {L::L_DESTROY_ITEM, {}, {Gid(sample::kScroll)}},
        // The unfog effect names its location; its players are not asked for.
        {L::L_UNFOG, {kLocationId}, {p1, p2}},
        {L::L_ENABLE_EVENT, {kOtherEvent}, {EventOf(1)}},
        {L::L_DIPLOMACY, {p1, p2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category.GetText());
        std::unique_ptr<CNorEvEffect> effect = CreateEvEffect(c.category, EventOf(1));
        ASSERT_TRUE(effect);
        // A newly created effect has no ids set yet; filling it gives the fields the known values
        // that both lists are written against.
        FillEffect(*effect);
        for (const CNorvastID& id : c.named)
            EXPECT_TRUE(effect->Refers(id)) << Text(id);
        for (const CNorvastID& id : c.notNamed)
            EXPECT_FALSE(effect->Refers(id)) << Text(id);
    }
}

// The two functions mirror each other: 2 is written "AFF" and "Aff" reads as 2. Parsing ignores
// case but compares the whole text, so "TRIX" is not taken for "TRI". What is not recognised, a
// null included, reads as 3, and 3 has no text.
TEST(EvEffectPopupShow, FormatAndParse) {
    EXPECT_STREQ(FormatPopupShow(0), "TRI");
    EXPECT_STREQ(FormatPopupShow(1), "ALL");
    EXPECT_STREQ(FormatPopupShow(2), "AFF");
    EXPECT_EQ(FormatPopupShow(3), nullptr);
    EXPECT_EQ(FormatPopupShow(-1), nullptr);
    EXPECT_EQ(ParsePopupShow("tri"), 0);
    EXPECT_EQ(ParsePopupShow("Aff"), 2);
    EXPECT_EQ(ParsePopupShow("TRIX"), 3);
    EXPECT_EQ(ParsePopupShow(nullptr), 3);
}

// Both effects count their players under the event's id: a file keeps the counts in order, the
// count table holds one per id and type, so the table save refuses the event instead of writing
// counts it could not read back.
TEST_F(EvEffects, TwoUnfogEffectsOfOneEventGoThroughAFileNotTheTables) {
    auto* holder = new CEffectHolder(EventOf(1));
    for (int i = 0; i < 2; ++i) {
        auto unfog = std::make_unique<CNorEffectUnfog>(holder->GetId());
        unfog->SetNumber(i);
        // Each effect gets one player, and a different one. Both counts are therefore 1 under the
        // same id, while the descriptions still differ, so effects that changed places on the way
        // through the file would be noticed.
        unfog->players = {PlayerIdsOf(kHumanPlayer + i).player};
        holder->effects.push_back(std::move(unfog));
    }
    ASSERT_TRUE(m_map.InsertObject(holder));
    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, m_dir / "1.sg", &errors)) << errors;
    CNorvastScenarioMap fromFile(ScenarioId());
    ASSERT_TRUE(LoadMap(fromFile, m_dir / "1.sg", &errors)) << errors;
    EXPECT_EQ(Described(fromFile), Described(m_map));
    // The tables are in place before the save, so the refusal expected next is about the counts
    // and not about a table that is not there.
    CreateTestTables(m_dir.Path());
    EXPECT_FALSE(SaveMapToTables(m_map, m_dir.Path(), &errors));
    // The message must name the event and the count stream, which shows that the save failed for
    // the duplicate count and not for some other reason.
    EXPECT_NE(errors.find("'S001EV0001' CNorStreamCountDB::StreamCount: duplicate"), std::string::npos)
        << errors;
}
