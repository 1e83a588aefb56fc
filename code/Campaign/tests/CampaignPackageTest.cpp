/*
 * Tests campaign packages from the record level up to the folder list. RawPackage and Order write
 * records directly, to make packages the campaign code itself would not write; ThreeQuests goes
 * through the campaign code and gives a well-formed one. The tests then check opening, the quest
 * list, saving, extraction and listing against these. Some tests also open a package as a plain
 * record database to inspect or damage it, closing it before the campaign code reads it again.
 */
#include "Campaign/CCampaignFile.h"
#include "Campaign/CCampaignFileList.h"
#include "Campaign/CQuestList.h"
#include "GlobalData/LEnumerations.h"
#include "KyPack/CNamedRecordDb.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using kytest::Id;

// Packages built member by member, and quests from the sample scenario file.
class CampaignPackageTest : public kytest::WorldSuite {
protected:
    // The sample scenario is written once for the suite and its path shared. When the world did
    // not load the path stays null, and SetUp then fails the test instead of running on without a
    // sample.
    static void SetUpTestSuite() {
        WorldSuite::SetUpTestSuite();
        if (WorldLoaded()) s_sample = new std::string(s_world->WriteSampleScenario());
    }
    // Undoes the set-up in reverse order, the path first and the world after it.
    static void TearDownTestSuite() {
        delete s_sample;
        s_sample = nullptr;
        WorldSuite::TearDownTestSuite();
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        ASSERT_TRUE(s_sample && !s_sample->empty());
    }

    // A package of raw members: a header of `header` bytes (marker `marker`), and an order of these bytes.
    std::string RawPackage(const std::string& name, uint32_t header, int32_t marker,
                           const std::vector<uint8_t>* order, const char* orderName = "Order.cpn") {
        const std::string path = m_dir / name;
        EXPECT_TRUE(CNamedRecordDb::Create(path.c_str()));
        std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
        // The header is zero apart from the marker, so its texts are empty, and its level and save
        // flag are 0.
        std::vector<uint8_t> bytes(header);
        // A header under 4 bytes has no room for the marker; copying it would write past the
        // vector's bytes.
        if (header >= 4) std::memcpy(bytes.data(), &marker, 4);
        EXPECT_TRUE(db->AddRecord("Header.cpn", bytes.data(), header));
        // A null `order` leaves the record out altogether, which is not the same as an order that
        // counts 0 names.
        if (order) {
            EXPECT_TRUE(db->AddRecord(orderName, order->data(), uint32_t(order->size())));
        }
        return path;
    }
    // Lays out an order record: the count in 4 bytes, lowest first, then the names as given.
    // Order(1, "A.sg" and its zero) is 1, 0, 0, 0 and 5 more bytes, 9 in all. Nothing is checked,
    // so the count and the names may disagree.
    static std::vector<uint8_t> Order(int32_t count, const std::string& names) {
        std::vector<uint8_t> bytes;
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(uint32_t(count) >> shift));
        for (char c : names)
            bytes.push_back(uint8_t(c));
        return bytes;
    }
    // A package of three quests of the sample file, two of them in the package.
    std::string ThreeQuests(const std::string& name, uint8_t flag) {
        const std::string path = m_dir / name;
        EXPECT_EQ(CreateCampaignFile("Three", path, flag), 0);
        std::unique_ptr<CCampaignFile> file = CCampaignFile::Open(path);
        EXPECT_TRUE(file);
        // The same sample serves for three quests. The first has the member name from which a
        // save's turn and difficulty are read, so the package suits both flags.
        for (const char* member : {"K2CC_Current.sg", "Second.sg", "Third.sg"})
            EXPECT_TRUE(file->AddQuestFromFile(member, *s_sample));
        file->SetAuthor("An author of more than thirty-four letters, cut");
        file->SetLevel(4);
        file->SetRaceId(Id("G000RR0001"));
        // Writes the file's own list of names back, which records the order in which the quests
        // were added.
        EXPECT_TRUE(file->WriteOrder(file->GetQuestNames()));
        EXPECT_TRUE(file->WriteHeader());
        return path;
    }

    kytest::TempDir m_dir;
    // Held by pointer because it belongs to the suite, not to a test; the temporary folder above
    // is new for each test.
    static inline std::string* s_sample = nullptr;
};

TEST_F(CampaignPackageTest, APackageKeepsItsHeaderAndQuestOrder) {
    const std::string path = ThreeQuests("three.csg", 1);
    std::unique_ptr<CCampaignFile> file = CCampaignFile::Open(path);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->IsLoaded());
    EXPECT_EQ(file->GetName(), "Three");
    // The given author is longer than the field: 34 characters remain, ending in "thirty-four".
    EXPECT_EQ(file->GetAuthor(), "An author of more than thirty-four");
    EXPECT_EQ(file->GetDescription(), "");
    EXPECT_EQ(file->GetLevel(), 4);
    EXPECT_EQ(file->GetRaceId(), Id("G000RR0001"));
    EXPECT_EQ(file->IsSave(), 1);
    EXPECT_EQ(file->GetQuestNames(), (std::vector<std::string>{"K2CC_Current.sg", "Second.sg", "Third.sg"}));
    // The header's bytes where other programs read them.
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
    // The size and the offsets are a file format, so they stand here as numbers: the marker at 0,
    // the name at 4, the level at 332 and the save flag at 336, with three zero bytes after it up
    // to 340.
    ASSERT_EQ(db->GetRecordSize("Header.cpn"), 340u);
    uint8_t header[340];
    ASSERT_TRUE(db->ReadRecord("Header.cpn", header, 340));
    int32_t marker = 0, level = 0;
    std::memcpy(&marker, header, 4);
    std::memcpy(&level, header + 332, 4);
    EXPECT_EQ(marker, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(header + 4), "Three");
    EXPECT_EQ(level, 4);
    EXPECT_EQ(header[336], 1);
    // The OR of the three bytes is 0 only when each of them is.
    EXPECT_EQ(header[337] | header[338] | header[339], 0);

    // Without an order the package has no quests; an order stored in lower case is found.
    EXPECT_EQ(CCampaignFile::Open(RawPackage("none.csg", 340, 1, nullptr))->GetQuestCount(), 0);
    // The explicit length 5 keeps the zero that ends the name; built from the literal alone, the
    // string would stop before it.
    const std::vector<uint8_t> one = Order(1, std::string("A.sg\0", 5));
    ASSERT_TRUE(CCampaignFile::Open(RawPackage("lower.csg", 340, 1, &one, "order.cpn")));
    EXPECT_EQ(CCampaignFile::Open(m_dir / "lower.csg")->GetQuestNames(), std::vector<std::string>{"A.sg"});
}

// Checks that a package breaking one of the format's rules is refused as a whole, and that writing
// an order keeps to those rules too.
TEST_F(CampaignPackageTest, ABrokenHeaderOrOrderDoesNotOpen) {
    const std::string name(255, 'n');
    struct Case {
        const char* what;
        uint32_t header;
        int32_t marker;
        std::vector<uint8_t> order;
    };
    // The long order takes 4 + 8189 + 1 = 8194 bytes, 2 over the limit. The short one has 2 bytes
    // where the count needs 4. The count of 3 meets two names, and the huge count must be refused
    // rather than used as a size. In the empty-name case a second zero directly follows the first
    // name's.
    const std::vector<Case> cases = {
        {"a header of 339 bytes", 339, 1, Order(0, "")},
        {"a header of 3 bytes", 3, 1, Order(0, "")},
        {"format marker 2", 340, 2, Order(0, "")},
        {"an order past 8192 bytes", 340, 1, Order(1, std::string(8189, 'a') + '\0')},
        {"an order shorter than its count", 340, 1, std::vector<uint8_t>{1, 0}},
        {"a negative count", 340, 1, Order(-1, std::string("A.sg\0", 5))},
        {"a count beyond the names", 340, 1, Order(3, std::string("A.sg\0B.sg\0", 10))},
        {"a huge count", 340, 1, Order(0x7FFFFFFF, std::string("A.sg\0", 5))},
        {"a name without its zero", 340, 1, Order(1, "A.sg")},
        {"an empty name", 340, 1, Order(2, std::string("A.sg\0\0", 6))},
        {"a name too long for a member", 340, 1, Order(1, std::string(257, 'x') + '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = RawPackage(std::string(c.what) + ".csg", c.header, c.marker, &c.order);
        EXPECT_FALSE(CCampaignFile::Open(path));
        // Loading opens the package the same way, so it must fail too and leave the list empty.
        CQuestList quests;
        EXPECT_FALSE(quests.Load(path));
        EXPECT_EQ(quests.Size(), 0u);
    }
    // The largest order that fits opens.
    const std::vector<uint8_t> full = Order(1, std::string(255, 'a') + '\0');
    // A name of 255 letters is accepted, in an order of 4 + 255 + 1 = 260 bytes; the refused name
    // above has 257.
    EXPECT_TRUE(CCampaignFile::Open(RawPackage("full.csg", 340, 1, &full)));
    EXPECT_FALSE(CCampaignFile::Open(m_dir / "missing.csg"));
    // Writing refuses an order that would not fit, and changes nothing.
    const std::string path = ThreeQuests("write.csg", 0);
    std::unique_ptr<CCampaignFile> file = CCampaignFile::Open(path);
    // Forty names of 255 letters with their zeros take 40 * 256 = 10240 bytes, well past 8192. The
    // second call is short enough but holds an empty name.
    EXPECT_FALSE(file->WriteOrder(std::vector<std::string>(40, name)));
    EXPECT_FALSE(file->WriteOrder({"A.sg", ""}));
    // Neither refusal may show in the open object or in the package on disk, so the count is taken
    // from both.
    EXPECT_EQ(file->GetQuestCount(), 3);
    EXPECT_EQ(CCampaignFile::Open(path)->GetQuestCount(), 3);
}

// Checks the entries of a good package, then damages it in two steps to separate a lost quest from
// a failed load.
TEST_F(CampaignPackageTest, TheQuestListReadsEachQuestHeader) {
    const std::string path = ThreeQuests("three.csg", 0);
    CQuestList quests;
    std::unique_ptr<CCampaignFile> file = quests.Load(path);
    ASSERT_TRUE(file);
    ASSERT_EQ(quests.Size(), 3u);
    const CQuestEntry& first = quests[0];
    EXPECT_EQ(first.memberName, "K2CC_Current.sg");
    EXPECT_EQ(first.sourcePath, path);
    EXPECT_EQ(first.sourceKind, CQuestEntry::kInPackage);
    EXPECT_EQ(first.scenarioId, Id("S001SC0000"));
    EXPECT_EQ(first.name, "The Kelse Fords");
    EXPECT_EQ(first.mapSize, 48);
    ASSERT_EQ(first.races.size(), 3u);
    // A resolved race shows that the value was found in the race table and did not fall back to
    // the empty race.
    EXPECT_TRUE(first.races[0].IsResolved());
    EXPECT_TRUE(first.playerRace == LRaceCategory::L_HUMAN);

    // A member that is no scenario drops that quest; a missing member fails the whole list.
    file.reset();
    // The record database is opened directly because the damage must leave the order record alone:
    // it still names three quests.
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db->DeleteRecord("Second.sg"));
    // The 14 bytes are the text without its closing zero. The member exists and opens, so only
    // reading its header fails.
    ASSERT_TRUE(db->AddRecord("Second.sg", "not a scenario", 14));
    db.reset();
    ASSERT_TRUE(quests.Load(path));
    ASSERT_EQ(quests.Size(), 2u);
    // The quest after the dropped one moves up, so an index in the list is no longer the position
    // in the package.
    EXPECT_EQ(quests[1].memberName, "Third.sg");
    db.reset(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db->DeleteRecord("Third.sg"));
    db.reset();
    EXPECT_FALSE(quests.Load(path));
    // The load before this one left two entries, so a size of 0 shows that the failed load emptied
    // the list.
    EXPECT_EQ(quests.Size(), 0u);
}

// Saves a list that mixes both kinds of source, then makes saves fail and checks that the target's
// bytes do not change.
TEST_F(CampaignPackageTest, SaveAsReplacesThePackageOnlyWhenComplete) {
    const std::string source = ThreeQuests("source.csg", 0);
    CQuestList quests;
    ASSERT_TRUE(quests.Load(source));
    CQuestList changed;
    CQuestEntry fromFile = quests[0];
    // The copy keeps the header values of the loaded entry, but its bytes now come from the plain
    // sample file under a new member name.
    fromFile.memberName = "Edited.sg";
    fromFile.sourceKind = CQuestEntry::kPlainFile;
    fromFile.sourcePath = *s_sample;
    changed.Add(fromFile);
    // The third quest still lies in the source package, so this save has to open that package as
    // well.
    changed.Add(quests[2]);
    CCampaignDescription campaign;
    campaign.name = "Changed";
    campaign.author = "Me";
    campaign.level = 2;
    campaign.race = Id("G000RR0001");
    const std::string target = m_dir / "target.csg";
    // The target does not exist yet. The flag comes from this argument and not from the source
    // package, which was made with 0.
    ASSERT_TRUE(changed.SaveAs(1, campaign, target));
    std::unique_ptr<CCampaignFile> file = CCampaignFile::Open(target);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetQuestNames(), (std::vector<std::string>{"Edited.sg", "Third.sg"}));
    EXPECT_EQ(file->GetName(), "Changed");
    EXPECT_EQ(file->GetAuthor(), "Me");
    EXPECT_EQ(file->IsSave(), 1);
    // The bytes after the good save, against which the target is compared once both later saves
    // have failed.
    const std::vector<uint8_t> bytes = kytest::ReadBytes(target);

    // A quest whose bytes cannot be had leaves the old package as it was, and no temporary file.
    CQuestList broken = changed;
    CQuestEntry missing = quests[1];
    missing.memberName = "Nowhere.sg";
    // The missing quest comes third, so the save fails after two quests have already gone into the
    // temporary package.
    broken.Add(missing);
    EXPECT_FALSE(broken.SaveAs(0, campaign, target));
    CQuestEntry gone = fromFile;
    // The same failure for the other kind of source: a plain file that does not exist.
    gone.sourcePath = m_dir / "gone.sg";
    CQuestList brokenFile;
    brokenFile.Add(gone);
    EXPECT_FALSE(brokenFile.SaveAs(0, campaign, target));
    EXPECT_EQ(kytest::ReadBytes(target), bytes);
    // rfind with start 0 can match only at the beginning, so it gives 0 exactly for names that
    // start with "K2_".
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        EXPECT_NE(entry.path().filename().string().rfind("K2_", 0), 0u) << entry.path();

    // Extraction copies a quest's bytes; a position outside the list copies nothing.
    const std::string out = m_dir / "out.sg";
    ASSERT_TRUE(ExtractQuest(0, target, out));
    // Quest 0 of the target is "Edited.sg", which was added from the sample file, so the bytes
    // must have come through saving and extraction unchanged.
    EXPECT_EQ(kytest::ReadBytes(out), kytest::ReadBytes(*s_sample));
    // The target has two quests, so position 2 is the first one outside.
    EXPECT_FALSE(ExtractQuest(2, target, m_dir / "none.sg"));
    EXPECT_FALSE(ExtractQuest(-1, target, m_dir / "none.sg"));
    // A refused position must not leave even an empty file behind.
    EXPECT_FALSE(kytest::PathExists(m_dir / "none.sg"));
}

// One folder holds a save, a campaign, a package that does not open and a file of another kind;
// each mode must pick out just its own package.
TEST_F(CampaignPackageTest, AFolderListsCampaignsOrSaves) {
    ThreeQuests("save.csg", 1);
    // The capital letters test that the file ending is matched in any case.
    ThreeQuests("campaign.CSG", 0);
    // Format marker 2 keeps this package from opening, so it must be passed over in both modes
    // without spoiling the list.
    RawPackage("marker2.csg", 340, 2, nullptr);
    kytest::WriteText(m_dir / "other.txt", "x");
    CCampaignFileList saves(m_dir.Path(), CCampaignFileList::kSaves);
    ASSERT_EQ(saves.Size(), 1u);
    EXPECT_EQ(saves.At(0).path, m_dir / "save.csg");
    EXPECT_EQ(saves.At(0).questCount, 3);
    // A save tells the turn and difficulty of its running game.
    CQuestEntry current;
    ASSERT_TRUE(ReadQuestEntryFromFile(current, *s_sample));
    // A campaign's turn is listed as 1 whatever its quests say. The sample must have another turn,
    // or the next check could not tell a turn that was read from that fixed value.
    ASSERT_NE(current.turn, 1);
    EXPECT_EQ(saves.At(0).turn, current.turn);
    EXPECT_EQ(saves.At(0).difficulty, current.difficulty);
    CCampaignFileList campaigns(m_dir.Path(), CCampaignFileList::kCampaigns);
    ASSERT_EQ(campaigns.Size(), 1u);
    EXPECT_EQ(campaigns.At(0).name, "Three");
    EXPECT_EQ(campaigns.At(0).turn, 1);
    // The difficulty is likewise the fixed value of a campaign, although this package has a
    // "K2CC_Current.sg" that could be read.
    EXPECT_EQ(campaigns.At(0).difficulty, LDifficultyLevel::L_EASY.GetValue());
    EXPECT_EQ(campaigns.At(0).level, 4);
    // An unknown mode and an empty folder path give empty lists, not errors.
    EXPECT_EQ(CCampaignFileList(m_dir.Path(), 2).Size(), 0u);
    EXPECT_EQ(CCampaignFileList("", CCampaignFileList::kCampaigns).Size(), 0u);
}

} // namespace
