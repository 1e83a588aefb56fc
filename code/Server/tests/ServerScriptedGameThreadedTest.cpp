// A scripted game of two humans on the hot-seat service, from a copy of the sample file whose block
// holds turn offset 1: each client writes one transcript line per command or refresh it receives,
// and the whole transcript matches the golden file (KY_UPDATE_GOLDEN=1 writes it instead). After
// every step each client's copy equals the server's model.
#include "GlobalData/CCurrency.h"
#include "Protocol/CCmdEraseObjMsg.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CRefreshInfo.h"
#include "Protocol/CmdStackMsgs.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"
#include "Rules/CStackMovePath.h"
#include "Rules/HiringLists.h"
#include "ScenLib/CNorvastPlan.h"
#include "Server/CServerAiHandle.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "TestSupport/KyTestSupport.h"
#include "ServerTestKit.h"

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>

namespace {

using ServerScriptedGame = ServerWorldSuite;

// Names the players and the cells in transcript lines, so that a reader checks them by hand.
struct ScriptNames {
    // Empty until FindWorld fills it. Id reads it when a message arrives, so lines written before
    // that carry raw ids.
    std::map<CNorvastID, std::string> players;

    // An empty or invalid id prints as "-", a known player by name, and any other id as its own
    // text. Stacks, items and cities therefore appear as raw ids, which have to be the same on
    // each run for the golden file to match.
    std::string Id(const CNorvastID& id) const {
        if (id.IsEmpty() || id.IsInvalid()) return "-";
        const auto found = players.find(id);
        return found != players.end() ? found->second : std::string(id.ToString().c_str());
    }
    // Prints x before y with no spaces, so cell x 15, y 12 gives "(15,12)"; a path is these run
    // together, like "(33,24)(34,25)".
    static std::string Cell(const CKyPoint& cell) {
        return "(" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ")";
    }
    // The returned std::string holds its own copy of the text, so nothing refers to the local
    // buffer once the call ends.
    static std::string Money(const CCurrency& money) {
        char buffer[64] = {};
        return money.ToString(buffer);
    }
};

// The key fields of a message, after its type id and addressee.
std::string ScriptFields(const CNetMsg& message, const ScriptNames& n) {
    // The chain stops at the first class that matches, so a class derived from another one listed
    // here has to be tested before its base. A message that matches no branch gives an empty
    // string, and its line then ends after the type and addressee. Each field starts with its own
    // space, because ScriptLine appends the result directly.
    std::ostringstream out;
    if (const auto* m = dynamic_cast<const CCmdTurnInfoMsg*>(&message))
        out << " turn=" << m->turn << " of=" << n.Id(m->turnPlayer) << " short=" << m->shortNotice
            << " showIncome=" << m->showIncome << " income=" << n.Money(m->income)
            << " bank=" << n.Money(m->treasury);
    else if (const auto* m = dynamic_cast<const CCmdBeginTurnMsg*>(&message))
        out << " of=" << n.Id(m->turnPlayer);
    else if (const auto* m = dynamic_cast<const CCmdEndTurnMsg*>(&message))
        out << " of=" << n.Id(m->turnPlayer) << " passesOn=" << m->passesOn;
    else if (const auto* m = dynamic_cast<const CCmdProposeTradeMsg*>(&message))
        out << " from=" << n.Id(m->from) << " to=" << n.Id(m->to) << " traded=" << n.Id(m->traded)
            << " holder=" << n.Id(m->holder) << " price=" << m->price;
    else if (const auto* m = dynamic_cast<const CCmdTradeAcceptMsg*>(&message))
        out << " from=" << n.Id(m->from) << " to=" << n.Id(m->to) << " traded=" << n.Id(m->traded)
            << " accepted=" << m->accepted;
    else if (const auto* m = dynamic_cast<const CCmdProposeAllianceMsg*>(&message))
        out << " from=" << n.Id(m->from) << " to=" << n.Id(m->to);
    else if (const auto* m = dynamic_cast<const CCmdAcceptAllianceMsg*>(&message))
        out << " from=" << n.Id(m->from) << " to=" << n.Id(m->to) << " accepted=" << m->accepted
            << " byEvent=" << m->byEvent;
    else if (const auto* m = dynamic_cast<const CCmdBreakAllianceMsg*>(&message))
        out << " from=" << n.Id(m->from) << " to=" << n.Id(m->to);
    else if (const auto* m = dynamic_cast<const CCmdDiscoverSpyMsg*>(&message))
        out << " spy=" << n.Id(m->spyOwner) << " on=" << n.Id(m->spiedOn);
    else if (const auto* m = dynamic_cast<const CCmdMoveStackMsg*>(&message)) {
        // The cast to int prints moveFlag as a number even if its type is a character type, which
        // a stream would otherwise write as a raw character.
        out << " kind=" << m->moveKind << " stack=" << n.Id(m->stack) << " owner=" << n.Id(m->owner)
            << " city=" << n.Id(m->cityEntered) << " flag=" << int(m->moveFlag) << " path=";
        for (const CKyPoint& cell : m->path)
            out << ScriptNames::Cell(cell);
    } else if (const auto* m = dynamic_cast<const CCmdPickupBagMsg*>(&message))
        out << " stack=" << n.Id(m->stack) << " cell=" << ScriptNames::Cell(m->cell);
    else if (const auto* m = dynamic_cast<const CCmdGiveItemMsg*>(&message)) {
        // A semicolon follows each id, the last included, so an empty list leaves a bare "items="
        // and one item gives "items=id;".
        out << " items=";
        for (const CNorvastID& item : m->items)
            out << n.Id(item) << ";";
    } else if (const auto* m = dynamic_cast<const CCmdOpenBagMsg*>(&message))
        out << " bag=" << n.Id(m->bag) << " stack=" << n.Id(m->stack);
    else if (const auto* m = dynamic_cast<const CCmdDropRodMsg*>(&message))
        out << " stack=" << n.Id(m->stack) << " rod=" << n.Id(m->rod)
            << " cell=" << ScriptNames::Cell(m->cell);
    else if (const auto* m = dynamic_cast<const CCmdBreakRodMsg*>(&message))
        out << " stack=" << n.Id(m->stack) << " cell=" << ScriptNames::Cell(m->cell);
    else if (const auto* m = dynamic_cast<const CCmdTerrainChangeMsg*>(&message))
        out << " centre=" << ScriptNames::Cell(m->centre) << " by=" << n.Id(m->spreadingPlayer)
            << " spreads=" << m->spreads.size();
    else if (const auto* m = dynamic_cast<const CCmdEraseObjMsg*>(&message)) {
        // Same form as the item list: each erased id is followed by a semicolon, in the order in
        // which the message holds them.
        out << " objects=";
        for (const CNorvastID& id : m->GetObjects())
            out << n.Id(id) << ";";
    } else if (const auto* m = dynamic_cast<const CCmdOccupyCityMsg*>(&message))
        out << " city=" << n.Id(m->city) << " capturer=" << n.Id(m->capturer) << " taken=" << m->taken;
    else if (const auto* m = dynamic_cast<const CCmdChangeFogMsg*>(&message))
        out << " centre=" << ScriptNames::Cell(m->centre) << " reveal=" << m->reveal;
    else if (const auto* m = dynamic_cast<const CRefreshInfo*>(&message)) {
        // The objects it carries, by id, in the map's order.
        const CNorvastScenarioMap* map = m->GetMap();
        // A refresh without a map counts as 0 objects rather than being left out of the
        // transcript.
        out << " objects=" << (map ? map->GetObjectCount() : 0);
        // Up to 16 objects are listed by id; a larger refresh shows its count alone, which keeps
        // whole-map refreshes to one short line. With 17 objects the golden file therefore notices
        // a change in the number, but not in which objects they are.
        if (map && map->GetObjectCount() > 0 && map->GetObjectCount() <= 16) {
            out << " ";
            for (auto it = map->Begin(); !it->Equals(*map->End()); it->Next())
                out << n.Id(*it->GetCurrentId()) << ";";
        }
    }
    return out.str();
}

// One transcript line: the receiving client, the class, the command's type id and addressee, and its
// key fields. Only commands and refreshes are written; the lobby's answers are not the game's.
std::string ScriptLine(const std::string& client, const CNetMsg& message, const ScriptNames& names) {
    // A class that is not in the protocol table is treated like a lobby answer: the result is an
    // empty string, which Observe drops.
    const ProtocolMsgClass* row = FindProtocolMsgClass(message.GetTypeName());
    if (!row || (row->kind != EProtocolMsgKind::Command && row->kind != EProtocolMsgKind::Refresh)) return {};
    std::string line = client + " " + message.GetTypeName();
    // A message that is not a CCommandMsg gets neither "type=" nor "for=", and its fields follow
    // the class name directly.
    if (const auto* command = dynamic_cast<const CCommandMsg*>(&message))
        line += " type=" + std::to_string(command->GetType()) +
                " for=" + (command->IsForAllPlayers() ? std::string("all") : names.Id(command->GetPlayer()));
    return line + ScriptFields(message, names);
}

// The ids the script acts on, looked up in the server's model once the players are in.
struct ScriptWorld {
    // Filled by FindWorld. An id it does not find stays empty, so the test checks for that before
    // it sends requests. The human is the host's player and the heretic the guest's; neutral is
    // the remaining seat of the player table.
    CNorvastID human, heretic, neutral;
    // All but the first are found by where they stand in the loaded map: the capital at (2,12),
    // humanStack inside it, planter at (14,12), hereticStack at (33,24) and breaker at (16,16).
    // Another sample map would need other cells here.
    CNorvastID capital, humanStack, planter, hereticStack, breaker;
    // The first two items humanStack carries without wearing them. The first is traded to the
    // heretic; the second serves the forged trade and is then drunk as a potion, so it has to stay
    // with the stack until that step.
    CNorvastID item, otherItem;
};

// Holds the server, both clients and the transcript, and plays the script one step at a time. The
// calls go in this order: start the rig, Observe, join both clients, choose races, FindWorld, then
// Step and EndTurn. The observers keep a pointer to this object, so it must not be copied or moved
// once Observe has run.
struct ScriptedGame {
    // Declared before the clients, so it is destroyed after them.
    ServerRig rig;
    CScriptedClient host;
    CScriptedClient guest;
    ScriptNames names;
    ScriptWorld world;
    std::vector<std::string> transcript;
    // Each client's lines of the step under way: a step writes the host's, then the guest's, so
    // that the order in which the test pumps the two clients does not show.
    std::vector<std::string> hostLines, guestLines;

    // Any player but the human maps to the guest, the neutral seat too, so pass only one of the
    // two humans, and only after FindWorld has set world.human.
    CScriptedClient& Of(const CNorvastID& player) { return player == world.human ? host : guest; }

    void Observe() {
        // The lambda takes its own copy of the name and of the pointer to the line buffer, since
        // both loop variables are gone when a message arrives. It reaches names through this, so
        // names that FindWorld sets later apply to the messages that come after it.
        for (auto [client, name, lines] :
             {std::tuple(&host, "Ayla", &hostLines), std::tuple(&guest, "Bram", &guestLines)})
            client->SetObserver([this, name = std::string(name), lines = lines](const CNetMsg& message) {
                std::string line = ScriptLine(name, message, names);
                if (!line.empty()) lines->push_back(std::move(line));
            });
    }

    // Ends a step in the transcript: its name, what each client received, the model's diplomacy.
    void Close(const char* name) {
        transcript.push_back(std::string("== ") + name);
        // Emptying the buffers here is what separates the steps: whatever a client receives after
        // this point is written under the next step's name.
        for (std::vector<std::string>* lines : {&hostLines, &guestLines}) {
            transcript.insert(transcript.end(), lines->begin(), lines->end());
            lines->clear();
        }
        transcript.push_back(ModelLine());
    }

    // Both clients take everything the server sent so far, the computer players' reactions to it
    // included (they come through the server's own queue); then both copies must equal the model.
    bool Settle() {
        // Each round takes in what both clients were sent, then looks at the computer players'
        // queue. While something waits there, more commands may still come, so another round
        // follows. The bound of 1000 rounds makes a queue that never empties a failed step instead
        // of a hang. The comparison with the model is left to CopiesMatch, which Step and EndTurn
        // call next.
        for (int round = 0; round < 1000; ++round) {
            for (CScriptedClient* client : {&host, &guest})
                if (ServerFlush(*client, client->GetReceived().size()) ==
                    std::vector<std::string>{"(no answer)"})
                    return false;
            // Read after the flush on purpose: a length taken before it could miss reactions that
            // were queued while the clients were being pumped.
            size_t waiting = 0;
            rig.WithLogic([&](CNorServerLogic& logic) { waiting = logic.GetAiQueueLength(); });
            if (waiting == 0) {
                // What the last reactions sent.
                for (CScriptedClient* client : {&host, &guest})
                    if (ServerFlush(*client, client->GetReceived().size()) ==
                        std::vector<std::string>{"(no answer)"})
                        return false;
                return true;
            }
        }
        return false;
    }
    // On a difference, `which` names the client and the first records that differ.
    bool CopiesMatch(std::string& which) {
        // Read once, so both clients are measured against the same state; Settle has to come
        // first, or a command still on its way would show up as a difference.
        const std::vector<std::string> model = rig.ModelRecords();
        for (CScriptedClient* client : {&host, &guest}) {
            const char* name = client == &host ? "Ayla" : "Bram";
            if (!client->GetCopy()) {
                which = std::string(name) + " (no copy)";
                return false;
            }
            const std::vector<std::string> copy = ObjectRecordSet(*client->GetCopy());
            // The records are compared as whole ordered lists, and set_difference below needs
            // sorted input, so ModelRecords and ObjectRecordSet must both deliver their records in
            // the same sorted order.
            if (copy == model) continue;
            which = name;
            // An object whose contents changed appears in both lists, once as the model has it and
            // once as the copy has it. An object that exists on one side alone appears in just one
            // of them, which tells a missing or surplus object from a stale one.
            std::vector<std::string> onlyModel, onlyCopy;
            std::set_difference(model.begin(), model.end(), copy.begin(), copy.end(),
                                std::back_inserter(onlyModel));
            std::set_difference(copy.begin(), copy.end(), model.begin(), model.end(),
                                std::back_inserter(onlyCopy));
            // The first record is enough to start from, and 300 characters keep a long one
            // readable in the test output.
            if (!onlyModel.empty()) which += "\n  model: " + onlyModel.front().substr(0, 300);
            if (!onlyCopy.empty()) which += "\n  copy:  " + onlyCopy.front().substr(0, 300);
            // The host is checked first, so when both copies differ the message names Ayla alone.
            return false;
        }
        return true;
    }

    // Runs one named step: `sender` sends the request, then everything is taken in and compared.
    void Step(const char* name, CScriptedClient& sender, CNetMsg& request) {
        // Adds the step's name to any failure reported below, since every step fails on the same
        // few lines.
        SCOPED_TRACE(name);
        // A failed ASSERT leaves only this method, not the test. That is why the callers wrap Step
        // and EndTurn in ASSERT_NO_FATAL_FAILURE: without it the script would go on from a step
        // that did not happen.
        ASSERT_TRUE(sender.Send(request));
        ASSERT_TRUE(Settle());
        std::string which;
        // An EXPECT, so that a difference is reported while the step is still closed and the
        // script plays on.
        EXPECT_TRUE(CopiesMatch(which)) << which << "'s copy differs from the model";
        // Every request is answered with a command or a refresh: its client stops waiting.
        EXPECT_FALSE((&sender == &host ? hostLines : guestLines).empty()) << "the request went unanswered";
        // Has to come after the check above, because it empties the buffers that the check reads.
        Close(name);
    }

    // The game turn and the diplomacy of the two humans in the model (relation, alliance, spies,
    // broken alliances), and the turn summary's entries (player, kind, cell).
    std::string ModelLine() {
        std::ostringstream out;
        rig.WithLogic([&](CNorServerLogic& logic) {
            const CNorvastScenarioMap* map = logic.GetObjectMap();
            const CNorPlayer* a = GetPlayer(map, world.human);
            const CNorPlayer* b = GetPlayer(map, world.heretic);
            const CNorDiplomacy* diplomacy = GetDiplomacy(map);
            // Leaving the lambda here makes the model line an empty string, so a missing player or
            // diplomacy object shows up as a difference from the golden file.
            if (!a || !b || !diplomacy) return;
            const CScenarioInfo* info = GetScenarioInfo(map);
            // A map without scenario info prints turn -1. The flags print as 0 or 1, and the
            // breaks as the human's count, a slash and the heretic's.
            out << "   model: turn=" << (info ? info->GetCurrentTurn().Get() : -1)
                << " relation=" << diplomacy->GetRelation(a->GetRaceCategory(), b->GetRaceCategory())
                << " allied=" << diplomacy->GetAlliance(a->GetRaceCategory(), b->GetRaceCategory())
                << " humanSpiesHeretic=" << a->HasSpy(world.heretic)
                << " hereticSpiesHuman=" << b->HasSpy(world.human) << " breaks=" << a->GetBreaks() << "/"
                << b->GetBreaks() << " summary=";
            // Each entry is player, colon, kind, then its place, ended by a semicolon: "@" and the
            // city's id for a capture, "(x,y)" otherwise. Without a summary the line ends at
            // "summary=".
            if (const CTurnSummary* summary = GetTurnSummary(map))
                for (const CTurnSummaryEntry& entry : summary->GetEntries())
                    // A capture names its city; the other entries here name a cell.
                    out << names.Id(entry.player) << ":" << entry.type
                        << (entry.type == CTurnSummaryEntry::kCapture ? "@" + names.Id(entry.capturedCity)
                                                                      : ScriptNames::Cell(entry.position))
                        << ";";
        });
        return out.str();
    }

    // The player's end of turn; waits until `next`'s turn info has reached both clients.
    void EndTurn(const char* name, const CNorvastID& player, const CNorvastID& next) {
        SCOPED_TRACE(name);
        // Taken before the request goes out, so that only newer frames count. By the heretic's
        // second turn his client already holds the turn info of his first, and a search from the
        // start would end the wait at once.
        const size_t hostMark = host.GetReceived().size();
        const size_t guestMark = guest.GetReceived().size();
        CReqEndTurnMsg end;
        ASSERT_TRUE(Of(player).Send(end));
        const auto infoFor = [&](CScriptedClient& client, size_t mark) {
            // Pump gets this as its condition. It scans again from the mark on each call, and it
            // refers to next and the client by reference, which is fine because both outlive the
            // wait inside EndTurn.
            return [&client, mark, &next] {
                const auto& received = client.GetReceived();
                for (size_t i = mark; i < received.size(); ++i) {
                    // The class name is compared first, so that only turn infos are decoded.
                    if (received[i].className != CCmdTurnInfoMsg::kWireName) continue;
                    CCmdTurnInfoMsg info;
                    CStreamBits stream(received[i].frame.data(), int32_t(received[i].frame.size()), false);
                    // A turn info that names another player does not end the wait. When the
                    // heretic ends his turn, the neutral seat plays before the human's turn comes.
                    if (StreamNetMsg(info, stream) && info.turnPlayer == next) return true;
                }
                return false;
            };
        };
        // The turn info goes to its player's client only.
        if (&Of(next) == &host)
            ASSERT_TRUE(host.Pump(infoFor(host, hostMark)));
        else
            ASSERT_TRUE(guest.Pump(infoFor(guest, guestMark)));
        // The wait above covers one client only; this brings the other one up to date as well,
        // before the copies are compared.
        ASSERT_TRUE(Settle());
        std::string which;
        EXPECT_TRUE(CopiesMatch(which)) << which << "'s copy differs from the model";
        Close(name);
    }

    // Call it once both clients have their races: the entries looked up by network id are used
    // without a null check, so both must already be in the player table.
    void FindWorld() {
        rig.WithLogic([&](CNorServerLogic& logic) {
            CNorvastScenarioMap* map = logic.GetObjectMap();
            world.human = logic.FindEntryByNetId(host.GetId())->player;
            world.heretic = logic.FindEntryByNetId(guest.GetId())->player;
            // With more than one further seat the last of them would win; the script counts on a
            // single neutral one.
            for (const ServerPlayerEntry& entry : logic.GetPlayerTable())
                if (entry.player != world.human && entry.player != world.heretic)
                    world.neutral = entry.player;
            // The capital has to be known before the stacks are searched, because humanStack is
            // recognised by standing inside it.
            for (iterator_omap it(map, kIdTypeFortification); !it.IsEnd(); it.Next())
                if (const CFortification* f = GetFortification(map, *it.GetId()))
                    if (f->GetPosition() == CKyPoint(2, 12)) world.capital = f->GetId();
            for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
                const CNorStack* stack = GetStack(map, *it.GetId());
                if (!stack) continue;
                if (stack->GetOwner() == world.human && stack->GetInside() == world.capital)
                    world.humanStack = stack->GetId();
                if (stack->GetOwner() == world.heretic && stack->GetPosition() == CKyPoint(33, 24))
                    world.hereticStack = stack->GetId();
                if (stack->GetOwner() == world.human && stack->GetPosition() == CKyPoint(14, 12))
                    world.planter = stack->GetId();
                if (stack->GetOwner() == world.heretic && stack->GetPosition() == CKyPoint(16, 16))
                    world.breaker = stack->GetId();
            }
            // If the stack was not found, both items stay empty, and the test stops at its check
            // of otherItem.
            if (const CNorStack* stack = GetStack(map, world.humanStack)) {
                for (const CNorvastID& item : stack->GetInventory().GetItems()) {
                    // Worn items are passed over. otherItem is set only once item is, so the test
                    // needs to check just the second of the two.
                    if (stack->IsItemEquipped(item)) continue;
                    if (world.item.IsEmpty())
                        world.item = item;
                    else if (world.otherItem.IsEmpty())
                        world.otherItem = item;
                }
            }
        });
        // From here on the transcript names the players; it needs the ids found above, so it comes
        // last.
        names.players = {{world.human, "human"}, {world.heretic, "heretic"}, {world.neutral, "neutral"}};
    }
};

// The golden file's path in the source tree.
std::string ScriptGoldenPath() {
    return kytest::SourceDir() + "/code/Server/tests/data/ScriptedGame.txt";
}

// Each step builds on the model the steps before it left: the trade needs the alliance, the rod
// breaking needs the alliance broken, and both need the rod and items found at the start. Adding,
// renaming or reordering a step changes the transcript, so the golden file has to be written again
// and read through.
TEST_F(ServerScriptedGame, TheTranscriptMatchesTheGoldenFile) {
    // A copy of the sample file whose block holds turn offset 1.
    const std::string path = GameDir() + "/Exports/ScriptedGame.sg";
    {
        // The inner block closes both streams, so the whole copy is on disk before the next block
        // opens it. Inserting an empty file's buffer sets the fail bit on out, so the ASSERT
        // catches an empty sample too.
        std::ifstream in(SampleFile(), std::ios::binary);
        std::ofstream out(path, std::ios::binary);
        out << in.rdbuf();
        ASSERT_TRUE(in && out);
    }
    {
        // Opening for both reading and writing keeps the existing content; an output-only stream
        // would cut the file to nothing before the two bytes are written.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(42 + SaveSummary::kPlayerPosition);
        // The number 1 in two bytes, low byte first.
        const char offset[2] = {1, 0};
        file.write(offset, 2);
        ASSERT_TRUE(file);
    }

    ScriptedGame game;
    CNorServerBuilderFull::Options options = ServerTestOptions(GameDir());
    // The file is a saved game to be resumed, not a scenario to be started afresh.
    options.newGame = false;
    ASSERT_TRUE(game.rig.Start(new CNorServerBuilderFull(path.c_str(), options)));
    // Set before either client joins, so that the first command or refresh is already recorded.
    game.Observe();
    ASSERT_TRUE(game.rig.Join(game.host, "Ayla"));
    ASSERT_TRUE(game.rig.Join(game.guest, "Bram"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqRaceMsg heretic = ServerRaceRequest(LRaceCategory::L_HERETIC);
    CMenusReqStartGameMsg start;
    // One after the other, so that what the server sends for them comes in one order.
    ASSERT_TRUE(game.host.Send(human));
    // Waiting for the host's answer before the guest asks fixes the order in which the server
    // handles the two requests.
    ASSERT_TRUE(game.host.PumpUntilClass("CMenusAnsRaceMsg"));
    ASSERT_TRUE(game.guest.Send(heretic));
    ASSERT_TRUE(game.guest.PumpUntilClass("CMenusAnsRaceMsg"));
    // Both races are answered by now, and the game has not started, so the lines that the start
    // brings already carry the players' names.
    game.FindWorld();
    ASSERT_TRUE(game.host.Send(start));
    ASSERT_TRUE(game.host.PumpUntilClass("CStartScenarioMsg"));
    ASSERT_TRUE(game.guest.Send(start));
    ASSERT_TRUE(game.guest.PumpUntilClass("CStartScenarioMsg"));
    ASSERT_TRUE(game.Settle());
    // This first step also collects whatever commands and refreshes came since the clients joined.
    game.Close("both humans enter the loaded game");
    const ScriptWorld& w = game.world;
    ASSERT_FALSE(w.humanStack.IsEmpty());
    ASSERT_FALSE(w.hereticStack.IsEmpty());
    ASSERT_FALSE(w.planter.IsEmpty());
    ASSERT_FALSE(w.breaker.IsEmpty());
    ASSERT_FALSE(w.otherItem.IsEmpty());

    // The human's turn: an alliance (humans at war trade nothing), a trade, forged acceptances, the
    // stack actions, a rod.
    CAcceptAllianceMsg forgedAlliance;
    // No offer is open, yet Step still expects the host to get some command or refresh back, so
    // this also checks that a refused request is answered.
    forgedAlliance.player = w.heretic;
    forgedAlliance.accept = true;
    ASSERT_NO_FATAL_FAILURE(
        game.Step("the human accepts an alliance never offered", game.host, forgedAlliance));
    CProposeAllianceMsg alliance;
    alliance.player = w.heretic;
    ASSERT_NO_FATAL_FAILURE(game.Step("the human offers an alliance", game.host, alliance));
    CAcceptAllianceMsg acceptAlliance;
    // In an answer, player is the one who made the offer, so the guest names the human here. The
    // message is sent again near the end of the test.
    acceptAlliance.player = w.human;
    acceptAlliance.accept = true;
    ASSERT_NO_FATAL_FAILURE(game.Step("the heretic accepts the alliance", game.guest, acceptAlliance));

    CProposeTradeMsg propose;
    propose.player = w.heretic;
    propose.object = w.item;
    propose.holder = w.humanStack;
    propose.price = 10;
    ASSERT_NO_FATAL_FAILURE(game.Step("the human offers an item to the heretic", game.host, propose));
    CAcceptTradeMsg forgedTrade;
    forgedTrade.player = w.human;
    // Names the item that was not offered, while the offer for the first one is still open, so the
    // server has to compare the object and not just the two players.
    forgedTrade.object = w.otherItem;
    forgedTrade.holder = w.humanStack;
    forgedTrade.accept = true;
    ASSERT_NO_FATAL_FAILURE(game.Step("the heretic accepts a trade never offered", game.guest, forgedTrade));
    CAcceptTradeMsg acceptTrade;
    acceptTrade.player = w.human;
    // Object, holder and price repeat the offer exactly: the same item from humanStack for 10.
    acceptTrade.object = w.item;
    acceptTrade.holder = w.humanStack;
    acceptTrade.price = 10;
    acceptTrade.accept = true;
    ASSERT_NO_FATAL_FAILURE(game.Step("the heretic accepts the trade", game.guest, acceptTrade));

    // The stack actions' arguments, from the model as it stands now.
    CStackSwapUnitMsg swap;
    CStackEnrollUnitMsg hire;
    CStackEquipItemMsg equip;
    CStackUsePotionMsg potion;
    // All four requests are filled before the first is sent, so each has to stay valid after the
    // ones before it: the swap must not upset the worn item, nor taking that off the potion.
    game.rig.WithLogic([&](CNorServerLogic& logic) {
        const INorvastObjectMap* map = logic.GetObjectMap();
        swap.firstOwner = swap.secondOwner = w.humanStack;
        // Called on the spot so that return leaves both loops at once, with the pair found still
        // in swap's fields. The pairs are tried as (0,1), (0,2) and so on, and a check result of 0
        // means the swap is allowed.
        [&] {
            for (swap.firstPosition = 0; swap.firstPosition < CNorUnitGroup::kPlaceCount;
                 ++swap.firstPosition)
                for (swap.secondPosition = 0; swap.secondPosition < CNorUnitGroup::kPlaceCount;
                     ++swap.secondPosition)
                    if (swap.firstPosition != swap.secondPosition &&
                        CheckSwapUnits(map, w.humanStack, swap.firstPosition, w.humanStack,
                                       swap.secondPosition) == 0)
                        return;
        }();
        KyVector<CNorvastID> types;
        // The first type that fits in some place of the capital is taken, at its lowest such
        // place. An invalid unitType means none is found yet, so once it is set the inner loop
        // does not run for the remaining types.
        CollectHireableUnits(map, w.human, w.capital, types);
        for (const CNorvastID& type : types)
            for (int32_t place = 0; place < CNorUnitGroup::kPlaceCount && hire.unitType.IsInvalid(); ++place)
                if (CheckEnrollUnit(map, w.human, type, w.capital, place) == 0) {
                    hire.unitType = type;
                    hire.position = place;
                }
        hire.groupOwner = w.capital;
        hire.name = "Hired";
        const CNorStack* stack = GetStack(map, w.humanStack);
        equip.source = equip.stack = w.humanStack;
        // The assignment inside the condition leaves item and slot set together, at the first slot
        // that holds something.
        for (equip.slot = 0; equip.slot < CNorStack::kSlotCount; ++equip.slot)
            if (!(equip.item = stack->GetEquippedItem(equip.slot)).IsEmpty()) break;
        // False asks for the item to be taken off rather than put on.
        equip.equip = false;
        potion.unit = stack->GetLeader();
        potion.holder = w.humanStack;
        potion.potion = w.otherItem;
    });
    ASSERT_NO_FATAL_FAILURE(game.Step("the human swaps two places of his stack", game.host, swap));
    ASSERT_NO_FATAL_FAILURE(game.Step("the human takes an item his stack wears off", game.host, equip));
    ASSERT_NO_FATAL_FAILURE(game.Step("the human's leader drinks a potion", game.host, potion));
    ASSERT_NO_FATAL_FAILURE(game.Step("the human hires a unit into his capital", game.host, hire));
    CDropRodMsg rod;
    rod.stack = w.planter;
    // The cell next to the planter, who stands at (14,12). The later steps read rod.cell again to
    // find this rod and to send the breaker to it.
    rod.cell = CKyPoint(15, 12);
    ASSERT_NO_FATAL_FAILURE(game.Step("the human plants a rod", game.host, rod));
    ASSERT_NO_FATAL_FAILURE(game.EndTurn("the human ends his turn", w.human, w.heretic));

    // The heretic's turn: the diagonal bag, the alliance broken.
    CStackMoveMsg move;
    move.stack = w.hereticStack;
    move.start = CKyPoint(33, 24);
    // The two move values are the x and y of the target cell, here (34,25), one step diagonally
    // from the start.
    move.moveValue1 = 34;
    move.moveValue2 = 25;
    // A route begins with the cell the stack stands on, so a single step takes two points.
    move.route.push_back(CRoutePoint{CKyPoint(33, 24), 0});
    move.route.push_back(CRoutePoint{CKyPoint(34, 25), 2});
    ASSERT_NO_FATAL_FAILURE(game.Step("the heretic stack takes the diagonal bag", game.guest, move));
    // A walk along the route the client would send.
    CStackMoveMsg walk;
    walk.stack = w.hereticStack;
    // The same start as the move before it, so this step relies on the stack still standing at
    // (33,24) after taking the bag.
    walk.start = CKyPoint(33, 24);
    walk.moveValue1 = 31;
    walk.moveValue2 = 24;
    game.rig.WithLogic([&](CNorServerLogic& logic) {
        // The route comes from the rules' own path search on the current model, so it agrees with
        // the terrain and the objects as they are now.
        CStackMovePath route(logic.GetObjectMap(), w.hereticStack, CKyPoint(31, 24), false, false,
                             CStackMovePath::kModePlain, false, false, false, false);
        for (const CRoutePoint& point : route.GetRoute())
            walk.route.push_back(point);
    });
    // Two cells of walking and the start make at least three points: a shorter route means that no
    // path was found.
    ASSERT_GT(walk.route.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(game.Step("the heretic stack walks two cells west", game.guest, walk));
    CBreakAllianceMsg breakAlliance;
    breakAlliance.player = w.human;
    ASSERT_NO_FATAL_FAILURE(game.Step("the heretic breaks the alliance", game.guest, breakAlliance));
    // The game turn advances before the neutral seat, the table's last, plays; its computer player ends its
    // turn and the human's comes.
    ASSERT_NO_FATAL_FAILURE(game.EndTurn("the heretic ends his turn", w.heretic, w.human));

    // The human's rod planter walks into the empty heretic village and takes it.
    const CKyPoint village(18, 8);
    CStackMoveMsg capture;
    capture.stack = w.planter;
    // Planting the rod left the planter where he was, so he sets out from (14,12).
    capture.start = CKyPoint(14, 12);
    capture.moveValue1 = village.x;
    capture.moveValue2 = village.y;
    game.rig.WithLogic([&](CNorServerLogic& logic) {
        CStackMovePath route(logic.GetObjectMap(), w.planter, village, false, false,
                             CStackMovePath::kModePlain, false, false, false, false);
        for (const CRoutePoint& point : route.GetRoute())
            capture.route.push_back(point);
    });
    // More than the start alone; otherwise the request would hold no walk at all.
    ASSERT_GT(capture.route.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(game.Step("the human rod planter takes the village", game.host, capture));
    game.rig.WithLogic([&](CNorServerLogic& logic) {
        CNorvastScenarioMap* map = logic.GetObjectMap();
        const CFortification* taken = nullptr;
        // The village is found by its cell, since ScriptWorld keeps no id for it.
        for (iterator_omap it(map, kIdTypeFortification); !it.IsEnd(); it.Next())
            if (const CFortification* f = GetFortification(map, *it.GetId());
                f && f->GetPosition() == village)
                taken = f;
        // Inside the lambda this ends the lambda only, which is enough to keep the two checks
        // below from using a null pointer.
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->GetOwner(), w.human);
        EXPECT_EQ(taken->GetVisitingStack(), w.planter);
    });

    ASSERT_NO_FATAL_FAILURE(game.EndTurn("the human ends his turn", w.human, w.heretic));

    // No longer allied, the heretic rod breaker walks to the human's rod and breaks it.
    const auto rodStands = [&](const CKyPoint& cell) {
        // Asks the server's plan for a rod on the cell. It is called before and after the walk, so
        // that the rod's absence afterwards can be put down to this step.
        bool stands = false;
        game.rig.WithLogic([&](CNorServerLogic& logic) {
            stands = !GetNorvastPlan(logic.GetObjectMap())->GetObjectAt(cell, kIdTypeRod).IsEmpty();
        });
        return stands;
    };
    ASSERT_TRUE(rodStands(rod.cell));
    CStackMoveMsg breakRod;
    breakRod.stack = w.breaker;
    breakRod.start = CKyPoint(16, 16);
    // The target is the rod's own cell, (15,12), reached from (16,16).
    breakRod.moveValue1 = rod.cell.x;
    breakRod.moveValue2 = rod.cell.y;
    game.rig.WithLogic([&](CNorServerLogic& logic) {
        CStackMovePath route(logic.GetObjectMap(), w.breaker, rod.cell, false, false,
                             CStackMovePath::kModePlain, false, false, false, false);
        for (const CRoutePoint& point : route.GetRoute())
            breakRod.route.push_back(point);
    });
    ASSERT_GT(breakRod.route.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(
        game.Step("the heretic rod breaker breaks the human's rod", game.guest, breakRod));
    EXPECT_FALSE(rodStands(rod.cell));
    ASSERT_NO_FATAL_FAILURE(game.EndTurn("the heretic ends his turn", w.heretic, w.human));

    // Allied again, each spies on the other: the break took both spies away.
    ASSERT_NO_FATAL_FAILURE(game.Step("the human offers an alliance again", game.host, alliance));
    // Both messages are the ones from the first alliance, sent unchanged.
    ASSERT_NO_FATAL_FAILURE(game.Step("the heretic accepts it", game.guest, acceptAlliance));

    // The neutral seat's computer player ended each of its turns, once.
    game.rig.WithLogic([&](CNorServerLogic& logic) {
        // The cast gives null if the seat has no handle or one of another class, and the ASSERT
        // reports either.
        const auto* computer = dynamic_cast<const CServerAiHandle*>(logic.FindAiHandle(w.neutral));
        ASSERT_NE(computer, nullptr);
        // The neutral seat plays after the heretic, who ended his turn twice, which gives 2. The
        // human's two ends of turn pass straight to the heretic and add none. Equal counts for
        // asked and accepted mean that no request of his was turned down or repeated.
        EXPECT_EQ(computer->GetEndTurnsAsked(), 2);
        EXPECT_EQ(computer->GetEndTurnsAccepted(), 2);
    });

    std::string text;
    for (const std::string& line : game.transcript)
        text += line + "\n";
    const char* update = std::getenv("KY_UPDATE_GOLDEN");
    // Only the first character counts; with the variable unset, empty or starting otherwise, the
    // transcript is compared.
    if (update && *update == '1') {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the test leaves. The skip below returns from the test, so a run that writes the file is
        // reported as skipped and not as passed.
        std::ofstream(ScriptGoldenPath(), std::ios::binary) << text;
        GTEST_SKIP() << "wrote " << ScriptGoldenPath();
    }
    std::ifstream golden(ScriptGoldenPath(), std::ios::binary);
    ASSERT_TRUE(golden) << ScriptGoldenPath() << " is missing; KY_UPDATE_GOLDEN=1 writes it";
    // The first line that differs, with its number, rather than the whole text twice.
    std::istringstream made(text);
    std::string want, got;
    // Reads both texts in step and numbers the lines from 1. The loop ends well only when both run
    // out together; if one is longer, its next line is reported against "(end)".
    for (int32_t number = 1;; ++number) {
        const bool hasWant = bool(std::getline(golden, want));
        const bool hasGot = bool(std::getline(made, got));
        if (!hasWant && !hasGot) break;
        ASSERT_TRUE(hasWant && hasGot && want == got)
            << "line " << number << " of " << ScriptGoldenPath()
            << "\n  golden: " << (hasWant ? want : "(end)") << "\n  played: " << (hasGot ? got : "(end)");
    }
}

} // namespace
