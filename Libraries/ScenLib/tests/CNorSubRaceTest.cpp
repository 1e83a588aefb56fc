// Sub-races, the diplomacy and the quest log: their records, the stored values that are corrected
// or refused, and their look-ups.
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/TSubRaceType.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// Gives the plain number of a race, which the diplomacy case below needs twice: cut to a byte
// inside a record, and as a 32-bit field of the saved file.
int32_t RaceValue(const LRaceCategory& race) {
    return race.GetValue();
}

// The field "SUBRACE" (not "SUBRACE_ID") of a saved sub-race.
void SetStoredCategory(std::vector<uint8_t>& file, int32_t value) {
    // A plain search for "SUBRACE" would stop at "SUBRACE_ID", which begins with the same letters.
    // So the longer name is found first and the second search starts one byte after it. Both begin
    // behind the file header, whose bytes therefore cannot match.
    const size_t id = Find(file, "SUBRACE_ID", kScenarioFileHeaderSize);
    const size_t at = Find(file, "SUBRACE", id + 1);
    // An ASSERT inside a helper leaves only the helper, so after a failed search the calling test
    // goes on with unedited bytes.
    ASSERT_NE(at, std::string::npos);
    // The value follows the seven letters of "SUBRACE" directly, as four little-endian bytes.
    ky::PutLe32(file.data() + at + 7, static_cast<uint32_t>(value));
}

// Gives each test a temporary directory of its own, plus short ways to turn one object into file
// bytes and file bytes back into a map.
class SubRaceTest : public ScenGlobalsTest {
protected:
    std::string Path(const char* name) const { return m_dir / name; }

    // The map holds nothing but the given object, so a later search by field name can only meet
    // that object's record. The check is an EXPECT because gtest's ASSERT cannot be used in a
    // function that returns a value.
    std::vector<uint8_t> SaveObject(INorScenarioObject* object) {
        CNorvastScenarioMap map(ScenarioId());
        map.InsertObject(object);
        std::string errors;
        EXPECT_TRUE(SaveMap(map, Path("one.sg"), &errors)) << errors;
        return kytest::ReadBytes(Path("one.sg"));
    }
    // Returns the error text of the load, and an empty string means success. The callers compare
    // the whole text, so a changed message fails them too.
    std::string Load(const std::vector<uint8_t>& bytes, CNorvastScenarioMap& map) {
        return LoadBytes(map, Path("load.sg"), bytes);
    }

    kytest::TempDir m_dir;
};

// A stream environment of the database kind that fails the test when anything is streamed.
class CUntouchableDatabaseEnv : public INorvastStreamEnv {
public:
    // This answer is the one that matters: the quest log has to recognise the database kind by it
    // and stay silent.
    int GetEnvType() const override { return kStreamEnvDatabase; }
    // Posing as a writer gives a log with entries something to write, so a log that ignored the
    // environment's kind would run into one of the failing methods.
    bool IsWriting() const override { return true; }
    bool IsReading() const override { return false; }
    const char* GetErrors() const override { return nullptr; }
    void AddError(const char*) override { ADD_FAILURE() << "AddError"; }
    // ADD_FAILURE records the failure without leaving the function, so a value must still be
    // returned. Null is the only one this class has to offer.
    INorvastStreamCount* GetCountStream() override {
        ADD_FAILURE() << "GetCountStream";
        return nullptr;
    }
    INorvastStream* FindStream(const char* name, const CStreamKeys&) override {
        ADD_FAILURE() << "FindStream " << name;
        return nullptr;
    }
    void OpenStream(const char* name, const CStreamKeys&) override { ADD_FAILURE() << "OpenStream " << name; }
    void CloseStream(INorvastStream*, const char*, const CStreamKeys&) override {
        ADD_FAILURE() << "CloseStream";
    }
    // Announcing the object's begin and end is tolerated. Only errors, counts and the finding,
    // opening or closing of streams count as streaming here.
    void BegObject(const CNorvastID&) override {}
    void EndObject(const CNorvastID&) override {}
};

} // namespace

// Saves each kind of object alone and compares the bytes after the file header with a list of
// fields written by hand. A field that moves, changes its name or changes its width breaks the
// comparison, even if loading would still work.
TEST_F(SubRaceTest, RecordsInTheirOrder) {
    const CNorvastID human = PlayerIdsOf(1).player;
    const CNorvastID subRace = ObjectId(kIdTypeSubRace, 4);
    const CNorvastID diplomacy = GetDiplomacyId(ScenarioId());
    const CNorvastID log = GetQuestLogId(ScenarioId());
    // Builds the fields that stand before an object's own: the count field, the class text, the
    // object's id and the begin marker. Each case appends its own fields and the end marker to
    // them.
    auto header = [](const char* what, const char* id) {
        return Bytes()
            .IntField("S001OB0000", 1)
            .StrField("WHAT", what)
            .StrField("OBJ_ID", id)
            .Marker("BEGOBJECT");
    };
    struct Case {
        const char* what;
        // A function instead of a ready object, so that an object is made only when its case runs
        // and goes straight into that case's map. The lambdas capture the ids above by reference,
        // which holds because the table lives no longer than they do.
        std::function<INorScenarioObject*()> make;
        std::vector<uint8_t> expected;
    };
    const std::vector<Case> cases = {
        {"a sub-race",
         [&] { return new CNorSubRace(subRace, LSubRaceCategory::L_CUSTOM, human, "River folk", 7); },
         header(".?AVCNorSubRace@@", "S001SR0004")
             .StrField("SUBRACE_ID", "S001SR0004")
             .IntField("SUBRACE", LSubRaceCategory::L_CUSTOM.GetValue())
             .StrField("PLAYER_ID", "S001PL0001")
             .IntField("NUMBER", 0)
             .StrField("NAME_TXT", "River folk")
             .IntField("BANNER", 7)
             .Marker("ENDOBJECT")
             .Get()},
        {"the diplomacy",
         [&] {
             // The records are handed over as raw bytes and a packed word, so this case checks the
             // storage and none of the rules of the setters.
             KyVector<CDiplomacyRecord> records;
             // The word holds 70 from bit 1, 55 from bit 8, 4 from bit 15 and the final true in
             // the top bit, while the leading false leaves bit 0 clear. That makes 0x8C + 0x3700 +
             // 0x20000 + 0x80000000 = 0x8002378C.
             records.push_back({static_cast<uint8_t>(RaceValue(LRaceCategory::L_HUMAN)),
                                static_cast<uint8_t>(RaceValue(LRaceCategory::L_DWARF)),
                                CDiplomacyRecord::MakeRelation(false, 70, 55, 4, true)});
             // Extreme values pass through unchanged. The race byte 200 would come back as -56 if
             // it were read as signed, and a word of all ones is written as the signed field -1.
             records.push_back({200, 7, 0xFFFFFFFFu});
             return new CNorDiplomacy(diplomacy, records);
         },
         header(".?AVCNorDiplomacy@@", "S001DP0000")
             .IntField("S001DP0000", 2)
             .IntField("RACE_1", RaceValue(LRaceCategory::L_HUMAN))
             .IntField("RACE_2", RaceValue(LRaceCategory::L_DWARF))
             .IntField("RELATION", static_cast<int32_t>(0x80000000u | (4u << 15) | (55u << 8) | (70u << 1)))
             .IntField("RACE_1", 200)
             .IntField("RACE_2", 7)
             .IntField("RELATION", -1)
             .Marker("ENDOBJECT")
             .Get()},
        {"the quest log",
         [&] {
             // Two players each have an entry numbered 1, because the numbers run per player. The
             // second entry also shows that turn -1 is stored as it is and that an empty event id
             // is written as "G000000000".
             auto* q = new CNorQuestLog(log);
             q->AddEntry(human, 1, 12, 0, ObjectId(49, 3), 2);
             q->AddEntry(PlayerIdsOf(2).player, 1, -1, 5, CNorvastID(), 0);
             return q;
         },
         header(".?AVCNorQuestLog@@", "S001QL0000")
             .IntField("S001QL0000", 2)
             .StrField("ID_PLAYER", "S001PL0001")
             .IntField("SEQ_NUM", 1)
             .IntField("CUR_TURN", 12)
             .IntField("TYPE", 0)
             .StrField("ID_EVENT", "S001EV0003")
             .IntField("EFF_NUM", 2)
             .StrField("ID_PLAYER", "S001PL0002")
             .IntField("SEQ_NUM", 1)
             .IntField("CUR_TURN", -1)
             .IntField("TYPE", 5)
             .StrField("ID_EVENT", "G000000000")
             .IntField("EFF_NUM", 0)
             .Marker("ENDOBJECT")
             .Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new map for each case keeps the file down to one record, as the expected bytes demand.
        CNorvastScenarioMap map(ScenarioId());
        map.InsertObject(c.make());
        ASSERT_TRUE(SaveMap(map, Path("record.sg")));
        const std::vector<uint8_t> file = kytest::ReadBytes(Path("record.sg"));
        // Only the part behind the header is compared, since the expected fields do not describe
        // the header.
        EXPECT_EQ(Tail(file, kScenarioFileHeaderSize), c.expected);
        // Read back, the object saves the same bytes again.
        CNorvastScenarioMap loaded(ScenarioId());
        // The load needs an empty map, so the objects compared afterwards can only come from the
        // file.
        ASSERT_EQ(Load(file, loaded), "");
        ExpectSameObjects(map, loaded);
        // A second file name keeps the first file in place for the comparison, which this time
        // covers every byte, the header included.
        ASSERT_TRUE(SaveMap(loaded, Path("again.sg")));
        EXPECT_EQ(kytest::ReadBytes(Path("again.sg")), file);
    }
}

// The banner read depends on the category: every category but L_CUSTOM takes its own.
TEST_F(SubRaceTest, StoredSubRaces) {
    // The file below stores this id both as OBJ_ID and as SUBRACE_ID, which is why changing just
    // one of them makes the record a stranger.
    const CNorvastID id = ObjectId(kIdTypeSubRace, 1);
    // One file is saved and each case edits a copy of it. The stored banner 9 differs from 13, the
    // custom category's own, so a banner that was kept can be told from one that was filled in.
    const std::vector<uint8_t> saved =
        SaveObject(new CNorSubRace(id, LSubRaceCategory::L_CUSTOM, PlayerIdsOf(1).player, "Hill clans", 9));
    struct Case {
        const char* what;
        // Edits the saved bytes in place, before they are loaded.
        std::function<void(std::vector<uint8_t>&)> change;
        // The exact text the load must report. When it is empty the load must succeed, and only
        // then is the banner looked at.
        std::string error;
        int32_t banner;
    };
    // The cases fall into three groups: the banner follows the category or the stored field, a
    // stored number has no effect on it, and two records are refused. The banner of a refused case
    // is a filler that nothing reads.
    const std::vector<Case> cases = {
        {"a custom sub-race keeps its banner", [](std::vector<uint8_t>& f) { EditIntField(f, "BANNER", 7); },
         "", 7},
        {"an undead one takes banner 1",
         [](std::vector<uint8_t>& f) {
             // The file now says undead and banner 7, and the result must be 1. The stored banner
             // is therefore passed over for this category even though it is present.
             SetStoredCategory(f, LSubRaceCategory::L_UNDEAD.GetValue());
             EditIntField(f, "BANNER", 7);
         },
         "", 1},
        {"a wolf one takes banner 12",
         [](std::vector<uint8_t>& f) { SetStoredCategory(f, LSubRaceCategory::L_NEUTRAL_WOLF.GetValue()); },
         "", 12},
        {"without a banner field a custom one takes 13",
         [](std::vector<uint8_t>& f) { DropField(f, "BANNER", 4); }, "", 13},
        {"the number is read and dropped", [](std::vector<uint8_t>& f) { EditIntField(f, "NUMBER", 5); }, "",
         9},
        {"a category of no constant", [](std::vector<uint8_t>& f) { SetStoredCategory(f, 200); },
         "StreamLookup: Invalid lookup SUBRACE: 200", 0},
        {"the record of another sub-race",
         [](std::vector<uint8_t>& f) { EditTextField(f, "SUBRACE_ID", "S001SR0002"); },
         "Scenario: Error invalid value 'S001SR0002' in field 'SUBRACE_ID'", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own copy, so edits do not pile up from one case to the next.
        std::vector<uint8_t> file = saved;
        c.change(file);
        CNorvastScenarioMap map(ScenarioId());
        // ASSERT stops at a wrong result, because the banner check below means nothing unless the
        // load went as expected.
        ASSERT_EQ(Load(file, map), c.error);
        if (!c.error.empty()) continue;
        // The cast gives null both for a missing object and for one of another class, so the check
        // after it covers the two together.
        const auto* subRace = dynamic_cast<const CNorSubRace*>(map.FindObject(id));
        ASSERT_NE(subRace, nullptr);
        EXPECT_EQ(subRace->GetBanner(), c.banner);
    }
}

// Covers the fixed banner of each category first, then the look-ups in the shared player world by
// category and by owner.
TEST_F(SubRaceTest, NamesBannersAndLookUps) {
    struct Row {
        const LSubRaceCategory& category;
        int32_t banner;
    };
    // The banners run from 0 to 13 in the order of the rows. Files and loaded objects depend on
    // these numbers, so a new category must not shift them.
    const Row rows[] = {
        {LSubRaceCategory::L_HUMAN, 0},          {LSubRaceCategory::L_UNDEAD, 1},
        {LSubRaceCategory::L_HERETIC, 2},        {LSubRaceCategory::L_DWARF, 3},
        {LSubRaceCategory::L_NEUTRAL, 4},        {LSubRaceCategory::L_NEUTRAL_HUMAN, 5},
        {LSubRaceCategory::L_NEUTRAL_ELF, 6},    {LSubRaceCategory::L_NEUTRAL_GREEN_SKIN, 7},
        {LSubRaceCategory::L_NEUTRAL_DRAGON, 8}, {LSubRaceCategory::L_NEUTRAL_MARSH, 9},
        {LSubRaceCategory::L_NEUTRAL_WATER, 10}, {LSubRaceCategory::L_NEUTRAL_BARBARIAN, 11},
        {LSubRaceCategory::L_NEUTRAL_WOLF, 12},  {LSubRaceCategory::L_CUSTOM, 13},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CNorSubRace::BannerFromCategory(r.category), r.banner) << r.category.GetText();
    // A category without a value also gives banner 0, the same as L_HUMAN, so the banner alone
    // does not tell the two apart.
    EXPECT_EQ(CNorSubRace::BannerFromCategory(LSubRaceCategory()), 0);

    CNorvastScenarioMap map(ScenarioId());
    BuildPlayerWorld(map);
    // The look-up goes by category, and the id checked below shows which of the world's sub-races
    // it found.
    const CNorSubRace* dwarves = FindSubRace(&map, LSubRaceCategory::L_DWARF);
    ASSERT_NE(dwarves, nullptr);
    EXPECT_EQ(dwarves->GetId(), ObjectId(kIdTypeSubRace, 2));
    EXPECT_EQ(dwarves->GetBanner(), 3) << "built with banner 0, a dwarf sub-race takes its own";
    // The expected name comes from the global data instead of a fixed text. The loop keeps the
    // first type of the dwarf category, because the test for a null pointer turns later ones away.
    const TSubRaceType* type = nullptr;
    for (const auto& pair : *GlobalDataGet()->GetSubRaces())
        if (!type &&
            static_cast<const TSubRaceType*>(pair.second)->GetCategory() == LSubRaceCategory::L_DWARF)
            type = static_cast<const TSubRaceType*>(pair.second);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(dwarves->GetName(), type->GetName()) << "the name of the sub-race type of its category";
    // Without this check two empty names would pass the comparison above.
    EXPECT_STRNE(dwarves->GetName(), "");
    const CNorSubRace* custom = FindSubRace(&map, LSubRaceCategory::L_CUSTOM);
    ASSERT_NE(custom, nullptr);
    // A custom sub-race keeps the name and the banner it was made with: 7 here, not the 13 of its
    // category.
    EXPECT_STREQ(custom->GetName(), "River folk");
    EXPECT_EQ(custom->GetBanner(), 7);
    EXPECT_EQ(FindSubRace(&map, LSubRaceCategory::L_UNDEAD), nullptr);

    KyVector<CNorvastID> ids;
    // The list starts with an unrelated entry to show that the look-up clears it first. If it only
    // appended, the result below would have three ids.
    ids.push_back(CNorvastID());
    GetSubRacesOfPlayer(&map, PlayerIdsOf(kNeutralPlayer).player, ids);
    // Sorting makes the check independent of the order in which the map hands out its objects.
    std::vector<CNorvastID> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<CNorvastID>{ObjectId(kIdTypeSubRace, 3), ObjectId(kIdTypeSubRace, 4)}));
    // The list still holds two ids from the call before, so its being empty afterwards shows the
    // clearing again, now for a player who owns nothing.
    GetSubRacesOfPlayer(&map, PlayerIdsOf(9).player, ids);
    EXPECT_TRUE(ids.empty());
}

// Works on one packed word per pair of races. After each setter the neighbouring values are read
// again, since a wrong shift or mask would spoil them silently.
TEST_F(SubRaceTest, Diplomacy) {
    CNorvastScenarioMap map(ScenarioId());
    BuildPlayerWorld(map);
    CNorDiplomacy* diplomacy = GetDiplomacy(&map);
    ASSERT_NE(diplomacy, nullptr);
    const LRaceCategory& human = LRaceCategory::L_HUMAN;
    const LRaceCategory& dwarf = LRaceCategory::L_DWARF;
    const LRaceCategory& neutral = LRaceCategory::L_NEUTRAL;
    const LRaceCategory& undead = LRaceCategory::L_UNDEAD;

    // A pair in either order; none without a record.
    EXPECT_EQ(diplomacy->GetRelation(human, dwarf), 70);
    EXPECT_EQ(diplomacy->GetRelation(dwarf, human), 70);
    EXPECT_EQ(diplomacy->GetPreviousRelation(dwarf, human), 55);
    EXPECT_TRUE(diplomacy->GetAlliance(human, dwarf));
    EXPECT_EQ(diplomacy->GetAllianceTurn(human, dwarf), 4);
    EXPECT_EQ(diplomacy->GetRelation(human, neutral), 10);
    // A pair without a record reads as relation 0 and no alliance, so a 0 does not prove that a
    // record exists.
    EXPECT_EQ(diplomacy->GetRelation(human, undead), 0);
    EXPECT_FALSE(diplomacy->GetAlliance(human, undead));
    // The change is the present value minus the previous one, 70 - 55 = 15, whichever race is
    // named first.
    EXPECT_EQ(RelationChange(&map, dwarf, human), 15);
    EXPECT_EQ(RelationChange(&map, human, neutral), -10);

    CTestVisitor visitor(&map);
    // The whole word is kept, so that a refused call which touched any bit at all would show.
    const uint32_t before = diplomacy->GetRecords()[0].relation;
    // Relations run from 0 to 100. A value of 101 would still fit into the seven bits, which reach
    // 127, so it is a rule that refuses it and not the storage.
    EXPECT_FALSE(diplomacy->SetRelation(visitor, human, dwarf, 101));
    EXPECT_FALSE(diplomacy->SetRelation(visitor, human, dwarf, -1));
    EXPECT_FALSE(diplomacy->SetPreviousRelation(visitor, human, dwarf, 101));
    EXPECT_FALSE(diplomacy->SetRelation(visitor, human, undead, 50)) << "no record";
    EXPECT_FALSE(diplomacy->SetAlliance(visitor, human, dwarf, true, 9, true)) << "allied and flagged";
    EXPECT_FALSE(diplomacy->SetAlliance(visitor, undead, dwarf, false, 9, false)) << "no record";
    EXPECT_EQ(diplomacy->GetRecords()[0].relation, before);

    // The pair is named in reverse and the upper limit 100 is accepted. The old 70 does not move
    // into the previous relation, which stays 55 until it is set by its own call.
    EXPECT_TRUE(diplomacy->SetRelation(visitor, dwarf, human, 100));
    EXPECT_EQ(diplomacy->GetRelation(human, dwarf), 100);
    EXPECT_EQ(diplomacy->GetPreviousRelation(human, dwarf), 55);
    EXPECT_TRUE(diplomacy->GetAlliance(human, dwarf));
    EXPECT_EQ(diplomacy->GetAllianceTurn(human, dwarf), 4);
    EXPECT_TRUE(diplomacy->SetPreviousRelation(visitor, human, dwarf, 0));
    EXPECT_EQ(diplomacy->GetPreviousRelation(human, dwarf), 0);
    EXPECT_EQ(diplomacy->GetRelation(human, dwarf), 100);

    // Only the low 16 bits of the turn are kept: 70000 - 65536 = 4464. The lost part must not run
    // over into the top bit or the relation.
    EXPECT_TRUE(diplomacy->SetAlliance(visitor, human, dwarf, false, 70000, false));
    EXPECT_FALSE(diplomacy->GetAlliance(human, dwarf));
    EXPECT_EQ(diplomacy->GetAllianceTurn(human, dwarf), 70000 & 0xFFFF);
    EXPECT_EQ(diplomacy->GetRelation(human, dwarf), 100);
    // Read back, 40000 comes out as -25536 because the 16 bits are taken as signed. The last
    // argument sets the top bit, which is allowed here because the pair is not allied.
    EXPECT_TRUE(diplomacy->SetAlliance(visitor, human, dwarf, false, 40000, true));
    EXPECT_EQ(diplomacy->GetAllianceTurn(human, dwarf), 40000 - 65536) << "a signed 16-bit turn";
    EXPECT_EQ(diplomacy->GetRecords()[0].relation & 0x80000000u, 0x80000000u);
    // Allying without the flag clears the top bit again, so the two never stand together in the
    // word.
    EXPECT_TRUE(diplomacy->SetAlliance(visitor, human, dwarf, true, 5, false));
    EXPECT_EQ(diplomacy->GetRecords()[0].relation & 0x80000000u, 0u);

    // The bands of the rule variables.
    const GlobalVariables* variables = GlobalDataGet()->GetGlobalVariables();
    // This value itself still belongs to war.
    const int32_t war = variables->DiplomacyWar();
    // The neutral limit itself is still neutral, so peace begins one above it.
    const int32_t peaceFrom = variables->DiplomacyNeutral() + 1;
    // The rows below need a neutral band of at least two values; with a narrower one they would
    // contradict each other.
    ASSERT_LT(war + 1, peaceFrom);
    struct Band {
        int32_t relation;
        bool war;
        bool neutral;
        bool peace;
    };
    // Tests the values on both sides of both borders, each of which must fall into exactly one
    // band. Limits of 20 and 60, for instance, would give 20, 21, 60 and 61.
    for (const Band& b : {Band{war, true, false, false}, Band{war + 1, false, true, false},
                          Band{peaceFrom - 1, false, true, false}, Band{peaceFrom, false, false, true}}) {
        EXPECT_EQ(RelationWithinGlobalLimit(b.relation), b.war) << b.relation;
        EXPECT_EQ(RelationBetweenGlobalLimits(b.relation), b.neutral) << b.relation;
        EXPECT_EQ(RelationAboveGlobalLimit(b.relation), b.peace) << b.relation;
    }
}

TEST_F(SubRaceTest, AlliedPlayers) {
    CNorvastScenarioMap map(ScenarioId());
    BuildPlayerWorld(map);
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID dwarf = PlayerIdsOf(kDwarfPlayer).player;
    const CNorvastID neutral = PlayerIdsOf(kNeutralPlayer).player;
    // Players are allied through the record of their races, so the order of the two does not
    // matter.
    EXPECT_TRUE(ArePlayersAllied(&map, human, dwarf));
    EXPECT_TRUE(ArePlayersAllied(&map, dwarf, human));
    EXPECT_FALSE(ArePlayersAllied(&map, human, human)) << "a player with itself";
    EXPECT_FALSE(ArePlayersAllied(&map, human, neutral)) << "the neutral player";
    EXPECT_FALSE(ArePlayersAllied(&map, CNorvastID(), human));
    EXPECT_FALSE(ArePlayersAllied(&map, human, PlayerIdsOf(9).player)) << "no such player";
    // ASSERT makes sure the diplomacy is really gone, since the checks after it are about a map
    // without one.
    ASSERT_TRUE(map.EraseObject(GetDiplomacyId(map.GetId())));
    EXPECT_FALSE(ArePlayersAllied(&map, human, dwarf)) << "no diplomacy";
    EXPECT_EQ(RelationChange(&map, LRaceCategory::L_HUMAN, LRaceCategory::L_DWARF), 0);
}

TEST_F(SubRaceTest, QuestLogEntries) {
    CNorvastScenarioMap map(ScenarioId());
    BuildPlayerWorld(map);
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID dwarf = PlayerIdsOf(kDwarfPlayer).player;
    const CNorvastID neutral = PlayerIdsOf(kNeutralPlayer).player;
    ASSERT_NE(GetQuestLog(&map), nullptr);
    // Building the world may have marked objects as changed. Clearing the set first means that the
    // log's id found in it below can only come from the look-up for change.
    map.ResetChanges();
    CNorQuestLog* log = GetQuestLogForChange(&map);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(map.GetChangedSet().contains(GetQuestLogId(map.GetId())));

    // Numbers follow each player's own entries.
    EXPECT_EQ(log->GetNextSequenceNumber(human), 3);
    EXPECT_EQ(log->GetNextSequenceNumber(dwarf), 2);
    EXPECT_EQ(log->GetNextSequenceNumber(neutral), 1);
    // The log does not number entries by itself; the caller asks for the next number and passes it
    // in.
    EXPECT_TRUE(log->AddEntry(neutral, log->GetNextSequenceNumber(neutral), 8, 0, ObjectId(49, 2), 1));
    EXPECT_EQ(log->GetNextSequenceNumber(neutral), 2);
    EXPECT_EQ(log->GetNextSequenceNumber(human), 3);
    EXPECT_FALSE(log->AddEntry(neutral, 2, 1000, 0, ObjectId(49, 2), 1)) << "a turn that could not be saved";
    // Three entries from the world and one added make four, so the refused one left nothing
    // behind.
    EXPECT_EQ(log->GetEntries().size(), 4u);

    KyVector<CQuestLogPlayerEntry> entries;
    log->GetEntriesOfPlayer(human, entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].sequence, 1);
    EXPECT_EQ(entries[0].turn, TurnValue(2));
    EXPECT_EQ(entries[1].sequence, 2);
    EXPECT_EQ(entries[1].event, ObjectId(49, 4));
    EXPECT_EQ(entries[1].effect, 2);
    // The list is used again with two entries in it, which shows that it is emptied when the
    // player has none.
    log->GetEntriesOfPlayer(PlayerIdsOf(9).player, entries);
    EXPECT_TRUE(entries.empty());
}

// The scenario tables do not carry the quest log: in that environment it streams nothing at all.
TEST_F(SubRaceTest, TheQuestLogStreamsNothingToTheTables) {
    CNorvastScenarioMap map(ScenarioId());
    BuildPlayerWorld(map);
    CUntouchableDatabaseEnv env;
    // The world's log has three entries, so there would be something to write. The environment
    // fails the test at the first stream call.
    GetQuestLog(&map)->Stream(&map, &env);
    EXPECT_EQ(GetQuestLog(&map)->GetEntries().size(), 3u);
}

// Entries read before a failure stay in the list.
TEST_F(SubRaceTest, AQuestLogKeepsTheEntriesReadBeforeAFailure) {
    const std::string path = Path("log.sg");
    {
        // The inner block ends the writer's life before the file is read and edited.
        CNorQuestLog log(GetQuestLogId(ScenarioId()));
        log.AddEntry(PlayerIdsOf(1).player, 1, 2, 0, ObjectId(49, 1), 0);
        log.AddEntry(PlayerIdsOf(1).player, 2, 3, 0, ObjectId(49, 1), 1);
        CNorStreamEnvFile env(path.c_str(), ScenarioId(), SaveSummary());
        // The log is streamed without a map, so both directions must work with the environment
        // alone.
        log.Stream(nullptr, &env);
        ASSERT_TRUE(env.Close()) << env.GetErrors();
    }
    std::vector<uint8_t> file = kytest::ReadBytes(path);
    // The second entry's turn.
    const size_t second = Find(file, "CUR_TURN", Find(file, "CUR_TURN", kScenarioFileHeaderSize) + 1);
    ASSERT_NE(second, std::string::npos);
    // The value lies behind the eight letters of "CUR_TURN".
    ky::PutLe32(file.data() + second + 8, 5000);
    kytest::WriteBytes(path, file);
    CNorQuestLog read(GetQuestLogId(ScenarioId()));
    // Made without a save summary, the environment reads the file instead of writing it.
    CNorStreamEnvFile env(path.c_str(), ScenarioId());
    EXPECT_EQ(ErrorOf([&] { read.Stream(nullptr, &env); }),
              "Scenario: Error invalid value '5000' in field 'CUR_TURN'");
    // The player and the number of the second entry were read before its turn failed, yet no
    // half-filled entry is left: an entry joins the list only when it is complete.
    ASSERT_EQ(read.GetEntries().size(), 1u);
    EXPECT_EQ(read.GetEntries()[0].entry.turn, TurnValue(2));
}
