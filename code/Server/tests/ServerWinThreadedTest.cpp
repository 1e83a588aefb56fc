// A win decided in a chain on a running two-human network game: every player's lasting spells end, the
// export message names the winner, and the scenario's end with the winner follows only once each
// human has answered the export.
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CEffectRemoveSpell.h"
#include "Server/CEffectWin.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/ServerActions.h"
#include "ServerTestKit.h"

#include <algorithm>

namespace {

using ServerWin = ServerWorldSuite;

// The index of the first message of the class received since `from`; -1 when none.
long WinIndexOf(const CScriptedClient& client, const char* wireName, size_t from) {
    // The result counts from the start of the whole received list, not from `from`: with `from` 10
    // and a match two places further on it is 12, so WinRead can use it unchanged.
    const auto& received = client.GetReceived();
    for (size_t i = from; i < received.size(); ++i)
        if (received[i].className == wireName) return long(i);
    return -1;
}

// Reads the message at an index found by WinIndexOf. An index of -1 gives false before the list is
// touched, so callers may pass a failed search straight in. The class name is not compared here:
// `Msg` must be the class that was searched for.
template <class Msg>
bool WinRead(const CScriptedClient& client, long index, Msg& message) {
    if (index < 0) return false;
    const auto& frame = client.GetReceived()[size_t(index)].frame;
    CStreamBits stream(frame.data(), int32_t(frame.size()), false);
    return StreamNetMsg(message, stream);
}

TEST_F(ServerWin, AWinEndsTheSpellsThenExportsThenEndsTheScenarioOnceEveryHumanAnswered) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    // Both marks are taken before the effects run, so whatever the win sends lies behind them.
    const size_t hostMark = host.GetReceived().size();
    const size_t guestMark = guest.GetReceived().size();
    CNorvastID winner;
    rig.WithLogic([&](CNorServerLogic& logic) {
        CNorvastScenarioMap* map = logic.GetObjectMap();
        // Without lasting spells at the start, the checks for empty lists below would pass even if
        // nothing had been removed.
        ASSERT_FALSE(GetSpellEffects(map)->GetEntries().empty()) << "the sample has lasting spells";
        ASSERT_FALSE(GetSpellCast(map)->GetSpellCasts().empty());
        winner = logic.FindEntryByNetId(host.GetId())->player;
        // What the scenario's win result builds.
        EffectList effects;
        // The removals, one for each player on the map, go into the list ahead of the win.
        for (iterator_omap walk(map, kIdTypePlayer); !walk.IsEnd(); walk.Next())
            effects.Push(new CEffectRemoveSpell(*walk.GetId(), 9999));
        effects.Push(new CEffectWin(winner));
        logic.GetServerActions().ExecuteEffects(*map, logic, logic.GetActionEvents(), effects, CNorvastID(),
                                                CNorvastID(), true);
        // Checked in the same call on the logic, so the spells must be gone before either client
        // has answered the export.
        EXPECT_TRUE(GetSpellEffects(map)->GetEntries().empty());
        EXPECT_TRUE(GetSpellCast(map)->GetSpellCasts().empty());
    });
    ASSERT_TRUE(host.PumpUntilClass("CCmdExportLeaderMsg", hostMark));
    ASSERT_TRUE(guest.PumpUntilClass("CCmdExportLeaderMsg", guestMark));
    for (CScriptedClient* client : {&host, &guest}) {
        CCmdExportLeaderMsg exported;
        ASSERT_TRUE(WinRead(
            *client,
            WinIndexOf(*client, CCmdExportLeaderMsg::kWireName, client == &host ? hostMark : guestMark),
            exported));
        EXPECT_EQ(exported.winner, winner);
    }

    // The host's answer alone does not end the scenario.
    const size_t afterExport = host.GetReceived().size();
    CDoneExportLeaderMsg done;
    ASSERT_TRUE(host.Send(done));
    ServerFlush(host, afterExport);
    // Searching from `hostMark` rather than `afterExport` also catches an end that came before the
    // host's answer.
    EXPECT_EQ(WinIndexOf(host, CCmdScenarioEndMsg::kWireName, hostMark), -1);

    // The guest is the second of the two humans, so his answer is the last one awaited.
    ASSERT_TRUE(guest.Send(done));
    ASSERT_TRUE(host.PumpUntilClass("CCmdScenarioEndMsg", afterExport));
    ASSERT_TRUE(guest.PumpUntilClass("CCmdScenarioEndMsg", guestMark));
    for (CScriptedClient* client : {&host, &guest}) {
        const size_t mark = client == &host ? hostMark : guestMark;
        const long exportAt = WinIndexOf(*client, CCmdExportLeaderMsg::kWireName, mark);
        const long endAt = WinIndexOf(*client, CCmdScenarioEndMsg::kWireName, mark);
        // The export was already found from the same mark, so `exportAt` is not -1 here, and a
        // missing end, -1, would fail the comparison.
        EXPECT_LT(exportAt, endAt);
        CCmdScenarioEndMsg end;
        ASSERT_TRUE(WinRead(*client, endAt, end));
        EXPECT_EQ(end.winner, winner);
    }
}

} // namespace
