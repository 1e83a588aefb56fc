// RunServer <game folder> --game: plays the sample scenario headless until game turn 20, one scripted
// human (who ends each turn at once) against the computer players, one line per turn of his (game
// turn, player, requests he sent, commands he received, bank), checking his copy of the scenario
// against the server's after each.
// RunServer <game folder> --story: the same game told as a story, the human scripted to act (his thief
// looks into the Sunken Vault, he casts an attack spell, his company fights the Vault's guards on
// automatic battle and loots it): one line per turn of the human (game turn, player, then what the
// server did since the line before: the events fired, by name and the player they fired for, from
// "Event.log"; the battles that ended, with the winner and the round; loot; thief results; spells
// cast, from the commands the human received), then whether the scenario ended. It makes "Event.log"
// empty in the game folder first, so that the server writes it.
// RunServer <game folder> --saved: a scripted human and two computer players play ten turns headless,
// one line per turn; the human saves at turn 5, the save is reloaded and saved again, and whether the
// bytes repeat is printed (HeadlessGameRun.h).
// RunServer <game folder> --four: four computer players play the four-player sample S004SC0000 to its end,
// the scripted client in the neutral seat; per turn, one line per player with its bank and what each
// layer of its computer player did and the orders of the stacks its tactical acts were for, one line
// of the stacks' deeds; then who won on which turn (or that the long winter ended the game), and
// whether the client's copy equalled the server's model at each turn. With --seed <n> the game starts
// from the whole generator state that seed gives (as a soak game of that seed).
// RunServer <game folder> --campaign: a campaign save and the next quest (RunServerCampaign.h).
// RunServer <game folder> [--lobby]: runs the game server on the sample scenario of the game
// folder's scenario tables and plays the lobby with scripted clients: first over the loop-back
// transport (a host and a guest in this process), then over TCP on 127.0.0.1 (the host's client in
// this process, the guest in a second process: RunServer <game folder> --client <listing port>, which
// with --stay leaves only once its standard input ends, and with --battle, once started, answers each
// battle choice it is asked for with the computer's choice on its copy of the scenario until the battle
// ends ("guest: battle over, <n> answers"), then leaves).
// For each client it prints the messages of each lobby step (class and addressee; a command's
// addressee is its player or "all", another message's the receiving client's net id), then the turn
// order the host's start fixed.
#include "HeadlessGameRun.h"

#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "GlobalData/CGlobalData.h"
#include "KyBase/CKyStream.h"
#include "Network2/CNetMsg.h"
#include "Network2/KyNetFactory.h"
#include "Protocol/CCommandMsg.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "BattleRecord/BatActionCodes.h"
#include "Rules/CStackMovePath.h"
#include "Rules/StrategicSpellRules.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"
#include "SampleData/CSampleFourScenario.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "Server/CNorServer.h"
#include "Server/CNorServerBuilderFull.h"
#include "Server/CNorServerLogic.h"
#include "Server/CServerAiHandle.h"
#include "Server/CScriptedClient.h"
#include "Server/CScriptedTurnGame.h"
#include "RunServerCampaign.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const KyNetGuid& kRunServerApplication = kScriptedClientApplication;

// "CPlayerListMsg>2", runs of one text collapsed into "... x<n>".
std::string RunStepLine(const CScriptedClient& client, size_t from) {
    std::vector<std::string> items;
    const auto& received = client.GetReceived();
    for (size_t i = from; i < received.size(); ++i) {
        const CScriptedClient::Received& r = received[i];
        std::string name =
            r.className.size() > 6 ? r.className.substr(4, r.className.size() - 6) : r.className;
        std::string to = std::to_string(r.to);
        const ProtocolMsgClass* row = FindProtocolMsgClass(r.className.c_str());
        if (row && row->kind == EProtocolMsgKind::Command && r.frame.size() >= kNetMsgHeaderSize + 4) {
            const CNorvastID player = CNorvastID::FromRaw(NetMsgReadU32(r.frame.data() + kNetMsgHeaderSize));
            to = CCommandMsg::IsForAllPlayers(player) ? "all" : player.ToString().c_str();
        }
        items.push_back(name + ">" + to);
    }
    std::string line;
    for (size_t i = 0; i < items.size();) {
        size_t run = 1;
        while (i + run < items.size() && items[i + run] == items[i])
            ++run;
        line += (line.empty() ? "" : ", ") + items[i] + (run > 1 ? " x" + std::to_string(run) : "");
        i += run;
    }
    return line.empty() ? "(nothing)" : line;
}

void RunPrintStep(const char* who, const char* step, CScriptedClient& client, size_t& mark) {
    std::printf("  %-5s %-6s %s\n", who, step, RunStepLine(client, mark).c_str());
    mark = client.GetReceived().size();
}

// Waits until the server has answered everything the client sent before (the version question is
// answered in order).
bool RunSettle(CScriptedClient& client) {
    CMenusReqVersionMsg marker;
    const size_t before = client.GetReceived().size();
    if (!client.Send(marker) || !client.PumpUntilClass("CGameVersionMsg", before)) return false;
    return true;
}

// Drops the version answers the settling added, so that the lines show the lobby's own messages.
void RunDropMarkers(CScriptedClient& client, size_t from) {
    auto& received = const_cast<std::vector<CScriptedClient::Received>&>(client.GetReceived());
    for (size_t i = received.size(); i-- > from;)
        if (received[i].className == CGameVersionMsg::kWireName) received.erase(received.begin() + long(i));
}

// The logic the builder made; on the server thread.
CNorServerLogic* RunLogic(CNorServer& server) {
    return static_cast<CNorServerLogic*>(server.GetLogic());
}

std::string RunTurnOrder(CNorServer& server) {
    std::string order;
    server.RunAndWait([&] {
        const CGlobalData* globals = GlobalDataGet();
        const auto* races = globals ? globals->GetEnumTable<LRaceCategory>() : nullptr;
        for (const ServerPlayerEntry& entry : RunLogic(server)->GetPlayerTable()) {
            const char* text = races ? races->TextOf(entry.race.GetValue()) : nullptr;
            order += (order.empty() ? "" : ", ") + std::string(text ? text : "?");
        }
    });
    return order;
}

bool RunRace(CScriptedClient& client, const LRaceCategory& race) {
    CMenusReqRaceMsg msg;
    msg.race = race;
    const size_t before = client.GetReceived().size();
    return client.Send(msg) && client.PumpUntilClass("CMenusAnsRaceMsg", before);
}

bool RunStart(CScriptedClient& client) {
    CMenusReqStartGameMsg start;
    const size_t before = client.GetReceived().size();
    return client.Send(start) && client.PumpUntilClass("CStartScenarioMsg", before) &&
           client.PumpUntilClass("CJoinGameMsg", before);
}

CNorServerBuilderFull* RunBuilder(const std::string& game, bool hotSeat,
                                  const char* scenario = "S001SC0000") {
    CNorServerBuilderFull::Options options;
    options.maxPlayers = 4;
    options.network = true;
    options.hotSeat = hotSeat;
    options.gameFolder = game;
    return new CNorServerBuilderFull(CNorvastID::FromString(scenario), options);
}

// The computer players' slices read a clock that moves one millisecond at each reading, so that a
// slice holds the same steps however fast the machine runs and a game plays the same way every run.
void RunStepClock(CNorServer& server) {
    server.RunAndWait(
        [&] { RunLogic(server)->SetAiClock([ticks = int64_t{0}]() mutable { return ++ticks; }); });
}

// Joins and waits until the server has taken the join (the host is the first the server hears of).
bool RunJoin(CNorServer& server, CScriptedClient& client, IKyNetSession* session, const char* name) {
    if (!client.Join(session, name)) return false;
    const uint32_t id = client.GetId();
    return client.Pump([&] {
        bool seen = false;
        server.RunAndWait([&] { seen = RunLogic(server) && RunLogic(server)->HasSeenJoin(id); });
        return seen;
    });
}

int RunLoopback(const std::string& game) {
    std::printf("== loop-back: host and guest in this process\n");
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    if (!CreateHotseatService(service, nullptr) ||
        !service->CreateSession(session, kRunServerApplication, "RunServer", nullptr))
        return 1;
    CNorServer server(session.get(), RunBuilder(game, true));
    if (!server.Start()) return 1;
    CScriptedClient host, guest;
    if (!RunJoin(server, host, session.get(), "Ayla") || !RunJoin(server, guest, session.get(), "Bram"))
        return 1;
    size_t hostMark = 0, guestMark = 0;
    if (!RunRace(host, LRaceCategory::L_HUMAN) || !RunSettle(guest)) return 1;
    RunDropMarkers(guest, guestMark);
    RunPrintStep("host", "race", host, hostMark);
    RunPrintStep("guest", "race", guest, guestMark);
    if (!RunRace(guest, LRaceCategory::L_HERETIC) || !RunSettle(host)) return 1;
    RunDropMarkers(host, hostMark);
    RunPrintStep("host", "race", host, hostMark);
    RunPrintStep("guest", "race", guest, guestMark);
    if (!RunStart(host) || !RunSettle(guest)) return 1;
    RunDropMarkers(guest, guestMark);
    RunPrintStep("host", "start", host, hostMark);
    RunPrintStep("guest", "start", guest, guestMark);
    if (!RunStart(guest) || !RunSettle(host)) return 1;
    RunDropMarkers(host, hostMark);
    RunPrintStep("host", "start", host, hostMark);
    RunPrintStep("guest", "start", guest, guestMark);
    std::printf("  turn order: %s\n", RunTurnOrder(server).c_str());
    guest.Leave();
    host.Leave();
    server.Stop();
    return 0;
}

std::unique_ptr<IKyNetService> RunTcpService(uint16_t listingPort) {
    KyNetTransportSettings settings;
    settings.bindAddress = "127.0.0.1";
    settings.sessionPort = 0;
    settings.listingPort = listingPort;
    std::vector<DPConnectionInfo> connections;
    std::unique_ptr<IKyNetService> service;
    if (!CKyNetFactoryDPlay::EnumConnections(connections, true) || connections.empty() ||
        !CKyNetFactoryDPlay::CreateService(service, connections[0], nullptr, settings))
        return nullptr;
    return service;
}

// The guest's answer to a battle choice: the computer's choice on the guest's copy; without a copy,
// the asked unit defends.
CStackBattleActionMsg RunBattleAnswer(CScriptedClient& guest, const CCmdBattleChooseActionMsg& asked) {
    CStackBattleActionMsg answer;
    answer.battle = asked.battle;
    answer.kind = 4;
    answer.attackOwner = asked.unit;
    if (!guest.GetCopy()) return answer;
    CBattleState copy = asked.battle;
    CBatActionChoices choices;
    GetBattleActionChoices(guest.GetCopy(), &copy, asked.unit, choices);
    const CBattleChoice choice = CComputerBattleChooser().Choose(guest.GetCopy(), copy, asked.unit, choices);
    answer.kind = choice.kind;
    answer.target = choice.target;
    answer.attackOwner = choice.owner;
    return answer;
}

// Answers every battle choice the guest is asked for until a battle ends; the count of answers, or
// -1 when a message does not read or the wait for the next one fails.
int RunBattleScript(CScriptedClient& guest) {
    int answers = 0;
    for (size_t next = guest.GetReceived().size();; ++next) {
        if (next >= guest.GetReceived().size() &&
            !guest.Pump([&] { return guest.GetReceived().size() > next; }))
            return -1;
        const CScriptedClient::Received& r = guest.GetReceived()[next];
        if (r.className == CCmdBattleEndMsg::kWireName) return answers;
        if (r.className != CCmdBattleChooseActionMsg::kWireName) continue;
        CCmdBattleChooseActionMsg asked;
        CStreamBits stream(r.frame.data(), int32_t(r.frame.size()), false);
        if (!StreamNetMsg(asked, stream)) return -1;
        CStackBattleActionMsg answer = RunBattleAnswer(guest, asked);
        if (!guest.Send(answer)) return -1;
        ++answers;
    }
}

// The guest's process: joins the session the listing port names, takes the heretic's seat, starts
// once the host has, prints its steps and leaves; with `stay`, only once its standard input ends;
// with `battle`, once a battle it is asked in has ended.
int RunClient(const std::string& game, uint16_t listingPort, bool stay, bool battle) {
    std::string error;
    auto env = LoadGameGlobals(game, error);
    if (!env) return 1;
    std::unique_ptr<IKyNetService> service = RunTcpService(listingPort);
    if (!service) return 1;
    std::vector<std::unique_ptr<IKyNetSessEnum>> found;
    for (int attempt = 0; attempt < 20 && found.empty(); ++attempt)
        service->EnumSessions(found, kRunServerApplication, nullptr, true, false);
    std::unique_ptr<IKyNetSession> session;
    if (found.empty() || !service->JoinSession(session, found[0].get(), nullptr) || !session) {
        std::printf("guest: no session\n");
        return 1;
    }
    CScriptedClient guest;
    if (!guest.Join(session.get(), "Bram")) return 1;
    size_t mark = 0;
    if (!RunRace(guest, LRaceCategory::L_HERETIC)) return 1;
    RunPrintStep("guest", "race", guest, mark);
    std::printf("guest: seated\n");
    // The host starts when he reads the line above; the guest follows once the host is in.
    if (!guest.PumpUntilClass("CJoinGameMsg", mark)) return 1;
    RunPrintStep("guest", "start", guest, mark);
    if (!RunStart(guest)) return 1;
    RunPrintStep("guest", "start", guest, mark);
    std::printf("guest: done\n");
    if (battle) {
        const int answers = RunBattleScript(guest);
        if (answers < 0) {
            std::printf("guest: battle failed\n");
            return 1;
        }
        std::printf("guest: battle over, %d answers\n", answers);
    }
    if (stay) {
        char ignored[256];
        while (read(0, ignored, sizeof ignored) > 0) {
        }
    }
    guest.Leave();
    return 0;
}

int RunTcp(const std::string& game, const char* program) {
    std::printf("== TCP on 127.0.0.1: the host's client in this process, the guest in a second one\n");
    std::fflush(stdout);
    std::unique_ptr<IKyNetService> service = RunTcpService(0);
    std::unique_ptr<IKyNetSession> session;
    if (!service || !service->CreateSession(session, kRunServerApplication, "RunServer", nullptr) || !session)
        return 1;
    CNorServer server(session.get(), RunBuilder(game, false));
    if (!server.Start()) return 1;
    uint16_t sessionPort = 0, listingPort = 0;
    if (!KyNetGetHostPorts(session.get(), sessionPort, listingPort)) return 1;
    CScriptedClient host;
    if (!RunJoin(server, host, session.get(), "Ayla")) return 1;
    size_t hostMark = 0;
    if (!RunRace(host, LRaceCategory::L_HUMAN)) return 1;
    RunPrintStep("host", "race", host, hostMark);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string port = std::to_string(listingPort);
    std::vector<std::string> args = {program, game, "--client", port};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* child = fdopen(out[0], "r");
    bool ok = spawned && child;
    char line[4096];
    auto echoUntil = [&](const char* marker) {
        while (child && std::fgets(line, sizeof line, child)) {
            if (std::strncmp(line, marker, std::strlen(marker)) == 0) return true;
            std::fputs(line, stdout);
        }
        return false;
    };
    ok = ok && echoUntil("guest: seated");
    if (ok) {
        RunSettle(host);
        RunDropMarkers(host, hostMark);
        RunPrintStep("host", "race", host, hostMark);
        ok = RunStart(host);
        RunPrintStep("host", "start", host, hostMark);
    }
    ok = echoUntil("guest: done") && ok;
    if (ok) {
        RunSettle(host);
        RunDropMarkers(host, hostMark);
        RunPrintStep("host", "start", host, hostMark);
        std::printf("  turn order: %s\n", RunTurnOrder(server).c_str());
    }
    if (child) std::fclose(child);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    host.Leave();
    server.Stop();
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// The events "Event.log" tells of from byte `from` on, each as its name and the player it fired for;
// `from` moves past what was read.
std::vector<std::string> RunFiredEvents(const std::string& logPath, std::streamoff& from) {
    std::vector<std::string> names;
    std::ifstream log(logPath, std::ios::binary);
    log.seekg(from);
    std::string line;
    // Only whole lines: the server may be writing the next one.
    while (log.peek() != EOF && std::getline(log, line) && !log.eof()) {
        from = log.tellg();
        const size_t end = line.rfind("' met all ");
        const size_t player = line.rfind("for player ");
        if (line.size() > 1 && line[0] == '\'' && end != std::string::npos && player != std::string::npos)
            names.push_back(line.substr(1, end - 1) + " (" + line.substr(player + 11) + ")");
    }
    return names;
}

// The received message as a message of its class; false when it is another class or does not read.
template <class T>
bool RunRead(const CScriptedClient::Received& received, T& message) {
    if (received.className != T::kWireName) return false;
    CStreamBits stream(received.frame.data(), int32_t(received.frame.size()), false);
    return StreamNetMsg(message, stream);
}

std::string RunCell(const CKyPoint& cell) {
    return "(" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ")";
}

// The story's human: in his first turn his thief beside the Sunken Vault walks onto it and takes the
// first action offered; every turn his company walks from the capital towards the Vault (as far as
// its moves reach) until the Vault is looted or the company is gone, and he casts his attack spell
// on the heretic Vault Delvers once his copy shows the cast may go. He answers every battle choice
// with automatic battle. He decides everything from his own copy of the scenario.
class RunStoryHuman {
public:
    RunStoryHuman(CScriptedClient& client, const CNorvastID& player) : m_client(client), m_player(player) {}

    // Plays his part of the turn; false, with the reason in `error`, when the server stopped answering.
    bool Act(int32_t turn, std::string& error) {
        CNorvastScenarioMap* copy = m_client.GetCopy();
        if (!copy) return Fail("the human has no copy", error);
        if (turn == 1 && !Begin(*copy)) return Fail("the first turn's stacks are not in the copy", error);
        if (turn == 1 && !Walk(m_thief, kVault)) return Fail("the thief did not walk", error);
        const CNorRuin* vault = GetRuin(copy, m_vault);
        if (GetStack(copy, m_company) && vault && vault->GetLooter().IsEmpty() && !Walk(m_company, kVault))
            return Fail("the company did not walk", error);
        // His fire on the Vault Delvers, once, as soon as his copy shows that the cast may go.
        const CNorvastID fire = CNorvastID::FromString(kFire);
        if (!m_cast && CheckCastSpell(copy, fire, m_player, kDelvers, true, false, false) == kSpellOk) {
            CSpellCastMsg cast;
            cast.spell = fire;
            cast.cell = kDelvers;
            m_cast = true;
            if (!m_client.Send(cast) || !Settle()) return Fail("the cast was not answered", error);
        }
        return true;
    }

private:
    static constexpr CKyPoint kVault{16, 38};
    static constexpr CKyPoint kCapital{2, 12};
    static constexpr CKyPoint kThief{19, 41};
    static constexpr CKyPoint kDelvers{15, 39};
    static constexpr const char* kFire = "G000SS0001";

    static bool Fail(const char* what, std::string& error) {
        error = what;
        return false;
    }

    // The thief beside the Vault, the company of three in the capital and the Vault, from the copy.
    bool Begin(CNorvastScenarioMap& copy) {
        for (iterator_omap it(&copy, kIdTypeStack); !it.IsEnd(); it.Next()) {
            const CNorStack* stack = GetStack(&copy, *it.GetId());
            if (!stack || stack->GetOwner() != m_player) continue;
            if (!stack->IsInside() && stack->GetPosition() == kThief) m_thief = stack->GetId();
            if (stack->IsInside() && stack->GetPosition() == kCapital &&
                stack->GetGroup().GetUnits().size() >= 3)
                m_company = stack->GetId();
        }
        if (const CNorvastPlan* plan = GetNorvastPlan(&copy))
            m_vault = plan->GetObjectAt(kVault, kIdTypeRuin);
        return !m_thief.IsEmpty() && !m_company.IsEmpty() && !m_vault.IsEmpty();
    }

    // The stack walks the route its copy finds towards the cell (the server cuts it where its moves
    // end); false when no answer came. A stack with no route stays.
    bool Walk(const CNorvastID& stack, const CKyPoint& target) {
        CStackMoveMsg move;
        move.stack = stack;
        move.moveValue1 = target.x;
        move.moveValue2 = target.y;
        {
            CStackMovePath route(m_client.GetCopy(), stack, target, false, false, CStackMovePath::kModePlain,
                                 false, false, false, false);
            // As far as its moves of this turn reach; a route cut short ends on its last cell.
            const CNorStack* walker = GetStack(m_client.GetCopy(), stack);
            for (const CRoutePoint& point : route.GetRoute())
                if (walker && point.cost < walker->GetMove()) move.route.push_back(point);
            if (!move.route.empty() && move.route.size() < route.GetRoute().size()) {
                move.moveValue1 = move.route.back().cell.x;
                move.moveValue2 = move.route.back().cell.y;
            }
        }
        if (move.route.empty()) return true;
        // The route starts where the stack does: its cell, or its town's entrance.
        move.start = move.route.front().cell;
        return m_client.Send(move) && Settle();
    }

    // Waits until the server answered everything sent, answering each battle choice he is asked for
    // with automatic battle and each thief offer with its first action, until nothing more is asked.
    bool Settle() {
        for (;;) {
            CMenusReqVersionMsg marker;
            const size_t before = m_client.GetReceived().size();
            if (!m_client.Send(marker) || !m_client.PumpUntilClass("CGameVersionMsg", before)) return false;
            std::optional<CStackBattleActionMsg> battle;
            std::vector<CNobleActionMsg> offers;
            const auto& received = m_client.GetReceived();
            for (; m_seen < received.size(); ++m_seen) {
                CCmdBattleChooseActionMsg asked;
                CCmdNobleActionMsg offer;
                if (RunRead(received[m_seen], asked) && asked.GetPlayer() == m_player) {
                    battle.emplace();
                    battle->battle = asked.battle;
                    battle->kind = kBatActionAutoBattle;
                    battle->target = asked.unit;
                    battle->attackOwner = asked.unit;
                } else if (RunRead(received[m_seen], offer) && offer.owner == m_player &&
                           !offer.actions.empty()) {
                    CNobleActionMsg action;
                    action.stack = offer.stack;
                    action.target = offer.target;
                    action.object = CNorvastID();
                    action.action = offer.actions[0].GetValue();
                    offers.push_back(action);
                }
            }
            // Only the latest choice is still open.
            if (battle && !m_client.Send(*battle)) return false;
            for (CNobleActionMsg& action : offers)
                if (!m_client.Send(action)) return false;
            if (!battle && offers.empty()) return true;
        }
    }

    CScriptedClient& m_client;
    CNorvastID m_player;
    CNorvastID m_thief, m_company, m_vault;
    size_t m_seen = 0;
    bool m_cast = false;
};

// What the server told the human of in the messages from `from` on: battles (attacker against
// defender, the winner and the round reached), loot, thief results and spells cast.
struct RunTurnDeeds {
    std::string battles, loot, thieves, spells;

    static void Add(std::string& column, const std::string& item) {
        column += (column.empty() ? "" : "; ") + item;
    }
    void Read(const CScriptedClient& client, size_t from) {
        const auto& received = client.GetReceived();
        for (size_t i = from; i < received.size(); ++i) {
            CCmdBattleEndMsg end;
            CCmdLootRuinMsg loot;
            CCmdNobleResultMsg noble;
            CCmdCastSpellMsg cast;
            if (RunRead(received[i], end)) {
                const CBattleState& b = end.battle;
                Add(battles,
                    std::string(b.GetAttackerGroupId().ToString().c_str()) + " vs " +
                        b.GetDefenderGroupId().ToString().c_str() + " won by " +
                        (end.winnerGroup.IsEmpty() ? std::string("nobody")
                                                   : std::string(end.winnerGroup.ToString().c_str())) +
                        " round " + std::to_string(b.GetRound()));
            } else if (RunRead(received[i], loot)) {
                char gold[64] = {};
                Add(this->loot, std::string(loot.ruin.ToString().c_str()) + " by " +
                                    loot.looter.ToString().c_str() + " " + loot.gold.ToString(gold));
            } else if (RunRead(received[i], noble)) {
                const CGlobalData* globals = GlobalDataGet();
                const auto* categories = globals ? globals->GetEnumTable<LNobleActionCat>() : nullptr;
                const char* text = categories ? categories->TextOf(noble.action) : nullptr;
                Add(thieves, std::string(noble.stack.ToString().c_str()) + " " +
                                 (text ? text : std::to_string(noble.action)) + " " +
                                 noble.target.ToString().c_str() +
                                 (noble.success ? " succeeded" : " failed"));
            } else if (RunRead(received[i], cast)) {
                Add(spells, std::string(cast.spell.ToString().c_str()) + " by " +
                                cast.caster.ToString().c_str() + " at " + RunCell(cast.target));
            }
        }
    }
};

int RunGame(const std::string& game, bool story) {
    constexpr int32_t kLastTurn = 20;
    const std::string logPath = game + "/Event.log";
    if (story) {
        std::printf(
            "== scripted single-player game of S001SC0000 to turn %d: per turn of the human, the events "
            "fired, battles, loot, thief actions and spells\n",
            kLastTurn);
        if (!std::ofstream(logPath, std::ios::binary | std::ios::trunc)) return 1;
    } else {
        std::printf("== headless game of S001SC0000 to turn %d: a scripted human, the other seats computer "
                    "players\n",
                    kLastTurn);
    }
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    if (!CreateHotseatService(service, nullptr) ||
        !service->CreateSession(session, kRunServerApplication, "RunServer", nullptr))
        return 1;
    CNorServer server(session.get(), RunBuilder(game, false));
    if (!server.Start()) return 1;
    CScriptedClient host;
    if (!RunJoin(server, host, session.get(), "Ayla") || !RunRace(host, LRaceCategory::L_HUMAN) ||
        !RunStart(host))
        return 1;
    // The computer player's slices are asked for on and on rather than at the server's timer, which
    // would hold each of its acts for a period.
    RunStepClock(server);
    std::atomic<bool> stop{false};
    std::thread slicer([&] {
        while (!stop) {
            server.RunAndWait([&] { RunLogic(server)->AiTimeSlice(); });
            std::this_thread::yield();
        }
    });
    const auto stopSlicing = [&] {
        stop = true;
        if (slicer.joinable()) slicer.join();
    };
    struct Joiner {
        const std::function<void()> stop;
        ~Joiner() { stop(); }
    } joiner{stopSlicing};
    CScriptedTurnGame play(host);
    const auto copyMatches = [&] {
        std::vector<std::string> model;
        server.RunAndWait([&] { model = ObjectRecordSet(*RunLogic(server)->GetObjectMap()); });
        return host.GetCopy() && ObjectRecordSet(*host.GetCopy()) == model;
    };
    std::streamoff logRead = 0;
    size_t told = 0;
    std::string failure;
    std::optional<RunStoryHuman> human;
    const bool played = play.Play(kLastTurn, copyMatches, [&](const CScriptedTurnGame::Turn& turn) {
        if (!story) {
            char bank[64] = {};
            turn.treasury.ToString(bank);
            std::printf("  turn %2d  %s  requests %d  commands %3d  bank %s\n", turn.gameTurn,
                        turn.player.ToString().c_str(), turn.requests, turn.commands, bank);
            return;
        }
        if (!human) human.emplace(host, turn.player);
        if (failure.empty() && !human->Act(turn.gameTurn, failure))
            failure = "turn " + std::to_string(turn.gameTurn) + ": " + failure;
        // The server has written what it did before his last request was answered.
        std::string fired;
        for (const std::string& name : RunFiredEvents(logPath, logRead))
            fired += (fired.empty() ? "" : ", ") + name;
        RunTurnDeeds deeds;
        deeds.Read(host, told);
        told = host.GetReceived().size();
        const auto column = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
        std::printf("  turn %2d  %s  events: %s  battles: %s  loot: %s  thieves: %s  spells: %s\n",
                    turn.gameTurn, turn.player.ToString().c_str(), column(fired).c_str(),
                    column(deeds.battles).c_str(), column(deeds.loot).c_str(), column(deeds.thieves).c_str(),
                    column(deeds.spells).c_str());
    });
    if (!played) {
        std::printf("  %s\n", play.GetError().c_str());
        return 1;
    }
    if (!failure.empty()) {
        std::printf("  %s\n", failure.c_str());
        return 1;
    }
    if (story) {
        bool over = false;
        server.RunAndWait([&] { over = RunLogic(server)->IsScenarioOver(); });
        std::printf(over ? "  the scenario ended\n" : "  no winner: the scenario did not end by turn %d\n",
                    kLastTurn);
    } else {
        std::printf("  the client's copy equalled the server's model at each turn\n");
    }
    stopSlicing();
    host.Leave();
    server.Stop();
    return 0;
}

// What the stacks did between two turn starts of the client, read from the commands it received:
// the moves, each battle with its winner, the cities and capitals taken, the stacks destroyed and the
// ruins looted, the bags taken and the rods broken.
struct RunFourDeeds {
    int32_t moves = 0;
    std::string battles, captures, lost, loot, bags, rods;

    void Read(const CScriptedClient& client, size_t from) {
        const auto& received = client.GetReceived();
        for (size_t i = from; i < received.size(); ++i) {
            CCmdMoveStackMsg move;
            CCmdBattleEndMsg end;
            CCmdOccupyCityMsg occupy;
            CCmdCaptureCapitalMsg capital;
            CCmdStackDestroyedMsg destroyed;
            CCmdLootRuinMsg looted;
            CCmdPickupBagMsg bag;
            CCmdBreakRodMsg rod;
            if (RunRead(received[i], move)) {
                ++moves;
            } else if (RunRead(received[i], end)) {
                const CBattleState& b = end.battle;
                RunTurnDeeds::Add(battles, std::string(b.GetAttackerGroupId().ToString().c_str()) + " vs " +
                                               b.GetDefenderGroupId().ToString().c_str() + " won by " +
                                               (end.winnerGroup.IsEmpty()
                                                    ? std::string("nobody")
                                                    : std::string(end.winnerGroup.ToString().c_str())));
            } else if (RunRead(received[i], occupy)) {
                if (occupy.taken)
                    RunTurnDeeds::Add(captures, std::string(occupy.city.ToString().c_str()) + " by " +
                                                    occupy.capturer.ToString().c_str());
            } else if (RunRead(received[i], capital)) {
                RunTurnDeeds::Add(captures, std::string("the capital of ") +
                                                capital.previousOwner.ToString().c_str() + " by " +
                                                capital.stack.ToString().c_str());
            } else if (RunRead(received[i], destroyed)) {
                if (destroyed.destroyed) RunTurnDeeds::Add(lost, destroyed.stack.ToString().c_str());
            } else if (RunRead(received[i], looted)) {
                char gold[64] = {};
                RunTurnDeeds::Add(loot, std::string(looted.ruin.ToString().c_str()) + " by " +
                                            looted.looter.ToString().c_str() + " " +
                                            looted.gold.ToString(gold));
            } else if (RunRead(received[i], bag)) {
                RunTurnDeeds::Add(bags, bag.stack.ToString().c_str());
            } else if (RunRead(received[i], rod)) {
                RunTurnDeeds::Add(rods, rod.stack.ToString().c_str());
            }
        }
    }
    std::string Line(int32_t turn) const {
        const auto column = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
        char head[64];
        std::snprintf(head, sizeof head, "  turn %2d  moves %d", turn, moves);
        return head + ("  battles: " + column(battles)) + "  captures: " + column(captures) +
               "  stacks lost: " + column(lost) + "  ruins looted: " + column(loot) +
               "  bags taken: " + column(bags) + "  rods broken: " + column(rods);
    }
};

// The name under which a layer's act is counted: the operational layer's heal and threat spells and
// the defenders it posts or lets go, the tactical layer's acts by what they do.
// The players of the map in the order of their ids.
std::vector<CNorvastID> RunFourPlayers(const INorvastObjectMap* map) {
    std::vector<CNorvastID> players;
    for (iterator_omap it(map, kIdTypePlayer); !it.IsEnd(); it.Next())
        players.push_back(*it.GetId());
    std::sort(players.begin(), players.end());
    return players;
}

std::string RunFourActName(size_t layer, ServerActionId action, const ServerActionArgs& args) {
    if (layer == 1 || layer == 3) {
        // The operational layer heals with its own mana and pays a threat from the bank.
        if (action == ServerActionId::SpellCast)
            return !args.flag ? "heal spell" : args.value2 == 1 ? "summon on a threat" : "spell on a threat";
        if (action == ServerActionId::StackChangeOrder)
            return args.value == LOrderCategory::L_DEFEND_CITY.GetValue() ? "defender posted"
                                                                          : "defender released";
    }
    static const std::pair<ServerActionId, const char*> names[] = {
        {ServerActionId::StackMove, "move"},
        {ServerActionId::StackEmptyMoveAllowance, "stop"},
        {ServerActionId::SpellCast, "spell"},
        {ServerActionId::NobleAction, "noble act"},
        {ServerActionId::NobleActionCancel, "noble act cancelled"},
        {ServerActionId::SiteBuyItem, "item bought"},
        {ServerActionId::SiteBuySpell, "spell bought"},
        {ServerActionId::SiteBuyUnit, "mercenary hired"},
        {ServerActionId::SiteTrainUnit, "unit trained"},
        {ServerActionId::LeaderDropRod, "rod planted"},
        {ServerActionId::StackExchangeItem, "items handed over"},
        {ServerActionId::StackEquipItem, "item equipped"},
        {ServerActionId::StackUsePotion, "potion"},
        {ServerActionId::StackHealUnit, "unit healed"},
        {ServerActionId::StackReviveUnit, "unit revived"},
        {ServerActionId::StackDismissUnit, "unit dismissed"},
        {ServerActionId::StackEnrollUnit, "unit hired"},
        {ServerActionId::StackReorder, "garrison reordered"},
        {ServerActionId::StackChangeOrder, "order changed"},
    };
    for (const auto& [id, name] : names)
        if (id == action) return name;
    return GetServerActionRow(action).name;
}

// Four computer players play the four-player sample from the scenario tables to its end: until one of
// them has won or "The long winter" ends the game at the start of turn kLastTurn, the scripted client
// in the neutral seat ending its turns at once. After each of its turn starts, one line per player
// with the bank the server's model holds and what each layer of its computer player did since the
// line before (the strategic acts, the operational layer's heals, defenders and threat spells, the
// tactical layer's moves and other acts; those refused or changing nothing apart), then one line with
// the stacks' moves, battles with their winners, captures, stacks lost, ruins looted and the events
// fired (from "Event.log", made empty first so that the server writes it); at the end, who won on
// which turn, or that the long winter ended it. The test asks for the computer players' slices on and
// on instead of waiting for the server's timer.
int RunFour(const std::string& game, uint32_t seed) {
    constexpr int32_t kLastTurn = CSampleFourObjects::kLastTurn;
    const std::string logPath = game + "/Event.log";
    std::streamoff logRead = 0;
    std::vector<std::string> fired;
    if (!std::ofstream(logPath, std::ios::binary | std::ios::trunc)) return 1;
    // A seed sets the whole generator state before the game, as the soak's games do; without one the
    // game plays from the process's start state.
    if (seed != 0) HeadlessSeedGenerators(seed);
    std::printf(
        "== four computer players play S004SC0000 to its end (a winner, or the long winter at turn %d), "
        "the scripted client in the neutral seat: per turn, each player's bank and what each layer of "
        "its computer player did since the last line and the orders of the stacks it acted for, then "
        "the stacks' moves, battles with their winners, captures, stacks lost, ruins looted, bags "
        "taken and rods broken\n",
        kLastTurn);
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    if (!CreateHotseatService(service, nullptr) ||
        !service->CreateSession(session, kRunServerApplication, "RunServer", nullptr))
        return 1;
    CNorServer server(session.get(), RunBuilder(game, false, "S004SC0000"));
    if (!server.Start()) return 1;
    CScriptedClient host;
    if (!RunJoin(server, host, session.get(), "Ayla") || !RunRace(host, LRaceCategory::L_NEUTRAL) ||
        !RunStart(host))
        return 1;
    // Each player's acts since the last line by layer and name: done, and refused or changing nothing.
    std::mutex actsMutex;
    using ActCounts = std::map<std::string, std::pair<int, int>>;
    std::map<CNorvastID, std::map<int, ActCounts>> acts;
    // Each player's tactical acts done since the last line by the order of the acting stack.
    std::map<CNorvastID, std::map<std::string, int>> orders;
    constexpr int kStrategic = 0, kOperational = 1, kTactical = 2, kReactions = 3;
    server.RunAndWait([&] {
        for (const auto& handle : RunLogic(server)->GetAiHandles()) {
            auto* ai = dynamic_cast<CServerAiHandle*>(handle.get());
            if (!ai) continue;
            ai->SetStrategicActListener([&](const CNorvastID& player, int, const CNorvastID&,
                                            const CNorvastID&, const char* what, bool answer, bool changed) {
                std::lock_guard<std::mutex> lock(actsMutex);
                auto& count = acts[player][kStrategic][what ? what : "?"];
                (answer && changed ? count.first : count.second) += 1;
            });
            ai->SetActionListener([&, ai](ServerActionId action, const ServerActionArgs& args, bool done) {
                const AiPlayer& player = ai->GetAiHandle().GetAiPlayer();
                const size_t layer = player.GetCurrentIndex();
                // The strategic layer's acts are told above; the turn's end and the turn-start bonus are
                // no act of a layer.
                if (action == ServerActionId::EndTurn || action == ServerActionId::AiCheatResource ||
                    action == ServerActionId::AiCheatUnitXP || (player.IsTurnActive() && layer == 0))
                    return;
                const int group = !player.IsTurnActive()     ? kReactions
                                  : layer == 1 || layer == 3 ? kOperational
                                                             : kTactical;
                // The order of the stack a tactical act was made for, as it stands after the act.
                const CNorStack* stack = group == kTactical && done && !args.stack.IsEmpty()
                                             ? GetStack(RunLogic(server)->GetObjectMap(), args.stack)
                                             : nullptr;
                const char* order = stack ? stack->GetOrder().GetText() : nullptr;
                std::lock_guard<std::mutex> lock(actsMutex);
                auto& count = acts[ai->GetPlayer()][group][RunFourActName(layer, action, args)];
                (done ? count.first : count.second) += 1;
                if (order) ++orders[ai->GetPlayer()][order];
            });
        }
    });
    const auto takeActs = [&](const CNorvastID& player) {
        static const char* const groups[] = {"strategic", "operational", "tactical", "reactions"};
        std::lock_guard<std::mutex> lock(actsMutex);
        std::string text;
        for (const auto& [group, counts] : acts[player]) {
            text += std::string("  ") + groups[group] + ": ";
            bool first = true;
            for (const auto& [what, count] : counts) {
                text += (first ? "" : ", ") + what + " " + std::to_string(count.first);
                if (count.second) text += " (" + std::to_string(count.second) + " refused or no change)";
                first = false;
            }
        }
        acts.erase(player);
        if (!orders[player].empty()) {
            text += "  orders acted on: ";
            bool first = true;
            for (const auto& [order, count] : orders[player]) {
                text += (first ? "" : ", ") + order + " " + std::to_string(count);
                first = false;
            }
        }
        orders.erase(player);
        return text;
    };
    RunStepClock(server);
    std::atomic<bool> stop{false};
    std::thread slicer([&] {
        while (!stop) {
            server.RunAndWait([&] { RunLogic(server)->AiTimeSlice(); });
            std::this_thread::yield();
        }
    });
    CScriptedTurnGame play(host);
    const auto scenarioOver = [&] {
        bool over = false;
        server.RunAndWait([&] { over = RunLogic(server)->IsScenarioOver(); });
        return over;
    };
    play.SetStop(scenarioOver, "the scenario ended");
    const auto copyMatches = [&] {
        std::vector<std::string> model;
        server.RunAndWait([&] { model = ObjectRecordSet(*RunLogic(server)->GetObjectMap()); });
        return host.GetCopy() && ObjectRecordSet(*host.GetCopy()) == model;
    };
    size_t told = 0;
    int32_t lastTurn = 0;
    // The server tells a capital's capture to its taker alone: the client reads it from the model, as
    // the players captured since the last line.
    std::set<CNorvastID> captured;
    const auto capitalsTaken = [&](RunFourDeeds& deeds) {
        server.RunAndWait([&] {
            const INorvastObjectMap* map = RunLogic(server)->GetObjectMap();
            for (const CNorvastID& id : RunFourPlayers(map)) {
                const CNorPlayer* player = GetPlayer(map, id);
                if (!player || !player->IsCaptured() || !captured.insert(id).second) continue;
                RunTurnDeeds::Add(deeds.captures, std::string("the capital of ") + id.ToString().c_str() +
                                                      " by " + player->GetCapturedBy().ToString().c_str());
            }
        });
    };
    const auto playerLines = [&](int32_t turn) {
        std::vector<std::string> lines;
        server.RunAndWait([&] {
            const INorvastObjectMap* map = RunLogic(server)->GetObjectMap();
            for (const CNorvastID& id : RunFourPlayers(map)) {
                const CNorPlayer* player = GetPlayer(map, id);
                char bank[64] = {};
                player->GetBank().ToString(bank);
                char line[160];
                std::snprintf(line, sizeof line, "  turn %2d  %s  %-14s bank %s", turn, id.ToString().c_str(),
                              player->GetName().c_str(), bank);
                lines.push_back(line + takeActs(id));
            }
        });
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
    };
    // The client's turn of the last turn never comes when the long winter ends the game at its start.
    const bool played = play.Play(kLastTurn + 1, copyMatches, [&](const CScriptedTurnGame::Turn& turn) {
        RunFourDeeds deeds;
        deeds.Read(host, told);
        capitalsTaken(deeds);
        told = host.GetReceived().size();
        lastTurn = turn.gameTurn;
        playerLines(turn.gameTurn);
        // The first turn start comes before anyone has acted.
        if (turn.gameTurn > 1) std::printf("%s\n", deeds.Line(turn.gameTurn).c_str());
        for (const std::string& name : RunFiredEvents(logPath, logRead)) {
            std::printf("  event fired: %s\n", name.c_str());
            fired.push_back(name);
        }
    });
    stop = true;
    slicer.join();
    const bool ended = !played && scenarioOver();
    if (!played && !ended) {
        std::printf("  %s\n", play.GetError().c_str());
        return 1;
    }
    if (ended) {
        // The last turn's acts up to the end, then who won.
        int32_t endTurn = lastTurn + 1;
        server.RunAndWait([&] {
            if (const CScenarioInfo* info = GetScenarioInfo(RunLogic(server)->GetObjectMap()))
                endTurn = info->GetCurrentTurn().Get();
        });
        // What was done after the client's last turn start: the game ended in a later turn, or in the
        // same turn after the client's part (a race taking its last capital).
        if (endTurn != lastTurn || host.GetReceived().size() > told) {
            RunFourDeeds deeds;
            deeds.Read(host, told);
            capitalsTaken(deeds);
            playerLines(endTurn);
            std::printf("%s\n", deeds.Line(endTurn).c_str());
        }
        // The event that ended the game: a race's crowns, or the long winter.
        std::string winner;
        bool winter = false;
        for (const std::string& name : RunFiredEvents(logPath, logRead)) {
            std::printf("  event fired: %s\n", name.c_str());
            fired.push_back(name);
        }
        for (const std::string& name : fired) {
            if (name.find(" takes the crowns (") != std::string::npos) winner = name;
            if (name.rfind("The long winter (", 0) == 0) winter = true;
        }
        if (!winner.empty())
            std::printf("  won in turn %d: %s\n", endTurn, winner.c_str());
        else if (winter)
            std::printf("  the long winter ended the game in turn %d: nobody won\n", endTurn);
        else {
            std::printf("  the game ended in turn %d without its end event\n", endTurn);
            return 1;
        }
    } else {
        std::printf("  the game did not end by turn %d\n", kLastTurn);
        return 1;
    }
    std::printf("  the client's copy equalled the server's model at each turn\n");
    host.Leave();
    server.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <game folder> [--lobby | --game | --story | --saved | --four [--seed <n>] | "
                     "--campaign | --client "
                     "<listing port> [--stay "
                     "| --battle]]\n",
                     argv[0]);
        return 2;
    }
    const std::string game = argv[1];
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc >= 4 && std::strcmp(argv[2], "--client") == 0)
        return RunClient(game, uint16_t(std::atoi(argv[3])), argc >= 5 && std::strcmp(argv[4], "--stay") == 0,
                         argc >= 5 && std::strcmp(argv[4], "--battle") == 0);
    std::string error;
    auto env = LoadGameGlobals(game, error);
    if (!env) {
        std::printf("the global data of %s/Globals does not load:\n%s\n", game.c_str(), error.c_str());
        return 1;
    }
    if (argc >= 3 && std::strcmp(argv[2], "--saved") == 0) {
        if (HeadlessSavedGame(game) == 0) return 0;
        std::printf("the headless saved game did not go through\n");
        return 1;
    }
    if (argc >= 3 && std::strcmp(argv[2], "--four") == 0) {
        const uint32_t seed = argc >= 5 && std::strcmp(argv[3], "--seed") == 0
                                  ? uint32_t(std::strtoul(argv[4], nullptr, 10))
                                  : 0;
        if (RunFour(game, seed) == 0) return 0;
        std::printf("the four computer players' game did not go through\n");
        return 1;
    }
    if (argc >= 3 && std::strcmp(argv[2], "--campaign") == 0) {
        if (runcampaign::Run(game) == 0) return 0;
        std::printf("the campaign run did not go through\n");
        return 1;
    }
    if (argc >= 3 && (std::strcmp(argv[2], "--game") == 0 || std::strcmp(argv[2], "--story") == 0)) {
        if (RunGame(game, std::strcmp(argv[2], "--story") == 0) == 0) return 0;
        std::printf("the headless game did not go through\n");
        return 1;
    }
    if (RunLoopback(game) != 0) {
        std::printf("the loop-back lobby did not go through\n");
        return 1;
    }
    if (RunTcp(game, argv[0]) != 0) {
        std::printf("the TCP lobby did not go through\n");
        return 1;
    }
    return 0;
}
