/*
 * Builds battle sound data byte by byte, writes it to temporary files and checks what the loaders
 * make of it. Rows and lists become members of a container, which is loaded into a store shared by
 * the whole process and then queried by unit identifier. That store refuses a second load and
 * keeps its file open, so it has to be released before another load or before the file is
 * rewritten. Further tests cover sound names built from unit identifiers, names read from dBASE
 * tables, playback from a wave store, and the sample data with its broken variants.
 */
#include "ImgLib/BattleSounds.h"
#include "ImgLib/CBattleSoundInfo.h"
#include "ImgLib/CMusicTable.h"
#include "ImgLib/UnitSoundNames.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "KyBase/KyRandom.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "KyDbf/CDBTable.h"
#include "KyDbf/CProxyCodeBaseEnv.h"
#include "KyKernel/CUIManager.h"
#include "KyPack/CKyDb.h"
#include "KyPack/CNamedRecordDb.h"
#include "KySound/CSoundSystem.h"
#include "KySound/CSoundSystemSample.h"
#include "PlatformWindow/KyWindow.h"
#include "SampleData/CSampleTable.h"
#include "SampleData/SampleSounds.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KySoundTestSupport/KySoundTestAudio.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Appends the lowest byte first whatever the machine's own order, so 0x40000001 becomes 01 00 00
// 40.
void SoundInfoPut32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// One record of "SndInfo.dat": the identifier, five names, four values.
struct SoundInfoRow {
    uint32_t id = 0;
    // Slots are numbered from 1 in the getters, so names[0] is read back through GetSoundName1 and
    // names[4] through GetSoundName5.
    std::string names[5];
    // These are numbered from 0, with values[0] read as GetValueA and values[3] as GetValueD. A
    // row left at 0 differs from a missing unit, which answers 1.
    int32_t values[4] = {0, 0, 0, 0};
};

// Lays a row out at fixed offsets, which stand apart from the order of the fields in the struct
// because names and values are interleaved.
std::vector<uint8_t> SoundInfoRecordBytes(const SoundInfoRow& row) {
    // Zero filling pads the short names, so they end at a zero byte without one being written.
    std::vector<uint8_t> r(CBattleSoundInfo::kRecordSize, 0);
    // The fields meet without gaps: the first name covers bytes 4 to 39, two values follow at 40
    // and 44, and the second name starts at 48. The last name runs from 158 to 191, so a record
    // needs at least 192 bytes.
    const uint32_t nameAt[5] = {4, 48, 92, 125, 158}, width[5] = {36, 36, 33, 33, 34};
    const uint32_t valueAt[4] = {40, 44, 84, 88};
    for (int i = 0; i < 4; ++i)
        r[i] = uint8_t(row.id >> (8 * i));
    // A name longer than its field is cut, and one that fills it exactly gets no terminator.
    for (int s = 0; s < 5; ++s)
        std::memcpy(&r[nameAt[s]], row.names[s].data(), std::min<size_t>(row.names[s].size(), width[s]));
    // The cast to unsigned gives negative values their two's complement bytes, so -2 is stored as
    // FE FF FF FF.
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 4; ++i)
            r[valueAt[v] + i] = uint8_t(uint32_t(row.values[v]) >> (8 * i));
    return r;
}

// A list record: a header text, the count, the names (each terminated).
std::vector<uint8_t> SoundListBytes(const std::vector<std::string>& names, uint32_t count) {
    // The count starts right after the header's terminator. It is passed separately from the names
    // so that a test can write one that does not match them.
    std::vector<uint8_t> b = {'L', 'I', 'S', 'T', 0};
    SoundInfoPut32(b, count);
    for (const std::string& n : names) {
        b.insert(b.end(), n.begin(), n.end());
        b.push_back(0);
    }
    return b;
}

// The members of a container as bytes; the counts are written as given.
struct SoundInfoMembers {
    // Keyed by member name exactly as spelled, so changing an entry replaces that member and
    // erasing it leaves it out of the container.
    std::map<std::string, std::vector<uint8_t>> records;

    // Writes the identifiers in the order given, without sorting. The lookup searches by lower
    // bound, so callers must pass them in ascending order.
    void Ids(const std::vector<uint32_t>& ids, int32_t count) {
        std::vector<uint8_t>& b = records[CBattleSoundInfo::kIdsMember];
        // Starting afresh lets a test call this on the ready-made sample to replace its list.
        b.clear();
        SoundInfoPut32(b, uint32_t(count));
        for (uint32_t id : ids)
            SoundInfoPut32(b, id);
    }
    // Row i belongs to identifier i, so the rows must come in the same order as the list given to
    // Ids.
    void Rows(const std::vector<SoundInfoRow>& rows, int32_t count) {
        std::vector<uint8_t>& b = records[CBattleSoundInfo::kRecordsMember];
        b.clear();
        SoundInfoPut32(b, uint32_t(count));
        for (const SoundInfoRow& row : rows) {
            const std::vector<uint8_t> r = SoundInfoRecordBytes(row);
            b.insert(b.end(), r.begin(), r.end());
        }
    }
    // A failed assertion here ends only this function, and the caller carries on. The container
    // object goes away on return, before the tests load the file.
    void Write(const std::string& path) const {
        ASSERT_TRUE(CNamedRecordDb::Create(path.c_str()));
        std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
        ASSERT_TRUE(db);
        for (const auto& [name, bytes] : records)
            ASSERT_TRUE(db->AddRecord(name.c_str(), bytes.data(), uint32_t(bytes.size()))) << name;
    }
};

// The raw numbers rise from A to C with gaps between them, so A + 1 or C + 1 is an identifier
// without a record.
const uint32_t kSoundUnitA = CNorvastID::FromString("G000UU0001").GetRaw();
const uint32_t kSoundUnitB = CNorvastID::FromString("G000UU0005").GetRaw();
const uint32_t kSoundUnitC = CNorvastID::FromString("G000UU0009").GetRaw();

// Three unit types with sounds; B's first slot names a list, C's third a list in other letter case.
SoundInfoMembers SoundInfoSample() {
    SoundInfoMembers m;
    m.Ids({kSoundUnitA, kSoundUnitB, kSoundUnitC}, 3);
    SoundInfoRow a, b, c;
    a.id = kSoundUnitA;
    a.names[0] = "AHIT";
    a.names[4] = "ADIE";
    a.values[0] = 7;
    a.values[3] = -2;
    b.id = kSoundUnitB;
    // Three spellings are in play: "Swing.lst" here, "SWING.LST" in C and "SWING.lst" as the
    // member's name. They meet only if letter case is ignored.
    b.names[0] = "Swing.lst";
    b.names[1] = "BRUN";
    b.values[1] = 30;
    c.id = kSoundUnitC;
    c.names[2] = "SWING.LST";
    c.names[3] = "broken.lst";
    m.Rows({a, b, c}, 3);
    m.records["SWING.lst"] = SoundListBytes({"SW1", "SW2", "SW3"}, 3);
    // Claims three names but holds two, so reading this list must fail.
    m.records["BROKEN.LST"] = SoundListBytes({"X1", "X2"}, 3);
    return m;
}

class BattleSoundInfoTest : public ::testing::Test {
protected:
    // The store outlives a test unless released, and the next test's load would then be refused.
    void TearDown() override { ReleaseBattleSoundInfo(); }
    std::string Path() const { return dir / "battle.wdt"; }
    // Writes the members and loads them as the process's store.
    refcount_ptr<CBattleSoundInfo> Load(const SoundInfoMembers& members) {
        // Must come first: a store that is still loaded would make the load below answer false,
        // and it would hold open the file about to be written.
        ReleaseBattleSoundInfo();
        members.Write(Path());
        EXPECT_TRUE(InitBattleSoundInfo(Path().c_str(), &log)) << (log.lines.empty() ? "" : log.lines.back());
        return GetBattleSoundInfo();
    }

    kytest::TempDir dir;
    kytest::RecordingLog log;
};

TEST_F(BattleSoundInfoTest, RecordsAreFoundByLowerBoundAndMissingUnitsGiveEmptyNamesAndOne) {
    refcount_ptr<CBattleSoundInfo> info = Load(SoundInfoSample());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetIdCount(), 3);
    EXPECT_EQ(info->GetSoundName1(CNorvastID(kSoundUnitA)), b_s("AHIT"));
    EXPECT_EQ(info->GetSoundName5(CNorvastID(kSoundUnitA)), b_s("ADIE"));
    EXPECT_EQ(info->GetSoundName2(CNorvastID(kSoundUnitA)), b_s(""));
    EXPECT_EQ(info->GetValueA(CNorvastID(kSoundUnitA)), 7);
    EXPECT_EQ(info->GetValueD(CNorvastID(kSoundUnitA)), -2);
    EXPECT_EQ(info->GetSoundName2(CNorvastID(kSoundUnitB)), b_s("BRUN"));
    EXPECT_EQ(info->GetValueB(CNorvastID(kSoundUnitB)), 30);
    // Slots run from 1 to 5, so 0 and 6 give the empty name. Values run from 0 to 3, so 4 gives
    // the default 1.
    EXPECT_EQ(info->GetSoundName(CNorvastID(kSoundUnitA), 0), b_s(""));
    EXPECT_EQ(info->GetSoundName(CNorvastID(kSoundUnitA), 6), b_s(""));
    EXPECT_EQ(info->GetSoundValue(CNorvastID(kSoundUnitA), 4), 1);
    // Below, between and above the identifiers.
    for (uint32_t raw : {kSoundUnitA - 1, kSoundUnitA + 1, kSoundUnitC + 1, 0u}) {
        const CNorvastID missing = CNorvastID::FromRaw(raw);
        EXPECT_EQ(info->GetSoundInfo(missing), nullptr) << raw;
        for (int slot = 1; slot <= 5; ++slot)
            EXPECT_EQ(info->GetSoundName(missing, slot), b_s(""));
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(info->GetSoundValue(missing, v), 1);
    }
}

TEST_F(BattleSoundInfoTest, ListSlotsAnswerOneOfTheListsNamesAndReadEachListOnce) {
    refcount_ptr<CBattleSoundInfo> info = Load(SoundInfoSample());
    ASSERT_TRUE(info);
    // Records the forty draws in advance. The same seed is set again below, so every lookup must
    // use exactly one draw over the three names; an extra draw would shift all later results.
    SeedRandomModulo(17);
    std::vector<uint32_t> draws;
    for (int i = 0; i < 40; ++i)
        draws.push_back(RandomModulo(3));
    SeedRandomModulo(17);
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        // Slot 1 of B and slot 3 of C name the same list in other letter case.
        const b_s name = i % 2 ? info->GetSoundName1(CNorvastID(kSoundUnitB))
                               : info->GetSoundName3(CNorvastID(kSoundUnitC));
        // A draw of 0 stands for the first name, SW1.
        EXPECT_EQ(std::string(name.c_str()), "SW" + std::to_string(draws[i] + 1));
        seen.insert(name.c_str());
    }
    EXPECT_EQ(seen.size(), 3u);
    // Two units and two spellings share one cached list.
    EXPECT_EQ(info->GetListReads(), 1);
    // A list whose count is beyond its names gives the empty name, and is not read again.
    EXPECT_EQ(info->GetSoundName4(CNorvastID(kSoundUnitC)), b_s(""));
    EXPECT_EQ(info->GetSoundName4(CNorvastID(kSoundUnitC)), b_s(""));
    // One more read for the broken list, though it was asked for twice: the failure is remembered.
    EXPECT_EQ(info->GetListReads(), 2);
    EXPECT_TRUE(info->GetSoundList("missing.lst").empty());
    // A list that is not in the container does not count as a read.
    EXPECT_EQ(info->GetListReads(), 2);
}

// A record that fails must leave no names behind, even when some could be read: with a count of 2
// and only A1 present, the result is empty rather than one name.
TEST(BattleSoundList, RecordsAreReadInsideTheirBytesOnly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        size_t names;
    };
    std::vector<uint8_t> unterminated = SoundListBytes({"A1", "B2"}, 2);
    // Drops the zero byte that ends B2, so the last name runs up to the end of the record.
    unterminated.pop_back();
    std::vector<uint8_t> noHeaderEnd = {'L', 'I', 'S', 'T'};
    // The header is complete, but only two of the count's four bytes follow.
    std::vector<uint8_t> shortCount = {'L', 0, 2, 0};
    const std::vector<Case> cases = {
        {"two names", SoundListBytes({"A1", "B2"}, 2), true, 2},
        {"no names", SoundListBytes({}, 0), true, 0},
        {"empty name", SoundListBytes({""}, 1), true, 1},
        {"count beyond the names", SoundListBytes({"A1"}, 2), false, 0},
        {"huge count", SoundListBytes({"A1"}, 0xFFFFFFFFu), false, 0},
        {"last name unterminated", unterminated, false, 0},
        {"header unterminated", noHeaderEnd, false, 0},
        {"count cut short", shortCount, false, 0},
        {"empty record", {}, false, 0},
    };
    // The bytes are passed with their length, and for the empty record the pointer may be null
    // with a length of 0.
    for (const Case& c : cases) {
        std::vector<b_s> names;
        EXPECT_EQ(CBattleSoundInfo::ParseSoundList(c.bytes.data(), c.bytes.size(), names), c.ok) << c.what;
        EXPECT_EQ(names.size(), c.names) << c.what;
    }
    // The name must end in ".lst" in any letter case, with the dot. Null is accepted and is not a
    // list.
    EXPECT_TRUE(CBattleSoundInfo::IsListName("a.LsT"));
    EXPECT_FALSE(CBattleSoundInfo::IsListName(".ls"));
    EXPECT_FALSE(CBattleSoundInfo::IsListName("alst"));
    EXPECT_FALSE(CBattleSoundInfo::IsListName(nullptr));
}

TEST_F(BattleSoundInfoTest, NamesStopAtTheEndOfTheirField) {
    SoundInfoMembers m;
    m.Ids({kSoundUnitA}, 1);
    SoundInfoRow a;
    a.id = kSoundUnitA;
    // Fills bytes 4 to 39 with no terminator. The value set below puts four 'A' characters at byte
    // 40, so a read that ran past the field would show them after the N's.
    a.names[0] = std::string(36, 'N'); // fills its field; the value behind it is no part of it
    a.names[4] = std::string(34, 'Z'); // the record's last bytes
    a.values[0] = 0x41414141;
    m.Rows({a}, 1);
    refcount_ptr<CBattleSoundInfo> info = Load(m);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetSoundName1(CNorvastID(kSoundUnitA)), b_s(std::string(36, 'N')));
    EXPECT_EQ(info->GetSoundName5(CNorvastID(kSoundUnitA)), b_s(std::string(34, 'Z')));
}

// Counts that do not fit their members, or fewer records than identifiers, refuse the container.
TEST_F(BattleSoundInfoTest, CountsMustFitTheirMembers) {
    struct Case {
        const char* what;
        std::function<void(SoundInfoMembers&)> change;
        bool ok;
    };
    // The huge count is picked for its arithmetic: 0x40000001 identifiers of 4 bytes make
    // 0x100000004, which is 4 in 32 bits and would match the single identifier present. A
    // container with no members at all is valid, unlike one that has identifiers but no records.
    const std::vector<Case> cases = {
        {"valid", [](SoundInfoMembers&) {}, true},
        {"more records than identifiers",
         [](SoundInfoMembers& m) {
             // Three records for two identifiers is accepted, because every identifier still has
             // its record.
             m.Ids({kSoundUnitA, kSoundUnitB}, 2);
         },
         true},
        {"no members", [](SoundInfoMembers& m) { m.records.clear(); }, true},
        {"identifier count beyond its member",
         [](SoundInfoMembers& m) {
             // Three identifiers are written under a count of 4, so the last would lie beyond the
             // member.
             m.Ids({kSoundUnitA, kSoundUnitB, kSoundUnitC}, 4);
         },
         false},
        {"negative identifier count", [](SoundInfoMembers& m) { m.Ids({}, -1); }, false},
        {"huge identifier count", [](SoundInfoMembers& m) { m.Ids({kSoundUnitA}, 0x40000001); }, false},
        {"record count beyond its member",
         [](SoundInfoMembers& m) { m.records[CBattleSoundInfo::kRecordsMember][0] = 4; }, false},
        {"fewer records than identifiers",
         [](SoundInfoMembers& m) {
             // The identifier member is consistent in itself here; it fails because the sample has
             // only three records for the four identifiers.
             m.Ids({kSoundUnitA, kSoundUnitB, kSoundUnitC, kSoundUnitC + 1}, 4);
         },
         false},
        {"records missing", [](SoundInfoMembers& m) { m.records.erase(CBattleSoundInfo::kRecordsMember); },
         false},
        {"identifier member cut short",
         [](SoundInfoMembers& m) {
             // Two bytes are too few even for the count.
             m.records[CBattleSoundInfo::kIdsMember] = {3, 0};
         },
         false},
    };
    for (const Case& c : cases) {
        SoundInfoMembers m = SoundInfoSample();
        c.change(m);
        // The store keeps its container open: it goes before the file is written again.
        ReleaseBattleSoundInfo();
        m.Write(Path());
        // Cleared for each case, so that a refusal can be checked to log exactly one line and a
        // success none.
        log.lines.clear();
        EXPECT_EQ(InitBattleSoundInfo(Path().c_str(), &log), c.ok) << c.what;
        EXPECT_EQ(bool(GetBattleSoundInfo()), c.ok) << c.what;
        EXPECT_EQ(log.lines.size(), c.ok ? 0u : 1u) << c.what;
    }
    // With no store loaded, the two refusals below can only come from the files themselves.
    ReleaseBattleSoundInfo();
    EXPECT_FALSE(InitBattleSoundInfo((dir / "none.wdt").c_str(), &log));
    kytest::WriteBytes(dir / "junk.wdt", {1, 2, 3, 4, 5});
    EXPECT_FALSE(InitBattleSoundInfo((dir / "junk.wdt").c_str(), &log));
}

TEST_F(BattleSoundInfoTest, ASecondInitAnswersFalseAndKeepsTheStore) {
    refcount_ptr<CBattleSoundInfo> info = Load(SoundInfoSample());
    ASSERT_TRUE(info);
    // An empty but well-formed container, so the refusal is due to the store already loaded and
    // not to the file.
    SoundInfoMembers other;
    other.Ids({}, 0);
    other.Rows({}, 0);
    other.Write(dir / "other.wdt");
    EXPECT_FALSE(InitBattleSoundInfo((dir / "other.wdt").c_str(), &log));
    EXPECT_EQ(GetBattleSoundInfo().get(), info.get());
    EXPECT_EQ(GetBattleSoundInfo()->GetIdCount(), 3);
}

TEST(UnitSoundNames, SuffixesFollowTheDraws) {
    const CNorvastID unit = CNorvastID::FromString("G000UU0021");
    // The draw is from 0 to 99: below 25 gives ACK1, 25 to 49 gives ACK2 and the rest ACK3. The
    // cases sit on both sides of each limit.
    const std::vector<std::pair<uint32_t, const char*>> ack = {
        {0, "G000UU0021ACK1"},  {24, "G000UU0021ACK1"}, {25, "G000UU0021ACK2"},
        {49, "G000UU0021ACK2"}, {50, "G000UU0021ACK3"}, {99, "G000UU0021ACK3"}};
    for (const auto& [draw, name] : ack)
        EXPECT_EQ(UnitAckSoundNameFor(unit, draw), b_s(name)) << draw;
    // The idle sounds split evenly, with 50 as the first draw of the second one.
    EXPECT_EQ(UnitIdleSoundNameFor(unit, 49), b_s("G000UU0021IDLE1"));
    EXPECT_EQ(UnitIdleSoundNameFor(unit, 50), b_s("G000UU0021IDLE2"));
    EXPECT_EQ(UnitAttackSoundName(unit), b_s("G000UU0021ATTK"));
    EXPECT_EQ(UnitDeathSoundName(unit), b_s("G000UU0021KILL"));

    // Over seeded draws: a quarter, a quarter and a half.
    SeedRandomModulo(2024);
    std::map<char, int> counts;
    // The identifier has 10 characters and "ACK" adds 3, so the character at index 13 is the
    // digit.
    for (int i = 0; i < 4000; ++i)
        ++counts[UnitAckSoundName(unit).c_str()[13]];
    // The tolerances are more than four standard deviations wide, about 27 for a quarter of 4000
    // draws and 32 for a half, and the fixed seed makes the counts repeatable.
    EXPECT_NEAR(counts['1'], 1000, 120);
    EXPECT_NEAR(counts['2'], 1000, 120);
    EXPECT_NEAR(counts['3'], 2000, 150);
    // Ties the drawing function to the one that is given its draw: it must take one number below
    // 100.
    SeedRandomModulo(2024);
    const uint32_t first = RandomModulo(100);
    SeedRandomModulo(2024);
    EXPECT_EQ(UnitIdleSoundName(unit), UnitIdleSoundNameFor(unit, first));
}

// A dBASE table of the image data folder written from CSV text in the sample's form.
void SoundTableWrite(const std::string& path, const std::string& csv) {
    // The first CSV line declares each column as name, type and, where given, width; the following
    // lines are rows. An assertion that fails here leaves only this helper.
    CSampleTable table;
    std::string error;
    ASSERT_TRUE(table.ParseCsv(csv, path, error)) << error;
    ASSERT_TRUE(table.WriteDbf(path, error)) << error;
}

// Gives the message of a database exception, or an empty text when nothing was thrown. Other
// exceptions pass through.
std::string SoundTableError(const std::function<void()>& f) {
    try {
        f();
    } catch (const KyDbException& e) {
        return e.what();
    }
    return "";
}

TEST(SoundNameField, KeepsEightUpperCasedLettersOrDigits) {
    kytest::TempDir dir;
    const std::string path = dir / "Names.dbf";
    // The column is 12 wide, so LONGNAME99 is stored whole and it is the reader that cuts it to
    // eight characters.
    SoundTableWrite(path, "NAME:C:12\nabc1\nLONGNAME99\nA_B\n\"\"\nNAME 1\n");
    // Declared before the table, so it is destroyed after it.
    std::unique_ptr<CProxyCodeBaseEnv> env(CDBEnvironmentFactory());
    CDBTable t = OpenGlobalDbTable(env.get(), dir.Path().c_str(), "Names.dbf", nullptr);
    ASSERT_TRUE(t.IsOpen());
    // Eight characters and the terminator.
    char name[9];
    DbReadSoundName(name, t, "NAME");
    EXPECT_STREQ(name, "ABC1");
    t.Next();
    DbReadSoundName(name, t, "NAME");
    EXPECT_STREQ(name, "LONGNAME");
    t.Next();
    // The underscore is refused, and the message names the value, field, table and query.
    EXPECT_EQ(SoundTableError([&] { DbReadSoundName(name, t, "NAME"); }),
              "DB: Invalid value 'A_B' in field 'NAME'.\n    Table is '" + path + "'\n    Query is '.T.'");
    t.Next();
    DbReadSoundName(name, t, "NAME");
    EXPECT_STREQ(name, "");
    t.Next();
    // A space inside the name is refused as well, while the empty field before it was accepted.
    EXPECT_NE(SoundTableError([&] { DbReadSoundName(name, t, "NAME"); }), "");
    // Searching backwards from position 0 tests whether the text starts with the prefix; what
    // follows it is left open.
    EXPECT_EQ(SoundTableError([&] {
                  DbReadSoundName(name, t, "OTHER");
              }).rfind("DB: Error reading field 'OTHER' in table '" + path + "'", 0),
              0u);
}

TEST(MusicTable, HandsEveryRowInOrderToTheReader) {
    kytest::TempDir dir;
    SoundTableWrite(dir / "IMusic.dbf", "FILENAME:C:12,AMBIENT:L:1\nmap1,F\nwind,T\nmap2,F\nbad name,F\n");
    std::unique_ptr<CProxyCodeBaseEnv> env(CDBEnvironmentFactory());
    CMusicTable table;
    int rows = 0;
    auto reader = [&](CDBTable& row, std::vector<b_s>& a, std::vector<b_s>& b) {
        // Counted before the name is read, so the row that throws is included in the count of 4.
        ++rows;
        char name[9];
        DbReadSoundName(name, row, "FILENAME");
        // The logical column is read as text, where "T" sends the row to the second list.
        b_s flag;
        row.ReadString("AMBIENT", flag);
        (flag == b_s("T") ? b : a).push_back(name);
    };
    // The last row's "bad name" makes the reader throw, and the exception passes out of Build. The
    // rows before it stay in the lists, as the checks below show.
    EXPECT_NE(SoundTableError([&] { table.Build(env.get(), dir.Path().c_str(), reader); }), "");
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(table.GetListA(), (std::vector<b_s>{"MAP1", "MAP2"}));
    EXPECT_EQ(table.GetListB(), (std::vector<b_s>{"WIND"}));

    kytest::TempDir empty;
    EXPECT_EQ(SoundTableError([&] {
                  table.Build(env.get(), empty.Path().c_str(), reader);
              }).rfind("DB: Error opening '", 0),
              0u);
    // The lists held names from the first build, so a build that cannot open its table still
    // empties them.
    EXPECT_TRUE(table.GetListA().empty());
}

// The battle sound store over a wave store, with and without a sample player of the sound system.
class BattleSoundStoreTest : public kytest::KernelTest {
protected:
    // Goes in the reverse order of creation: the store plays through the sample player, which
    // belongs to the sound system. The kernel fixture goes last.
    void TearDown() override {
        ReleaseBattleSounds();
        CSoundSystemSample::Destroy();
        CSoundSystem::Release();
        kytest::KernelTest::TearDown();
    }
    // A wave store of two short sounds.
    std::string WriteStore() {
        const std::string path = dir / "battle.wdb";
        CKyDb db;
        EXPECT_TRUE(CKyDb::Create(path.c_str()) && db.Open(path.c_str()));
        // The index must be record 1, but it holds the keys of the sounds, which are known only
        // once they are added. A one-byte record takes the place first and is rewritten at the
        // end.
        const uint8_t placeholder = 0;
        EXPECT_EQ(db.Add(&placeholder, 1), 1u);
        // Four bytes of header and the count 2, lowest byte first. Each entry then adds a 4-byte
        // key and a 20-byte name padded with zeros, which makes 56 bytes in all.
        std::vector<uint8_t> index = {'W', 'D', 'B', 0, 2, 0, 0, 0};
        for (const char* name : {"HIT", "SWING"}) {
            const std::vector<uint8_t> wave = kysoundtest::MakeLevelWave(kysoundtest::Frames(10), 900, 900);
            const uint32_t key = db.Add(wave.data(), uint32_t(wave.size()));
            SoundInfoPut32(index, key);
            char field[20] = {};
            std::memcpy(field, name, std::strlen(name));
            index.insert(index.end(), field, field + sizeof field);
        }
        EXPECT_TRUE(db.Rewrite(1, index.data(), uint32_t(index.size())));
        return path;
    }
    // A callback whose release the test can see.
    KySampleEndCallback Watched(std::shared_ptr<int>& guard, std::vector<uint32_t>& ends) {
        // The callback keeps a copy of the guard, so the use count is 2 while it exists and
        // returns to 1 once it is destroyed. The list of ends is held by reference and must
        // outlive the callback.
        guard = std::make_shared<int>(0);
        return MakeFunctorFn<KySampleEndFunctor>([g = guard, &ends](uint32_t id) { ends.push_back(id); });
    }

    kytest::TempDir dir;
    // Only its address matters, as the owner handed to the store.
    int owner = 0;
};

TEST_F(BattleSoundStoreTest, InitRefusesASecondStoreAStoreThatDoesNotOpenAndANullOwner) {
    const std::string path = WriteStore();
    // Neither refused call may leave a store behind, which the failed acquire below confirms.
    EXPECT_FALSE(InitBattleSounds(path.c_str(), nullptr));
    EXPECT_FALSE(InitBattleSounds((dir / "none.wdb").c_str(), &owner));
    EXPECT_FALSE(BattleSoundsAcquire());
    ASSERT_TRUE(InitBattleSounds(path.c_str(), &owner));
    refcount_ptr<CBattleSounds> store = BattleSoundsAcquire();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetOwner(), &owner);
    EXPECT_EQ(store->GetPlayer(), nullptr);
    EXPECT_FALSE(InitBattleSounds(path.c_str(), &owner));
    EXPECT_EQ(BattleSoundsAcquire().get(), store.get());
    // Sound names are found whatever their letter case.
    EXPECT_TRUE(HasBattleSound("hit"));
    EXPECT_FALSE(HasBattleSound("MISS"));
    EXPECT_FALSE(HasBattleSound(""));
    // The player appears on the first preparation, is kept by the second and is dropped by a stop,
    // all without a sound system running.
    PrepareBattleSounds();
    CWavStorePlayer* player = store->GetPlayer();
    EXPECT_NE(player, nullptr);
    PrepareBattleSounds();
    EXPECT_EQ(store->GetPlayer(), player);
    StopBattleSounds();
    EXPECT_EQ(store->GetPlayer(), nullptr);
}

TEST_F(BattleSoundStoreTest, PlayWithoutASamplePlayerAnswersFalseAndReleasesTheCallback) {
    ASSERT_TRUE(InitBattleSounds(WriteStore().c_str(), &owner));
    std::shared_ptr<int> guard;
    std::vector<uint32_t> ends;
    EXPECT_FALSE(PlayBattleSound("HIT", TSoundParams(), Watched(guard, ends)));
    // A count of 1 shows that the callback was released although it was never called.
    EXPECT_EQ(guard.use_count(), 1);
    EXPECT_TRUE(ends.empty());

    // The store made while the sound system runs plays through its sample player.
    ReleaseBattleSounds();
    kysoundtest::RecordOutputTo(dir / "output.raw");
    // The sound system comes first, then its sample player, then the store.
    ASSERT_TRUE(CSoundSystem::Create(CUIManager::GetRef(), false));
    ASSERT_TRUE(CSoundSystemSample::Create());
    ASSERT_TRUE(InitBattleSounds((dir / "battle.wdb").c_str(), &owner));
    for (const char* name : {"", "MISS"}) {
        EXPECT_FALSE(PlayBattleSound(name, TSoundParams(), Watched(guard, ends))) << name;
        // A refused name must also release its callback, even though playback is now possible.
        EXPECT_EQ(guard.use_count(), 1) << name;
    }
    EXPECT_TRUE(ends.empty());
    // A sound that plays reports its end through the callback on the UI thread.
    EXPECT_TRUE(PlayBattleSound("swing", TSoundParams(), Watched(guard, ends)));
    EXPECT_NE(BattleSoundsAcquire()->GetPlayer(), nullptr);
    // The end is delivered as a message to this thread, so messages are dispatched while waiting
    // for the mixer.
    ASSERT_TRUE(kysoundtest::WaitForMixing(CSoundSystem::GetRef()->GetDriver(), kysoundtest::Frames(60), [] {
        ky::Msg m;
        while (ky::PeekMessage(&m, true))
            ky::DispatchMessage(m);
    }));
    ky::Msg m;
    // Picks up a message posted after the last round of the wait; without this the end could be
    // missed.
    while (ky::PeekMessage(&m, true))
        ky::DispatchMessage(m);
    EXPECT_EQ(ends.size(), 1u);
    StopBattleSounds();
}

} // namespace

namespace {

// The sample's battle sound data: every unit type it names has a record, the list slot answers the
// list's names, every name is a sound of the sample's wave store, and each broken variant is refused.
TEST(SampleBattleSounds, LoadAndEachBrokenVariantIsRefused) {
    kytest::TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteSampleSounds(dir.Path(), "", error)) << error;
    kytest::RecordingLog log;
    ASSERT_TRUE(InitBattleSoundInfo((dir / "Sounds/battle.wdt").c_str(), &log));
    refcount_ptr<CBattleSoundInfo> info = GetBattleSoundInfo();
    // A wave store opened directly, apart from the process's battle sounds, just to look the names
    // up.
    refcount_ptr<CWavStore> store = WaveStoreCreate((dir / "Sounds/battle.wdb").c_str());
    ASSERT_TRUE(WaveStoreIsOpen(store));
    EXPECT_EQ(info->GetIdCount(), int32_t(SampleBattleSoundUnits().size()));
    // Becomes true once some slot answers a name beginning with "SWORD", which shows that a list
    // was resolved.
    bool list = false;
    for (const std::string& unit : SampleBattleSoundUnits()) {
        const CNorvastID id(unit.c_str());
        ASSERT_NE(info->GetSoundInfo(id), nullptr) << unit;
        for (int slot = 1; slot <= 5; ++slot) {
            const b_s name = info->GetSoundName(id, slot);
            // A unit need not fill all five slots.
            if (name.empty()) continue;
            EXPECT_TRUE(store->HasSound(name.c_str())) << unit << " " << slot << " " << name.c_str();
            list = list || std::string(name.c_str()).rfind("SWORD", 0) == 0;
        }
    }
    EXPECT_TRUE(list);
    EXPECT_EQ(info->GetListReads(), 1);
    // Both hold their files open, which are written again below.
    info.reset();
    store.reset();
    ReleaseBattleSoundInfo();
    // Each refused load leaves no store behind, so the next variant can overwrite the files
    // without a release in between.
    for (const std::string& variant : SampleSoundVariants()) {
        ASSERT_TRUE(WriteSampleSounds(dir.Path(), variant, error)) << error;
        EXPECT_FALSE(InitBattleSoundInfo((dir / "Sounds/battle.wdt").c_str(), &log)) << variant;
    }
    // A variant name the writer does not know is refused by the writer itself.
    EXPECT_FALSE(WriteSampleSounds(dir.Path(), "NoSuchVariant", error));
    ReleaseBattleSoundInfo();
}

} // namespace
