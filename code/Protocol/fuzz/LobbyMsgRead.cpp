// Reads arbitrary bytes as the body of the session message class the first byte chooses, after a
// valid header, through a registry holding every session class. A message that reaches the handler
// must frame again, and its frame must read back to the same bytes.
#include "Network2/CNetMsgMap.h"
#include "Protocol/ProtocolMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

uint8_t g_lobbyFuzzBuffer[kNetMsgMaxSize];

std::vector<uint8_t> LobbyFuzzFrame(CNetMsg& msg) {
    CStreamBits stream;
    if (!FrameNetMsg(msg, stream)) __builtin_trap();
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

bool LobbyFuzzIsSession(const ProtocolMsgClass& row) {
    return row.kind == EProtocolMsgKind::Session;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    std::vector<const ProtocolMsgClass*> session;
    for (size_t i = 0; i < count; ++i)
        if (LobbyFuzzIsSession(rows[i])) session.push_back(&rows[i]);
    const ProtocolMsgClass& row = *session[data[0] % session.size()];
    ++data;
    --size;

    const size_t body = size < kNetMsgMaxSize - kNetMsgHeaderSize ? size : kNetMsgMaxSize - kNetMsgHeaderSize;
    std::memset(g_lobbyFuzzBuffer, 0, kNetMsgHeaderSize);
    const uint32_t total = uint32_t(kNetMsgHeaderSize + body);
    const uint8_t head[8] = {0xFF, 0xFF, 0, 0, uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16), 0};
    std::memcpy(g_lobbyFuzzBuffer, head, sizeof head);
    std::memcpy(g_lobbyFuzzBuffer + kNetMsgNameOffset, row.wireName, std::strlen(row.wireName));
    if (body) std::memcpy(g_lobbyFuzzBuffer + kNetMsgHeaderSize, data, body);

    CNetMsgMapRegistry registry;
    CNetMsgMap map(&registry);
    RegisterProtocolMessages(
        map,
        [&row](const CNetMsg& msg, uint32_t, uint32_t) {
            if (std::strcmp(msg.GetTypeName(), row.wireName) != 0) __builtin_trap();
            const std::vector<uint8_t> first = LobbyFuzzFrame(const_cast<CNetMsg&>(msg));
            auto again = row.create();
            CStreamBits in(first.data(), int32_t(first.size()), false);
            if (!StreamNetMsg(*again, in)) __builtin_trap();
            if (LobbyFuzzFrame(*again) != first) __builtin_trap();
            return true;
        },
        LobbyFuzzIsSession);
    registry.Dispatch(g_lobbyFuzzBuffer, 2, 1);
    return 0;
}
