// Reads arbitrary bytes as the body of the command class the first byte chooses, after a valid
// header, through a registry holding every command class. A command that reaches the handler must
// frame again, and its frame must read back to the same bytes.
#include "Network2/CNetMsgMap.h"
#include "Protocol/ProtocolMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

uint8_t g_commandFuzzBuffer[kNetMsgMaxSize];

std::vector<uint8_t> CommandFuzzFrame(CNetMsg& msg) {
    CStreamBits stream;
    if (!FrameNetMsg(msg, stream)) __builtin_trap();
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

bool CommandFuzzIsCommand(const ProtocolMsgClass& row) {
    return row.kind == EProtocolMsgKind::Command;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    std::vector<const ProtocolMsgClass*> commands;
    for (size_t i = 0; i < count; ++i)
        if (CommandFuzzIsCommand(rows[i])) commands.push_back(&rows[i]);
    const ProtocolMsgClass& row = *commands[data[0] % commands.size()];
    ++data;
    --size;

    const size_t body = size < kNetMsgMaxSize - kNetMsgHeaderSize ? size : kNetMsgMaxSize - kNetMsgHeaderSize;
    std::memset(g_commandFuzzBuffer, 0, kNetMsgHeaderSize);
    const uint32_t total = uint32_t(kNetMsgHeaderSize + body);
    const uint8_t head[8] = {0xFF, 0xFF, 0, 0, uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16), 0};
    std::memcpy(g_commandFuzzBuffer, head, sizeof head);
    std::memcpy(g_commandFuzzBuffer + kNetMsgNameOffset, row.wireName, std::strlen(row.wireName));
    if (body) std::memcpy(g_commandFuzzBuffer + kNetMsgHeaderSize, data, body);

    CNetMsgMapRegistry registry;
    CNetMsgMap map(&registry);
    RegisterProtocolMessages(
        map,
        [&row](const CNetMsg& msg, uint32_t, uint32_t) {
            if (std::strcmp(msg.GetTypeName(), row.wireName) != 0) __builtin_trap();
            const std::vector<uint8_t> first = CommandFuzzFrame(const_cast<CNetMsg&>(msg));
            auto again = row.create();
            CStreamBits in(first.data(), int32_t(first.size()), false);
            if (!StreamNetMsg(*again, in)) __builtin_trap();
            if (CommandFuzzFrame(*again) != first) __builtin_trap();
            return true;
        },
        CommandFuzzIsCommand);
    registry.Dispatch(g_commandFuzzBuffer, 2, 1);
    return 0;
}
