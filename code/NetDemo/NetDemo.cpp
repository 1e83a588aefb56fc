// NetDemo <game folder>: the network layer at work on the sample scenario. First the loop-back
// transport in this process: a server player and two hot-seat clients, a broadcast command with its
// sequence number, a refresh of the whole scenario read back at both clients (object counts by kind
// at each end), and the clients' session lost when the server player goes. Then every message on
// a new loop-back session: one instance of every command from the server to a client and of every
// request from the client to the server, each with its framed size as received, each request with
// the server's check for the sample's human and heretic players. Then the network
// transport between processes on 127.0.0.1: this program starts itself as a host and as a client,
// the client lists the session, is refused with a wrong password and joins with the right one, the
// host sends the same command and refresh over TCP, and the client's session is lost when the host
// ends. Each process prints its own lines, "host:" and "client:"; this one prints them in the order
// of the exchange.
//   NetDemo <game folder> --host          (started by the demo)
//   NetDemo <game folder> --client <listing port>
//   NetDemo --table                       (the classes of the protocol's table by kind)
#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "BattleRecord/CBattleState.h"
#include "Network2/CKyNetReceiveLoop.h"
#include "Network2/CNetMsg.h"
#include "Network2/CNetMsgMap.h"
#include "Network2/KyNetFactory.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CRefreshInfo.h"
#include "Protocol/CmdStackMsgs.h"
#include "Protocol/PlayerRequestCheck.h"
#include "Protocol/ProtocolMessages.h"
#include "Rules/BattleStrength.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyProtocolSamples/PlayerRequestSamples.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const KyNetGuid kDemoApplication{{0x4B, 0x65, 0x6C, 0x76, 0x44, 0x65, 0x6D, 0x6F, 9, 8, 7, 6, 5, 4, 3, 2}};
constexpr const char* kDemoSession = "Demo Session";
constexpr const char* kDemoPassword = "dragon";

std::vector<uint8_t> DemoFrame(CNetMsg& msg) {
    CStreamBits stream;
    if (!FrameNetMsg(msg, stream)) return {};
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// The refresh of every object of the map, in the map's order.
std::unique_ptr<CRefreshInfo> DemoRefresh(const CNorvastScenarioMap& map) {
    auto refresh = std::make_unique<CRefreshInfo>(map.GetId());
    const CScenarioObjectTable& table = map.GetTable();
    for (const CScenarioObjectTable::Node* node = table.First(); node; node = table.Next(node))
        refresh->AddObject(map, node->id);
    return refresh;
}

using DemoCounts = std::vector<std::pair<std::string, int>>;

// Object counts by kind, side by side: one column per end.
void DemoPrintCounts(const char* prefix, const std::vector<std::string>& ends,
                     const std::vector<DemoCounts>& columns) {
    std::map<std::string, std::vector<int>> rows;
    std::vector<int> totals(columns.size(), 0);
    for (size_t i = 0; i < columns.size(); ++i) {
        for (const auto& [kind, count] : columns[i]) {
            rows[kind].resize(columns.size(), 0);
            rows[kind][i] = count;
            totals[i] += count;
        }
    }
    std::printf("%s  %-22s", prefix, "objects by kind");
    for (const std::string& e : ends)
        std::printf(" %10s", e.c_str());
    std::printf("\n");
    for (auto& [kind, counts] : rows) {
        std::printf("%s  %-22s", prefix, kind.c_str());
        for (int c : counts)
            std::printf(" %10d", c);
        std::printf("\n");
    }
    std::printf("%s  %-22s", prefix, "all");
    for (int t : totals)
        std::printf(" %10d", t);
    std::printf("\n");
}

// One player's end: its message map on its own registry, the shared receive loop, and the notice
// flag the transport sets (from its thread over TCP) and the owner's pump takes.
class DemoEnd {
public:
    // Without `demoEntries` the end's own map stays empty: the caller registers its maps on Registry().
    DemoEnd(std::string name, std::mutex& mutex, std::condition_variable& changed, bool demoEntries = true)
        : m_map(&m_registry), m_name(std::move(name)), m_mutex(mutex), m_changed(changed),
          m_loop(&m_registry, [this](uint32_t) { Notice(); }) {
        if (!demoEntries) return;
        m_map.AddEntry(NewNetMsgEntry(this, &DemoEnd::OnUpdate));
        m_map.AddEntry(NewNetMsgEntry(this, &DemoEnd::OnRefresh));
    }
    // The player goes first: its transport may still tell of messages until it is gone.
    ~DemoEnd() { player.reset(); }
    DemoEnd(const DemoEnd&) = delete;
    DemoEnd& operator=(const DemoEnd&) = delete;

    class Reception : public IKyNetReception {
    public:
        explicit Reception(DemoEnd* end) : m_end(end) {}
        void OnReceive() override { m_end->Notice(); }

    private:
        DemoEnd* m_end;
    };
    class System : public IKyNetSystem {
    public:
        explicit System(DemoEnd* end) : m_end(end) {}
        void PlayerCreated(uint32_t id) override {
            std::printf("%s: player %u created\n", m_end->m_name.c_str(), id);
            m_end->created.push_back(id);
        }
        void PlayerDestroyed(uint32_t id) override {
            // The server player's going and the connection's close that follows both tell of player 1;
            // the session is lost once.
            if (id == kNetPlayerServer) {
                if (!m_end->lost) std::printf("%s: session lost (player 1 destroyed)\n", m_end->m_name.c_str());
            } else
                std::printf("%s: player %u destroyed\n", m_end->m_name.c_str(), id);
            if (id == kNetPlayerServer) m_end->lost = true;
        }

    private:
        DemoEnd* m_end;
    };

    void Notice() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_noticed = true;
        m_changed.notify_all();
    }
    // Takes every message the notices announced; the caller holds no lock.
    void Pump() {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_noticed || !player) return;
                m_noticed = false;
            }
            m_loop.OnNotice(player.get());
        }
    }
    bool Noticed() const { return m_noticed; } // with the mutex held
    CNetMsgMapRegistry& Registry() { return m_registry; }

    bool OnUpdate(const CCmdUpdateObjMsg* msg, uint32_t from) {
        std::printf("%s: %s from %u, sequence number %d\n", m_name.c_str(), msg->GetTypeName(), from,
                    msg->GetSequenceNumber());
        return true;
    }
    bool OnRefresh(const CRefreshInfo* msg, uint32_t from) {
        const CNorvastScenarioMap* map = msg->GetMap();
        std::printf("%s: %s from %u, scenario %s, %d objects\n", m_name.c_str(), msg->GetTypeName(), from,
                    map ? map->GetId().ToString().c_str() : "(none)", map ? map->GetObjectCount() : 0);
        if (map) counts = ObjectKindCounts(*map);
        refreshed = true;
        return true;
    }

    std::unique_ptr<IKyNetPlayer> player;
    std::vector<uint32_t> created;
    bool lost = false;
    bool refreshed = false;
    DemoCounts counts;

private:
    CNetMsgMapRegistry m_registry;
    CNetMsgMap m_map;
    std::string m_name;
    std::mutex& m_mutex;
    std::condition_variable& m_changed;
    CKyNetReceiveLoop m_loop;
    bool m_noticed = false;
};

// Sends a framed message; false (and says so) when the message cannot be framed or sent.
bool DemoSend(DemoEnd& from, uint32_t to, CNetMsg& msg, const char* what) {
    std::vector<uint8_t> frame = DemoFrame(msg);
    if (frame.empty() || !from.player->Send(to, frame.data())) {
        std::printf("%s not sent\n", what);
        return false;
    }
    return true;
}

// Two updates for every player (their sequence numbers), then the refresh of the whole scenario.
bool DemoServerSends(DemoEnd& server, const CNorvastScenarioMap& scenario, const char* prefix) {
    for (int i = 0; i < 2; ++i) {
        CCmdUpdateObjMsg update; // for every player: the empty id
        update.AssignSequenceNumber();
        std::printf("%s: %s to all, sequence number %d\n", prefix, update.GetTypeName(),
                    update.GetSequenceNumber());
        if (!DemoSend(server, kNetPlayerAll, update, "the update")) return false;
    }
    std::unique_ptr<CRefreshInfo> refresh = DemoRefresh(scenario);
    std::vector<uint8_t> frame = DemoFrame(*refresh);
    std::printf("%s: %s to all, scenario %s, %d objects, %zu bytes\n", prefix, refresh->GetTypeName(),
                scenario.GetId().ToString().c_str(), scenario.GetObjectCount(), frame.size());
    if (frame.empty() || !server.player->Send(kNetPlayerAll, frame.data())) {
        std::printf("%s: the refresh was not sent\n", prefix);
        return false;
    }
    return true;
}

struct DemoPump {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<DemoEnd*> ends;
    bool inputEnded = false;

    // Takes every message that waits at every end, until none is announced.
    void Drain() {
        for (;;) {
            bool any = false;
            for (DemoEnd* e : ends) {
                std::lock_guard<std::mutex> lock(mutex);
                any = any || e->Noticed();
            }
            if (!any) return;
            for (DemoEnd* e : ends)
                e->Pump();
        }
    }
    // Waits for a notice (from a transport's thread) or the end of the input, then drains; false
    // once the input ended.
    bool WaitAndDrain() {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] {
                if (inputEnded) return true;
                for (DemoEnd* e : ends)
                    if (e->Noticed()) return true;
                return false;
            });
        }
        Drain();
        std::lock_guard<std::mutex> lock(mutex);
        return !inputEnded;
    }
};

// The loop-back part: everything in this process and on this thread; the loop-back transport tells
// of messages on the sender's thread, so each step is drained at once.
// A loop-back session of that name with its server player on `server`; false, with a line printed,
// when either cannot be made.
bool DemoOpenLoopback(const char* name, DemoEnd& server, std::unique_ptr<IKyNetService>& service,
                      std::unique_ptr<IKyNetSession>& session) {
    CreateHotseatService(service, nullptr);
    if (!service->CreateSession(session, kDemoApplication, name, nullptr) || !session) {
        std::printf("no loop-back session\n");
        return false;
    }
    std::unique_ptr<IKyNetPlayerServer> serverPlayer;
    if (!session->CreateServer(serverPlayer, std::make_unique<DemoEnd::System>(&server),
                               std::make_unique<DemoEnd::Reception>(&server))) {
        std::printf("no server player\n");
        return false;
    }
    server.player = std::move(serverPlayer);
    return true;
}

// A client player of that name on `end`; false, with a line printed, when it cannot join.
bool DemoJoinLoopback(IKyNetSession& session, DemoEnd& end, const char* name) {
    std::unique_ptr<IKyNetPlayerClient> client;
    if (!session.CreateClient(client, std::make_unique<DemoEnd::System>(&end),
                              std::make_unique<DemoEnd::Reception>(&end), name)) {
        std::printf("no client player %s\n", name);
        return false;
    }
    end.player = std::move(client);
    return true;
}

int DemoLoopback(const CNorvastScenarioMap& scenario) {
    std::printf("== loop-back: a server player and two hot-seat clients in one process\n");
    DemoPump pump;
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    DemoEnd server("server", pump.mutex, pump.changed), alda("client Alda", pump.mutex, pump.changed),
        bren("client Bren", pump.mutex, pump.changed);
    pump.ends = {&server, &alda, &bren};
    if (!DemoOpenLoopback("Loop-back", server, service, session)) return 1;
    std::printf("server: player %u\n", server.player->GetId());
    for (auto [end, name] : {std::pair{&alda, "Alda"}, std::pair{&bren, "Bren"}}) {
        if (!DemoJoinLoopback(*session, *end, name)) return 1;
        std::printf("client %s: joined as player %u\n", name, end->player->GetId());
        pump.Drain();
    }
    if (!DemoServerSends(server, scenario, "server")) return 1;
    pump.Drain();
    DemoPrintCounts("", {"server", "Alda", "Bren"}, {ObjectKindCounts(scenario), alda.counts, bren.counts});
    std::printf("server: leaves\n");
    server.player.reset();
    pump.Drain();
    alda.player.reset();
    bren.player.reset();
    return alda.refreshed && bren.refreshed && alda.lost && bren.lost ? 0 : 1;
}

// The framed size of each message as the receiver's registry gets it: a map registered before the
// protocol's, with an entry per class of one kind that reads the size from the header.
class DemoSizeEntry : public CNetMsgMapEntry {
public:
    DemoSizeEntry(const char* name, uint32_t& size) : m_name(name), m_size(size) {}
    const char* GetMessageName() const override { return m_name; }
    ENetMsgDispatch Dispatch(const uint8_t* buffer, uint32_t, uint32_t) override {
        m_size = NetMsgCheckHeader(buffer);
        return ENetMsgDispatch::Handled;
    }

private:
    const char* m_name;
    uint32_t& m_size;
};

bool DemoIsCommand(const ProtocolMsgClass& row) {
    return row.kind == EProtocolMsgKind::Command;
}
bool DemoIsRequest(const ProtocolMsgClass& row) {
    return row.kind == EProtocolMsgKind::Request;
}

void DemoAddSizeEntries(CNetMsgMap& map, ProtocolMsgFilter filter, uint32_t& size) {
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    for (size_t i = 0; i < count; ++i)
        if (filter(rows[i])) map.AddEntry(new DemoSizeEntry(rows[i].wireName, size));
}

// Chooses "defend" for every unit, and keeps the record as it stands when a unit of the watched side
// is first to act.
class DemoBattleWatch : public IBattleChooser {
public:
    explicit DemoBattleWatch(bool attackerSide) : m_attackerSide(attackerSide) {}
    CBattleChoice Choose(const INorvastObjectMap*, const CBattleState& state, const CNorvastID& unit,
                         const CBatActionChoices&) override {
        if (!caught && state.IsAttackerUnit(unit) == m_attackerSide) {
            record = state;
            caught = true;
        }
        return CBattleChoice();
    }
    CBattleState record;
    bool caught = false;

private:
    bool m_attackerSide;
};

class DemoBattleSink : public CBatLogic::IResultSender {
public:
    void Send(INorvastObjectMap*, CBattleState*, const CBatActionResult&, const LAttackClass&) override {}
};

// The record the server trusts for the battle of the human's acting stack against the heretic's
// acting stack, at the turn of the human's first unit to act: the battle runs on a copy of the
// scenario loaded from the game folder, so the demonstration's map stays as it was. False when the
// battle cannot be set up.
bool DemoTrustedBattle(const std::string& game, const CNorvastScenarioMap& scenario, const CNorvastID& human,
                       const CNorvastID& heretic, CBattleState& out) {
    const CNorvastID attacker = PlayerRequestActingStack(&scenario, human);
    const CNorvastID defender = PlayerRequestActingStack(&scenario, heretic);
    if (attacker.IsEmpty() || defender.IsEmpty()) return false;
    CNorvastScenarioMap copy(scenario.GetId());
    std::string error;
    if (!LoadScenarioFile(copy, SampleScenarioPath(game), error)) return false;
    CBattleState state;
    state.Init(&copy, attacker, defender, EstimateBattleSideStrength);
    DemoBattleWatch watch(true);
    DemoBattleSink sink;
    CBattleDriver driver(&copy, state, watch, sink);
    // Every unit defends, so the battle cannot end before the attacker's first unit acts: the first
    // round brings each unit's turn.
    for (int step = 0; step < 64 && !watch.caught; ++step)
        if (driver.Step()) break;
    if (!watch.caught) return false;
    out = watch.record;
    return true;
}

// The messages part: on the loop-back transport, one instance of every command from the server to
// a client, and one of every request from the client to the server with the check's answer for the
// sample's human and heretic players. Each receiver's registry holds every class of the kind.
int DemoMessages(const std::string& game, const CNorvastScenarioMap& scenario) {
    std::printf("\n== messages: every command to a client and every request to the server, on the loop-back "
                "transport\n");
    const CNorPlayer* humanPlayer = FindPlayerByRace(LRaceCategory::L_HUMAN, &scenario);
    const CNorPlayer* hereticPlayer = FindPlayerByRace(LRaceCategory::L_HERETIC, &scenario);
    if (!humanPlayer || !hereticPlayer) {
        std::printf("the sample has no human or no heretic player\n");
        return 1;
    }
    const CNorvastID human = humanPlayer->GetId();
    const CNorvastID heretic = hereticPlayer->GetId();
    std::printf("human player %s, heretic player %s\n", human.ToString().c_str(), heretic.ToString().c_str());

    DemoPump pump;
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    DemoEnd server("server", pump.mutex, pump.changed, false),
        alda("client Alda", pump.mutex, pump.changed, false);
    pump.ends = {&server, &alda};
    if (!DemoOpenLoopback("Messages", server, service, session)) return 1;
    if (!DemoJoinLoopback(*session, alda, "Alda")) return 1;
    const uint32_t aldaId = alda.player->GetId();
    pump.Drain();

    // The client's registry: the sizes first, then every command class.
    uint32_t size = 0;
    int commands = 0;
    CNetMsgMap aldaSizes(&alda.Registry()), aldaCommands(&alda.Registry());
    DemoAddSizeEntries(aldaSizes, DemoIsCommand, size);
    RegisterProtocolMessages(
        aldaCommands,
        [&](const CNetMsg& msg, uint32_t, uint32_t) {
            std::printf("  %-34s %5u bytes\n", msg.GetTypeName(), size);
            ++commands;
            return true;
        },
        DemoIsCommand);

    // The trusted record of the human's battle, when one can be set up.
    CBattleState battleRecord;
    const CBattleState* battle =
        DemoTrustedBattle(game, scenario, human, heretic, battleRecord) ? &battleRecord : nullptr;
    if (battle)
        std::printf("trusted battle: %s against %s, at the turn of the human's first unit to act\n",
                    battle->GetAttackerGroupId().ToString().c_str(),
                    battle->GetDefenderGroupId().ToString().c_str());
    else
        std::printf("trusted battle: none\n");

    // The server's registry: the sizes first, then every request class, each checked for both players.
    // A client of the loop-back session is not its host.
    int requests = 0;
    CNetMsgMap serverSizes(&server.Registry()), serverRequests(&server.Registry());
    DemoAddSizeEntries(serverSizes, DemoIsRequest, size);
    RegisterProtocolMessages(
        serverRequests,
        [&](const CNetMsg& msg, uint32_t, uint32_t) {
            const int forHuman = CheckPlayerRequest(&scenario, human, false, msg, battle);
            const int forHeretic = CheckPlayerRequest(&scenario, heretic, false, msg, battle);
            std::printf("  %-34s %5u bytes  human %2d %-26s  heretic %2d %s\n", msg.GetTypeName(), size,
                        forHuman, DescribePlayerRequestCode(forHuman), forHeretic,
                        DescribePlayerRequestCode(forHeretic));
            ++requests;
            return true;
        },
        DemoIsRequest);

    // Every command, default but for one stack move of the human's acting stack.
    std::printf("server to client Alda, every command:\n");
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    int sentCommands = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!DemoIsCommand(rows[i])) continue;
        std::unique_ptr<CNetMsg> msg = rows[i].create();
        if (auto* move = dynamic_cast<CCmdMoveStackMsg*>(msg.get())) {
            move->stack = PlayerRequestActingStack(&scenario, human);
            move->owner = human;
            const CKyPoint at = GetStackPosition(&scenario, move->stack);
            for (int step = 0; step <= 3; ++step)
                move->path.push_back(CKyPoint(at.x + step, at.y));
        }
        if (!DemoSend(server, aldaId, *msg, rows[i].wireName)) return 1;
        ++sentCommands;
        pump.Drain();
    }

    std::printf("client Alda to the server, every request acting for the human player:\n");
    std::vector<std::unique_ptr<CNetMsg>> samples;
    MakePlayerRequestSamples(&scenario, human, heretic, battle, samples);
    for (const std::unique_ptr<CNetMsg>& msg : samples) {
        if (!DemoSend(alda, kNetPlayerServer, *msg, msg->GetTypeName())) return 1;
        pump.Drain();
    }
    std::printf("messages: %d commands and %d requests crossed the loop-back exchange\n", commands, requests);
    alda.player.reset();
    pump.Drain();
    server.player.reset();
    return commands == sentCommands && requests == int(samples.size()) && commands > 0 && requests > 0 ? 0
                                                                                                       : 1;
}

bool DemoTcpService(std::unique_ptr<IKyNetService>& service, const KyNetTransportSettings& settings) {
    std::vector<DPConnectionInfo> connections;
    return CKyNetFactoryDPlay::EnumConnections(connections, true) && !connections.empty() &&
           CKyNetFactoryDPlay::CreateService(service, connections[0], nullptr, settings) && service;
}

// The hosting process: it serves its first player, then ends when its input ends.
int DemoHost(const std::string& game) {
    SampleToolScenario scenario;
    if (!OpenSampleToolScenario(game, scenario)) return 1;
    KyNetTransportSettings settings;
    settings.bindAddress = "127.0.0.1";
    settings.sessionPort = 0; // free ports, read back once the session is hosted
    settings.listingPort = 0;
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    if (!DemoTcpService(service, settings) ||
        !service->CreateSession(session, kDemoApplication, kDemoSession, kDemoPassword) || !session) {
        std::printf("host: no session\n");
        return 1;
    }
    DemoPump pump;
    DemoEnd server("host", pump.mutex, pump.changed);
    pump.ends = {&server};
    std::unique_ptr<IKyNetPlayerServer> serverPlayer;
    if (!session->CreateServer(serverPlayer, std::make_unique<DemoEnd::System>(&server),
                               std::make_unique<DemoEnd::Reception>(&server))) {
        std::printf("host: no server player\n");
        return 1;
    }
    uint16_t sessionPort = 0, listingPort = 0;
    if (!KyNetGetHostPorts(session.get(), sessionPort, listingPort)) {
        std::printf("host: no ports\n");
        return 1;
    }
    serverPlayer->ChangeMaxPlayers(4);
    server.player = std::move(serverPlayer);
    std::printf("host: session \"%s\" on 127.0.0.1, port %u, listing port %u, password required\n",
                kDemoSession, unsigned(sessionPort), unsigned(listingPort));
    std::printf("host: waiting for a player\n");
    std::thread reader([&pump] {
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        std::lock_guard<std::mutex> lock(pump.mutex);
        pump.inputEnded = true;
        pump.changed.notify_all();
    });
    bool served = false;
    while (pump.WaitAndDrain()) {
        if (served || server.created.empty()) continue;
        served = true;
        if (!DemoServerSends(server, *scenario.map, "host")) break;
        std::printf("host: refresh sent\n");
    }
    reader.join();
    std::printf("host: ends the session\n");
    server.player.reset();
    session.reset();
    service.reset();
    return served ? 0 : 1;
}

// The joining process: it lists, is refused with a wrong password, joins with the right one, and
// takes what comes until its session is lost.
int DemoClient(const std::string& game, uint16_t listingPort) {
    std::string error;
    auto env = LoadGameGlobals(game, error);
    if (!env) {
        std::printf("client: the global data does not load: %s\n", error.c_str());
        return 1;
    }
    KyNetTransportSettings settings;
    settings.listingPort = listingPort;
    std::unique_ptr<IKyNetService> service;
    if (!DemoTcpService(service, settings)) {
        std::printf("client: no service\n");
        return 1;
    }
    std::vector<std::unique_ptr<IKyNetSessEnum>> found;
    // The reply may come after the listing window on a loaded machine: ask again while none came.
    for (int attempt = 0; attempt < 20 && found.empty(); ++attempt)
        service->EnumSessions(found, kDemoApplication, nullptr, true, true);
    std::printf("client: %zu session(s) on the local network\n", found.size());
    for (auto& s : found)
        std::printf("client:   \"%s\", %u of %u players, %s\n", s->GetName().c_str(), s->GetPlayerCount(),
                    s->GetMaxPlayers(), s->IsPasswordRequired() ? "password required" : "no password");
    if (found.empty()) return 1;
    std::unique_ptr<IKyNetSession> session;
    if (service->JoinSession(session, found[0].get(), "griffin") && session) {
        std::printf("client: joined with a wrong password!\n");
        return 1;
    }
    std::printf("client: join with a wrong password refused\n");
    if (!service->JoinSession(session, found[0].get(), kDemoPassword) || !session) {
        std::printf("client: join refused\n");
        return 1;
    }
    DemoPump pump;
    DemoEnd client("client", pump.mutex, pump.changed);
    pump.ends = {&client};
    std::unique_ptr<IKyNetPlayerClient> player;
    if (!session->CreateClient(player, std::make_unique<DemoEnd::System>(&client),
                               std::make_unique<DemoEnd::Reception>(&client), "Alda")) {
        std::printf("client: no player\n");
        return 1;
    }
    std::printf("client: joined \"%s\" with the password as player %u\n", session->GetName().c_str(),
                player->GetId());
    client.player = std::move(player);
    bool told = false;
    while (!client.lost && pump.WaitAndDrain()) {
        if (client.refreshed && !told) {
            told = true;
            DemoPrintCounts("client:", {"client"}, {client.counts});
            std::printf("client: refresh received\n");
        }
    }
    client.player.reset();
    return client.refreshed && client.lost ? 0 : 1;
}

// A child process of the demo with its output (and, when asked, its input) on pipes.
struct DemoChild {
    pid_t pid = -1;
    FILE* out = nullptr;
    int in = -1;

    bool Start(const std::vector<std::string>& args, bool withInput) {
        int o[2], i[2] = {-1, -1};
        // Close-on-exec, so that a later child holds no end of this one's pipes (its input would
        // then never end).
        if (pipe2(o, O_CLOEXEC) != 0 || (withInput && pipe2(i, O_CLOEXEC) != 0)) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, o[1], 1);
        if (withInput) posix_spawn_file_actions_adddup2(&actions, i[0], 0);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const bool started =
            posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(o[1]);
        if (withInput) close(i[0]);
        out = fdopen(o[0], "r");
        in = i[1];
        return started;
    }
    // Prints the child's lines until one starts with `marker` (printed as well); false at its end.
    bool EchoUntil(const char* marker, std::string* found = nullptr) {
        char line[1024];
        while (out && std::fgets(line, sizeof line, out)) {
            std::fputs(line, stdout);
            std::fflush(stdout);
            if (std::strncmp(line, marker, std::strlen(marker)) == 0) {
                if (found) *found = line;
                return true;
            }
        }
        return false;
    }
    int End() {
        if (in >= 0) close(in);
        in = -1;
        EchoUntil("\x01"); // the rest of its lines
        if (out) std::fclose(out);
        out = nullptr;
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
};

// The network part: a host and a client process on 127.0.0.1, their lines in the order of the
// exchange.
int DemoProcesses(const std::string& game) {
    std::printf("\n== network transport: a host and a client process on 127.0.0.1\n");
    std::fflush(stdout);
    DemoChild host, client;
    if (!host.Start({"NetDemo", game, "--host"}, true)) return 1;
    std::string line;
    if (!host.EchoUntil("host: session", &line) || !host.EchoUntil("host: waiting")) return host.End(), 1;
    const char* at = std::strstr(line.c_str(), "listing port ");
    const std::string listing = at ? std::to_string(std::atoi(at + 13)) : "0";
    if (!client.Start({"NetDemo", game, "--client", listing}, false)) return host.End(), 1;
    bool ok = client.EchoUntil("client: joined") && host.EchoUntil("host: refresh sent") &&
              client.EchoUntil("client: refresh received");
    const int hostStatus = host.End();
    const int clientStatus = client.End();
    return ok && hostStatus == 0 && clientStatus == 0 ? 0 : 1;
}

// The classes of the protocol's table by kind: what the messages part sends and checks.
int DemoTable() {
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    int kinds[4] = {};
    for (size_t i = 0; i < count; ++i)
        ++kinds[int(rows[i].kind)];
    std::printf("protocol table: %d commands, %d requests, %d session classes, %d refresh\n",
                kinds[int(EProtocolMsgKind::Command)], kinds[int(EProtocolMsgKind::Request)],
                kinds[int(EProtocolMsgKind::Session)], kinds[int(EProtocolMsgKind::Refresh)]);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--table") == 0) return DemoTable();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    const std::string game = argv[1];
    if (argc >= 3 && std::strcmp(argv[2], "--host") == 0) {
        setvbuf(stdout, nullptr, _IOLBF, 0);
        return DemoHost(game);
    }
    if (argc >= 4 && std::strcmp(argv[2], "--client") == 0) {
        setvbuf(stdout, nullptr, _IOLBF, 0);
        return DemoClient(game, uint16_t(std::atoi(argv[3])));
    }
    SampleToolScenario scenario;
    if (!OpenSampleToolScenario(game, scenario)) return 1;
    if (DemoLoopback(*scenario.map) != 0) return 1;
    if (DemoMessages(game, *scenario.map) != 0) return 1;
    return DemoProcesses(game);
}
