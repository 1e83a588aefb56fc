#pragma once
// One seat of the server's player table: the scenario player, who sits on it, and what the lobby
// chose for it.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "Network2/CNetMsg.h"

#include <cstdint>
#include <memory>
#include <string>

class CImportLeaderStore;

struct ServerPlayerEntry {
    static constexpr size_t kNameChars = 64;

    // The network player sitting here; the server's own id when nobody (the computer plays it).
    uint32_t netId = kNetPlayerServer;
    CNorvastID player;
    // The human has taken his seat in the running game.
    bool inGame = false;
    int32_t face = 0;
    LRaceCategory race;
    LLordCategory lord = LLordCategory::L_WARRIOR;
    std::string name;
    // A leader brought in from an earlier game, waiting to be placed when the player enters.
    std::shared_ptr<CImportLeaderStore> importedLeader;
    bool leaderImported = false;
    // The host client's batch of queued commands.
    bool queueActive = false;
    bool queueBeginTurn = false;
    bool queueClientReady = false;
    bool queueEndPending = false;

    bool IsFree() const { return netId == kNetPlayerServer; }
    bool HasHumanInGame() const { return !IsFree() && inGame; }
    // Keeps the first 64 characters.
    void SetName(const char* text) {
        name = text ? text : "";
        if (name.size() > kNameChars) name.resize(kNameChars);
    }
};
