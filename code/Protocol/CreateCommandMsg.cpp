#include "Protocol/CCmdEraseObjMsg.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CCommandMsg.h"

CCommandMsg* CreateCommandMsg(uint32_t type) {
    // A plain switch over the type id. Only the classes built so far have a case: every other id,
    // like 39, 51 and anything above 58, gives null until its class exists.
    switch (type) {
    case CCmdEraseObjMsg::kType:
        return new CCmdEraseObjMsg;
    case CCmdUpdateObjMsg::kType:
        return new CCmdUpdateObjMsg;
    case CCmdCloseBagMsg::kType:
        return new CCmdCloseBagMsg;
    case CCmdUpgradeLeadersMsg::kType:
        return new CCmdUpgradeLeadersMsg;
    case CCmdQueueCommandsMsg::kType:
        return new CCmdQueueCommandsMsg;
    case CCmdUnpauseAIMsg::kType:
        return new CCmdUnpauseAIMsg;
    case eem::kType:
        return new eem;
    case CCmdTurnSummaryMsg::kType:
        return new CCmdTurnSummaryMsg;
    default:
        return nullptr;
    }
}
