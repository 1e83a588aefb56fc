// The session, lobby, menu and chat messages: every class frames, dispatches through the protocol's
// registration and streams back to the same bytes; the sizes the peers rely on; the chat fields cut
// when built; the lengths and counts a reader refuses; the changes only the host may make.
#include "Network2/CNetMsgMap.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/NetChat.h"
#include "ProtocolMsgTestKit.h"
#include "Protocol/ProtocolMessages.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using prototest::Bytes;

CNorvastID LobbyId(const char* text) {
    return CNorvastID::FromString(text);
}

// A filled instance of every session class.
std::vector<std::function<std::unique_ptr<CNetMsg>()>> FilledLobbyMsgs() {
    using Ptr = std::unique_ptr<CNetMsg>;
    // The second entry covers the edge values: no client behind the player and an empty name. The
    // two entries also have different races, so the chat message built from them is addressed to
    // two races.
    const KyVector<CPlayerListEntry> players = {
        CPlayerListEntry(LRaceCategory::L_HUMAN, 7, "Aldric", false, true),
        CPlayerListEntry(LRaceCategory::L_UNDEAD, CPlayerListEntry::kNoClient, "", true, false)};
    // The list holds factories rather than messages, because an initializer list copies its
    // elements and a unique_ptr cannot be copied. Each call builds a fresh message, so the two
    // tests that walk the list share no state. The lambdas that use the players capture them by
    // value, since they are called after this function has returned.
    return {
        [=]() -> Ptr {
            return std::make_unique<CNorChatMsg>(7, "Aldric", "hello", LRaceCategory::L_HUMAN, players);
        },
        []() -> Ptr { return std::make_unique<CConnectMsg>(9); },
        []() -> Ptr {
            auto m = std::make_unique<CJoinGameMsg>();
            m->player = LobbyId("S001PL0002");
            m->name = "Mira";
            m->lord = LLordCategory::L_DIPLOMAT;
            return m;
        },
        []() -> Ptr {
            auto m = std::make_unique<CDisconnectMsg>();
            m->player = LobbyId("S001PL0003");
            m->name = "Orm";
            return m;
        },
        [=]() -> Ptr {
            auto m = std::make_unique<CPlayerListMsg>();
            m->entries = players;
            return m;
        },
        []() -> Ptr { return std::make_unique<CReqKickOutPlayerMsg>(12); },
        []() -> Ptr { return std::make_unique<CGameVersionMsg>(0x301); },
        []() -> Ptr { return std::make_unique<CMenusReqVersionMsg>(); },
        []() -> Ptr { return std::make_unique<CMenusReqInfoMsg>(); },
        []() -> Ptr {
            auto m = std::make_unique<CMenusAnsInfoMsg>();
            m->freeRaces = {LRaceCategory::L_DWARF, LRaceCategory::L_HERETIC};
            m->scenarioName = "The Pass";
            m->scenarioDesc = "Two kingdoms";
            m->suggestedLevel = 3;
            m->difficulty = LDifficultyLevel::L_HARD;
            m->startGold = 500;
            m->startMana = 100;
            m->currentTurn = 4;
            m->maxPlayers = 3;
            m->hostEntered = true;
            return m;
        },
        []() -> Ptr { return std::make_unique<CMenusReqStartInfoMsg>(); },
        []() -> Ptr {
            auto m = std::make_unique<CMenusAnsStartInfoMsg>();
            m->face = 2;
            m->race = LRaceCategory::L_DWARF;
            m->lord = LLordCategory::L_WARRIOR;
            return m;
        },
        []() -> Ptr {
            auto m = std::make_unique<CMenusDiffLevelMsg>();
            m->difficulty = LDifficultyLevel::L_VERY_HARD;
            return m;
        },
        []() -> Ptr {
            auto m = std::make_unique<CMenusReqRaceMsg>();
            m->race = LRaceCategory::L_HERETIC;
            return m;
        },
        []() -> Ptr {
            auto m = std::make_unique<CMenusAnsRaceMsg>();
            m->given = true;
            m->race = LRaceCategory::L_HERETIC;
            m->freeRaces = {LRaceCategory::L_UNDEAD};
            return m;
        },
        []() -> Ptr { return std::make_unique<CMenusReqLordMsg>(LLordCategory::L_MAGE, 1, "Sela"); },
        []() -> Ptr { return std::make_unique<CMenusReqStartGameMsg>(); },
        []() -> Ptr {
            auto m = std::make_unique<CMenusStartCashMsg>();
            m->gold = 1500;
            m->mana = 200;
            return m;
        },
        []() -> Ptr { return std::make_unique<CMenusMaxPlayerMsg>(4); },
        []() -> Ptr { return std::make_unique<CMenusReqImportLeaderMsg>(); },
        []() -> Ptr {
            auto m = std::make_unique<CMenusAnsImportLeaderMsg>();
            m->allowed = true;
            return m;
        },
        []() -> Ptr {
            // The leader has to be marked present for the remaining fields to reach the wire: an
            // absent one frames as 45 bytes, the 44-byte header and one flag byte. Both lists hold
            // two elements so that the round trip also covers their counts and loops.
            auto m = std::make_unique<CImportLeaderMsg>();
            m->present = true;
            m->name = "Brannoc";
            m->race = LRaceCategory::L_DWARF;
            m->baseType = LobbyId("G000UU0020");
            m->level = 5;
            m->experience = 340;
            m->room = 2;
            m->upgrades = {LobbyId("G000UM0001"), LobbyId("G000UM0003")};
            m->items = {{1, LobbyId("G000IG0001"), 0}, {4, LobbyId("G000IG0002"), 3}};
            m->battleCount = 11;
            m->upgradeCount = 2;
            return m;
        },
        []() -> Ptr {
            auto m = std::make_unique<CStartScenarioMsg>();
            m->scenario = LobbyId("S001SC0000");
            m->player = LobbyId("S001PL0002");
            m->atTurnZero = true;
            return m;
        },
        []() -> Ptr {
            auto m = std::make_unique<CNewScenarioMsg>();
            m->scenario = LobbyId("S001SC0000");
            return m;
        },
        []() -> Ptr { return std::make_unique<CLoadScenarioFailureMsg>(); },
        []() -> Ptr { return std::make_unique<CEndQueueCommandsMsg>(); },
    };
}

// Adds nothing to the world suite; it groups the tests under one name and gives them that suite's
// set-up.
class LobbyMsgs : public kytest::WorldSuite {};

} // namespace

TEST_F(LobbyMsgs, EveryClassFramesDispatchesAndStreamsBackToTheSameBytes) {
    std::set<std::string> covered;
    for (const auto& make : FilledLobbyMsgs()) {
        std::unique_ptr<CNetMsg> msg = make();
        SCOPED_TRACE(msg->GetTypeName());
        // Names are gathered while the messages are walked and compared with the protocol table at
        // the end, so a fixture left out of the list shows up there.
        covered.insert(msg->GetTypeName());
        const Bytes bytes = prototest::Frame(*msg);
        ASSERT_GE(bytes.size(), kNetMsgHeaderSize);
        // The 32-bit word at byte 4 of the header holds the size of the whole frame, header
        // included, so a message without a body carries 44 there.
        EXPECT_EQ(NetMsgReadU32(bytes.data() + 4), bytes.size());

        prototest::Receiver receiver(EProtocolMsgKind::Session);
        ASSERT_EQ(receiver.Dispatch(bytes), 1);
        ASSERT_EQ(receiver.names.size(), 1u);
        EXPECT_STREQ(receiver.names[0].c_str(), msg->GetTypeName());
        EXPECT_EQ(receiver.frames[0], bytes);

        // A frame cut by one byte is refused whatever the class.
        Bytes cut(bytes.begin(), bytes.end() - 1);
        // The size word is rewritten to match the shortened frame. Otherwise the frame could be
        // refused for a wrong size, and the test would say nothing about the body reader running
        // out of bytes.
        prototest::PatchSize(cut);
        // A message that is only a header shrinks from 44 to 43 bytes, less than a header, so the
        // check is skipped for it. A 45-byte frame cut to 44 still has a whole header and is
        // checked.
        if (cut.size() >= kNetMsgHeaderSize && bytes.size() > kNetMsgHeaderSize) {
            EXPECT_EQ(receiver.Dispatch(cut), 0);
        }
    }
    // The fixtures cover the table's session rows exactly.
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    std::set<std::string> sessionRows;
    for (size_t i = 0; i < count; ++i)
        if (rows[i].kind == EProtocolMsgKind::Session) sessionRows.insert(rows[i].wireName);
    // The sets must match in both directions: a session row added to the table without a factory
    // in FilledLobbyMsgs fails here, and so does a factory whose class is not registered as a
    // session message.
    EXPECT_EQ(covered, sessionRows);
}

TEST_F(LobbyMsgs, SizesPeersRelyOn) {
    CMenusReqStartGameMsg start;
    CPlayerListMsg emptyList;
    CNorChatMsg chat(7, "a", "b", LRaceCategory::L_HUMAN, {});
    CImportLeaderMsg noLeader;
    struct Case {
        CNetMsg* msg;
        size_t size;
    };
    // A start request is the bare 44-byte header. An empty player list adds a 4-byte count, giving
    // 48. An absent leader adds one flag byte, giving 45. The chat has fixed-width fields, so its
    // one-letter name and text still take the full 376 bytes.
    for (const Case& c : {Case{&start, 44}, Case{&emptyList, 48}, Case{&chat, 376}, Case{&noLeader, 45}}) {
        SCOPED_TRACE(c.msg->GetTypeName());
        EXPECT_EQ(prototest::Frame(*c.msg).size(), c.size);
    }
}

TEST_F(LobbyMsgs, ChatNamesAndTextsAreCutWhenBuilt) {
    struct Case {
        size_t nameChars, textChars;
        size_t nameRead, textRead;
    };
    // The rows take both fields at exactly their width, over it, empty, and with the text one
    // short of full. In the second row 70 and 300 characters come back as 64 and 256.
    const Case cases[] = {{64, 256, 64, 256}, {70, 300, 64, 256}, {0, 0, 0, 0}, {5, 255, 5, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nameChars) + "/" + std::to_string(c.textChars));
        const std::string name(c.nameChars, 'n'), text(c.textChars, 't');
        CNorChatMsg sent(3, name.c_str(), text.c_str(), LRaceCategory::L_DWARF, {});
        const Bytes bytes = prototest::Frame(sent);
        // The frame size does not depend on the text lengths: with no recipients it is 376 bytes
        // in every row.
        ASSERT_EQ(bytes.size(), 376u);
        // The text field holds the text, and a zero only when it is shorter than the field.
        const uint8_t* textField = bytes.data() + 44 + 4 + 64;
        // Byte 255 is the last of the field. A 255-character text leaves it zero, while a
        // 256-character text fills it with a letter, so a reader has to stop at the field's width
        // and cannot count on finding a terminator.
        EXPECT_EQ(textField[255] == 0, c.textRead < 256);

        prototest::Receiver receiver(EProtocolMsgKind::Session);
        ASSERT_EQ(receiver.Dispatch(bytes), 1);
        // Dispatch shows that the registered reader takes the frame; streaming the same bytes into
        // a local message then lets the fields be compared one by one.
        CNorChatMsg read;
        CStreamBits in(bytes.data(), int32_t(bytes.size()), false);
        ASSERT_TRUE(StreamNetMsg(read, in));
        EXPECT_EQ(read.name, std::string(c.nameRead, 'n'));
        EXPECT_EQ(read.text, std::string(c.textRead, 't'));
        EXPECT_EQ(read.senderId, 3);
        EXPECT_EQ(read.senderRace, LRaceCategory::L_DWARF);
    }

    const KyVector<CPlayerListEntry> to = {CPlayerListEntry(LRaceCategory::L_UNDEAD, 4, "u", false, false),
                                           CPlayerListEntry(LRaceCategory::L_HUMAN, 5, "h", false, false),
                                           CPlayerListEntry(LRaceCategory::L_UNDEAD, 6, "v", false, false)};
    CNorChatMsg addressed(1, "x", "y", LRaceCategory::L_HUMAN, to);
    // Three recipients share two races, and the repeated race is stored once. Each race adds 4
    // bytes to the frame, so 376 becomes 384.
    EXPECT_EQ(addressed.races.size(), 2u);
    EXPECT_EQ(prototest::Frame(addressed).size(), 376u + 8u);
}

TEST_F(LobbyMsgs, ReadersRefuseBadLengthsAndCounts) {
    // Each case: a filled message, where its first length or count field sits, and the value put
    // there (the frame's size follows its length).
    CJoinGameMsg join;
    // In the join frame the player id sits at byte 44, the name length at 48 and the characters
    // from 52. The length counts the closing zero, so "Mira" is sent as 5.
    join.player = LobbyId("S001PL0002");
    join.name = "Mira";
    CPlayerListMsg list;
    list.entries = {CPlayerListEntry(LRaceCategory::L_HUMAN, 7, "Aldric", false, true)};
    CImportLeaderMsg leader;
    leader.present = true;
    leader.name = "Brannoc";
    leader.items = {{1, LobbyId("G000IG0001"), 0}};
    CMenusAnsRaceMsg race;
    race.freeRaces = {LRaceCategory::L_UNDEAD};

    struct Case {
        const char* what;
        CNetMsg* msg;
        size_t at;
        int32_t value;
    };
    // This adds up to 81. The 1 is the present flag, the first 4 the name length, and the 8 is
    // "Brannoc" with its zero, so a leader name of another length moves the item count and this
    // sum must follow.
    const size_t leaderItems = 44 + 1 + 4 + 8 + 4 + 4 + 4 + 4 + 4 + 4;
    // The join limit is 256 bytes with the zero, hence 257, and 0 leaves no room even for the
    // zero. The length 200 is within the limit but only 5 bytes follow. The player list really
    // holds one entry, so a count of 2 already runs past the end. In the race answer the count
    // sits at 49, after a flag byte and a 4-byte race.
    const Case cases[] = {
        {"name length 257", &join, 48, 257},
        {"name length 0", &join, 48, 0},
        {"name length past the bytes", &join, 48, 200},
        {"name length without its zero", &join, 48, 4},
        {"player count past the bytes", &list, 44, 2},
        {"player count huge", &list, 44, 0x7FFFFFFF},
        {"player count negative", &list, 44, -1},
        {"leader name 1025", &leader, 45, 1025},
        {"leader item count past the bytes", &leader, leaderItems, 1000000},
        {"free race count negative", &race, 49, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = prototest::Frame(*c.msg);
        prototest::Receiver receiver(EProtocolMsgKind::Session);
        // The untouched frame has to be accepted first; only then does the refusal below prove
        // that the patched value caused it.
        ASSERT_EQ(receiver.Dispatch(bytes), 1);
        // The case is picked out by its description, so this text must stay identical to the one
        // in the table.
        if (std::string(c.what) == "name length without its zero") {
            // Four bytes "Mira" and no zero: the last byte of the counted string is not its zero.
            bytes.erase(bytes.begin() + 52 + 4);
            // The zero at byte 56 is gone, so the size word has to shrink with the frame; the
            // length of 4 then covers exactly the bytes that remain.
            prototest::PatchSize(bytes);
        }
        prototest::PutI32(bytes, c.at, c.value);
        EXPECT_EQ(receiver.Dispatch(bytes), 0);
        // Still one frame, the accepted one: a refused message is not handed on to the receiver.
        EXPECT_EQ(receiver.frames.size(), 1u);
    }

    // A name of 1,024 bytes with its zero reads; the long-name limit is the leader's alone.
    leader.name = std::string(1023, 'L');
    const Bytes longName = prototest::Frame(leader);
    prototest::Receiver receiver(EProtocolMsgKind::Session);
    EXPECT_EQ(receiver.Dispatch(longName), 1);
    // 255 characters and the zero make 256 bytes, the most a join name may take. One character
    // more is stopped on the sending side as well, where framing itself fails.
    join.name = std::string(255, 'J');
    EXPECT_EQ(receiver.Dispatch(prototest::Frame(join)), 1);
    join.name = std::string(256, 'J');
    CStreamBits out;
    EXPECT_FALSE(FrameNetMsg(join, out));
}

TEST_F(LobbyMsgs, LobbyChangesAreAcceptedFromTheHostOnly) {
    // These four classes are written out by hand as the expected answer, so making another session
    // class host-only, or freeing one of these, fails the test until the list is changed too.
    const std::set<std::string> hostOnly = {CReqKickOutPlayerMsg::kWireName, CMenusDiffLevelMsg::kWireName,
                                            CMenusStartCashMsg::kWireName, CMenusMaxPlayerMsg::kWireName};
    for (const auto& make : FilledLobbyMsgs()) {
        std::unique_ptr<CNetMsg> msg = make();
        SCOPED_TRACE(msg->GetTypeName());
        const bool restricted = hostOnly.count(msg->GetTypeName()) != 0;
        EXPECT_EQ(IsHostOnlyLobbyMsg(msg->GetTypeName()), restricted);
        // The host may send every message in the list; from anyone else a message passes exactly
        // when its class is not restricted.
        EXPECT_TRUE(AcceptLobbyMsg(*msg, true));
        EXPECT_EQ(AcceptLobbyMsg(*msg, false), !restricted);
    }
    // A null or unknown type name counts as not restricted, so this check alone does not reject
    // unknown messages.
    EXPECT_FALSE(IsHostOnlyLobbyMsg(nullptr));
    EXPECT_FALSE(IsHostOnlyLobbyMsg(".?AVCNoSuchMsg@@"));
}

TEST_F(LobbyMsgs, UnknownEnumValuesReadAsTheInvalidConstant) {
    CMenusAnsStartInfoMsg sent;
    sent.face = 1;
    sent.race = LRaceCategory::L_HUMAN;
    sent.lord = LLordCategory::L_MAGE;
    Bytes bytes = prototest::Frame(sent);
    // The face takes bytes 44 to 47, so the race starts at 48 and the lord at 52. 4242 matches no
    // race.
    prototest::PutI32(bytes, 48, 4242);
    CMenusAnsStartInfoMsg read;
    CStreamBits in(bytes.data(), int32_t(bytes.size()), false);
    // An unknown race does not refuse the message: it reads as unresolved with the value -1, and
    // the lord after it still arrives intact. Code that uses the race therefore has to check that
    // it is resolved.
    ASSERT_TRUE(StreamNetMsg(read, in));
    EXPECT_FALSE(read.race.IsResolved());
    EXPECT_EQ(read.race.GetValue(), -1);
    EXPECT_EQ(read.lord, LLordCategory::L_MAGE);
}
