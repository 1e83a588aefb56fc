// The requests of a running game from the senders the check refuses, from senders without a seat,
// and from the rightful sender: a refused request changes nothing and answers its sender alone, a
// request without a seat changes and answers nothing, and a checked one reaches the action of its
// row.
#include "Protocol/CRefreshInfo.h"
#include "Protocol/NetChat.h"
#include "Protocol/PlayerRequestCheck.h"
#include "Protocol/ProtocolMessages.h"
#include "ScenLib/CNorPlayer.h"
#include "Server/ServerActions.h"
#include "Server/ServerRequestActions.h"
#include "ServerRecordingActions.h"
#include "ServerTestKit.h"
#include "TestSupport/KyProtocolSamples/PlayerRequestSamples.h"

#include <algorithm>
#include <map>

namespace {

using ServerDispatch = ServerWorldSuite;

struct DispatchSeats {
    CNorvastID human;
    CNorvastID heretic;
    std::vector<std::unique_ptr<CNetMsg>> hereticSamples;
    std::vector<std::unique_ptr<CNetMsg>> humanSamples;
    // The check's answer to each heretic sample sent by the human.
    std::vector<int> codes;
};

DispatchSeats DispatchReadSeats(ServerRig& rig, uint32_t hostId, uint32_t guestId) {
    DispatchSeats seats;
    rig.WithLogic([&](CNorServerLogic& logic) {
        seats.human = logic.FindEntryByNetId(hostId)->player;
        seats.heretic = logic.FindEntryByNetId(guestId)->player;
        MakePlayerRequestSamples(logic.GetObjectMap(), seats.heretic, seats.human, nullptr,
                                 seats.hereticSamples);
        MakePlayerRequestSamples(logic.GetObjectMap(), seats.human, seats.heretic, nullptr,
                                 seats.humanSamples);
        for (const auto& msg : seats.hereticSamples)
            seats.codes.push_back(CheckPlayerRequest(logic.GetObjectMap(), seats.human, true, *msg));
    });
    return seats;
}

TEST_F(ServerDispatch, RefusedRequestsChangeNothingAndAnswerTheirSenderAlone) {
    ServerRecordingActions actions;
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    CScriptedClient watcher;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    ASSERT_TRUE(rig.Join(watcher, "Cora"));
    rig.WithLogic([&](CNorServerLogic& logic) { logic.SetActionOperations(&actions); });
    DispatchSeats seats = DispatchReadSeats(rig, host.GetId(), guest.GetId());
    ASSERT_EQ(seats.hereticSamples.size(), PlayerRequestClasses::kCount);
    const std::vector<std::string> model = rig.ModelRecords();

    int refused = 0;
    for (size_t i = 0; i < seats.hereticSamples.size(); ++i) {
        CNetMsg& msg = *seats.hereticSamples[i];
        SCOPED_TRACE(msg.GetTypeName());
        if (seats.codes[i] == kRequestOk) continue;
        ++refused;
        const size_t hostMark = host.GetReceived().size();
        const size_t guestMark = guest.GetReceived().size();
        ASSERT_TRUE(host.Send(msg));
        EXPECT_EQ(ServerFlush(host, hostMark), (std::vector<std::string>{"CRefreshInfo", "CNorChatMsg"}));
        EXPECT_EQ(ServerLastChatText(host), DescribePlayerRequestCode(seats.codes[i]));
        EXPECT_EQ(ServerFlush(guest, guestMark), std::vector<std::string>{});
    }
    // The sample of every class that names an object refers to the heretic's.
    EXPECT_GE(refused, 30);
    EXPECT_EQ(actions.Calls(), std::vector<std::string>{});

    // Nobody's seat: nothing happens and nothing is sent, whoever the request acts for.
    for (const auto* samples : {&seats.hereticSamples, &seats.humanSamples})
        for (const auto& msg : *samples) {
            SCOPED_TRACE(msg->GetTypeName());
            const size_t mark = watcher.GetReceived().size();
            ASSERT_TRUE(watcher.Send(*msg));
            EXPECT_EQ(ServerFlush(watcher, mark), std::vector<std::string>{});
        }
    EXPECT_EQ(actions.Calls(), std::vector<std::string>{});

    // The host-only lobby settings from the guest are refused the same way.
    CMenusDiffLevelMsg difficulty;
    difficulty.difficulty = LDifficultyLevel::L_HARD;
    CMenusStartCashMsg cash;
    cash.gold = 500;
    CMenusMaxPlayerMsg max(1);
    CReqKickOutPlayerMsg kick(int32_t(host.GetId()));
    for (CNetMsg* msg : std::vector<CNetMsg*>{&difficulty, &cash, &max, &kick}) {
        SCOPED_TRACE(msg->GetTypeName());
        const size_t guestMark = guest.GetReceived().size();
        const size_t hostMark = host.GetReceived().size();
        ASSERT_TRUE(guest.Send(*msg));
        EXPECT_EQ(ServerFlush(guest, guestMark), (std::vector<std::string>{"CRefreshInfo", "CNorChatMsg"}));
        EXPECT_EQ(ServerLastChatText(guest), DescribePlayerRequestCode(kRequestHostOnly));
        EXPECT_EQ(ServerFlush(host, hostMark), std::vector<std::string>{});
    }
    EXPECT_TRUE(host.IsJoined() && !host.IsDropped());

    // Nothing changed: the model is as before, and the next refresh carries no object.
    EXPECT_EQ(rig.ModelRecords(), model);
    size_t changed = 99;
    rig.WithLogic([&](CNorServerLogic& logic) {
        CNorvastScenarioMap::IdSet ids;
        logic.GetObjectMap()->GetChangedIds(ids);
        changed = ids.size() + logic.GetObjectMap()->GetErasedSet().size();
    });
    EXPECT_EQ(changed, 0u);
}

// A refused item exchange, then a refresh: every refresh the players get after it holds no object.
TEST_F(ServerDispatch, ARefusedItemExchangePutsNoObjectIntoTheNextRefresh) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    DispatchSeats seats = DispatchReadSeats(rig, host.GetId(), guest.GetId());
    CNetMsg* exchange = nullptr;
    for (size_t i = 0; i < seats.hereticSamples.size(); ++i)
        if (std::string(seats.hereticSamples[i]->GetTypeName()) == CStackExchangeItemMsg::kWireName) {
            EXPECT_NE(seats.codes[i], kRequestOk);
            exchange = seats.hereticSamples[i].get();
        }
    ASSERT_NE(exchange, nullptr);
    std::vector<uint8_t> empty;
    rig.WithLogic([&](CNorServerLogic& logic) {
        CRefreshInfo refresh(logic.GetObjectMap()->GetId());
        CStreamBits stream;
        ASSERT_TRUE(FrameNetMsg(refresh, stream));
        empty.assign(stream.GetData(), stream.GetData() + stream.GetSize());
    });
    const size_t hostMark = host.GetReceived().size();
    const size_t guestMark = guest.GetReceived().size();
    ASSERT_TRUE(host.Send(*exchange));
    ServerFlush(host, hostMark);
    rig.WithLogic([](CNorServerLogic& logic) { logic.SendRefresh(); });
    ServerFlush(host, hostMark);
    ServerFlush(guest, guestMark);
    int refreshes = 0;
    for (const auto* client : {&host, &guest})
        for (size_t i = client == &host ? hostMark : guestMark; i < client->GetReceived().size(); ++i) {
            const auto& r = client->GetReceived()[i];
            if (r.className != CRefreshInfo::kWireName) continue;
            ++refreshes;
            EXPECT_EQ(r.frame, empty);
        }
    // At least the refused sender's own empty refresh.
    EXPECT_GE(refreshes, 1);
}

// The action row of a request class, or null: from the rows' request column.
template <class Request>
void DispatchAddRow(std::map<std::string, const ServerActionRow*>& rows, ServerActionId id) {
    if constexpr (kServerRowHasRequest<Request>) rows[Request::kWireName] = &GetServerActionRow(id);
}

// Every request the check lets through reaches the action of its row, acting for the sender's seat,
// with the request in its arguments: a chain's builder or a direct operation (the turn's end is the
// logic's own); the requests of the turn sequence and the scenario end have their own handling.
TEST_F(ServerDispatch, CheckedRequestsReachTheActionOfTheirRow) {
    ServerRecordingActions actions;
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    CNorvastID current;
    rig.WithLogic([&](CNorServerLogic& logic) {
        logic.SetActionOperations(&actions);
        if (const CNorvastID* id = logic.GetCurrentPlayerId()) current = *id;
    });
    DispatchSeats seats = DispatchReadSeats(rig, host.GetId(), guest.GetId());
    // The host holds the first turn, so the actions for the current player only run for him.
    ASSERT_EQ(current, seats.human);

    const std::string human = seats.human.ToString().c_str();
    std::vector<std::string> expected;
    int refusedOwn = 0;
    std::map<std::string, const ServerActionRow*> rows;
#define KY_DISPATCH_ROW(name, ret, cur, form, trigger, playing, forCurrent, Request)                         \
    DispatchAddRow<Request>(rows, ServerActionId::name);
    KY_SERVER_ACTIONS(KY_DISPATCH_ROW)
#undef KY_DISPATCH_ROW
    EXPECT_EQ(rows.size(), 38u);
    // The end of the human's turn goes last: it hands the turn on.
    CNetMsg* humanEndTurn = nullptr;
    for (const auto& msg : seats.humanSamples) {
        SCOPED_TRACE(msg->GetTypeName());
        auto endRow = rows.find(msg->GetTypeName());
        if (endRow != rows.end() && endRow->second->form == ServerActionForm::EndTurn) {
            humanEndTurn = msg.get();
            continue;
        }
        int code = -1;
        rig.WithLogic([&](CNorServerLogic& logic) {
            code = CheckPlayerRequest(logic.GetObjectMap(), seats.human, true, *msg);
        });
        const size_t mark = host.GetReceived().size();
        ASSERT_TRUE(host.Send(*msg));
        const std::vector<std::string> answer = ServerFlush(host, mark);
        auto row = rows.find(msg->GetTypeName());
        if (code != kRequestOk) {
            // The battle action, which waits for the record the server trusts, and samples the map
            // cannot fill for the human.
            ++refusedOwn;
            EXPECT_EQ(answer, (std::vector<std::string>{"CRefreshInfo", "CNorChatMsg"}));
        } else if (row != rows.end() && row->second->form != ServerActionForm::EndTurn) {
            expected.push_back(std::string(row->second->name) + " " + human + " " + msg->GetTypeName());
        }
    }
    EXPECT_EQ(actions.Calls(), expected);
    EXPECT_LE(refusedOwn, 3);

    // The guest is not the current player: the actions for the current player alone refuse him
    // before any builder runs, the others act for him.
    actions.Clear();
    const std::string heretic = seats.heretic.ToString().c_str();
    std::vector<std::string> guestExpected;
    for (const auto& msg : seats.hereticSamples) {
        int code = -1;
        rig.WithLogic([&](CNorServerLogic& logic) {
            code = CheckPlayerRequest(logic.GetObjectMap(), seats.heretic, false, *msg);
        });
        auto row = rows.find(msg->GetTypeName());
        if (code != kRequestOk || row == rows.end()) continue;
        SCOPED_TRACE(msg->GetTypeName());
        ASSERT_TRUE(guest.Send(*msg));
        ServerFlush(guest, guest.GetReceived().size());
        if (row->second->form == ServerActionForm::EndTurn || row->second->currentPlayerOnly) continue;
        const std::string player = row->second->buildForCurrentPlayer ? human : heretic;
        guestExpected.push_back(std::string(row->second->name) + " " + player + " " + msg->GetTypeName());
    }
    EXPECT_EQ(actions.Calls(), guestExpected);
    EXPECT_GE(guestExpected.size(), 20u);

    // The human ends his turn: the next seat's turn starts, through the logic's own turn sequence.
    ASSERT_NE(humanEndTurn, nullptr);
    actions.Clear();
    const size_t mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(*humanEndTurn));
    ServerFlush(host, mark);
    CNorvastID next;
    rig.WithLogic([&](CNorServerLogic& logic) {
        if (logic.GetEntryCount() > 1) next = logic.GetPlayerTable()[1].player;
    });
    ASSERT_FALSE(actions.Calls().empty());
    EXPECT_EQ(actions.Calls().front(), "BeginTurn " + std::string(next.ToString().c_str()) + " -");
}

// Chat lines go to the humans of the addressed races and back to the sender's own race; in a hot-seat
// game to the sender's race alone; a sender without a seat is not heard.
class ServerChat : public ServerDispatch, public ::testing::WithParamInterface<bool> {};

TEST_P(ServerChat, LinesReachTheAddressedHumans) {
    const bool hotSeat = GetParam();
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, hotSeat)));
    CScriptedClient host;
    CScriptedClient guest;
    CScriptedClient watcher;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    ASSERT_TRUE(rig.Join(watcher, "Cora"));
    CNorChatMsg line;
    line.text = "Well met";
    line.races.insert(LRaceCategory(LRaceCategory::L_HERETIC).GetValue());
    size_t hostMark = host.GetReceived().size();
    size_t guestMark = guest.GetReceived().size();
    ASSERT_TRUE(host.Send(line));
    EXPECT_EQ(ServerFlush(host, hostMark), std::vector<std::string>{"CNorChatMsg"});
    EXPECT_EQ(ServerFlush(guest, guestMark),
              hotSeat ? std::vector<std::string>{} : std::vector<std::string>{"CNorChatMsg"});
    EXPECT_EQ(ServerLastChatText(host), "Well met");
    {
        CNorChatMsg relayed;
        const auto& frame = host.GetReceived()[host.GetReceived().size() - 2].frame;
        CStreamBits stream(frame.data(), int32_t(frame.size()), false);
        ASSERT_TRUE(StreamNetMsg(relayed, stream));
        EXPECT_EQ(relayed.senderId, int32_t(host.GetId()));
        EXPECT_EQ(relayed.name, "Ayla");
        EXPECT_TRUE(relayed.senderRace == LRaceCategory::L_HUMAN);
    }
    hostMark = host.GetReceived().size();
    guestMark = guest.GetReceived().size();
    const size_t watcherMark = watcher.GetReceived().size();
    ASSERT_TRUE(watcher.Send(line));
    EXPECT_EQ(ServerFlush(watcher, watcherMark), std::vector<std::string>{});
    EXPECT_EQ(ServerFlush(host, hostMark), std::vector<std::string>{});
    EXPECT_EQ(ServerFlush(guest, guestMark), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(NetworkAndHotSeat, ServerChat, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "HotSeat" : "Network";
                         });

} // namespace
