#pragma once
// The requests a player's client sends to the server during a game, one class per kind of action.
// They carry no acting player: the server takes it from the transport. Fields are plain members,
// streamed in the order declared; ids default to the invalid id, strings to empty, the rest to 0.
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"
#include "Network2/CNetMsg.h"
#include "ScenLib/CRoutePoint.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr CNorvastID kRequestNoId = CNorvastID::MakeInvalid();

// A request of no fields beyond the header.
#define KY_EMPTY_REQUEST_MSG(Class)                                                                          \
    class Class : public CNetMsg {                                                                           \
    public:                                                                                                  \
        KY_NET_MSG_NAME(Class, ".?AV" #Class "@@")                                                           \
    };

KY_EMPTY_REQUEST_MSG(CReqEndTurnMsg)
KY_EMPTY_REQUEST_MSG(CStartQueueCommandsMsg)
KY_EMPTY_REQUEST_MSG(CUnpauseAIMsg)
KY_EMPTY_REQUEST_MSG(CDoneExportLeaderMsg)
#undef KY_EMPTY_REQUEST_MSG

// A request of one id field.
#define KY_ID_REQUEST_MSG(Class, field)                                                                      \
    class Class : public CNetMsg {                                                                           \
    public:                                                                                                  \
        KY_NET_MSG_NAME(Class, ".?AV" #Class "@@")                                                           \
        bool Stream(CKyStream& stream) override;                                                             \
        CNorvastID field = kRequestNoId;                                                                     \
    };

KY_ID_REQUEST_MSG(CNobleActionCancelMsg, stack)
KY_ID_REQUEST_MSG(CSpellResearchMsg, spell)
KY_ID_REQUEST_MSG(CCityGrowMsg, village)
KY_ID_REQUEST_MSG(CCityBuildMsg, buildingType)
KY_ID_REQUEST_MSG(CProposeAllianceMsg, player)
KY_ID_REQUEST_MSG(CBreakAllianceMsg, player)
KY_ID_REQUEST_MSG(CStackDismissLeaderMsg, stack)
KY_ID_REQUEST_MSG(CCloseBagMsg, bag)
KY_ID_REQUEST_MSG(CRequestPaperdollMsg, stack)
#undef KY_ID_REQUEST_MSG

// Moves a stack along a route. The two values after the start cell are the move task's, passed on
// to the movement unread here.
class CStackMoveMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackMoveMsg, ".?AVCStackMoveMsg@@")
    CStackMoveMsg() = default;
    // The client's order of the values; the wire order differs.
    CStackMoveMsg(const CNorvastID& stackId, const KyVector<CRoutePoint>& points, const CKyPoint& startCell,
                  int32_t value1, int32_t value2)
        : stack(stackId), start(startCell), moveValue1(value1), moveValue2(value2), route(points) {}
    // Reading replaces the route; a count the bytes left cannot hold refuses the message.
    bool Stream(CKyStream& stream) override;
    CNorvastID stack = kRequestNoId;
    CKyPoint start;
    int32_t moveValue1 = 0;
    int32_t moveValue2 = 0;
    KyVector<CRoutePoint> route;
};

// One battle action. The record it carries is the sender's view only: the server checks the action
// against the record it keeps.
class CStackBattleActionMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackBattleActionMsg, ".?AVCStackBattleActionMsg@@")
    bool Stream(CKyStream& stream) override;
    CBattleState battle;
    // 0 attack, 2 retreat, 3 wait, 4 defend, 5 and 7 as the battle screen sends them, 6 item; any
    // value reads.
    int32_t kind = 0;
    CNorvastID target = kRequestNoId;
    // The acting unit, or for an item action the battle item used.
    CNorvastID attackOwner = kRequestNoId;
};

class CSiteBuyItemMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CSiteBuyItemMsg, ".?AVCSiteBuyItemMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID site = kRequestNoId;
    CNorvastID stack = kRequestNoId;
    CNorvastID itemType = kRequestNoId;
    // -1 keeps the item in the inventory.
    int32_t slot = 0;
};

class CSiteSellItemMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CSiteSellItemMsg, ".?AVCSiteSellItemMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID site = kRequestNoId;
    CNorvastID stack = kRequestNoId;
    CNorvastID item = kRequestNoId;
    // The client always sends -1.
    int32_t unused = 0;
};

class CSiteBuySpellMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CSiteBuySpellMsg, ".?AVCSiteBuySpellMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID site = kRequestNoId;
    CNorvastID spell = kRequestNoId;
};

class CSiteBuyUnitMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CSiteBuyUnitMsg, ".?AVCSiteBuyUnitMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID site = kRequestNoId;
    CNorvastID stack = kRequestNoId;
    CNorvastID unitType = kRequestNoId;
    // The client always sends -1.
    int32_t unused = 0;
    int32_t position = 0;
};

class CSiteTrainUnitMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CSiteTrainUnitMsg, ".?AVCSiteTrainUnitMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID site = kRequestNoId;
    CNorvastID unit = kRequestNoId;
};

class CNobleActionMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CNobleActionMsg, ".?AVCNobleActionMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID stack = kRequestNoId;
    CNorvastID target = kRequestNoId;
    // The item or spell to take; empty when the action has none.
    CNorvastID object = kRequestNoId;
    // The noble action's category value.
    int32_t action = -1;
};

class CSpellCastMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CSpellCastMsg, ".?AVCSpellCastMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID spell = kRequestNoId;
    CKyPoint cell;
};

class CCastWandScrollMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CCastWandScrollMsg, ".?AVCCastWandScrollMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID stack = kRequestNoId;
    CNorvastID holder = kRequestNoId;
    CNorvastID item = kRequestNoId;
    CKyPoint cell;
};

class CGiveResourceMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CGiveResourceMsg, ".?AVCGiveResourceMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID player = kRequestNoId;
    int32_t gold = 0;
};

class CProposeTradeMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CProposeTradeMsg, ".?AVCProposeTradeMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID player = kRequestNoId;
    // An item, or a spell.
    CNorvastID object = kRequestNoId;
    CNorvastID holder = kRequestNoId;
    int32_t price = 0;
};

// The answer to a trade proposal: its fields as the proposal carried them, the player being the
// proposer.
class CAcceptTradeMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CAcceptTradeMsg, ".?AVCAcceptTradeMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID player = kRequestNoId;
    CNorvastID object = kRequestNoId;
    CNorvastID holder = kRequestNoId;
    int32_t price = 0;
    bool accept = false;
};

class CAcceptAllianceMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CAcceptAllianceMsg, ".?AVCAcceptAllianceMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID player = kRequestNoId;
    bool accept = false;
};

class CStackSwapUnitMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackSwapUnitMsg, ".?AVCStackSwapUnitMsg@@")
    CStackSwapUnitMsg() = default;
    // The client's order of the values; the wire sends both owners first.
    CStackSwapUnitMsg(int32_t firstPos, const CNorvastID& firstOwnerId, int32_t secondPos,
                      const CNorvastID& secondOwnerId)
        : firstOwner(firstOwnerId), secondOwner(secondOwnerId), firstPosition(firstPos),
          secondPosition(secondPos) {}
    bool Stream(CKyStream& stream) override;
    CNorvastID firstOwner = kRequestNoId;
    CNorvastID secondOwner = kRequestNoId;
    int32_t firstPosition = 0;
    int32_t secondPosition = 0;
};

class CStackEnrollLeaderMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackEnrollLeaderMsg, ".?AVCStackEnrollLeaderMsg@@")
    CStackEnrollLeaderMsg() = default;
    // The client's order of the values; the wire sends the name last.
    CStackEnrollLeaderMsg(const CNorvastID& unitTypeId, const std::string& leaderName,
                          const CNorvastID& fortificationId)
        : unitType(unitTypeId), fortification(fortificationId), name(leaderName) {}
    bool Stream(CKyStream& stream) override;
    CNorvastID unitType = kRequestNoId;
    CNorvastID fortification = kRequestNoId;
    std::string name;
};

class CStackChangeLeaderNameMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackChangeLeaderNameMsg, ".?AVCStackChangeLeaderNameMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID stack = kRequestNoId;
    std::string name;
};

class CStackEnrollUnitMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackEnrollUnitMsg, ".?AVCStackEnrollUnitMsg@@")
    CStackEnrollUnitMsg() = default;
    // The client's order of the values; the wire sends the name last.
    CStackEnrollUnitMsg(const CNorvastID& unitTypeId, const std::string& unitName,
                        const CNorvastID& groupOwnerId, int32_t battlePosition)
        : unitType(unitTypeId), groupOwner(groupOwnerId), position(battlePosition), name(unitName) {}
    bool Stream(CKyStream& stream) override;
    CNorvastID unitType = kRequestNoId;
    CNorvastID groupOwner = kRequestNoId;
    int32_t position = 0;
    std::string name;
};

class CStackDismissUnitMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackDismissUnitMsg, ".?AVCStackDismissUnitMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID unit = kRequestNoId;
    CNorvastID groupOwner = kRequestNoId;
};

class CForceDynLevelUnitMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CForceDynLevelUnitMsg, ".?AVCForceDynLevelUnitMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID unit = kRequestNoId;
    // Filled by the client; the server does not read it.
    CNorvastID unread = kRequestNoId;
};

class CStackExchangeItemMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackExchangeItemMsg, ".?AVCStackExchangeItemMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID source = kRequestNoId;
    CNorvastID destination = kRequestNoId;
    CNorvastID item = kRequestNoId;
};

class CStackEquipItemMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackEquipItemMsg, ".?AVCStackEquipItemMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID source = kRequestNoId;
    CNorvastID stack = kRequestNoId;
    CNorvastID item = kRequestNoId;
    int32_t slot = 0;
    // False only stores the item.
    bool equip = false;
};

// One leader upgrade: the stack and the leader-upgrade modifier chosen for its leader.
struct CLeaderUpgradeChoice {
    CNorvastID stack = kRequestNoId;
    CNorvastID modifier = kRequestNoId;
    friend bool operator==(const CLeaderUpgradeChoice& a, const CLeaderUpgradeChoice& b) {
        return a.stack == b.stack && a.modifier == b.modifier;
    }
};

class CStackUpgLeadersMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackUpgLeadersMsg, ".?AVCStackUpgLeadersMsg@@")
    // Reading replaces the list; a count the bytes left cannot hold refuses the message.
    bool Stream(CKyStream& stream) override;
    KyVector<CLeaderUpgradeChoice> upgrades;
};

class CStackUsePotionMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackUsePotionMsg, ".?AVCStackUsePotionMsg@@")
    bool Stream(CKyStream& stream) override;
    // Filled by the client; the server does not read it.
    CNorvastID unread = kRequestNoId;
    CNorvastID unit = kRequestNoId;
    CNorvastID holder = kRequestNoId;
    CNorvastID potion = kRequestNoId;
};

class CStackHealUnitMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackHealUnitMsg, ".?AVCStackHealUnitMsg@@")
    bool Stream(CKyStream& stream) override;
    // Filled by the client; the server does not read it.
    CNorvastID unread = kRequestNoId;
    CNorvastID unit = kRequestNoId;
};

class CStackReviveUnitMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CStackReviveUnitMsg, ".?AVCStackReviveUnitMsg@@")
    bool Stream(CKyStream& stream) override;
    // Filled by the client; the server does not read it.
    CNorvastID unread = kRequestNoId;
    CNorvastID unit = kRequestNoId;
};

class CDropBagMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CDropBagMsg, ".?AVCDropBagMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID stack = kRequestNoId;
    // The cell, next to the stack, of the bag to drop items into.
    CKyPoint cell;
};

class CDropRodMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CDropRodMsg, ".?AVCDropRodMsg@@")
    bool Stream(CKyStream& stream) override;
    CNorvastID stack = kRequestNoId;
    CKyPoint cell;
};

// The leader and objects that go on into the next scenario. A leading byte of 0 (never written)
// reads as no leader; the object set is still read.
class CNextScenarioMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CNextScenarioMsg, ".?AVCNextScenarioMsg@@")
    bool Stream(CKyStream& stream) override;
    // Empty when no leader goes on.
    CNorvastID leader = kRequestNoId;
    KySet<CNorvastID> objects;
};

class CSaveGameMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CSaveGameMsg, ".?AVCSaveGameMsg@@")
    bool Stream(CKyStream& stream) override;
    std::string saveName;
    // Empty for a save outside a campaign.
    std::string campaignPath;
    // Passed on to the campaign save.
    int32_t campaignValue = 0;
    // Returned in the answer.
    uint8_t flag = 0;
};

// A list of request classes.
template <class... Requests>
struct PlayerRequestList {
    static constexpr size_t kCount = sizeof...(Requests);
};

// Every request a player's client sends during a game, in the order of the protocol's table. A class
// on the list gets its row in the table (ProtocolMessages.cpp), and needs its check (CheckRequestOf,
// PlayerRequestCheck.cpp) and its sample (TestSupport/KyProtocolSamples) to compile; its place on
// the list is its slot for the server's handler (CPlayerRequestHandlers).
using PlayerRequestClasses = PlayerRequestList<
    CReqEndTurnMsg, CStackMoveMsg, CStackBattleActionMsg, CSiteBuyItemMsg, CSiteSellItemMsg, CSiteBuySpellMsg,
    CSiteBuyUnitMsg, CSiteTrainUnitMsg, CNobleActionMsg, CNobleActionCancelMsg, CSpellCastMsg,
    CCastWandScrollMsg, CSpellResearchMsg, CCityGrowMsg, CCityBuildMsg, CGiveResourceMsg, CProposeTradeMsg,
    CAcceptTradeMsg, CProposeAllianceMsg, CAcceptAllianceMsg, CBreakAllianceMsg, CStackSwapUnitMsg,
    CStackEnrollLeaderMsg, CStackChangeLeaderNameMsg, CStackDismissLeaderMsg, CStackEnrollUnitMsg,
    CStackDismissUnitMsg, CForceDynLevelUnitMsg, CStackExchangeItemMsg, CStackEquipItemMsg,
    CStackUpgLeadersMsg, CStackUsePotionMsg, CStackHealUnitMsg, CStackReviveUnitMsg, CDropBagMsg,
    CCloseBagMsg, CDropRodMsg, CRequestPaperdollMsg, CNextScenarioMsg, CStartQueueCommandsMsg, CUnpauseAIMsg,
    CDoneExportLeaderMsg, CSaveGameMsg>;
