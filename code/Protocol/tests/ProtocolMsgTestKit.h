#pragma once
// What the message class tests share: a message framed into bytes, the frame's fields patched, and
// a registry whose one map holds every class of one kind and keeps what reached it, framed again.
#include "Network2/CNetMsg.h"
#include "Network2/CNetMsgMap.h"
#include "Protocol/ProtocolMessages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace prototest {

using Bytes = std::vector<uint8_t>;

// The frame of the message; empty when it does not frame.
inline Bytes Frame(CNetMsg& msg) {
    CStreamBits stream;
    if (!FrameNetMsg(msg, stream)) return {};
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

inline void PutI32(Bytes& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

// The frame's size field set to its length.
inline void PatchSize(Bytes& bytes) {
    PutI32(bytes, 4, int32_t(bytes.size()));
}

struct Receiver {
    explicit Receiver(EProtocolMsgKind kind) : map(&registry) {
        RegisterProtocolMessages(
            map,
            [this](const CNetMsg& msg, uint32_t, uint32_t) {
                names.push_back(msg.GetTypeName());
                frames.push_back(Frame(const_cast<CNetMsg&>(msg)));
                return true;
            },
            s_filters[int(kind)]);
    }
    int32_t Dispatch(const Bytes& bytes) { return registry.Dispatch(bytes.data(), 2, 1); }

    CNetMsgMapRegistry registry;
    CNetMsgMap map;
    std::vector<std::string> names;
    std::vector<Bytes> frames;

private:
    template <EProtocolMsgKind Kind>
    static bool Keeps(const ProtocolMsgClass& row) {
        return row.kind == Kind;
    }
    static constexpr ProtocolMsgFilter s_filters[4] = {
        Keeps<EProtocolMsgKind::Command>, Keeps<EProtocolMsgKind::Request>, Keeps<EProtocolMsgKind::Session>,
        Keeps<EProtocolMsgKind::Refresh>};
};

} // namespace prototest
