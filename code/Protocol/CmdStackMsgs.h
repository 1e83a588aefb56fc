#pragma once
// The commands about stacks: moves, visits, destruction and appearance, owner and order changes, the
// creation of a stack, and the noble actions of a stack. Their fields are plain members, streamed in
// the order declared after the common part.
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "Protocol/CCommandMsg.h"

// A stack moved along a path, entered a fortification or left one.
class CCmdMoveStackMsg : public CCommandMsgTempl<2, kCommandPlain> {
public:
    enum EMoveKind : int32_t { kMoveOnMap = 0, kMoveEnterCity = 1, kMoveFromCity = 2 };
    KY_NET_MSG_NAME(CCmdMoveStackMsg, ".?AVCCmdMoveStackMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    int32_t moveKind = 0;
    CNorvastID stack;
    CNorvastID owner;
    CNorvastID cityEntered;
    // Carried as the moving effect sets it; its use belongs to the client.
    uint8_t moveFlag = 0;
    KyVector<CKyPoint> path;
};

class CCmdStackVisitMsg : public CCommandMsgTempl<3, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdStackVisitMsg, ".?AVCCmdStackVisitMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CNorvastID stack;
    CNorvastID site;
};

class CCmdStackDestroyedMsg : public CCommandMsgTempl<4, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdStackDestroyedMsg, ".?AVCCmdStackDestroyedMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                   const CNorvastID* viewer) const override;
    CNorvastID stack;
    // The stack's own cell, or the entrance of the fortification it stood in.
    CKyPoint cell;
    bool victorNotNeutral = false;
    // False when a scenario event removed the stack.
    bool destroyed = false;
};

class CCmdStackAppearMsg : public CCommandMsgTempl<5, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdStackAppearMsg, ".?AVCCmdStackAppearMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                   const CNorvastID* viewer) const override;
    CNorvastID stack;
};

// Sent in place of CCmdStackDestroyedMsg when the destroyed stack's leader was an illusion: the
// destroyed stack first, the victor second.
class CCmdStackIllusionMsg : public CCommandMsgTempl<6, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdStackIllusionMsg, ".?AVCCmdStackIllusionMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                   const CNorvastID* viewer) const override;
    CNorvastID stack;
    CNorvastID victor;
};

class CCmdStackActionMsg : public CCommandMsgTempl<7, kCommandPlain> {
public:
    enum EAction : int32_t { kActionPaperdoll = 0, kActionGained = 1, kActionLost = 2 };
    KY_NET_MSG_NAME(CCmdStackActionMsg, ".?AVCCmdStackActionMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CNorvastID stack;
    int32_t action = 0;
};

class CCmdCreateStackMsg : public CCommandMsgTempl<40, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdCreateStackMsg, ".?AVCCmdCreateStackMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                   const CNorvastID* viewer) const override;
    // The base type of the leader's unit type.
    CNorvastID leaderType;
    int32_t facing = 0;
    CKyPoint cell;
    bool noAnimation = false;
    LRaceCategory ownerRace;
    CNorvastID stack;
    CNorvastID owner;
};

class CCmdChangeOwnerMsg : public CCommandMsgTempl<41, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdChangeOwnerMsg, ".?AVCCmdChangeOwnerMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                   const CNorvastID* viewer) const override;
    CNorvastID stack;
    CNorvastID newOwner;
    CNorvastID oldOwner;
    CNorvastID newSubRace;
    CNorvastID oldSubRace;
    // The client animates the change only when this is false.
    bool playAnim = false;
};

class CCmdChangeOrderMsg : public CCommandMsgTempl<42, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdChangeOrderMsg, ".?AVCCmdChangeOrderMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                   const CNorvastID* viewer) const override;
    CNorvastID stack;
    CNorvastID orderTarget;
    LOrderCategory order;
};

// The actions a noble's stack may take on its target: opens the choice.
class CCmdNobleActionMsg : public CCommandMsgTempl<12, kCommandOpens> {
public:
    KY_NET_MSG_NAME(CCmdNobleActionMsg, ".?AVCCmdNobleActionMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CNorvastID stack;
    CNorvastID owner;
    CNorvastID target;
    KyVector<LNobleActionCat> actions;
};

class CCmdNobleActionCancelMsg : public CCommandMsgTempl<13, kCommandCloses> {
public:
    KY_NET_MSG_NAME(CCmdNobleActionCancelMsg, ".?AVCCmdNobleActionCancelMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CNorvastID stack;
};

class CCmdNobleResultMsg : public CCommandMsgTempl<14, kCommandCloses> {
public:
    KY_NET_MSG_NAME(CCmdNobleResultMsg, ".?AVCCmdNobleResultMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CNorvastID stack;
    CNorvastID owner;
    CNorvastID target;
    // The item or spell taken, or the unit affected; empty when none.
    CNorvastID outcome;
    // An LNobleActionCat value, carried as a plain int32.
    int32_t action = 0;
    bool success = false;
    // The poison's strength, or the gold stolen; 0 for the other actions.
    int32_t amount = 0;
};
