/*
 * Turns control frames, session facts, listing datagrams and the join challenge into bytes and
 * back, and computes the join proof. Each parser mirrors the byte layout of its maker, so the two
 * must change together; numbers travel low byte first. Parsers check sizes and ranges and return
 * false on bytes that do not fit. In a join, the nonce and costs from the challenge feed
 * DeriveProofKey and then MakeProof, and ProofMatches compares the two results. A failed
 * derivation gives an empty key, that gives an empty proof, and an empty proof never matches.
 */
#include "Network2/impl/NetDPlayWire.h"

#include "PlatformNet/KyNetListing.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace netdplay {

namespace {

const uint8_t kWireTag[4] = {'K', 'Y', 'S', 'S'};

void WirePutU32(std::vector<uint8_t>& out, uint32_t v) {
    // Low byte first: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t WireGetU32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit. The caller must know that four bytes are there.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads fields from a byte range; every read past the end fails and keeps failing.
struct WireReader {
    const uint8_t* p;
    size_t left;
    // Once false it stays false, so a parser can read a run of fields and check once after it.
    // Until that check the values may be mere zeros and empty strings.
    bool ok = true;
    uint32_t U32() {
        if (!ok || left < 4) return ok = false, 0;
        uint32_t v = WireGetU32(p);
        p += 4, left -= 4;
        return v;
    }
    uint8_t U8() {
        if (!ok || left < 1) return ok = false, 0;
        left -= 1;
        return *p++;
    }
    // On failure the target keeps what it held, so its content means nothing unless ok still
    // holds.
    void Bytes(uint8_t* out, size_t n) {
        if (!ok || left < n) {
            ok = false;
            return;
        }
        std::memcpy(out, p, n);
        p += n, left -= n;
    }
    // Needs the length byte and all the bytes it announces: a length of 5 with 3 bytes left fails
    // the reader instead of giving a short name.
    std::string Text() {
        size_t n = U8();
        if (!ok || left < n) return ok = false, std::string();
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n, left -= n;
        return s;
    }
};

void WirePutText(std::vector<uint8_t>& out, const std::string& s) {
    // The length has one byte on the wire. Uncut, a name of 300 bytes would be announced as 44,
    // and the reader would take the rest of it for the next fields.
    size_t n = std::min(s.size(), kMaxNameLength);
    out.push_back(uint8_t(n));
    out.insert(out.end(), s.begin(), s.begin() + long(n));
}

} // namespace

std::vector<uint8_t> MakeControlFrame(const ControlFrame& frame) {
    // Fixed part written in place, then the body: g++ 12 falsely reports overflows of inserts into a
    // vector whose size it has just seen.
    constexpr size_t kFixed = 8 + 4 + 4 * 4 + 16;
    // The vector starts zeroed, which gives bytes 2 and 3 the zeros that ParseControlFrame
    // demands. The body is not checked here; one that does not fit its type is refused by the
    // receiver.
    std::vector<uint8_t> out(kFixed + frame.body.size());
    uint8_t* p = out.data();
    p[0] = 0xFF, p[1] = 0xFF;
    std::memcpy(p + 8, kWireTag, 4);
    const uint32_t fields[4] = {uint32_t(frame.type), frame.a, frame.b, frame.c};
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 4; ++i)
            p[12 + 4 * f + i] = uint8_t(fields[f] >> (8 * i));
    std::memcpy(p + 28, frame.guid.bytes, 16);
    if (!frame.body.empty()) std::memcpy(p + kFixed, frame.body.data(), frame.body.size());
    // The size counts header and body: a Hello with the name Ann is 44 + 3 = 47 bytes long and
    // carries 47 at offset 4.
    const uint32_t size = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(size >> (8 * i));
    return out;
}

bool ParseControlFrame(const uint8_t* data, size_t length, ControlFrame& frame) {
    // The lower bound must hold before anything is read: the fixed offsets used below reach up to
    // byte 44.
    if (!data || length < kControlHeaderSize || length > kControlHeaderSize + kMaxControlBody) return false;
    if (data[0] != 0xFF || data[1] != 0xFF || data[2] != 0 || data[3] != 0) return false;
    if (WireGetU32(data + 4) != length || std::memcmp(data + 8, kWireTag, 4) != 0) return false;
    const uint32_t type = WireGetU32(data + 12);
    const size_t bodySize = length - kControlHeaderSize;
    // FrameType has a fixed underlying type, so the cast is defined for any number, and an unknown
    // one falls to the default and is refused.
    switch (FrameType(type)) {
    case FrameType::Hello:
    case FrameType::Rename:
        if (bodySize > kMaxNameLength) return false;
        break;
    case FrameType::Challenge:
        if (bodySize != kChallengeSize) return false;
        break;
    case FrameType::Response:
        if (bodySize != kProofSize) return false;
        break;
    case FrameType::Refuse:
    case FrameType::GameMsg:
        if (bodySize != 0) return false;
        break;
    case FrameType::SysMsg:
        if (bodySize < 4 || bodySize > 1024) return false;
        break;
    // No size rule of their own; ParseFacts below has to use up the whole body.
    case FrameType::Welcome:
    case FrameType::Info:
        break;
    default:
        return false;
    }
    // From here on the caller's frame is overwritten, though the checks below can still fail, so
    // its fields count only when the result is true.
    frame.type = FrameType(type);
    frame.a = WireGetU32(data + 16);
    frame.b = WireGetU32(data + 20);
    frame.c = WireGetU32(data + 24);
    std::memcpy(frame.guid.bytes, data + 28, 16);
    frame.body.assign(data + kControlHeaderSize, data + length);
    if (frame.type == FrameType::Hello && frame.a != kPurposeSession && frame.a != kPurposePlayer)
        return false;
    if (frame.type == FrameType::Welcome || frame.type == FrameType::Info) {
        SessionFacts facts;
        if (!ParseFacts(frame.body.data(), frame.body.size(), facts)) return false;
    }
    return true;
}

// Gives a string literal for any int, never null, so a code that came from a peer can be logged as
// it is. The names are not always the enumerators' own: kNetErrClosed (0x7101) gives
// NETERR_CONNECTIONLOST.
const char* NetErrorName(int code) {
    switch (code) {
    case kNetErrConnect:
        return "NETERR_CONNECT";
    case kNetErrClosed:
        return "NETERR_CONNECTIONLOST";
    case kNetErrRefusedApplication:
        return "NETERR_WRONGAPPLICATION";
    case kNetErrRefusedPassword:
        return "NETERR_INVALIDPASSWORD";
    case kNetErrRefusedJoinDisabled:
        return "NETERR_JOINDISABLED";
    case kNetErrRefusedFull:
        return "NETERR_SESSIONFULL";
    case kNetErrTimeout:
        return "NETERR_TIMEOUT";
    case kNetErrInvalidPlayer:
        return "NETERR_INVALIDPLAYER";
    case kNetErrNoSession:
        return "NETERR_NOSESSION";
    case kNetErrListen:
        return "NETERR_LISTEN";
    case kNetErrSend:
        return "NETERR_SEND";
    case kNetErrInvalidParam:
        return "NETERR_INVALIDPARAM";
    default:
        return "ERROR NOT FOUND";
    }
}

std::vector<uint8_t> MakeFacts(const SessionFacts& facts) {
    std::vector<uint8_t> out;
    out.insert(out.end(), facts.application.bytes, facts.application.bytes + 16);
    out.insert(out.end(), facts.instance.bytes, facts.instance.bytes + 16);
    WirePutU32(out, facts.sessionPort);
    // Password is bit 0 and join disabled bit 1, so both together give 3. ParseFacts refuses any
    // other bit, so older readers would reject a new flag.
    WirePutU32(out, (facts.password ? 1u : 0u) | (facts.joinDisabled ? 2u : 0u));
    WirePutU32(out, facts.players);
    WirePutU32(out, facts.maxPlayers);
    WirePutText(out, facts.name);
    // The count is that of the list, which may be shorter than the player count above. ParseFacts
    // accepts at most kMaxSessionPlayers, (65536 - 308) / 260 = 250.
    WirePutU32(out, uint32_t(facts.list.size()));
    for (const auto& p : facts.list) {
        WirePutU32(out, p.id);
        WirePutText(out, p.name);
    }
    return out;
}

bool ParseFacts(const uint8_t* data, size_t length, SessionFacts& facts) {
    // Null data counts as length 0, so the first read fails.
    WireReader r{data, data ? length : 0};
    SessionFacts f;
    r.Bytes(f.application.bytes, 16);
    r.Bytes(f.instance.bytes, 16);
    const uint32_t port = r.U32();
    const uint32_t flags = r.U32();
    f.players = r.U32();
    f.maxPlayers = r.U32();
    f.name = r.Text();
    const uint32_t n = r.U32();
    // One check covers all the reads so far. The port is tested before it is narrowed, since 65537
    // would become 1, and n before it drives the loop.
    if (!r.ok || port > 0xFFFF || (flags & ~3u) != 0 || n > kMaxSessionPlayers) return false;
    f.sessionPort = uint16_t(port);
    f.password = (flags & 1) != 0;
    f.joinDisabled = (flags & 2) != 0;
    for (uint32_t i = 0; i < n; ++i) {
        SessionFacts::Player p;
        p.id = r.U32();
        p.name = r.Text();
        if (!r.ok) return false;
        f.list.push_back(std::move(p));
    }
    // Leftover bytes are refused too. The caller's facts are set only after this, so a failed
    // parse leaves them as they were.
    if (r.left != 0) return false;
    facts = std::move(f);
    return true;
}

std::vector<uint8_t> MakeListingFacts(const SessionFacts& facts, size_t limit) {
    SessionFacts cut = facts;
    cut.list.clear();
    // The size without players, their zero count included. Each player then adds 4 bytes of id, 1
    // of length and the name, hence the 5 below.
    const size_t fixed = MakeFacts(cut).size();
    if (fixed > limit) return {};
    auto sizeAt = [&](size_t cap) {
        size_t size = fixed;
        for (const auto& p : facts.list)
            size += 5 + std::min({p.name.size(), cap, kMaxNameLength});
        return size;
    };
    // The longest common length that fits (the size only grows with it).
    size_t cap = kMaxNameLength;
    // For example, with 60 fixed bytes, a limit of 260 and names of 100, 100 and 10 bytes, the cap
    // becomes 87: 60 + 15 + 87 + 87 + 10 = 259, while 88 would give 261.
    if (sizeAt(cap) > limit) {
        size_t low = kMinListedName, high = kMaxNameLength;
        while (low < high) {
            // Rounds up, because low = mid must move low forward: with 16 and 17, rounding down
            // would pick 16 again and never end.
            const size_t mid = (low + high + 1) / 2;
            if (sizeAt(mid) <= limit)
                low = mid;
            else
                high = mid - 1;
        }
        cap = low;
    }
    size_t size = fixed;
    for (const auto& p : facts.list) {
        const size_t length = std::min(p.name.size(), cap);
        // Only bites when names cut to kMinListedName are still too long together. It stops at the
        // first player that does not fit, even if a later one would, so the list stays an unbroken
        // start of the original.
        if (size + 5 + length > limit) break;
        size += 5 + length;
        cut.list.push_back({p.id, p.name.substr(0, length)});
    }
    return MakeFacts(cut);
}

std::vector<uint8_t> MakeListingRequest(const KyNetGuid& application) {
    // The zeroed vector supplies the padding behind the 4 bytes of tag and 16 of id.
    std::vector<uint8_t> out(ky::kKyNetListingMaxPayload);
    std::memcpy(out.data(), "KYSL", 4);
    std::memcpy(out.data() + 4, application.bytes, 16);
    return out;
}

bool ParseListingRequest(const std::vector<uint8_t>& payload, KyNetGuid& application) {
    if (payload.size() != ky::kKyNetListingMaxPayload || std::memcmp(payload.data(), "KYSL", 4) != 0)
        return false;
    if (std::any_of(payload.begin() + 20, payload.end(), [](uint8_t b) { return b != 0; })) return false;
    std::memcpy(application.bytes, payload.data() + 4, 16);
    return true;
}

KdfParams MakeKdfParams(uint32_t costLog2) {
    KdfParams params;
    params.costLog2 = costLog2;
    // The salt is sent openly and only has to differ between sessions, so another random source
    // will do when libcrypto's fails.
    if (RAND_bytes(params.salt.data(), int(params.salt.size())) != 1) {
        std::random_device rd;
        for (auto& b : params.salt)
            b = uint8_t(rd());
    }
    return params;
}

bool KdfParamsAcceptable(const KdfParams& params) {
    // Bounding costLog2 and blockSize first keeps the shift below within 64 bits: the largest
    // case, 128 * 32 << 30, is 2^42.
    if (params.algorithm != kKdfScrypt || params.costLog2 < 1 || params.costLog2 > 30) return false;
    if (params.blockSize < 1 || params.blockSize > 32 || params.parallel < 1 || params.parallel > 16)
        return false;
    // With block size 8, costLog2 10 gives 1024 << 10 = 1 MiB, the least accepted, and 18 gives
    // 256 MiB, the most. At 256 MiB, parallel may be 4 (1 GiB of work) but not 5.
    const uint64_t memory = uint64_t(128) * params.blockSize << params.costLog2;
    return memory >= kKdfMinMemory && memory <= kKdfMaxMemory && memory * params.parallel <= kKdfMaxWork;
}

std::vector<uint8_t> DeriveProofKey(const std::string& password, const KdfParams& params) {
    // MakeKdfParams takes any costLog2, so its result has not been checked before this point.
    if (!KdfParamsAcceptable(params)) return {};
    std::vector<uint8_t> key(kProofKeySize);
    // Room for scrypt's blocks beside its table, which the bounds above cap.
    const uint64_t maxMemory = kKdfMaxMemory + (uint64_t(1) << 20);
    static const char kEmptyPassword = 0;
    const char* pass = password.empty() ? &kEmptyPassword : password.data();
    if (EVP_PBE_scrypt(pass, password.size(), params.salt.data(), params.salt.size(),
                       uint64_t(1) << params.costLog2, params.blockSize, params.parallel, maxMemory,
                       key.data(), key.size()) != 1)
        return {};
    return key;
}

std::vector<uint8_t> MakeChallenge(const std::vector<uint8_t>& nonce, const KdfParams& params) {
    std::vector<uint8_t> out(nonce.begin(), nonce.end());
    // Holds the nonce to 32 bytes whatever came in, so the salt starts at offset 32 and the body
    // is 32 + 16 + 16 = 64 bytes, the one size ParseControlFrame takes.
    out.resize(kNonceSize);
    out.insert(out.end(), params.salt.begin(), params.salt.end());
    for (uint32_t v : {params.algorithm, params.costLog2, params.blockSize, params.parallel})
        WirePutU32(out, v);
    return out;
}

bool ParseChallenge(const std::vector<uint8_t>& body, std::vector<uint8_t>& nonce, KdfParams& params) {
    WireReader r{body.data(), body.size()};
    std::vector<uint8_t> n(kNonceSize);
    KdfParams p;
    r.Bytes(n.data(), n.size());
    r.Bytes(p.salt.data(), p.salt.size());
    p.algorithm = r.U32();
    p.costLog2 = r.U32();
    p.blockSize = r.U32();
    p.parallel = r.U32();
    // Costs out of bounds are refused here, before a derivation is started with them; nonce and
    // params are then left unchanged.
    if (!r.ok || r.left != 0 || !KdfParamsAcceptable(p)) return false;
    nonce = std::move(n);
    params = p;
    return true;
}

std::vector<uint8_t> MakeProof(const std::vector<uint8_t>& key, const uint8_t* nonce,
                               const KyNetGuid& application) {
    // HMAC would accept an empty key, and anyone could compute that proof, so a failed derivation
    // must end here.
    if (key.empty()) return {};
    std::vector<uint8_t> data(nonce, nonce + kNonceSize);
    // With the application id under the MAC, a proof made for one application does not fit
    // another, even with the same key and nonce.
    data.insert(data.end(), application.bytes, application.bytes + 16);
    std::vector<uint8_t> mac(EVP_MAX_MD_SIZE);
    unsigned int macLength = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()), data.data(), data.size(), mac.data(), &macLength))
        return {};
    mac.resize(macLength);
    return mac;
}

bool ProofMatches(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& given) {
    // The sizes are compared first, so two empty proofs do not match and CRYPTO_memcmp stays
    // within both buffers.
    return expected.size() == kProofSize && given.size() == kProofSize &&
           CRYPTO_memcmp(expected.data(), given.data(), kProofSize) == 0;
}

std::vector<uint8_t> MakeNonce() {
    std::vector<uint8_t> nonce(kNonceSize);
    // No second source here, unlike the salt. Callers must check for an empty result:
    // MakeChallenge would fill it up with zeros, and MakeProof reads 32 bytes from its pointer.
    if (RAND_bytes(nonce.data(), int(nonce.size())) != 1) return {};
    return nonce;
}

KyNetGuid MakeInstanceGuid() {
    KyNetGuid g;
    // An id is needed even when libcrypto's generator fails, so this falls back as MakeKdfParams
    // does.
    if (RAND_bytes(g.bytes, 16) != 1) {
        std::random_device rd;
        for (auto& b : g.bytes)
            b = uint8_t(rd());
    }
    return g;
}

} // namespace netdplay
