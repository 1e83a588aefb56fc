// The sample scenario and its file: the bytes the sample-data builder writes, at their offsets; the
// scenario read back whole, its briefing's underscores included; the random generators a restored
// game continues with; what the builder and the writer refuse; and how a broken variant of the
// file (SampleData/BrokenSave) is read and applied (LoadMessageTableTest runs them all).
#include "GlobalData/CGlobalData.h"
#include "KyBase/KyRandom.h"
#include "PlatformBase/KyByteOrder.h"
#include "SampleData/CSampleSaveVariant.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleRoundTrip.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using kytest::TestWorld;

// Expected bytes of an object section.
class SectionBytes {
public:
    SectionBytes& Raw(const std::string& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    SectionBytes& Int(int32_t value) {
        uint8_t b[4];
        ky::PutLe32(b, static_cast<uint32_t>(value));
        m_bytes.insert(m_bytes.end(), b, b + 4);
        return *this;
    }
    // A field name, then its value: an int32, a byte, or a text as its length + 1, its characters and
    // a zero.
    SectionBytes& IntField(const std::string& name, int32_t value) { return Raw(name).Int(value); }
    SectionBytes& ByteField(const std::string& name, uint8_t value) {
        return Raw(name).Raw(std::string(1, static_cast<char>(value)));
    }
    SectionBytes& StrField(const std::string& name, const std::string& text) {
        return Raw(name).Int(static_cast<int32_t>(text.size()) + 1).Raw(text).Raw(std::string(1, '\0'));
    }
    // "BEGOBJECT" / "ENDOBJECT" and a zero.
    SectionBytes& Marker(const std::string& marker) { return Raw(marker).Raw(std::string(1, '\0')); }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    if (from >= bytes.size()) return {};
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() +
                                    static_cast<std::ptrdiff_t>(std::min(bytes.size(), from + count)));
}

std::vector<uint8_t> BytesOf(const std::string& text, size_t size) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(size, 0);
    return bytes;
}

// The position of `pattern` at or after `from`, or npos.
size_t FindBytes(const std::vector<uint8_t>& bytes, const std::string& pattern, size_t from) {
    if (from > bytes.size()) return std::string::npos;
    const auto it = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                                pattern.begin(), pattern.end());
    return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

int32_t IntAt(const std::vector<uint8_t>& bytes, size_t at) {
    return at + 4 <= bytes.size() ? static_cast<int32_t>(ky::GetLe32(bytes.data() + at)) : -1;
}

// Draws of both generators, in turn.
std::vector<uint32_t> Draws(int count) {
    std::vector<uint32_t> drawn;
    for (int i = 0; i < count; ++i)
        drawn.push_back(i % 2 ? RandomModulo(100000) : RandomUniform(100000));
    return drawn;
}

class SampleScenarioTest : public kytest::WorldSuite {
protected:
    // The sample file as the builder writes it.
    std::vector<uint8_t> SampleBytes() {
        const std::string path = s_world->WriteSampleScenario();
        return path.empty() ? std::vector<uint8_t>() : kytest::ReadBytes(path);
    }

    kytest::TempDir m_dir;
};

} // namespace

TEST_F(SampleScenarioTest, FileHoldsEveryByteAtItsOffset) {
    const std::vector<uint8_t> file = SampleBytes();
    ASSERT_GT(file.size(), 2743u);
    const CScenarioInfoData info = CSampleScenarioBuilder::SampleContent().info;

    // The header: magic and nine zeros, the version, the scenario and a zero, eleven zeros.
    EXPECT_EQ(Slice(file, 0, 16), BytesOf("NorFile", 16));
    EXPECT_EQ(IntAt(file, 16), 35);
    EXPECT_EQ(Slice(file, 20, 11), BytesOf("S001SC0000", 11));
    EXPECT_EQ(Slice(file, 31, 11), std::vector<uint8_t>(11, 0));

    // The summary at 42, each field at its offset.
    constexpr size_t b = 42;
    EXPECT_EQ(Slice(file, b + 0, 256), BytesOf(info.description.c_str(), 256));
    EXPECT_EQ(Slice(file, b + 256, 21), BytesOf("Kelvorn sample data", 21));
    EXPECT_EQ(file[b + 277], 0);
    EXPECT_EQ(Slice(file, b + 278, 256), BytesOf("The Kelse Fords", 256));
    EXPECT_EQ(IntAt(file, b + 534), 48);
    EXPECT_EQ(IntAt(file, b + 538), LDifficultyLevel::L_EASY.GetValue());
    EXPECT_EQ(ky::GetLe16(file.data() + b + 542), 3);
    EXPECT_EQ(ky::GetLe16(file.data() + b + 544), 0);
    EXPECT_EQ(Slice(file, b + 546, 11), BytesOf("G000000000", 11));
    EXPECT_EQ(IntAt(file, b + 557), 3);
    EXPECT_EQ(IntAt(file, b + 561), LRaceCategory::L_HUMAN.GetValue());
    EXPECT_EQ(IntAt(file, b + 565), LRaceCategory::L_HERETIC.GetValue());
    EXPECT_EQ(IntAt(file, b + 569), LRaceCategory::L_NEUTRAL.GetValue());
    EXPECT_EQ(Slice(file, b + 573, 40), std::vector<uint8_t>(40, 0));
    EXPECT_EQ(IntAt(file, b + 613), 3);
    // The two playable players, the human one first: used, name, race, lord category and face.
    struct SummaryEntry {
        const char* name;
        LRaceCategory race;
        LLordCategory lord;
        int32_t face;
    };
    const SummaryEntry players[] = {{"Aldric", LRaceCategory::L_HUMAN, LLordCategory::L_MAGE, 1},
                                    {"Morvane", LRaceCategory::L_HERETIC, LLordCategory::L_WARRIOR, 2}};
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = b + 617 + 269 * i;
        EXPECT_EQ(file[at], 1) << i;
        EXPECT_EQ(Slice(file, at + 1, 256), BytesOf(players[i].name, 256)) << i;
        EXPECT_EQ(IntAt(file, at + 257), players[i].race.GetValue()) << i;
        EXPECT_EQ(IntAt(file, at + 261), players[i].lord.GetValue()) << i;
        EXPECT_EQ(IntAt(file, at + 265), players[i].face) << i;
    }
    EXPECT_EQ(Slice(file, b + 617 + 2 * 269, 2 * 269), std::vector<uint8_t>(2 * 269, 0)) << "two players";
    // The generator's fixed state: position 17 and the start words.
    EXPECT_EQ(IntAt(file, b + 1693), 17);
    for (int i = 0; i < kR250Words; ++i)
        ASSERT_EQ(static_cast<uint32_t>(IntAt(file, b + 1697 + 4 * static_cast<size_t>(i))),
                  R250StartWords()[i])
            << i;
    EXPECT_EQ(IntAt(file, 2739), 0);

    // The object section at 2743: the count, then each object's record (class name, identifier, its
    // fields between the markers), in the map's order. The information's and the first player's
    // records, field by field.
    const std::string brief = info.longBriefing.c_str();
    SectionBytes count;
    count.IntField("S001OB0000", 279);
    EXPECT_EQ(Slice(file, 2743, count.Get().size()), count.Get());
    SectionBytes expected;
    expected.StrField("WHAT", ".?AVCScenarioInfo@@")
        .StrField("OBJ_ID", "S001IF0000")
        .Marker("BEGOBJECT")
        .StrField("INFO_ID", "S001IF0000")
        .StrField("CAMPAIGN", "G000000000")
        .ByteField("SOURCE_M", 0)
        .IntField("QTY_CITIES", 0)
        .StrField("NAME", "The Kelse Fords")
        .StrField("DESC", info.description.c_str())
        .StrField("BRIEFING", "Hold both fords of the Kelse.")
        .StrField("DEBUNKW", "The fords are yours, and the valley with them._");
    for (int k = 2; k <= 5; ++k)
        expected.StrField("DEBUNKW" + std::to_string(k), "");
    expected.StrField("DEBUNKL", "The valley is lost.");
    // 613 characters: three parts, each with its marker.
    expected.StrField("BRIEFLONG1", brief.substr(0, 253) + "_")
        .StrField("BRIEFLONG2", brief.substr(253, 253) + "_")
        .StrField("BRIEFLONG3", brief.substr(506) + "_")
        .StrField("BRIEFLONG4", "")
        .StrField("BRIEFLONG5", "")
        .ByteField("O", 0)
        .IntField("CUR_TURN", 3)
        .IntField("MAX_UNIT", 5)
        .IntField("MAX_SPELL", 4)
        .IntField("MAX_LEADER", 30)
        .IntField("MAX_CITY", 5)
        .IntField("MAP_SIZE", 48)
        .IntField("DIFFSCEN", LDifficultyLevel::L_HARD.GetValue())
        .IntField("DIFFGAME", LDifficultyLevel::L_EASY.GetValue())
        .StrField("CREATOR", "Kelvorn sample data")
        .IntField("PLAYER_1", LRaceCategory::L_HUMAN.GetValue())
        .IntField("PLAYER_2", LRaceCategory::L_HERETIC.GetValue())
        .IntField("PLAYER_3", LRaceCategory::L_NEUTRAL.GetValue());
    for (int i = 4; i <= 13; ++i)
        expected.IntField("PLAYER_" + std::to_string(i), 99);
    expected.IntField("SUGG_LVL", 3).IntField("MAP_SEED", 61234).Marker("ENDOBJECT");

    SectionBytes player;
    player.StrField("WHAT", ".?AVCNorPlayer@@")
        .StrField("OBJ_ID", "S001PL0001")
        .Marker("BEGOBJECT")
        .StrField("PLAYER_ID", "S001PL0001")
        .StrField("NAME_TXT", "Aldric")
        .StrField("DESC_TXT", "Marshal of the free towns of Val\xE9re")
        .StrField("LORD_ID", "G000LR0002")
        .StrField("RACE_ID", "G000RR0001")
        .StrField("FOG_ID", "S001FG0001")
        .StrField("KNOWN_ID", "S001KS0001")
        .StrField("BUILDS_ID", "S001PB0001")
        .IntField("FACE", 1)
        .IntField("QTY_BREAKS", 0)
        .StrField("BANK", "G0450:R0000:Y0040:E0000:W0015")
        .ByteField("IS_HUMAN", 1)
        .StrField("SPELL_BANK", "G0000:R0000:Y0000:E0000:W0000")
        // A byte field takes four bytes in a file.
        .IntField("ATTITUDE", LAttitudesCategory::L_AI_LARGE.GetValue())
        .IntField("RESEAR_T", 2)
        .IntField("CONSTR_T", 3)
        .StrField("SPY_1", "S001PL0002")
        .StrField("SPY_2", "G000000000")
        .StrField("SPY_3", "G000000000")
        .StrField("CAPT_BY", "G000000000")
        .Marker("ENDOBJECT");

    const std::vector<uint8_t> section = Slice(file, 2743 + count.Get().size(), file.size());
    size_t records = 0;
    bool infoFound = false, playerFound = false;
    // The records of each class, by the text after "WHAT" and the length.
    std::map<std::string, int> classes;
    for (size_t at = 0; at < section.size(); ++records) {
        ASSERT_EQ(Slice(section, at, 4), BytesOf("WHAT", 4)) << at;
        const size_t end = FindBytes(section, std::string("ENDOBJECT") + '\0', at);
        ASSERT_NE(end, std::string::npos) << at;
        const std::vector<uint8_t> record = Slice(section, at, end + 10 - at);
        infoFound = infoFound || record == expected.Get();
        playerFound = playerFound || record == player.Get();
        const int32_t length = IntAt(section, at + 4);
        ASSERT_GT(length, 0) << at;
        ++classes[std::string(section.begin() + static_cast<std::ptrdiff_t>(at + 8),
                              section.begin() +
                                  static_cast<std::ptrdiff_t>(at + 7 + static_cast<size_t>(length)))];
        at = end + 10;
    }
    EXPECT_EQ(records, 279u);
    // The map: 72 blocks of 8 x 4 cells, a fog for each of the three players, the plan and the
    // mountains (what the fuzz targets' seeds, this file and its variants, hold of it as well).
    const std::map<std::string, int> mapClasses = {{".?AVCNorvastMap@@", 1},
                                                   {".?AVCNorvastMapBlock@@", 72},
                                                   {".?AVCNorvastMapFog@@", 3},
                                                   {".?AVCNorvastPlan@@", 1},
                                                   {".?AVCNorMountains@@", 1}};
    for (const auto& [name, n] : mapClasses)
        EXPECT_EQ(classes[name], n) << name;
    // The map objects: two capitals and seven towns (Ashbrook, empty, for a human move to take),
    // seven stacks, the units of stacks, garrisons and
    // the ruins, the items carried, kept and bagged, three ruins (one looted), one of each site but the
    // crystals, roads, locations and the tombs and bags (one of each left by the fallen raiders), a
    // site of each kind and a second merchant, two stack templates, the destroyed stacks, the casts and the
    // turn summary. Four of the stacks (a rod planter, a mage with a wand and a scroll, corsairs on the lake,
    // an invisible scout), their units, those two items and the crystal beside the rod are what routes, rods
    // and spells meet; a beast the heretics summoned on turn 3 is what the turn start removes. Three of the
    // five locations are the places of the events a game reaches in its first turns. Six human thieves, added
    // last, each stand beside a kind of target.
    const std::map<std::string, int> objectClasses = {
        {".?AVCCapital@@", 2},          {".?AVCNorVillage@@", 9},        {".?AVCNorStack@@", 26},
        {".?AVCNorUnit@@", 71},         {".?AVCNorItem@@", 25},          {".?AVCNorRuin@@", 3},
        {".?AVCNorBag@@", 3},           {".?AVCNorTomb@@", 2},           {".?AVCNorCrystal@@", 4},
        {".?AVCNorRoad@@", 5},          {".?AVCNorLandmark@@", 1},       {".?AVCNorRod@@", 1},
        {".?AVCNorLocation@@", 5},      {".?AVCNorSpellEffects@@", 1},   {".?AVCNorTalismanCharges@@", 1},
        {".?AVCNorStackTemplate@@", 2}, {".?AVCNorStackDestroyed@@", 1}, {".?AVCTurnSummary@@", 1},
        {".?AVCNorSiteMerchant@@", 2},  {".?AVCNorSiteMercs@@", 1},      {".?AVCNorSiteMage@@", 1},
        {".?AVCNorSiteTrainer@@", 1},   {".?AVCNorSpellCast@@", 1}};
    for (const auto& [name, n] : objectClasses)
        EXPECT_EQ(classes[name], n) << name;
    EXPECT_TRUE(infoFound);
    EXPECT_TRUE(playerFound);
}

// What the sample is there to show: two playable races and the neutral one, difficulties of the
// data's own values, the empty campaign, and a briefing of three parts whose underscores (inside a
// part, and last of the first 253-character part) come back as they were.
TEST_F(SampleScenarioTest, ReadsBackWholeUnderscoresIncluded) {
    const CScenarioInfoData content = CSampleScenarioBuilder::SampleContent().info;
    const std::string brief = content.longBriefing.c_str();
    ASSERT_GT(brief.size(), 506u);
    EXPECT_EQ(brief[252], '_');
    EXPECT_LT(brief.find('_'), 252u);
    EXPECT_NE(brief.find('_', 506), std::string::npos);
    for (const LDifficultyLevel& d : {content.scenarioDifficulty, content.gameDifficulty})
        EXPECT_TRUE(d.IsResolved() && d.GetValue() > 2);
    ASSERT_EQ(content.races.size(), 3u);
    EXPECT_EQ(content.races[2], LRaceCategory::L_NEUTRAL);
    EXPECT_TRUE(content.campaign.IsEmpty());

    std::unique_ptr<CNorvastScenarioMap> map = s_world->LoadSampleScenario();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetObjectCount(), 279);
    EXPECT_TRUE(map->RebuildIdCounters());
    // Every object as it was built.
    std::unique_ptr<CNorvastScenarioMap> built = s_world->SampleScenario();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(ObjectRecordSet(*map), ObjectRecordSet(*built));
    const CScenarioInfo* info = GetScenarioInfo(map.get());
    ASSERT_NE(info, nullptr);
    const CScenarioInfoData& read = info->GetData();
    EXPECT_EQ(read.longBriefing.str(), brief);
    EXPECT_EQ(read.winText, content.winText);
    EXPECT_EQ(read.name, content.name);
    EXPECT_EQ(read.description, content.description);
    EXPECT_EQ(read.briefing, content.briefing);
    EXPECT_EQ(read.loseText, content.loseText);
    EXPECT_EQ(read.creator, content.creator);
    EXPECT_EQ(read.currentTurn, content.currentTurn);
    EXPECT_EQ(read.scenarioDifficulty, content.scenarioDifficulty);
    EXPECT_EQ(read.gameDifficulty, content.gameDifficulty);
    ASSERT_EQ(read.races.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(read.races[i], content.races[i]);
    EXPECT_EQ(read.campaign, content.campaign);
    EXPECT_EQ(read.maxLeader, content.maxLeader);
    EXPECT_EQ(read.mapSeed, content.mapSeed);

    // Saved again, the same object section; read and saved once more, the same again.
    const std::string again = m_dir / "again.sg";
    std::string error;
    ASSERT_TRUE(WriteScenarioFile(*map, again, error, CSampleScenarioBuilder().SummaryPlayers())) << error;
    const std::vector<uint8_t> first = SampleBytes();
    const std::vector<uint8_t> second = kytest::ReadBytes(again);
    // The header but for the generators' states, which are the process's.
    EXPECT_EQ(Slice(second, 0, 31), Slice(first, 0, 31));
    EXPECT_EQ(Slice(second, 42, 1693), Slice(first, 42, 1693));
    // Objects that share a bucket of the map's table come back in reverse order: the second save
    // holds the same records, and the third the first one's bytes.
    EXPECT_EQ(second.size(), first.size());
    CNorvastScenarioMap reread(CSampleScenarioBuilder::SampleScenarioId());
    ASSERT_TRUE(LoadScenarioFile(reread, again, error)) << error;
    EXPECT_TRUE(reread.RebuildIdCounters());
    EXPECT_EQ(ObjectRecordSet(reread), ObjectRecordSet(*built));
    const std::string last = m_dir / "last.sg";
    ASSERT_TRUE(WriteScenarioFile(reread, last, error, CSampleScenarioBuilder().SummaryPlayers())) << error;
    const std::vector<uint8_t> third = kytest::ReadBytes(last);
    EXPECT_EQ(Slice(third, 0, 31), Slice(first, 0, 31));
    EXPECT_EQ(Slice(third, 42, 1693), Slice(first, 42, 1693));
    EXPECT_EQ(Slice(third, 2739, third.size()), Slice(first, 2739, first.size()));
}

// What the game's visitors made of the sample, read back from its file: a merchant on a mission with
// the healing potions of two deliveries in one entry and the potion, armour and wand categories
// bought; a camp with its unique big warrior after one soldier was hired; a tower after it sold its
// boosting spell; a trainer; the players' spell casts and the heretics' wand cast of the wand their
// stack carries; the heretic rod; the looted ruin with both visitors; the changed relations.
TEST_F(SampleScenarioTest, HoldsWhatTheVisitorsMadeOfSitesCastsRodRuinsAndDiplomacy) {
    std::unique_ptr<CNorvastScenarioMap> map = s_world->LoadSampleScenario();
    ASSERT_NE(map, nullptr);
    const CNorvastID human("S001PL0001"), heretic("S001PL0002");
    const CNorSiteMerchant* merchant = nullptr;
    const CNorSiteMerchant* stall = nullptr;
    const CNorSiteMercs* camp = nullptr;
    const CNorSiteMage* tower = nullptr;
    int trainers = 0;
    for (iterator_omap it(map.get(), kIdTypeSite); !it.IsEnd(); it.Next()) {
        const INorScenarioObject* site = map->FindObject(*it.GetId());
        if (auto* m = dynamic_cast<const CNorSiteMerchant*>(site))
            (m->GetIsoImage() == 0 ? merchant : stall) = m;
        if (auto* c = dynamic_cast<const CNorSiteMercs*>(site)) camp = c;
        if (auto* t = dynamic_cast<const CNorSiteMage*>(site)) tower = t;
        trainers += dynamic_cast<const CNorSiteTrainer*>(site) ? 1 : 0;
    }
    ASSERT_TRUE(merchant && stall && camp && tower);
    EXPECT_EQ(trainers, 1);

    EXPECT_TRUE(merchant->GetMission());
    std::map<std::string, int32_t> goods;
    for (auto it = merchant->SiteGoodsBegin(); it != merchant->SiteGoodsEnd(); ++it)
        goods[it->itemType.ToString().c_str()] = it->count;
    EXPECT_EQ(goods,
              (std::map<std::string, int32_t>{{"G000IG0001", 2}, {"G000IG000d", 12}, {"G000IG000a", 1}}));
    for (const LItemCategory* category :
         {&LItemCategory::L_ARMOR, &LItemCategory::L_WAND, &LItemCategory::L_POTION_HEAL,
          &LItemCategory::L_POTION_BOOST, &LItemCategory::L_POTION_REVIVE,
          &LItemCategory::L_POTION_PERMANENT})
        EXPECT_TRUE(merchant->Buys(*category)) << category->GetText();
    EXPECT_FALSE(merchant->Buys(LItemCategory::L_WEAPON));
    EXPECT_EQ(merchant->GetVisiters().size(), 2u);
    // The second merchant, of the other iso picture: empty, unvisited, no target for a computer.
    EXPECT_EQ(stall->GetIsoImage(), 1);
    EXPECT_EQ(stall->GetPosition(), CKyPoint(15, 0));
    EXPECT_EQ(stall->SiteGoodsCount(), 0);
    EXPECT_FALSE(stall->GetMission());
    EXPECT_TRUE(stall->GetVisiters().empty());
    EXPECT_EQ(stall->GetAiPriority(), 0);

    ASSERT_EQ(camp->SiteGoodsCount(), 3);
    int soldiers = 0, unique = 0;
    for (auto it = camp->SiteGoodsBegin(); it != camp->SiteGoodsEnd(); ++it) {
        soldiers += it->unitType == CNorvastID("G000UU0061") ? 1 : 0;
        if (it->unique) {
            ++unique;
            EXPECT_EQ(it->unitType, CNorvastID("G000UU0063"));
        }
    }
    EXPECT_EQ(soldiers, 1);
    EXPECT_EQ(unique, 1);
    EXPECT_TRUE(camp->HasVisiter(heretic));

    EXPECT_EQ(std::vector<CNorvastID>(tower->SiteGoodsBegin(), tower->SiteGoodsEnd()),
              (std::vector<CNorvastID>{CNorvastID("G000SS0002"), CNorvastID("G000SS0003")}));
    EXPECT_TRUE(tower->HasVisiter(human));

    const CNorSpellCast* casts = GetSpellCast(map.get());
    ASSERT_NE(casts, nullptr);
    EXPECT_EQ(casts->GetSpellCasts().size(), 3u);
    EXPECT_EQ(casts->CountSpellCasts(human, CNorvastID("G000SS0003")), 1);
    EXPECT_EQ(casts->CountSpellCasts(heretic, CNorvastID("G000SS0007")), 1);
    ASSERT_EQ(casts->GetWandCasts().size(), 1u);
    const CNorItem* wand = GetItem(map.get(), casts->GetWandCasts()[0].origin);
    ASSERT_NE(wand, nullptr);
    EXPECT_EQ(wand->GetItemType(), CNorvastID("G000IG000a"));
    EXPECT_EQ(casts->GetWandCasts()[0].player, heretic);

    iterator_omap rods(map.get(), kIdTypeRod);
    ASSERT_FALSE(rods.IsEnd());
    const CNorRod* rod = GetRod(map.get(), *rods.GetId());
    ASSERT_NE(rod, nullptr);
    EXPECT_EQ(rod->GetOwner(), heretic);
    EXPECT_EQ(rod->GetPosition(), CKyPoint(31, 8));

    std::vector<const CNorRuin*> ruins;
    for (iterator_omap it(map.get(), kIdTypeRuin); !it.IsEnd(); it.Next())
        ruins.push_back(GetRuin(map.get(), *it.GetId()));
    ASSERT_EQ(ruins.size(), 3u);
    std::sort(ruins.begin(), ruins.end(),
              [](const CNorRuin* a, const CNorRuin* b) { return a->GetId() < b->GetId(); });
    EXPECT_TRUE(ruins[0]->GetLooter().IsEmpty());
    EXPECT_TRUE(ruins[0]->HasVisiter(human));
    EXPECT_EQ(ruins[1]->GetLooter(), heretic);
    EXPECT_TRUE(ruins[1]->HasVisiter(human) && ruins[1]->HasVisiter(heretic));
    // The Sunken Vault, a battle site, is guarded, unlooted and unvisited.
    EXPECT_TRUE(ruins[2]->GetLooter().IsEmpty());
    EXPECT_FALSE(ruins[2]->HasVisiter(human) || ruins[2]->HasVisiter(heretic));
    EXPECT_FALSE(ruins[2]->GetGroup().GetUnits().empty());

    const CNorDiplomacy* diplomacy = GetDiplomacy(map.get());
    ASSERT_NE(diplomacy, nullptr);
    EXPECT_EQ(diplomacy->GetRelation(LRaceCategory::L_HERETIC, LRaceCategory::L_HUMAN), 10);
    EXPECT_EQ(diplomacy->GetPreviousRelation(LRaceCategory::L_HUMAN, LRaceCategory::L_HERETIC), 35);
    EXPECT_EQ(diplomacy->GetPreviousRelation(LRaceCategory::L_NEUTRAL, LRaceCategory::L_HUMAN), 35);
    EXPECT_TRUE(diplomacy->GetAlliance(LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL));
    EXPECT_EQ(diplomacy->GetAllianceTurn(LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL), 3);
    EXPECT_EQ(diplomacy->GetRelation(LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL), 70);
}

// The sample holds what a story on it needs: the human stack inside Valere beside its garrison,
// carrying and wearing items, with a unit under a spell; Cinderfall rioting with a stack of its own
// owner inside; a free cell beside Kelsewatch; and the raiders killed and recorded as destroyed,
// with the template they came from.
TEST_F(SampleScenarioTest, HoldsWhatAStoryOnItNeeds) {
    std::unique_ptr<CNorvastScenarioMap> map = s_world->LoadSampleScenario();
    ASSERT_NE(map, nullptr);
    const CNorvastID human("S001KC0000"), valere("S001FT0000");
    const CFortification* capital = GetFortification(map.get(), valere);
    const CNorStack* stack = GetStack(map.get(), human);
    ASSERT_TRUE(capital && stack);
    EXPECT_EQ(capital->GetVisitingStack(), human);
    EXPECT_EQ(stack->GetInside(), valere);
    EXPECT_EQ(capital->GetGroup().GetUnitCount(), 2);
    EXPECT_EQ(stack->GetGroup().GetUnitCount(), 3);
    EXPECT_EQ(stack->GetInventory().GetItemCount(), 5);
    int equipped = 0;
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
        equipped += stack->GetEquippedItem(slot).IsEmpty() ? 0 : 1;
    EXPECT_EQ(equipped, 2);
    const CNorSpellEffects* effects = GetSpellEffects(map.get());
    ASSERT_NE(effects, nullptr);
    KyVector<CNorvastID> units;
    stack->GetGroup().AppendUnitIds(units);
    int underSpell = 0;
    for (const CSpellEffectEntry& effect : effects->GetEntries())
        underSpell += std::count(units.begin(), units.end(), effect.unit) > 0 ? 1 : 0;
    EXPECT_EQ(underSpell, 1);

    const CNorvastID cinderfallId("S001FT0005"), rioters("S001KC0004");
    const auto* cinderfall = dynamic_cast<const CNorVillage*>(GetFortification(map.get(), cinderfallId));
    const CNorStack* inside = GetStack(map.get(), rioters);
    ASSERT_TRUE(cinderfall && inside);
    EXPECT_GT(cinderfall->GetRiotTurn().Get(), GetScenarioInfo(map.get())->GetCurrentTurn().Get());
    EXPECT_EQ(cinderfall->GetVisitingStack(), rioters);
    EXPECT_EQ(inside->GetOwner(), cinderfall->GetOwner());
    EXPECT_EQ(inside->GetOwner(), CNorvastID("S001PL0002"));

    const CFortification* kelsewatch = GetFortification(map.get(), CNorvastID("S001FT0003"));
    ASSERT_NE(kelsewatch, nullptr);
    EXPECT_TRUE(kelsewatch->GetVisitingStack().IsEmpty());
    EXPECT_TRUE(StackMayStandOn(map.get(), CKyPoint(9, 19), CNorvastID()));
    EXPECT_EQ(FindCellForNewStack(map.get(), CNorvastID("G000UU0011"), kelsewatch->GetPosition()),
              CKyPoint(9, 19));

    const CNorStackDestroyed* destroyed = GetStackDestroyed(map.get());
    ASSERT_NE(destroyed, nullptr);
    ASSERT_EQ(destroyed->GetEntries().size(), 1u);
    EXPECT_EQ(destroyed->GetEntries()[0].stack, CNorvastID("S001KC0003"));
    EXPECT_EQ(destroyed->GetEntries()[0].killer, CNorvastID("S001PL0003"));
    EXPECT_EQ(destroyed->GetEntries()[0].sourceTemplate, CNorvastID("S001TM0001"));
    EXPECT_EQ(map->FindObject(CNorvastID("S001KC0003")), nullptr);
}

// A game restored from a save draws the numbers the saving game would have drawn, from both
// generators, and saved again it gives the same bytes. The sample file holds fixed states and leaves
// the process's generators alone: every build writes the same bytes.
TEST_F(SampleScenarioTest, ARestoredGameDrawsTheNumbersOfTheOneThatSaved) {
    std::unique_ptr<CNorvastScenarioMap> map = s_world->SampleScenario();
    ASSERT_NE(map, nullptr);
    SeedRandomModulo(2024);
    Draws(13);
    const std::string path = m_dir / "saved.sg";
    std::string error;
    ASSERT_TRUE(WriteScenarioFile(*map, path, error)) << error;
    const std::vector<uint32_t> saving = Draws(300);
    SeedRandomModulo(5);
    Draws(77);

    // Restored, loaded and saved again, twice: a load gives the objects that share a bucket of the
    // map's table in reverse order, so the second cycle gives the first file back. The header, both
    // generators' states included, is the same each time.
    const std::vector<uint8_t> saved = kytest::ReadBytes(path);
    std::string from = path;
    for (const char* name : {"again.sg", "last.sg"}) {
        SCOPED_TRACE(name);
        CNorvastID id;
        SaveSummary block;
        RandomModuloState modulo;
        ASSERT_TRUE(ReadScenarioFileHeader(from.c_str(), &id, &block, nullptr, nullptr, &modulo));
        EXPECT_EQ(modulo, (RandomModuloState{2024, 6}));
        ASSERT_TRUE(RestoreRandomState(block, modulo));
        CNorvastScenarioMap restored(id);
        ASSERT_TRUE(LoadScenarioFile(restored, from, error)) << error;
        from = m_dir / name;
        ASSERT_TRUE(WriteScenarioFile(restored, from, error)) << error;
        EXPECT_EQ(Slice(kytest::ReadBytes(from), 0, kScenarioFileHeaderSize),
                  Slice(saved, 0, kScenarioFileHeaderSize));
        EXPECT_EQ(Draws(300), saving);
    }
    EXPECT_EQ(kytest::ReadBytes(from), saved);

    uint32_t before = 0, after = 0;
    uint32_t wordsBefore[kR250Words], wordsAfter[kR250Words];
    GetRandomState(&before, wordsBefore);
    const RandomModuloState moduloBefore = GetRandomModuloState();
    const std::vector<uint8_t> sample = SampleBytes();
    GetRandomState(&after, wordsAfter);
    EXPECT_EQ(after, before);
    EXPECT_EQ(std::memcmp(wordsBefore, wordsAfter, sizeof wordsBefore), 0);
    EXPECT_EQ(GetRandomModuloState(), moduloBefore);
    Draws(5);
    EXPECT_EQ(SampleBytes(), sample);
}

TEST_F(SampleScenarioTest, WhatTheWriterRefuses) {
    std::string error;
    const std::string path = m_dir / "refused.sg";

    // A campaign still the invalid identifier cannot be written.
    CSampleScenarioBuilder builder;
    builder.Content().info.campaign = CNorvastID::MakeInvalid();
    std::unique_ptr<CNorvastScenarioMap> invalid = builder.Build(error);
    ASSERT_NE(invalid, nullptr) << error;
    EXPECT_FALSE(WriteScenarioFile(*invalid, path, error));
    EXPECT_EQ(error, "Scenario: 'CAMPAIGN' CNorStreamEnvFile::StreamId: Invalid id\n");
    EXPECT_FALSE(kytest::PathExists(path));

    // Nor a scenario without its information.
    CNorvastScenarioMap empty(CSampleScenarioBuilder::SampleScenarioId());
    EXPECT_FALSE(WriteScenarioFile(empty, path, error));
    EXPECT_EQ(error, "the scenario S001SC0000 has no scenario information");
    EXPECT_FALSE(kytest::PathExists(path));

    // A file of another scenario does not load into the sample's map.
    CSampleScenarioBuilder other;
    other.Content().scenarioId = CNorvastID::FromString("S002SC0000");
    std::unique_ptr<CNorvastScenarioMap> second = other.Build(error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_NE(GetScenarioInfo(second.get()), nullptr);
    ASSERT_TRUE(WriteScenarioFile(*second, path, error)) << error;
    CNorvastScenarioMap map(CSampleScenarioBuilder::SampleScenarioId());
    EXPECT_FALSE(LoadScenarioFile(map, path, error));
    EXPECT_EQ(error, "StreamFile: Error opening file '" + path + "'\n");
}

// The builder needs the loaded global data, and content made before the load holds constants
// without values.
TEST(SampleScenarioBuilder, NeedsTheLoadedGlobalData) {
    TestWorld world;
    std::string error;
    EXPECT_EQ(CSampleScenarioBuilder().Build(error), nullptr);
    EXPECT_EQ(error, "the global data is not loaded");

    const CSampleScenarioBuilder early;
    ASSERT_EQ(world.LoadAll().code, 0);
    EXPECT_EQ(early.Build(error), nullptr);
    EXPECT_EQ(error, "the scenario information's races or difficulties have no values: make the content once "
                     "the global data is loaded");
    EXPECT_NE(CSampleScenarioBuilder().Build(error), nullptr) << error;

    CSampleScenarioBuilder notAScenario;
    notAScenario.Content().scenarioId = CNorvastID::FromString("S001IF0000");
    EXPECT_EQ(notAScenario.Build(error), nullptr);
    EXPECT_EQ(error, "the scenario identifier is not one of a scenario");
}

TEST(CSampleSaveVariant, ParsesAndAppliesItsEdits) {
    CSampleSaveVariant variant;
    variant.name = "v";
    std::string error;
    ASSERT_TRUE(variant.Parse("# comment\n"
                              "description: every edit\n"
                              "at: 2\n"
                              "int: -2\n"
                              "find: b\\x00\\\\\n"
                              "text: XY\n"
                              "skip: -1\n"
                              "cut: 2\n"
                              "at: end\n"
                              "skip: -1\n"
                              "truncate:\n"
                              "message: one\\n  in '%FILE%' \\\\ %FILE%\n",
                              "v.txt", error))
        << error;
    EXPECT_EQ(variant.description, "every edit");
    ASSERT_EQ(variant.edits.size(), 9u);
    EXPECT_EQ(variant.edits[2].text, std::string("b\0\\", 3));
    EXPECT_EQ(variant.ExpectedMessage("/f.sg"), "one\n  in '/f.sg' \\ /f.sg");
    const std::string source = std::string("aa") + "1234" + "zb" + std::string(1, '\0') + "\\tail";
    std::vector<uint8_t> bytes(source.begin(), source.end());
    ASSERT_TRUE(variant.Apply(bytes, error)) << error;
    // -2 at 2; "b\0\\" found at 7, "XY" over "b\0", back to "Y", two bytes cut; the last byte goes.
    const std::string expected = std::string("aa") + "\xFE\xFF\xFF\xFF" + "zX" + "tai";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

    struct Case {
        const char* text;
        const char* error;
    };
    const Case refused[] = {
        {"at: 1\n", "v.txt: a variant needs at least one edit and a message"},
        {"message: m\n", "v.txt: a variant needs at least one edit and a message"},
        {"frobnicate: 1\n", "v.txt line 1: unknown key \"frobnicate\""},
        {"at 1\n", "v.txt line 1: not \"key: value\""},
        {"at:1\n", "v.txt line 1: not \"key: value\""},
        {"at: -1\n", "v.txt line 1: bad value for at"},
        {"int: 4294967296\n", "v.txt line 1: bad value for int"},
        {"cut: 0\n", "v.txt line 1: bad value for cut"},
        {"skip: x\n", "v.txt line 1: bad value for skip"},
        {"find:\n", "v.txt line 1: bad value for find"},
        {"truncate: 4\n", "v.txt line 1: bad value for truncate"},
        {"text: a\\q\n", "v.txt line 1: bad escape (only \\\\, \\0 and \\xNN)"},
        {"text: \\x4\n", "v.txt line 1: bad escape (only \\\\, \\0 and \\xNN)"},
        {"message: a\\tb\n", "v.txt line 1: bad escape in the message (only \\n and \\\\)"},
    };
    for (const Case& c : refused) {
        CSampleSaveVariant broken;
        EXPECT_FALSE(broken.Parse(c.text, "v.txt", error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }

    const Case unappliable[] = {
        {"at: 9\n", "v line 1: offset 9 is beyond the file"},
        {"skip: -1\n", "v line 1: the cursor leaves the file"},
        {"find: zz\n", "v line 1: \"zz\" not found"},
        {"at: 6\nint: 1\n", "v line 2: the write goes beyond the file"},
        {"at: 7\ntext: ab\n", "v line 2: the write goes beyond the file"},
        {"at: 7\ncut: 2\n", "v line 2: the cut goes beyond the file"},
        {"field: abc\n", "v line 1: \"abc\" not found"},
    };
    for (const Case& c : unappliable) {
        CSampleSaveVariant edits;
        edits.name = "v";
        ASSERT_TRUE(edits.Parse(std::string(c.text) + "message: m\n", "v.txt", error)) << error;
        std::vector<uint8_t> eight(8, 'a');
        EXPECT_FALSE(edits.Apply(eight, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    for (const char* name : {"", "../Broken/x", "a/b", ".hidden"}) {
        EXPECT_FALSE(LoadSampleSaveVariant(SampleDataSourceDir(), name, variant, error)) << name;
        EXPECT_EQ(error, std::string("bad variant name \"") + name + "\"");
    }
}

namespace {

const CNorEvent* SampleEventNamed(const CNorvastScenarioMap& map, const std::string& name) {
    for (iterator_omap it(&map, kIdTypeEvent); !it.IsEnd(); it.Next())
        if (const CNorEvent* event = GetEvent(&map, *it.GetId()); event && name == event->GetName())
            return event;
    return nullptr;
}

CNorvastID SampleLocationNamed(const CNorvastScenarioMap& map, const std::string& name) {
    for (iterator_omap it(&map, kIdTypeLocation); !it.IsEnd(); it.Next())
        if (const CNorLocation* location = GetLocation(&map, *it.GetId());
            location && name == location->GetName().c_str())
            return location->GetId();
    return CNorvastID();
}

} // namespace

// The sample's events hold every condition and effect kind, each event valid; the file and the
// tables bring every event back with all its conditions and effects, a message with its win and popup
// effects only.
TEST_F(SampleScenarioTest, HoldsAnEventOfEveryKindThatEveryTripKeeps) {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> built =
        CSampleScenarioBuilder(CSampleScenarioBuilder::SampleContent()).Build(error);
    ASSERT_NE(built, nullptr) << error;
    std::set<int32_t> conditionKinds, effectKinds, showModes;
    int events = 0, unfogPairs = 0, disabled = 0;
    std::set<int32_t> orders, chances;
    std::set<bool> once;
    for (iterator_omap it(built.get(), kIdTypeEvent); !it.IsEnd(); it.Next()) {
        const CNorEvent* event = GetEvent(built.get(), *it.GetId());
        ASSERT_NE(event, nullptr);
        SCOPED_TRACE(event->GetName());
        ++events;
        EXPECT_TRUE(const_cast<CNorEvent*>(event)->IsValid(built.get()));
        disabled += event->IsEnabled() ? 0 : 1;
        orders.insert(event->GetOrder());
        chances.insert(event->GetChance().Get());
        once.insert(event->OccursOnce());
        for (int32_t i = 0; i < event->GetConditionCount(); ++i) {
            EXPECT_TRUE(event->GetCondition(i)->IsValid(built.get())) << "condition " << i;
            conditionKinds.insert(event->GetCondition(i)->GetCategory().GetValue());
        }
        for (int32_t i = 0; i < event->GetEffectCount(); ++i) {
            const CNorEvEffect* effect = event->GetEffect(i);
            EXPECT_TRUE(effect->IsValid(built.get())) << "effect " << i;
            effectKinds.insert(effect->GetCategory().GetValue());
            if (auto* popup = dynamic_cast<const CNorEffectPopup*>(effect)) showModes.insert(popup->showMode);
            if (auto* unfog = dynamic_cast<const CNorEffectUnfog*>(effect))
                unfogPairs += unfog->players.size() == 2 ? 1 : 0;
        }
    }
    EXPECT_EQ(events, 16);
    EXPECT_EQ(conditionKinds.size(), 16u);
    EXPECT_EQ(effectKinds.size(), 21u);
    EXPECT_EQ(showModes, (std::set<int32_t>{kPopupShowTriggering, kPopupShowAll, kPopupShowAffected}));
    EXPECT_EQ(unfogPairs, 1);
    EXPECT_EQ(disabled, 1);
    EXPECT_GT(orders.size(), 5u);
    EXPECT_GT(chances.size(), 3u);
    EXPECT_EQ(once.size(), 2u);
    // A winning event for each playable race, and one that ends the scenario without a winner.
    int wins = 0, ends = 0;
    for (iterator_omap it(built.get(), kIdTypeEvent); !it.IsEnd(); it.Next()) {
        const CNorEvent& event = *GetEvent(built.get(), *it.GetId());
        wins += IsWinEventFor(built.get(), event, LRaceCategory::L_HUMAN, true) ? 1 : 0;
        wins += IsWinEventFor(built.get(), event, LRaceCategory::L_HERETIC, true) ? 10 : 0;
        ends += IsWinEventFor(built.get(), event, LRaceCategory::L_NEUTRAL, false) ? 1 : 0;
    }
    EXPECT_EQ(wins, 11);
    EXPECT_EQ(ends, 1);

    const std::vector<std::string> all = EventContents(*built, false);
    ASSERT_EQ(all.size(), 16u);
    std::unique_ptr<CNorvastScenarioMap> fromFile = s_world->LoadSampleScenario();
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(EventContents(*fromFile, false), all);
    CNorvastScenarioMap fromTables(CSampleScenarioBuilder::SampleScenarioId());
    const std::string scens = s_world->WriteSampleScenarioTables();
    ASSERT_FALSE(scens.empty());
    ASSERT_TRUE(LoadScenarioTables(fromTables, scens, error)) << error;
    EXPECT_EQ(EventContents(fromTables, false), all);
    std::vector<uint8_t> message;
    ASSERT_TRUE(WriteScenarioMessage(*built, message, error)) << error;
    CNorvastScenarioMap fromMessage(CSampleScenarioBuilder::SampleScenarioId());
    ASSERT_TRUE(LoadScenarioMessage(fromMessage, message.data(), message.size(), error)) << error;
    const std::vector<std::string> carried = EventContents(fromMessage, false);
    EXPECT_EQ(carried, EventContents(*built, true));
    EXPECT_NE(carried, all);
    // The relic's event has no win or popup effect: it arrives with none.
    const CNorEvent* relic = SampleEventNamed(fromMessage, "The chapel's relic");
    ASSERT_NE(relic, nullptr);
    EXPECT_EQ(relic->GetEffectCount(), 0);
    EXPECT_EQ(relic->GetConditionCount(), 2);
}

// The targets of each player's objective events, and the four sources an item type is counted from.
TEST_F(SampleScenarioTest, AnswersObjectiveTargetsAndItemTypeUses) {
    std::unique_ptr<CNorvastScenarioMap> map = s_world->LoadSampleScenario();
    ASSERT_NE(map, nullptr);
    const CNorvastID human("S001PL0001"), heretic("S001PL0002"), neutral("S001PL0003");
    CNorvastID humanCapital, hereticCapital, humanStack;
    for (iterator_omap it(map.get(), kIdTypeFortification); !it.IsEnd(); it.Next()) {
        const CFortification* city = GetFortification(map.get(), *it.GetId());
        if (city && city->GetPosition() == CKyPoint(2, 12)) humanCapital = city->GetId();
        if (city && city->GetPosition() == CKyPoint(40, 30)) hereticCapital = city->GetId();
    }
    for (iterator_omap it(map.get(), kIdTypeStack); !it.IsEnd(); it.Next())
        if (const CNorStack* stack = GetStack(map.get(), *it.GetId());
            stack && stack->GetOwner() == human && stack->GetInside() == humanCapital)
            humanStack = stack->GetId();
    const CNorvastID fordNorth = SampleLocationNamed(*map, "Ford North");
    const CNorvastID fordSouth = SampleLocationNamed(*map, "Ford South");
    ASSERT_FALSE(humanCapital.IsEmpty() || hereticCapital.IsEmpty() || humanStack.IsEmpty() ||
                 fordNorth.IsEmpty() || fordSouth.IsEmpty());
    struct Case {
        const char* what;
        CNorvastID player;
        bool stackToFortification;
        std::set<CNorvastID> targets;
    };
    const Case cases[] = {
        {"the humans win by Ashgate and the northern ford",
         human,
         false,
         {hereticCapital, humanStack, fordNorth}},
        // The human stack waits inside its capital.
        {"the legion wins by Valere", heretic, true, {humanCapital}},
        {"the legion wins by Valere and its lord", heretic, false, {humanCapital, humanStack}},
        // The wild folk have no winning event: the end without a winner is theirs.
        {"the wild folk fall back on the end", neutral, false, {fordSouth}},
        {"nobody", CNorvastID(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KySet<CNorvastID> targets;
        targets.insert(CNorvastID("S001XX0009"));
        CollectObjectiveTargets(map.get(), c.player, c.stackToFortification, targets);
        EXPECT_EQ(std::set<CNorvastID>(targets.begin(), targets.end()), c.targets);
    }

    // Healing potions: one in the capital, one in each of the two bags, twelve at the merchant, one
    // the legion's win gives and one the reed mire gives; the chapel and the Sunken Vault each give a
    // valuable; the relic only events give (the chapel's and the mire's).
    struct Uses {
        const char* type;
        int items, merchants, ruins, effects;
    };
    for (const Uses& u :
         {Uses{"G000IG000d", 3, 12, 0, 2}, Uses{"G000IG0010", 0, 0, 2, 0}, Uses{"G000IG0011", 0, 0, 0, 2}}) {
        SCOPED_TRACE(u.type);
        const CNorvastID type = CNorvastID::FromString(u.type);
        EXPECT_EQ(CountItemsOfType(map.get(), type, {true, false, false, false}), u.items);
        EXPECT_EQ(CountItemsOfType(map.get(), type, {false, true, false, false}), u.merchants);
        EXPECT_EQ(CountItemsOfType(map.get(), type, {false, false, true, false}), u.ruins);
        EXPECT_EQ(CountItemsOfType(map.get(), type, {false, false, false, true}), u.effects);
        EXPECT_EQ(CountItemsOfType(map.get(), type, {}), u.items + u.merchants + u.ruins + u.effects);
    }
}
