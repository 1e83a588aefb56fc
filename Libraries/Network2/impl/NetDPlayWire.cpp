#include "Network2/impl/NetDPlayWire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>
#include <random>

namespace netdplay {

namespace {

const uint8_t kWireTag[4] = {'K', 'Y', 'S', 'S'};

void WirePutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t WireGetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads fields from a byte range; every read past the end fails and keeps failing.
struct WireReader {
    const uint8_t* p;
    size_t left;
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
    void Bytes(uint8_t* out, size_t n) {
        if (!ok || left < n) {
            ok = false;
            return;
        }
        std::memcpy(out, p, n);
        p += n, left -= n;
    }
    std::string Text() {
        size_t n = U8();
        if (!ok || left < n) return ok = false, std::string();
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n, left -= n;
        return s;
    }
};

void WirePutText(std::vector<uint8_t>& out, const std::string& s) {
    size_t n = std::min(s.size(), kMaxNameLength);
    out.push_back(uint8_t(n));
    out.insert(out.end(), s.begin(), s.begin() + long(n));
}

} // namespace

std::vector<uint8_t> MakeControlFrame(const ControlFrame& frame) {
    // Fixed part written in place, then the body: g++ 12 falsely reports overflows of inserts into a
    // vector whose size it has just seen.
    constexpr size_t kFixed = 8 + 4 + 4 * 4 + 16;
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
    const uint32_t size = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(size >> (8 * i));
    return out;
}

bool ParseControlFrame(const uint8_t* data, size_t length, ControlFrame& frame) {
    if (!data || length < kControlHeaderSize || length > kControlHeaderSize + kMaxControlBody) return false;
    if (data[0] != 0xFF || data[1] != 0xFF || data[2] != 0 || data[3] != 0) return false;
    if (WireGetU32(data + 4) != length || std::memcmp(data + 8, kWireTag, 4) != 0) return false;
    const uint32_t type = WireGetU32(data + 12);
    const size_t bodySize = length - kControlHeaderSize;
    switch (FrameType(type)) {
    case FrameType::Hello:
    case FrameType::Rename:
        if (bodySize > kMaxNameLength) return false;
        break;
    case FrameType::Challenge:
        if (bodySize != kNonceSize) return false;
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
    case FrameType::Welcome:
    case FrameType::Info:
        break;
    default:
        return false;
    }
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
    WirePutU32(out, (facts.password ? 1u : 0u) | (facts.joinDisabled ? 2u : 0u));
    WirePutU32(out, facts.players);
    WirePutU32(out, facts.maxPlayers);
    WirePutText(out, facts.name);
    WirePutU32(out, uint32_t(facts.list.size()));
    for (const auto& p : facts.list) {
        WirePutU32(out, p.id);
        WirePutText(out, p.name);
    }
    return out;
}

bool ParseFacts(const uint8_t* data, size_t length, SessionFacts& facts) {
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
    if (!r.ok || port > 0xFFFF || (flags & ~3u) != 0 || n > 256) return false;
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
    if (r.left != 0) return false;
    facts = std::move(f);
    return true;
}

std::vector<uint8_t> MakeListingRequest(const KyNetGuid& application) {
    std::vector<uint8_t> out(20);
    std::memcpy(out.data(), "KYSL", 4);
    std::memcpy(out.data() + 4, application.bytes, 16);
    return out;
}

bool ParseListingRequest(const std::vector<uint8_t>& payload, KyNetGuid& application) {
    if (payload.size() != 20 || std::memcmp(payload.data(), "KYSL", 4) != 0) return false;
    std::memcpy(application.bytes, payload.data() + 4, 16);
    return true;
}

std::vector<uint8_t> MakeProof(const std::string& password, const uint8_t* nonce,
                               const KyNetGuid& application) {
    std::vector<uint8_t> data(nonce, nonce + kNonceSize);
    data.insert(data.end(), application.bytes, application.bytes + 16);
    std::vector<uint8_t> mac(EVP_MAX_MD_SIZE);
    unsigned int macLength = 0;
    // An empty key is a valid HMAC key: a session without a password runs the same exchange.
    static const uint8_t kEmptyKey = 0;
    const void* key = password.empty() ? static_cast<const void*>(&kEmptyKey) : password.data();
    if (!HMAC(EVP_sha256(), key, int(password.size()), data.data(), data.size(), mac.data(), &macLength))
        return {};
    mac.resize(macLength);
    return mac;
}

bool ProofMatches(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& given) {
    return expected.size() == kProofSize && given.size() == kProofSize &&
           CRYPTO_memcmp(expected.data(), given.data(), kProofSize) == 0;
}

std::vector<uint8_t> MakeNonce() {
    std::vector<uint8_t> nonce(kNonceSize);
    if (RAND_bytes(nonce.data(), int(nonce.size())) != 1) return {};
    return nonce;
}

KyNetGuid MakeInstanceGuid() {
    KyNetGuid g;
    if (RAND_bytes(g.bytes, 16) != 1) {
        std::random_device rd;
        for (auto& b : g.bytes)
            b = uint8_t(rd());
    }
    return g;
}

} // namespace netdplay
