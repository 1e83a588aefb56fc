// The scenario exception's throwers, the key list, the count-type table and the stream opener.
#include "ScenTestFixture.h"

#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/CStreamKeys.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace scentest;

// Each case runs a thrower and compares the whole text it throws. Null and empty text both become
// the unknown error, while an empty field name is kept as ''. Bounds are printed with their sign,
// zero as +0, but the offending value gets no plus: 6 outside [+1:+5].
TEST(CNorScenExceptionTest, ThrowersFormatTheirMessages) {
    const std::string longName(2000, 'N');
    struct Case {
        std::function<void()> thrower;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[] { ThrowScenarioError("whole text"); }, "whole text"},
        {[] { ThrowScenarioError(""); }, "Scenario: Unknown error"},
        {[] { ThrowScenarioError(nullptr); }, "Scenario: Unknown error"},
        {[] { ThrowScenarioFieldError("NAME", "StreamString: param"); },
         "Scenario: 'NAME' StreamString: param"},
        {[] { ThrowInvalidStream(""); }, "Scenario: '' Invalid Stream"},
        {[] { ThrowInvalidValue("BANK", "G1"); }, "Scenario: Error invalid value 'G1' in field 'BANK'"},
        {[] { ThrowInvalidIntValue("CUR_TURN", -2); },
         "Scenario: Error invalid value '-2' in field 'CUR_TURN'"},
        {[] { ThrowValueOutOfBound("MAX_UNIT", 6, 1, 5); },
         "Scenario: Value '6' from 'MAX_UNIT' is out of bound [+1:+5]"},
        {[] { ThrowValueOutOfBound("X", -3, -1, 0); },
         "Scenario: Value '-3' from 'X' is out of bound [-1:+0]"},
        // Nothing is cut, however long the name.
        {[&] { ThrowScenarioFieldError(longName.c_str(), "d"); }, "Scenario: '" + longName + "' d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.thrower), c.message);

    // A copy carries the text itself. Built directly from null, the exception has an empty text;
    // the "Unknown error" wording above comes from the thrower, not from this class.
    CNorScenException original("kept");
    CNorScenException copy(original);
    EXPECT_STREQ(copy.what(), "kept");
    EXPECT_STREQ(CNorScenException(nullptr).what(), "");
}

// The text is each key as NAME=value followed by a space, the last one included. An index outside
// the list, negative or past the end, gives null.
TEST(CStreamKeysTest, TextListsTheKeysInOrderAndCopiesShareThem) {
    CStreamKeys keys;
    EXPECT_EQ(keys.GetCount(), 0);
    EXPECT_EQ(keys.GetKey(0), nullptr);
    EXPECT_EQ(keys.ToText(), b_s(""));

    // Type 40 is written as SI and the number in hexadecimal, so 0x1a in scenario 1 becomes
    // S001SI001a.
    keys.AddId("SITE_ID", ObjectId(40, 0x1a));
    CStreamKeys copy = keys;
    // Added through the copy, yet the original then counts 2 keys: copying a list does not detach
    // it, so a caller who needs a separate list has to build a new one.
    copy.AddString("VISITER", "S001PL0002");
    EXPECT_EQ(keys.GetCount(), 2);
    EXPECT_EQ(keys.ToText(), b_s("SITE_ID=S001SI001a VISITER=S001PL0002 "));

    // An invalid identifier is accepted and stored as readable text, not skipped, so it takes
    // index 2 like any other key.
    keys.AddId("BAD", CNorvastID::MakeInvalid());
    EXPECT_EQ(keys.GetKey(2)->value, b_s("INVALID-ID"));
    EXPECT_EQ(keys.GetKey(3), nullptr);
    EXPECT_EQ(keys.GetKey(-1), nullptr);

    // Names are cut to 10 characters, values to 256.
    CStreamKeys cut;
    cut.AddString("ABCDEFGHIJKLMN", std::string(300, 'v').c_str());
    EXPECT_EQ(cut.GetKey(0)->name, b_s("ABCDEFGHIJ"));
    EXPECT_EQ(cut.GetKey(0)->value.length(), 256);
}

// A key text's words are its characters, the first lowest, with zeros past the end whatever the
// text held before: the text table's hashes and compares take them whole.
TEST(CStreamKeysTest, AKeyTextsWordsEndInZeros) {
    // 32 letters fill exactly four words of 8 bytes, which covers lengths that end on a word
    // boundary as well as inside a word.
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
    // Computes a word independently of the class: character k goes to bits 8k and up. "ABC" gives
    // 0x434241. The cast to unsigned char keeps a character above 127 from spreading sign bits
    // over the higher bytes.
    auto expected = [](const std::string& text, size_t index) {
        uint64_t word = 0;
        for (size_t k = 0; k < 8 && index * 8 + k < text.size(); ++k)
            word |= uint64_t(static_cast<unsigned char>(text[index * 8 + k])) << (8 * k);
        return word;
    };
    CStreamKeyText<256> text;
    EXPECT_EQ(text.Word(0), 0u);
    // Each length after a longer text and after a shorter one.
    for (size_t length = 0; length <= letters.size(); ++length)
        for (const size_t before : {letters.size(), size_t(0)}) {
            SCOPED_TRACE("length " + std::to_string(length) + " after " + std::to_string(before));
            // The first text leaves bytes behind that the second, shorter one must clear. After 32
            // letters, assigning 3 must leave zeros from byte 3 on.
            text.Assign(letters.substr(0, before).c_str());
            text.Assign(letters.substr(0, length).c_str());
            CStreamKeyText<256> copy(text);
            // Six words are 48 bytes, so words 4 and 5 lie past the longest text and must be zero
            // each time.
            for (size_t index = 0; index < 6; ++index) {
                EXPECT_EQ(text.Word(index), expected(letters.substr(0, length), index)) << index;
                EXPECT_EQ(copy.Word(index), text.Word(index)) << index;
            }
        }
    // A name at its most characters.
    CStreamKeyText<CStreamKey::kMaxName> name;
    // 12 characters are cut to 10, so word 1 holds just "IJ" and word 2 lies wholly past the name.
    // The two dropped letters must not show up in word 1.
    name.Assign("ABCDEFGHIJKL");
    EXPECT_EQ(name.view(), "ABCDEFGHIJ");
    EXPECT_EQ(name.Word(1), expected("ABCDEFGHIJ", 1));
    EXPECT_EQ(name.Word(2), 0u);
}

// An identifier's key holds the text AddString gives it, with zeros past its end in its words, even
// in a block of keys that held a longer value before.
TEST(CStreamKeysTest, AnIdentifiersKeyIsItsTextWhateverTheBlockHeld) {
    // 40 characters fill words 0 to 4, so leftovers would be visible in words 1 and 2, which are
    // checked below for a 10-character identifier.
    const std::string longValue(40, 'w');
    for (const CNorvastID& id : {ObjectId(40, 0x1a), CNorvastID::MakeInvalid()}) {
        char text[CNorvastID::kTextSize];
        id.ToString(text);
        SCOPED_TRACE(text);
        {
            // Released, the block is kept for the next list.
            CStreamKeys before;
            before.AddString("SITE_ID", longValue.c_str());
        }
        CStreamKeys keys;
        keys.AddId("SITE_ID", id);
        // The same key made from text is the reference: both ways of adding must give lists that
        // compare equal and print alike.
        CStreamKeys same;
        same.AddString("SITE_ID", text);
        const CStreamKey* key = keys.GetKey(0);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->value.view(), std::string_view(text));
        // An identifier's text has 10 characters, so word 1 holds the last two and zeros. For
        // S001SI001a these are "1a", giving 0x6131 on a little-endian machine; starting from 0
        // supplies the zero bytes.
        uint64_t last = 0;
        std::memcpy(&last, text + 8, 2);
        EXPECT_EQ(key->value.Word(1), last);
        EXPECT_EQ(key->value.Word(2), 0u);
        EXPECT_TRUE(keys.SameKeys(same));
        EXPECT_EQ(keys.ToText(), same.ToText());
    }
}

TEST(CStreamCountTypesTest, NamesAndNumbersBothWays) {
    const CStreamCountTypes& types = CStreamCountTypes::Get();
    // The numbers run from 0 to 23 without a gap, which is why 24 and -1 serve below as the
    // nearest values outside the table.
    const std::vector<std::pair<int32_t, std::string>> table = {
        {0, "MAP_OBJECT"},
        {1, "MAP"},
        {2, "TEXT"},
        {3, "KNOWN_SPELLS"},
        {4, "PLAYER_BUILDING"},
        {5, "FOG"},
        {6, "MAPEL_COUNT"},
        {7, "MAPEL_SIZE"},
        {8, "UNIT_MODIFS"},
        {9, "SITE_VISIT"},
        {10, "RUIN_VISIT"},
        {11, "INVENTORY_CONTENT"},
        {12, "SPELLEFFECTS"},
        {13, "CASTSPELL"},
        {14, "CASTWAND"},
        {15, "DIPLO"},
        {16, "STACK_DESTROYED"},
        {17, "EFFECT_UNFOG"},
        {18, "COUNTSTREAM"},
        {19, "TALISMAN_CHARGES"},
        {20, "MOUNTAINS"},
        {21, "STK_TEMPL_MODIFS"},
        {22, "QUEST_LOGS"},
        {23, "TURNSUMMARY_ENTRIES"},
    };
    for (const auto& [number, name] : table) {
        ASSERT_NE(types.GetName(number), nullptr) << number;
        EXPECT_EQ(types.GetName(number), name);
        // FindType returns a pointer, null for an unknown name, so it is checked fatally before
        // being dereferenced.
        ASSERT_NE(types.FindType(name.c_str()), nullptr) << name;
        EXPECT_EQ(*types.FindType(name.c_str()), number);
    }
    EXPECT_EQ(types.GetName(24), nullptr);
    EXPECT_EQ(types.GetName(-1), nullptr);
    // The lookup is case-sensitive, and a null name is simply not found.
    EXPECT_EQ(types.FindType("map_object"), nullptr);
    EXPECT_EQ(types.FindType(nullptr), nullptr);

    // Both number and name must be unique. A refused insertion changes nothing: number 2 stays
    // unnamed after its name clashed, and number 1 keeps its first name.
    CStreamCountTypes fresh;
    EXPECT_TRUE(fresh.Insert(1, "A"));
    EXPECT_FALSE(fresh.Insert(1, "B"));
    EXPECT_FALSE(fresh.Insert(2, "A"));
    EXPECT_EQ(fresh.GetName(2), nullptr);
    EXPECT_STREQ(fresh.GetName(1), "A");
}

class StreamOpenerTest : public ::testing::Test {
protected:
    kytest::TempDir m_dir;
};

// An opener closes its stream when it goes out of scope, but only if it opened it, so openers for
// one stream can be nested. Name and keys together identify the stream.
TEST_F(StreamOpenerTest, OpensAndClosesOnlyWhatItOpened) {
    CNorStreamEnvFile env((m_dir / "a.sg").c_str(), ScenarioId(), SaveSummary());
    CStreamKeys keys;
    keys.AddId("INV_ID", ObjectId(35, 1));
    {
        StreamOpener outer(&env, "SInventr.dbf", keys);
        ASSERT_FALSE(outer.HasFailed());
        INorvastStream* stream = outer.GetStream();
        {
            // Already open: the inner opener finds it and neither opens nor closes it.
            StreamOpener inner(&env, "SInventr.dbf", keys);
            EXPECT_EQ(inner.GetStream(), stream);
        }
        // Still open after the inner opener is gone; had that one closed it, the outer opener
        // would be left with a stream the environment no longer knows.
        EXPECT_EQ(env.FindStream("SInventr.dbf", keys), stream);
        // The same name with other keys is another stream.
        CStreamKeys other;
        other.AddId("INV_ID", ObjectId(35, 2));
        StreamOpener second(&env, "SInventr.dbf", other);
        EXPECT_NE(second.GetStream(), stream);
    }
    EXPECT_EQ(env.FindStream("SInventr.dbf", keys), nullptr);

    // Once the environment has an error every opener has failed.
    env.AddError("first failure");
    // The opener still hands out a stream, so a non-null stream does not mean success; callers
    // have to ask HasFailed. A null environment counts as failed as well.
    StreamOpener late(&env, "SInfo.dbf", CStreamKeys());
    EXPECT_NE(late.GetStream(), nullptr);
    EXPECT_TRUE(late.HasFailed());
    EXPECT_TRUE(StreamOpener(nullptr, "SInfo.dbf", CStreamKeys()).HasFailed());
}

// Openers find what was opened by the name's text and close in any order, with names of at most 15
// characters and longer ones alike.
TEST_F(StreamOpenerTest, OpenersCloseInAnyOrderWhateverTheNamesLength) {
    CNorStreamEnvFile env((m_dir / "a.sg").c_str(), ScenarioId(), SaveSummary());
    const CStreamKeys none;
    const std::string longName = "SUnitModifiers.dbf";
    // Opened directly on the environment, so the openers below find these streams and must leave
    // them open when their scope ends.
    env.OpenStream("SUnit.dbf", none);
    env.OpenStream(longName.c_str(), none);
    {
        StreamOpener shortFound(&env, "SUnit.dbf", none);
        StreamOpener longFound(&env, longName.c_str(), none);
        EXPECT_EQ(shortFound.GetStream(), env.FindStream("SUnit.dbf", none));
        EXPECT_EQ(longFound.GetStream(), env.FindStream(longName.c_str(), none));
    }
    EXPECT_NE(env.FindStream("SUnit.dbf", none), nullptr);
    EXPECT_NE(env.FindStream(longName.c_str(), none), nullptr);

    // Two names are longer than 15 characters or not alike in length, and "SBag.dbf" is the
    // beginning of "SBag.dbf2", so a lookup that compared only a prefix would find the wrong
    // stream.
    const char* names[] = {"SItem.dbf", "SInventoryItem.dbf", "SBag.dbf", "SBag.dbf2"};
    // Closing in the order of opening, in reverse and mixed. Each round leaves all four closed, so
    // the next one opens them anew.
    for (const std::vector<size_t>& order :
         std::vector<std::vector<size_t>>{{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}}) {
        std::vector<std::unique_ptr<StreamOpener>> openers;
        std::vector<INorvastStream*> streams;
        for (const char* name : names) {
            openers.push_back(std::make_unique<StreamOpener>(&env, name, none));
            streams.push_back(openers.back()->GetStream());
        }
        std::vector<bool> closed(openers.size(), false);
        for (size_t which : order) {
            openers[which].reset();
            closed[which] = true;
            // After each close all four names are looked up: closed ones must be gone, and the
            // rest must still give the same stream object, not merely some stream.
            for (size_t i = 0; i < openers.size(); ++i)
                EXPECT_EQ(env.FindStream(names[i], none), closed[i] ? nullptr : streams[i])
                    << which << " " << i;
        }
    }
    EXPECT_EQ(env.GetErrors(), nullptr);
}

// An opener closes in its destructor, where there is no result to return, so a failed close is
// recorded in the environment. Code that needs to know must look at the errors after the opener is
// gone.
TEST_F(StreamOpenerTest, AFailedCloseBecomesAnErrorOfTheEnvironment) {
    CNorStreamEnvFile env((m_dir / "a.sg").c_str(), ScenarioId(), SaveSummary());
    {
        StreamOpener opener(&env, "SInfo.dbf", CStreamKeys());
        // Someone else closed it: the opener's own close cannot find it.
        env.CloseStream(opener.GetStream(), "SInfo.dbf", CStreamKeys());
    }
    ASSERT_NE(env.GetErrors(), nullptr);
    // The text has the same form as the field errors of the exception tests, the stream's name
    // standing in the quotes, and ends with a newline.
    EXPECT_STREQ(env.GetErrors(), "Scenario: 'SInfo.dbf' CNorStreamEnvFile::CloseStream: Not found\n");
}
