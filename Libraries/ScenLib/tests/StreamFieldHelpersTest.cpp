// The shared field helpers, written and read back through the file environment.
#include "ScenTestFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTypeTable.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenLib/StreamFieldHelpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace scentest;

namespace {

// Streams single fields through a temporary file and compares either the exact bytes that follow
// the scenario header or the text of the error raised. Writing and reading are checked apart: one
// side compares output with bytes built by hand, the other feeds such bytes to the helper, so a
// mistake shared by both directions cannot cancel itself out. The plain helpers for text, limits,
// points, sizes, turns and percentages need only a temporary directory. The unit level tests also
// use the global data, because a type is split into base and level, and joined again, through the
// unit generator and the units table.
class FieldHelpersTest : public ::testing::Test {
protected:
    std::string Path() const { return m_dir / "f.sg"; }
    // What `write` streams, as the object section's bytes.
    std::vector<uint8_t> Written(const std::function<void(INorvastStream&)>& write) {
        WriteFields(Path(), write);
        // Cutting off the fixed-size header leaves only the streamed fields, so the expected bytes
        // need not repeat it.
        return Tail(kytest::ReadBytes(Path()), kScenarioFileHeaderSize);
    }
    // Stores `fields` as the object section and reads them through `read`: the error, or "".
    std::string Read(const std::vector<uint8_t>& fields, const std::function<void(INorvastStream&)>& read) {
        // ReadFields works on a whole file, so a header with default id and summary goes in front
        // of the hand-built fields.
        std::vector<uint8_t> file = HeaderBytes(ScenarioId(), SaveSummary());
        file.insert(file.end(), fields.begin(), fields.end());
        kytest::WriteBytes(Path(), file);
        return ErrorOf([&] { ReadFields(Path(), read); });
    }
    kytest::TempDir m_dir;
};

} // namespace

TEST_F(FieldHelpersTest, StringsUpTo256Characters) {
    // 256 characters is the longest text accepted; the 257 used further down is the first length
    // refused.
    const std::string longest(256, 's');
    b_s value(longest.c_str());
    EXPECT_EQ(Written([&](INorvastStream& s) { StreamString(s, "NAME", &value); }),
              Bytes().StrField("NAME", longest.c_str()).Get());
    // Starts with other text, so the comparison below shows that reading replaced it.
    b_s read("old");
    EXPECT_EQ(Read(Bytes().StrField("NAME", longest.c_str()).Get(),
                   [&](INorvastStream& s) { StreamString(s, "NAME", &read); }),
              "");
    EXPECT_EQ(read, value);

    // A held text of 257 characters is refused in both directions, before anything moves.
    b_s tooLong(std::string(257, 'x').c_str());
    EXPECT_EQ(
        ErrorOf([&] { WriteFields(Path(), [&](INorvastStream& s) { StreamString(s, "NAME", &tooLong); }); }),
        "Scenario: 'NAME' StreamString: param size");
    // The stored text would fit, yet the call fails: the length checked here is that of the text
    // already held by the target, not of the incoming one.
    EXPECT_EQ(Read(Bytes().StrField("NAME", "short").Get(),
                   [&](INorvastStream& s) { StreamString(s, "NAME", &tooLong); }),
              "Scenario: 'NAME' StreamString: param size");
    // The object section is empty, so the error comes from the null pointer check and not from a
    // missing field.
    EXPECT_EQ(Read({}, [](INorvastStream& s) { StreamString(s, "NAME", nullptr); }),
              "Scenario: 'NAME' StreamString: param");
}

TEST_F(FieldHelpersTest, LimitsAreCheckedAfterTheTransfer) {
    int32_t value = 0;
    EXPECT_EQ(Read(Bytes().IntField("MAX_UNIT", 6).Get(),
                   [&](INorvastStream& s) { StreamLimit(s, "MAX_UNIT", &value, 1, 5); }),
              "Scenario: Value '6' from 'MAX_UNIT' is out of bound [+1:+5]");
    // The value is stored before its range is checked, so 6 stays in the target although the call
    // failed. A caller that catches the error must not take the target as unchanged.
    EXPECT_EQ(value, 6);
    EXPECT_EQ(Read(Bytes().IntField("MAX_UNIT", 5).Get(),
                   [&](INorvastStream& s) { StreamLimit(s, "MAX_UNIT", &value, 1, 5); }),
              "");
    // On writing, the held value is checked against the same kind of inclusive range: 100 is one
    // above the limit of 99.
    int32_t bad = 100;
    std::string error = ErrorOf(
        [&] { WriteFields(Path(), [&](INorvastStream& s) { StreamLimit(s, "MAX_LEADER", &bad, 1, 99); }); });
    EXPECT_EQ(error, "Scenario: Value '100' from 'MAX_LEADER' is out of bound [+1:+99]");
    // A minimum above the maximum, here 2 and 1, is refused as a bad parameter whatever the value
    // is.
    EXPECT_EQ(Read({}, [&](INorvastStream& s) { StreamLimit(s, "X", &value, 2, 1); }),
              "Scenario: 'X' StreamLimit: param");
}

TEST_F(FieldHelpersTest, PointsAndSizesAreBytes) {
    // Only the low byte of a coordinate is written: 300 - 256 = 44, while 7 passes unchanged. No
    // error reports the loss.
    CKyPoint point(300, 7);
    EXPECT_EQ(Written([&](INorvastStream& s) { StreamPoint(s, "POS_X", "POS_Y", &point); }),
              Bytes().IntField("POS_X", 44).IntField("POS_Y", 7).Get());
    // Neither start value occurs in the stored fields, so both coordinates must come from the
    // file. 200 has to come back as 200 and not as -56, which shows that the byte is read as
    // unsigned.
    CKyPoint read(-1, -1);
    CScenSize size;
    EXPECT_EQ(Read(Bytes()
                       .IntField("POS_X", 200)
                       .IntField("POS_Y", 0)
                       .IntField("SIZE_X", 3)
                       .IntField("SIZE_Y", 4)
                       .Get(),
                   [&](INorvastStream& s) {
                       // The helpers are called in the order in which the fields were stored,
                       // position first and then size.
                       StreamPoint(s, "POS_X", "POS_Y", &read);
                       StreamSize(s, "SIZE_X", "SIZE_Y", &size);
                   }),
              "");
    EXPECT_EQ(read.x, 200);
    EXPECT_EQ(read.y, 0);
    EXPECT_EQ(size.width, 3);
    EXPECT_EQ(size.height, 4);
    EXPECT_EQ(Read({}, [](INorvastStream& s) { StreamPoint(s, "POS_X", "POS_Y", nullptr); }),
              "Scenario: 'POS_X' StreamPoint: param");
    EXPECT_EQ(Read({}, [](INorvastStream& s) { StreamSize(s, "SIZE_X", "SIZE_Y", nullptr); }),
              "Scenario: 'SIZE_X' StreamSize: param");
}

TEST_F(FieldHelpersTest, TurnsAndPercentages) {
    struct Case {
        int32_t stored;
        bool turn;
        bool accepted;
    };
    // The values sit on both sides of each limit: turns run from -1 to 999, percentages from -100
    // to 100, ends included.
    const std::vector<Case> cases = {
        {-1, true, true},    {0, true, true},    {999, true, true},   {1000, true, false},  {-2, true, false},
        {-100, false, true}, {100, false, true}, {101, false, false}, {-101, false, false},
    };
    for (const Case& c : cases) {
        // 5 is valid for both types and is not among the stored values, so finding it afterwards
        // proves that a refused value never reached the target. This differs from StreamLimit,
        // which stores first.
        TurnValue turn(5);
        CPercent percent(5);
        const std::string error = Read(Bytes().IntField("F", c.stored).Get(), [&](INorvastStream& s) {
            if (c.turn)
                StreamTurn(s, "F", &turn);
            else
                StreamPercent(s, "F", &percent);
        });
        const int32_t kept = c.turn ? turn.Get() : percent.Get();
        if (c.accepted) {
            EXPECT_EQ(error, "") << c.stored;
            EXPECT_EQ(kept, c.stored);
        } else {
            EXPECT_EQ(error, "Scenario: Error invalid value '" + std::to_string(c.stored) + "' in field 'F'");
            EXPECT_EQ(kept, 5) << "the target keeps its value";
        }
        // Writing checks the same way.
        TurnValue writeTurn(c.stored);
        CPercent writePercent(c.stored);
        const std::string written = ErrorOf([&] {
            WriteFields(Path(), [&](INorvastStream& s) {
                if (c.turn)
                    StreamTurn(s, "F", &writeTurn);
                else
                    StreamPercent(s, "F", &writePercent);
            });
        });
        // Only success or failure is compared here, as the exact message was checked on the
        // reading side.
        EXPECT_EQ(written.empty(), c.accepted) << c.stored;
    }
    EXPECT_EQ(Read({}, [](INorvastStream& s) { StreamTurn(s, "T", nullptr); }),
              "Scenario: 'T' StreamTurn: param");
    EXPECT_EQ(Read({}, [](INorvastStream& s) { StreamPercent(s, "P", nullptr); }),
              "Scenario: 'P' StreamPercent: param");
}

class UnitLevelTest : public ScenGlobalsTest {
protected:
    std::string Path() const { return m_dir / "u.sg"; }
    kytest::TempDir m_dir;
};

// A generated unit type travels as its base type and its level and comes back as itself.
TEST_F(UnitLevelTest, GeneratedTypesTravelAsBaseAndLevel) {
    IUnitGenerator* generator = GlobalDataGet()->GetUnitGenerator();
    const CNorvastID base = CNorvastID::FromString("G000UU0020");
    const CNorvastID generated = generator->GetGeneratedUnitId(base, 4);
    ASSERT_TRUE(generator->IsGeneratedType(generated));
    // The type has to be generated before the lookups below, which expect a record for it in the
    // units table.
    ASSERT_TRUE(generator->GenerateUnitType(generated));
    const CNorvastID loadedLevel2 = CNorvastID::FromString("G000UU0021");

    // Each call answers the units table's record of the identifier it leaves: the generated type
    // itself, not its base, and none for no type.
    const CUnitTypeTable* units = GlobalDataGet()->GetUnits();
    auto recordOf = [&](const CNorvastID& id) { return id.IsEmpty() ? nullptr : units->Find(id); };
    ASSERT_NE(recordOf(generated), nullptr);
    // The two records must differ, or the later comparisons could not tell a returned base record
    // from the generated one.
    ASSERT_NE(recordOf(generated), recordOf(base));

    // Covers three paths: a generated type is split into its base and level 4, an empty one is
    // written as G000000000 with level 0, and G000UU0021 keeps its own identifier with level 2.
    CNorvastID types[3] = {generated, CNorvastID(), loadedLevel2};
    WriteFields(Path(), [&](INorvastStream& s) {
        for (CNorvastID& type : types)
            EXPECT_EQ(StreamUnitLevel(s, &type, "TYPE", "LEVEL"), recordOf(type)) << type.GetRaw();
    });
    EXPECT_EQ(Tail(kytest::ReadBytes(Path()), kScenarioFileHeaderSize), Bytes()
                                                                            .StrField("TYPE", "G000UU0020")
                                                                            .IntField("LEVEL", 4)
                                                                            .StrField("TYPE", "G000000000")
                                                                            .IntField("LEVEL", 0)
                                                                            .StrField("TYPE", "G000UU0021")
                                                                            .IntField("LEVEL", 2)
                                                                            .Get());
    // Filled with a valid type, so the empty second entry shows that reading clears the target and
    // does not just skip it.
    CNorvastID read[3] = {base, base, base};
    const IUsUnit* records[3] = {};
    ReadFields(Path(), [&](INorvastStream& s) {
        // All three records use the same two field names, so only the order of the calls matches a
        // record to its entry.
        for (int i = 0; i < 3; ++i)
            records[i] = StreamUnitLevel(s, &read[i], "TYPE", "LEVEL");
    });
    EXPECT_EQ(read[0], generated);
    EXPECT_TRUE(read[1].IsEmpty());
    EXPECT_EQ(read[2], loadedLevel2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(records[i], recordOf(read[i])) << i;
}

TEST_F(UnitLevelTest, LevelsOutsideTheGeneratorAndUnknownTypes) {
    const std::vector<uint8_t> header = HeaderBytes(ScenarioId(), SaveSummary());
    // Puts the fields behind the shared header and returns the error text. The type is passed by
    // reference, so the caller can inspect what the read left in it.
    auto read = [&](const Bytes& fields, CNorvastID& type) {
        std::vector<uint8_t> file = header;
        file.insert(file.end(), fields.Get().begin(), fields.Get().end());
        kytest::WriteBytes(Path(), file);
        return ErrorOf([&] {
            ReadFields(Path(), [&](INorvastStream& s) { StreamUnitLevel(s, &type, "TYPE", "LEVEL"); });
        });
    };
    CNorvastID type = CNorvastID::FromString("G000UU0020");
    // Taken from the generator's own maximum, so the case stays just outside the range if that
    // maximum changes.
    const int beyond = GlobalDataGet()->GetUnitGenerator()->GetMaxLevel() + 1;
    // A known base with a level out of range is no error: the read succeeds and leaves an empty
    // type. Callers must therefore test the identifier as well. Level 0 gives the same result.
    EXPECT_EQ(read(Bytes().StrField("TYPE", "G000UU0020").IntField("LEVEL", beyond), type), "");
    EXPECT_TRUE(type.IsEmpty());
    EXPECT_EQ(read(Bytes().StrField("TYPE", "G000UU0020").IntField("LEVEL", 0), type), "");
    EXPECT_TRUE(type.IsEmpty());
    // An unknown base raises an error even with level 1, unlike a bad level on a known base.
    EXPECT_EQ(read(Bytes().StrField("TYPE", "G000UU7777").IntField("LEVEL", 1), type),
              "NorUnit: Invalid unit type 'G000UU7777'");

    // Writing a type the generator cannot trace to a base would lose it.
    CNorvastID notAUnit = CNorvastID::FromString("G000RR0001");
    EXPECT_EQ(ErrorOf([&] {
                  WriteFields(Path(),
                              [&](INorvastStream& s) { StreamUnitLevel(s, &notAUnit, "TYPE", "LEVEL"); });
              }),
              "NorUnit: Invalid unit type 'G000RR0001'");
}
