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
// The password never travels: the host sends a fresh random nonce with its session's key
// derivation (scrypt: a salt and the costs), the joining side derives the key from the password and
// answers with HMAC-SHA-256 keyed by it over the nonce and the application id, and the host compares
// the answer with its own in constant time. The slow derivation makes each guess at the password
// from a recorded join costly; the host derives its key once per session.
#include "Network2/IKyNetService.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netdplay {

enum class FrameType : uint32_t {
    Hello = 1,     // joining side: a = purpose, guid = application, body = player name
    Challenge = 2, // host: body = challenge (nonce and key derivation)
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

// The most client players a host admits: as many as a joining side reads in one session
// description (the list's count and a control frame's body) when every name has the longest length.
inline constexpr size_t kMaxListedPlayers = 256;
inline constexpr size_t kFactsFixedSize = 16 + 16 + 4 * 4 + 1 + kMaxNameLength + 4;
inline constexpr size_t kFactsPlayerSize = 4 + 1 + kMaxNameLength;
inline constexpr uint32_t kMaxSessionPlayers =
    uint32_t(std::min(kMaxListedPlayers, (kMaxControlBody - kFactsFixedSize) / kFactsPlayerSize));
static_assert(kFactsFixedSize + kMaxSessionPlayers * kFactsPlayerSize <= kMaxControlBody);

// The derivation of the proof's key: its algorithm (scrypt), costs and salt travel in the
// challenge, so the costs can grow without a change of the wire.
enum : uint32_t { kKdfScrypt = 1 };
inline constexpr size_t kSaltSize = 16;
inline constexpr size_t kProofKeySize = 32;
inline constexpr size_t kChallengeSize = kNonceSize + kSaltSize + 4 * 4;
// What a joining side accepts, so that a hostile host can make it spend neither minutes nor
// gigabytes, nor a key too cheap to guess: scrypt's memory (128 r N bytes) from 1 MiB to 256 MiB,
// its work (memory times p) at most 1 GiB.
inline constexpr uint32_t kKdfMinCostLog2 = 10; // with the host's block size 8: 1 MiB
inline constexpr uint64_t kKdfMinMemory = uint64_t(1) << 20;
inline constexpr uint64_t kKdfMaxMemory = uint64_t(256) << 20;
inline constexpr uint64_t kKdfMaxWork = uint64_t(1) << 30;

struct KdfParams {
    uint32_t algorithm = kKdfScrypt;
    uint32_t costLog2 = kKdfMinCostLog2; // scrypt's N is 2^costLog2
    uint32_t blockSize = 8;              // scrypt's r
    uint32_t parallel = 1;               // scrypt's p
    std::array<uint8_t, kSaltSize> salt{};
};

// A host's derivation: scrypt of N = 2^costLog2, r 8, p 1, a fresh random salt.
KdfParams MakeKdfParams(uint32_t costLog2);
bool KdfParamsAcceptable(const KdfParams& params);
// The proof's key for `password`; empty when the parameters are not acceptable or libcrypto fails.
std::vector<uint8_t> DeriveProofKey(const std::string& password, const KdfParams& params);

// The challenge's body: the nonce, the salt, then algorithm, costLog2, blockSize and parallel.
std::vector<uint8_t> MakeChallenge(const std::vector<uint8_t>& nonce, const KdfParams& params);
// False for another size or parameters that are not acceptable.
bool ParseChallenge(const std::vector<uint8_t>& body, std::vector<uint8_t>& nonce, KdfParams& params);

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

// A listing reply of at most `limit` bytes. When the whole list does not fit, the longest names are
// cut to one common length, the longest that fits but never below kMinListedName; when even that is
// too long, the list ends with the last player (in id order) that fits. The player count stays the
// true count. Empty when not even the session without its list fits.
inline constexpr size_t kMinListedName = 16;
std::vector<uint8_t> MakeListingFacts(const SessionFacts& facts, size_t limit);

// Listing request: the application id, then zeros up to the size of the largest reply, so that a
// host never answers with more bytes than it was sent. A shorter request is refused.
std::vector<uint8_t> MakeListingRequest(const KyNetGuid& application);
bool ParseListingRequest(const std::vector<uint8_t>& payload, KyNetGuid& application);

// The proof keyed by `key` (the derived key) over `nonce` and `application`.
std::vector<uint8_t> MakeProof(const std::vector<uint8_t>& key, const uint8_t* nonce,
                               const KyNetGuid& application);
bool ProofMatches(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& given);
std::vector<uint8_t> MakeNonce();
KyNetGuid MakeInstanceGuid();

} // namespace netdplay
