// The scenario information: its save record byte for byte, its long texts, and the stored values
// that are read, corrected or refused.
#include "ScenTestFixture.h"

#include "GlobalData/CGlobalData.h"
#include "KyBase/KyRandom.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace scentest;

namespace {

// A briefing of more than two parts with "_" inside a part and as the last character of the first
// 253-character part.
std::string LongBriefing() {
    // Adds up to exactly 253 characters (120 + 5 + 127 + 1), so the closing "_" is the last one
    // that fits in the first part.
    std::string text = std::string(120, 'a') + "_mid_" + std::string(127, 'b') + "_";
    // Adds 303 more characters, 556 in all. The parts are then 253, 253 and 50 characters long,
    // the second cut falls inside the run of 'd', and the fourth and fifth parts stay empty.
    text += std::string(200, 'c') + "__" + std::string(100, 'd') + "_";
    return text;
}

// A record that saves and loads without any correction or refusal. The tests change one thing in
// it at a time, so an error can be put down to that change. Keep the races distinct and resolved
// and the seed at 60000 or more, or the unchanged record would no longer come back as it was.
CScenarioInfoData SampleData() {
    CScenarioInfoData d;
    d.name = "Two Rivers";
    d.description = "A test scenario";
    d.briefing = "Hold the fords";
    d.longBriefing = LongBriefing().c_str();
    // Ends in "_" on purpose: the save adds one "_" of its own, and reading must take away only
    // that one.
    d.winText = "Won_";
    d.loseText = "Lost";
    d.currentTurn = TurnValue(12);
    d.flagO = true;
    d.sourceM = true;
    d.creator = "Tester";
    d.mapSize = 96;
    d.cityCount = 4;
    d.scenarioDifficulty = LDifficultyLevel::L_HARD;
    d.gameDifficulty = LDifficultyLevel::L_VERY_HARD;
    d.races = {LRaceCategory::L_HUMAN, LRaceCategory::L_UNDEAD, LRaceCategory::L_NEUTRAL};
    d.campaign = CNorvastID();
    d.maxSpell = 4;
    d.maxUnit = 3;
    d.maxLeader = 20;
    d.maxCity = 2;
    d.suggestedLevel = 7;
    d.mapSeed = 61234;
    return d;
}

// Compares field by field, so that a failure names the field that differs. A field added to the
// data must be added here too, or a round trip that loses it would go unnoticed.
void ExpectSameInfo(const CScenarioInfoData& a, const CScenarioInfoData& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.briefing, b.briefing);
    EXPECT_EQ(a.longBriefing, b.longBriefing);
    EXPECT_EQ(a.winText, b.winText);
    EXPECT_EQ(a.loseText, b.loseText);
    EXPECT_EQ(a.currentTurn, b.currentTurn);
    EXPECT_EQ(a.flagO, b.flagO);
    EXPECT_EQ(a.sourceM, b.sourceM);
    EXPECT_EQ(a.creator, b.creator);
    EXPECT_EQ(a.mapSize, b.mapSize);
    EXPECT_EQ(a.cityCount, b.cityCount);
    EXPECT_EQ(a.scenarioDifficulty, b.scenarioDifficulty);
    EXPECT_EQ(a.gameDifficulty, b.gameDifficulty);
    // Asks for more than equal values: both difficulties must also be resolved.
    EXPECT_TRUE(a.gameDifficulty.IsResolved() && b.gameDifficulty.IsResolved());
    // A fatal check, since the loop below indexes both lists. It leaves only this helper: the
    // fields after the races are then not compared, and the calling test goes on.
    ASSERT_EQ(a.races.size(), b.races.size());
    for (size_t i = 0; i < a.races.size(); ++i)
        EXPECT_EQ(a.races[i], b.races[i]);
    EXPECT_EQ(a.campaign, b.campaign);
    EXPECT_EQ(a.maxSpell, b.maxSpell);
    EXPECT_EQ(a.maxUnit, b.maxUnit);
    EXPECT_EQ(a.maxLeader, b.maxLeader);
    EXPECT_EQ(a.maxCity, b.maxCity);
    EXPECT_EQ(a.suggestedLevel, b.suggestedLevel);
    EXPECT_EQ(a.mapSeed, b.mapSeed);
}

// The test framework makes a new fixture for each test, and with it a new folder, so a file saved
// by one test is not seen by another.
class ScenarioInfoTest : public ScenGlobalsTest {
protected:
    std::string Path(const char* name = "info.sg") const { return m_dir / name; }

    // Saves a scenario holding only an information of `data`.
    bool Save(const CScenarioInfoData& data, std::string* errors = nullptr, const char* name = "info.sg") {
        // The map and the information are made from the same scenario identifier, because
        // GetScenarioInfo looks the information up under the identifier that belongs to its map.
        CNorvastScenarioMap map(ScenarioId());
        map.InsertObject(new CScenarioInfo(CScenarioInfo::MakeId(ScenarioId()), data));
        return SaveMap(map, Path(name), errors);
    }
    // Loads `bytes` as a save: the loaded information's data, or the errors.
    std::string Load(const std::vector<uint8_t>& bytes, CScenarioInfoData* loaded = nullptr) {
        // Written under a name of its own, so loading changed bytes leaves the file made by Save
        // as it was.
        kytest::WriteBytes(Path("load.sg"), bytes);
        CNorvastScenarioMap map(ScenarioId());
        std::string errors;
        // On a failure the error text is the result and `loaded` keeps what it held. An empty
        // result therefore means both that the file was read and that an information was found in
        // it.
        if (!LoadMap(map, Path("load.sg"), &errors)) return errors;
        const CScenarioInfo* info = GetScenarioInfo(&map);
        if (!info) return "no information";
        if (loaded) *loaded = info->GetData();
        return "";
    }

    kytest::TempDir m_dir;
};

// The int32 value of the field `name` (its first occurrence after the header).
void SetIntField(std::vector<uint8_t>& file, const std::string& name, int32_t value) {
    // The search starts after the header, whose bytes could otherwise match. It is a plain text
    // search that also finds a name inside a longer one, so the name must first occur at the
    // wanted field. "PLAYER_1" works because that field comes before "PLAYER_10".
    const size_t at = Find(file, name, kScenarioFileHeaderSize);
    // Leaves only this helper when the name is missing; the file is then unchanged and the test
    // continues.
    ASSERT_NE(at, std::string::npos) << name;
    // The value follows the name directly, with no separator: four bytes, lowest first.
    ky::PutLe32(file.data() + at + name.size(), static_cast<uint32_t>(value));
}

int32_t GetIntField(const std::vector<uint8_t>& file, const std::string& name) {
    // A missing field gives -1, which cannot be told from a stored -1.
    const size_t at = Find(file, name, kScenarioFileHeaderSize);
    return at == std::string::npos ? -1 : static_cast<int32_t>(ky::GetLe32(file.data() + at + name.size()));
}

// Removes a field of `valueSize` bytes, found where `locator` (by default the name) begins.
void RemoveField(std::vector<uint8_t>& file, const std::string& name, size_t valueSize,
                 const std::string& locator = "") {
    // The locator must begin with the name, because the erased bytes are counted from where the
    // locator starts. It is there for names too short to search for by themselves.
    const size_t at = Find(file, locator.empty() ? name : locator, kScenarioFileHeaderSize);
    ASSERT_NE(at, std::string::npos) << name;
    // Takes out the name and its value only. For "O" with a one-byte value that is 2 bytes, and
    // the rest of the locator stays in the file.
    file.erase(file.begin() + static_cast<ptrdiff_t>(at),
               file.begin() + static_cast<ptrdiff_t>(at + name.size() + valueSize));
}

} // namespace

// Spells out the expected bytes by hand instead of relying on a round trip, which would still pass
// if writing and reading changed in the same way. The header is checked at fixed offsets, then the
// record as one run of bytes up to the end of the file.
TEST_F(ScenarioInfoTest, ASaveHoldsTheRecordByteForByte) {
    const CScenarioInfoData data = SampleData();
    CNorvastScenarioMap map(ScenarioId());
    auto* info = new CScenarioInfo(CScenarioInfo::MakeId(ScenarioId()), data);
    ASSERT_TRUE(map.InsertObject(info));
    SaveSummary block;
    FillSaveSummary(block, *info, {}, 0);
    SetRandomModuloState({}); // the start state: zeros in the header
    std::string errors;
    ASSERT_TRUE(SaveMap(map, Path(), &errors, &block)) << errors;
    const std::vector<uint8_t> file = kytest::ReadBytes(Path());

    // Must be fatal: the checks below read at fixed offsets, the last of them the four bytes at
    // 2739, which end where the record starts, at 2743.
    ASSERT_GT(file.size(), 2743u);
    // The nine elements not listed are zero, so the comparison covers the padding after the name
    // as well.
    const uint8_t magic[16] = {'N', 'o', 'r', 'F', 'i', 'l', 'e'};
    EXPECT_EQ(std::memcmp(file.data(), magic, 16), 0);
    EXPECT_EQ(ky::GetLe32(file.data() + 16), 35u);
    // Eleven bytes: the ten characters and the terminating zero.
    EXPECT_EQ(std::memcmp(file.data() + 20, "S001SC0000", 11), 0);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 31, file.begin() + 42), std::vector<uint8_t>(11, 0));
    EXPECT_EQ(std::memcmp(file.data() + 42, block.Data(), SaveSummary::kSize), 0);
    EXPECT_EQ(ky::GetLe32(file.data() + 2739), 0u);

    const std::string brief = LongBriefing();
    // The fields have to be added in the order in which the save writes them, since the comparison
    // is by position.
    Bytes expected;
    expected.IntField("S001OB0000", 1)
        .StrField("WHAT", ".?AVCScenarioInfo@@")
        .StrField("OBJ_ID", "S001IF0000")
        .Marker("BEGOBJECT")
        .StrField("INFO_ID", "S001IF0000")
        .StrField("CAMPAIGN", "G000000000")
        .Name("SOURCE_M")
        .Byte(1)
        .IntField("QTY_CITIES", 4)
        .StrField("NAME", "Two Rivers")
        .StrField("DESC", "A test scenario")
        .StrField("BRIEFING", "Hold the fords")
        .StrField("DEBUNKW", "Won__");
    // Parts that hold nothing are still written, as empty strings without the "_", so a long text
    // always takes five fields.
    for (int k = 2; k <= 5; ++k)
        expected.StrField(("DEBUNKW" + std::to_string(k)).c_str(), "");
    // Unlike the winning text, this one is a single field and gets no "_" at its end.
    expected.StrField("DEBUNKL", "Lost");
    // Each part that has characters is up to 253 of them and one added "_". For the 556 characters
    // here the parts start at 0, 253 and 506 and are stored as 254, 254 and 51 characters; the
    // starts 759 and 1012 lie past the end and give empty fields.
    for (int k = 0; k < 5; ++k) {
        const size_t from = 253 * static_cast<size_t>(k);
        const std::string part = from < brief.size() ? brief.substr(from, 253) + "_" : "";
        expected.StrField(("BRIEFLONG" + std::to_string(k + 1)).c_str(), part.c_str());
    }
    expected.Name("O")
        .Byte(1)
        .IntField("CUR_TURN", 12)
        .IntField("MAX_UNIT", 3)
        .IntField("MAX_SPELL", 4)
        .IntField("MAX_LEADER", 20)
        .IntField("MAX_CITY", 2)
        .IntField("MAP_SIZE", 96)
        .IntField("DIFFSCEN", LDifficultyLevel::L_HARD.GetValue())
        .IntField("DIFFGAME", LDifficultyLevel::L_VERY_HARD.GetValue())
        .StrField("CREATOR", "Tester")
        .IntField("PLAYER_1", LRaceCategory::L_HUMAN.GetValue())
        .IntField("PLAYER_2", LRaceCategory::L_UNDEAD.GetValue())
        .IntField("PLAYER_3", LRaceCategory::L_NEUTRAL.GetValue());
    // The race fields not in use are written too, each holding 99, so there are always thirteen.
    for (int i = 4; i <= 13; ++i)
        expected.IntField(("PLAYER_" + std::to_string(i)).c_str(), 99);
    expected.IntField("SUGG_LVL", 7).IntField("MAP_SEED", 61234).Marker("ENDOBJECT");
    // Compares everything from the end of the header on, so surplus bytes after the record fail as
    // well as wrong ones.
    EXPECT_EQ(Tail(file, 2743), expected.Get());

    CScenarioInfoData loaded;
    EXPECT_EQ(Load(file, &loaded), "");
    ExpectSameInfo(loaded, data);
}

// Long texts keep every character up to 1265, underscores included.
TEST_F(ScenarioInfoTest, LongTextsComeBackAsTheyWere) {
    // Lengths around the cuts. 253 fills one part and 254 puts a single character in the second;
    // "_" with 505 'b' and "_" makes 507, which leaves the last "_" alone in the third; 1265 is
    // five full parts of 253. The texts ending in "_" show that only the added one is removed.
    const std::vector<std::string> texts = {
        "",
        "x",
        std::string(252, 'a') + "_",
        std::string(253, 'a'),
        std::string(253, '_'),
        std::string(254, 'a'),
        "_" + std::string(505, 'b') + "_",
        std::string(1265, 'c'),
        std::string(1264, 'd') + "_",
        "__under_scores__",
    };
    for (const std::string& text : texts) {
        CScenarioInfoData data = SampleData();
        data.longBriefing = text.c_str();
        // The same text goes in both fields that are split into five parts, so each length is
        // tried on both.
        data.winText = text.c_str();
        ASSERT_TRUE(Save(data)) << text.size();
        CScenarioInfoData loaded;
        EXPECT_EQ(Load(kytest::ReadBytes(Path()), &loaded), "");
        EXPECT_EQ(loaded.longBriefing.str(), text) << text.size();
        EXPECT_EQ(loaded.winText.str(), text) << text.size();
    }
    // A text of exactly 253 characters is the text and "_" in the first part and four empty parts.
    CScenarioInfoData data = SampleData();
    data.winText = std::string(253, 'w').c_str();
    ASSERT_TRUE(Save(data));
    const std::vector<uint8_t> file = kytest::ReadBytes(Path());
    Bytes parts;
    parts.StrField("DEBUNKW", (std::string(253, 'w') + "_").c_str());
    for (int k = 2; k <= 5; ++k)
        parts.StrField(("DEBUNKW" + std::to_string(k)).c_str(), "");
    // The five fields are searched for as one run, which also shows that they follow each other
    // with nothing between.
    EXPECT_NE(Find(file, std::string(parts.Get().begin(), parts.Get().end())), std::string::npos);

    // Characters beyond 1265 are not written.
    data.longBriefing = std::string(1300, 'e').c_str();
    // The save succeeds and reports nothing: of 1300 characters the last 35 are dropped.
    ASSERT_TRUE(Save(data));
    CScenarioInfoData loaded;
    EXPECT_EQ(Load(kytest::ReadBytes(Path()), &loaded), "");
    EXPECT_EQ(loaded.longBriefing.str(), std::string(1265, 'e'));
}

// Each case changes the bytes of one good save and loads the result, which reaches values that a
// save would refuse to write.
TEST_F(ScenarioInfoTest, StoredValuesReadCorrectedOrRefused) {
    ASSERT_TRUE(Save(SampleData()));
    const std::vector<uint8_t> saved = kytest::ReadBytes(Path());

    // An empty `error` means that the load must succeed and `check` then looks at the data. The
    // text "none" is no message but a mark for the case without the flag O, which the loop handles
    // apart.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> edit;
        std::string error;
        std::function<void(const CScenarioInfoData&)> check;
    };
    auto none = [](const CScenarioInfoData&) {};
    const std::vector<Case> cases = {
        {"without O",
         [](std::vector<uint8_t>& f) {
             // The letter O also occurs in earlier names, so the field is found by its name, its
             // value 1 and the name of the next field. The literal is split because C is a
             // hexadecimal digit: written in one piece, "\x01C" would be read as the single
             // character 0x1C.
             RemoveField(f, "O", 1,
                         "O\x01"
                         "CUR_TURN");
         },
         "none", none},
        {"MAP_SEED absent", [](std::vector<uint8_t>& f) { RemoveField(f, "MAP_SEED", 4); }, "",
         [](const CScenarioInfoData& d) { EXPECT_EQ(d.mapSeed, 60000); }},
        {"MAP_SEED below the least", [](std::vector<uint8_t>& f) { SetIntField(f, "MAP_SEED", 12345); }, "",
         [](const CScenarioInfoData& d) { EXPECT_EQ(d.mapSeed, 60000); }},
        {"MAX_LEADER 0", [](std::vector<uint8_t>& f) { SetIntField(f, "MAX_LEADER", 0); },
         "Scenario: Value '0' from 'MAX_LEADER' is out of bound [+1:+99]\n", none},
        {"MAX_LEADER 100", [](std::vector<uint8_t>& f) { SetIntField(f, "MAX_LEADER", 100); },
         "Scenario: Value '100' from 'MAX_LEADER' is out of bound [+1:+99]\n", none},
        {"MAP_SIZE 64", [](std::vector<uint8_t>& f) { SetIntField(f, "MAP_SIZE", 64); }, "Invalid map size\n",
         none},
        {"CUR_TURN 1000", [](std::vector<uint8_t>& f) { SetIntField(f, "CUR_TURN", 1000); },
         "Scenario: Error invalid value '1000' in field 'CUR_TURN'\n", none},
        {"DIFFSCEN without a row", [](std::vector<uint8_t>& f) { SetIntField(f, "DIFFSCEN", 200); },
         "StreamLookup: Invalid lookup DIFFSCEN: 200\n", none},
        {"a race without a row", [](std::vector<uint8_t>& f) { SetIntField(f, "PLAYER_2", 200); },
         "CScenarioInfo::StreamRaces\n", none},
        {"a race twice",
         [](std::vector<uint8_t>& f) { SetIntField(f, "PLAYER_2", LRaceCategory::L_HUMAN.GetValue()); },
         "CScenarioInfo::StreamRaces\n", none},
        {"one race",
         [](std::vector<uint8_t>& f) {
             // Both fields have to be emptied to leave one race, since two races are still
             // accepted, as the next case shows.
             SetIntField(f, "PLAYER_2", 99);
             SetIntField(f, "PLAYER_3", 99);
         },
         "CScenarioInfo::StreamRaces\n", none},
        {"an empty slot between races", [](std::vector<uint8_t>& f) { SetIntField(f, "PLAYER_2", 99); }, "",
         [](const CScenarioInfoData& d) {
             // Fields holding 99 are skipped and the races after them move up, so the race of
             // PLAYER_3 is found at index 1.
             ASSERT_EQ(d.races.size(), 2u);
             EXPECT_EQ(d.races[1], LRaceCategory::L_NEUTRAL);
         }},
        {"another information's identifier",
         [](std::vector<uint8_t>& f) {
             const size_t at = Find(f, "INFO_ID");
             // Skips the 7 characters of the name and the 4 bytes before the text, then overwrites
             // ten characters with ten, so no length changes. OBJ_ID keeps the old identifier, and
             // the two no longer agree.
             std::memcpy(f.data() + at + 7 + 4, "S001IF0001", 10);
         },
         "Scenario: Error invalid value 'S001IF0001' in field 'INFO_ID'\n", none},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that changes do not add up.
        std::vector<uint8_t> file = saved;
        c.edit(file);
        CScenarioInfoData loaded;
        const std::string error = Load(file, &loaded);
        if (c.error == "none") {
            // Read, with the flag O of a file that lacks it false.
            EXPECT_EQ(error, "") << c.what;
            // The saved record had the flag set, so false can only come from its absence.
            EXPECT_FALSE(loaded.flagO) << c.what;
            continue;
        }
        EXPECT_EQ(error, c.error) << c.what;
        if (c.error.empty()) c.check(loaded);
    }
}

// Saving applies the same rules as loading: the messages for races, map size and look-ups are the
// same in both directions. Each case makes one change to a good record.
TEST_F(ScenarioInfoTest, WhatCannotBeSaved) {
    struct Case {
        const char* what;
        std::function<void(CScenarioInfoData&)> change;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"campaign still the invalid identifier",
         [](CScenarioInfoData& d) { d.campaign = CNorvastID::MakeInvalid(); },
         "Scenario: 'CAMPAIGN' CNorStreamEnvFile::StreamId: Invalid id\n"},
        {"one race", [](CScenarioInfoData& d) { d.races = {LRaceCategory::L_HUMAN}; },
         "CScenarioInfo::StreamRaces\n"},
        {"a race twice",
         [](CScenarioInfoData& d) {
             d.races = {LRaceCategory::L_HUMAN, LRaceCategory::L_HUMAN};
         },
         "CScenarioInfo::StreamRaces\n"},
        {"an unresolved race",
         [](CScenarioInfoData& d) {
             // A default-made race stands for no row of the table, and one such entry is enough to
             // refuse the whole list.
             d.races = {LRaceCategory::L_HUMAN, LRaceCategory()};
         },
         "CScenarioInfo::StreamRaces\n"},
        {"an unresolved difficulty", [](CScenarioInfoData& d) { d.scenarioDifficulty = LDifficultyLevel(); },
         "StreamLookup: Invalid lookup DIFFSCEN: -1\n"},
        {"map size 64", [](CScenarioInfoData& d) { d.mapSize = 64; }, "Invalid map size\n"},
        {"MAX_UNIT 6", [](CScenarioInfoData& d) { d.maxUnit = 6; },
         "Scenario: Value '6' from 'MAX_UNIT' is out of bound [+1:+5]\n"},
    };
    for (const Case& c : cases) {
        CScenarioInfoData data = SampleData();
        c.change(data);
        std::string errors;
        EXPECT_FALSE(Save(data, &errors, "refused.sg")) << c.what;
        EXPECT_EQ(errors, c.error) << c.what;
        // A refused save must not leave a file behind. No case saves successfully under this name,
        // so a file found here would come from the refused save.
        EXPECT_FALSE(kytest::PathExists(Path("refused.sg"))) << c.what;
    }
    // A new information's campaign is the invalid identifier: it must be set before a save.
    EXPECT_TRUE(CScenarioInfo(CScenarioInfo::MakeId(ScenarioId())).GetCampaignId().IsInvalid());
}

TEST_F(ScenarioInfoTest, ThirteenRacesFillEveryRaceField) {
    CScenarioInfoData data = SampleData();
    const CEnumConstantTable<LRaceCategory>* table = GlobalDataGet()->GetEnumTable<LRaceCategory>();
    data.races.clear();
    // Takes the races from the loaded table, so they are resolved and differ from each other, as a
    // save requires.
    for (const auto* row = table->Begin(); row != table->End(); ++row)
        data.races.push_back(table->Find(row->value));
    // Thirteen is also the number of race fields in the record. The check is fatal because index
    // 12 is read below.
    ASSERT_EQ(data.races.size(), 13u);
    ASSERT_TRUE(Save(data));
    const std::vector<uint8_t> file = kytest::ReadBytes(Path());
    EXPECT_EQ(GetIntField(file, "PLAYER_13"), data.races[12].GetValue());
    CScenarioInfoData loaded;
    EXPECT_EQ(Load(file, &loaded), "");
    ExpectSameInfo(loaded, data);

    // A fourteenth race is one more than the fields can hold, and with thirteen rows in the table
    // it is bound to repeat one. The error is the same as for other bad race lists.
    data.races.push_back(LRaceCategory::L_HUMAN);
    std::string errors;
    EXPECT_FALSE(Save(data, &errors));
    EXPECT_EQ(errors, "CScenarioInfo::StreamRaces\n");
}

TEST_F(ScenarioInfoTest, FoundUnderItsIdentifier) {
    CNorvastScenarioMap map(ScenarioId(4));
    EXPECT_EQ(GetScenarioInfo(&map), nullptr);
    EXPECT_EQ(CScenarioInfo::MakeId(ScenarioId(4)), ObjectId(27, 0, 4));
    auto* info = new CScenarioInfo(ObjectId(27, 0, 4), SampleData());
    ASSERT_TRUE(map.InsertObject(info));
    // The very object that was inserted comes back, not a copy.
    EXPECT_EQ(GetScenarioInfo(&map), info);
    // Clears what was recorded so far, so that the one change counted below comes from
    // GetScenarioInfoForChange. The plain look-up is for reading; this one also marks the object
    // as changed.
    map.ResetChanges();
    EXPECT_EQ(GetScenarioInfoForChange(&map), info);
    EXPECT_EQ(map.GetChangedSet().size(), 1u);

    // Another class under that identifier is no information.
    CNorvastScenarioMap other(ScenarioId(4));
    // The look-up checks the class as well as the identifier, so a caller gets null and not an
    // object of the wrong type.
    other.InsertObject(new CUnregisteredRecord(ObjectId(27, 0, 4)));
    EXPECT_EQ(GetScenarioInfo(&other), nullptr);
    EXPECT_EQ(GetScenarioInfo(nullptr), nullptr);

    // The values of a new information before anything is set. The seed of 60000 is also what a
    // load puts in place of a missing or too small one, and 99 is the upper bound that a load
    // accepts for MAX_LEADER.
    const CScenarioInfo fresh(ObjectId(27, 0, 4));
    EXPECT_EQ(fresh.GetMapSize(), 48);
    EXPECT_EQ(fresh.GetMaxLeader(), 99);
    EXPECT_EQ(fresh.GetMapSeed(), 60000);
    EXPECT_EQ(fresh.GetCurrentTurn().Get(), 0);
    EXPECT_EQ(fresh.GetGameDifficulty(), LDifficultyLevel::L_AVERAGE);
}
