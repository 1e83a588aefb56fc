// What the server asks of the campaign being played: for a shipped campaign of the sample tables and
// for the sample package at a quest index, whether starting leaders are given, at which level,
// whether the scenario ends the campaign, and what comes next.
#include "Campaign/CCampaignList.h"
#include "SampleData/SampleCampaign/SampleCampaign.h"
#include "Server/ServerCampaignPlay.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kytest::Id;

class ServerCampaignPlayTest : public kytest::WorldSuite {
protected:
    static void SetUpTestSuite() {
        WorldSuite::SetUpTestSuite();
        if (!WorldLoaded()) return;
        std::string error;
        const std::string folder = s_world->GameDir() + "/Campaign";
        const auto built = BuildCampaignList(folder.c_str(), s_world->Env());
        if (!built.first) s_loadError = "the campaign list: " + built.second;
        if (!WriteSampleCampaign(s_world->GameDir(), error)) s_loadError = "the sample campaign: " + error;
    }
    static std::string Package() { return SampleCampaignPath(s_world->GameDir()); }
};

TEST_F(ServerCampaignPlayTest, AShippedCampaignGoesOnInItsOrder) {
    const CNorvastID first = Id("S001SC0000"), second = Id("S002SC0000");
    ServerCampaignPlay human(Id("C000CC0002"), nullptr, true);
    ASSERT_TRUE(human.Valid());
    EXPECT_TRUE(human.UsesRandomSetting());
    EXPECT_TRUE(human.GivesStartingLeaders(first));
    EXPECT_FALSE(human.GivesStartingLeaders(second));
    EXPECT_FALSE(human.IsLastOfCampaign(first));
    EXPECT_TRUE(human.IsLastOfCampaign(second));
    EXPECT_EQ(human.NextScenario(Id("C000CC0002"), first), second);
    EXPECT_TRUE(human.NextScenario(Id("C000CC0002"), second).IsEmpty());
    EXPECT_TRUE(human.NextScenario(Id("C000CC0002"), Id("S009SC0000")).IsEmpty());
    EXPECT_EQ(human.StartingLeaderLevel(3), 3);
    EXPECT_TRUE(human.GetPackagePath().empty());
    EXPECT_FALSE(human.HasNextQuest());

    // Skirmish scenarios have no next one and are never a campaign's last.
    ServerCampaignPlay skirmish(Id("C000CC0001"), nullptr, false);
    EXPECT_TRUE(skirmish.GivesStartingLeaders(second));
    EXPECT_FALSE(skirmish.IsLastOfCampaign(first));
    EXPECT_TRUE(skirmish.NextScenario(Id("C000CC0001"), first).IsEmpty());
    EXPECT_FALSE(ServerCampaignPlay(Id("C000CC0009"), nullptr, false).Valid());
}

TEST_F(ServerCampaignPlayTest, APackageGoesOnQuestByQuest) {
    struct Case {
        int32_t index;
        bool valid, leaders, last, next;
    };
    const Case cases[] = {
        {0, true, true, false, true},   {2, true, false, false, true},   {4, true, false, true, false},
        {5, false, false, true, false}, {-1, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ServerCampaignPlay play(Package(), c.index, false);
        EXPECT_EQ(play.Valid(), c.valid);
        EXPECT_EQ(play.GetQuestCount(), 5);
        EXPECT_EQ(play.GivesStartingLeaders(SampleQuestId(0)), c.leaders);
        EXPECT_EQ(play.IsLastOfCampaign(SampleQuestId(0)), c.last);
        EXPECT_EQ(play.HasNextQuest(), c.next);
        // The package's level, whatever the scenario suggests.
        EXPECT_EQ(play.StartingLeaderLevel(1), 3);
        EXPECT_TRUE(play.NextScenario(Id("C000CC0001"), SampleQuestId(0)).IsEmpty());
    }
    EXPECT_FALSE(ServerCampaignPlay(s_world->GameDir() + "/Campaign/None.csg", 0, false).Valid());
}

} // namespace
