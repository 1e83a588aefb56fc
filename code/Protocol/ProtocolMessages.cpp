/*
 * Keeps the protocol's table of message classes, built at compile time, and answers lookups in it.
 * Rows are found by command type id through a constant array and by wire name through a hash map
 * filled on first use. RegisterProtocolMessages turns the chosen rows into map entries that share
 * one handler. An incoming buffer then goes through an entry's Dispatch, which checks the header,
 * creates the row's message, decodes it and passes it to the handler.
 */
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
#include "Protocol/PlayerRequestRows.h"
#include "Protocol/RequestMsgs.h"

#include <array>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace {

// Gives every message class a factory of the same signature, so its address can stand in a
// constant row. The class needs a default constructor.
template <class Msg>
std::unique_ptr<CNetMsg> CreateMsg() {
    return std::make_unique<Msg>();
}

// Usable at compile time, as the static checks below need. The loop stops at the first difference
// or at the end of `a`, and the names are equal only if both end there: "Cmd" against "CmdX" stops
// at zero against 'X' and gives false.
constexpr bool ProtocolSameName(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The base of the row makers below. A type or slot of -1 marks a row that is not a command or not
// a request.
template <class Msg>
constexpr ProtocolMsgClass ProtocolRow(EProtocolMsgKind kind, int32_t commandType = -1,
                                       int32_t requestSlot = -1) {
    static_assert(std::is_base_of_v<CNetMsg, Msg>, "a message class derives from CNetMsg");
    // A class that does not declare its own (KY_NET_MSG_NAME) would go by its base's.
    static_assert(!ProtocolSameName(Msg::kWireName, CNetMsg::kWireName), "a message class names itself");
    return {Msg::kWireName, kind, &CreateMsg<Msg>, commandType, requestSlot};
}

// Takes the type id from the class itself, so the row and the class cannot disagree.
template <class Msg>
constexpr ProtocolMsgClass CommandRow() {
    static_assert(std::is_base_of_v<CCommandMsg, Msg>, "a command derives from CCommandMsg");
    return ProtocolRow<Msg>(EProtocolMsgKind::Command, Msg::kType);
}

// The slot is the class's place on PlayerRequestClasses, the same number that indexes its check; a
// class missing from that list stops the build.
template <class Msg>
constexpr ProtocolMsgClass RequestRow() {
    return ProtocolRow<Msg>(EProtocolMsgKind::Request, -1, int32_t(PlayerRequestSlotOf<Msg>()));
}

template <class Msg>
constexpr ProtocolMsgClass SessionRow() {
    return ProtocolRow<Msg>(EProtocolMsgKind::Session);
}

// The table, with the requests of the list in their place.
template <class... Requests>
constexpr auto MakeProtocolMsgClasses(PlayerRequestList<Requests...>) {
    // The array's length is deduced from its rows, so a new row needs no count changed. Indexes
    // elsewhere are derived from the table, so rows may move without breaking the lookups.
    return std::array{
        ProtocolRow<CRefreshInfo>(EProtocolMsgKind::Refresh),
        // Commands, by type id.
        CommandRow<CCmdEraseObjMsg>(),
        CommandRow<CCmdUpdateObjMsg>(),
        CommandRow<CCmdMoveStackMsg>(),
        CommandRow<CCmdStackVisitMsg>(),
        CommandRow<CCmdStackDestroyedMsg>(),
        CommandRow<CCmdStackAppearMsg>(),
        CommandRow<CCmdStackIllusionMsg>(),
        CommandRow<CCmdStackActionMsg>(),
        CommandRow<CCmdBattleStartMsg>(),
        CommandRow<CCmdBattleChooseActionMsg>(),
        CommandRow<CCmdBattleResultMsg>(),
        CommandRow<CCmdBattleEndMsg>(),
        CommandRow<CCmdNobleActionMsg>(),
        CommandRow<CCmdNobleActionCancelMsg>(),
        CommandRow<CCmdNobleResultMsg>(),
        CommandRow<CCmdProposeTradeMsg>(),
        CommandRow<CCmdTradeAcceptMsg>(),
        CommandRow<CCmdProposeAllianceMsg>(),
        CommandRow<CCmdAcceptAllianceMsg>(),
        CommandRow<CCmdBreakAllianceMsg>(),
        CommandRow<CCmdGiveGoldMsg>(),
        CommandRow<CCmdBeginTurnMsg>(),
        CommandRow<CCmdTurnInfoMsg>(),
        CommandRow<CCmdEndTurnMsg>(),
        CommandRow<CCmdBreakRodMsg>(),
        CommandRow<CCmdDropRodMsg>(),
        CommandRow<CCmdCastSpellMsg>(),
        CommandRow<CCmdTerrainChangeMsg>(),
        CommandRow<CCmdMapChangeMsg>(),
        CommandRow<CCmdRemoveLMarkMsg>(),
        CommandRow<CCmdOccupyCityMsg>(),
        CommandRow<CCmdCityGrowMsg>(),
        CommandRow<CCmdLootRuinMsg>(),
        CommandRow<CCmdPickupBagMsg>(),
        CommandRow<CCmdOpenBagMsg>(),
        CommandRow<CCmdCloseBagMsg>(),
        CommandRow<CCmdDiscoverSpyMsg>(),
        CommandRow<CCmdGameSavedMsg>(),
        CommandRow<CCmdScenarioEndMsg>(),
        CommandRow<CCmdCreateStackMsg>(),
        CommandRow<CCmdChangeOwnerMsg>(),
        CommandRow<CCmdChangeOrderMsg>(),
        CommandRow<CCmdGiveSpellMsg>(),
        CommandRow<CCmdGiveItemMsg>(),
        CommandRow<CCmdChangeObjectiveMsg>(),
        CommandRow<CCmdChangeFogMsg>(),
        CommandRow<CCmdChatMsg>(),
        CommandRow<CCmdPopupMsg>(),
        CommandRow<CCmdRmvRiotMsg>(),
        CommandRow<CCmdUpgradeLeadersMsg>(),
        CommandRow<CCmdCaptureCapitalMsg>(),
        CommandRow<CCmdCaptureResourcesMsg>(),
        CommandRow<CCmdQueueCommandsMsg>(),
        CommandRow<CCmdUnpauseAIMsg>(),
        CommandRow<eem>(),
        CommandRow<CCmdTurnSummaryMsg>(),
        CommandRow<CCmdExportLeaderMsg>(),
        // Players' requests, in the order of their list.
        RequestRow<Requests>()...,
        // Session, lobby, menus and chat.
        SessionRow<CNorChatMsg>(),
        SessionRow<CConnectMsg>(),
        SessionRow<CJoinGameMsg>(),
        SessionRow<CDisconnectMsg>(),
        SessionRow<CPlayerListMsg>(),
        SessionRow<CReqKickOutPlayerMsg>(),
        SessionRow<CGameVersionMsg>(),
        SessionRow<CMenusReqVersionMsg>(),
        SessionRow<CMenusReqInfoMsg>(),
        SessionRow<CMenusAnsInfoMsg>(),
        SessionRow<CMenusReqStartInfoMsg>(),
        SessionRow<CMenusAnsStartInfoMsg>(),
        SessionRow<CMenusDiffLevelMsg>(),
        SessionRow<CMenusReqRaceMsg>(),
        SessionRow<CMenusAnsRaceMsg>(),
        SessionRow<CMenusReqLordMsg>(),
        SessionRow<CMenusReqStartGameMsg>(),
        SessionRow<CMenusStartCashMsg>(),
        SessionRow<CMenusMaxPlayerMsg>(),
        SessionRow<CMenusReqImportLeaderMsg>(),
        SessionRow<CMenusAnsImportLeaderMsg>(),
        SessionRow<CImportLeaderMsg>(),
        SessionRow<CStartScenarioMsg>(),
        SessionRow<CNewScenarioMsg>(),
        SessionRow<CLoadScenarioFailureMsg>(),
        SessionRow<CEndQueueCommandsMsg>(),
    };
}

// The list object carries no data that is used; it is passed so that the template can deduce the
// request classes from its type.
constexpr auto kProtocolMsgClasses = MakeProtocolMsgClasses(PlayerRequestClasses{});

// No two rows share a wire name (a map keeps the first entry of a name), nor a command type id.
constexpr bool ProtocolMsgClassesAreDistinct() {
    // Compares each pair once, as j starts after i.
    for (size_t i = 0; i < kProtocolMsgClasses.size(); ++i)
        for (size_t j = i + 1; j < kProtocolMsgClasses.size(); ++j) {
            const ProtocolMsgClass& a = kProtocolMsgClasses[i];
            const ProtocolMsgClass& b = kProtocolMsgClasses[j];
            if (ProtocolSameName(a.wireName, b.wireName)) return false;
            // Rows that are not commands all share -1, so only real type ids are compared.
            if (a.commandType >= 0 && a.commandType == b.commandType) return false;
        }
    return true;
}
// A duplicate stops the build here, so the lookups can rely on one row per name and per type id.
static_assert(ProtocolMsgClassesAreDistinct(),
              "two rows of the protocol's table share a wire name or type id");

// The row of each command type id; -1 for an id without a class.
constexpr std::array<int16_t, kCommandTypeLimit> kProtocolCommandRows = [] {
    std::array<int16_t, kCommandTypeLimit> rows{};
    // Zero would name the table's first row, so unused ids need a value that is no index.
    rows.fill(-1);
    // Runs at compile time, where writing outside the array is an error: a type id of
    // kCommandTypeLimit or more fails the build.
    for (size_t i = 0; i < kProtocolMsgClasses.size(); ++i)
        if (kProtocolMsgClasses[i].commandType >= 0)
            rows[size_t(kProtocolMsgClasses[i].commandType)] = int16_t(i);
    return rows;
}();

// Ties one row of the table to a handler for the message map. The row is held by reference, which
// is sound because the table lives as long as the program; the handler is the entry's own copy.
class CProtocolMsgEntry : public CNetMsgMapEntry {
public:
    CProtocolMsgEntry(const ProtocolMsgClass& row, ProtocolMsgHandler handler)
        : m_row(row), m_handler(std::move(handler)) {}

    const char* GetMessageName() const override { return m_row.wireName; }

    // Refused means that the header or the fields could not be read, Declined that there is no
    // handler or that it answered false. A handler never sees a message that was not decoded
    // whole.
    ENetMsgDispatch Dispatch(const uint8_t* buffer, uint32_t from, uint32_t to) override {
        uint32_t size = NetMsgCheckHeader(buffer);
        if (!size) return ENetMsgDispatch::Refused;
        // The stream is given the size from the header check, so that size is the limit against
        // which the field readers measure their counts.
        CStreamBits stream(buffer, int32_t(size), false);
        std::unique_ptr<CNetMsg> msg = m_row.create();
        try {
            // Decoding can fail by a false result or by a CNetMsg_exception; both end as Refused,
            // so the caller has one case to handle.
            if (!StreamNetMsg(*msg, stream)) return ENetMsgDispatch::Refused;
        } catch (const CNetMsg_exception&) {
            return ENetMsgDispatch::Refused;
        }
        // The handler is copied: it may destroy the map that holds this entry.
        ProtocolMsgHandler handler = m_handler;
        // An empty handler is not called and gives Declined. Nothing after the call may touch a
        // member, since the entry may be gone by then; the message and the handler copy are locals
        // and last until the return.
        return handler && handler(*msg, from, to) ? ENetMsgDispatch::Handled : ENetMsgDispatch::Declined;
    }

private:
    const ProtocolMsgClass& m_row;
    ProtocolMsgHandler m_handler;
};

} // namespace

// The pointer leads into the constant table, so it stays valid and the caller must not free it.
// `count` is output only.
const ProtocolMsgClass* GetProtocolMsgClasses(size_t& count) {
    count = kProtocolMsgClasses.size();
    return kProtocolMsgClasses.data();
}

const ProtocolMsgClass* FindProtocolMsgClass(const char* wireName) {
    // Filled on the first call and kept for later ones. The keys are views of the rows' own names,
    // so no text is copied.
    static const std::unordered_map<std::string_view, const ProtocolMsgClass*> byName = [] {
        std::unordered_map<std::string_view, const ProtocolMsgClass*> rows;
        for (const ProtocolMsgClass& row : kProtocolMsgClasses)
            rows.emplace(row.wireName, &row);
        return rows;
    }();
    // A string_view must not be built from a null pointer, so this test comes before the search.
    if (!wireName) return nullptr;
    const auto found = byName.find(wireName);
    return found == byName.end() ? nullptr : found->second;
}

// The caller owns the message. The type is unsigned, so one comparison covers both ends: -1 passed
// as a type becomes 4294967295 and gives null, as does an id within the limit that has no class.
CCommandMsg* CreateCommandMsg(uint32_t type) {
    if (type >= kProtocolCommandRows.size() || kProtocolCommandRows[type] < 0) return nullptr;
    // The row's class derives from CCommandMsg (CommandRow<Msg>).
    return static_cast<CCommandMsg*>(
        kProtocolMsgClasses[size_t(kProtocolCommandRows[type])].create().release());
}

// An empty filter lets every row through; otherwise only the rows it accepts get an entry. Each
// entry keeps its own copy of the handler, so state that the copies must share has to be held by
// reference or pointer.
void RegisterProtocolMessages(CNetMsgMap& map, ProtocolMsgHandler handler, ProtocolMsgFilter filter) {
    for (const ProtocolMsgClass& row : kProtocolMsgClasses)
        if (!filter || filter(row)) map.AddEntry(new CProtocolMsgEntry(row, handler));
}
