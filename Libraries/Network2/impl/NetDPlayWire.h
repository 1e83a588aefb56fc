#pragma once
// The network transport's own bytes: the control frames of a session stream (join handshake,
// system messages, session facts, the envelope before each game message), the payloads of the
// listing datagrams, and the join proof.
//
// A control frame is a data frame of the stream layer: the 8-byte frame header, the tag "KYSS",
// the type, three words and 16 bytes (44 bytes in all), then a body of the type's own. A game
// message travels as two frames: an envelope (type GameMsg: sender, destination, length) and then
// the framed message exactly as the sender passed it. The receiver compares the message's own size
// field with the envelope's length; the host takes the sender from the connection, never from
// the envelope.
//
// The password never travels: the host sends a fresh random nonce, the joining side answers with
// HMAC-SHA-256 keyed by the password over the nonce and the application id, and the host compares
// the answer with its own in constant time.
#include "Network2/IKyNetService.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netdplay {

enum class FrameType : uint32_t {
    Hello = 1,     // joining side: a = purpose, guid = application, body = player name
    Challenge = 2, // host: body = nonce
    Response = 3,  // joining side: body = proof
    Welcome = 4,   // host: a = the player's id (0 for a session link), body = session facts
    Refuse = 5,    // host: a = the reason (an error code)
    GameMsg = 6,   // a = sender, b = destination, c = the length of the message frame that follows
    SysMsg = 7,    // host: body = a system message (48/52/4 bytes)
    Info = 8,      // host: body = session facts
    Rename = 9,    // joining side: body = the player's new name
};

enum : uint32_t { kPurposeSession = 1, kPurposePlayer = 2 };

inline constexpr size_t kControlHeaderSize = 44;
inline constexpr size_t kNonceSize = 32;
inline constexpr size_t kProofSize = 32;
inline constexpr size_t kMaxNameLength = 255;
inline constexpr size_t kMaxControlBody = 64 * 1024;
// The largest frame a joining side sends before it is welcomed: a hello with the longest name, with
// room to spare.
inline constexpr uint32_t kMaxHandshakeFrame = 1024;

struct ControlFrame {
    FrameType type = FrameType::Hello;
    uint32_t a = 0, b = 0, c = 0;
    KyNetGuid guid;
    std::vector<uint8_t> body;
};

std::vector<uint8_t> MakeControlFrame(const ControlFrame& frame);
// True, with the fields, when `data` is a well-formed control frame: the frame header with the
// frame's own length, the tag, a known type, and a body that fits its type. Anything else is
// refused, whatever its bytes.
bool ParseControlFrame(const uint8_t* data, size_t length, ControlFrame& frame);

// Error codes of the transport, logged by name.
enum NetError : int {
    kNetErrNone = 0,
    kNetErrConnect = 0x7100,
    kNetErrClosed,
    kNetErrRefusedApplication,
    kNetErrRefusedPassword,
    kNetErrRefusedJoinDisabled,
    kNetErrRefusedFull,
    kNetErrTimeout,
    kNetErrInvalidPlayer,
    kNetErrNoSession,
    kNetErrListen,
    kNetErrSend,
    kNetErrInvalidParam,
};
// The error's name, or "ERROR NOT FOUND" for 0 and an unknown code.
const char* NetErrorName(int code);

// Session facts the host sends to joined sides and in listing replies.
struct SessionFacts {
    KyNetGuid application;
    KyNetGuid instance;
    uint16_t sessionPort = 0;
    bool password = false;
    bool joinDisabled = false;
    uint32_t players = 0;    // client players
    uint32_t maxPlayers = 0; // client players allowed, 0 for no limit
    std::string name;
    struct Player {
        uint32_t id = 0;
        std::string name;
    };
    std::vector<Player> list; // empty when the session has a password and the facts are listed
};

std::vector<uint8_t> MakeFacts(const SessionFacts& facts);
bool ParseFacts(const uint8_t* data, size_t length, SessionFacts& facts);

// Listing request: the application id.
std::vector<uint8_t> MakeListingRequest(const KyNetGuid& application);
bool ParseListingRequest(const std::vector<uint8_t>& payload, KyNetGuid& application);

// The proof for `password` over `nonce` and `application`.
std::vector<uint8_t> MakeProof(const std::string& password, const uint8_t* nonce,
                               const KyNetGuid& application);
bool ProofMatches(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& given);
std::vector<uint8_t> MakeNonce();
KyNetGuid MakeInstanceGuid();

} // namespace netdplay
