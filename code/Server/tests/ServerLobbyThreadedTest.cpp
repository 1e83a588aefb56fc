// The lobby over the loop-back transport: a server thread started from the scenario tables or the
// sample file, and scripted clients that join, choose races and start, each step waiting for the
// messages it causes.
#include "Interface/InterfText.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/NetChat.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/SaveSummary.h"
#include "Rules/CityRules.h"
#include "ServerTestKit.h"

#include <algorithm>
#include <thread>

namespace {

using ServerLobby = ServerWorldSuite;

// The messages of a lobby request as the client receives them, without the refreshes of a start.
std::vector<std::string> LobbyWithoutRefreshes(const std::vector<std::string>& classes) {
    std::vector<std::string> out;
    for (const std::string& name : classes)
        if (name != "CRefreshInfo") out.push_back(name);
    return out;
}

// The command messages among the classes, and the classes without them.
std::vector<std::string> LobbyCommandsOnly(const std::vector<std::string>& classes) {
    std::vector<std::string> out;
    for (const std::string& name : classes)
        if (name.rfind("CCmd", 0) == 0) out.push_back(name);
    return out;
}

std::vector<std::string> LobbyWithoutCommands(const std::vector<std::string>& classes) {
    std::vector<std::string> out;
    for (const std::string& name : classes)
        if (name.rfind("CCmd", 0) != 0) out.push_back(name);
    return out;
}

// Both loads give the same lobby: the first joiner hosts, races are given once, the start waits for
// the host, and the start's messages come in order with the scenario that the client's copy then
// holds object by object.
class ServerLobbySource : public ServerLobby, public ::testing::WithParamInterface<bool> {};

TEST_P(ServerLobbySource, TwoClientsChooseRacesAndStart) {
    ServerRig rig;
    CNorServerBuilderFull* builder =
        GetParam() ? new CNorServerBuilderFull(SampleFile().c_str(), ServerTestOptions(GameDir()))
                   : ServerTablesBuilder(GameDir());
    ASSERT_TRUE(rig.Start(builder));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    ASSERT_TRUE(rig.Join(guest, "Bram"));
    // The first joiner hosts, whatever he chooses later.
    EXPECT_EQ(rig.HostNetId(), host.GetId());

    CMenusReqInfoMsg info;
    ASSERT_TRUE(host.Send(info));
    ASSERT_TRUE(host.PumpUntilClass("CMenusAnsInfoMsg"));

    // A race request: the connection, the player list, then the answer; the other lobby player is
    // told of the free races.
    size_t mark = host.GetReceived().size();
    size_t guestMark = guest.GetReceived().size();
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(host.PumpUntilClass("CMenusAnsRaceMsg", mark));
    EXPECT_EQ(host.ClassesSince(mark),
              (std::vector<std::string>{"CConnectMsg", "CPlayerListMsg", "CMenusAnsRaceMsg"}));
    ASSERT_TRUE(guest.PumpUntilClass("CPlayerListMsg", guestMark));

    // The guest cannot start before the host; asking for the host's race leaves him without a seat.
    guestMark = guest.GetReceived().size();
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(guest.Send(start));
    ASSERT_TRUE(guest.Send(human));
    ASSERT_TRUE(guest.PumpUntilClass("CMenusAnsRaceMsg", guestMark));
    {
        CMenusAnsRaceMsg answer;
        CStreamBits stream(guest.GetReceived().back().frame.data(),
                           int32_t(guest.GetReceived().back().frame.size()), false);
        ASSERT_TRUE(StreamNetMsg(answer, stream));
        EXPECT_FALSE(answer.given);
    }
    EXPECT_EQ(LobbyWithoutRefreshes(guest.ClassesSince(guestMark)),
              (std::vector<std::string>{"CConnectMsg", "CPlayerListMsg", "CMenusAnsRaceMsg"}));
    CMenusReqRaceMsg heretic = ServerRaceRequest(LRaceCategory::L_HERETIC);
    guestMark = guest.GetReceived().size();
    ASSERT_TRUE(guest.Send(heretic));
    ASSERT_TRUE(guest.PumpUntilClass("CMenusAnsRaceMsg", guestMark));

    // Start cash above the limit is stored as the limit. The host hears of each of the guest's race
    // requests and of his own change.
    CMenusStartCashMsg cash;
    cash.gold = 2500;
    cash.mana = 0;
    ASSERT_TRUE(host.Send(cash));
    ASSERT_TRUE(host.Pump([&] {
        const std::vector<std::string> since = host.ClassesSince(mark);
        return std::count(since.begin(), since.end(), "CMenusAnsInfoMsg") == 3;
    }));
    int32_t gold = -1;
    CCurrency before;
    CCurrency income;
    rig.WithLogic([&](CNorServerLogic& logic) {
        gold = logic.GetStartGold();
        const CNorvastID player = logic.FindEntryByNetId(host.GetId())->player;
        before = GetPlayer(logic.GetObjectMap(), player)->GetBank();
        income = GetPlayerIncome(logic.GetObjectMap(), player);
    });
    EXPECT_EQ(gold, 2000);

    mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CJoinGameMsg", mark));
    ASSERT_TRUE(host.PumpUntilClass("CPlayerListMsg", host.GetReceived().size() - 1));
    std::vector<std::string> classes = LobbyWithoutRefreshes(host.ClassesSince(mark));
    // The first game turn's commands come between the scenario and its start.
    const std::vector<std::string> turnCommands = LobbyCommandsOnly(classes);
    EXPECT_EQ(LobbyWithoutCommands(classes),
              (std::vector<std::string>{"CPlayerListMsg", "CNewScenarioMsg", "CStartScenarioMsg",
                                        "CJoinGameMsg", "CPlayerListMsg"}));
    ASSERT_FALSE(turnCommands.empty());
    EXPECT_EQ(turnCommands.front(), "CCmdBeginTurnMsg");
    EXPECT_NE(std::find(turnCommands.begin(), turnCommands.end(), "CCmdTurnInfoMsg"), turnCommands.end());
    EXPECT_EQ(std::find(classes.begin(), classes.end(), "CCmdBeginTurnMsg") - classes.begin(), 2);
    CCurrency after;
    int32_t index = -2;
    rig.WithLogic([&](CNorServerLogic& logic) {
        after = GetPlayer(logic.GetObjectMap(), logic.FindEntryByNetId(host.GetId())->player)->GetBank();
        index = logic.CurrentPlayerIndex();
        // What the first turn would send first.
        logic.SendRefresh();
    });
    // The first turn's income, then the start cash.
    EXPECT_EQ(after.Get(CCurrency::kGold),
              std::min(9999, before.Get(CCurrency::kGold) + income.Get(CCurrency::kGold) + 2000));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(host.PumpUntilClass("CRefreshInfo", host.GetReceived().size()));
    ASSERT_NE(host.GetCopy(), nullptr);
    EXPECT_EQ(ObjectRecordSet(*host.GetCopy()), rig.ModelRecords());

    // The guest may start now that the host is in; he receives the whole scenario too.
    guestMark = guest.GetReceived().size();
    ASSERT_TRUE(guest.Send(start));
    ASSERT_TRUE(guest.PumpUntilClass("CJoinGameMsg", guestMark));
    ASSERT_NE(guest.GetCopy(), nullptr);
    rig.WithLogic([&](CNorServerLogic& logic) { logic.SendRefresh(); });
    ASSERT_TRUE(guest.PumpUntilClass("CRefreshInfo", guest.GetReceived().size()));
    ASSERT_TRUE(host.PumpUntilClass("CRefreshInfo", host.GetReceived().size()));
    const std::vector<std::string> model = rig.ModelRecords();
    EXPECT_EQ(ObjectRecordSet(*guest.GetCopy()), model);
    EXPECT_EQ(ObjectRecordSet(*host.GetCopy()), model);
}

INSTANTIATE_TEST_SUITE_P(TablesAndFile, ServerLobbySource, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SampleFile" : "ScenarioTables";
                         });

// A seat move: the seat left is free again with the scenario player's own name, the new one takes
// the player's name, face and lord; the session name counts only for the first seat.
TEST_F(ServerLobby, ASeatMoveTakesThePlayersChoicesAlong) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir())));
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(host.PumpUntilClass("CMenusAnsRaceMsg"));
    std::string seated;
    rig.WithLogic([&](CNorServerLogic& logic) { seated = logic.FindEntryByNetId(host.GetId())->name; });
    EXPECT_EQ(seated, "Ayla");
    CMenusReqLordMsg lord(LLordCategory::L_MAGE, 3, "Ayla the Wise");
    ASSERT_TRUE(host.Send(lord));
    ServerFlush(host, host.GetReceived().size());
    CMenusReqRaceMsg heretic = ServerRaceRequest(LRaceCategory::L_HERETIC);
    const size_t mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(heretic));
    ASSERT_TRUE(host.PumpUntilClass("CMenusAnsRaceMsg", mark));
    // A seat move announces no new connection.
    EXPECT_EQ(host.ClassesSince(mark), (std::vector<std::string>{"CPlayerListMsg", "CMenusAnsRaceMsg"}));
    rig.WithLogic([&](CNorServerLogic& logic) {
        const ServerPlayerEntry* moved = logic.FindEntryByNetId(host.GetId());
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(moved->race == LRaceCategory::L_HERETIC);
        EXPECT_EQ(moved->name, "Ayla the Wise");
        EXPECT_EQ(moved->face, 3);
        EXPECT_TRUE(moved->lord == LLordCategory::L_MAGE);
        const ServerPlayerEntry* left = logic.FindEntryByRace(LRaceCategory::L_HUMAN);
        const CNorPlayer* player = GetPlayer(logic.GetObjectMap(), left->player);
        EXPECT_TRUE(left->IsFree());
        EXPECT_EQ(left->name, player->GetName().c_str());
        EXPECT_EQ(left->face, player->GetFace());
    });
}

// The interface texts are there while a server runs, and released once the last one has ended.
TEST_F(ServerLobby, TheInterfaceTextsLiveWithTheServers) {
    const CNorvastID line("X005TA0930");
    {
        ServerRig first;
        ASSERT_TRUE(first.Start(ServerTablesBuilder(GameDir())));
        {
            ServerRig second;
            ASSERT_TRUE(second.Start(ServerTablesBuilder(GameDir())));
        }
        EXPECT_STREQ(InterfText(line), "The server refused that while a player still has to answer.");
    }
    EXPECT_STREQ(InterfText(line), "");
}

// A kick-out while an interaction is open removes nobody and sends the host the system chat line, its
// text from the interface table of the game folder the server started in.
TEST_F(ServerLobby, AKickOutWaitsForTheOpenInteraction) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    rig.WithLogic([](CNorServerLogic& logic) {
        CCmdOpenBagMsg open;
        logic.SendCommand(open, false);
    });
    ServerFlush(guest, guest.GetReceived().size());
    CReqKickOutPlayerMsg kick(int32_t(guest.GetId()));
    size_t mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(kick));
    std::vector<std::string> classes = ServerFlush(host, mark);
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(classes.back(), "CNorChatMsg");
    {
        CNorChatMsg line;
        const auto& frame = host.GetReceived()[host.GetReceived().size() - 2].frame;
        CStreamBits stream(frame.data(), int32_t(frame.size()), false);
        ASSERT_TRUE(StreamNetMsg(line, stream));
        EXPECT_EQ(line.text, "The server refused that while a player still has to answer.");
    }
    EXPECT_FALSE(guest.IsDropped());
    // Once it is closed the kick-out goes to the session, which the loop-back transport refuses
    // (it removes nobody): the host gets the player list alone.
    rig.WithLogic([](CNorServerLogic& logic) {
        CCmdCloseBagMsg close;
        logic.SendCommand(close, false);
    });
    ServerFlush(host, host.GetReceived().size());
    mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(kick));
    EXPECT_EQ(ServerFlush(host, mark), (std::vector<std::string>{"CPlayerListMsg"}));
}

// The host client's batches of queued commands: nothing with the setting off; with it on, a batch
// starts once and ends when the client is ready.
TEST_F(ServerLobby, QueuedCommandBatchesFollowTheHostsSetting) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    std::vector<bool> begun;
    size_t mark = host.GetReceived().size();
    rig.WithLogic([&](CNorServerLogic& logic) {
        begun.push_back(logic.BeginQueue(true));
        logic.SetQueueCommands(true);
        begun.push_back(logic.BeginQueue(true));
        begun.push_back(logic.BeginQueue(false));
        logic.EndQueue();
    });
    EXPECT_EQ(begun, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(ServerFlush(host, mark), (std::vector<std::string>{"CCmdQueueCommandsMsg"}));
    // The client is ready: the turn start the batch held back runs, then the pending end goes out.
    CStartQueueCommandsMsg ready;
    mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(ready));
    const std::vector<std::string> afterReady = LobbyWithoutRefreshes(ServerFlush(host, mark));
    ASSERT_FALSE(afterReady.empty());
    EXPECT_EQ(afterReady.back(), "CEndQueueCommandsMsg");
    EXPECT_NE(std::find(afterReady.begin(), afterReady.end(), "CCmdTurnInfoMsg"), afterReady.end());
}

// The events stand by their order, then by their identifier.
TEST_F(ServerLobby, EventsAreSortedByOrderThenIdentifier) {
    std::unique_ptr<CNorvastScenarioMap> map = s_world->SampleScenario();
    ASSERT_NE(map, nullptr);
    std::vector<CNorvastID> ids;
    for (int32_t order : {5, 2, 5}) {
        auto* event = new CNorEvent(map->CreateId(kIdTypeEvent));
        event->SetOrder(order);
        ids.push_back(event->GetId());
        ASSERT_TRUE(map->InsertObject(event));
    }
    const std::string path = GameDir() + "/Exports/Events.sg";
    std::string error;
    ASSERT_TRUE(WriteScenarioFile(*map, path, error)) << error;
    ServerRig rig;
    ASSERT_TRUE(rig.Start(new CNorServerBuilderFull(path.c_str(), ServerTestOptions(GameDir()))));
    std::vector<std::pair<int32_t, uint32_t>> keys;
    std::vector<CNorvastID> ours;
    rig.WithLogic([&](CNorServerLogic& logic) {
        for (const CNorvastID& id : logic.GetEvents()) {
            const auto* event = dynamic_cast<const CNorEvent*>(logic.GetObjectMap()->FindObject(id));
            keys.emplace_back(event ? event->GetOrder() : -1, id.GetRaw());
            if (std::find(ids.begin(), ids.end(), id) != ids.end()) ours.push_back(id);
        }
    });
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(ours, (std::vector<CNorvastID>{ids[1], ids[0], ids[2]}));
}

// The actions get the events the map still holds; a list handed out earlier stays as it was while a
// run may still walk it.
TEST_F(ServerLobby, TheActionsEventListsFollowTheMap) {
    std::unique_ptr<CNorvastScenarioMap> map = s_world->SampleScenario();
    ASSERT_NE(map, nullptr);
    for (int32_t order : {1, 2}) {
        auto* event = new CNorEvent(map->CreateId(kIdTypeEvent));
        event->SetOrder(order);
        ASSERT_TRUE(map->InsertObject(event));
    }
    const std::string path = GameDir() + "/Exports/ActionEvents.sg";
    std::string error;
    ASSERT_TRUE(WriteScenarioFile(*map, path, error)) << error;
    ServerRig rig;
    ASSERT_TRUE(rig.Start(new CNorServerBuilderFull(path.c_str(), ServerTestOptions(GameDir()))));
    rig.WithLogic([&](CNorServerLogic& logic) {
        const ServerEventList& before = logic.GetActionEvents();
        const std::vector<CNorEvent*> held = before;
        ASSERT_GE(held.size(), 2u);
        EXPECT_EQ(&logic.GetActionEvents(), &before);
        ASSERT_TRUE(logic.GetObjectMap()->EraseObject(held.front()->GetId()));
        const ServerEventList& after = logic.GetActionEvents();
        EXPECT_EQ(after, std::vector<CNorEvent*>(held.begin() + 1, held.end()));
        EXPECT_EQ(before, held);
    });
}

// A saved game whose header records the heretic as its human player and the turn offset 1: the
// heretic's seat comes first, and the host's start rotates the others by the offset.
TEST_F(ServerLobby, ALoadedGameOrdersTheSeatsByItsHeader) {
    std::unique_ptr<CNorvastScenarioMap> map = s_world->SampleScenario();
    ASSERT_NE(map, nullptr);
    const CNorPlayer* heretic = FindPlayerByRace(LRaceCategory::L_HERETIC, map.get());
    ASSERT_NE(heretic, nullptr);
    const std::string path = GameDir() + "/Exports/Saved.sg";
    std::string error;
    KyVector<CNorvastID> players;
    players.push_back(heretic->GetId());
    ASSERT_TRUE(ServerWriteSavedGame(*map, path, players, 1, error)) << error;
    CNorServerBuilderFull::Options options = ServerTestOptions(GameDir());
    options.newGame = false;
    ServerRig rig;
    ASSERT_TRUE(rig.Start(new CNorServerBuilderFull(path.c_str(), options)));
    EXPECT_EQ(rig.SeatRaces(), (std::vector<LRaceCategory>{LRaceCategory::L_HERETIC, LRaceCategory::L_HUMAN,
                                                           LRaceCategory::L_NEUTRAL}));
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg race = ServerRaceRequest(LRaceCategory::L_HERETIC);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(race));
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CJoinGameMsg"));
    EXPECT_EQ(rig.SeatRaces(), (std::vector<LRaceCategory>{LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL,
                                                           LRaceCategory::L_HUMAN}));
}

// The four playable races, saved with a header recording the undead, then the human player, and
// the turn offset 2: those two seats come first, the others follow in the scenario's order; the
// human host's start puts him in front and the others in the race order (heretic before dwarf, the
// neutral race last) rotated by 2. A scenario of which the header records one race alone: that
// race leads the same way.
TEST_F(ServerLobby, TheTurnOrderOfTheFourPlayableRaces) {
    using R = LRaceCategory;
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map = ServerFourRaceScenario(error);
    ASSERT_NE(map, nullptr) << error;
    const CNorPlayer* human = FindPlayerByRace(R::L_HUMAN, map.get());
    const CNorPlayer* undead = FindPlayerByRace(R::L_UNDEAD, map.get());
    const CNorPlayer* dwarf = FindPlayerByRace(R::L_DWARF, map.get());
    ASSERT_TRUE(human && undead && dwarf);
    struct Case {
        const char* what;
        KyVector<CNorvastID> humans;
        int16_t offset;
        R host;
        std::vector<R> loaded;
        std::vector<R> started;
    };
    const Case cases[] = {
        {"undead then human, offset 2",
         {undead->GetId(), human->GetId()},
         2,
         R::L_HUMAN,
         {R::L_UNDEAD, R::L_HUMAN, R::L_HERETIC, R::L_NEUTRAL, R::L_DWARF},
         {R::L_HUMAN, R::L_UNDEAD, R::L_NEUTRAL, R::L_HERETIC, R::L_DWARF}},
        {"a single race recorded",
         {dwarf->GetId()},
         0,
         R::L_DWARF,
         {R::L_DWARF, R::L_HUMAN, R::L_HERETIC, R::L_NEUTRAL, R::L_UNDEAD},
         {R::L_DWARF, R::L_HUMAN, R::L_HERETIC, R::L_UNDEAD, R::L_NEUTRAL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = GameDir() + "/Exports/FourRaces.sg";
        ASSERT_TRUE(ServerWriteSavedGame(*map, path, c.humans, c.offset, error)) << error;
        CNorServerBuilderFull::Options options = ServerTestOptions(GameDir());
        options.newGame = false;
        options.maxPlayers = 5;
        ServerRig rig;
        ASSERT_TRUE(rig.Start(new CNorServerBuilderFull(path.c_str(), options)));
        EXPECT_EQ(rig.SeatRaces(), c.loaded);
        CScriptedClient host;
        ASSERT_TRUE(rig.Join(host, "Ayla"));
        CMenusReqRaceMsg race = ServerRaceRequest(c.host);
        CMenusReqStartGameMsg start;
        ASSERT_TRUE(host.Send(race));
        ASSERT_TRUE(host.Send(start));
        ASSERT_TRUE(host.PumpUntilClass("CJoinGameMsg"));
        EXPECT_EQ(rig.SeatRaces(), c.started);
    }
}

} // namespace
