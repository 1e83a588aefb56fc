#include "Protocol/ProtocolMessages.h"

#include "Protocol/CCmdEraseObjMsg.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "Protocol/CRefreshInfo.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/NetChat.h"
#include "Protocol/RequestMsgs.h"

#include <cstring>

namespace {

template <class Msg>
std::unique_ptr<CNetMsg> CreateMsg() {
    return std::make_unique<Msg>();
}

template <class Msg>
constexpr ProtocolMsgClass Row(EProtocolMsgKind kind) {
    return {Msg::kWireName, kind, &CreateMsg<Msg>};
}

constexpr EProtocolMsgKind kCommand = EProtocolMsgKind::Command;
constexpr EProtocolMsgKind kSession = EProtocolMsgKind::Session;
constexpr EProtocolMsgKind kRequest = EProtocolMsgKind::Request;

const ProtocolMsgClass kProtocolMsgClasses[] = {
    Row<CRefreshInfo>(EProtocolMsgKind::Refresh),
    // Commands, by type id.
    Row<CCmdEraseObjMsg>(kCommand),
    Row<CCmdUpdateObjMsg>(kCommand),
    Row<CCmdMoveStackMsg>(kCommand),
    Row<CCmdStackVisitMsg>(kCommand),
    Row<CCmdStackDestroyedMsg>(kCommand),
    Row<CCmdStackAppearMsg>(kCommand),
    Row<CCmdStackIllusionMsg>(kCommand),
    Row<CCmdStackActionMsg>(kCommand),
    Row<CCmdBattleStartMsg>(kCommand),
    Row<CCmdBattleChooseActionMsg>(kCommand),
    Row<CCmdBattleResultMsg>(kCommand),
    Row<CCmdBattleEndMsg>(kCommand),
    Row<CCmdNobleActionMsg>(kCommand),
    Row<CCmdNobleActionCancelMsg>(kCommand),
    Row<CCmdNobleResultMsg>(kCommand),
    Row<CCmdProposeTradeMsg>(kCommand),
    Row<CCmdTradeAcceptMsg>(kCommand),
    Row<CCmdProposeAllianceMsg>(kCommand),
    Row<CCmdAcceptAllianceMsg>(kCommand),
    Row<CCmdBreakAllianceMsg>(kCommand),
    Row<CCmdGiveGoldMsg>(kCommand),
    Row<CCmdBeginTurnMsg>(kCommand),
    Row<CCmdTurnInfoMsg>(kCommand),
    Row<CCmdEndTurnMsg>(kCommand),
    Row<CCmdBreakRodMsg>(kCommand),
    Row<CCmdDropRodMsg>(kCommand),
    Row<CCmdCastSpellMsg>(kCommand),
    Row<CCmdTerrainChangeMsg>(kCommand),
    Row<CCmdMapChangeMsg>(kCommand),
    Row<CCmdRemoveLMarkMsg>(kCommand),
    Row<CCmdOccupyCityMsg>(kCommand),
    Row<CCmdCityGrowMsg>(kCommand),
    Row<CCmdLootRuinMsg>(kCommand),
    Row<CCmdPickupBagMsg>(kCommand),
    Row<CCmdOpenBagMsg>(kCommand),
    Row<CCmdCloseBagMsg>(kCommand),
    Row<CCmdDiscoverSpyMsg>(kCommand),
    Row<CCmdGameSavedMsg>(kCommand),
    Row<CCmdScenarioEndMsg>(kCommand),
    Row<CCmdCreateStackMsg>(kCommand),
    Row<CCmdChangeOwnerMsg>(kCommand),
    Row<CCmdChangeOrderMsg>(kCommand),
    Row<CCmdGiveSpellMsg>(kCommand),
    Row<CCmdGiveItemMsg>(kCommand),
    Row<CCmdChangeObjectiveMsg>(kCommand),
    Row<CCmdChangeFogMsg>(kCommand),
    Row<CCmdChatMsg>(kCommand),
    Row<CCmdPopupMsg>(kCommand),
    Row<CCmdRmvRiotMsg>(kCommand),
    Row<CCmdUpgradeLeadersMsg>(kCommand),
    Row<CCmdCaptureCapitalMsg>(kCommand),
    Row<CCmdCaptureResourcesMsg>(kCommand),
    Row<CCmdQueueCommandsMsg>(kCommand),
    Row<CCmdUnpauseAIMsg>(kCommand),
    Row<eem>(kCommand),
    Row<CCmdTurnSummaryMsg>(kCommand),
    Row<CCmdExportLeaderMsg>(kCommand),
    // Players' requests.
    Row<CReqEndTurnMsg>(kRequest),
    Row<CStackMoveMsg>(kRequest),
    Row<CStackBattleActionMsg>(kRequest),
    Row<CSiteBuyItemMsg>(kRequest),
    Row<CSiteSellItemMsg>(kRequest),
    Row<CSiteBuySpellMsg>(kRequest),
    Row<CSiteBuyUnitMsg>(kRequest),
    Row<CSiteTrainUnitMsg>(kRequest),
    Row<CNobleActionMsg>(kRequest),
    Row<CNobleActionCancelMsg>(kRequest),
    Row<CSpellCastMsg>(kRequest),
    Row<CCastWandScrollMsg>(kRequest),
    Row<CSpellResearchMsg>(kRequest),
    Row<CCityGrowMsg>(kRequest),
    Row<CCityBuildMsg>(kRequest),
    Row<CGiveResourceMsg>(kRequest),
    Row<CProposeTradeMsg>(kRequest),
    Row<CAcceptTradeMsg>(kRequest),
    Row<CProposeAllianceMsg>(kRequest),
    Row<CAcceptAllianceMsg>(kRequest),
    Row<CBreakAllianceMsg>(kRequest),
    Row<CStackSwapUnitMsg>(kRequest),
    Row<CStackEnrollLeaderMsg>(kRequest),
    Row<CStackChangeLeaderNameMsg>(kRequest),
    Row<CStackDismissLeaderMsg>(kRequest),
    Row<CStackEnrollUnitMsg>(kRequest),
    Row<CStackDismissUnitMsg>(kRequest),
    Row<CForceDynLevelUnitMsg>(kRequest),
    Row<CStackExchangeItemMsg>(kRequest),
    Row<CStackEquipItemMsg>(kRequest),
    Row<CStackUpgLeadersMsg>(kRequest),
    Row<CStackUsePotionMsg>(kRequest),
    Row<CStackHealUnitMsg>(kRequest),
    Row<CStackReviveUnitMsg>(kRequest),
    Row<CDropBagMsg>(kRequest),
    Row<CCloseBagMsg>(kRequest),
    Row<CDropRodMsg>(kRequest),
    Row<CRequestPaperdollMsg>(kRequest),
    Row<CNextScenarioMsg>(kRequest),
    Row<CStartQueueCommandsMsg>(kRequest),
    Row<CUnpauseAIMsg>(kRequest),
    Row<CDoneExportLeaderMsg>(kRequest),
    Row<CSaveGameMsg>(kRequest),
    // Session, lobby, menus and chat.
    Row<CNorChatMsg>(kSession),
    Row<CConnectMsg>(kSession),
    Row<CJoinGameMsg>(kSession),
    Row<CDisconnectMsg>(kSession),
    Row<CPlayerListMsg>(kSession),
    Row<CReqKickOutPlayerMsg>(kSession),
    Row<CGameVersionMsg>(kSession),
    Row<CMenusReqVersionMsg>(kSession),
    Row<CMenusReqInfoMsg>(kSession),
    Row<CMenusAnsInfoMsg>(kSession),
    Row<CMenusReqStartInfoMsg>(kSession),
    Row<CMenusAnsStartInfoMsg>(kSession),
    Row<CMenusDiffLevelMsg>(kSession),
    Row<CMenusReqRaceMsg>(kSession),
    Row<CMenusAnsRaceMsg>(kSession),
    Row<CMenusReqLordMsg>(kSession),
    Row<CMenusReqStartGameMsg>(kSession),
    Row<CMenusStartCashMsg>(kSession),
    Row<CMenusMaxPlayerMsg>(kSession),
    Row<CMenusReqImportLeaderMsg>(kSession),
    Row<CMenusAnsImportLeaderMsg>(kSession),
    Row<CImportLeaderMsg>(kSession),
    Row<CStartScenarioMsg>(kSession),
    Row<CNewScenarioMsg>(kSession),
    Row<CLoadScenarioFailureMsg>(kSession),
    Row<CEndQueueCommandsMsg>(kSession),
};

class CProtocolMsgEntry : public CNetMsgMapEntry {
public:
    CProtocolMsgEntry(const ProtocolMsgClass& row, ProtocolMsgHandler handler)
        : m_row(row), m_handler(std::move(handler)) {}

    const char* GetMessageName() const override { return m_row.wireName; }

    ENetMsgDispatch Dispatch(const uint8_t* buffer, uint32_t from, uint32_t to) override {
        uint32_t size = NetMsgCheckHeader(buffer);
        if (!size) return ENetMsgDispatch::Refused;
        CStreamBits stream(buffer, int32_t(size), false);
        std::unique_ptr<CNetMsg> msg = m_row.create();
        try {
            if (!StreamNetMsg(*msg, stream)) return ENetMsgDispatch::Refused;
        } catch (const CNetMsg_exception&) {
            return ENetMsgDispatch::Refused;
        }
        // The handler is copied: it may destroy the map that holds this entry.
        ProtocolMsgHandler handler = m_handler;
        return handler && handler(*msg, from, to) ? ENetMsgDispatch::Handled : ENetMsgDispatch::Declined;
    }

private:
    const ProtocolMsgClass& m_row;
    ProtocolMsgHandler m_handler;
};

} // namespace

const ProtocolMsgClass* GetProtocolMsgClasses(size_t& count) {
    count = sizeof kProtocolMsgClasses / sizeof kProtocolMsgClasses[0];
    return kProtocolMsgClasses;
}

const ProtocolMsgClass* FindProtocolMsgClass(const char* wireName) {
    if (!wireName) return nullptr;
    for (const ProtocolMsgClass& row : kProtocolMsgClasses)
        if (std::strcmp(row.wireName, wireName) == 0) return &row;
    return nullptr;
}

void RegisterProtocolMessages(CNetMsgMap& map, ProtocolMsgHandler handler, ProtocolMsgFilter filter) {
    for (const ProtocolMsgClass& row : kProtocolMsgClasses)
        if (!filter || filter(row)) map.AddEntry(new CProtocolMsgEntry(row, handler));
}
