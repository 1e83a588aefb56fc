#pragma once
// The server's actions as the computer players use them. The server's own action door implements
// it over its logic, so the computer players act exactly as the players' requests do, and this
// library needs nothing of the server.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"

#include <cstdint>

// One record of the experience bonus: the unit of a stack or a fortification's garrison and the
// experience it gets.
struct AiXpRecord {
    CNorvastID holder;
    CNorvastID unit;
    int32_t amount = 0;
};

class IAiServerActions {
public:
    virtual ~IAiServerActions() = default;
    // "EndTurn" for the player.
    virtual bool EndTurn(const CNorvastID& player) = 0;
    // "AiCheatResource": the player's treasury becomes `bank`.
    virtual bool AiCheatResource(const CNorvastID& player, const CCurrency& bank) = 0;
    // "AiCheatUnitXP".
    virtual bool AiCheatUnitXP(const KyVector<AiXpRecord>& records) = 0;
    // "AcceptTrade": `player` answers the proposer's offer of `offered` (held by `holder`) for `gold`.
    virtual bool AcceptTrade(const CNorvastID& player, const CNorvastID& proposer, const CNorvastID& offered,
                             const CNorvastID& holder, int32_t gold, bool accept) = 0;
    // "AcceptAlliance": `player` answers the proposer.
    virtual bool AcceptAlliance(const CNorvastID& player, const CNorvastID& proposer, bool accept) = 0;
    // "Chat": one line from `player` to `to`.
    virtual bool Chat(const CNorvastID& player, const CNorvastID& to, const char* text) = 0;
};
