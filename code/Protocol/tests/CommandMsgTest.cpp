// The command base and the commands built so far: the framed bytes of a field-less command, the
// broadcast numbering, "all players" in both spellings, the parties, the factory's classes and the
// erased-object set.
#include "Network2/CNetMsgMap.h"
#include "Protocol/CCmdEraseObjMsg.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CCommandMsg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> CommandFrame(CNetMsg& msg) {
    CStreamBits stream;
    EXPECT_TRUE(FrameNetMsg(msg, stream));
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Reads a frame into `msg`: false when the fields run past the bytes.
bool CommandRead(CNetMsg& msg, const std::vector<uint8_t>& bytes) {
    CStreamBits stream(bytes.data(), int32_t(bytes.size()), false);
    return StreamNetMsg(msg, stream);
}

void CommandPutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

const CNorvastID kCommandPlayer = CNorvastID::FromString("S001PL0002");

} // namespace

TEST(CommandMsg, FramedCloseBagIsHeaderPlayerAndNoSequence) {
    CCmdCloseBagMsg msg(kCommandPlayer);
    const std::vector<uint8_t> bytes = CommandFrame(msg);
    // The 44-byte header: marker, length, then the wire name zero-filled.
    std::vector<uint8_t> expected(44, 0);
    const uint8_t head[] = {0xFF, 0xFF, 0x00, 0x00, 52, 0, 0, 0};
    const char name[] = ".?AVCCmdCloseBagMsg@@";
    std::copy(head, head + sizeof head, expected.begin());
    std::copy(name, name + sizeof name - 1, expected.begin() + sizeof head);
    const uint32_t raw = kCommandPlayer.GetRaw();
    for (int i = 0; i < 4; ++i)
        expected.push_back(uint8_t(raw >> (8 * i)));
    expected.insert(expected.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(bytes, expected);

    CCmdCloseBagMsg read;
    ASSERT_TRUE(CommandRead(read, bytes));
    EXPECT_EQ(read.GetPlayer(), kCommandPlayer);
    EXPECT_FALSE(read.IsForAllPlayers());
    EXPECT_EQ(read.GetSequenceNumber(), -1);
}

TEST(CommandMsg, BroadcastsTakeConsecutiveNumbersAndTheyTravel) {
    CCmdUpdateObjMsg first, second, third;
    first.AssignSequenceNumber();
    second.AssignSequenceNumber();
    third.AssignSequenceNumber();
    // The counter is the process's: only the steps are fixed here, and that it started at 1.
    EXPECT_GE(first.GetSequenceNumber(), 1);
    EXPECT_EQ(second.GetSequenceNumber(), first.GetSequenceNumber() + 1);
    EXPECT_EQ(third.GetSequenceNumber(), first.GetSequenceNumber() + 2);

    CCmdUpdateObjMsg read;
    ASSERT_TRUE(CommandRead(read, CommandFrame(second)));
    EXPECT_EQ(read.GetSequenceNumber(), second.GetSequenceNumber());
    EXPECT_TRUE(read.IsForAllPlayers());
}

TEST(CommandMsg, AllPlayersIsWrittenEmptyAndReadInBothSpellings) {
    CCmdTurnSummaryMsg all;
    std::vector<uint8_t> bytes = CommandFrame(all);
    EXPECT_EQ(NetMsgReadU32(bytes.data() + 44), 0u);

    struct Case {
        uint32_t raw;
        bool all;
    } cases[] = {
        {0, true},                        // the empty id
        {CNorvastID::kInvalidRaw, true},  // "INVALID-ID"
        {0x00FF0000, true},               // no id at all: read as the invalid one
        {kCommandPlayer.GetRaw(), false}, // one player
    };
    for (const Case& c : cases) {
        CommandPutU32(bytes, 44, c.raw);
        CCmdTurnSummaryMsg read(kCommandPlayer);
        ASSERT_TRUE(CommandRead(read, bytes)) << c.raw;
        EXPECT_EQ(read.IsForAllPlayers(), c.all) << c.raw;
    }
}

TEST(CommandMsg, PartiesAreEveryoneUntilOneIsAdded) {
    CCmdCloseBagMsg msg(kCommandPlayer);
    EXPECT_EQ(msg.GetParties(), nullptr);
    EXPECT_TRUE(msg.IsParty(kCommandPlayer));
    EXPECT_TRUE(msg.IsParty(CNorvastID::FromString("S001PL0009")));
    EXPECT_TRUE(msg.IsParty(CNorvastID()));

    msg.AddParty(kCommandPlayer);
    ASSERT_NE(msg.GetParties(), nullptr);
    EXPECT_TRUE(msg.IsParty(kCommandPlayer));
    EXPECT_FALSE(msg.IsParty(CNorvastID::FromString("S001PL0009")));

    // Not streamed: the copy a client reads takes part for everyone.
    CCmdCloseBagMsg read;
    ASSERT_TRUE(CommandRead(read, CommandFrame(msg)));
    EXPECT_EQ(read.GetParties(), nullptr);
    EXPECT_FALSE(read.CanIgnore(nullptr, {}, &kCommandPlayer));
}

TEST(CommandMsg, FactoryMakesEachBuiltClassThatStreamsItsOwnBytes) {
    struct Case {
        uint32_t type;
        int32_t category;
        const char* wire;
    } cases[] = {
        {0, 0, ".?AVCCmdEraseObjMsg@@"},
        {1, 0, ".?AVCCmdUpdateObjMsg@@"},
        {35, 2, ".?AVCCmdCloseBagMsg@@"},
        {50, 0, ".?AVCCmdUpgradeLeadersMsg@@"},
        {54, 0, ".?AVCCmdQueueCommandsMsg@@"},
        {55, 0, ".?AVCCmdUnpauseAIMsg@@"},
        {56, 0, ".?AVeem@@"},
        {57, 0, ".?AVCCmdTurnSummaryMsg@@"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CCommandMsg> made(CreateCommandMsg(c.type));
        ASSERT_NE(made, nullptr) << c.type;
        EXPECT_EQ(made->GetType(), int32_t(c.type));
        EXPECT_EQ(made->GetCategory(), c.category) << c.type;
        EXPECT_STREQ(made->GetTypeName(), c.wire);
        EXPECT_TRUE(made->IsForAllPlayers());
        EXPECT_EQ(made->GetSequenceNumber(), -1);

        // A kept command copied through the factory: its saved bytes stream back into the new object.
        made->SetPlayer(kCommandPlayer);
        made->AssignSequenceNumber();
        const std::vector<uint8_t> saved = CommandFrame(*made);
        EXPECT_EQ(saved.size(), c.type == 0 ? 56u : 52u) << c.type;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data() + 8)), c.wire);
        std::unique_ptr<CCommandMsg> copy(CreateCommandMsg(c.type));
        ASSERT_TRUE(CommandRead(*copy, saved)) << c.type;
        EXPECT_EQ(copy->GetPlayer(), kCommandPlayer);
        EXPECT_EQ(copy->GetSequenceNumber(), made->GetSequenceNumber());
    }
    // Ids without a class.
    for (uint32_t type : {39u, 51u, 59u, 0xFFFFFFFFu})
        EXPECT_EQ(CreateCommandMsg(type), nullptr) << type;
}

TEST(CommandMsg, ReadingRefusesAnotherClassAndFieldsPastTheEnd) {
    CCmdCloseBagMsg bag(kCommandPlayer);
    std::vector<uint8_t> bytes = CommandFrame(bag);
    eem other;
    try {
        CommandRead(other, bytes);
        ADD_FAILURE() << "no exception";
    } catch (const CNetMsg_exception& e) {
        EXPECT_STREQ(e.what(), "CNetMsg Invalid header id");
    }
    // The sequence number missing: refused, not delivered with its default value.
    bytes.resize(48);
    CommandPutU32(bytes, 4, 48);
    CCmdCloseBagMsg cut;
    EXPECT_FALSE(CommandRead(cut, bytes));

    // Nor does the registry hand it to a handler.
    struct Receiver {
        int calls = 0;
        bool OnBag(const CCmdCloseBagMsg*, uint32_t) { return ++calls > 0; }
    } receiver;
    CNetMsgMapRegistry registry;
    CNetMsgMap map(&registry);
    map.AddEntry(NewNetMsgEntry(&receiver, &Receiver::OnBag));
    std::vector<uint8_t> buffer(kNetMsgMaxSize, 0);
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
    EXPECT_EQ(registry.Dispatch(buffer.data(), 5, 1), 0);
    const std::vector<uint8_t> whole = CommandFrame(bag);
    std::memcpy(buffer.data(), whole.data(), whole.size());
    EXPECT_EQ(registry.Dispatch(buffer.data(), 5, 1), 1);
    EXPECT_EQ(receiver.calls, 1);
}

TEST(CommandMsg, ErasedObjectsTravelAsAnAscendingSet) {
    const CNorvastID a = CNorvastID::FromString("S001KC0003");
    const CNorvastID b = CNorvastID::FromString("S001IM0001");
    const CNorvastID c = CNorvastID::FromString("S001KC0001");
    CCmdEraseObjMsg msg;
    for (const CNorvastID& id : {a, b, c, a})
        msg.AddObject(id);
    std::vector<uint8_t> bytes = CommandFrame(msg);
    ASSERT_EQ(bytes.size(), 52u + 4 + 3 * 4);
    EXPECT_EQ(NetMsgReadU32(bytes.data() + 52), 3u);
    std::vector<uint32_t> raws;
    for (size_t at = 56; at < bytes.size(); at += 4)
        raws.push_back(NetMsgReadU32(bytes.data() + at));
    std::vector<uint32_t> sorted = {a.GetRaw(), b.GetRaw(), c.GetRaw()};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(raws, sorted);

    // Reading replaces the set; a repeated id collapses.
    CCmdEraseObjMsg read;
    read.AddObject(CNorvastID::FromString("S001KC0077"));
    std::vector<uint8_t> repeated = bytes;
    CommandPutU32(repeated, 64, raws[0]);
    ASSERT_TRUE(CommandRead(read, repeated));
    EXPECT_EQ(read.GetObjects().size(), 2u);

    // A negative count, and a count beyond the ids present, refuse the message.
    for (uint32_t count : {0xFFFFFFFFu, 4u, 0x7FFFFFFFu}) {
        std::vector<uint8_t> bad = bytes;
        CommandPutU32(bad, 52, count);
        CCmdEraseObjMsg refused;
        EXPECT_FALSE(CommandRead(refused, bad)) << count;
    }
}
