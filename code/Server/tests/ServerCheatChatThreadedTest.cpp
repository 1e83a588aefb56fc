// Chat codes through the server: in single-player and hot-seat games a code is shown as a system
// line and changes the sender's game; between machines, or while an interaction is open, the same
// line is plain chat and changes nothing.
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/NetChat.h"
#include "ScenLib/CNorPlayer.h"
#include "Server/ServerCheatCodes.h"
#include "ServerTestKit.h"

#include <cctype>

namespace {

// The sender's gold, read on the server thread.
int32_t CheatChatGold(ServerRig& rig, const CScriptedClient& sender) {
    int32_t gold = -1;
    rig.WithLogic([&](CNorServerLogic& logic) {
        const ServerPlayerEntry* entry = logic.FindEntryByNetId(sender.GetId());
        if (const CNorPlayer* player = entry ? GetPlayer(logic.GetObjectMap(), entry->player) : nullptr)
            gold = player->GetBank().Get(CCurrency::kGold);
    });
    return gold;
}

struct CheatChatCase {
    const char* name;
    bool network;
    bool hotSeat;
    bool applies;
};

class ServerCheatChat : public ServerWorldSuite, public ::testing::WithParamInterface<CheatChatCase> {};

TEST_P(ServerCheatChat, ACodeWorksOnlyOnOneMachine) {
    const CheatChatCase& c = GetParam();
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", c.network, c.hotSeat), c.hotSeat));
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human) && host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));
    ServerFlush(host, 0);

    std::string code = CheatCodeText(0);
    for (char& letter : code)
        letter = char(std::toupper(static_cast<unsigned char>(letter)));
    CNorChatMsg line;
    line.text = code;
    const size_t mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(line));
    const std::vector<std::string> answer = ServerFlush(host, mark);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.front(), "CNorChatMsg");
    EXPECT_EQ(ServerLastChatText(host), c.applies ? "Code used: " + code : code);
    const int32_t gold = CheatChatGold(rig, host);
    if (c.applies) {
        EXPECT_EQ(gold, 9999);
    } else {
        EXPECT_NE(gold, 9999);
        EXPECT_GE(gold, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Games, ServerCheatChat,
                         ::testing::Values(CheatChatCase{"SinglePlayer", false, false, true},
                                           CheatChatCase{"HotSeat", true, true, true},
                                           CheatChatCase{"Network", true, false, false}),
                         [](const ::testing::TestParamInfo<CheatChatCase>& info) { return info.param.name; });

using ServerCheatChatInteraction = ServerWorldSuite;

// In a single-player game a code sent while an interaction is open (a bag opened) is a plain line
// and changes nothing; once the interaction has closed the same line is a code again.
TEST_F(ServerCheatChatInteraction, ACodeDuringAnOpenInteractionIsPlainChat) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", false, false), false));
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human) && host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));
    ServerFlush(host, 0);
    const int32_t before = CheatChatGold(rig, host);
    ASSERT_NE(before, 9999);

    bool open = false;
    rig.WithLogic([&](CNorServerLogic& logic) {
        CCmdOpenBagMsg bag;
        logic.SendCommand(bag, false);
        open = !logic.NoOpenInteraction();
    });
    ASSERT_TRUE(open);
    const std::string code = CheatCodeText(0);
    CNorChatMsg line;
    line.text = code;
    ASSERT_TRUE(host.Send(line));
    ServerFlush(host, host.GetReceived().size());
    EXPECT_EQ(ServerLastChatText(host), code);
    EXPECT_EQ(CheatChatGold(rig, host), before);

    rig.WithLogic([&](CNorServerLogic& logic) {
        CCmdCloseBagMsg close;
        logic.SendCommand(close, false);
        open = !logic.NoOpenInteraction();
    });
    ASSERT_FALSE(open);
    ASSERT_TRUE(host.Send(line));
    ServerFlush(host, host.GetReceived().size());
    EXPECT_EQ(ServerLastChatText(host), "Code used: " + code);
    EXPECT_EQ(CheatChatGold(rig, host), 9999);
}

} // namespace
