/*
 * Builds system messages as little-endian bytes and turns received ones into IKyNetSystem calls.
 * The builders start from zeroed vectors and write just the words that carry a value; both player
 * messages keep the id at offset 8, where the dispatch reads it. NetCheckSend keeps no state and
 * vets an outgoing game frame together with its destination.
 */
#include "Network2/NetSystemMessages.h"

#include "Network2/CNetMsg.h"

namespace {

void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    // Low byte first whatever the machine's own order: 0x100 is stored as 00 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

} // namespace

std::vector<uint8_t> NetMakePlayerCreatedMsg(uint32_t id, uint32_t currentPlayers) {
    std::vector<uint8_t> bytes(kNetSysPlayerCreatedSize, 0);
    PutWord(bytes, 0, kNetSysPlayerCreated);
    PutWord(bytes, 4, 1);
    PutWord(bytes, 8, id);
    PutWord(bytes, 12, currentPlayers);
    PutWord(bytes, 24, 16); // the name record's size; its flags and name words stay 0
    return bytes;
}

std::vector<uint8_t> NetMakePlayerDestroyedMsg(uint32_t id) {
    std::vector<uint8_t> bytes(kNetSysPlayerDestroyedSize, 0);
    PutWord(bytes, 0, kNetSysPlayerDestroyed);
    PutWord(bytes, 4, 1);
    PutWord(bytes, 8, id);
    PutWord(bytes, kNetSysPlayerDestroyedSize - 4, id == kNetPlayerServer ? kNetSysServerPlayerFlag : 0);
    return bytes;
}

std::vector<uint8_t> NetMakeSessionLostMsg() {
    std::vector<uint8_t> bytes(4, 0);
    PutWord(bytes, 0, kNetSysSessionLost);
    return bytes;
}

bool NetDispatchSystemMessage(IKyNetSystem* system, const uint8_t* bytes, size_t length) {
    if (!bytes || length < 4) return false;
    const uint32_t type = NetMsgReadU32(bytes);
    // Lengths are checked before the null test below, so a short message is refused even when no
    // one listens.
    if (type == kNetSysPlayerCreated && length < kNetSysPlayerCreatedSize) return false;
    if (type == kNetSysPlayerDestroyed && length < kNetSysPlayerDestroyedSize) return false;
    if (!system) return true;
    if (type == kNetSysPlayerCreated)
        system->PlayerCreated(NetMsgReadU32(bytes + 8));
    else if (type == kNetSysPlayerDestroyed)
        system->PlayerDestroyed(NetMsgReadU32(bytes + 8));
    else if (type == kNetSysSessionLost)
        system->PlayerDestroyed(kNetPlayerServer);
    return true;
}

uint32_t NetCheckSend(uint32_t ownId, uint32_t destination, const uint8_t* buffer) {
    // The buffer must have 8 readable bytes: the marker and the size are read before any length is
    // known.
    if (!buffer || NetMsgReadU32(buffer) != kNetMsgMarker) return 0;
    const uint32_t size = NetMsgReadU32(buffer + 4);
    if (size < kNetMsgHeaderSize || size > kNetMsgMaxSize) return 0;
    // With own id 5, destination 1 passes while 0 and 7 are refused; with own id 1, 0 and 7 pass
    // and 1 is refused.
    if (ownId != kNetPlayerServer) return destination == kNetPlayerServer ? size : 0;
    return destination == kNetPlayerServer ? 0 : size;
}
