/*
 * Relays each message to the reaction that GetRunningReaction returns at that moment; the reaction
 * is asked for anew every time and never kept. Most handlers are pure relays generated by one
 * macro. The four written out at the end first report the stack's change to the tactic and then
 * relay the same message.
 */
#include "ai/Tactic/CAiReactionTactic.h"

#include "ai/Tactic/CAiTactic.h"
#include "Protocol/CmdStackMsgs.h"

void CAiReactionTactic::TurnInfo(int32_t turn, bool flagA, bool flagB) {
    m_tactic.GetRunningReaction().TurnInfo(turn, flagA, flagB);
}

// The message type is a separate parameter because handlers can share one, as the three MoveStack
// variants do. A message the tactic itself must act on needs a handwritten handler instead.
#define KY_TACTIC_FORWARD(Name, Msg)                                                                         \
    void CAiReactionTactic::Name(const Msg& msg) {                                                           \
        m_tactic.GetRunningReaction().Name(msg);                                                             \
    }

KY_TACTIC_FORWARD(BattleStart, CCmdBattleStartMsg)
KY_TACTIC_FORWARD(BattleResult, CCmdBattleResultMsg)
KY_TACTIC_FORWARD(BattleChooseAction, CCmdBattleChooseActionMsg)
KY_TACTIC_FORWARD(BattleEnd, CCmdBattleEndMsg)
KY_TACTIC_FORWARD(ProposeTrade, CCmdProposeTradeMsg)
KY_TACTIC_FORWARD(TradeAccept, CCmdTradeAcceptMsg)
KY_TACTIC_FORWARD(ProposeAlliance, CCmdProposeAllianceMsg)
KY_TACTIC_FORWARD(AcceptAlliance, CCmdAcceptAllianceMsg)
KY_TACTIC_FORWARD(BreakAlliance, CCmdBreakAllianceMsg)
KY_TACTIC_FORWARD(GiveGold, CCmdGiveGoldMsg)
KY_TACTIC_FORWARD(MoveStack, CCmdMoveStackMsg)
KY_TACTIC_FORWARD(MoveStackIntoCity, CCmdMoveStackMsg)
KY_TACTIC_FORWARD(MoveStackOutOfCity, CCmdMoveStackMsg)
KY_TACTIC_FORWARD(StackVisit, CCmdStackVisitMsg)
KY_TACTIC_FORWARD(PickupBag, CCmdPickupBagMsg)
KY_TACTIC_FORWARD(NobleAction, CCmdNobleActionMsg)
KY_TACTIC_FORWARD(CastSpell, CCmdCastSpellMsg)
KY_TACTIC_FORWARD(BreakRod, CCmdBreakRodMsg)
KY_TACTIC_FORWARD(DropRod, CCmdDropRodMsg)

#undef KY_TACTIC_FORWARD

void CAiReactionTactic::StackDestroyed(const CCmdStackDestroyedMsg& msg) {
    // Keep this order in all four handlers: the tactic's update may change which reaction is
    // running, so one fetched earlier could belong to an action that is already over.
    m_tactic.OnStackDestroyed(msg.stack);
    m_tactic.GetRunningReaction().StackDestroyed(msg);
}

void CAiReactionTactic::ChangeOwner(const CCmdChangeOwnerMsg& msg) {
    m_tactic.OnOwnerChanged(msg.stack, msg.newOwner);
    m_tactic.GetRunningReaction().ChangeOwner(msg);
}

void CAiReactionTactic::ChangeOrder(const CCmdChangeOrderMsg& msg) {
    // The tactic gets only the stack, the new order and its target, while the running reaction
    // gets the whole message.
    m_tactic.OnOrderChanged(msg.stack, msg.order, msg.orderTarget);
    m_tactic.GetRunningReaction().ChangeOrder(msg);
}

void CAiReactionTactic::CreateStack(const CCmdCreateStackMsg& msg) {
    m_tactic.OnStackCreated(msg.stack, msg.owner);
    m_tactic.GetRunningReaction().CreateStack(msg);
}
