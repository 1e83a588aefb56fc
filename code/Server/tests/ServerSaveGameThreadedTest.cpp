// Saving and loading running games on a loop-back session: a game saved at turn 5 holds a block a
// plain struct reader reads, reloads and saves the same bytes again, and draws on as the saved game
// would (not so with "Random" on); broken saves fail with the running game as it was; only the file
// name of a save's name is used, and only the host of a network game saves.
#include "KyBase/KyRandom.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "Server/CScriptedTurnGame.h"
#include "ScenLib/CNorPlayer.h"
#include "Server/ServerPlayerEntry.h"
#include "ServerTestKit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using ServerSaveGame = ServerWorldSuite;

std::vector<uint8_t> SaveFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void WriteSaveBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A little-endian int of a save file's summary block.
int32_t SaveBlockInt(const std::vector<uint8_t>& file, int32_t offset) {
    const size_t at = size_t(kScenarioFileHeaderSize - SaveSummary::kSize + offset);
    return int32_t(uint32_t(file.at(at)) | uint32_t(file.at(at + 1)) << 8 | uint32_t(file.at(at + 2)) << 16 |
                   uint32_t(file.at(at + 3)) << 24);
}

// What a save answer said.
struct SavedAnswer {
    bool succeeded = false;
    std::string path;
    uint8_t requestFlag = 0;
};

// The save answers the client received since `mark`.
std::vector<SavedAnswer> SavedAnswers(const CScriptedClient& client, size_t mark) {
    std::vector<SavedAnswer> answers;
    const auto& received = client.GetReceived();
    for (size_t i = mark; i < received.size(); ++i) {
        if (received[i].className != CCmdGameSavedMsg::kWireName) continue;
        CCmdGameSavedMsg answer;
        CStreamBits stream(received[i].frame.data(), int32_t(received[i].frame.size()), false);
        if (StreamNetMsg(answer, stream))
            answers.push_back({answer.succeeded, answer.path, answer.requestFlag});
    }
    return answers;
}

// Asks for a save and waits for its answer; none when it did not come.
std::optional<SavedAnswer> ServerSaveAs(CScriptedClient& client, const std::string& name, uint8_t flag) {
    CSaveGameMsg save;
    save.saveName = name;
    save.flag = flag;
    const size_t mark = client.GetReceived().size();
    if (!client.Send(save) || !client.PumpUntilClass("CCmdGameSavedMsg", mark)) return std::nullopt;
    const std::vector<SavedAnswer> answers = SavedAnswers(client, mark);
    if (answers.size() != 1) return std::nullopt;
    return answers.front();
}

// The host alone on the human seat starts the game.
bool ServerSaveStartAlone(ServerRig& rig, CScriptedClient& host) {
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    return rig.Join(host, "Ayla") && host.Send(human) && host.Send(start) &&
           host.PumpUntilClass("CStartScenarioMsg");
}

CNorServerBuilderFull* ServerSavedGameBuilder(const std::string& gameDir, const std::string& path) {
    CNorServerBuilderFull::Options options = ServerTestOptions(gameDir, true, false);
    options.newGame = false;
    return new CNorServerBuilderFull(path.c_str(), options);
}

std::vector<uint32_t> ServerDraws() {
    std::vector<uint32_t> draws;
    for (int i = 0; i < 32; ++i)
        draws.push_back(RandomUniform(60000));
    return draws;
}

TEST_F(ServerSaveGame, TurnFiveSaveReadsReloadsAndDrawsOnAlike) {
    const std::string folder = GameDir() + "/SaveGame";
    const std::string path = folder + "/MySave.sg";
    std::filesystem::remove(path);
    {
        ServerRig rig;
        ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
        CScriptedClient host;
        ASSERT_TRUE(ServerSaveStartAlone(rig, host));
        CScriptedTurnGame game(host);
        ASSERT_TRUE(game.Play(
            5, [&] { return host.GetCopy() && ObjectRecordSet(*host.GetCopy()) == rig.ModelRecords(); },
            [](const CScriptedTurnGame::Turn&) {}))
            << game.GetError();
        rig.WithLogic([](CNorServerLogic&) { RandomUniform(1000); });
        const std::optional<SavedAnswer> saved = ServerSaveAs(host, "C:\\Games\\MySave.dat", 7);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->succeeded);
        EXPECT_EQ(saved->path, path);
        EXPECT_EQ(saved->requestFlag, 7);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // The block as a plain reader sees it: every field the server fills is set.
    const std::string command = "python3 \"" KY_SERVER_TEST_DIR "/ReadSaveBlock.py\" \"" + path + "\"";
    FILE* reader = popen(command.c_str(), "r");
    ASSERT_NE(reader, nullptr);
    std::string lines;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, reader))
        lines += buffer;
    EXPECT_EQ(pclose(reader), 0) << lines;
    EXPECT_NE(lines.find("\nturn 5\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\nplayer 0 Ayla "), std::string::npos) << lines;
    EXPECT_EQ(lines.find("\nplayer 1 "), std::string::npos) << "a network game saves one record\n" << lines;

    // The game goes on from here; the loaded one with "Random" off draws the same, with it on not.
    const std::vector<uint32_t> original = ServerDraws();
    {
        CNorServerLogic logic(nullptr, true, false, 3);
        logic.SetGameFolder(GameDir());
        ASSERT_TRUE(logic.LoadGame(path.c_str(), CNorvastID(), false, false));
        EXPECT_EQ(ServerDraws(), original);
        ASSERT_TRUE(logic.LoadGame(path.c_str(), CNorvastID(), false, true));
        EXPECT_NE(ServerDraws(), original);
    }

    // Reloaded and saved again at once, three times over: every save gives the first one's bytes (a
    // load keeps the saved order of the objects).
    std::vector<std::vector<uint8_t>> saves{SaveFileBytes(path)};
    std::string last = path;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("reload " + std::to_string(round));
        const std::string again = folder + "/Again" + std::to_string(round) + ".sg";
        ServerRig rig;
        ASSERT_TRUE(rig.Start(ServerSavedGameBuilder(GameDir(), last)));
        CScriptedClient host;
        ASSERT_TRUE(ServerSaveStartAlone(rig, host));
        const std::optional<SavedAnswer> saved = ServerSaveAs(host, again, 0);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->succeeded);
        EXPECT_EQ(saved->path, again);
        saves.push_back(SaveFileBytes(again));
        last = again;
    }
    const size_t fixedPart =
        size_t(kScenarioFileHeaderSize) + size_t(SaveBlockInt(saves[0], SaveSummary::kServerDataLength));
    for (size_t i = 1; i < saves.size(); ++i) {
        ASSERT_EQ(saves[i].size(), saves[0].size()) << "save " << i;
        EXPECT_TRUE(std::equal(saves[0].begin(), saves[0].begin() + fixedPart, saves[i].begin()))
            << "save " << i;
    }
    for (size_t i = 1; i < saves.size(); ++i)
        EXPECT_TRUE(saves[i] == saves[0]) << "save " << i << " differs from the first";
}

// Broken saves of a running game: each load fails and the game (objects, seats, generator) stays.
TEST_F(ServerSaveGame, BrokenSavesFailWithTheRunningGameUntouched) {
    const std::string folder = GameDir() + "/SaveGame";
    const std::string good = folder + "/Good.sg";
    {
        ServerRig rig;
        ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
        CScriptedClient host;
        ASSERT_TRUE(ServerSaveStartAlone(rig, host));
        const std::optional<SavedAnswer> saved = ServerSaveAs(host, "Good", 0);
        ASSERT_TRUE(saved && saved->succeeded);
    }
    const std::vector<uint8_t> bytes = SaveFileBytes(good);
    ASSERT_GT(bytes.size(), size_t(kScenarioFileHeaderSize));
    const int32_t aiLength = SaveBlockInt(bytes, SaveSummary::kServerDataLength);
    ASSERT_GT(aiLength, 8);
    const auto setInt = [](std::vector<uint8_t>& b, int32_t offset, int32_t value) {
        for (int i = 0; i < 4; ++i)
            b[size_t(42 + offset + i)] = uint8_t(uint32_t(value) >> (8 * i));
    };

    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
    } cases[] = {
        {"14 races", [&](std::vector<uint8_t>& b) { setInt(b, SaveSummary::kRaceCount, 14); }},
        {"a name without its zero",
         [&](std::vector<uint8_t>& b) {
             std::fill_n(b.begin() + 42 + SaveSummary::kName, SaveSummary::kNameSize, uint8_t('n'));
         }},
        {"a player's name without its zero",
         [&](std::vector<uint8_t>& b) {
             std::fill_n(b.begin() + 42 + SaveSummary::kPlayers + SaveSummary::kPlayerName,
                         SaveSummary::kPlayerNameSize, uint8_t('p'));
         }},
        // The state keeps its first 8 bytes, whose counts ask for more.
        {"a computer players' state cut short",
         [&](std::vector<uint8_t>& b) {
             setInt(b, SaveSummary::kServerDataLength, 8);
             b.erase(b.begin() + kScenarioFileHeaderSize + 8, b.begin() + kScenarioFileHeaderSize + aiLength);
         }},
        {"objects cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 40); }},
    };

    CNorServerLogic logic(nullptr, true, false, 3);
    logic.SetGameFolder(GameDir());
    ASSERT_TRUE(logic.LoadGame(good.c_str(), CNorvastID(), false, false));
    const std::vector<std::string> records = ObjectRecordSet(*logic.GetObjectMap());
    const auto seats = [&] {
        std::vector<CNorvastID> players;
        for (const ServerPlayerEntry& entry : logic.GetPlayerTable())
            players.push_back(entry.player);
        return players;
    };
    const std::vector<CNorvastID> table = seats();
    const int16_t offset = logic.GetLoadedHeader()->GetPlayerPosition();
    const std::string bad = folder + "/Bad.sg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> changed = bytes;
        c.change(changed);
        WriteSaveBytes(bad, changed);
        uint32_t index = 0, words[kR250Words];
        GetRandomState(&index, words);
        EXPECT_FALSE(logic.LoadGame(bad.c_str(), CNorvastID(), false, false));
        uint32_t indexAfter = 0, wordsAfter[kR250Words];
        GetRandomState(&indexAfter, wordsAfter);
        EXPECT_EQ(indexAfter, index);
        EXPECT_TRUE(std::equal(words, words + kR250Words, wordsAfter));
        ASSERT_NE(logic.GetObjectMap(), nullptr);
        EXPECT_EQ(ObjectRecordSet(*logic.GetObjectMap()), records);
        EXPECT_EQ(seats(), table);
        ASSERT_NE(logic.GetLoadedHeader(), nullptr);
        EXPECT_EQ(logic.GetLoadedHeader()->GetPlayerPosition(), offset);
    }
}

// Only the host of a network game saves; whatever the name, the save stays in the save folder.
TEST_F(ServerSaveGame, OnlyTheHostSavesAndOnlyIntoTheSaveFolder) {
    const std::string folder = GameDir() + "/SaveGame";
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));

    CSaveGameMsg byGuest;
    byGuest.saveName = "ByGuest";
    const size_t hostMark = host.GetReceived().size();
    const size_t guestMark = guest.GetReceived().size();
    ASSERT_TRUE(guest.Send(byGuest));
    // Everything sent before has been answered once both clients' flushes come back.
    ServerFlush(guest, guest.GetReceived().size());
    ServerFlush(host, host.GetReceived().size());
    EXPECT_TRUE(SavedAnswers(guest, guestMark).empty());
    EXPECT_TRUE(SavedAnswers(host, hostMark).empty());
    EXPECT_FALSE(std::filesystem::exists(folder + "/ByGuest.sg"));

    const struct {
        const char* name;
        const char* file;
    } names[] = {{"../../Escape", "Escape.sg"}, {"..\\..\\Back.sg", "Back.sg"}, {"/tmp/Abs.dat", "Abs.sg"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        const std::optional<SavedAnswer> saved = ServerSaveAs(host, n.name, 1);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->succeeded);
        EXPECT_EQ(saved->path, folder + "/" + n.file);
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + n.file));
    }
    EXPECT_FALSE(std::filesystem::exists(GameDir() + "/../Escape.sg"));
    EXPECT_FALSE(std::filesystem::exists(GameDir() + "/Escape.sg"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/Abs.sg"));

    // No file name: the host hears of the failure and nothing is written.
    const std::optional<SavedAnswer> none = ServerSaveAs(host, "dir/", 2);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->succeeded);
    EXPECT_EQ(none->requestFlag, 2);
}

// In a hot-seat game any player saves; the requester's record comes first, then the other humans
// in game, and the records left over stay empty.
TEST_F(ServerSaveGame, HotSeatSavesHoldEveryHumanRequesterFirst) {
    const std::string folder = GameDir() + "/SaveGame";
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, true)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    CNorvastID hostPlayer, guestPlayer;
    rig.WithLogic([&](CNorServerLogic& logic) {
        hostPlayer = logic.FindEntryByNetId(host.GetId())->player;
        guestPlayer = logic.FindEntryByNetId(guest.GetId())->player;
    });
    const std::optional<SavedAnswer> saved = ServerSaveAs(guest, "HotSeat", 4);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->succeeded);
    EXPECT_EQ(saved->requestFlag, 4);

    SaveSummary block;
    ASSERT_TRUE(ReadScenarioFileHeader((folder + "/HotSeat.sg").c_str(), nullptr, &block, nullptr, nullptr));
    std::vector<std::string> names;
    rig.WithLogic([&](CNorServerLogic& logic) {
        for (const CNorvastID& player : {guestPlayer, hostPlayer})
            names.push_back(GetPlayer(logic.GetObjectMap(), player)->GetName().c_str());
    });
    SaveSummaryPlayer record;
    ASSERT_TRUE(block.GetPlayer(0, record));
    EXPECT_EQ(std::string(record.name.c_str()), names[0]);
    ASSERT_TRUE(block.GetPlayer(1, record));
    EXPECT_EQ(std::string(record.name.c_str()), names[1]);
    EXPECT_FALSE(block.GetPlayer(2, record));
    EXPECT_FALSE(block.GetPlayer(3, record));
}

// A save that cannot be written answers false and leaves no file behind: a save folder that is a
// file, and a campaign save (packed by the campaign code, refused here) whose temporary "K2_" save
// is removed after the game was written into it.
TEST_F(ServerSaveGame, FailedWritesLeaveNoFileBehind) {
    const std::string blocked = GameDir() + "/NotAFolder";
    { std::ofstream create(blocked, std::ios::trunc); }
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    ASSERT_TRUE(ServerSaveStartAlone(rig, host));
    rig.WithLogic([&](CNorServerLogic& logic) { logic.SetSaveFolder(blocked); });
    const std::optional<SavedAnswer> saved = ServerSaveAs(host, "Blocked", 5);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->succeeded);
    EXPECT_EQ(saved->path, blocked + "/Blocked.sg");
    EXPECT_EQ(saved->requestFlag, 5);

    const std::string folder = GameDir() + "/CampaignSaves";
    std::filesystem::create_directories(folder);
    rig.WithLogic([&](CNorServerLogic& logic) { logic.SetSaveFolder(folder); });
    CSaveGameMsg campaign;
    campaign.saveName = "Quest";
    campaign.campaignPath = "Campaign/None.cpn";
    campaign.campaignValue = 2;
    const size_t mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(campaign));
    ASSERT_TRUE(host.PumpUntilClass("CCmdGameSavedMsg", mark));
    const std::vector<SavedAnswer> answers = SavedAnswers(host, mark);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].succeeded);
    EXPECT_EQ(answers[0].path, folder + "/Quest.csg");
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a file is left in the save folder";
}

} // namespace
