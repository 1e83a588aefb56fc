#pragma once
// The commands that carry nothing beyond the common part: 52 bytes on the wire.
#include "Protocol/CCommandMsg.h"

// The objects refreshed so far reach the clients.
class CCmdUpdateObjMsg : public CCommandMsgTempl<1, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdUpdateObjMsg, ".?AVCCmdUpdateObjMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
};

// The opened bag is closed: ends that interaction.
class CCmdCloseBagMsg : public CCommandMsgTempl<35, kCommandCloses> {
public:
    KY_NET_MSG_NAME(CCmdCloseBagMsg, ".?AVCCmdCloseBagMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
};

class CCmdUpgradeLeadersMsg : public CCommandMsgTempl<50, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdUpgradeLeadersMsg, ".?AVCCmdUpgradeLeadersMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
};

class CCmdQueueCommandsMsg : public CCommandMsgTempl<54, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdQueueCommandsMsg, ".?AVCCmdQueueCommandsMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
};

// For the computer players only.
class CCmdUnpauseAIMsg : public CCommandMsgTempl<55, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdUnpauseAIMsg, ".?AVCCmdUnpauseAIMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
};

// Sent to a player entering the game; the class's name is these three letters, on the wire as well.
class eem : public CCommandMsgTempl<56, kCommandPlain> {
public:
    KY_NET_MSG_NAME(eem, ".?AVeem@@")
    using CCommandMsgTempl::CCommandMsgTempl;
};

class CCmdTurnSummaryMsg : public CCommandMsgTempl<57, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdTurnSummaryMsg, ".?AVCCmdTurnSummaryMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
};
