#pragma once
// What the message fuzz targets share: arbitrary bytes framed as the body of a class of the protocol's
// table, after a valid header, in a receive buffer of the largest message size, and dispatched through
// a registry that holds the classes a filter keeps. A message that reaches the handler goes to the
// target's own check, then must frame again, and its frame must read back to the same bytes; anything
// else traps.
#include "Network2/CNetMsg.h"
#include "Network2/CNetMsgMap.h"
#include "Protocol/ProtocolMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// The frame of the message; traps when it does not frame.
inline std::vector<uint8_t> ProtocolFuzzFrame(CNetMsg& msg) {
    CStreamBits stream;
    if (!FrameNetMsg(msg, stream)) __builtin_trap();
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// A receive buffer holding a frame of the class of that wire name: a valid header, then as much of
// `body` as the largest message holds. The same buffer on every call.
inline const uint8_t* ProtocolFuzzMessage(const char* wireName, const uint8_t* body, size_t size) {
    static uint8_t buffer[kNetMsgMaxSize];
    const size_t kept = size < kNetMsgMaxSize - kNetMsgHeaderSize ? size : kNetMsgMaxSize - kNetMsgHeaderSize;
    std::memset(buffer, 0, kNetMsgHeaderSize);
    const uint32_t total = uint32_t(kNetMsgHeaderSize + kept);
    const uint8_t head[8] = {0xFF, 0xFF, 0, 0, uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16), 0};
    std::memcpy(buffer, head, sizeof head);
    std::memcpy(buffer + kNetMsgNameOffset, wireName, std::strlen(wireName));
    if (kept) std::memcpy(buffer + kNetMsgHeaderSize, body, kept);
    return buffer;
}

// Dispatches a frame of `row`'s class with `body` from player 2 to player 1, through a registry with
// the rows `filter` keeps. The handler passes the message, read as the row's class, to `check`, then
// frames it, reads the frame into a new message of the class and frames that: the bytes must agree.
template <class Check>
void ProtocolFuzzDispatch(const ProtocolMsgClass& row, const uint8_t* body, size_t size,
                          ProtocolMsgFilter filter, Check&& check) {
    const uint8_t* buffer = ProtocolFuzzMessage(row.wireName, body, size);
    CNetMsgMapRegistry registry;
    CNetMsgMap map(&registry);
    RegisterProtocolMessages(
        map,
        [&](const CNetMsg& msg, uint32_t, uint32_t) {
            if (std::strcmp(msg.GetTypeName(), row.wireName) != 0) __builtin_trap();
            check(msg);
            const std::vector<uint8_t> first = ProtocolFuzzFrame(const_cast<CNetMsg&>(msg));
            std::unique_ptr<CNetMsg> again = row.create();
            CStreamBits in(first.data(), int32_t(first.size()), false);
            if (!StreamNetMsg(*again, in)) __builtin_trap();
            if (ProtocolFuzzFrame(*again) != first) __builtin_trap();
            return true;
        },
        filter);
    registry.Dispatch(buffer, 2, 1);
}

template <EProtocolMsgKind Kind>
bool ProtocolFuzzIsKind(const ProtocolMsgClass& row) {
    return row.kind == Kind;
}

// One input of a target over the classes of one kind (commands, requests, session messages): the
// first byte chooses the class, the rest is its body.
template <EProtocolMsgKind Kind>
int ProtocolFuzzOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    std::vector<const ProtocolMsgClass*> kept;
    for (size_t i = 0; i < count; ++i)
        if (ProtocolFuzzIsKind<Kind>(rows[i])) kept.push_back(&rows[i]);
    ProtocolFuzzDispatch(*kept[data[0] % kept.size()], data + 1, size - 1, ProtocolFuzzIsKind<Kind>,
                         [](const CNetMsg&) {});
    return 0;
}
