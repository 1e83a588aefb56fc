#pragma once
// The battle commands: start, the choice of the acting unit, each step's result and the end. Each
// carries the battle record whole, as its 1456-byte image.
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KySet.h"
#include "Protocol/CCommandMsg.h"

// Where a battle is fought, from the defender's cell; the client picks its battlefield by it.
enum EBattlefieldKind : int32_t {
    kBattlefieldCity = 0,
    kBattlefieldRuin = 1,
    kBattlefieldWaterAll = 2,
    kBattlefieldWater = 3,
    kBattlefieldHuman = 4,
    kBattlefieldElf = 5,
    kBattlefieldUndead = 6,
    kBattlefieldDwarf = 7,
    kBattlefieldOther = 8,
};

// The battlefield of a battle whose defender stands at `defenderCell`: a fortification there, a
// ruin there, water (both leaders able to move on plain, forest and water, or not), else the cell's
// terrain. A stack that is missing, or whose leader is, cannot move on water.
int32_t GetBattlefieldKind(const INorvastObjectMap* map, const CKyPoint& defenderCell,
                           const CNorvastID& attackerStack, const CNorvastID& defenderStack);
// The same, once the caller knows whether both leaders can move on plain, forest and water.
int32_t GetBattlefieldKindAt(const INorvastObjectMap* map, const CKyPoint& defenderCell,
                             bool bothLeadersMoveOnWater);

// The battle commands' CanIgnore: neither side's player is local and both sides' cells are fogged
// for the viewer.
bool BattleCommandCanIgnore(const CBattleState& battle, const INorvastObjectMap* map,
                            const KyVector<CNorvastID>& localPlayers, const CNorvastID* viewer);

class CCmdBattleStartMsg : public CCommandMsgTempl<8, kCommandOpens> {
public:
    KY_NET_MSG_NAME(CCmdBattleStartMsg, ".?AVCCmdBattleStartMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                   const CNorvastID* viewer) const override;
    CBattleState battle;
    int32_t battlefieldKind = 0;
};

class CCmdBattleChooseActionMsg : public CCommandMsgTempl<9, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdBattleChooseActionMsg, ".?AVCCmdBattleChooseActionMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                   const CNorvastID* viewer) const override;
    CBattleState battle;
    CNorvastID unit;
    // The allowed action kinds: 0 attack, 2 retreat, 3 wait, 4 defend, 6 item.
    KySet<int32_t> actions;
    CNorvastID attackTargetGroup;
    CNorvastID item1TargetGroup;
    CNorvastID item2TargetGroup;
    KySet<int32_t> attackTargets;
    KySet<int32_t> item1Targets;
    KySet<int32_t> item2Targets;
};

class CCmdBattleResultMsg : public CCommandMsgTempl<10, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdBattleResultMsg, ".?AVCCmdBattleResultMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                   const CNorvastID* viewer) const override;
    CBattleState battle;
    CBatActionResult result;
    LAttackClass attackClass;
};

class CCmdBattleEndMsg : public CCommandMsgTempl<11, kCommandCloses> {
public:
    KY_NET_MSG_NAME(CCmdBattleEndMsg, ".?AVCCmdBattleEndMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                   const CNorvastID* viewer) const override;
    CBattleState battle;
    CNorvastID winnerGroup;
};
