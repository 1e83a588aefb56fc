// Imported leaders through the lobby: only a scenario of the custom campaign lets a seat import,
// once; the last leader sent before the start is kept (an empty message cancels, one out of bounds
// is not kept), and he stands in the capital when the player enters.
#include "Protocol/LobbyMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/InfoVisitors.h"
#include "Server/CImportLeaderStore.h"
#include "ServerTestKit.h"

#include "GlobalData/IUsUnit.h"

namespace {

using ServerImportLeader = ServerWorldSuite;

// Asks whether importing is allowed and answers the server's reply; false without one.
bool ImportAllowed(CScriptedClient& client) {
    CMenusReqImportLeaderMsg ask;
    // Taken before sending, so that an answer to an earlier question is not mistaken for this one.
    const size_t mark = client.GetReceived().size();
    if (!client.Send(ask) || !client.PumpUntilClass("CMenusAnsImportLeaderMsg", mark)) return false;
    const auto& received = client.GetReceived();
    // Walks from the newest message back to the mark. The test comes before the decrement, so the
    // unsigned index cannot wrap in the body even with a mark of 0; with 7 messages and a mark of
    // 5 it visits 6, then 5.
    for (size_t i = received.size(); i-- > mark;) {
        if (received[i].className != CMenusAnsImportLeaderMsg::kWireName) continue;
        CMenusAnsImportLeaderMsg answer;
        CStreamBits stream(received[i].frame.data(), int32_t(received[i].frame.size()), false);
        // An answer that cannot be read counts as a refusal.
        return StreamNetMsg(answer, stream) && answer.allowed;
    }
    return false;
}

CImportLeaderMsg ImportedLeader(const char* name) {
    CImportLeaderMsg msg;
    msg.present = true;
    msg.name = name;
    msg.race = LRaceCategory::L_HUMAN;
    msg.baseType = CNorvastID::FromString("G000UU0011");
    // The level is read from the base type, so the two agree whatever the tables hold.
    msg.level = QueryIUsSoldier(FindGlobalUnitType(msg.baseType))->GetLevel();
    msg.experience = 11;
    // The highest room this test expects to be kept; the broken leader below differs from a good
    // one only by having 6.
    msg.room = 5;
    return msg;
}

TEST_F(ServerImportLeader, OnlyTheCustomCampaignTakesTheLastLeaderSentOnce) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false), false));
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    ASSERT_TRUE(host.Send(human));
    EXPECT_FALSE(ImportAllowed(host));
    rig.WithLogic([](CNorServerLogic& logic) {
        // Changes the campaign in the running server's own map, so the same seat is refused before
        // this and allowed after it.
        VisitorInfoCampaign(CNorvastID(kImportCampaignId), logic.GetObjectMap(), kVisitorApply);
    });
    EXPECT_TRUE(ImportAllowed(host));

    // Reads the leader held in the host's seat under WithLogic and copies the name out; "(none)"
    // stands for a seat that holds none.
    const auto waiting = [&] {
        std::string name = "(none)";
        rig.WithLogic([&](CNorServerLogic& logic) {
            const ServerPlayerEntry* entry = logic.FindEntryByNetId(host.GetId());
            if (entry && entry->importedLeader) name = entry->importedLeader->name;
        });
        return name;
    };
    CImportLeaderMsg first = ImportedLeader("Aldric");
    CImportLeaderMsg second = ImportedLeader("Berengar");
    CImportLeaderMsg broken = ImportedLeader("Cador");
    broken.room = 6;
    CImportLeaderMsg cancel;
    ASSERT_TRUE(host.Send(first));
    // The flush comes before the look at the seat, so that the message just sent has been dealt
    // with.
    ServerFlush(host, host.GetReceived().size());
    EXPECT_EQ(waiting(), "Aldric");
    ASSERT_TRUE(host.Send(second));
    ServerFlush(host, host.GetReceived().size());
    EXPECT_EQ(waiting(), "Berengar");
    ASSERT_TRUE(host.Send(cancel));
    ServerFlush(host, host.GetReceived().size());
    EXPECT_EQ(waiting(), "(none)");
    // A good leader goes right before the broken one. The result is "(none)" and not "Berengar",
    // so a leader out of bounds also clears the one that was waiting.
    ASSERT_TRUE(host.Send(second) && host.Send(broken));
    ServerFlush(host, host.GetReceived().size());
    EXPECT_EQ(waiting(), "(none)");
    // Sent again because the seat is empty by now, and the start needs a leader to bring in.
    ASSERT_TRUE(host.Send(second));

    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));
    std::string leaderName;
    bool imported = false;
    rig.WithLogic([&](CNorServerLogic& logic) {
        const ServerPlayerEntry* entry = logic.FindEntryByNetId(host.GetId());
        // Once he has entered, the seat is marked as having imported and no longer holds the
        // message.
        imported = entry->leaderImported && !entry->importedLeader;
        const CFortification* capital = GetPlayerCapital(entry->player, logic.GetObjectMap());
        // A missing capital, stack or leader leaves the name empty, so the comparison below fails
        // instead of the test crashing.
        const CNorStack* stack =
            capital ? GetStack(logic.GetObjectMap(), capital->GetVisitingStack()) : nullptr;
        const CNorUnit* leader = stack ? GetUnit(logic.GetObjectMap(), stack->GetLeader()) : nullptr;
        if (leader) leaderName = leader->GetName();
    });
    EXPECT_TRUE(imported);
    EXPECT_EQ(leaderName, "Berengar");
    // The campaign still allows importing, but this seat has used its one turn.
    EXPECT_FALSE(ImportAllowed(host));
}

} // namespace
