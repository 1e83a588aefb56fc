#pragma once
// The one list of the server's actions: every action string with how it runs. ServerActions gets
// its methods, the action ids and the rows from it, so an action is one line here.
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

// X(name, return type, current player only, form, trigger, stack playing, built for the current
// player rather than the acting one)
#define KY_SERVER_ACTIONS(X)                                                                                 \
    X(EndTurn, bool, true, EndTurn, None, false, false)                                                      \
    X(BeginTurn, bool, false, TurnStart, None, false, false)                                                 \
    X(BeginNewTurn, bool, false, NewTurn, None, false, false)                                                \
    X(Chat, bool, false, Chat, None, false, false)                                                           \
    X(EndBattle, bool, false, Chain, Stack, false, false)                                                    \
    X(StackMove, void, true, Chain, Stack, true, true)                                                       \
    X(StackEmptyMoveAllowance, bool, false, Direct, None, false, false)                                      \
    X(StackBattleAction, bool, false, Direct, None, false, false)                                            \
    X(SiteBuyItem, bool, true, Direct, None, false, false)                                                   \
    X(SiteSellItem, bool, true, Direct, None, false, false)                                                  \
    X(SiteBuySpell, bool, true, Direct, None, false, false)                                                  \
    X(SiteBuyUnit, bool, true, Direct, None, false, false)                                                   \
    X(SiteTrainUnit, bool, true, Direct, None, false, false)                                                 \
    X(NobleAction, bool, true, Chain, Stack, false, false)                                                   \
    X(NobleActionCancel, bool, true, Chain, Stack, false, false)                                             \
    X(SpellCast, bool, true, Chain, None, false, false)                                                      \
    X(CastWandScroll, bool, true, Chain, None, false, false)                                                 \
    X(SpellResearch, bool, true, Chain, None, false, false)                                                  \
    X(VillageGrow, bool, false, Chain, None, false, false)                                                   \
    X(CapitalBuildStruct, bool, false, Chain, None, false, false)                                            \
    X(DiploRelationPrev, bool, false, Chain, None, false, false)                                             \
    X(GiveResource, bool, false, Chain, None, false, false)                                                  \
    X(ProposeTrade, bool, false, Chain, None, false, false)                                                  \
    X(AcceptTrade, bool, false, Chain, None, false, false)                                                   \
    X(ProposeAlliance, bool, false, Chain, None, false, false)                                               \
    X(AcceptAlliance, bool, false, Chain, None, false, false)                                                \
    X(BreakAlliance, bool, false, Chain, None, false, false)                                                 \
    X(StackSwapUnit, bool, false, Direct, None, false, false)                                                \
    X(StackReorder, bool, false, Direct, None, false, false)                                                 \
    X(StackEnrollLeader, bool, false, Direct, None, false, false)                                            \
    X(StackEnrollUnit, bool, false, Direct, None, false, false)                                              \
    X(StackDismissUnit, bool, false, Direct, None, false, false)                                             \
    X(StackExchangeItem, bool, false, Direct, None, false, false)                                            \
    X(StackEquipItem, bool, false, Direct, None, false, false)                                               \
    X(StackUpgLeaders, bool, false, Direct, None, false, false)                                              \
    X(StackUsePotion, bool, false, Direct, None, false, false)                                               \
    X(StackHealUnit, bool, false, Direct, None, false, false)                                                \
    X(StackReviveUnit, bool, false, Direct, None, false, false)                                              \
    X(StackChangeLeaderName, bool, false, Direct, None, false, false)                                        \
    X(StackDismissLeader, bool, false, Direct, None, false, false)                                           \
    X(ForceDynLevelUnit, bool, false, Direct, None, false, false)                                            \
    X(StackChangeOrder, bool, false, Direct, None, false, false)                                             \
    X(DropBag, bool, false, Chain, Stack, false, false)                                                      \
    X(CloseBag, bool, false, Direct, None, false, false)                                                     \
    X(LeaderDropRod, bool, false, Chain, Stack, false, true)                                                 \
    X(RequestPaperdoll, bool, false, Chain, Stack, false, false)                                             \
    X(AiCheatUnitXP, bool, false, Direct, None, false, false)                                                \
    X(AiCheatResource, bool, false, Direct, None, false, false)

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
