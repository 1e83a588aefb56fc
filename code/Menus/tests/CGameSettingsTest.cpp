/*
 * Checks reading, validity and writing of the settings against real files. The fixture holds a
 * temporary folder and makes it the program folder too; its Read helper writes a whole Kelvorn.ini
 * there and loads it, and FileText returns the file as it then stands on disk. The tests cover
 * value rules, folder fallbacks, invalid settings, setters followed by a second load, and the
 * built sample game.
 */
#include "Menus/CGameSettings.h"

#include "KyFile/KyFileUtil.h"
#include "SampleData/SampleDataBuilder.h"
#include "TestSupport/KyTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

class GameSettingsTest : public ::testing::Test {
protected:
    GameSettingsTest() { SetProgramFolder(dir.Path().c_str()); }
    // Clears the program folder, which outlives the fixture, so that no later test inherits this
    // path. The member dir still exists here, as members are destroyed after this body.
    ~GameSettingsTest() override { SetProgramFolder(nullptr); }

    // The settings file holds DefPlayer and the given lines, each under its section.
    std::unique_ptr<CGameSettings> Read(const std::string& kelvorn, const std::string& settings,
                                        const std::string& installation = "") {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // ReadGameSettings opens it. Each call replaces the previous file.
        std::ofstream(dir / "Kelvorn.ini") << "[Kelvorn]\n"
                                           << kelvorn << "[Settings]\nDefPlayer=Anna\n"
                                           << settings << "[Installation]\n"
                                           << installation;
        return ReadGameSettings(dir.Path().c_str());
    }
    std::string FileText() const {
        std::ifstream in(dir / "Kelvorn.ini");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    kytest::TempDir dir;
};

// Numbers out of range go to the nearest bound, and "fast" counts as 0 first, so PlayerSpeed gives
// 1. SecondarySize=40000 and MixAhead=24 lie in range but are not listed sizes. BattleAnim=01 is
// no exact switch value and takes the fallback 1.
TEST_F(GameSettingsTest, ValuesReadByTheirRules) {
    struct Case {
        const char* line;
        CGameSettings::Option option;
        int32_t expected;
    } cases[] = {
        {"ScrollSpeed=250\n", CGameSettings::kScrollSpeed, 100},
        {"PlayerSpeed=0\n", CGameSettings::kPlayerSpeed, 1},
        {"PlayerSpeed=fast\n", CGameSettings::kPlayerSpeed, 1},
        {"OpponentSpeed=2\n", CGameSettings::kOpponentSpeed, 2},
        {"FxVolume=\n", CGameSettings::kFxVolume, 127},
        {"MusicVolume=-4\n", CGameSettings::kMusicVolume, 0},
        {"SecondarySize=40000\n", CGameSettings::kSecondarySize, 32768},
        {"SecondarySize=131072\n", CGameSettings::kSecondarySize, 131072},
        {"MixAhead=24\n", CGameSettings::kMixAhead, 8},
        {"FragmentSize=64\n", CGameSettings::kFragmentSize, 64},
        {"EventPopupDelay=9000\n", CGameSettings::kEventPopupDelay, 3000},
        {"BattleAnim=0\n", CGameSettings::kBattleAnim, 0},
        {"BattleAnim=01\n", CGameSettings::kBattleAnim, 1},
        {"LowEndVideoCard=true\n", CGameSettings::kLowEndVideoCard, 0},
        {"LowEndVideoCard=1\n", CGameSettings::kLowEndVideoCard, 1},
        {"", CGameSettings::kAudioRegions, 2},
        {"", CGameSettings::kAcknoledgements, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto settings = Read("", c.line);
        ASSERT_TRUE(settings->IsValid());
        EXPECT_EQ(settings->GetOption(c.option), c.expected);
    }
    struct KelvornCase {
        const char* line;
        bool intro;
        int32_t bonusBlocks;
    } kelvornCases[] = {
        {"Intro=word\n", true, 0},
        {"Intro=0\n", false, 0},
        {"Intro= 1\nBonusPoolBlocks=40000\n", true, 32768},
        {"BonusPoolBlocks=12\n", true, 12},
    };
    for (const KelvornCase& c : kelvornCases) {
        SCOPED_TRACE(c.line);
        const auto settings = Read(c.line, "");
        EXPECT_EQ(settings->GetIntro(), c.intro);
        EXPECT_EQ(settings->GetBonusPoolBlocks(), c.bonusBlocks);
        // None of the lines names DisplayMode or Random, so they show their fallbacks 0 and 1.
        EXPECT_FALSE(settings->GetDisplayMode());
        EXPECT_TRUE(settings->GetRandom());
        EXPECT_STREQ(settings->GetDefPlayer(), "Anna");
    }
}

// "Installed" matches in upper or lower case, an empty or absent key takes the fallback, and a
// written path stays as it is. CustomMusic, with its empty fallback, gives the program folder with
// its closing slash.
TEST_F(GameSettingsTest, FoldersInstalledOrAsWritten) {
    const std::string program = dir.Path() + "/";
    const auto settings =
        Read("", "", "Interf=INSTALLED\nImgs=\nGlobals=/data/globals\nScenarios=Installed\n");
    ASSERT_TRUE(settings->IsValid());
    EXPECT_EQ(settings->GetInterfFolder(), program + "Interf");
    EXPECT_EQ(settings->GetImgsFolder(), program + "Imgs");
    // Two C strings need EXPECT_STREQ, as EXPECT_EQ would compare their addresses.
    EXPECT_STREQ(settings->GetGlobalsFolder(), "/data/globals");
    EXPECT_EQ(settings->GetScenariosFolder(), program + "Scens");
    EXPECT_EQ(settings->GetSavegameFolder(), program + "SaveGame");
    EXPECT_EQ(settings->GetSoundsPopupFolder(), program + "SoundsP");
    EXPECT_EQ(settings->GetCustomMusicFolder(), program);
    EXPECT_EQ(settings->GetIniPath(), program + "Kelvorn.ini");
}

TEST_F(GameSettingsTest, MissingPlayerNameOrFolderMakesThemInvalid) {
    std::ofstream(dir / "Kelvorn.ini") << "[Settings]\nDefPlayer=\nFxVolume=3\n";
    const auto empty = ReadGameSettings(dir.Path().c_str());
    EXPECT_FALSE(empty->IsValid());
    // Options are read before the name, so the 3 is kept; the folders come after it and stay
    // empty.
    EXPECT_EQ(empty->GetFxVolume(), 3);
    EXPECT_STREQ(empty->GetInterfFolder(), "");

    EXPECT_FALSE(ReadGameSettings((dir / "missing").c_str())->IsValid());
    // Without a folder the program folder's file is read.
    std::ofstream(dir / "Kelvorn.ini") << "[Settings]\nDefPlayer=Bert\n";
    const auto programFolder = ReadGameSettings(nullptr);
    EXPECT_TRUE(programFolder->IsValid());
    EXPECT_STREQ(programFolder->GetDefPlayer(), "Bert");
}

TEST_F(GameSettingsTest, SettersWriteWhatTheyChange) {
    // SoundFx starts at 0 so that the switch SetFxVolume turns on in the file can be told from the
    // stored one, which stays off.
    auto settings = Read("SoundFx=0\n", "BattleSpeed=2\n");
    settings->SetFxVolume(50);
    EXPECT_FALSE(settings->GetSoundFx());
    EXPECT_EQ(settings->GetFxVolume(), 50);
    // This name has 16 characters and is refused; the next has 15 and is accepted.
    settings->SetDefPlayer("ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(settings->GetDefPlayer(), "Anna");
    settings->SetDefPlayer("ABCDEFGHIJKLMNO");
    settings->SetBattleSpeed(5);
    settings->SetScrollSpeed(101);
    settings->SetScrollSpeed(40);
    settings->SetAnimatedIso(true); // unchanged: not written
    settings->SetConfirmEOT(true);  // written even unchanged
    // The exact text also shows what was left alone: BattleSpeed stays 2 and AnimatedIso is
    // absent. Existing keys keep their place, and new ones follow at the end of their section.
    EXPECT_EQ(FileText(),
              "[Kelvorn]\nSoundFx=1\n[Settings]\nDefPlayer=ABCDEFGHIJKLMNO\nBattleSpeed=2\nFxVolume=50\n"
              "ScrollSpeed=40\nConfirmEOT=1\n[Installation]\n");

    // Only a fresh read picks up the switch written by SetFxVolume, so GetSoundFx is now true.
    const auto again = ReadGameSettings(dir.Path().c_str());
    EXPECT_TRUE(again->GetSoundFx());
    EXPECT_EQ(again->GetFxVolume(), 50);
    EXPECT_EQ(again->GetScrollSpeed(), 40);
    EXPECT_EQ(again->GetBattleSpeed(), 2);
    EXPECT_STREQ(again->GetDefPlayer(), "ABCDEFGHIJKLMNO");
}

// The sample game folder's settings start the game windowed, without the intro, with its folders.
TEST_F(GameSettingsTest, SampleGameFolderSettings) {
    std::string error;
    ASSERT_TRUE(BuildSampleGame(SampleDataSourceDir(), dir.Path(), "", error)) << error;
    const auto settings = ReadGameSettings(dir.Path().c_str());
    ASSERT_TRUE(settings->IsValid());
    EXPECT_STREQ(settings->GetDefPlayer(), "Player");
    // This and the intro differ from their fallbacks, 0 and 1, so both values must come from the
    // file.
    EXPECT_TRUE(settings->GetDisplayMode());
    EXPECT_FALSE(settings->GetIntro());
    EXPECT_EQ(settings->GetInterfFolder(), dir / "Interf");
    EXPECT_EQ(settings->GetGlobalsFolder(), dir / "Globals");
    EXPECT_EQ(settings->GetScenariosFolder(), dir / "Scens");
}

} // namespace
