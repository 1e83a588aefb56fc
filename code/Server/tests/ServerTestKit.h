#pragma once
// What the server's tests share: the sample world with its scenario file and tables written once per
// suite, a server on a loop-back session started from a builder, scripted clients, and the model's
// object records read on the server thread.
#include "BattleRecord/BatActionCodes.h"
#include "KyBase/CKyStream.h"
#include "KyBase/KyRandom.h"
#include "KyFile/CLogFile.h"
#include "Network2/CNetMsg.h"
#include "Network2/KyNetFactory.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/NetChat.h"
#include "Protocol/RequestMsgs.h"
#include "Rules/CStackMovePath.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "Server/CNorServer.h"
#include "Server/CNorServerBuilderFull.h"
#include "Server/CNorServerLogic.h"
#include "Server/CScriptedClient.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ServerWorldSuite : public kytest::WorldSuite {
protected:
    static void SetUpTestSuite() {
        WorldSuite::SetUpTestSuite();
        if (!WorldLoaded()) return;
        s_sampleFile = new std::string(s_world->WriteSampleScenario());
        s_world->WriteSampleScenarioTables();
    }
    static void TearDownTestSuite() {
        delete s_sampleFile;
        s_sampleFile = nullptr;
        WorldSuite::TearDownTestSuite();
    }
    // Each test starts from the process's start state of the game's generators and the C library's,
    // so a test's draws (and a golden file made of them) do not hang on the tests run before it.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        SetRandomState(0, R250StartWords());
        SetRandomModuloState({});
        std::srand(1);
    }
    static std::string GameDir() { return s_world->GameDir(); }
    static std::string SampleFile() { return s_sampleFile ? *s_sampleFile : std::string(); }

    static inline std::string* s_sampleFile = nullptr;
};

// A server on a session of its own: the loop-back (hot-seat unless single) service.
struct ServerRig {
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    std::unique_ptr<CNorServer> server;

    // Starts a server of the builder on a new session; false when anything fails.
    bool Start(CNorServerBuilderFull* builder, bool hotSeat = true,
               int32_t timerPeriodMs = CNorServer::kTimerPeriodMs) {
        std::unique_ptr<CNorServerBuilderFull> held(builder);
        if (!(hotSeat ? CreateHotseatService(service, nullptr) : CreateLoopbackService(service, nullptr)))
            return false;
        if (!service->CreateSession(session, KyNetGuid{}, "Server", nullptr) || !session) return false;
        server = std::make_unique<CNorServer>(session.get(), held.release(), timerPeriodMs);
        return server->Start();
    }
    ~ServerRig() {
        if (server) server->Stop();
        server.reset();
        session.reset();
        service.reset();
    }
    // Runs `work` with the logic on the server thread and waits for it.
    void WithLogic(const std::function<void(CNorServerLogic&)>& work) {
        server->RunAndWait([&] {
            if (auto* logic = static_cast<CNorServerLogic*>(server->GetLogic())) work(*logic);
        });
    }
    // The model's object records, read on the server thread.
    std::vector<std::string> ModelRecords() {
        std::vector<std::string> records;
        WithLogic([&](CNorServerLogic& logic) {
            if (logic.GetObjectMap()) records = ObjectRecordSet(*logic.GetObjectMap());
        });
        return records;
    }
    // The races of the player table's seats, in table order.
    std::vector<LRaceCategory> SeatRaces() {
        std::vector<LRaceCategory> races;
        WithLogic([&](CNorServerLogic& logic) {
            for (const ServerPlayerEntry& entry : logic.GetPlayerTable())
                races.push_back(entry.race);
        });
        return races;
    }
    uint32_t HostNetId() {
        uint32_t id = 0;
        WithLogic([&](CNorServerLogic& logic) { id = logic.GetReferenceNetId(); });
        return id;
    }
    // Joins the client and waits until the server has seen it.
    bool Join(CScriptedClient& client, const char* name) {
        if (!client.Join(session.get(), name)) return false;
        const uint32_t id = client.GetId();
        for (int i = 0; i < 100000; ++i) {
            bool seen = false;
            WithLogic([&](CNorServerLogic& logic) { seen = logic.HasSeenJoin(id); });
            if (seen) return true;
            client.PumpOnce();
        }
        return false;
    }
};

// The network transport on 127.0.0.1, with ports the system gives and a listing port to find
// sessions through.
inline const KyNetGuid kTcpTestApplication = {
    {'K', 'y', 'S', 'e', 'r', 'v', 'e', 'r', 'T', 'c', 'p', 'T', 'e', 's', 't', 0}};

inline std::unique_ptr<IKyNetService> TcpService(uint16_t listingPort) {
    KyNetTransportSettings settings;
    settings.bindAddress = "127.0.0.1";
    settings.sessionPort = 0;
    settings.listingPort = listingPort;
    settings.proofCostLog2 = 10;
    std::vector<DPConnectionInfo> connections;
    std::unique_ptr<IKyNetService> service;
    if (!CKyNetFactoryDPlay::EnumConnections(connections, true) || connections.empty() ||
        !CKyNetFactoryDPlay::CreateService(service, connections[0], nullptr, settings))
        return nullptr;
    return service;
}

// A guest's own service and session, joined to the host's session through its listing port.
struct TcpGuest {
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    bool Join(uint16_t listingPort, const KyNetGuid& application = kTcpTestApplication) {
        service = TcpService(listingPort);
        if (!service) return false;
        std::vector<std::unique_ptr<IKyNetSessEnum>> found;
        for (int attempt = 0; attempt < 50 && found.empty(); ++attempt)
            service->EnumSessions(found, application, nullptr, true, false);
        return !found.empty() && service->JoinSession(session, found[0].get(), nullptr) && session;
    }
};

inline CNorServerBuilderFull::Options ServerTestOptions(const std::string& gameDir, bool network = true,
                                                        bool hotSeat = true) {
    CNorServerBuilderFull::Options options;
    options.maxPlayers = 4;
    options.network = network;
    options.hotSeat = hotSeat;
    options.gameFolder = gameDir;
    return options;
}

inline CNorServerBuilderFull* ServerTablesBuilder(const std::string& gameDir,
                                                  const char* scenario = "S001SC0000", bool network = true,
                                                  bool hotSeat = true) {
    return new CNorServerBuilderFull(CNorvastID::FromString(scenario),
                                     ServerTestOptions(gameDir, network, hotSeat));
}

// The race request of one client, answered.
inline CMenusReqRaceMsg ServerRaceRequest(const LRaceCategory& race) {
    CMenusReqRaceMsg msg;
    msg.race = race;
    return msg;
}

// Sends the version question and waits for its answer: what the server did for this client's earlier
// requests has then arrived. Answers the classes received since `mark`, the answer left out.
inline std::vector<std::string> ServerFlush(CScriptedClient& client, size_t mark) {
    CMenusReqVersionMsg marker;
    const size_t before = client.GetReceived().size();
    if (!client.Send(marker) || !client.PumpUntilClass("CGameVersionMsg", before)) return {"(no answer)"};
    std::vector<std::string> classes = client.ClassesSince(mark);
    classes.pop_back();
    return classes;
}

// True once a turn info naming `player` as the turn player has reached the client, from the
// message `mark` on.
inline bool ServerTurnInfoSince(const CScriptedClient& client, size_t mark, const CNorvastID& player) {
    const auto& received = client.GetReceived();
    for (size_t i = mark; i < received.size(); ++i) {
        if (received[i].className != CCmdTurnInfoMsg::kWireName) continue;
        CCmdTurnInfoMsg info;
        CStreamBits stream(received[i].frame.data(), int32_t(received[i].frame.size()), false);
        if (StreamNetMsg(info, stream) && info.turnPlayer == player) return true;
    }
    return false;
}

// Pumps the client until `done` holds, answering on the way, as a client does, the battles a computer
// player fights against his player: each unit's choice left to the computer (an automatic battle), and
// the computer player let go on after each battle. False when `done` never came.
inline bool ServerPumpAnsweringBattles(CScriptedClient& client, const CNorvastID& player, size_t from,
                                       const std::function<bool()>& done) {
    size_t answered = from;
    for (;;) {
        std::vector<std::unique_ptr<CNetMsg>> answers;
        bool finished = false;
        if (!client.Pump([&] {
                if ((finished = done())) return true;
                const auto& received = client.GetReceived();
                for (; answered < received.size(); ++answered) {
                    CStreamBits stream(received[answered].frame.data(), int32_t(received[answered].frame.size()),
                                       false);
                    if (received[answered].className == CCmdBattleChooseActionMsg::kWireName) {
                        CCmdBattleChooseActionMsg ask;
                        if (!StreamNetMsg(ask, stream) || ask.GetPlayer() != player) continue;
                        auto automatic = std::make_unique<CStackBattleActionMsg>();
                        automatic->battle = ask.battle;
                        automatic->kind = kBatActionAutoBattle;
                        automatic->target = ask.unit;
                        automatic->attackOwner = ask.unit;
                        answers.push_back(std::move(automatic));
                    } else if (received[answered].className == CCmdBattleEndMsg::kWireName) {
                        CCmdBattleEndMsg end;
                        if (!StreamNetMsg(end, stream) || (end.battle.GetAttackerPlayerId() != player &&
                                                           end.battle.GetDefenderPlayerId() != player))
                            continue;
                        answers.push_back(std::make_unique<CUnpauseAIMsg>());
                    }
                }
                return !answers.empty();
            }))
            return false;
        if (finished) return true;
        for (const auto& answer : answers)
            if (!client.Send(*answer)) return false;
    }
}

// The player's stack walks the route the client would send towards the cell, and the server has
// answered it when this returns; false when the route has fewer than `leastPoints` points (a stack
// beside its target has a route of its own cell only) or there is no answer.
inline bool ServerWalk(ServerRig& rig, CScriptedClient& client, const CNorvastID& stack,
                       const CKyPoint& target, size_t leastPoints = 2) {
    CStackMoveMsg move;
    move.stack = stack;
    move.moveValue1 = target.x;
    move.moveValue2 = target.y;
    rig.WithLogic([&](CNorServerLogic& logic) {
        CStackMovePath route(logic.GetObjectMap(), stack, target, false, false, CStackMovePath::kModePlain,
                             false, false, false, false);
        for (const CRoutePoint& point : route.GetRoute())
            move.route.push_back(point);
    });
    if (move.route.empty() || move.route.size() < leastPoints) return false;
    // The route begins on the stack's cell (a stack in a town: at the town's gate).
    move.start = move.route.front().cell;
    return client.Send(move) &&
           ServerFlush(client, client.GetReceived().size()) != std::vector<std::string>{"(no answer)"};
}

// A started game of the sample from the tables: the host on the human seat, the guest on the
// heretic's, both in the game.
inline bool ServerStartTwoPlayers(ServerRig& rig, CScriptedClient& host, CScriptedClient& guest) {
    if (!rig.Join(host, "Ayla") || !rig.Join(guest, "Bram")) return false;
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqRaceMsg heretic = ServerRaceRequest(LRaceCategory::L_HERETIC);
    CMenusReqStartGameMsg start;
    if (!host.Send(human) || !guest.Send(heretic) || !host.Send(start)) return false;
    if (!host.PumpUntilClass("CJoinGameMsg")) return false;
    if (!guest.Send(start) || !guest.PumpUntilClass("CStartScenarioMsg")) return false;
    // What the seats changed goes out, as the first turn would send it.
    rig.WithLogic([](CNorServerLogic& logic) { logic.SendRefresh(); });
    ServerFlush(host, 0);
    ServerFlush(guest, 0);
    return true;
}

// Writes the map as a saved game whose header records `humans` (the saving player first) and the
// turn offset; false, with the reason in `error`, when it cannot be written.
inline bool ServerWriteSavedGame(CNorvastScenarioMap& map, const std::string& path,
                                 const KyVector<CNorvastID>& humans, int16_t offset, std::string& error) {
    if (!WriteScenarioFile(map, path, error, humans)) return false;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(42 + SaveSummary::kPlayerPosition);
    const char bytes[2] = {char(offset & 0xff), char((offset >> 8) & 0xff)};
    file.write(bytes, 2);
    return bool(file);
}

// The sample scenario with a dwarf and an undead player beside the human, the heretic and the
// neutral one: every playable race has a seat. Null, with the reason in `error`, without global data.
inline std::unique_ptr<CNorvastScenarioMap> ServerFourRaceScenario(std::string& error) {
    CSampleScenarioBuilder builder;
    CSampleScenarioContent& content = builder.Content();
    int counter = 0;
    for (const CSamplePlayer& player : content.players)
        counter = std::max(counter, player.counter);
    const CSampleScenarioContent second = CSampleScenarioBuilder::SecondContent();
    for (const LRaceCategory& race : second.info.races)
        content.info.races.push_back(race);
    for (CSamplePlayer player : second.players) {
        player.counter = ++counter;
        player.data.human = true;
        player.spells.clear();
        player.buildings.clear();
        content.players.push_back(player);
    }
    return builder.Build(error);
}

// The kept copies as a player entering receives them: addressed to him, the addressee being the
// command's first field after the header.
inline std::vector<uint8_t> ServerAddressedFrame(std::vector<uint8_t> frame, const CNorvastID& player) {
    const uint32_t raw = player.GetRaw();
    for (size_t b = 0; b < 4 && kNetMsgHeaderSize + b < frame.size(); ++b)
        frame[kNetMsgHeaderSize + b] = uint8_t(raw >> (8 * b));
    return frame;
}

// The frames of the last two bag-opening and turn-beginning commands the client received, from the
// message `from` on.
inline std::vector<std::vector<uint8_t>> ServerLastKeptFrames(const CScriptedClient& client,
                                                              size_t from = 0) {
    std::vector<std::vector<uint8_t>> frames;
    const auto& received = client.GetReceived();
    for (size_t i = from; i < received.size(); ++i)
        if (received[i].className == CCmdOpenBagMsg::kWireName ||
            received[i].className == CCmdBeginTurnMsg::kWireName)
            frames.push_back(received[i].frame);
    if (frames.size() > 2) frames.erase(frames.begin(), frames.end() - 2);
    return frames;
}

// How many turn beginnings the client received for each player (false when one does not read).
inline bool ServerBegunTurns(const CScriptedClient& client, std::map<CNorvastID, int32_t>& begun) {
    for (const CScriptedClient::Received& r : client.GetReceived()) {
        if (r.className != CCmdBeginTurnMsg::kWireName) continue;
        CCmdBeginTurnMsg begin;
        CStreamBits stream(r.frame.data(), int32_t(r.frame.size()), false);
        if (!StreamNetMsg(begin, stream)) return false;
        ++begun[begin.turnPlayer];
    }
    return true;
}

// The text of the last chat line the client received: "(none)" without one, "(unreadable)" when its
// frame does not read.
inline std::string ServerLastChatText(const CScriptedClient& client) {
    for (auto it = client.GetReceived().rbegin(); it != client.GetReceived().rend(); ++it) {
        if (it->className != CNorChatMsg::kWireName) continue;
        CNorChatMsg line;
        CStreamBits stream(it->frame.data(), int32_t(it->frame.size()), false);
        return StreamNetMsg(line, stream) ? std::string(line.text) : std::string("(unreadable)");
    }
    return "(none)";
}
