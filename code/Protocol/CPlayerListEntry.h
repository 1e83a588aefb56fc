#pragma once
// One player place of the lobby's list: its race, the network id of the client holding it, its
// name, and whether no client holds it and whether its player has entered the game.
#include "GlobalData/LEnumerations.h"
#include "Network2/CNetMsg.h"

#include <cstdint>
#include <string>

class CPlayerListEntry {
public:
    // The network id of a place no client holds.
    static constexpr int32_t kNoClient = 1;
    // A place with no client and no name.
    CPlayerListEntry() = default;
    CPlayerListEntry(const LRaceCategory& race, int32_t netId, const char* name, bool free, bool entered);

    // int32 race value; string name; int32 network id; byte free; byte entered.
    bool Stream(CKyStream& stream);
    // The fewest bytes an entry takes on the wire.
    static constexpr int32_t kMinWireSize = 4 + 5 + 4 + 1 + 1;

    LRaceCategory race;
    int32_t netId = kNoClient;
    std::string name;
    bool free = true;
    bool entered = false;
};
