/*
 * Tests the building of the campaign list from table files on disk. A test edits the sample tables
 * in memory, and Build writes them out and runs the real reader over them. The list is shared by
 * the process, so it outlives a failed build and even a test; the failure test relies on this by
 * comparing the published pointer before and after.
 */
#include "Campaign/CCampaignList.h"
#include "GlobalData/LEnumerations.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <functional>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kytest::Id;

class CampaignListTest : public kytest::WorldSuite {
protected:
    // The world is shared by the tests, so the sample tables are restored before each one;
    // otherwise one test's edits would reach the next.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        s_world->Reset();
    }
    static std::string Folder() { return s_world->GameDir() + "/Campaign"; }
    // Edits to the tables take effect only through this call, which writes them to disk first.
    static std::pair<bool, std::string> Build() {
        s_world->Write();
        return BuildCampaignList(Folder().c_str(), s_world->Env());
    }
};

// The scenario ids in iteration order, as text, so that a failed comparison prints readable names.
std::vector<std::string> ScenarioIds(const CNorCampaign& campaign) {
    std::vector<std::string> ids;
    for (auto it = campaign.Begin(); it != campaign.End(); ++it)
        ids.push_back(it->scenario.ToString().c_str());
    return ids;
}

TEST_F(CampaignListTest, TheSampleTablesGiveTheFiveCampaigns) {
    // Scenario numbers out of order and a lower-case name: sorted by number, names upper-cased.
    s_world->Set("Campaign/CScen.dbf", {{"CAMP_ID", "C000CC0002"}, {"SCEN_NO", "10"}},
                 {{"SMK_BRIEF", "intro"}});
    s_world->Add(
        "Campaign/CScen.dbf",
        {{"CAMP_ID", "C000CC0002"}, {"SCEN_NO", "15"}, {"SCEN_ID", "S003SC0000"}, {"SMK_WIN", "win15"}});
    // The row added last has number 15 and must move between S001SC0000 (10) and S002SC0000, which
    // has a higher number.
    const auto built = Build();
    ASSERT_TRUE(built.first) << built.second;
    const auto list = GetCampaignList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Size(), 5u);
    const CNorCampaign* human = list->FindCampaign(Id("C000CC0002"));
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(ScenarioIds(*human), (std::vector<std::string>{"S001SC0000", "S003SC0000", "S002SC0000"}));
    EXPECT_STREQ(human->Begin()->briefing, "INTRO");
    EXPECT_STREQ((human->Begin() + 1)->win, "WIN15");
    EXPECT_STREQ(human->GetConclusion(), "HUMEND");
    EXPECT_TRUE(human->GetPlayRace() == LRaceCategory::L_HUMAN);
    EXPECT_FALSE(human->IsSkirmish());
    // S002SC0000 is found at the end of the sorted rows; the unknown S009SC0000 gives End, one
    // past it, so a miss cannot be taken for the last row.
    EXPECT_EQ(human->FindScenario(Id("S002SC0000")), human->Last());
    EXPECT_EQ(human->FindScenario(Id("S009SC0000")), human->End());

    const CNorCampaign* skirmish = list->FindCampaign(Id("C000CC0001"));
    ASSERT_NE(skirmish, nullptr);
    EXPECT_TRUE(skirmish->IsSkirmish());
    // Every scenario look-up in the skirmish campaign yields its last row.
    EXPECT_EQ(skirmish->FindScenario(Id("S009SC0000")), skirmish->Last());
    EXPECT_EQ(list->FindCampaign(Id("C000CC0009")), nullptr);
}

// The race check covers the four other campaigns; this one passes with a race that none of them
// requires.
TEST_F(CampaignListTest, TheSkirmishCampaignMayBePlayedByAnyRace) {
    s_world->Set("Campaign/CCamp.dbf", "CAMP_ID", "C000CC0001", "PLAY_RACE",
                 s_world->Constant<LRaceCategory>("L_NEUTRAL"));
    const auto built = Build();
    EXPECT_TRUE(built.first) << built.second;
}

// Puts one fault at a time into otherwise good tables and expects its exact message, with the list
// of the first, good build still published.
TEST_F(CampaignListTest, ABrokenTableFailsTheBuildAndKeepsTheList) {
    ASSERT_TRUE(Build().first);
    const auto before = GetCampaignList();
    const std::string human = s_world->Constant<LRaceCategory>("L_HUMAN");
    // The filter text the scenario look-up reports for the human campaign; it ends the messages
    // about single scenarios.
    const std::string query = "UPPER(CAMP_ID) = \"C000CC0002\"";
    struct Case {
        const char* what;
        std::function<void(kytest::TestWorld&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a needed campaign missing",
         [](kytest::TestWorld& w) {
             // The campaign's scenario rows stay behind and do no harm, since scenarios are read
             // only for campaigns that have a row.
             w.Remove("Campaign/CCamp.dbf", {{"CAMP_ID", "C000CC0005"}});
         },
         "CampaignList: Missing needed campaign"},
        {"the dwarf campaign played by humans",
         [&](kytest::TestWorld& w) {
             // The dwarf campaign is present and complete, so the build gets past the
             // missing-campaign check and fails on the race.
             w.Set("Campaign/CCamp.dbf", "CAMP_ID", "C000CC0003", "PLAY_RACE", human);
         },
         "CampaignList: Error skirmish"},
        {"a campaign twice",
         [](kytest::TestWorld& w) {
             // Both rows find the same valid scenarios, so the fault shows only when the second
             // campaign meets the key of the first.
             w.AddCopy("Campaign/CCamp.dbf", {{"CAMP_ID", "C000CC0004"}}, {});
         },
         "CampaignList: Duplicate campaign 'C000CC0004', table '" + Folder() + "/CCamp.dbf'"},
        {"a campaign without scenarios",
         [&](kytest::TestWorld& w) {
             // No scenario row names C000CC0006. An extra campaign is allowed in itself, so what
             // fails is its empty scenario list.
             w.AddCopy("Campaign/CCamp.dbf", {{"CAMP_ID", "C000CC0002"}}, {{"CAMP_ID", "C000CC0006"}});
         },
         "Campaign: Missing scenarios for campaign 'C000CC0006'"},
        {"two rows of one number",
         [](kytest::TestWorld& w) {
             // S003SC0000 is new to the campaign, but number 10 already belongs to S001SC0000. The
             // message names the row that came second.
             w.Add("Campaign/CScen.dbf",
                   {{"CAMP_ID", "C000CC0002"}, {"SCEN_NO", "10"}, {"SCEN_ID", "S003SC0000"}});
         },
         "Campaign: Duplicate scenario 'S003SC0000', query '" + query + "'"},
        {"one scenario under two numbers",
         [](kytest::TestWorld& w) {
             // The reverse case: the scenario S001SC0000 is already there under number 10.
             w.Add("Campaign/CScen.dbf",
                   {{"CAMP_ID", "C000CC0002"}, {"SCEN_NO", "30"}, {"SCEN_ID", "S001SC0000"}});
         },
         "Campaign: Duplicate scenario 'S001SC0000', query '" + query + "'"},
        {"a scenario of another kind",
         [](kytest::TestWorld& w) {
             // The kind is checked before the duplicates, so this row is refused for its id
             // whatever its number.
             w.Add("Campaign/CScen.dbf",
                   {{"CAMP_ID", "C000CC0002"}, {"SCEN_NO", "30"}, {"SCEN_ID", "G000UU0001"}});
         },
         "Campaign: Invalid scenario 'G000UU0001', query '" + query + "'"},
        {"a race outside the table",
         [](kytest::TestWorld& w) {
             // This fault comes from the field reader while the campaign row itself is read,
             // before any of its scenarios.
             w.Set("Campaign/CCamp.dbf", "CAMP_ID", "C000CC0004", "PLAY_RACE", "99");
         },
         "DB: Error finding lookup '99'. field 'PLAY_RACE', table '" + Folder() + "/CCamp.dbf'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from good tables again, so that a message can come only from this case's change.
        s_world->Reset();
        c.change(*s_world);
        const auto built = Build();
        EXPECT_FALSE(built.first);
        EXPECT_EQ(built.second, c.message);
        // Compares pointers: the very same list object must still be published, not an equal one.
        EXPECT_EQ(GetCampaignList(), before);
    }
    // A name of nine characters does not fit; the field is widened so the table can hold it.
    s_world->Reset();
    // The reader's buffer holds 8 characters and the closing zero. With the field at width 9 the
    // table can carry "NINECHARS" whole, so it is the reader that must refuse it.
    CSampleTable& scen = s_world->Table("Campaign/CScen.dbf");
    scen.fields[size_t(scen.FieldIndex("SMK_WIN"))].width = 9;
    s_world->Set("Campaign/CScen.dbf", {{"CAMP_ID", "C000CC0003"}}, {{"SMK_WIN", "NINECHARS"}});
    const auto built = Build();
    EXPECT_FALSE(built.first);
    // Looks for the field's name alone, enough to show that the fault is traced to the right
    // column.
    EXPECT_NE(built.second.find("SMK_WIN"), std::string::npos) << built.second;
    EXPECT_EQ(GetCampaignList(), before);
}

} // namespace
