#pragma once
// The messages that set a game up and hold its players together: connection and the player list,
// the front-end menus' questions and the server's answers, the start options, the imported leader,
// and the start of a scenario. Their fields are plain members, streamed in the order declared.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "Network2/CNetMsg.h"
#include "Protocol/CPlayerListEntry.h"

#include <cstdint>
#include <string>

// A message of no fields beyond the header.
#define KY_EMPTY_NET_MSG(Class)                                                                              \
    class Class : public CNetMsg {                                                                           \
    public:                                                                                                  \
        KY_NET_MSG_NAME(Class, ".?AV" #Class "@@")                                                           \
    };

KY_EMPTY_NET_MSG(CMenusReqVersionMsg)
KY_EMPTY_NET_MSG(CMenusReqInfoMsg)
KY_EMPTY_NET_MSG(CMenusReqStartInfoMsg)
KY_EMPTY_NET_MSG(CMenusReqStartGameMsg)
KY_EMPTY_NET_MSG(CMenusReqImportLeaderMsg)
// No sender in the game program; clients still know it.
KY_EMPTY_NET_MSG(CLoadScenarioFailureMsg)
KY_EMPTY_NET_MSG(CEndQueueCommandsMsg)
#undef KY_EMPTY_NET_MSG

// A message of one int32 field.
#define KY_INT_NET_MSG(Class, field, initial)                                                                \
    class Class : public CNetMsg {                                                                           \
    public:                                                                                                  \
        KY_NET_MSG_NAME(Class, ".?AV" #Class "@@")                                                           \
        Class() = default;                                                                                   \
        explicit Class(int32_t value) : field(value) {}                                                      \
        bool Stream(CKyStream& stream) override;                                                             \
        int32_t field = initial;                                                                             \
    };

// The network id of a player that connected.
KY_INT_NET_MSG(CConnectMsg, netId, 0)
// The network id of the player to remove; from the host only.
KY_INT_NET_MSG(CReqKickOutPlayerMsg, netId, 0)
// The version value of the server's settings.
KY_INT_NET_MSG(CGameVersionMsg, version, 0)
// The session's new maximum number of players; from the host only.
KY_INT_NET_MSG(CMenusMaxPlayerMsg, maxPlayers, 0)
#undef KY_INT_NET_MSG

// A player entered the game: its scenario player, name and lord.
class CJoinGameMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CJoinGameMsg, ".?AVCJoinGameMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID player;
    std::string name;
    LLordCategory lord;
};

// A player left the game.
class CDisconnectMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CDisconnectMsg, ".?AVCDisconnectMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID player;
    std::string name;
};

// Every player place but the neutral race's: int32 n, then n entries.
class CPlayerListMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CPlayerListMsg, ".?AVCPlayerListMsg@@")
    CPlayerListMsg() { entries.reserve(13); }
    // Reading appends the entries in order; a count the bytes left cannot hold refuses the message.
    bool Stream(CKyStream& stream) override;
    KyVector<CPlayerListEntry> entries;
};

// The scenario and the session, answering CMenusReqInfoMsg.
class CMenusAnsInfoMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CMenusAnsInfoMsg, ".?AVCMenusAnsInfoMsg@@")
    bool Stream(CKyStream& stream) override;
    // The races of the places no client holds, in place order, the neutral race left out.
    KyVector<LRaceCategory> freeRaces;
    std::string scenarioName;
    std::string scenarioDesc;
    int32_t suggestedLevel = 0;
    LDifficultyLevel difficulty;
    int32_t startGold = 0;
    int32_t startMana = 0;
    int32_t currentTurn = 0;
    int32_t maxPlayers = 0;
    bool hostEntered = false;
};

// The portrait, race and lord chosen for the asking player.
class CMenusAnsStartInfoMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CMenusAnsStartInfoMsg, ".?AVCMenusAnsStartInfoMsg@@")
    bool Stream(CKyStream& stream) override;
    int32_t face = 0;
    LRaceCategory race;
    LLordCategory lord;
};

// The game's difficulty; from the host only.
class CMenusDiffLevelMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CMenusDiffLevelMsg, ".?AVCMenusDiffLevelMsg@@")
    bool Stream(CKyStream& stream) override;
    LDifficultyLevel difficulty;
};

// The race a player asks for; the unresolved race (-1) by default.
class CMenusReqRaceMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CMenusReqRaceMsg, ".?AVCMenusReqRaceMsg@@")
    bool Stream(CKyStream& stream) override;
    LRaceCategory race;
};

// Whether the asked race was given, the race asked for, and the races still free.
class CMenusAnsRaceMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CMenusAnsRaceMsg, ".?AVCMenusAnsRaceMsg@@")
    bool Stream(CKyStream& stream) override;
    bool given = false;
    LRaceCategory race;
    KyVector<LRaceCategory> freeRaces;
};

// The lord, portrait and name a player chose.
class CMenusReqLordMsg : public CNetMsg {
public:
    static constexpr size_t kNameChars = 64;
    KY_NET_MSG_NAME(CMenusReqLordMsg, ".?AVCMenusReqLordMsg@@")
    CMenusReqLordMsg() = default;
    // The name is kept to 64 characters.
    CMenusReqLordMsg(const LLordCategory& lord, int32_t face, const char* name);
    bool Stream(CKyStream& stream) override;
    LLordCategory lord;
    int32_t face = 0;
    std::string name;
};

// The starting gold and mana; from the host only.
class CMenusStartCashMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CMenusStartCashMsg, ".?AVCMenusStartCashMsg@@")
    bool Stream(CKyStream& stream) override;
    int32_t gold = 0;
    int32_t mana = 0;
};

// Whether the player may import a leader.
class CMenusAnsImportLeaderMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CMenusAnsImportLeaderMsg, ".?AVCMenusAnsImportLeaderMsg@@")
    bool Stream(CKyStream& stream) override;
    bool allowed = false;
};

// One item the imported leader carries.
struct CImportedLeaderItem {
    int32_t slot = 0;
    CNorvastID itemType;
    // 0 for an item other than a talisman.
    int32_t charges = 0;
    static constexpr int32_t kWireSize = 12;
    bool Stream(CKyStream& stream);
};

// The leader a player carries over from the previous scenario of a campaign. Without one the
// message is the header and a zero byte.
class CImportLeaderMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CImportLeaderMsg, ".?AVCImportLeaderMsg@@")
    // Byte present, then, when present, the leader's fields in the order declared. The name reads
    // with a limit of 1,024 bytes; an item count the bytes left cannot hold refuses the message.
    bool Stream(CKyStream& stream) override;
    bool present = false;
    std::string name;
    LRaceCategory race;
    CNorvastID baseType;
    int32_t level = 0;
    int32_t experience = 0;
    // What the server uses to make room for the leader in the capital.
    int32_t room = 0;
    KyVector<CNorvastID> upgrades;
    KyVector<CImportedLeaderItem> items;
    int32_t battleCount = 0;
    int32_t upgradeCount = 0;
};

// The scenario starts for the entering player; `atTurnZero` when it is at turn 0.
class CStartScenarioMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStartScenarioMsg, ".?AVCStartScenarioMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID scenario;
    CNorvastID player;
    bool atTurnZero = false;
};

// The first message an entering player receives.
class CNewScenarioMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CNewScenarioMsg, ".?AVCNewScenarioMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID scenario;
};

// True for the lobby changes only the host may make: difficulty, starting cash, maximum players and
// kick-out. Takes a wire name; null is false.
bool IsHostOnlyLobbyMsg(const char* wireName);
// Whether the server acts on `message` from that sender: host-only messages from the host alone.
bool AcceptLobbyMsg(const CNetMsg& message, bool senderIsHost);
