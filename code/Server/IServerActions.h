/*
 * Turns one table of request and action pairs into an abstract interface by macro expansion, so a
 * handler calls an entry by action name and the compiler checks that the request class fits. The
 * table macro stays defined after the class, which lets other code expand the same rows for its
 * own purpose. The same pairs also stand in the request column of KY_SERVER_ACTIONS, in a slightly
 * different order, so a pair changed in one list has to be changed in the other as well.
 */
#pragma once
// The door through which the server's request handlers reach the game actions: one entry per action
// a player's request asks for, named by its action string, each taking the acting player (the seat
// of the sender) and the checked request. The actions decide for themselves whether only the
// current player may act.
#include "GlobalData/CNorvastID.h"
#include "Protocol/RequestMsgs.h"

// The requests whose handler is the action of the same row: X(request class, action).
#define KY_SERVER_REQUEST_ACTIONS(X)                                                                         \
    X(CReqEndTurnMsg, EndTurn)                                                                               \
    X(CStackMoveMsg, StackMove)                                                                              \
    X(CStackBattleActionMsg, StackBattleAction)                                                              \
    X(CSiteBuyItemMsg, SiteBuyItem)                                                                          \
    X(CSiteSellItemMsg, SiteSellItem)                                                                        \
    X(CSiteBuySpellMsg, SiteBuySpell)                                                                        \
    X(CSiteBuyUnitMsg, SiteBuyUnit)                                                                          \
    X(CSiteTrainUnitMsg, SiteTrainUnit)                                                                      \
    X(CNobleActionMsg, NobleAction)                                                                          \
    X(CNobleActionCancelMsg, NobleActionCancel)                                                              \
    X(CSpellCastMsg, SpellCast)                                                                              \
    X(CSpellResearchMsg, SpellResearch)                                                                      \
    X(CCastWandScrollMsg, CastWandScroll)                                                                    \
    X(CCityGrowMsg, VillageGrow)                                                                             \
    X(CCityBuildMsg, CapitalBuildStruct)                                                                     \
    X(CGiveResourceMsg, GiveResource)                                                                        \
    X(CProposeTradeMsg, ProposeTrade)                                                                        \
    X(CAcceptTradeMsg, AcceptTrade)                                                                          \
    X(CProposeAllianceMsg, ProposeAlliance)                                                                  \
    X(CAcceptAllianceMsg, AcceptAlliance)                                                                    \
    X(CBreakAllianceMsg, BreakAlliance)                                                                      \
    X(CStackSwapUnitMsg, StackSwapUnit)                                                                      \
    X(CStackEnrollLeaderMsg, StackEnrollLeader)                                                              \
    X(CStackChangeLeaderNameMsg, StackChangeLeaderName)                                                      \
    X(CStackDismissLeaderMsg, StackDismissLeader)                                                            \
    X(CStackEnrollUnitMsg, StackEnrollUnit)                                                                  \
    X(CStackDismissUnitMsg, StackDismissUnit)                                                                \
    X(CForceDynLevelUnitMsg, ForceDynLevelUnit)                                                              \
    X(CStackExchangeItemMsg, StackExchangeItem)                                                              \
    X(CStackEquipItemMsg, StackEquipItem)                                                                    \
    X(CStackUpgLeadersMsg, StackUpgLeaders)                                                                  \
    X(CStackUsePotionMsg, StackUsePotion)                                                                    \
    X(CStackHealUnitMsg, StackHealUnit)                                                                      \
    X(CStackReviveUnitMsg, StackReviveUnit)                                                                  \
    X(CDropBagMsg, DropBag)                                                                                  \
    X(CCloseBagMsg, CloseBag)                                                                                \
    X(CDropRodMsg, LeaderDropRod)                                                                            \
    X(CRequestPaperdollMsg, RequestPaperdoll)

// Apart from BeginTurn the entries come from the table, so adding a row adds a pure virtual
// method, and a derived class stays abstract until it implements that method. Rows marked
// ServerNoRequest in KY_SERVER_ACTIONS, such as Chat or EndBattle, have no entry here; BeginTurn
// is one of them too, but is declared by hand because it takes only the player.
class IServerActions {
public:
    // Virtual so that deleting an implementation through a pointer to this interface also runs the
    // derived destructor.
    virtual ~IServerActions() = default;
// The second column becomes the method name and the first its parameter type: X(CCityGrowMsg,
// VillageGrow) gives VillageGrow(const CNorvastID& player, const CCityGrowMsg& request). Every
// generated entry returns bool, including StackMove, whose row in KY_SERVER_ACTIONS says void; a
// void method with the same parameters therefore cannot override it.
#define KY_SERVER_ACTION_ENTRY(Request, Action)                                                              \
    virtual bool Action(const CNorvastID& player, const Request& request) = 0;
    // Each row expands to a full declaration with its own semicolon, so none follows here. The
    // helper macro is needed only for this expansion and is undefined straight after it, which
    // keeps its name free for files that include this header.
    KY_SERVER_REQUEST_ACTIONS(KY_SERVER_ACTION_ENTRY)
#undef KY_SERVER_ACTION_ENTRY
    // The start of a player's turn that the host client's batch had deferred.
    virtual bool BeginTurn(const CNorvastID& player) = 0;
};
