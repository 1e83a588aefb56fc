/*
 * Hosts, lists and joins game sessions over KyNet connections and queues what their players
 * receive. A join runs Hello, Challenge, Response, Welcome: CNetDPlayCore::Handshake speaks the
 * joining side and CNetDPlaySession::HostOnFrame the hosting side, once for the session and once
 * more for a client player created on a joined session. Afterwards a game message crosses as two
 * frames, an envelope and its payload, into a player's queue, and that player's thread is
 * signalled to fetch it with Receive. Network callbacks find sessions and players through a shared
 * Link whose pointers are cleared when those objects end. The core's recursive mutex guards this
 * state, so anything that waits for the network thread must run with it released.
 */
#include "Network2/impl/CNetDPlay.h"

#include "KyFile/CLogFile.h"
#include "Network2/CNetMsg.h"
#include "Network2/NetSystemMessages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

using netdplay::ControlFrame;
using netdplay::FrameType;
using netdplay::Link;
using netdplay::SessionFacts;

namespace {

// Fixed id of the server player. A hosting session routes by it: a remote client's payload must
// name it as destination, and Deliver tells the server's own sends from a client's by it.
constexpr uint32_t kDPlayServerId = 1;
// Longest password CreateSession takes, in bytes as strlen counts them: 8 pass, 9 make it fail.
constexpr uint32_t kDPlayMaxPassword = 8;
// Counts clients without the server player, so the stored maximum set through ChangeMaxPlayers
// goes up to 17.
constexpr uint32_t kDPlayMaxClients = 16;
// The host's timer: how late a handshake past its time-out or a delayed answer may be.
constexpr int kDPlayTickMs = 50;

// Puts a little-endian word together byte by byte, so neither the alignment of p nor the machine's
// byte order matters: 0C 01 00 00 gives 12 + 256 = 268. The caller must have made sure that four
// bytes are there.
uint32_t DPlayReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

ky::KyNetOptions DPlayOptions(const KyNetTransportSettings& settings) {
    ky::KyNetOptions options;
    options.keepAlivePeriodMs = settings.keepAlivePeriodMs;
    options.keepAliveTimeoutMs = settings.keepAliveTimeoutMs;
    options.sendQueueLimit = settings.sendQueueLimit;
    return options;
}

// A handshake has the keep-alive time-out to finish, and at least the second the joining side
// gives each answer.
std::chrono::milliseconds DPlayHandshakeTimeout(const KyNetTransportSettings& settings) {
    // A configured 200 ms becomes 1000 ms here, while 5000 ms stays as it is.
    return std::chrono::milliseconds(std::max(settings.keepAliveTimeoutMs, 1000));
}

// "a.b.c.d:port" (or a v6 address and port) without the port.
std::string DPlayAddressOf(const std::string& peer) {
    // The last colon is the one before the port, so a v6 address keeps its own: "[::1]:4000" gives
    // "[::1]". Text without a colon comes back whole.
    const size_t colon = peer.rfind(':');
    return colon == std::string::npos ? peer : peer.substr(0, colon);
}

// What a, b and c hold depends on the type: Hello has the purpose in a, Welcome the new player's
// id, Refuse the reason, and GameMsg has sender, destination and payload size in that order.
ControlFrame DPlayControl(FrameType type, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    ControlFrame f;
    f.type = type;
    f.a = a;
    f.b = b;
    f.c = c;
    return f;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Service

CNetDPlayCore::CNetDPlayCore(CLogFile* log, const KyNetTransportSettings& settings)
    : log_(log), settings_(settings), io_(std::make_unique<ky::KyNetIo>(DPlayOptions(settings))) {}

// Null once EndIo has run, so callers test the result. The pointer is borrowed: the core keeps
// ownership.
ky::KyNetIo* CNetDPlayCore::Io() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return io_.get();
}

// The io is taken out under the mutex but destroyed after it is released. Destroying it may wait
// for the network thread, and a callback there could be waiting for this same mutex.
void CNetDPlayCore::EndIo() {
    std::unique_ptr<ky::KyNetIo> io;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        io = std::move(io_);
    }
    io.reset();
}

// Called with the mutex held. A player is noted once, so a read that brings ten payloads for it
// leads to one Signal in FlushNotices instead of ten.
void CNetDPlayCore::DeferNotice(CNetDPlayPlayer* player) {
    if (std::find(notices_.begin(), notices_.end(), player) == notices_.end()) notices_.push_back(player);
}

// Needs the mutex, because notices_ holds plain pointers to players. Signal takes the player's
// thread mutex inside it, so the order is core mutex first, thread mutex second.
void CNetDPlayCore::FlushNotices() {
    for (CNetDPlayPlayer* player : notices_)
        player->Signal();
    notices_.clear();
}

// The player's destructor calls this; a pointer left in the list would be followed by the next
// FlushNotices after the player is freed.
void CNetDPlayCore::ForgetNotice(CNetDPlayPlayer* player) {
    notices_.erase(std::remove(notices_.begin(), notices_.end(), player), notices_.end());
}

// Without a log this does nothing. snprintf cuts the line to 255 characters and its terminator, so
// a long message loses its end, error name included.
void CNetDPlayCore::Log(const char* object, const char* message, int code) {
    if (!log_) return;
    char line[256];
    std::snprintf(line, sizeof line, "%s: %s '%s'", object, message, netdplay::NetErrorName(code));
    log_->Write(line);
}

// The core is shared: sessions and players keep their own reference, so its mutex stays usable
// when they outlive the service.
CNetDPlayService::CNetDPlayService(CLogFile* log, const KyNetTransportSettings& settings,
                                   const KyNetGuid& provider)
    : core_(std::make_shared<CNetDPlayCore>(log, settings)), provider_(provider) {}

// Ends the io even if sessions or players still hold the core. From then on Io() gives null, and a
// later Handshake or StartHosting fails with an error.
CNetDPlayService::~CNetDPlayService() {
    core_->EndIo();
}

// Also true while a session is still being set up, since CreateSession and JoinSession raise the
// count before they start the slow work.
bool CNetDPlayService::HasSession() {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    return core_->openSessions > 0;
}

// Asks one host when an address is given, otherwise the LAN targets, and blocks while answers are
// collected. Found sessions are appended; what the caller already has in the vector stays. Finding
// none is a success: false means a bad address, or an error with no reply at all.
bool CNetDPlayService::EnumSessions(std::vector<std::unique_ptr<IKyNetSessEnum>>& sessions,
                                    const KyNetGuid& application, const char* hostAddress, bool all,
                                    bool passwordProtected) {
    std::vector<ky::KyNetEndpoint> targets;
    if (hostAddress && *hostAddress) {
        ky::KyNetEndpoint target;
        if (!ky::KyNetParseHostPort(hostAddress, core_->Settings().listingPort, target.address,
                                    target.port)) {
            core_->Log("DPlayService", "Error listing sessions", netdplay::kNetErrInvalidParam);
            return false;
        }
        targets.push_back(target);
    } else {
        targets = ky::KyNetLanListingTargets(core_->Settings().listingPort);
    }
    std::string error;
    // One address answers once: its reply ends the wait.
    const size_t enough = hostAddress && *hostAddress ? 1 : 0;
    auto replies = ky::KyNetListHosts(targets, netdplay::MakeListingRequest(application),
                                      core_->Settings().listingWindowMs, enough, &error);
    // An error matters only if nothing answered, so one target that failed does not hide hosts
    // found through the others.
    if (!error.empty() && replies.empty()) {
        core_->Log("DPlayService", "Error listing sessions", netdplay::kNetErrConnect);
        return false;
    }
    std::vector<KyNetGuid> seen;
    for (auto& reply : replies) {
        SessionFacts facts;
        // Anything can arrive on the listing port, so a reply that does not parse or belongs to
        // another application is skipped and the rest still count.
        if (!netdplay::ParseFacts(reply.payload.data(), reply.payload.size(), facts)) continue;
        if (!(facts.application == application)) continue;
        // A host answers once per target that reaches it (broadcast and loopback).
        if (std::find(seen.begin(), seen.end(), facts.instance) != seen.end()) continue;
        seen.push_back(facts.instance);
        // A maximum of 0 means no limit here: 8 of 8 players is full, 3 of 0 is not.
        const bool full = facts.maxPlayers != 0 && facts.players >= facts.maxPlayers;
        if (!all && (full || facts.joinDisabled)) continue;
        // Separate from all: a password session is left out unless the caller asked for such
        // sessions, even when full and closed ones are wanted.
        if (facts.password && !passwordProtected) continue;
        // The facts carry the session's port but no address, so the address is taken from where
        // the reply came from.
        sessions.push_back(std::make_unique<CNetDPlaySessEnum>(std::move(facts), reply.from.address));
    }
    return true;
}

// One session at a time may be open per service, hosted or joined. A missing or empty name, or too
// long a password, fails without a log line; a null password counts as an empty one.
bool CNetDPlayService::CreateSession(std::unique_ptr<IKyNetSession>& session, const KyNetGuid& application,
                                     const char* name, const char* password) {
    session.reset();
    if (!name || !*name || (password && std::strlen(password) > kDPlayMaxPassword)) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (core_->openSessions > 0) return false;
        // The place is claimed before the key derivation and the listening start, so two threads
        // calling at once cannot both get past the test above.
        ++core_->openSessions;
    }
    auto hosted = std::make_unique<CNetDPlaySession>(core_, application, name, password ? password : "");
    if (!hosted->StartHosting()) return false; // its destructor gives the open count back
    session = std::move(hosted);
    return true;
}

// Runs on the caller's thread and blocks, so the caller must not hold the core mutex: onFrame
// needs it to queue the answers, and the wait would run into its time-out. On success the link is
// not attached yet, and frames that follow the Welcome gather in link->pending until the session
// or player takes them over. On failure connection is null and error says why.
bool CNetDPlayCore::Handshake(const std::string& host, uint16_t port, uint32_t purpose,
                              const KyNetGuid& application, const std::string& password,
                              const std::string& name, std::shared_ptr<Link>& link,
                              ky::KyNetConnectionPtr& connection, ControlFrame& welcome, int& error) {
    link = std::make_shared<Link>();
    link->core = this;
    ky::KyNetHandlers handlers;
    std::shared_ptr<Link> l = link;
    // Until the link is attached, frames are queued for the waiting caller; afterwards they go
    // straight to the player or session. Attaching is done under the core mutex too, so no frame
    // can slip between the queue and its new owner. Where both mutexes are needed, the core's
    // comes first and the link's second.
    handlers.onFrame = [l](const ky::KyNetConnectionPtr&, ky::KyNetFrameBuffer&& frame) {
        std::lock_guard<std::recursive_mutex> lock(l->core->mutex);
        if (l->attached) {
            if (l->player)
                l->player->RemoteOnFrame(std::move(frame), true);
            else if (l->session)
                l->session->JoinedOnFrame(std::move(frame));
            return;
        }
        std::lock_guard<std::mutex> wait(l->mutex);
        l->pending.push_back(std::move(frame));
        l->changed.notify_all();
    };
    // Payloads were queued with their notices deferred; the player is signalled here, once for the
    // whole read.
    handlers.onFramesEnd = [l](const ky::KyNetConnectionPtr&) {
        std::lock_guard<std::recursive_mutex> lock(l->core->mutex);
        l->core->FlushNotices();
    };
    handlers.onClose = [l](const ky::KyNetConnectionPtr&, ky::KyNetCloseReason) {
        std::lock_guard<std::recursive_mutex> lock(l->core->mutex);
        // A read whose frames closed the connection ends none: its notices go now.
        l->core->FlushNotices();
        // After attaching, only a player is told that its connection ended. Before that, the
        // closed flag wakes the waiting handshake, or is picked up by AttachRemote.
        if (l->attached) {
            if (l->player) l->player->Lost();
            return;
        }
        std::lock_guard<std::mutex> wait(l->mutex);
        l->closed = true;
        l->changed.notify_all();
    };
    // Given to the connect and used afresh for each of the two answers: with 5000 ms, waiting for
    // the Challenge and the Welcome can take up to 10 seconds together.
    const int timeoutMs = std::max(settings_.keepAliveTimeoutMs, 1000);
    ky::KyNetIo* io = Io();
    connection = io ? io->Connect(host, port, handlers, timeoutMs) : nullptr;
    if (!connection) {
        error = netdplay::kNetErrConnect;
        return false;
    }
    // Waits for one frame and parses it. Frames queued before a close are still handed out,
    // because the queue is looked at before the closed flag: a Refuse followed by a close is
    // reported with the host's reason, not as a lost connection.
    auto next = [&](ControlFrame& frame) {
        std::unique_lock<std::mutex> wait(link->mutex);
        if (!link->changed.wait_for(wait, std::chrono::milliseconds(timeoutMs),
                                    [&] { return !link->pending.empty() || link->closed; }))
            return error = netdplay::kNetErrTimeout, false;
        if (link->pending.empty()) return error = netdplay::kNetErrClosed, false;
        ky::KyNetFrameBuffer bytes = std::move(link->pending.front());
        link->pending.pop_front();
        if (!netdplay::ParseControlFrame(bytes.data(), bytes.size(), frame))
            return error = netdplay::kNetErrClosed, false;
        return true;
    };
    // Callers set error in the comma expression before this runs, and the reset leaves them no
    // half-joined connection.
    auto fail = [&] {
        connection->Close();
        connection.reset();
        return false;
    };
    ControlFrame hello = DPlayControl(FrameType::Hello, purpose);
    hello.guid = application;
    // The name is cut to kMaxNameLength bytes, which can split a multi-byte character.
    hello.body.assign(name.begin(), name.begin() + long(std::min(name.size(), netdplay::kMaxNameLength)));
    if (!connection->Send(netdplay::MakeControlFrame(hello))) return error = netdplay::kNetErrSend, fail();
    ControlFrame challenge;
    if (!next(challenge)) return fail();
    // The host's reason travels in a and becomes this side's error, so the log names what the host
    // objected to.
    if (challenge.type == FrameType::Refuse) return error = int(challenge.a), fail();
    if (challenge.type != FrameType::Challenge) return error = netdplay::kNetErrClosed, fail();
    std::vector<uint8_t> nonce;
    netdplay::KdfParams kdf;
    if (!netdplay::ParseChallenge(challenge.body, nonce, kdf))
        return error = netdplay::kNetErrInvalidParam, fail();
    ControlFrame response = DPlayControl(FrameType::Response);
    // The password itself is not sent. The key is derived with the parameters from the Challenge,
    // so it equals the host's proofKey_ if the passwords match, and the proof binds it to this
    // connection's nonce and to the application.
    response.body = netdplay::MakeProof(netdplay::DeriveProofKey(password, kdf), nonce.data(), application);
    if (response.body.size() != netdplay::kProofSize) return error = netdplay::kNetErrInvalidParam, fail();
    if (!connection->Send(netdplay::MakeControlFrame(response))) return error = netdplay::kNetErrSend, fail();
    // The Welcome has the new player's id in a (0 for a session connection) and the session's
    // facts in its body.
    if (!next(welcome)) return fail();
    if (welcome.type == FrameType::Refuse) return error = int(welcome.a), fail();
    if (welcome.type != FrameType::Welcome) return error = netdplay::kNetErrClosed, fail();
    return true;
}

// Opens only the session's own connection, which brings Info updates. Client players connect later
// in CreateClient with a handshake of their own, for which the session keeps the password and
// address.
bool CNetDPlayService::JoinSession(std::unique_ptr<IKyNetSession>& session, IKyNetSessEnum* listed,
                                   const char* password) {
    session.reset();
    // Null, or an entry of another class behind the interface, ends up as null here and fails.
    auto* found = dynamic_cast<CNetDPlaySessEnum*>(listed);
    if (!found) return false;
    {
        // Only the claim is made under the mutex; it has to be free again while Handshake waits
        // for its answers.
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (core_->openSessions > 0) return false;
        ++core_->openSessions;
    }
    std::shared_ptr<Link> link;
    ky::KyNetConnectionPtr connection;
    ControlFrame welcome;
    int error = 0;
    const std::string pass = password ? password : "";
    if (!core_->Handshake(found->HostAddress(), found->Facts().sessionPort, netdplay::kPurposeSession,
                          found->Facts().application, pass, "", link, connection, welcome, error)) {
        core_->Log("DPlayService", "Error joining session", error);
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        // No session object exists yet whose destructor would give the count back, so it is done
        // by hand.
        --core_->openSessions;
        return false;
    }
    SessionFacts facts;
    netdplay::ParseFacts(welcome.body.data(), welcome.body.size(), facts);
    // Players connect where the session was reached (the listed port), whatever the host calls its own.
    facts.sessionPort = found->Facts().sessionPort;
    session = std::make_unique<CNetDPlaySession>(core_, facts, found->HostAddress(), pass, link, connection);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Listed session

bool CNetDPlaySessEnum::EnumPlayers(std::vector<std::unique_ptr<IKyNetPlayerEnum>>& players) {
    // The host leaves the names out of a password session's listing (see HostFacts), so there is
    // nothing to add and the call still succeeds.
    if (facts_.password) return true;
    for (const auto& p : facts_.list)
        players.push_back(std::make_unique<CNetDPlayPlayerEnum>(p.id, p.name));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Session

CNetDPlaySession::CNetDPlaySession(std::shared_ptr<CNetDPlayCore> core, const KyNetGuid& application,
                                   std::string name, std::string password)
    : core_(core), host_(true), application_(application), instance_(netdplay::MakeInstanceGuid()),
      password_(std::move(password)), link_(std::make_shared<Link>()), name_(std::move(name)),
      guard_(DPlayHandshakeTimeout(core_->Settings())) {
    link_->core = core_.get();
}

CNetDPlaySession::CNetDPlaySession(std::shared_ptr<CNetDPlayCore> core, const SessionFacts& facts,
                                   std::string hostAddress, std::string password, std::shared_ptr<Link> link,
                                   ky::KyNetConnectionPtr connection)
    : core_(core), host_(false), application_(facts.application), instance_(facts.instance),
      password_(std::move(password)), link_(std::move(link)),
      guard_(DPlayHandshakeTimeout(core_->Settings())), facts_(facts), hostAddress_(std::move(hostAddress)),
      connection_(std::move(connection)) {
    // Attaching and replaying happen under one hold of the mutex. An Info that arrived right after
    // the Welcome is thus handled before any newer one, and the newest facts win.
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    link_->session = this;
    link_->attached = true;
    std::deque<ky::KyNetFrameBuffer> pending;
    {
        std::lock_guard<std::mutex> wait(link_->mutex);
        pending.swap(link_->pending);
    }
    for (auto& frame : pending)
        JoinedOnFrame(std::move(frame));
}

// Undoes hosting or joining in a fixed order: callbacks lose their way to the session, connections
// close, players are told and detached, and the network objects end last, outside the mutex. It
// also runs when StartHosting has failed, with most of these members still empty.
CNetDPlaySession::~CNetDPlaySession() {
    std::unique_ptr<ky::KyNetListener> listener;
    std::unique_ptr<ky::KyNetListingHost> listing;
    std::unique_ptr<ky::KyNetTimer> ticker;
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        link_->session = nullptr;
        for (auto& [id, hc] : connections_)
            hc.connection->Close();
        connections_.clear();
        if (connection_) connection_->Close();
        // Players that outlive their session lose it.
        if (server_) {
            server_->Lost();
            server_->Detach();
        }
        for (auto* p : locals_) {
            // Players on the host depend on this object for delivery, so they are told it is lost.
            // Those of a joined session have their own connections and are only detached; they can
            // go on sending and receiving.
            if (host_) p->Lost();
            p->Detach();
        }
        listener = std::move(listener_);
        listing = std::move(listing_);
        ticker = std::move(ticker_);
        // Gives back the place that CreateSession or JoinSession claimed.
        --core_->openSessions;
    }
    // Their end may wait for the network thread, whose callbacks take the mutex.
    listener.reset();
    listing.reset();
    ticker.reset();
}

// Builds the key, the listener, the listing and the timer in that order, and stores them in the
// session only when the required ones exist. An early return destroys the local ones while the
// mutex is free, as their end requires.
bool CNetDPlaySession::StartHosting() {
    const auto& settings = core_->Settings();
    // Once per session, before anyone can join: every join's proof is checked against this key.
    kdf_ = netdplay::MakeKdfParams(settings.proofCostLog2);
    proofKey_ = netdplay::DeriveProofKey(password_, kdf_);
    if (proofKey_.empty()) {
        core_->Log("DPlayService", "Error creating session", netdplay::kNetErrInvalidParam);
        return false;
    }
    // The callbacks hold the link, not the session. One that runs after the session's destructor
    // finds link->session null and does nothing with it.
    std::shared_ptr<Link> l = link_;
    ky::KyNetHandlers handlers;
    handlers.onConnect = [l](const ky::KyNetConnectionPtr& c) {
        std::lock_guard<std::recursive_mutex> lock(l->core->mutex);
        if (l->session)
            l->session->HostOnConnect(c);
        else
            c->Close();
    };
    handlers.onFrame = [l](const ky::KyNetConnectionPtr& c, ky::KyNetFrameBuffer&& frame) {
        std::lock_guard<std::recursive_mutex> lock(l->core->mutex);
        if (l->session) l->session->HostOnFrame(c, std::move(frame));
    };
    handlers.onFramesEnd = [l](const ky::KyNetConnectionPtr&) {
        std::lock_guard<std::recursive_mutex> lock(l->core->mutex);
        l->core->FlushNotices();
    };
    handlers.onClose = [l](const ky::KyNetConnectionPtr& c, ky::KyNetCloseReason reason) {
        std::lock_guard<std::recursive_mutex> lock(l->core->mutex);
        // A read whose frames closed the connection ends none: its notices go now.
        l->core->FlushNotices();
        if (reason == ky::KyNetCloseReason::FrameTooLarge) {
            const std::string line = "Refused a frame too large before the join from " + c->PeerAddress();
            l->core->Log("DPlaySession", line.c_str(), netdplay::kNetErrInvalidParam);
        }
        if (l->session) l->session->HostOnClose(c);
    };
    handlers.onAcceptPaused = [l](const std::string& error) {
        std::lock_guard<std::recursive_mutex> lock(l->core->mutex);
        if (l->session) l->session->HostOnAcceptPaused(error);
    };
    // Until a connection has joined, its peer may send only handshake frames.
    handlers.frameLimit = netdplay::kMaxHandshakeFrame;
    std::string error;
    ky::KyNetIo* io = core_->Io();
    auto listener = io ? io->Listen(settings.bindAddress, settings.sessionPort, handlers, &error) : nullptr;
    if (!listener) {
        core_->Log("DPlayService", "Error creating session", netdplay::kNetErrListen);
        return false;
    }
    auto listing = ky::KyNetServeListing(
        *io, settings.bindAddress, settings.listingPort,
        [l](const std::vector<uint8_t>& request, std::vector<uint8_t>& reply) {
            std::lock_guard<std::recursive_mutex> lock(l->core->mutex);
            return l->session && l->session->HostAnswerListing(request, reply);
        },
        &error);
    if (!listing) {
        core_->Log("DPlayService", "Error creating session", netdplay::kNetErrListen);
        return false;
    }
    auto ticker = ky::KyNetStartTimer(*io, kDPlayTickMs, [l] {
        std::lock_guard<std::recursive_mutex> lock(l->core->mutex);
        if (l->session) l->session->HostTick();
    });
    // From here the callbacks see the session. Until then a connection is closed by onConnect, a
    // listing request is turned down and a tick passes without effect.
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    listener_ = std::move(listener);
    listing_ = std::move(listing);
    ticker_ = std::move(ticker);
    link_->session = this;
    link_->attached = true;
    return true;
}

// Zero on a joined session, which has no listener.
uint16_t CNetDPlaySession::SessionPort() const {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    return listener_ ? listener_->Port() : 0;
}

uint16_t CNetDPlaySession::ListingPort() const {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    return listing_ ? listing_->Port() : 0;
}

// On a joined session this and the getters below answer from facts_, the last facts the host sent,
// so they can lag behind the host.
std::string CNetDPlaySession::GetName() {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    return host_ ? name_ : facts_.name;
}

// Clients only, on either side: the server player is not counted.
uint32_t CNetDPlaySession::GetPlayerCount() {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    return host_ ? uint32_t(clients_.size()) : facts_.players;
}

// maxStored_ includes the server player, callers see the number without it: 9 stored is 8 players.
uint32_t CNetDPlaySession::GetMaxPlayers() {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    return host_ ? maxStored_ - 1 : facts_.maxPlayers;
}

bool CNetDPlaySession::EnumPlayers(std::vector<std::unique_ptr<IKyNetPlayerEnum>>& players) {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    if (host_) {
        for (const auto& [id, peer] : clients_)
            players.push_back(std::make_unique<CNetDPlayPlayerEnum>(id, peer.name));
    } else {
        for (const auto& p : facts_.list)
            players.push_back(std::make_unique<CNetDPlayPlayerEnum>(p.id, p.name));
    }
    return true;
}

// With maxStored_ at 9, seven clients give 8 >= 9 and leave room, eight give 9 >= 9 and fill it.
bool CNetDPlaySession::Full() const {
    return clients_.size() + 1 >= maxStored_; // the server player counts, present or not
}

// Bounds the session connections apart from the players, since one can join a session without
// creating a player. With maxStored_ at 9 the eighth link fills it; here 0 means no limit.
bool CNetDPlaySession::LinksFull() const {
    if (maxStored_ == 0) return false;
    const auto links = size_t(std::count_if(connections_.begin(), connections_.end(),
                                            [](const auto& c) { return c.second.phase == Phase::Session; }));
    return links + 1 >= maxStored_;
}

// On the host the player goes straight into the client table. On a joined session it gets its own
// connection and handshake, which blocks the caller, and the host assigns the id.
bool CNetDPlaySession::CreateClient(std::unique_ptr<IKyNetPlayerClient>& player,
                                    std::unique_ptr<IKyNetSystem> system,
                                    std::unique_ptr<IKyNetReception> reception, const char* name) {
    player.reset();
    const std::string playerName = name ? name : "";
    if (host_) {
        std::unique_ptr<CNetDPlayPlayer> inner;
        {
            std::lock_guard<std::recursive_mutex> lock(core_->mutex);
            if (Full()) {
                core_->Log("DPlaySession", "Error creating player", netdplay::kNetErrRefusedFull);
                return false;
            }
            // Ids are only counted up within a session, so a message about a player who left
            // cannot mean a newer one.
            const uint32_t id = nextId_++;
            inner = std::make_unique<CNetDPlayPlayer>(core_, this, id, playerName, std::move(system),
                                                      std::move(reception));
            clients_[id] = Peer{playerName, inner.get(), nullptr};
            locals_.push_back(inner.get());
            // Sent after the insertion, so the count covers the new client, and the 1 stands for
            // the server player: the third client is announced with 4.
            if (server_) server_->PushSystem(NetMakePlayerCreatedMsg(id, uint32_t(clients_.size()) + 1));
            HostPushInfo();
        }
        player = std::make_unique<CNetDPlayPlayerClient>(std::move(inner), true);
        return true;
    }
    std::shared_ptr<Link> link;
    ky::KyNetConnectionPtr connection;
    ControlFrame welcome;
    int error = 0;
    uint16_t port;
    {
        // Held just long enough to copy the port, which JoinedOnFrame works on from the network
        // thread; Handshake must run without the mutex.
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        port = facts_.sessionPort;
    }
    if (!core_->Handshake(hostAddress_, port, netdplay::kPurposePlayer, application_, password_, playerName,
                          link, connection, welcome, error)) {
        core_->Log("DPlaySession", "Error creating player", error);
        return false;
    }
    auto inner = std::make_unique<CNetDPlayPlayer>(core_, this, welcome.a, playerName, std::move(system),
                                                   std::move(reception));
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        locals_.push_back(inner.get());
        // Frames and a close that came in since the Welcome wait in the link; attaching replays
        // them, so nothing is lost while the player was being built.
        inner->AttachRemote(link, connection);
    }
    player = std::make_unique<CNetDPlayPlayerClient>(std::move(inner), false);
    return true;
}

// Works on the host only, with one server player at a time. When that one is destroyed, PlayerGone
// clears server_ and another can be created.
bool CNetDPlaySession::CreateServer(std::unique_ptr<IKyNetPlayerServer>& player,
                                    std::unique_ptr<IKyNetSystem> system,
                                    std::unique_ptr<IKyNetReception> reception) {
    player.reset();
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    if (!host_ || server_) {
        core_->Log("DPlaySession", "Error creating player", netdplay::kNetErrInvalidPlayer);
        return false;
    }
    auto inner = std::make_unique<CNetDPlayPlayer>(core_, this, kDPlayServerId, "SERVER", std::move(system),
                                                   std::move(reception));
    server_ = inner.get();
    player = std::make_unique<CNetDPlayPlayerServer>(std::move(inner));
    return true;
}

// The same facts serve a listing answer and the Welcome and Info frames. Only the listing of a
// password session leaves out the names; its player count is still given.
SessionFacts CNetDPlaySession::HostFacts(bool listing) const {
    SessionFacts f;
    f.application = application_;
    f.instance = instance_;
    f.sessionPort = listener_ ? listener_->Port() : 0;
    f.password = !password_.empty();
    f.joinDisabled = joinDisabled_;
    f.players = uint32_t(clients_.size());
    f.maxPlayers = maxStored_ - 1;
    f.name = name_;
    if (!(listing && f.password))
        for (const auto& [id, peer] : clients_)
            f.list.push_back({id, peer.name});
    return f;
}

// A request that does not parse or is for another application gets false, so hosts of different
// games can share a listing port number on a network.
bool CNetDPlaySession::HostAnswerListing(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply) {
    KyNetGuid application;
    if (!netdplay::ParseListingRequest(request, application) || !(application == application_)) return false;
    // Never more than the request, which is padded to this size.
    reply = netdplay::MakeListingFacts(HostFacts(true), ky::kKyNetListingMaxPayload);
    return !reply.empty();
}

// Goes to session connections only; player connections get system messages instead. It must follow
// each change to the clients, their names, the maximum or the join flag, because joined sessions
// have no other source for these.
void CNetDPlaySession::HostPushInfo() {
    ControlFrame info = DPlayControl(FrameType::Info);
    info.body = netdplay::MakeFacts(HostFacts(false));
    const auto bytes = netdplay::MakeControlFrame(info);
    for (auto& [id, hc] : connections_)
        if (hc.phase == Phase::Session) hc.connection->Send(bytes);
}

void CNetDPlaySession::HostOnConnect(const ky::KyNetConnectionPtr& connection) {
    // Connections that have not joined are bounded (CNetDPlayJoinGuard): a newcomer pushes out the
    // oldest waiting one, so handshakes kept open cannot keep a good client out.
    HostConnection hc;
    hc.connection = connection;
    hc.address = DPlayAddressOf(connection->PeerAddress());
    // Those pushed out are dropped before the newcomer is stored, so the table does not keep an
    // entry the guard has given up.
    for (uint64_t id : guard_.Admit(connection->Id(), hc.address, std::chrono::steady_clock::now()))
        HostDrop(id, netdplay::kNetErrTimeout);
    connections_[connection->Id()] = std::move(hc);
}

// Time-outs come first, so a connection that has just expired gets no challenge. Delayed
// challenges whose time has come follow, then the log lines the guard has ready.
void CNetDPlaySession::HostTick() {
    const auto now = std::chrono::steady_clock::now();
    for (uint64_t id : guard_.Expired(now))
        HostDrop(id, netdplay::kNetErrTimeout);
    // HostChallenge may refuse, but neither it nor HostRefuse erases an entry, so the loop over
    // the table stays valid.
    for (auto& [id, hc] : connections_)
        if (hc.phase == Phase::AwaitChallenge && hc.challengeAt <= now) HostChallenge(hc);
    std::vector<CNetDPlayJoinGuard::Line> lines;
    guard_.Tick(now, lines);
    HostLogLines(lines);
}

void CNetDPlaySession::HostOnAcceptPaused(const std::string& error) {
    const std::string message = "Error accepting connections, paused: " + error;
    core_->Log("DPlaySession", message.c_str(), netdplay::kNetErrListen);
}

// A line with an address speaks of that one; without it, it sums up several. Three addresses with
// a count of 12 read "Join refused from 3 other addresses (12 times)".
void CNetDPlaySession::HostLogLines(const std::vector<CNetDPlayJoinGuard::Line>& lines) {
    for (const auto& line : lines) {
        std::string message = "Join refused from ";
        if (!line.address.empty())
            message += line.address;
        else
            message += std::to_string(line.addresses) +
                       (line.addresses == 1 ? " other address" : " other addresses");
        if (line.count > 1) message += " (" + std::to_string(line.count) + " times)";
        core_->Log("DPlaySession", message.c_str(), line.reason);
    }
}

// The guard decides which lines are written now; HostTick collects further ones from its Tick.
void CNetDPlaySession::HostLogRefused(const std::string& address, int reason) {
    std::vector<CNetDPlayJoinGuard::Line> lines;
    guard_.Refused(address, reason, std::chrono::steady_clock::now(), lines);
    HostLogLines(lines);
}

// Erases the entry, so a HostConnection reference or iterator the caller holds for this id is dead
// afterwards: return at once. An id that is already gone is settled with the guard and otherwise
// ignored.
void CNetDPlaySession::HostDrop(uint64_t id, int reason) {
    guard_.Settle(id);
    auto it = connections_.find(id);
    if (it == connections_.end()) return;
    // HostRefuse has already logged a refused connection; its later time-out adds no second line.
    if (!it->second.refused) HostLogRefused(it->second.address, reason);
    it->second.connection->Close();
    connections_.erase(it);
}

// Unlike HostDrop this keeps the entry, so the caller's reference stays valid. Closing makes
// HostOnFrame ignore whatever the peer still sends.
void CNetDPlaySession::HostRefuse(HostConnection& hc, int reason) {
    // The joining side closes once it has read the answer (a close here would drop it); until
    // then the connection stays pending, so its time-out still holds.
    hc.connection->Send(netdplay::MakeControlFrame(DPlayControl(FrameType::Refuse, uint32_t(reason))));
    hc.phase = Phase::Closing;
    hc.refused = true;
    guard_.Answered(hc.connection->Id());
    HostLogRefused(hc.address, reason);
}

// Each connection gets a fresh nonce, so a proof made for one does not fit another. The key
// parameters go along because the joining side needs them to derive the same key.
void CNetDPlaySession::HostChallenge(HostConnection& hc) {
    hc.nonce = netdplay::MakeNonce();
    if (hc.nonce.size() != netdplay::kNonceSize) return HostRefuse(hc, netdplay::kNetErrInvalidParam);
    ControlFrame challenge = DPlayControl(FrameType::Challenge);
    challenge.body = netdplay::MakeChallenge(hc.nonce, kdf_);
    hc.connection->Send(netdplay::MakeControlFrame(challenge));
    hc.phase = Phase::AwaitResponse;
}

// Drives one connection through its phases: AwaitHello, AwaitChallenge if the answer is delayed,
// AwaitResponse, then Player, Session or Closing. Called with the mutex held; frames of a
// connection no longer in the table are ignored.
void CNetDPlaySession::HostOnFrame(const ky::KyNetConnectionPtr& connection, ky::KyNetFrameBuffer&& frame) {
    auto it = connections_.find(connection->Id());
    if (it == connections_.end()) return;
    HostConnection& hc = it->second;
    // The frame after a GameMsg envelope is raw payload and must be taken before any parsing,
    // since its bytes could look like a control frame. The flag is cleared before the destination
    // test, so a dropped payload does not throw the next envelope and payload out of step.
    if (hc.phase == Phase::Player && hc.expectPayload) {
        hc.expectPayload = false;
        // A client sends to the server player only; its sender is the connection's player.
        if (hc.payloadDestination != kDPlayServerId || !server_) return;
        server_->PushGame(hc.playerId, hc.payloadLength, std::move(frame), true);
        return;
    }
    ControlFrame f;
    const bool parsed = netdplay::ParseControlFrame(frame.data(), frame.size(), f);
    // In the handshake, a frame that does not parse or comes out of turn ends the connection; a
    // joined player's stray frame is dropped.
    auto expect = [&](FrameType type) {
        if (parsed && f.type == type) return true;
        HostDrop(it->first, netdplay::kNetErrInvalidParam);
        return false;
    };
    switch (hc.phase) {
    case Phase::AwaitHello: {
        if (!expect(FrameType::Hello)) return;
        if (!(f.guid == application_)) return HostRefuse(hc, netdplay::kNetErrRefusedApplication);
        hc.purpose = f.a;
        hc.name.assign(f.body.begin(), f.body.end());
        const auto now = std::chrono::steady_clock::now();
        // The guard may put off the answer to an address. The connection then waits in
        // AwaitChallenge and HostTick sends the challenge, up to one tick after it is due.
        hc.challengeAt = guard_.AnswerAt(hc.address, now);
        if (hc.challengeAt <= now)
            HostChallenge(hc);
        else
            hc.phase = Phase::AwaitChallenge;
        return;
    }
    case Phase::AwaitChallenge:
        // The joining side has nothing to say before its challenge.
        return HostDrop(it->first, netdplay::kNetErrInvalidParam);
    case Phase::AwaitResponse: {
        if (!expect(FrameType::Response)) return;
        // Computed from the host's own key and this connection's nonce, then compared with what
        // the peer sent. The password is judged before the two tests below, so a wrong one on a
        // full session is reported as a wrong password.
        const auto expected = netdplay::MakeProof(proofKey_, hc.nonce.data(), application_);
        if (!netdplay::ProofMatches(expected, f.body)) {
            guard_.WrongProof(hc.address, std::chrono::steady_clock::now());
            return HostRefuse(hc, netdplay::kNetErrRefusedPassword);
        }
        guard_.RightProof(hc.address);
        if (joinDisabled_) return HostRefuse(hc, netdplay::kNetErrRefusedJoinDisabled);
        // Full turns away both purposes, LinksFull session connections only. With maxStored_ at 9,
        // eight clients refuse everyone; eight session links and three clients refuse a new
        // session connection but still let in a player.
        if (Full() || (hc.purpose == netdplay::kPurposeSession && LinksFull()))
            return HostRefuse(hc, netdplay::kNetErrRefusedFull);
        // The connection has joined: without this the guard would still count it as waiting and
        // let it expire.
        guard_.Settle(it->first);
        uint32_t id = 0;
        if (hc.purpose == netdplay::kPurposePlayer) {
            // The client enters the table before the facts are made, so the Welcome and its count
            // already include it.
            id = nextId_++;
            hc.playerId = id;
            hc.phase = Phase::Player;
            clients_[id] = Peer{hc.name, nullptr, connection};
        } else {
            hc.phase = Phase::Session;
        }
        ControlFrame welcome = DPlayControl(FrameType::Welcome, id);
        welcome.body = netdplay::MakeFacts(HostFacts(false));
        // Must be the first frame after the Response, as the joining side fails on anything but a
        // Welcome or Refuse there. System messages and Info therefore follow below.
        connection->Send(netdplay::MakeControlFrame(welcome));
        // The small limit for handshake frames would now refuse ordinary game payloads.
        connection->SetFrameLimit(ky::kKyNetFrameMaxSize);
        // An id of 0 is a session connection, which changes no player data that others would need
        // to hear of.
        if (id) {
            if (server_) server_->PushSystem(NetMakePlayerCreatedMsg(id, uint32_t(clients_.size()) + 1));
            HostPushInfo();
        }
        return;
    }
    case Phase::Player:
        if (!parsed) return;
        // The envelope only announces the payload; nothing is delivered until the next frame. The
        // sender in f.a is not used.
        if (f.type == FrameType::GameMsg) {
            hc.expectPayload = true;
            hc.payloadDestination = f.b;
            hc.payloadLength = f.c;
        } else if (f.type == FrameType::Rename) {
            HostRename(hc.playerId, std::string(f.body.begin(), f.body.end()));
        }
        return;
    case Phase::Session:
    case Phase::Closing:
        return;
    }
}

// Only a connection in the Player phase announces a departure. HostKick sets Closing beforehand,
// so a kicked player's close is not announced again.
void CNetDPlaySession::HostOnClose(const ky::KyNetConnectionPtr& connection) {
    guard_.Settle(connection->Id());
    auto it = connections_.find(connection->Id());
    if (it == connections_.end()) return;
    const uint32_t id = it->second.phase == Phase::Player ? it->second.playerId : 0;
    connections_.erase(it);
    if (id && clients_.erase(id)) {
        SystemToAll(NetMakePlayerDestroyedMsg(id));
        HostPushInfo();
    }
}

// A local player gets the message in its queue, a remote one as the body of a SysMsg frame, so
// both read the same bytes in Receive.
void CNetDPlaySession::SystemToClient(Peer& peer, const std::vector<uint8_t>& message) {
    if (peer.local) {
        peer.local->PushSystem(message);
    } else if (peer.connection) {
        ControlFrame f = DPlayControl(FrameType::SysMsg);
        f.body = message;
        peer.connection->Send(netdplay::MakeControlFrame(f));
    }
}

void CNetDPlaySession::SystemToAll(const std::vector<uint8_t>& message) {
    if (server_) server_->PushSystem(message);
    for (auto& [id, peer] : clients_)
        SystemToClient(peer, message);
}

// Envelope and payload go out in one Send, because the receiver takes whatever frame follows the
// envelope as its payload.
bool NetDPlaySendGame(const ky::KyNetConnectionPtr& connection, uint32_t sender, uint32_t destination,
                      const uint8_t* buffer, uint32_t size) {
    if (!connection) return false;
    const auto envelope =
        netdplay::MakeControlFrame(DPlayControl(FrameType::GameMsg, sender, destination, size));
    return connection->Send(
        {ky::KyNetFrameRef{envelope.data(), envelope.size()}, ky::KyNetFrameRef{buffer, size}});
}

// Serves players that live on the host, called with the mutex held. A client's message goes to the
// server player whatever destination it names; only the server can address single clients or all
// of them.
bool CNetDPlaySession::Deliver(CNetDPlayPlayer* from, uint32_t destination, const uint8_t* buffer,
                               uint32_t size) {
    const uint32_t sender = from->GetId();
    if (!host_) return false;
    if (sender != kDPlayServerId) {
        if (!server_) return false;
        server_->PushGame(sender, size, ky::KyNetFrameBuffer(buffer, size));
        return true;
    }
    auto deliver = [&](uint32_t id, Peer& peer) {
        if (peer.local) {
            peer.local->PushGame(kDPlayServerId, size, ky::KyNetFrameBuffer(buffer, size));
            return true;
        }
        return NetDPlaySendGame(peer.connection, kDPlayServerId, id, buffer, size);
    };
    // Sending to all succeeds even with no clients or when one of them fails. A single destination
    // reports its own result, and an unknown id gives false. The server is not in clients_, so it
    // does not get its own message back.
    if (destination == kNetPlayerAll) {
        // A peer whose connection fails is closed and leaves through its close.
        for (auto& [id, peer] : clients_)
            deliver(id, peer);
        return true;
    }
    auto it = clients_.find(destination);
    return it != clients_.end() && deliver(it->first, it->second);
}

// Called from the player's destructor with the mutex held, so the player must be out of the tables
// before any message is passed on.
void CNetDPlaySession::PlayerGone(CNetDPlayPlayer* player) {
    std::erase(locals_, player);
    if (!host_) return;
    if (player == server_) {
        // Cleared first: SystemToAll would otherwise queue the message to the very player that is
        // being destroyed.
        server_ = nullptr;
        SystemToAll(NetMakePlayerDestroyedMsg(kDPlayServerId));
        return;
    }
    auto it = clients_.find(player->GetId());
    // After a kick the entry is already gone and its departure announced, so nothing more is sent.
    if (it == clients_.end() || it->second.local != player) return;
    clients_.erase(it);
    SystemToAll(NetMakePlayerDestroyedMsg(player->GetId()));
    HostPushInfo();
}

// Works for local and remote clients; an unknown id gives false. The peer is copied because it is
// still needed after its entry is erased, and it is erased before SystemToAll so that it gets the
// message once.
bool CNetDPlaySession::HostKick(uint32_t id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return false;
    const auto message = NetMakePlayerDestroyedMsg(id);
    Peer peer = it->second;
    clients_.erase(it);
    // The kicked player learns of it by its own id, then everyone else.
    SystemToClient(peer, message);
    if (peer.local) {
        peer.local->Kicked();
        std::erase(locals_, peer.local);
    }
    if (peer.connection) {
        auto c = connections_.find(peer.connection->Id());
        // The host does not close the connection itself: the client does so when it reads its own
        // id in the message (RemoteOnFrame). Until then its frames are ignored, and its close is
        // not announced a second time.
        if (c != connections_.end()) c->second.phase = Phase::Closing;
    }
    SystemToAll(message);
    HostPushInfo();
    return true;
}

// The server player is added: 8 is stored as 9. Lowering the number below the present count
// removes nobody, it only refuses newcomers.
bool CNetDPlaySession::HostChangeMax(uint32_t count) {
    maxStored_ = count + 1;
    HostPushInfo();
    return true;
}

// Holds for joins over the network; a client created on the host itself is checked against Full
// alone.
bool CNetDPlaySession::HostAllowJoin(bool allow) {
    joinDisabled_ = !allow;
    HostPushInfo();
    return true;
}

void CNetDPlaySession::HostRename(uint32_t id, const std::string& name) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    it->second.name = name;
    HostPushInfo();
}

// Takes only Info frames, each of which replaces the facts as a whole; one that does not parse
// leaves the old facts in place.
void CNetDPlaySession::JoinedOnFrame(ky::KyNetFrameBuffer&& frame) {
    ControlFrame f;
    if (!netdplay::ParseControlFrame(frame.data(), frame.size(), f) || f.type != FrameType::Info) return;
    SessionFacts facts;
    if (!netdplay::ParseFacts(f.body.data(), f.body.size(), facts)) return;
    // The host reports the port it listens on itself. CreateClient must go on using the one this
    // session was reached by.
    facts.sessionPort = facts_.sessionPort;
    facts_ = std::move(facts);
}

// ---------------------------------------------------------------------------------------------
// Player

CNetDPlayPlayer::CNetDPlayPlayer(std::shared_ptr<CNetDPlayCore> core, CNetDPlaySession* session, uint32_t id,
                                 std::string name, std::unique_ptr<IKyNetSystem> system,
                                 std::unique_ptr<IKyNetReception> reception)
    : core_(core), session_(session), id_(id), name_(std::move(name)), system_(std::move(system)),
      threadState_(std::make_shared<ThreadState>()) {
    threadState_->reception = std::move(reception);
    // Without a reception there is no thread, and the owner has to poll with Receive. The thread
    // gets the shared state and not the player, so it can outlast the player when it is detached.
    if (threadState_->reception) thread_ = std::thread(&CNetDPlayPlayer::ThreadMain, threadState_);
}

// Cuts the player off from callbacks, session and notices under the mutex, then ends its thread
// with the mutex free: an OnReceive still running may need that mutex in Receive, and joining
// while holding it would hang both.
CNetDPlayPlayer::~CNetDPlayPlayer() {
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (link_) {
            link_->player = nullptr;
            link_->attached = true; // late frames go nowhere
        }
        if (connection_) connection_->Close();
        if (session_) session_->PlayerGone(this);
        session_ = nullptr;
        core_->ForgetNotice(this);
        std::lock_guard<std::mutex> event(threadState_->mutex);
        threadState_->stop = true;
        threadState_->event.notify_all();
    }
    // The thread may be inside OnReceive: it ends before the player's state is freed.
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach(); // destroyed from its own OnReceive: it ends when that returns
        else
            thread_.join();
    }
}

// The flag is not a counter: three signals before the thread wakes give one OnReceive. A reception
// should therefore call Receive until it returns kNetReceiveNothing. A stop wins over a waiting
// signal, and OnReceive runs without the lock, so Signal does not block on it.
void CNetDPlayPlayer::ThreadMain(std::shared_ptr<ThreadState> state) {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->event.wait(lock, [&] { return state->signalled || state->stop; });
            if (state->stop) return;
            state->signalled = false;
        }
        state->reception->OnReceive();
    }
}

// The flag is set under the mutex, so a signal given while the thread is busy in OnReceive is seen
// at its next wait.
void CNetDPlayPlayer::Signal() {
    std::lock_guard<std::mutex> lock(threadState_->mutex);
    threadState_->signalled = true;
    threadState_->event.notify_all();
}

// Called with the core mutex held, so no new frame can overtake the queued ones. They are replayed
// first and a close comes last, which puts the session-lost message behind the system messages
// that arrived before it.
void CNetDPlayPlayer::AttachRemote(std::shared_ptr<Link> link, ky::KyNetConnectionPtr connection) {
    link_ = std::move(link);
    connection_ = std::move(connection);
    link_->player = this;
    link_->attached = true;
    std::deque<ky::KyNetFrameBuffer> pending;
    bool closed;
    {
        std::lock_guard<std::mutex> wait(link_->mutex);
        pending.swap(link_->pending);
        closed = link_->closed;
    }
    for (auto& frame : pending)
        RemoteOnFrame(std::move(frame));
    if (closed) Lost();
}

std::string CNetDPlayPlayer::GetName() {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    return name_;
}

IKyNetSession* CNetDPlayPlayer::GetSession() {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    return session_;
}

// System and game messages together, one for each Receive call still needed to empty both queues.
uint32_t CNetDPlayPlayer::GetMessageCount() {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    return uint32_t(game_.size() + systemQueue_.size());
}

// Needs the core mutex. The length is what the envelope claimed and is not compared with the bytes
// until Receive. The notice is deferred only inside a network read, where onFramesEnd or onClose
// is sure to flush it.
void CNetDPlayPlayer::PushGame(uint32_t sender, uint32_t length, ky::KyNetFrameBuffer&& bytes,
                               bool deferNotice) {
    game_.push_back(GameItem{sender, length, std::move(bytes)});
    if (deferNotice)
        core_->DeferNotice(this);
    else
        Signal();
}

void CNetDPlayPlayer::PushSystem(std::vector<uint8_t> message) {
    systemQueue_.push_back(std::move(message));
    Signal();
}

// Queues the message once, however many of the session's end and the connection's close report it.
// A kick sets lost_ as well, so a kicked player gets no session-lost message on top.
void CNetDPlayPlayer::Lost() {
    if (lost_) return;
    lost_ = true;
    PushSystem(NetMakeSessionLostMsg());
}

// The client's counterpart of HostOnFrame: the flag for an expected payload is in the link and is
// tested before parsing. The sender is set to the server player, the only one that sends game
// messages to clients.
void CNetDPlayPlayer::RemoteOnFrame(ky::KyNetFrameBuffer&& frame, bool deferNotice) {
    if (link_ && link_->expectPayload) {
        link_->expectPayload = false;
        PushGame(kDPlayServerId, link_->payloadLength, std::move(frame), deferNotice);
        return;
    }
    ControlFrame f;
    if (!netdplay::ParseControlFrame(frame.data(), frame.size(), f)) return;
    if (f.type == FrameType::GameMsg && link_) {
        link_->expectPayload = true;
        link_->payloadLength = f.c;
    } else if (f.type == FrameType::SysMsg) {
        // The message's type is in its first word and the player's id at offset 8, so 12 bytes are
        // needed before both can be read. This is worked out before the body is moved into the
        // queue below.
        const bool kicked = f.body.size() >= 12 && DPlayReadU32(f.body.data()) == kNetSysPlayerDestroyed &&
                            DPlayReadU32(f.body.data() + 8) == id_;
        PushSystem(std::move(f.body));
        if (kicked) {
            // Set before the close, so that the Lost call from onClose adds nothing.
            lost_ = true;
            if (connection_) connection_->Close();
        }
    }
}

// The size comes from NetCheckSend, where 0 means the message may not be sent. A player with a
// connection sends over it; one on the host goes through the session's Deliver, which needs the
// session to be there still.
bool CNetDPlayPlayer::Send(uint32_t destination, const uint8_t* buffer) {
    const uint32_t size = NetCheckSend(id_, destination, buffer);
    if (!size) return false;
    bool sent;
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (lost_) {
            core_->Log("DPlayPlayer", "Error sending message", netdplay::kNetErrClosed);
            return false;
        }
        if (connection_)
            sent = NetDPlaySendGame(connection_, id_, destination, buffer, size);
        else
            sent = session_ && session_->Deliver(this, destination, buffer, size);
        if (!sent) {
            core_->Log("DPlayPlayer", "Error sending message",
                       connection_ ? netdplay::kNetErrSend : netdplay::kNetErrInvalidPlayer);
            return false;
        }
        // Only messages that went out are counted, under their first word.
        if (traffic_) traffic_->Sent(destination, DPlayReadU32(buffer), size);
    }
    return true;
}

// Hands out one message per call, system messages before game messages whatever order they came
// in: a session-lost message is seen before game messages queued earlier. A message that fails its
// test is used up, and the next call goes on with the one after it.
int CNetDPlayPlayer::Receive(uint32_t& sender, uint8_t* buffer) {
    std::unique_lock<std::recursive_mutex> lock(core_->mutex);
    if (!systemQueue_.empty()) {
        std::vector<uint8_t> message = std::move(systemQueue_.front());
        systemQueue_.pop_front();
        // Dispatched with the mutex held; it is recursive, so the handler can call this player
        // again from the same thread.
        if (NetDispatchSystemMessage(system_.get(), message.data(), message.size())) return kNetReceiveSystem;
        core_->Log("DPlayPlayer", "Error dispatching system messages", 0);
        return kNetReceiveError;
    }
    if (game_.empty()) return kNetReceiveNothing;
    GameItem item = std::move(game_.front());
    game_.pop_front();
    // The item now belongs to this call alone, so it is tested and copied without holding up the
    // network thread.
    lock.unlock();
    // Three lengths have to agree: the envelope's, the frame's and the message's own word at
    // offset 4, for example 40, 40 and 40. At least 8 bytes are needed to read both leading words,
    // and buffer must have room for kNetMsgMaxSize bytes.
    if (!buffer || item.bytes.size() < 8 || item.length > kNetMsgMaxSize ||
        item.length != item.bytes.size() || DPlayReadU32(item.bytes.data() + 4) != item.length) {
        core_->Log("DPlayPlayer", "Error normal messages invalid size", 0);
        return kNetReceiveError;
    }
    const uint32_t firstWord = DPlayReadU32(item.bytes.data());
    if (firstWord != kNetMsgMarker) {
        core_->Log("DPlayPlayer", "Error normal messages invalid type", 0);
        return kNetReceiveError;
    }
    std::memcpy(buffer, item.bytes.data(), item.length);
    sender = item.sender;
    // traffic_ can be replaced by SetTraffic from another thread, so it is read under the mutex
    // again.
    lock.lock();
    if (traffic_) traffic_->Received(item.sender, firstWord, item.length);
    return kNetReceiveGame;
}

// Under the mutex, so the old handler is not destroyed while another thread is dispatching to it
// in Receive.
void CNetDPlayPlayer::SetSystem(std::unique_ptr<IKyNetSystem> system) {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    system_ = std::move(system);
}

void CNetDPlayPlayer::SetTraffic(std::unique_ptr<IKyNetTraffic> traffic) {
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    traffic_ = std::move(traffic);
}

// Null or empty is refused. A player with a connection sends the name, cut to kMaxNameLength
// bytes, and the host passes it on; one on the host changes the session's table directly. name_
// itself keeps the full text.
bool CNetDPlayPlayer::ChangeName(const char* name) {
    if (!name || !*name) return false;
    std::lock_guard<std::recursive_mutex> lock(core_->mutex);
    name_ = name;
    if (connection_) {
        if (lost_) {
            core_->Log("DPlayPlayerClient", "Error changing name", netdplay::kNetErrClosed);
            return false;
        }
        ControlFrame f = DPlayControl(FrameType::Rename);
        f.body.assign(name_.begin(), name_.begin() + long(std::min(name_.size(), netdplay::kMaxNameLength)));
        if (!connection_->Send(netdplay::MakeControlFrame(f))) {
            core_->Log("DPlayPlayerClient", "Error changing name", netdplay::kNetErrSend);
            return false;
        }
    } else if (session_) {
        session_->HostRename(id_, name_);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Server player

CNetDPlaySession* CNetDPlayPlayerServer::Session() {
    // The cast holds because a CNetDPlayPlayer is built with a CNetDPlaySession. Null once the
    // session has gone and detached the player.
    return static_cast<CNetDPlaySession*>(m_inner->GetSession());
}

// The mutex is held from looking up the session to the end of the kick, so the session cannot be
// destroyed in between. The server itself and the id for all players are refused without a log
// line.
bool CNetDPlayPlayerServer::DestroyRemotePlayer(uint32_t id) {
    if (id == kNetPlayerAll || id == kDPlayServerId) return false;
    std::lock_guard<std::recursive_mutex> lock(m_inner->Core()->mutex);
    CNetDPlaySession* session = Session();
    if (!session || !session->HostKick(id)) {
        m_inner->Core()->Log("DPlayPlayerServer", "Error destroying remote player",
                             netdplay::kNetErrInvalidPlayer);
        return false;
    }
    return true;
}

// The count leaves out the server player: 1 to 16 are taken, 0 and 17 give false before anything
// is touched.
bool CNetDPlayPlayerServer::ChangeMaxPlayers(uint32_t count) {
    if (count < 1 || count > kDPlayMaxClients) return false;
    std::lock_guard<std::recursive_mutex> lock(m_inner->Core()->mutex);
    CNetDPlaySession* session = Session();
    if (!session) {
        m_inner->Core()->Log("DPlayPlayerServer", "Error changing max player", netdplay::kNetErrNoSession);
        return false;
    }
    return session->HostChangeMax(count);
}

bool CNetDPlayPlayerServer::AllowJoin(bool allow) {
    std::lock_guard<std::recursive_mutex> lock(m_inner->Core()->mutex);
    CNetDPlaySession* session = Session();
    if (!session) {
        m_inner->Core()->Log("DPlayPlayerServer", "Error stop join", netdplay::kNetErrNoSession);
        return false;
    }
    return session->HostAllowJoin(allow);
}
