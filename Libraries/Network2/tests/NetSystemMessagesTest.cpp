// The system messages both transports build and dispatch, and the destinations a player may send to.
#include "Network2/CNetMsg.h"
#include "Network2/NetSystemMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns each callback into a line of text, so a test can compare both which calls came and their
// order.
struct RecordingSystem : IKyNetSystem {
    std::vector<std::string> events;
    void PlayerCreated(uint32_t id) override { events.push_back("created " + std::to_string(id)); }
    void PlayerDestroyed(uint32_t id) override { events.push_back("destroyed " + std::to_string(id)); }
};

// The buffer has at least 8 bytes so that the header fits, while the size field keeps the value
// asked for, written little-endian: 0x80001 becomes 01 00 08 00.
std::vector<uint8_t> Frame(uint32_t size) {
    std::vector<uint8_t> f(size < 8 ? 8 : size, 0);
    f[0] = f[1] = 0xFF;
    for (int i = 0; i < 4; ++i)
        f[4 + i] = uint8_t(size >> (8 * i));
    return f;
}

} // namespace

// Pins the byte offsets of both messages: a created message is 48 bytes with type 3, a destroyed
// one 52 bytes with type 5, and both carry the player id at offset 8.
TEST(NetSystemMessagesTest, LayoutsCarryTypeIdCountAndServerFlag) {
    auto created = NetMakePlayerCreatedMsg(0x1000000, 3);
    ASSERT_EQ(created.size(), 48u);
    EXPECT_EQ(NetMsgReadU32(&created[0]), 3u);
    EXPECT_EQ(NetMsgReadU32(&created[4]), 1u);
    EXPECT_EQ(NetMsgReadU32(&created[8]), 0x1000000u);
    EXPECT_EQ(NetMsgReadU32(&created[12]), 3u);
    EXPECT_EQ(NetMsgReadU32(&created[24]), 16u);

    auto server = NetMakePlayerDestroyedMsg(1);
    auto client = NetMakePlayerDestroyedMsg(0xFFFFFF);
    ASSERT_EQ(server.size(), 52u);
    EXPECT_EQ(NetMsgReadU32(&server[0]), 5u);
    // The last field tells the server from other players: id 1 gives 0x100, id 0xFFFFFF gives 0.
    EXPECT_EQ(NetMsgReadU32(&server[48]), 0x100u);
    EXPECT_EQ(NetMsgReadU32(&client[48]), 0u);
    EXPECT_EQ(NetMsgReadU32(&client[8]), 0xFFFFFFu);
}

TEST(NetSystemMessagesTest, DispatchHandsEachTypeOnAndRefusesShortLayouts) {
    struct Row {
        std::vector<uint8_t> bytes;
        bool handled;
        const char* event; // "" for none
    };
    auto shortCreated = NetMakePlayerCreatedMsg(7, 1);
    // Cut below the full 48 bytes; the destroyed message below loses just its last four, the flag
    // field.
    shortCreated.resize(40);
    auto shortDestroyed = NetMakePlayerDestroyedMsg(7);
    shortDestroyed.resize(48);
    std::vector<uint8_t> other(8, 0);
    // A type the dispatcher has no event for: it must count as handled, yet call nothing.
    other[0] = 0x21;
    const Row rows[] = {
        {NetMakePlayerCreatedMsg(7, 1), true, "created 7"},
        {NetMakePlayerDestroyedMsg(9), true, "destroyed 9"},
        {NetMakeSessionLostMsg(), true, "destroyed 1"},
        {other, true, ""},
        {shortCreated, false, ""},
        {shortDestroyed, false, ""},
        {{3, 0, 0}, false, ""},
    };
    // The rows also show that a lost session is reported as the destruction of player 1, and that
    // three bytes, too few for the type field, are refused.
    for (const Row& row : rows) {
        RecordingSystem system;
        EXPECT_EQ(NetDispatchSystemMessage(&system, row.bytes.data(), row.bytes.size()), row.handled);
        if (*row.event)
            EXPECT_EQ(system.events, std::vector<std::string>{row.event});
        else
            EXPECT_TRUE(system.events.empty());
    }
    auto created = NetMakePlayerCreatedMsg(7, 1);
    // Without a system the result still depends on the layout alone: true for the whole message,
    // false for the short one.
    EXPECT_TRUE(NetDispatchSystemMessage(nullptr, created.data(), created.size()));
    EXPECT_FALSE(NetDispatchSystemMessage(nullptr, shortCreated.data(), shortCreated.size()));
}

// NetCheckSend gets no length, so it reads the size from the frame's header and returns it, or 0
// for a refused send.
TEST(NetSystemMessagesTest, SendDestinationsAndBufferChecks) {
    const auto ok = Frame(52);
    struct Row {
        uint32_t own, destination;
        bool allowed;
    };
    // Player 0xFFFFFF may send only to 1 among these destinations, while 1 may send to 0 and to
    // 0xFFFFFF but not to itself.
    const Row rows[] = {
        {0xFFFFFF, 1, true}, {0xFFFFFF, 0, false}, {0xFFFFFF, 0x1000000, false}, {0xFFFFFF, 0xFFFFFF, false},
        {1, 0, true},        {1, 0xFFFFFF, true},  {1, 1, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NetCheckSend(row.own, row.destination, ok.data()), row.allowed ? 52u : 0u)
            << row.own << " -> " << row.destination;

    // The upper limit is inclusive: 0x80000 passes and one byte more is refused. The destination
    // is an allowed one throughout, so each refusal comes from the buffer.
    auto biggest = Frame(0x80000);
    auto tooBig = Frame(0x80001);
    auto tooSmall = Frame(43);
    auto noMarker = Frame(52);
    noMarker[0] = 0;
    EXPECT_EQ(NetCheckSend(1, 0, biggest.data()), 0x80000u);
    EXPECT_EQ(NetCheckSend(1, 0, tooBig.data()), 0u);
    EXPECT_EQ(NetCheckSend(1, 0, tooSmall.data()), 0u);
    EXPECT_EQ(NetCheckSend(1, 0, noMarker.data()), 0u);
    EXPECT_EQ(NetCheckSend(1, 0, nullptr), 0u);
}
