// Offers arbitrary bytes, copied into a receive buffer of the largest message size, to a registry
// whose maps know a few message classes. A buffer that reaches a handler must have a valid header,
// and its message must frame back to the bytes it came from.
#include "Network2/CNetMsgMap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class CFuzzCloseMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CFuzzCloseMsg, ".?AVCFuzzCloseMsg@@")
    bool Stream(CKyStream& s) override {
        return CNetMsg::Stream(s) && NetStreamU32(s, m_player) && NetStreamI32(s, m_sequence);
    }
    uint32_t m_player = 0;
    int32_t m_sequence = -1;
};

class CFuzzEmptyMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CFuzzEmptyMsg, ".?AVCFuzzEmptyMsg@@")
};

class eem : public CNetMsg {
public:
    KY_NET_MSG_NAME(eem, ".?AVeem@@")
    bool Stream(CKyStream& s) override { return CNetMsg::Stream(s) && NetStreamU8(s, m_flag); }
    uint8_t m_flag = 0;
};

// A counted run of bytes; a count beyond the largest message is refused before anything is allocated.
class CFuzzBlobMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CFuzzBlobMsg, ".?AVCFuzzBlobMsg@@")
    bool Stream(CKyStream& s) override {
        uint32_t count = uint32_t(m_bytes.size());
        if (!CNetMsg::Stream(s) || !NetStreamU16(s, m_tag) || !NetStreamU32(s, count)) return false;
        if (count > kNetMsgMaxSize) return false;
        if (s.IsReading()) m_bytes.assign(count, 0);
        return NetStreamBytes(s, m_bytes.data(), int32_t(count));
    }
    uint16_t m_tag = 0;
    std::vector<uint8_t> m_bytes;
};

uint8_t g_fuzzBuffer[kNetMsgMaxSize];

// Re-frames each message it gets and compares the bytes with the buffer it came from.
struct FuzzReceiver {
    const uint8_t* buffer = nullptr;
    int32_t calls = 0;

    void Check(CNetMsg& msg) {
        ++calls;
        uint32_t size = NetMsgCheckHeader(buffer);
        if (!size) __builtin_trap();
        CStreamBits stream;
        if (!FrameNetMsg(msg, stream)) __builtin_trap();
        uint32_t length = uint32_t(stream.GetSize());
        // The fields read lie inside the size; bytes after them are not part of the message.
        if (length > size) __builtin_trap();
        if (std::memcmp(stream.GetData(), buffer, 4) != 0) __builtin_trap();
        // The name up to its zero (the padding after it is not checked on reading), then the fields.
        const char* name = reinterpret_cast<const char*>(buffer + kNetMsgNameOffset);
        if (std::strcmp(name, msg.GetTypeName()) != 0) __builtin_trap();
        if (std::memcmp(stream.GetData() + kNetMsgHeaderSize, buffer + kNetMsgHeaderSize,
                        length - kNetMsgHeaderSize) != 0)
            __builtin_trap();
    }
    bool OnClose(const CFuzzCloseMsg* m, uint32_t) {
        CFuzzCloseMsg copy = *m;
        Check(copy);
        return true;
    }
    bool OnBlob(const CFuzzBlobMsg* m, uint32_t, uint32_t) {
        CFuzzBlobMsg copy = *m;
        Check(copy);
        return true;
    }
    bool OnEem(const eem* m, uint32_t) {
        eem copy = *m;
        Check(copy);
        return false;
    }
    bool OnEmpty(const CFuzzEmptyMsg* m, uint32_t) {
        CFuzzEmptyMsg copy = *m;
        Check(copy);
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t n = size < sizeof g_fuzzBuffer ? size : sizeof g_fuzzBuffer;
    if (n) std::memcpy(g_fuzzBuffer, data, n);
    std::memset(g_fuzzBuffer + n, 0, sizeof g_fuzzBuffer - n);

    CNetMsgMapRegistry registry;
    FuzzReceiver first, second;
    first.buffer = second.buffer = g_fuzzBuffer;
    CNetMsgMap a(&registry);
    a.AddEntry(NewNetMsgEntry(&first, &FuzzReceiver::OnClose));
    a.AddEntry(NewNetMsgEntry(&first, &FuzzReceiver::OnBlob));
    a.AddEntry(NewNetMsgEntry(&first, &FuzzReceiver::OnEem));
    CNetMsgMap b(&registry);
    b.AddEntry(NewNetMsgEntry(&second, &FuzzReceiver::OnEmpty));
    b.AddEntry(NewNetMsgEntry(&second, &FuzzReceiver::OnEem));

    int32_t count = registry.Dispatch(g_fuzzBuffer, 2, 1);
    if (count < 0 || count > 2 || count != (first.calls > 0) + (second.calls > 0)) __builtin_trap();
    return 0;
}
