// The command sender: which commands are kept for late joiners and computer players, the order of a
// command and its refresh, erased objects, the scenario end's countdown, and the commands the
// computer players receive after the work that sent them.
#include "Protocol/CCmdEraseObjMsg.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/CNorQuestLog.h"
#include "Server/CEffectPopup.h"
#include "Server/IServerAiHandle.h"
#include "ServerTestKit.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace {

using ServerSending = ServerWorldSuite;

// A computer player's handle that records the commands it receives, and who asked for them.
class SendingRecordingHandle : public IServerAiHandle {
public:
    explicit SendingRecordingHandle(const CNorvastID& player, bool on) : m_player(player), m_on(on) {}
    const CNorvastID& GetPlayer() const override { return m_player; }
    bool IsOn() const override { return m_on; }
    void SetOn(bool on) override { m_on = on; }
    bool WantsCommand(int32_t) const override { return true; }
    void OnCommand(const CCommandMsg& command) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_types.push_back(command.GetType());
    }
    void TakeOverTurn(int32_t) override {}
    std::vector<int32_t> Types() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_types;
    }

private:
    CNorvastID m_player;
    bool m_on;
    mutable std::mutex m_mutex;
    std::vector<int32_t> m_types;
};

// The kept copies after a run of commands sent to everybody.
TEST_F(ServerSending, KeptCopiesFollowTheCommandsCategories) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    enum Step { OpenBag, ProposeAlliance, Update, BeginTurn, CloseBag };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int32_t interaction;
        int32_t plain;
    };
    const Case cases[] = {
        {"an interaction is kept", {OpenBag}, 34, -1},
        {"updates are never kept", {OpenBag, Update}, 34, -1},
        {"the latest plain command while it is open", {OpenBag, BeginTurn, Update}, 34, 21},
        {"a second interaction replaces both", {OpenBag, BeginTurn, ProposeAlliance}, 17, -1},
        {"closing drops both", {OpenBag, BeginTurn, CloseBag}, -1, -1},
        {"nothing is kept without an interaction", {BeginTurn}, -1, -1},
    };
    for (const Case& c : cases) {
        int32_t interaction = -2;
        int32_t plain = -2;
        rig.WithLogic([&](CNorServerLogic& logic) {
            CCmdCloseBagMsg reset;
            logic.SendCommand(reset, false);
            for (Step step : c.steps) {
                CCmdOpenBagMsg open;
                CCmdProposeAllianceMsg propose;
                CCmdUpdateObjMsg update;
                CCmdBeginTurnMsg begin;
                CCmdCloseBagMsg close;
                CCommandMsg* commands[] = {&open, &propose, &update, &begin, &close};
                logic.SendCommand(*commands[step], false);
            }
            interaction = logic.GetKeptInteraction() ? logic.GetKeptInteraction()->type : -1;
            plain = logic.GetKeptPlainCommand() ? logic.GetKeptPlainCommand()->type : -1;
        });
        EXPECT_EQ(interaction, c.interaction) << c.what;
        EXPECT_EQ(plain, c.plain) << c.what;
    }
}

// A refresh goes before the command unless asked after it; one goes even with nothing changed, and
// erased objects follow it in one message, after which the change sets are empty.
TEST_F(ServerSending, RefreshesAndErasedObjectsReachTheCopies) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    size_t mark = host.GetReceived().size();
    rig.WithLogic([&](CNorServerLogic& logic) {
        CCmdBeginTurnMsg before;
        logic.SendCommand(before, false);
        CCmdBeginTurnMsg after;
        logic.SendCommand(after, true);
        logic.SendRefresh();
    });
    ServerFlush(guest, 0);
    EXPECT_EQ(ServerFlush(host, mark),
              (std::vector<std::string>{"CRefreshInfo", "CCmdBeginTurnMsg", "CCmdBeginTurnMsg",
                                        "CRefreshInfo", "CRefreshInfo"}));

    // Two items erased: one refresh, then one message naming both.
    mark = guest.GetReceived().size();
    size_t left = 99;
    CNorvastID erased[2];
    rig.WithLogic([&](CNorServerLogic& logic) {
        iterator_omap it(logic.GetObjectMap(), kIdTypeItem);
        for (CNorvastID& id : erased) {
            id = *it.GetId();
            it.Next();
        }
        for (const CNorvastID& id : erased)
            logic.GetObjectMap()->EraseObject(id);
        logic.SendRefresh();
        left = logic.GetObjectMap()->GetErasedSet().size() + logic.GetObjectMap()->GetChangedSet().size();
    });
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(ServerFlush(guest, mark), (std::vector<std::string>{"CRefreshInfo", "CCmdEraseObjMsg"}));
    CCmdEraseObjMsg erase;
    const auto& frame = guest.GetReceived()[guest.GetReceived().size() - 2].frame;
    CStreamBits stream(frame.data(), int32_t(frame.size()), false);
    ASSERT_TRUE(StreamNetMsg(erase, stream));
    EXPECT_EQ(erase.GetObjects().size(), 2u);
    EXPECT_EQ(guest.GetCopy()->FindObject(erased[0]), nullptr);
    EXPECT_EQ(ObjectRecordSet(*guest.GetCopy()), rig.ModelRecords());
}

// A popup for a player without a seat, or for a seat nobody sits in, reaches no client; the quest-log
// entry it made reaches every copy all the same, in the refresh that follows the command.
TEST_F(ServerSending, ARefreshFollowsACommandThatReachesNobody) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    ServerFlush(host, 0);
    ServerFlush(guest, 0);
    ASSERT_EQ(ObjectRecordSet(*guest.GetCopy()), rig.ModelRecords());
    std::vector<CNorvastID> receivers;
    rig.WithLogic([&](CNorServerLogic& logic) {
        const CNorvastID& map = logic.GetObjectMap()->GetId();
        // A player of the map's kind of identifier that no seat holds.
        receivers.push_back(CNorvastID::FromParts(map.GetCategory(), map.GetNumber(), kIdTypePlayer, 0x7ff));
        for (const ServerPlayerEntry& entry : logic.GetPlayerTable())
            if (entry.IsFree()) {
                receivers.push_back(entry.player);
                break;
            }
    });
    ASSERT_EQ(receivers.size(), 2u);
    for (const CNorvastID& receiver : receivers) {
        SCOPED_TRACE(receiver.ToString().c_str());
        const size_t mark = guest.GetReceived().size();
        const size_t hostMark = host.GetReceived().size();
        bool sent = true;
        size_t entries = 0;
        rig.WithLogic([&](CNorServerLogic& logic) {
            CNorvastScenarioMap& map = *logic.GetObjectMap();
            CEffectPopup popup(receiver, CNorvastID(), 1,
                               PopupContent{"Seen by nobody", "", "", "", "", true});
            EffectTriggerList triggers;
            sent = popup.Apply(map, logic, triggers);
            KyVector<CQuestLogPlayerEntry> listed;
            if (const CNorQuestLog* log = GetQuestLog(&map)) log->GetEntriesOfPlayer(receiver, listed);
            entries = listed.size();
        });
        EXPECT_TRUE(sent);
        EXPECT_EQ(entries, 1u);
        EXPECT_EQ(ServerFlush(guest, mark), (std::vector<std::string>{"CRefreshInfo"}));
        EXPECT_EQ(ServerFlush(host, hostMark), (std::vector<std::string>{"CRefreshInfo"}));
        EXPECT_TRUE(ObjectRecordSet(*guest.GetCopy()) == rig.ModelRecords());
        EXPECT_TRUE(ObjectRecordSet(*host.GetCopy()) == rig.ModelRecords());
    }
}

// With a delayed end the end waits for the second check.
TEST_F(ServerSending, ADelayedEndWaitsOneCheck) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    std::vector<bool> over;
    rig.WithLogic([&](CNorServerLogic& logic) {
        logic.SetDelayedEnd(true);
        logic.ScenarioWon(logic.GetEntry(0)->player);
        logic.CheckScenarioEnd();
        over.push_back(logic.IsScenarioOver());
        logic.CheckScenarioEnd();
        over.push_back(logic.IsScenarioOver());
    });
    EXPECT_EQ(over, (std::vector<bool>{false, true}));
}

// Players who enter while an interaction is open receive the kept commands, addressed to them, as
// the command was framed; the computer players get the commands after the work that sent them, in
// order; a human who leaves hands the open interaction to his computer player.
TEST_F(ServerSending, LateJoinersAndComputerPlayersGetTheOpenInteraction) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    ASSERT_TRUE(rig.Join(guest, "Bram"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqRaceMsg heretic = ServerRaceRequest(LRaceCategory::L_HERETIC);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(guest.Send(heretic));

    // The computer players the host's start creates record what they receive.
    SendingRecordingHandle* neutral = nullptr;
    SendingRecordingHandle* guestHandle = nullptr;
    CNorvastID hereticPlayer;
    rig.WithLogic([&](CNorServerLogic& logic) {
        hereticPlayer = logic.FindEntryByNetId(guest.GetId())->player;
        logic.SetAiHandleMaker([&](const CNorvastID& player) {
            auto handle = std::make_unique<SendingRecordingHandle>(player, false);
            const ServerPlayerEntry* entry = logic.FindEntryByPlayer(player);
            if (entry && CNorServerLogicCore::IsNeutralRace(entry->race)) neutral = handle.get();
            if (player == hereticPlayer) guestHandle = handle.get();
            return handle;
        });
    });
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CJoinGameMsg"));
    ASSERT_NE(neutral, nullptr);
    ASSERT_NE(guestHandle, nullptr);

    size_t queuedDuringWork = 0;
    std::vector<int32_t> seenDuringWork;
    size_t seenBefore = 0;
    size_t guestSeenBefore = 0;
    std::vector<uint8_t> keptOpen;
    std::vector<uint8_t> keptPlain;
    rig.WithLogic([&](CNorServerLogic& logic) {
        // The guest's seat is played by the computer until he enters; here only the neutral plays.
        guestHandle->SetOn(false);
        guestSeenBefore = guestHandle->Types().size();
        const size_t queuedBefore = logic.GetAiQueueLength();
        seenBefore = neutral->Types().size();
        CCmdOpenBagMsg open;
        logic.SendCommand(open, false);
        CCmdBeginTurnMsg begin;
        logic.SendCommand(begin, true);
        queuedDuringWork = logic.GetAiQueueLength() - queuedBefore;
        seenDuringWork = neutral->Types();
        keptOpen = logic.GetKeptInteraction()->frame;
        keptPlain = logic.GetKeptPlainCommand()->frame;
    });
    EXPECT_EQ(queuedDuringWork, 2u);
    EXPECT_EQ(seenDuringWork.size(), seenBefore);
    rig.WithLogic([](CNorServerLogic&) {});
    std::vector<int32_t> seen = neutral->Types();
    seen.erase(seen.begin(), seen.begin() + std::ptrdiff_t(std::min(seenBefore, seen.size())));
    EXPECT_EQ(seen, (std::vector<int32_t>{34, 21}));

    // The guest enters now: the kept copies come last, addressed to him.
    const size_t mark = guest.GetReceived().size();
    ASSERT_TRUE(guest.Send(start));
    ASSERT_TRUE(guest.PumpUntilClass("CStartScenarioMsg", mark));
    ServerFlush(guest, mark);
    EXPECT_EQ(ServerLastKeptFrames(guest),
              (std::vector<std::vector<uint8_t>>{ServerAddressedFrame(keptOpen, hereticPlayer),
                                                 ServerAddressedFrame(keptPlain, hereticPlayer)}));

    // The guest leaves while the bag is open: his computer player takes it over.
    guest.Leave();
    ASSERT_TRUE(host.PumpUntilClass("CDisconnectMsg"));
    rig.WithLogic([](CNorServerLogic&) {});
    EXPECT_TRUE(guestHandle->IsOn());
    std::vector<int32_t> guestSeen = guestHandle->Types();
    guestSeen.erase(guestSeen.begin(),
                    guestSeen.begin() + std::ptrdiff_t(std::min(guestSeenBefore, guestSeen.size())));
    EXPECT_EQ(guestSeen, (std::vector<int32_t>{34, 21}));
}

// Two players who join the session after the host started, while an interaction is open: each
// receives the kept copies last, byte for byte as they were framed, addressed to him.
TEST_F(ServerSending, TwoLateJoinersReceiveTheKeptCopies) {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map = ServerFourRaceScenario(error);
    ASSERT_NE(map, nullptr) << error;
    const std::string path = GameDir() + "/Exports/LateJoiners.sg";
    ASSERT_TRUE(WriteScenarioFile(*map, path, error)) << error;
    CNorServerBuilderFull::Options options = ServerTestOptions(GameDir(), true, false);
    options.maxPlayers = 5;
    ServerRig rig;
    ASSERT_TRUE(rig.Start(new CNorServerBuilderFull(path.c_str(), options)));
    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CJoinGameMsg"));
    std::vector<uint8_t> keptOpen;
    std::vector<uint8_t> keptPlain;
    rig.WithLogic([&](CNorServerLogic& logic) {
        CCmdOpenBagMsg open;
        logic.SendCommand(open, false);
        CCmdBeginTurnMsg begin;
        logic.SendCommand(begin, true);
        keptOpen = logic.GetKeptInteraction()->frame;
        keptPlain = logic.GetKeptPlainCommand()->frame;
    });

    CScriptedClient late[2];
    const LRaceCategory races[2] = {LRaceCategory::L_HERETIC, LRaceCategory::L_DWARF};
    const char* names[2] = {"Bram", "Cora"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(rig.Join(late[i], names[i]));
        CMenusReqRaceMsg race = ServerRaceRequest(races[i]);
        ASSERT_TRUE(late[i].Send(race));
        ASSERT_TRUE(late[i].Send(start));
        ASSERT_TRUE(late[i].PumpUntilClass("CStartScenarioMsg"));
        ServerFlush(late[i], 0);
        CNorvastID player;
        rig.WithLogic(
            [&](CNorServerLogic& logic) { player = logic.FindEntryByNetId(late[i].GetId())->player; });
        // The copies follow the start of the scenario.
        const auto& received = late[i].GetReceived();
        size_t started = 0;
        while (started < received.size() && received[started].className != CStartScenarioMsg::kWireName)
            ++started;
        EXPECT_EQ(ServerLastKeptFrames(late[i], started),
                  (std::vector<std::vector<uint8_t>>{ServerAddressedFrame(keptOpen, player),
                                                     ServerAddressedFrame(keptPlain, player)}));
    }
}

} // namespace
