/*
 * Checks how a capital text file is read into a CCityData store, as buildings for each race and
 * picture layers for each building. A test writes its text to a temporary file, hands the path to
 * LoadCapitalLayers for one race or to LoadCapitalData for four races and a check against the
 * building types, and then looks at the store. The tests use one file name, so a text must be
 * loaded before the next is written over it. A failed load can leave buildings in the store, so
 * tests that count buildings start from a new one.
 */
#include "CityLib/CCityData.h"
#include "ImgLib/CapitalLayers.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleImgs/SampleCapital.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

class CapitalLayersTest : public kytest::WorldSuiteOn<::testing::Test> {
protected:
    static std::string BuildTable() { return SampleDataSourceDir() + "/Globals/GBuild.csv"; }
    std::string Write(const std::string& text) {
        const std::string path = m_dir / "Capital.dat";
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the loader finds the whole text. Binary mode keeps each line end one byte long on
        // Windows too.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The pointers come straight from the store and are not deleted here, so use them only while
    // the store lives.
    static std::vector<CCityBuilding*> Buildings(const CCityData& store, const LRaceCategory& race) {
        std::vector<CCityBuilding*> list;
        store.GetBuildings(race, list);
        return list;
    }

    kytest::TempDir m_dir;
};

TEST_F(CapitalLayersTest, TheSampleLoadsForTheFourRacesAndMatchesTheBuildingTypes) {
    std::string text, error;
    ASSERT_TRUE(SampleCapitalText(BuildTable(), "", text, error)) << error;
    CCityData store;
    ASSERT_TRUE(LoadCapitalData(store, Write(text).c_str()));
    for (const LRaceCategory* race : {&LRaceCategory::L_HERETIC, &LRaceCategory::L_HUMAN,
                                      &LRaceCategory::L_DWARF, &LRaceCategory::L_UNDEAD}) {
        const std::vector<CCityBuilding*> list = Buildings(store, *race);
        ASSERT_GT(list.size(), 2u) << race->GetText();
        // The base picture first, with its ground on layer 0 and its animated flag with a sound.
        EXPECT_TRUE(list[0]->GetId().IsEmpty());
        ASSERT_EQ(list[0]->Layers().size(), 2u);
        EXPECT_EQ(list[0]->Layers()[0]->GetLayer(), 0);
        EXPECT_TRUE(list[0]->Layers()[1]->GetHasSound());
    }
    // One line read in full: "LAYER_10=G000BB0001,CAHU01,0,30,90,HUGUILD,0,0,0,30,90,149,169".
    const CCityBuilding* guild = store.Find(LRaceCategory::L_HUMAN, CNorvastID("G000BB0001"));
    ASSERT_TRUE(guild);
    ASSERT_EQ(guild->Layers().size(), 2u);
    // The 10 in the key is the layer number. After the name come the image flag 0, the position,
    // the label, two delays and the sound flag, all 0, and the area. Position and area start are
    // both (30, 90), so a swap of the two would not show here; SectionsAndCounts uses different
    // numbers for them.
    const CCityLayer& l = *guild->Layers()[0];
    EXPECT_STREQ(l.GetName(), "CAHU01");
    EXPECT_EQ(l.GetLayer(), 10);
    EXPECT_EQ(l.GetPosition(), CKyPoint(30, 90));
    EXPECT_EQ(l.GetLabel(), "HUGUILD");
    EXPECT_FALSE(l.GetImageFlag());
    EXPECT_FALSE(l.GetHasSound());
    EXPECT_EQ(l.GetAreaStart(), CKyPoint(30, 90));
    EXPECT_EQ(l.GetAreaEnd(), CKyPoint(149, 169));
    // The second layer covers what the first leaves at 0: both flags are set, and the delays
    // differ, so a swap would show.
    const CCityLayer& smoke = *guild->Layers()[1];
    EXPECT_EQ(smoke.GetDelay(), 2);
    EXPECT_EQ(smoke.GetRandomDelay(), 1);
    EXPECT_TRUE(smoke.GetHasSound());
    EXPECT_TRUE(smoke.GetImageFlag());
    EXPECT_FALSE(smoke.IsShown());
    // An upgrade replaces the building it requires, on its layer.
    const CCityBuilding* upgrade = store.Find(LRaceCategory::L_HUMAN, CNorvastID("G000BB0005"));
    ASSERT_TRUE(upgrade);
    EXPECT_EQ(upgrade->GetReplaced(), CNorvastID("G000BB0004"));
}

TEST_F(CapitalLayersTest, EachBrokenVariantFailsTheCapitalStepWhereItBreaks) {
    // The step that fails first: the reading of a race (in the order heretic, human, dwarf, undead)
    // or the check against the building types.
    const std::map<std::string, std::string> expected = {
        {"LongPictureName", "L_HUMAN"}, {"UnknownBuilding", "L_HUMAN"}, {"MissingSection", "L_UNDEAD"},
        {"BadFlag", "L_HUMAN"},         {"BadCount", "L_HUMAN"},        {"BadIdentifier", "L_HUMAN"},
        {"LongLine", "L_HERETIC"},      {"BuildingTwice", "Validate"},  {"BuildingMissing", "Validate"},
    };
    // Equal sizes, together with expected.at below, which throws for an unknown name, keep the
    // variants and this table in step: a new variant needs an entry here.
    ASSERT_EQ(SampleCapitalVariants().size(), expected.size());
    for (const std::string& variant : SampleCapitalVariants()) {
        std::string text, error;
        ASSERT_TRUE(SampleCapitalText(BuildTable(), variant, text, error)) << error;
        const std::string path = Write(text);
        CCityData store;
        // This value stays if all four races load, so the failure must come from the later check.
        // BuildingTwice goes this way, and LoadCapitalData must still return false for it.
        std::string failed = "Validate";
        // LoadCapitalData returns only true or false, so the races are read one by one here to
        // learn which of them fails. LongLine already stops the first race, while MissingSection
        // gets through three.
        for (const LRaceCategory* race : {&LRaceCategory::L_HERETIC, &LRaceCategory::L_HUMAN,
                                          &LRaceCategory::L_DWARF, &LRaceCategory::L_UNDEAD})
            if (!LoadCapitalLayers(store, path.c_str(), *race)) {
                failed = race->GetText();
                break;
            }
        EXPECT_EQ(failed, expected.at(variant)) << variant;
        CCityData again;
        EXPECT_FALSE(LoadCapitalData(again, path.c_str())) << variant;
    }
    std::string text, error;
    EXPECT_FALSE(SampleCapitalText(BuildTable(), "NoSuchVariant", text, error));
}

TEST_F(CapitalLayersTest, SectionsAndCounts) {
    // The key's 3 is the layer number; then come building, name, image flag 1, position (5, 6),
    // label, delays 2 and 3, sound flag 1 and the area from (7, 8) to (9, 10). Position, delays
    // and area corners all differ, so swapping them would show.
    const std::string kLayer = "LAYER_3=G000BB0001,PICTURE,1,5,6,Label,2,3,1,7,8,9,10\n";
    // Both counts are checked for failed loads too, since what was read before the failure stays
    // in the store.
    struct Case {
        const char* what;
        std::string text;
        bool loads;
        size_t buildings; // of the human race
        size_t layers;    // of its last building
    };
    // A failure in the layer part leaves 1 building without layers, while one in the building part
    // leaves nothing. With a building listed twice, the layer goes to the first of the pair, so
    // the last has none. A count is an upper limit: with LayerCount=2 and one layer line before
    // [DWARF], the load succeeds with 1 layer. Picture names are tried on both sides of the limit:
    // 14 characters pass and 15 fail.
    const std::vector<Case> cases = {
        {"a lower-case head", "[human]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0001\nLayerCount=1\n" + kLayer,
         true, 1, 1},
        {"a head whose word starts with the race word",
         "[HUMANS of the west]\nlayerinfocount = 1\nLAYERINFO_0=1,G000BB0001\nLAYERCOUNT=  1\n" + kLayer,
         true, 1, 1},
        {"counts 0 and 0", "[HUMAN]\nLayerInfoCount=0\nLayerCount=0\n", true, 0, 0},
        {"other lines between",
         "[HUMAN]\nLayerInfoCount=1\n; note\nLAYERINFO_0=0,G000BB0001\nLayerCount=1\nx\n" + kLayer, true, 1,
         1},
        {"the first matching head counts",
         "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0001\nLayerCount=0\n[HUMAN]\nLayerInfoCount=x\n",
         true, 1, 0},
        {"a building listed twice makes two",
         "[HUMAN]\nLayerInfoCount=2\nLAYERINFO_0=0,G000BB0001\nLAYERINFO_1=0,G000BB0001\nLayerCount=1\n" +
             kLayer,
         true, 2, 0},
        {"the file ends before a count is used up", "[HUMAN]\nLayerInfoCount=3\nLAYERINFO_0=0,G000BB0001\n",
         true, 1, 0},
        {"the next section ends a count",
         "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0001\nLayerCount=2\n" + kLayer + "[DWARF]\n" +
             kLayer,
         true, 1, 1},
        {"a missing building id is the base picture",
         "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=0\nLayerCount=1\nLAYER_0=G000000000,BASE,0,1,2,B,0,0,0,0,0,"
         "0,0\n",
         true, 1, 1},
        {"no section", "[DWARF]\nLayerInfoCount=0\nLayerCount=0\n", false, 0, 0},
        {"no count line", "[HUMAN]\nLAYERINFO_0=0,G000BB0001\n", false, 0, 0},
        {"a count that is no number", "[HUMAN]\nLayerInfoCount=one\n", false, 0, 0},
        {"a negative count", "[HUMAN]\nLayerInfoCount=-1\n", false, 0, 0},
        {"a flag other than 0 or 1", "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=2,G000BB0001\n", false, 0, 0},
        {"a building id that is no identifier", "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=0,NOT-AN-ID\n", false,
         0, 0},
        {"no LayerCount line", "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0001\n" + kLayer, false, 1, 0},
        {"a 15-character picture name",
         "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0001\nLayerCount=1\nLAYER_3=G000BB0001,"
         "FIFTEENCHARNAME,1,5,6,L,2,3,1,7,8,9,10\n",
         false, 1, 0},
        {"a 14-character picture name",
         "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0001\nLayerCount=1\nLAYER_3=G000BB0001,"
         "FOURTEENCHARNA,1,5,6,L,2,3,1,7,8,9,10\n",
         true, 1, 1},
        {"a layer of a building not listed",
         "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0001\nLayerCount=1\nLAYER_3=G000BB0002,PICTURE,1,5,"
         "6,L,2,3,1,7,8,9,10\n",
         false, 1, 0},
        {"a layer line cut short",
         "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0001\nLayerCount=1\nLAYER_3=G000BB0001,PICTURE,1,5,"
         "6,L,2,3,1,7,8,9\n",
         false, 1, 0},
        {"a layer number that is no number",
         "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0001\nLayerCount=1\nLAYER_x=G000BB0001,PICTURE,1,5,"
         "6,L,2,3,1,7,8,9,10\n",
         false, 1, 0},
        {"a line over 499 characters",
         "[HUMAN]\nLayerInfoCount=0\nLayerCount=0\n;" + std::string(499, 'x') + "\n", false, 0, 0},
    };
    // The last case has a line of 500 characters, a semicolon and 499 x, after both counts are
    // used up, and the load must still fail.
    for (const Case& c : cases) {
        CCityData store;
        EXPECT_EQ(LoadCapitalLayers(store, Write(c.text).c_str(), LRaceCategory::L_HUMAN), c.loads) << c.what;
        const std::vector<CCityBuilding*> list = Buildings(store, LRaceCategory::L_HUMAN);
        EXPECT_EQ(list.size(), c.buildings) << c.what;
        // back() needs a building, so the layers number of a case with 0 buildings is not looked
        // at.
        if (!list.empty()) {
            EXPECT_EQ(list.back()->Layers().size(), c.layers) << c.what;
        }
    }
    // The fields of the layer line, in their places.
    CCityData store;
    ASSERT_TRUE(LoadCapitalLayers(store, Write(cases[0].text).c_str(), LRaceCategory::L_HUMAN));
    const CCityLayer& l = *Buildings(store, LRaceCategory::L_HUMAN)[0]->Layers()[0];
    EXPECT_STREQ(l.GetName(), "PICTURE");
    EXPECT_EQ(l.GetLayer(), 3);
    EXPECT_TRUE(l.GetImageFlag());
    EXPECT_EQ(l.GetPosition(), CKyPoint(5, 6));
    EXPECT_EQ(l.GetLabel(), "Label");
    EXPECT_EQ(l.GetDelay(), 2);
    EXPECT_EQ(l.GetRandomDelay(), 3);
    EXPECT_TRUE(l.GetHasSound());
    EXPECT_EQ(l.GetAreaStart(), CKyPoint(7, 8));
    EXPECT_EQ(l.GetAreaEnd(), CKyPoint(9, 10));
}

TEST_F(CapitalLayersTest, RacesAreReadInOrderAndStopAtTheFirstFailure) {
    // The dwarf section is missing: the heretic and human races read before it stay in the store.
    const std::string text = "[UNDEAD]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0019\nLayerCount=0\n"
                             "[HUMAN]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0001\nLayerCount=0\n"
                             "[HERETIC]\nLayerInfoCount=1\nLAYERINFO_0=0,G000BB0011\nLayerCount=0\n";
    // The file holds undead, human, heretic, the reverse of the reading order, so a race must be
    // found even when its section stands before one already read.
    CCityData store;
    EXPECT_FALSE(LoadCapitalData(store, Write(text).c_str()));
    EXPECT_EQ(Buildings(store, LRaceCategory::L_HERETIC).size(), 1u);
    EXPECT_EQ(Buildings(store, LRaceCategory::L_HUMAN).size(), 1u);
    // The undead section is complete and comes first in the file, yet it stays unread, because the
    // dwarf race is due before it and ends the load.
    EXPECT_TRUE(Buildings(store, LRaceCategory::L_UNDEAD).empty());
    // A file that does not open and a race that has no section word fail at once.
    EXPECT_FALSE(LoadCapitalLayers(store, (m_dir / "none.dat").c_str(), LRaceCategory::L_HUMAN));
    EXPECT_FALSE(LoadCapitalLayers(store, Write(text).c_str(), LRaceCategory::L_NEUTRAL));
}

} // namespace
