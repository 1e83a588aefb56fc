#pragma once
// The one list of the server's actions: every action string with how it runs and the player's request
// that asks for it. ServerActions gets its methods, the action ids and the rows from it, and the
// server logic its request handlers, so an action is one line here.
#include <array>
#include <cstddef>

// How an action runs.
enum class ServerActionForm {
    // A builder's effect list through the chain runner, with the end check; answers the builder.
    Chain,
    // A site or stack operation, then the end check; answers the operation.
    Direct,
    // The logic's end of turn, then the end check.
    EndTurn,
    // The turn-start list of a player through RunEventsOnly.
    TurnStart,
    // The new-turn list: only applied on game turn 1, a chain without trigger later.
    NewTurn,
    // A chat line to one player, then the end check.
    Chat,
};

// What a chain uses as its trigger.
enum class ServerActionTrigger {
    None,
    // The `stack` of the arguments (for "EndBattle" the winner group).
    Stack,
};

// The request class of a row that no player's request asks for.
struct ServerNoRequest;

// X(name, return type, current player only, form, trigger, stack playing, built for the current
// player rather than the acting one, the request class whose handler runs the action or
// ServerNoRequest)
#define KY_SERVER_ACTIONS(X)                                                                                 \
    X(EndTurn, bool, true, EndTurn, None, false, false, CReqEndTurnMsg)                                      \
    X(BeginTurn, bool, false, TurnStart, None, false, false, ServerNoRequest)                                \
    X(BeginNewTurn, bool, false, NewTurn, None, false, false, ServerNoRequest)                               \
    X(Chat, bool, false, Chat, None, false, false, ServerNoRequest)                                          \
    X(EndBattle, bool, false, Chain, Stack, false, false, ServerNoRequest)                                   \
    X(StackMove, void, true, Chain, Stack, true, true, CStackMoveMsg)                                        \
    X(StackEmptyMoveAllowance, bool, false, Direct, None, false, false, ServerNoRequest)                     \
    X(StackBattleAction, bool, false, Direct, None, false, false, CStackBattleActionMsg)                     \
    X(SiteBuyItem, bool, true, Direct, None, false, false, CSiteBuyItemMsg)                                  \
    X(SiteSellItem, bool, true, Direct, None, false, false, CSiteSellItemMsg)                                \
    X(SiteBuySpell, bool, true, Direct, None, false, false, CSiteBuySpellMsg)                                \
    X(SiteBuyUnit, bool, true, Direct, None, false, false, CSiteBuyUnitMsg)                                  \
    X(SiteTrainUnit, bool, true, Direct, None, false, false, CSiteTrainUnitMsg)                              \
    X(NobleAction, bool, true, Chain, Stack, false, false, CNobleActionMsg)                                  \
    X(NobleActionCancel, bool, true, Chain, Stack, false, false, CNobleActionCancelMsg)                      \
    X(SpellCast, bool, true, Chain, None, false, false, CSpellCastMsg)                                       \
    X(CastWandScroll, bool, true, Chain, None, false, false, CCastWandScrollMsg)                             \
    X(SpellResearch, bool, true, Chain, None, false, false, CSpellResearchMsg)                               \
    X(VillageGrow, bool, false, Chain, None, false, false, CCityGrowMsg)                                     \
    X(CapitalBuildStruct, bool, false, Chain, None, false, false, CCityBuildMsg)                             \
    X(DiploRelationPrev, bool, false, Chain, None, false, false, ServerNoRequest)                            \
    X(GiveResource, bool, false, Chain, None, false, false, CGiveResourceMsg)                                \
    X(ProposeTrade, bool, false, Chain, None, false, false, CProposeTradeMsg)                                \
    X(AcceptTrade, bool, false, Chain, None, false, false, CAcceptTradeMsg)                                  \
    X(ProposeAlliance, bool, false, Chain, None, false, false, CProposeAllianceMsg)                          \
    X(AcceptAlliance, bool, false, Chain, None, false, false, CAcceptAllianceMsg)                            \
    X(BreakAlliance, bool, false, Chain, None, false, false, CBreakAllianceMsg)                              \
    X(StackSwapUnit, bool, false, Direct, None, false, false, CStackSwapUnitMsg)                             \
    X(StackReorder, bool, false, Direct, None, false, false, ServerNoRequest)                                \
    X(StackEnrollLeader, bool, false, Direct, None, false, false, CStackEnrollLeaderMsg)                     \
    X(StackEnrollUnit, bool, false, Direct, None, false, false, CStackEnrollUnitMsg)                         \
    X(StackDismissUnit, bool, false, Direct, None, false, false, CStackDismissUnitMsg)                       \
    X(StackExchangeItem, bool, false, Direct, None, false, false, CStackExchangeItemMsg)                     \
    X(StackEquipItem, bool, false, Direct, None, false, false, CStackEquipItemMsg)                           \
    X(StackUpgLeaders, bool, false, Direct, None, false, false, CStackUpgLeadersMsg)                         \
    X(StackUsePotion, bool, false, Direct, None, false, false, CStackUsePotionMsg)                           \
    X(StackHealUnit, bool, false, Direct, None, false, false, CStackHealUnitMsg)                             \
    X(StackReviveUnit, bool, false, Direct, None, false, false, CStackReviveUnitMsg)                         \
    X(StackChangeLeaderName, bool, false, Direct, None, false, false, CStackChangeLeaderNameMsg)             \
    X(StackDismissLeader, bool, false, Direct, None, false, false, CStackDismissLeaderMsg)                   \
    X(ForceDynLevelUnit, bool, false, Direct, None, false, false, CForceDynLevelUnitMsg)                     \
    X(StackChangeOrder, bool, false, Direct, None, false, false, ServerNoRequest)                            \
    X(DropBag, bool, false, Chain, Stack, false, false, CDropBagMsg)                                         \
    X(CloseBag, bool, false, Direct, None, false, false, CCloseBagMsg)                                       \
    X(LeaderDropRod, bool, true, Chain, Stack, false, true, CDropRodMsg)                                     \
    X(RequestPaperdoll, bool, false, Chain, Stack, false, false, CRequestPaperdollMsg)                       \
    X(AiCheatUnitXP, bool, false, Direct, None, false, false, ServerNoRequest)                               \
    X(AiCheatResource, bool, false, Direct, None, false, false, ServerNoRequest)

enum class ServerActionId {
#define KY_SERVER_ACTION_ID(name, ...) name,
    KY_SERVER_ACTIONS(KY_SERVER_ACTION_ID)
#undef KY_SERVER_ACTION_ID
};

struct ServerActionRow {
    ServerActionId id;
    // The action string.
    const char* name;
    bool currentPlayerOnly;
    ServerActionForm form;
    ServerActionTrigger trigger;
    // The trigger is also the stack playing.
    bool stackPlaying;
    // The builder gets the current player, not the acting one.
    bool buildForCurrentPlayer;
};

inline constexpr size_t kServerActionCount = 0
#define KY_SERVER_ACTION_COUNT(...) +1
    KY_SERVER_ACTIONS(KY_SERVER_ACTION_COUNT)
#undef KY_SERVER_ACTION_COUNT
    ;

// Every row in the order of the list; row i has the id of value i.
extern const std::array<ServerActionRow, kServerActionCount> kServerActionRows;

inline const ServerActionRow& GetServerActionRow(ServerActionId id) {
    return kServerActionRows[static_cast<size_t>(id)];
}
