/*
 * Moves messages to and from streams behind a fixed header, in little-endian order whatever the
 * host. FrameNetMsg runs a message's Stream twice, first into a counting stream and then into the
 * real one, and fills in the size last. NetMsgCheckHeader vets a raw buffer, while CNetMsg::Stream
 * checks the header against the class being read. The field helpers work in both directions, so
 * one Stream body can serve writing and reading.
 */
#include "Network2/CNetMsg.h"

#include <cstring>
#include <type_traits>

CNetMsg_exception::CNetMsg_exception(const char* text) {
    // The limit of 511 leaves room for the zero, and null text gives an empty string.
    size_t n = text ? strnlen(text, sizeof(m_text) - 1) : 0;
    if (n) std::memcpy(m_text, text, n);
    m_text[n] = '\0';
}

CNetMsg::~CNetMsg() = default;

uint32_t NetMsgReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static void NetMsgPutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// No length is passed, so a non-null buffer must have at least 44 readable bytes.
uint32_t NetMsgCheckHeader(const uint8_t* buffer) {
    if (!buffer || NetMsgReadU32(buffer) != kNetMsgMarker) return 0;
    uint32_t size = NetMsgReadU32(buffer + 4);
    if (size < kNetMsgHeaderSize || size > kNetMsgMaxSize) return 0;
    if (!std::memchr(buffer + kNetMsgNameOffset, 0, kNetMsgNameField)) return 0;
    return size;
}

bool CNetMsg::Stream(CKyStream& stream) {
    uint8_t header[kNetMsgHeaderSize] = {};
    if (!stream.IsReading()) {
        NetMsgPutU32(header, kNetMsgMarker);
        const char* name = GetTypeName();
        // Copies at most 35 characters into a zeroed header, so the name field always keeps its
        // ending zero.
        std::memcpy(header + kNetMsgNameOffset, name, strnlen(name, kNetMsgNameField - 1));
        return stream.Stream(header, kNetMsgHeaderSize);
    }
    if (!stream.Stream(header, kNetMsgHeaderSize)) return false;
    if (NetMsgReadU32(header) != kNetMsgMarker || NetMsgReadU32(header + 4) < kNetMsgHeaderSize)
        throw CNetMsg_exception("CNetMsg Invalid header");
    // Only the name field is read: a field without its zero never matches.
    const char* field = reinterpret_cast<const char*>(header + kNetMsgNameOffset);
    // The search for a zero comes first, so that strcmp cannot run past the field.
    if (!std::memchr(field, 0, kNetMsgNameField) || std::strcmp(field, GetTypeName()) != 0)
        throw CNetMsg_exception("CNetMsg Invalid header id");
    return true;
}

bool StreamNetMsg(CNetMsg& message, CKyStream& stream) {
    return message.Stream(stream);
}

namespace {
// A write stream that keeps nothing and counts the bytes, so a frame's size is known before any of
// it is written.
class CNetMsgSizeStream : public CKyStream {
public:
    CNetMsgSizeStream() : CKyStream(false) {}
    bool Stream(void* buffer, int32_t length) override {
        if (!buffer || length < 1) return false;
        // Counted in 64 bits so that large lengths cannot wrap the sum before FrameNetMsg checks
        // it.
        m_size += length;
        return true;
    }
    int32_t GetPosition() const override { return int32_t(m_size > INT32_MAX ? INT32_MAX : m_size); }
    int32_t GetSize() const override { return GetPosition(); }
    uint8_t* GetData() const override { return nullptr; }
    int64_t Counted() const { return m_size; }

private:
    int64_t m_size = 0;
};
} // namespace

bool FrameNetMsg(CNetMsg& message, CKyStream& stream) {
    if (stream.IsReading()) return false;
    // A frame that would not fit is refused before anything is written: a cut frame whose header
    // still looks valid must never reach a transport.
    CNetMsgSizeStream measure;
    if (!StreamNetMsg(message, measure)) return false;
    int64_t size = measure.Counted();
    if (size < kNetMsgHeaderSize || size > kNetMsgMaxSize) return false;
    int32_t start = stream.GetPosition();
    if (auto* bits = dynamic_cast<CStreamBits*>(&stream)) {
        // Room is what remains after `start`: with a fixed capacity of 100 and a start of 40, a
        // 61-byte frame is refused.
        int64_t room = int64_t(bits->IsGrowable() ? CStreamBits::kMaxGrowable : bits->GetCapacity()) - start;
        if (size > room) return false;
    }
    if (!StreamNetMsg(message, stream)) return false;
    int64_t written = int64_t(stream.GetSize()) - start;
    uint8_t* data = stream.GetData();
    // Both passes must write the same number of bytes, so a message's Stream must not change its
    // length between them.
    if (written != size || !data) return false;
    NetMsgPutU32(data + start + 4, uint32_t(size));
    return true;
}

static bool NetStreamLE(CKyStream& stream, uint64_t& value, int32_t width) {
    // Holds the widest value, so `width` must not exceed 8. The 16-bit value 0x1234 travels as 34
    // 12.
    uint8_t bytes[8];
    if (!stream.IsReading()) {
        for (int32_t i = 0; i < width; ++i)
            bytes[i] = uint8_t(value >> (8 * i));
        return stream.Stream(bytes, width);
    }
    if (!stream.Stream(bytes, width)) return false;
    value = 0;
    for (int32_t i = 0; i < width; ++i)
        value |= uint64_t(bytes[i]) << (8 * i);
    return true;
}

template <class T>
static bool NetStreamInt(CKyStream& stream, T& value) {
    // Goes through the unsigned type so that signed values keep their bits: an int32_t of -1
    // travels as FF FF FF FF and reads back as -1. A failed read leaves `value` as it was.
    uint64_t v = static_cast<std::make_unsigned_t<T>>(value);
    if (!NetStreamLE(stream, v, int32_t(sizeof(T)))) return false;
    if (stream.IsReading()) value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
    return true;
}

bool NetStreamU32(CKyStream& stream, uint32_t& value) {
    return NetStreamInt(stream, value);
}
bool NetStreamI32(CKyStream& stream, int32_t& value) {
    return NetStreamInt(stream, value);
}
bool NetStreamU16(CKyStream& stream, uint16_t& value) {
    return NetStreamInt(stream, value);
}
bool NetStreamU8(CKyStream& stream, uint8_t& value) {
    return NetStreamInt(stream, value);
}
bool NetStreamBytes(CKyStream& stream, void* bytes, int32_t length) {
    // An empty field succeeds without touching the stream; the measuring stream refuses lengths
    // below 1 and would otherwise fail the whole frame.
    return length == 0 || stream.Stream(bytes, length);
}
