/*
 * Offers one TCP/IP connection record and makes a network service from it. CreateService goes by
 * the record's valid flag and provider id, so a record taken from EnumConnections can be passed on
 * unchanged. The lobby functions report that there is no launch, and KyNetGetHostPorts reads the
 * ports back from a hosted session.
 */
#include "Network2/KyNetFactory.h"
#include "Network2/impl/CNetDPlay.h"

namespace {

// The provider id of the TCP/IP connection, the one connection this transport offers.
constexpr KyNetGuid kDPlayTcpIpProvider = {
    {0xE0, 0x5E, 0xE9, 0x36, 0x77, 0x85, 0xCF, 0x11, 0x96, 0x0C, 0x00, 0x80, 0xC7, 0x53, 0x4E, 0x82}};

} // namespace

// The unnamed flag changes nothing, since TCP/IP is the one connection listed either way.
bool CKyNetFactoryDPlay::EnumConnections(std::vector<DPConnectionInfo>& connections, bool) {
    connections.clear();
    DPConnectionInfo tcp;
    tcp.valid = true;
    tcp.provider = kDPlayTcpIpProvider;
    tcp.name = "TCP/IP";
    // The data repeats the 16 provider bytes; CreateService compares the provider and does not
    // read the data.
    tcp.data.assign(tcp.provider.bytes, tcp.provider.bytes + 16);
    connections.push_back(std::move(tcp));
    return true;
}

bool CKyNetFactoryDPlay::CreateService(std::unique_ptr<IKyNetService>& service,
                                       const DPConnectionInfo& connection, CLogFile* log,
                                       const KyNetTransportSettings& settings) {
    // Reset first, so a refused record leaves null and not the caller's earlier service, which is
    // destroyed here.
    service.reset();
    if (!connection.valid || !(connection.provider == kDPlayTcpIpProvider)) return false;
    service = std::make_unique<CNetDPlayService>(log, settings, connection.provider);
    return true;
}

bool CKyNetFactoryDPlay::GetLobbySession(std::unique_ptr<DPLobbySession>& session) {
    // No outside lobby program launches games on this platform.
    session.reset();
    return true;
}

bool CKyNetFactoryDPlay::CreateLobbyService(std::unique_ptr<IKyNetService>& service,
                                            std::unique_ptr<IKyNetSession>& session, CLogFile*,
                                            DPLobbySession*) {
    service.reset();
    session.reset();
    return false;
}

bool KyNetGetHostPorts(IKyNetSession* session, uint16_t& sessionPort, uint16_t& listingPort) {
    // The cast gives null for a null session or one of another class; both return false with the
    // ports untouched.
    auto* hosted = dynamic_cast<CNetDPlaySession*>(session);
    if (!hosted || !hosted->IsHost()) return false;
    sessionPort = hosted->SessionPort();
    listingPort = hosted->ListingPort();
    return sessionPort != 0;
}
