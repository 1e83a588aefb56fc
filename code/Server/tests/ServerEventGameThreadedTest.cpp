// A scripted game of two humans on the sample over the hot-seat service that reaches the sample's
// events at their moments: the rod planter's road to Ashbrook and its capture, the mage's walk to the
// northern ford, the ash pact once the realms are allied (its chance drawn at each evaluation until
// met), the second turn's dawn and the mirror camps whose chain stops at the nesting bound, and the
// raid on Greyhaven once the heretic stack stands in the town (its chance drawn until met, its battle
// result run).
// "Event.log", made empty in the game folder before the server starts, matches the golden file
// byte for byte (KY_UPDATE_GOLDEN=1 writes it instead).
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "Rules/CStackMovePath.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyTestSupport.h"
#include "ServerTestKit.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using ServerEventGame = ServerWorldSuite;

struct EventGame {
    ServerRig rig;
    CScriptedClient host;
    CScriptedClient guest;
    CNorvastID human, heretic;

    CScriptedClient& Of(const CNorvastID& player) { return player == human ? host : guest; }

    // The stack standing on the cell (not inside a fortification), or the fortification there.
    CNorvastID At(const CKyPoint& cell, int type) {
        CNorvastID found;
        rig.WithLogic([&](CNorServerLogic& logic) {
            CNorvastScenarioMap* map = logic.GetObjectMap();
            for (iterator_omap it(map, type); !it.IsEnd() && found.IsEmpty(); it.Next()) {
                if (const CNorStack* s = GetStack(map, *it.GetId());
                    s && !s->IsInside() && s->GetPosition() == cell)
                    found = s->GetId();
                if (const CFortification* f = GetFortification(map, *it.GetId());
                    f && f->GetPosition() == cell)
                    found = f->GetId();
            }
        });
        return found;
    }

    CKyPoint Position(const CNorvastID& stack) {
        CKyPoint cell(-1, -1);
        rig.WithLogic([&](CNorServerLogic& logic) {
            if (const CNorStack* s = GetStack(logic.GetObjectMap(), stack)) cell = s->GetPosition();
        });
        return cell;
    }

    // The player's stack walks the route the client would send towards the cell; the server has
    // answered it when this returns.
    void Walk(const CNorvastID& player, const CNorvastID& stack, const CKyPoint& target) {
        ASSERT_TRUE(ServerWalk(rig, Of(player), stack, target));
    }

    // The player's stack walks towards the cell as far as its moves of this turn reach.
    void WalkCut(const CNorvastID& player, const CNorvastID& stack, const CKyPoint& target) {
        CStackMoveMsg move;
        move.stack = stack;
        move.moveValue1 = target.x;
        move.moveValue2 = target.y;
        rig.WithLogic([&](CNorServerLogic& logic) {
            CStackMovePath route(logic.GetObjectMap(), stack, target, false, false,
                                 CStackMovePath::kModePlain, false, false, false, false);
            const CNorStack* walker = GetStack(logic.GetObjectMap(), stack);
            for (const CRoutePoint& point : route.GetRoute())
                if (walker && point.cost < walker->GetMove()) move.route.push_back(point);
            if (!move.route.empty() && move.route.size() < route.GetRoute().size()) {
                move.moveValue1 = move.route.back().cell.x;
                move.moveValue2 = move.route.back().cell.y;
            }
        });
        if (move.route.empty()) return;
        move.start = move.route.front().cell;
        ASSERT_TRUE(Of(player).Send(move));
        ASSERT_NE(ServerFlush(Of(player), Of(player).GetReceived().size()),
                  std::vector<std::string>{"(no answer)"});
    }

    // The player's end of turn; waits until `next`'s turn info has reached its client.
    void EndTurn(const CNorvastID& player, const CNorvastID& next) {
        CScriptedClient& nextClient = Of(next);
        const size_t mark = nextClient.GetReceived().size();
        CReqEndTurnMsg end;
        ASSERT_TRUE(Of(player).Send(end));
        ASSERT_TRUE(nextClient.Pump([&] { return ServerTurnInfoSince(nextClient, mark, next); }));
        for (CScriptedClient* client : {&host, &guest})
            ASSERT_NE(ServerFlush(*client, client->GetReceived().size()),
                      std::vector<std::string>{"(no answer)"});
    }

    // The stacks made from the template.
    int32_t StacksOf(const CNorvastID& stackTemplate) {
        int32_t count = 0;
        rig.WithLogic([&](CNorServerLogic& logic) {
            CNorvastScenarioMap* map = logic.GetObjectMap();
            for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next())
                if (const CNorStack* s = GetStack(map, *it.GetId());
                    s && s->GetSourceTemplate() == stackTemplate)
                    ++count;
        });
        return count;
    }
};

std::string EventGameGoldenPath() {
    return kytest::SourceDir() + "/code/Server/tests/data/EventGame.log";
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ServerEventGame, TheEventsFireAtTheirMomentsAndTheLogMatchesTheGoldenFile) {
    const std::string logPath = GameDir() + "/Event.log";
    ASSERT_TRUE(std::ofstream(logPath, std::ios::binary | std::ios::trunc));
    std::string hereticText;
    {
        EventGame game;
        ASSERT_TRUE(game.rig.Start(ServerTablesBuilder(GameDir())));
        ASSERT_TRUE(ServerStartTwoPlayers(game.rig, game.host, game.guest));
        game.rig.WithLogic([&](CNorServerLogic& logic) {
            game.human = logic.FindEntryByNetId(game.host.GetId())->player;
            game.heretic = logic.FindEntryByNetId(game.guest.GetId())->player;
        });
        hereticText = game.heretic.ToString().c_str();
        const CNorvastID planter = game.At(CKyPoint(14, 12), kIdTypeStack);
        const CNorvastID mage = game.At(CKyPoint(28, 16), kIdTypeStack);
        const CNorvastID corsairs = game.At(CKyPoint(22, 19), kIdTypeStack);
        const CNorvastID wildFolk = game.At(CKyPoint(19, 30), kIdTypeStack);
        const CNorvastID ashbrook = game.At(CKyPoint(18, 8), kIdTypeFortification);
        ASSERT_FALSE(planter.IsEmpty() || mage.IsEmpty() || corsairs.IsEmpty() || wildFolk.IsEmpty() ||
                     ashbrook.IsEmpty());
        CNorvastID muster, raiders;
        game.rig.WithLogic([&](CNorServerLogic& logic) {
            CNorvastScenarioMap* map = logic.GetObjectMap();
            for (iterator_omap it(map, kIdTypeStackTemplate); !it.IsEnd(); it.Next())
                if (const auto* t = dynamic_cast<const CNorStackTemplate*>(map->FindObject(*it.GetId())))
                    (t->GetOwner() == game.human ? muster : raiders) = t->GetId();
        });

        // The human's turn. The mage's walk to the northern ford stops in the mire, where its events
        // fire; the planter takes Ashbrook.
        ASSERT_NO_FATAL_FAILURE(game.Walk(game.human, mage, CKyPoint(25, 15)));
        EXPECT_EQ(game.Position(mage), CKyPoint(27, 15));
        ASSERT_NO_FATAL_FAILURE(game.Walk(game.human, planter, CKyPoint(18, 8)));
        game.rig.WithLogic([&](CNorServerLogic& logic) {
            const CFortification* town = GetFortification(logic.GetObjectMap(), ashbrook);
            ASSERT_NE(town, nullptr);
            EXPECT_EQ(town->GetOwner(), game.human);
            EXPECT_EQ(GetStack(logic.GetObjectMap(), corsairs), nullptr) << "the corsairs left the lake";
        });
        // The mage walks on into the northern ford: the muster marches.
        ASSERT_NO_FATAL_FAILURE(game.Walk(game.human, mage, CKyPoint(25, 15)));
        EXPECT_EQ(game.StacksOf(muster), 1);
        game.rig.WithLogic([&](CNorServerLogic& logic) {
            const CNorStack* folk = GetStack(logic.GetObjectMap(), wildFolk);
            ASSERT_NE(folk, nullptr);
            EXPECT_EQ(folk->GetOwner(), game.human);
        });

        // The realms ally; the heretic's turn passes; the second turn's dawn raises the mirror camps'
        // stacks until the chain stops.
        CProposeAllianceMsg alliance;
        alliance.player = game.heretic;
        ASSERT_TRUE(game.host.Send(alliance));
        ASSERT_NE(ServerFlush(game.host, 0), std::vector<std::string>{"(no answer)"});
        CAcceptAllianceMsg accept;
        accept.player = game.human;
        accept.accept = true;
        ASSERT_TRUE(game.guest.Send(accept));
        ASSERT_NE(ServerFlush(game.guest, 0), std::vector<std::string>{"(no answer)"});
        ASSERT_NO_FATAL_FAILURE(game.EndTurn(game.human, game.heretic));
        ASSERT_NO_FATAL_FAILURE(game.EndTurn(game.heretic, game.human));
        // Each camp sent its oldest stack away for every one it raised; the deepest event's raiders
        // were never raised nor its muster sent away: two musters are left and no raiders.
        EXPECT_EQ(game.StacksOf(muster), 2);
        EXPECT_EQ(game.StacksOf(raiders), 0);
        // What the chain applied before it stopped reached both clients.
        const std::vector<std::string> model = game.rig.ModelRecords();
        for (CScriptedClient* client : {&game.host, &game.guest}) {
            ASSERT_NE(client->GetCopy(), nullptr);
            EXPECT_TRUE(ObjectRecordSet(*client->GetCopy()) == model);
        }

        // The heretic stack from the southern ford walks into Greyhaven as far as its moves reach
        // each turn, and stays: the raid's chance is drawn at each evaluation while it stands there,
        // until it is met; its battle has no triggering stack to fight. How many draws it takes
        // depends on every draw before (the computer players' among them), so the game goes on until
        // the raid has run, within a bound.
        const CNorvastID hereticStack = game.At(CKyPoint(26, 30), kIdTypeStack);
        ASSERT_FALSE(hereticStack.IsEmpty());
        const CKyPoint greyhaven(42, 42);
        const std::string raidRun = "'Raid on Greyhaven' met all 1 conditions for player " +
                                    std::string(game.heretic.ToString().c_str()) +
                                    "\n\tDisabling event (single occurance)";
        constexpr int kRaidTurns = 16;
        for (int turn = 0; turn < kRaidTurns && ReadWhole(logPath).find(raidRun) == std::string::npos;
             ++turn) {
            ASSERT_NO_FATAL_FAILURE(game.EndTurn(game.human, game.heretic));
            ASSERT_NO_FATAL_FAILURE(game.WalkCut(game.heretic, hereticStack, greyhaven));
            if (ReadWhole(logPath).find(raidRun) == std::string::npos) {
                ASSERT_NO_FATAL_FAILURE(game.EndTurn(game.heretic, game.human));
            }
        }
        const CNorvastID greyhavenTown = game.At(greyhaven, kIdTypeFortification);
        game.rig.WithLogic([&](CNorServerLogic& logic) {
            const CFortification* town = GetFortification(logic.GetObjectMap(), greyhavenTown);
            ASSERT_NE(town, nullptr);
            EXPECT_EQ(town->GetVisitingStack(), hereticStack);
        });
    }

    const std::string log = ReadWhole(logPath);
    // The mirror camps' chain ran to the bound and stopped there, once.
    const std::string stopped = "Event chain stopped: events nested more than 32 deep";
    ASSERT_NE(log.find(stopped), std::string::npos);
    EXPECT_EQ(log.find(stopped), log.rfind(stopped));
    // A chance refused some event, and the pact, its chance drawn at each evaluation, was made once.
    EXPECT_NE(log.find("\tDue to the occurance chance, nothing will happen\n"), std::string::npos);
    const std::string pact = "'The ash pact' met all 2 conditions for player " + hereticText + "\n\t";
    const size_t made = log.find(pact + "Disabling event (single occurance)");
    ASSERT_NE(made, std::string::npos);
    EXPECT_EQ(made, log.rfind(pact + "Disabling event"));
    // The raid, once met, ran its battle result.
    const std::string raid = "'Raid on Greyhaven' met all 1 conditions for player " + hereticText + "\n\t";
    EXPECT_NE(log.find(raid + "Disabling event (single occurance)\n\tExecuting effect 'L_BATTLE'"),
              std::string::npos);
    const char* update = std::getenv("KY_UPDATE_GOLDEN");
    if (update && *update == '1') {
        std::ofstream(EventGameGoldenPath(), std::ios::binary) << log;
        GTEST_SKIP() << "wrote " << EventGameGoldenPath();
    }
    const std::string golden = ReadWhole(EventGameGoldenPath());
    ASSERT_FALSE(golden.empty()) << EventGameGoldenPath() << " is missing; KY_UPDATE_GOLDEN=1 writes it";
    // The first line that differs, with its number, rather than the whole text twice.
    std::istringstream want(golden), got(log);
    std::string wantLine, gotLine;
    for (int32_t number = 1;; ++number) {
        const bool hasWant = bool(std::getline(want, wantLine));
        const bool hasGot = bool(std::getline(got, gotLine));
        if (!hasWant && !hasGot) break;
        ASSERT_TRUE(hasWant && hasGot && wantLine == gotLine)
            << "line " << number << "\n  golden: " << (hasWant ? wantLine : "(end)")
            << "\n  played: " << (hasGot ? gotLine : "(end)");
    }
    EXPECT_EQ(log, golden);
}

} // namespace
