#pragma once
// The base of every message the server and the clients exchange, and its framing: a 44-byte header
// (marker, total size, the class's wire name) followed by the fields the class's Stream writes.
#include "KyBase/CKyStream.h"
#include "KyBase/os_exception.h"

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kNetMsgMarker = 0xFFFF;
inline constexpr uint32_t kNetMsgHeaderSize = 44;
inline constexpr uint32_t kNetMsgNameOffset = 8;
// The name field: at most 35 characters and the zero that ends them.
inline constexpr uint32_t kNetMsgNameField = 36;
inline constexpr uint32_t kNetMsgMaxSize = 0x80000;

// Player ids both transports use: every player, and the server's player.
inline constexpr uint32_t kNetPlayerAll = 0;
inline constexpr uint32_t kNetPlayerServer = 1;

// True when `wire` is ".?AV", `className` and "@@", short enough for the name field. The wire names
// are written out per class (they are the message's identity on the wire, whatever the compiler's
// own type names are); this check keeps each one in step with its class.
constexpr bool NetMsgWireNameMatches(const char* wire, const char* className) {
    const char prefix[] = ".?AV";
    size_t n = 0;
    for (; prefix[n]; ++n)
        if (wire[n] != prefix[n]) return false;
    size_t c = 0;
    for (; className[c]; ++c, ++n)
        if (wire[n] != className[c]) return false;
    if (c == 0 || wire[n] != '@' || wire[n + 1] != '@' || wire[n + 2] != '\0') return false;
    return n + 2 < kNetMsgNameField;
}

// Declares a message class's wire name, written out: KY_NET_MSG_NAME(CNorChatMsg, ".?AVCNorChatMsg@@").
#define KY_NET_MSG_NAME(Class, Wire)                                                                         \
    static_assert(NetMsgWireNameMatches(Wire, #Class), "wire name of " #Class);                              \
    static constexpr const char* kWireName = Wire;                                                           \
    const char* GetTypeName() const override {                                                               \
        return kWireName;                                                                                    \
    }

// Thrown by CNetMsg::Stream on a bad header. The text is cut to 511 characters.
class CNetMsg_exception : public os_exception {
public:
    explicit CNetMsg_exception(const char* text);
    const char* what() const override { return m_text; }

private:
    char m_text[512];
};

class CNetMsg {
public:
    static constexpr const char* kWireName = ".?AVCNetMsg@@";

    CNetMsg() = default;
    virtual ~CNetMsg();
    // Writing: the header with size 0 (FrameNetMsg patches it); reading: the header, checked against
    // this class (throws CNetMsg_exception). Derived classes call it first, then stream their fields.
    // False when a field could not be moved: a read past the message's size, or a write the stream
    // had no room for; such a message is not delivered and not sent.
    virtual bool Stream(CKyStream& stream);
    // The wire name of the message's dynamic class (KY_NET_MSG_NAME).
    virtual const char* GetTypeName() const { return kWireName; }
};

// Streams a message: true when the header and every field moved.
bool StreamNetMsg(CNetMsg& message, CKyStream& stream);
// Frames a message into an empty write stream: the header, the fields, then the total size patched
// into the header. False, with nothing written, when the message does not fit the stream (a fixed
// buffer too small, or a frame above 0x80000 bytes) or a field cannot be written.
bool FrameNetMsg(CNetMsg& message, CKyStream& stream);

// Field helpers for Stream operations: little-endian integers and raw bytes, in both directions.
// Each answers what the stream answered.
bool NetStreamU32(CKyStream& stream, uint32_t& value);
bool NetStreamI32(CKyStream& stream, int32_t& value);
bool NetStreamU16(CKyStream& stream, uint16_t& value);
bool NetStreamU8(CKyStream& stream, uint8_t& value);
bool NetStreamBytes(CKyStream& stream, void* bytes, int32_t length);

// The little-endian 32-bit value at `p`.
uint32_t NetMsgReadU32(const uint8_t* p);
// The header checks every receiver applies before it looks at a buffer: marker 0xFFFF, 44 <= size
// <= 0x80000, and a zero inside the 36-byte name field. Gives the size, or 0 when refused.
uint32_t NetMsgCheckHeader(const uint8_t* buffer);
