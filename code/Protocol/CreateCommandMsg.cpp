/*
 * Turns a type id into an empty command object of the matching class. The ids come from each
 * class's kType, so the numbers are written once, in the class declarations, and the switch only
 * names them. The result has default field values, and its Stream then has to be called to fill
 * it. Every class handled here must therefore be constructible without arguments.
 */
#include "Protocol/CCmdEraseObjMsg.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CCommandMsg.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/CmdStackMsgs.h"

// Returns a new heap object that the caller owns and must delete, or null for an id without a
// class, so the result has to be checked before use. For example, 2 gives a CCmdMoveStackMsg and
// 39 gives null.
CCommandMsg* CreateCommandMsg(uint32_t type) {
    // A plain switch over the type id; 39, 51 and anything above 58 have no class.
    switch (type) {
    // Each kType must be unique among the cases: two classes with the same id would make duplicate
    // labels, which the compiler rejects.
    case CCmdEraseObjMsg::kType:
        return new CCmdEraseObjMsg;
    case CCmdUpdateObjMsg::kType:
        return new CCmdUpdateObjMsg;
    case CCmdMoveStackMsg::kType:
        return new CCmdMoveStackMsg;
    case CCmdStackVisitMsg::kType:
        return new CCmdStackVisitMsg;
    case CCmdStackDestroyedMsg::kType:
        return new CCmdStackDestroyedMsg;
    case CCmdStackAppearMsg::kType:
        return new CCmdStackAppearMsg;
    case CCmdStackIllusionMsg::kType:
        return new CCmdStackIllusionMsg;
    case CCmdStackActionMsg::kType:
        return new CCmdStackActionMsg;
    case CCmdBattleStartMsg::kType:
        return new CCmdBattleStartMsg;
    case CCmdBattleChooseActionMsg::kType:
        return new CCmdBattleChooseActionMsg;
    case CCmdBattleResultMsg::kType:
        return new CCmdBattleResultMsg;
    case CCmdBattleEndMsg::kType:
        return new CCmdBattleEndMsg;
    // The opening noble command, id 12, is followed by its two closing ones, 13 for the cancel and
    // 14 for the result.
    case CCmdNobleActionMsg::kType:
        return new CCmdNobleActionMsg;
    case CCmdNobleActionCancelMsg::kType:
        return new CCmdNobleActionCancelMsg;
    case CCmdNobleResultMsg::kType:
        return new CCmdNobleResultMsg;
    case CCmdProposeTradeMsg::kType:
        return new CCmdProposeTradeMsg;
    case CCmdTradeAcceptMsg::kType:
        return new CCmdTradeAcceptMsg;
    case CCmdProposeAllianceMsg::kType:
        return new CCmdProposeAllianceMsg;
    case CCmdAcceptAllianceMsg::kType:
        return new CCmdAcceptAllianceMsg;
    case CCmdBreakAllianceMsg::kType:
        return new CCmdBreakAllianceMsg;
    case CCmdGiveGoldMsg::kType:
        return new CCmdGiveGoldMsg;
    case CCmdBeginTurnMsg::kType:
        return new CCmdBeginTurnMsg;
    case CCmdTurnInfoMsg::kType:
        return new CCmdTurnInfoMsg;
    case CCmdEndTurnMsg::kType:
        return new CCmdEndTurnMsg;
    case CCmdBreakRodMsg::kType:
        return new CCmdBreakRodMsg;
    case CCmdDropRodMsg::kType:
        return new CCmdDropRodMsg;
    case CCmdCastSpellMsg::kType:
        return new CCmdCastSpellMsg;
    case CCmdTerrainChangeMsg::kType:
        return new CCmdTerrainChangeMsg;
    case CCmdMapChangeMsg::kType:
        return new CCmdMapChangeMsg;
    case CCmdRemoveLMarkMsg::kType:
        return new CCmdRemoveLMarkMsg;
    case CCmdOccupyCityMsg::kType:
        return new CCmdOccupyCityMsg;
    case CCmdCityGrowMsg::kType:
        return new CCmdCityGrowMsg;
    case CCmdLootRuinMsg::kType:
        return new CCmdLootRuinMsg;
    case CCmdPickupBagMsg::kType:
        return new CCmdPickupBagMsg;
    // Id 34 is marked as opening and carries the bag and the stack.
    case CCmdOpenBagMsg::kType:
        return new CCmdOpenBagMsg;
    case CCmdCloseBagMsg::kType:
        return new CCmdCloseBagMsg;
    case CCmdDiscoverSpyMsg::kType:
        return new CCmdDiscoverSpyMsg;
    case CCmdGameSavedMsg::kType:
        return new CCmdGameSavedMsg;
    case CCmdScenarioEndMsg::kType:
        return new CCmdScenarioEndMsg;
    // The ids jump from 38 to 40 here, since 39 has no class.
    case CCmdCreateStackMsg::kType:
        return new CCmdCreateStackMsg;
    case CCmdChangeOwnerMsg::kType:
        return new CCmdChangeOwnerMsg;
    case CCmdChangeOrderMsg::kType:
        return new CCmdChangeOrderMsg;
    case CCmdGiveSpellMsg::kType:
        return new CCmdGiveSpellMsg;
    case CCmdGiveItemMsg::kType:
        return new CCmdGiveItemMsg;
    case CCmdChangeObjectiveMsg::kType:
        return new CCmdChangeObjectiveMsg;
    case CCmdChangeFogMsg::kType:
        return new CCmdChangeFogMsg;
    // Picks the default constructor, leaving race at 0 and the text empty; the constructor that
    // cuts the text is for the sending side.
    case CCmdChatMsg::kType:
        return new CCmdChatMsg;
    case CCmdPopupMsg::kType:
        return new CCmdPopupMsg;
    case CCmdRmvRiotMsg::kType:
        return new CCmdRmvRiotMsg;
    case CCmdUpgradeLeadersMsg::kType:
        return new CCmdUpgradeLeadersMsg;
    // Id 52 comes after the second gap, at 51.
    case CCmdCaptureCapitalMsg::kType:
        return new CCmdCaptureCapitalMsg;
    case CCmdCaptureResourcesMsg::kType:
        return new CCmdCaptureResourcesMsg;
    case CCmdQueueCommandsMsg::kType:
        return new CCmdQueueCommandsMsg;
    case CCmdUnpauseAIMsg::kType:
        return new CCmdUnpauseAIMsg;
    case eem::kType:
        return new eem;
    case CCmdTurnSummaryMsg::kType:
        return new CCmdTurnSummaryMsg;
    // Id 58 is the highest in use. A new command needs its own case here as well as its class, or
    // its id would fall through to null.
    case CCmdExportLeaderMsg::kType:
        return new CCmdExportLeaderMsg;
    // An id outside the list is an expected outcome rather than an error raised here: nothing is
    // allocated and the caller decides what to do.
    default:
        return nullptr;
    }
}
