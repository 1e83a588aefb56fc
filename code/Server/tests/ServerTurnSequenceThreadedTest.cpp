// The turn sequence on a running server: the seats take their turns in table order and the game turn
// advances at the table's turn offset; a human still entering holds the turn; a loaded game and a
// later player get the current turn's messages; a computer player's turn start held back for the
// host client's batch runs when the host leaves.
#include "GlobalData/CGlobalData.h"
#include "GlobalData/IItem.h"
#include "GlobalData/TBuildingType.h"
#include "GlobalData/TItemTypeList.h"
#include "GlobalData/TLordType.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CRefreshInfo.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/UnitVisitors.h"
#include "Server/CServerAiHandle.h"
#include "ScenLib/InfoVisitors.h"
#include "Server/IServerAiHandle.h"
#include "Server/ServerActions.h"
#include "ServerRecordingActions.h"
#include "ServerTestKit.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {

using ServerTurnSequence = ServerWorldSuite;

// A computer player that plays nothing: it records the turn infos it receives for its own player.
class TurnQuietHandle : public IServerAiHandle {
public:
    explicit TurnQuietHandle(const CNorvastID& player) : m_player(player) {}
    const CNorvastID& GetPlayer() const override { return m_player; }
    bool IsOn() const override { return m_on; }
    void SetOn(bool on) override { m_on = on; }
    bool WantsCommand(int32_t) const override { return true; }
    void OnCommand(const CCommandMsg& command) override {
        const auto* info = dynamic_cast<const CCmdTurnInfoMsg*>(&command);
        if (info && info->turnPlayer == m_player) ++m_turnInfos;
    }
    void TakeOverTurn(int32_t) override {}
    int32_t TurnInfos() const { return m_turnInfos; }

private:
    CNorvastID m_player;
    std::atomic<bool> m_on{false};
    std::atomic<int32_t> m_turnInfos{0};
};

// Makes quiet handles and keeps them by player for the test.
struct TurnQuietHandles {
    std::mutex mutex;
    std::vector<TurnQuietHandle*> made;

    void Install(ServerRig& rig) {
        rig.WithLogic([this](CNorServerLogic& logic) {
            logic.SetAiHandleMaker([this](const CNorvastID& player) {
                auto handle = std::make_unique<TurnQuietHandle>(player);
                std::lock_guard<std::mutex> lock(mutex);
                made.push_back(handle.get());
                return handle;
            });
        });
    }
    TurnQuietHandle* Of(const CNorvastID& player) {
        std::lock_guard<std::mutex> lock(mutex);
        for (TurnQuietHandle* handle : made)
            if (handle->GetPlayer() == player) return handle;
        return nullptr;
    }
};

template <class Msg>
bool TurnRead(const CScriptedClient::Received& received, Msg& message) {
    CStreamBits stream(received.frame.data(), int32_t(received.frame.size()), false);
    return StreamNetMsg(message, stream);
}

// Every message of the class the client received since `from`, read.
template <class Msg>
std::vector<std::unique_ptr<Msg>> TurnReceived(const CScriptedClient& client, size_t from = 0) {
    std::vector<std::unique_ptr<Msg>> out;
    const auto& received = client.GetReceived();
    for (size_t i = from; i < received.size(); ++i) {
        if (received[i].className != Msg::kWireName) continue;
        auto message = std::make_unique<Msg>();
        if (TurnRead(received[i], *message)) out.push_back(std::move(message));
    }
    return out;
}

int32_t TurnOfModel(CNorServerLogic& logic) {
    const CScenarioInfo* info = GetScenarioInfo(logic.GetObjectMap());
    return info ? info->GetCurrentTurn().Get() : -1;
}

// The four-race sample as a saved game before its first turn, whose header records the turn
// offset; its path.
std::string TurnSavedGame(const std::string& gameDir, int16_t offset, int32_t turn, std::string& error) {
    std::unique_ptr<CNorvastScenarioMap> map = ServerFourRaceScenario(error);
    if (!map) return {};
    if (!VisitorInfoCurrentTurn(turn, map.get(), kVisitorApply)) {
        error = "the turn does not set";
        return {};
    }
    KyVector<CNorvastID> humans;
    if (const CNorPlayer* human = FindPlayerByRace(LRaceCategory::L_HUMAN, map.get()))
        humans.push_back(human->GetId());
    const std::string path = gameDir + "/Exports/Turns" + std::to_string(offset) + ".sg";
    return ServerWriteSavedGame(*map, path, humans, offset, error) ? path : std::string();
}

// A server of the saved game with the human host in and quiet computer players.
bool TurnStartHost(ServerRig& rig, TurnQuietHandles& handles, CScriptedClient& host,
                   const std::string& gameDir, const std::string& path) {
    CNorServerBuilderFull::Options options = ServerTestOptions(gameDir);
    options.newGame = false;
    options.maxPlayers = 5;
    if (!rig.Start(new CNorServerBuilderFull(path.c_str(), options))) return false;
    handles.Install(rig);
    if (!rig.Join(host, "Ayla")) return false;
    CMenusReqRaceMsg race = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    return host.Send(race) && host.Send(start) && host.PumpUntilClass("CStartScenarioMsg");
}

// Five seats: with offset 0 the game turn advances after the last seat, with offset 1 between the
// fourth and the fifth; an offset outside the table counts as 0, so the game turn still advances.
TEST_F(ServerTurnSequence, TheGameTurnAdvancesAtTheTurnOffset) {
    using Step = std::pair<int32_t, int32_t>; // current index, game turn
    const std::vector<Step> atTheEnd = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {0, 2},
                                        {1, 2}, {2, 2}, {3, 2}, {4, 2}, {0, 3}};
    const std::vector<Step> beforeTheLast = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {0, 2},
                                             {1, 2}, {2, 2}, {3, 2}, {4, 3}, {0, 3}};
    const struct {
        int16_t offset;
        std::vector<Step> expected;
    } cases[] = {{0, atTheEnd}, {1, beforeTheLast}, {-1, atTheEnd}, {7, atTheEnd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        std::string error;
        const std::string path = TurnSavedGame(GameDir(), c.offset, 0, error);
        ASSERT_FALSE(path.empty()) << error;
        ServerRig rig;
        TurnQuietHandles handles;
        CScriptedClient host;
        ASSERT_TRUE(TurnStartHost(rig, handles, host, GameDir(), path));
        std::vector<Step> steps;
        rig.WithLogic([&](CNorServerLogic& logic) {
            ASSERT_EQ(logic.GetEntryCount(), 5);
            for (size_t i = 0; i < c.expected.size(); ++i) {
                steps.push_back({logic.CurrentPlayerIndex(), TurnOfModel(logic)});
                ServerActionArgs args;
                args.player = *logic.GetCurrentPlayerId();
                EXPECT_TRUE(logic.GetServerActions().EndTurn(args));
            }
        });
        EXPECT_EQ(steps, c.expected);
    }
}

// A human connected and seated but not yet in the game holds the turn: the host's end of turn is
// answered "not ended" and the turn stays; once the guest is in, it passes on.
TEST_F(ServerTurnSequence, AHumanStillEnteringHoldsTheTurn) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    TurnQuietHandles handles;
    handles.Install(rig);
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    ASSERT_TRUE(rig.Join(guest, "Bram"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqRaceMsg heretic = ServerRaceRequest(LRaceCategory::L_HERETIC);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(guest.Send(heretic));
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));

    CReqEndTurnMsg end;
    for (bool guestIn : {false, true}) {
        SCOPED_TRACE(guestIn ? "the guest is in" : "the guest is entering");
        if (guestIn) {
            ASSERT_TRUE(guest.Send(start));
            ASSERT_TRUE(guest.PumpUntilClass("CStartScenarioMsg"));
        }
        const size_t mark = host.GetReceived().size();
        ASSERT_TRUE(host.Send(end));
        ASSERT_TRUE(host.PumpUntilClass("CCmdEndTurnMsg", mark));
        const std::vector<std::unique_ptr<CCmdEndTurnMsg>> answers = TurnReceived<CCmdEndTurnMsg>(host, mark);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]->passesOn, guestIn);
        int32_t index = -1;
        rig.WithLogic([&](CNorServerLogic& logic) { index = logic.CurrentPlayerIndex(); });
        EXPECT_EQ(index, guestIn ? 1 : 0);
    }
}

// The host entering a loaded game at turn 4 gets the current turn's messages, addressed to him, and
// no turn start runs again. A second human entering gets the turn's messages too,
// with the scenario's start and without new computer players.
TEST_F(ServerTurnSequence, EnteringARunningGameSendsTheCurrentTurn) {
    std::string error;
    const std::string path = TurnSavedGame(GameDir(), 0, 4, error);
    ASSERT_FALSE(path.empty()) << error;
    // Outlives the server that uses it.
    ServerRecordingActions actions;
    ServerRig rig;
    TurnQuietHandles handles;
    CScriptedClient host;
    ASSERT_TRUE(rig.Start(new CNorServerBuilderFull(path.c_str(), [&] {
        CNorServerBuilderFull::Options options = ServerTestOptions(GameDir());
        options.newGame = false;
        options.maxPlayers = 5;
        return options;
    }())));
    handles.Install(rig);
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg race = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(race));
    CNorvastID hostPlayer;
    rig.WithLogic([&](CNorServerLogic& logic) {
        hostPlayer = logic.FindEntryByNetId(host.GetId())->player;
        logic.SetActionOperations(&actions);
    });
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));
    ServerFlush(host, 0);

    const std::vector<std::unique_ptr<CCmdBeginTurnMsg>> begins = TurnReceived<CCmdBeginTurnMsg>(host);
    const std::vector<std::unique_ptr<CCmdTurnInfoMsg>> infos = TurnReceived<CCmdTurnInfoMsg>(host);
    ASSERT_EQ(begins.size(), 1u);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(begins[0]->turnPlayer, hostPlayer);
    EXPECT_EQ(begins[0]->GetPlayer(), hostPlayer);
    EXPECT_EQ(infos[0]->turn, 4);
    EXPECT_TRUE(infos[0]->shortNotice);
    EXPECT_TRUE(infos[0]->showIncome);
    EXPECT_EQ(infos[0]->turnPlayer, hostPlayer);
    std::vector<IServerAiHandle*> handlesBefore;
    rig.WithLogic([&](CNorServerLogic& logic) {
        EXPECT_EQ(TurnOfModel(logic), 4);
        for (const auto& handle : logic.GetAiHandles())
            handlesBefore.push_back(handle.get());
    });
    for (const std::string& call : actions.Calls())
        EXPECT_EQ(call.find("Turn"), std::string::npos) << call;

    // A second human enters the running game.
    CScriptedClient guest;
    ASSERT_TRUE(rig.Join(guest, "Bram"));
    CMenusReqRaceMsg heretic = ServerRaceRequest(LRaceCategory::L_HERETIC);
    ASSERT_TRUE(guest.Send(heretic));
    const size_t mark = guest.GetReceived().size();
    ASSERT_TRUE(guest.Send(start));
    ASSERT_TRUE(guest.PumpUntilClass("CStartScenarioMsg", mark));
    CNorvastID guestPlayer;
    rig.WithLogic([&](CNorServerLogic& logic) {
        guestPlayer = logic.FindEntryByNetId(guest.GetId())->player;
        std::vector<IServerAiHandle*> now;
        for (const auto& handle : logic.GetAiHandles())
            now.push_back(handle.get());
        EXPECT_EQ(now, handlesBefore);
    });
    const std::vector<std::unique_ptr<CCmdBeginTurnMsg>> guestBegins =
        TurnReceived<CCmdBeginTurnMsg>(guest, mark);
    const std::vector<std::unique_ptr<CCmdTurnInfoMsg>> guestInfos =
        TurnReceived<CCmdTurnInfoMsg>(guest, mark);
    ASSERT_EQ(guestBegins.size(), 1u);
    ASSERT_EQ(guestInfos.size(), 1u);
    EXPECT_EQ(guestBegins[0]->turnPlayer, hostPlayer);
    EXPECT_EQ(guestBegins[0]->GetPlayer(), guestPlayer);
    EXPECT_EQ(guestInfos[0]->turn, 4);
    EXPECT_TRUE(guestInfos[0]->shortNotice);
    EXPECT_FALSE(guestInfos[0]->showIncome);
    EXPECT_EQ(guestInfos[0]->turnPlayer, hostPlayer);
    // The turn messages come before the scenario's start.
    const std::vector<std::string> classes = guest.ClassesSince(mark);
    const auto at = [&](const char* name) {
        return std::find(classes.begin(), classes.end(), name) - classes.begin();
    };
    EXPECT_LT(at("CCmdTurnInfoMsg"), at("CStartScenarioMsg"));
}

// With the host's batches on, a computer player's turn start waits for the host client; when the
// host leaves before his client answers, it runs at once.
TEST_F(ServerTurnSequence, ADeferredTurnStartRunsWhenTheHostLeaves) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    TurnQuietHandles handles;
    handles.Install(rig);
    rig.WithLogic([](CNorServerLogic& logic) { logic.SetQueueCommands(true); });
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));

    CReqEndTurnMsg end;
    const size_t mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(end));
    ASSERT_TRUE(host.PumpUntilClass("CCmdQueueCommandsMsg", mark));
    CNorvastID next;
    rig.WithLogic([&](CNorServerLogic& logic) { next = *logic.GetCurrentPlayerId(); });
    TurnQuietHandle* computer = handles.Of(next);
    ASSERT_NE(computer, nullptr);
    // The commands queued for the computer players are delivered before this runs.
    rig.WithLogic([](CNorServerLogic&) {});
    EXPECT_EQ(computer->TurnInfos(), 0);

    host.Leave();
    for (int i = 0; i < 1000 && computer->TurnInfos() == 0; ++i)
        rig.WithLogic([](CNorServerLogic&) {});
    EXPECT_EQ(computer->TurnInfos(), 1);
}

// A human who joins a network game on its first turn gets the potion bonus of the easy difficulty;
// leaving and entering again on that turn gives him no second bonus and keeps what he built.
TEST_F(ServerTurnSequence, TheFirstTurnsSetUpComesOncePerPlayer) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    TurnQuietHandles handles;
    handles.Install(rig);
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    ASSERT_TRUE(rig.Join(guest, "Bram"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqRaceMsg heretic = ServerRaceRequest(LRaceCategory::L_HERETIC);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(guest.Send(heretic));
    ASSERT_TRUE(guest.PumpUntilClass("CMenusAnsRaceMsg"));

    CNorvastID potion;
    for (const auto& entry : *GlobalDataGet()->GetItemTypes())
        if (entry.second && entry.second->GetCategory() == LItemCategory::L_POTION_HEAL) {
            potion = entry.first;
            break;
        }
    ASSERT_FALSE(potion.IsEmpty());
    CNorvastID hereticPlayer;
    CNorvastID capital;
    rig.WithLogic([&](CNorServerLogic& logic) {
        CNorvastScenarioMap* map = logic.GetObjectMap();
        hereticPlayer = logic.FindEntryByNetId(guest.GetId())->player;
        capital = GetPlayerCapital(hereticPlayer, map)->GetId();
        ASSERT_TRUE(VisitorInfoDifficulty(LDifficultyLevel::L_EASY, map, kVisitorApply));
        ASSERT_TRUE(VisitorCreateItem(capital, potion, map, kVisitorApply));
    });
    const auto state = [&](size_t& potions, std::vector<CNorvastID>& buildings) {
        rig.WithLogic([&](CNorServerLogic& logic) {
            CNorvastScenarioMap* map = logic.GetObjectMap();
            potions = 0;
            for (const CNorvastID& id : GetFortification(map, capital)->GetInventory().GetItems())
                potions += static_cast<const CNorItem*>(map->FindObject(id))->GetItemType() == potion ? 1 : 0;
            buildings.clear();
            const CPlayerBuildings* owned = GetPlayerBuildings(map, hereticPlayer);
            for (auto it = owned->Begin(); it != owned->End(); ++it)
                buildings.push_back(*it);
        });
    };
    size_t before = 0;
    std::vector<CNorvastID> buildings;
    state(before, buildings);
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));
    ASSERT_TRUE(guest.Send(start));
    ASSERT_TRUE(guest.PumpUntilClass("CStartScenarioMsg"));
    size_t entered = 0;
    state(entered, buildings);
    EXPECT_EQ(entered, 2 * before);

    // He builds on his first turn, leaves, and comes back on the same turn.
    rig.WithLogic([&](CNorServerLogic& logic) {
        CNorvastScenarioMap* map = logic.GetObjectMap();
        const TLordType* lord = GetPlayer(map, hereticPlayer)->GetLordType();
        for (const auto& [id, record] : *GlobalDataGet()->GetBuildings())
            if (lord->CanBuild(id) &&
                VisitorPlayerAddCapitalBuilding(hereticPlayer, id, 1, false, map, kVisitorApply))
                break;
    });
    std::vector<CNorvastID> built;
    state(entered, built);
    ASSERT_GT(built.size(), buildings.size());
    guest.Leave();
    ASSERT_TRUE(host.PumpUntilClass("CDisconnectMsg"));
    CScriptedClient again;
    ASSERT_TRUE(rig.Join(again, "Bram"));
    ASSERT_TRUE(again.Send(heretic));
    ASSERT_TRUE(again.Send(start));
    ASSERT_TRUE(again.PumpUntilClass("CStartScenarioMsg"));
    size_t reentered = 0;
    std::vector<CNorvastID> kept;
    state(reentered, kept);
    EXPECT_EQ(reentered, entered);
    EXPECT_EQ(kept, built);
}

// A client waits for an answer to each request. An end of turn asked outside one's turn is refused
// by the actions without a word to the sender: the server answers it with an empty refresh.
TEST_F(ServerTurnSequence, ARequestRefusedInSilenceIsAnsweredWithAnEmptyRefresh) {
    std::string error;
    const std::string path = TurnSavedGame(GameDir(), 0, 0, error);
    ASSERT_FALSE(path.empty()) << error;
    ServerRig rig;
    TurnQuietHandles handles;
    CScriptedClient host;
    ASSERT_TRUE(TurnStartHost(rig, handles, host, GameDir(), path));
    CReqEndTurnMsg end;
    ASSERT_TRUE(host.Send(end));
    // The quiet computer players keep the turn once the host has ended his.
    ASSERT_TRUE(host.PumpUntilClass("CCmdEndTurnMsg"));
    bool hostsTurn = true;
    rig.WithLogic([&](CNorServerLogic& logic) { hostsTurn = logic.CurrentPlayerIndex() == 0; });
    ASSERT_FALSE(hostsTurn);
    host.Pump([&] { return host.PumpOnce() == 0; });
    const size_t before = host.GetReceived().size();
    ASSERT_TRUE(host.Send(end));
    ASSERT_TRUE(host.PumpUntilClass("CRefreshInfo", before));
    EXPECT_EQ(host.ClassesSince(before), std::vector<std::string>{"CRefreshInfo"});
    CRefreshInfo refresh;
    const std::vector<uint8_t>& frame = host.GetReceived().back().frame;
    CStreamBits stream(frame.data(), int32_t(frame.size()), false);
    ASSERT_TRUE(StreamNetMsg(refresh, stream));
    EXPECT_EQ(refresh.GetMap()->GetObjectCount(), 0);
}

// A human who leaves during his own turn: his computer player takes the turn over, bonus included,
// and ends it, so the game goes on to the next seat and the host's next turn comes.
TEST_F(ServerTurnSequence, AHumanLeavingInHisTurnIsTakenOver) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    CNorvastID guestPlayer;
    rig.WithLogic(
        [&](CNorServerLogic& logic) { guestPlayer = logic.FindEntryByNetId(guest.GetId())->player; });
    // The host ends his turn; the guest's begins.
    CReqEndTurnMsg end;
    size_t mark = guest.GetReceived().size();
    ASSERT_TRUE(host.Send(end));
    ASSERT_TRUE(guest.Pump([&] {
        for (const auto& info : TurnReceived<CCmdTurnInfoMsg>(guest, mark))
            if (info->turnPlayer == guestPlayer) return true;
        return false;
    }));
    mark = host.GetReceived().size();
    guest.Leave();
    // The computer player may attack the host's stacks in the turn it took over: he leaves each battle's
    // choices to the computer and lets it go on after each battle, as a client does.
    CNorvastID hostPlayer;
    rig.WithLogic([&](CNorServerLogic& logic) { hostPlayer = logic.FindEntryByNetId(host.GetId())->player; });
    int32_t turn = 0;
    ASSERT_TRUE(ServerPumpAnsweringBattles(host, hostPlayer, mark, [&] {
        for (const auto& info : TurnReceived<CCmdTurnInfoMsg>(host, mark))
            if (info->GetPlayer() == info->turnPlayer) {
                turn = info->turn;
                return true;
            }
        return false;
    }));
    EXPECT_EQ(turn, 2);
    rig.WithLogic([&](CNorServerLogic& logic) {
        const auto* computer = dynamic_cast<const CServerAiHandle*>(logic.FindAiHandle(guestPlayer));
        ASSERT_NE(computer, nullptr);
        EXPECT_TRUE(computer->IsOn());
        EXPECT_EQ(computer->GetEndTurnsAccepted(), 1);
        // The turn it took over began with its bonus.
        EXPECT_EQ(computer->GetBonusesGranted(), 1);
    });
}

// The scenario's end once every export answer is in: every unit revived and healed whole, the end
// message saying whether the campaign ends, and no current player any more.
TEST_F(ServerTurnSequence, TheScenarioEnd) {
    class LastOfCampaign : public ServerNoCampaign {
    public:
        bool IsLastOfCampaign(const CNorvastID&) const override { return true; }
    };
    for (bool last : {false, true}) {
        SCOPED_TRACE(last);
        LastOfCampaign campaign;
        ServerRig rig;
        ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
        TurnQuietHandles handles;
        handles.Install(rig);
        CScriptedClient host;
        ASSERT_TRUE(rig.Join(host, "Ayla"));
        CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
        CMenusReqStartGameMsg start;
        ASSERT_TRUE(host.Send(human));
        ASSERT_TRUE(host.Send(start));
        ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));
        CNorvastID hurt;
        rig.WithLogic([&](CNorServerLogic& logic) {
            if (last) logic.SetCampaign(&campaign);
            CNorvastScenarioMap* map = logic.GetObjectMap();
            for (iterator_omap walk(map, kIdTypeUnit); !walk.IsEnd() && hurt.IsEmpty(); walk.Next())
                if (GetUnit(map, *walk.GetId())->GetHitPoints() > 1) hurt = *walk.GetId();
            ASSERT_TRUE(VisitorChangeUnitHP(hurt, -1, map, kVisitorApply));
            logic.ScenarioWon(logic.FindEntryByNetId(host.GetId())->player);
            logic.CheckScenarioEnd();
        });
        const size_t mark = host.GetReceived().size();
        CDoneExportLeaderMsg done;
        ASSERT_TRUE(host.Send(done));
        ASSERT_TRUE(host.PumpUntilClass("CCmdScenarioEndMsg", mark));
        const auto ends = TurnReceived<CCmdScenarioEndMsg>(host, mark);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0]->gameEnds, last);
        rig.WithLogic([&](CNorServerLogic& logic) {
            const CNorUnit* unit = GetUnit(logic.GetObjectMap(), hurt);
            EXPECT_EQ(unit->GetHitPoints(), unit->GetHitPointMax());
            EXPECT_EQ(logic.CurrentPlayerIndex(), -1);
            logic.SetCampaign(nullptr);
        });
        ServerFlush(host, 0);
        EXPECT_EQ(ObjectRecordSet(*host.GetCopy()), rig.ModelRecords());
    }
}

} // namespace
