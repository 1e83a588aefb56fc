/*
 * Builds a lobby place and streams it in wire order, with the name ahead of the network id
 * although the members are declared the other way round.
 */
#include "Protocol/CPlayerListEntry.h"

#include "Protocol/ProtocolFields.h"

// The name is cut to one below the limit that Stream passes for it.
CPlayerListEntry::CPlayerListEntry(const LRaceCategory& race_, int32_t netId_, const char* name_, bool free_,
                                   bool entered_)
    : race(race_), netId(netId_), name(NetCutText(name_, kNetStringMax - 1)), free(free_), entered(entered_) {
}

bool CPlayerListEntry::Stream(CKyStream& stream) {
    return NetStreamEnum(stream, race) && NetStreamString(stream, name, kNetStringMax) &&
           NetStreamI32(stream, netId) && NetStreamBool(stream, free) && NetStreamBool(stream, entered);
}
