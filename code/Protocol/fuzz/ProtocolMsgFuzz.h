#pragma once
// What the message fuzz targets share: arbitrary bytes read as the body of the class of one kind
// (commands, requests, session messages) that the first byte chooses, after a valid header, through
// a registry holding every class of that kind. A message that reaches the handler must frame again,
// and its frame must read back to the same bytes; anything else traps.
#include "Network2/CNetMsgMap.h"
#include "Protocol/ProtocolMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<uint8_t> ProtocolFuzzFrame(CNetMsg& msg) {
    CStreamBits stream;
    if (!FrameNetMsg(msg, stream)) __builtin_trap();
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

template <EProtocolMsgKind Kind>
bool ProtocolFuzzIsKind(const ProtocolMsgClass& row) {
    return row.kind == Kind;
}

template <EProtocolMsgKind Kind>
int ProtocolFuzzOneInput(const uint8_t* data, size_t size) {
    static uint8_t buffer[kNetMsgMaxSize];
    if (size == 0) return 0;
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    std::vector<const ProtocolMsgClass*> kept;
    for (size_t i = 0; i < count; ++i)
        if (ProtocolFuzzIsKind<Kind>(rows[i])) kept.push_back(&rows[i]);
    const ProtocolMsgClass& row = *kept[data[0] % kept.size()];
    ++data;
    --size;

    const size_t body = size < kNetMsgMaxSize - kNetMsgHeaderSize ? size : kNetMsgMaxSize - kNetMsgHeaderSize;
    std::memset(buffer, 0, kNetMsgHeaderSize);
    const uint32_t total = uint32_t(kNetMsgHeaderSize + body);
    const uint8_t head[8] = {0xFF, 0xFF, 0, 0, uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16), 0};
    std::memcpy(buffer, head, sizeof head);
    std::memcpy(buffer + kNetMsgNameOffset, row.wireName, std::strlen(row.wireName));
    if (body) std::memcpy(buffer + kNetMsgHeaderSize, data, body);

    CNetMsgMapRegistry registry;
    CNetMsgMap map(&registry);
    RegisterProtocolMessages(
        map,
        [&row](const CNetMsg& msg, uint32_t, uint32_t) {
            if (std::strcmp(msg.GetTypeName(), row.wireName) != 0) __builtin_trap();
            const std::vector<uint8_t> first = ProtocolFuzzFrame(const_cast<CNetMsg&>(msg));
            auto again = row.create();
            CStreamBits in(first.data(), int32_t(first.size()), false);
            if (!StreamNetMsg(*again, in)) __builtin_trap();
            if (ProtocolFuzzFrame(*again) != first) __builtin_trap();
            return true;
        },
        ProtocolFuzzIsKind<Kind>);
    registry.Dispatch(buffer, 2, 1);
    return 0;
}
