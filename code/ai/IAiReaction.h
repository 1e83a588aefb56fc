/*
 * Declares the interface through which command messages reach a computer player's layer, together
 * with two concrete classes that ignore them. A class derived directly from IAiReaction must
 * define every operation, while one derived from CAiReactionNull overrides just those it needs.
 * The operations return nothing, so a caller is not told whether a message was acted on.
 */
#pragma once
// What a computer-player layer does with the command messages that concern its player: one
// operation per message (and per kind of stack move). The null reaction does nothing; the
// operational layers' reaction is the null one.
#include <cstdint>

// Forward declarations are enough because the messages are only passed by reference; code that
// reads a message's contents needs its full definition.
class CCmdAcceptAllianceMsg;
class CCmdBattleChooseActionMsg;
class CCmdBattleEndMsg;
class CCmdBattleResultMsg;
class CCmdBattleStartMsg;
class CCmdBreakAllianceMsg;
class CCmdBreakRodMsg;
class CCmdCastSpellMsg;
class CCmdChangeOrderMsg;
class CCmdChangeOwnerMsg;
class CCmdCreateStackMsg;
class CCmdDropRodMsg;
class CCmdGiveGoldMsg;
class CCmdMoveStackMsg;
class CCmdNobleActionMsg;
class CCmdPickupBagMsg;
class CCmdProposeAllianceMsg;
class CCmdProposeTradeMsg;
class CCmdStackDestroyedMsg;
class CCmdStackVisitMsg;
class CCmdTradeAcceptMsg;

class IAiReaction {
public:
    // Virtual, so that a reaction can be deleted through a pointer to the interface.
    virtual ~IAiReaction() = default;
    // The one operation that takes plain values instead of a message object.
    virtual void TurnInfo(int32_t turn, bool flagA, bool flagB) = 0;
    virtual void BattleStart(const CCmdBattleStartMsg& msg) = 0;
    virtual void BattleResult(const CCmdBattleResultMsg& msg) = 0;
    virtual void BattleChooseAction(const CCmdBattleChooseActionMsg& msg) = 0;
    virtual void BattleEnd(const CCmdBattleEndMsg& msg) = 0;
    virtual void ProposeTrade(const CCmdProposeTradeMsg& msg) = 0;
    virtual void TradeAccept(const CCmdTradeAcceptMsg& msg) = 0;
    virtual void ProposeAlliance(const CCmdProposeAllianceMsg& msg) = 0;
    virtual void AcceptAlliance(const CCmdAcceptAllianceMsg& msg) = 0;
    virtual void BreakAlliance(const CCmdBreakAllianceMsg& msg) = 0;
    virtual void GiveGold(const CCmdGiveGoldMsg& msg) = 0;
    virtual void StackDestroyed(const CCmdStackDestroyedMsg& msg) = 0;
    virtual void ChangeOwner(const CCmdChangeOwnerMsg& msg) = 0;
    virtual void ChangeOrder(const CCmdChangeOrderMsg& msg) = 0;
    virtual void CreateStack(const CCmdCreateStackMsg& msg) = 0;
    // A move along a path, into a city and out of one.
    virtual void MoveStack(const CCmdMoveStackMsg& msg) = 0;
    // All three move operations take the same message type, so the compiler cannot tell them
    // apart: the caller has to pick the one that fits the move.
    virtual void MoveStackIntoCity(const CCmdMoveStackMsg& msg) = 0;
    virtual void MoveStackOutOfCity(const CCmdMoveStackMsg& msg) = 0;
    virtual void StackVisit(const CCmdStackVisitMsg& msg) = 0;
    virtual void PickupBag(const CCmdPickupBagMsg& msg) = 0;
    virtual void NobleAction(const CCmdNobleActionMsg& msg) = 0;
    virtual void CastSpell(const CCmdCastSpellMsg& msg) = 0;
    virtual void BreakRod(const CCmdBreakRodMsg& msg) = 0;
    virtual void DropRod(const CCmdDropRodMsg& msg) = 0;
};

// An operation added to the interface needs an empty body here as well, or this class and
// CAiReactionOper become abstract and can no longer be created. The override keyword makes the
// compiler reject a signature that no longer matches the interface.
class CAiReactionNull : public IAiReaction {
public:
    void TurnInfo(int32_t, bool, bool) override {}
    void BattleStart(const CCmdBattleStartMsg&) override {}
    void BattleResult(const CCmdBattleResultMsg&) override {}
    void BattleChooseAction(const CCmdBattleChooseActionMsg&) override {}
    void BattleEnd(const CCmdBattleEndMsg&) override {}
    void ProposeTrade(const CCmdProposeTradeMsg&) override {}
    void TradeAccept(const CCmdTradeAcceptMsg&) override {}
    void ProposeAlliance(const CCmdProposeAllianceMsg&) override {}
    void AcceptAlliance(const CCmdAcceptAllianceMsg&) override {}
    void BreakAlliance(const CCmdBreakAllianceMsg&) override {}
    void GiveGold(const CCmdGiveGoldMsg&) override {}
    void StackDestroyed(const CCmdStackDestroyedMsg&) override {}
    void ChangeOwner(const CCmdChangeOwnerMsg&) override {}
    void ChangeOrder(const CCmdChangeOrderMsg&) override {}
    void CreateStack(const CCmdCreateStackMsg&) override {}
    void MoveStack(const CCmdMoveStackMsg&) override {}
    // The move operations do not forward to each other, so a derived class that overrides
    // MoveStack alone still ignores moves into and out of cities.
    void MoveStackIntoCity(const CCmdMoveStackMsg&) override {}
    void MoveStackOutOfCity(const CCmdMoveStackMsg&) override {}
    void StackVisit(const CCmdStackVisitMsg&) override {}
    void PickupBag(const CCmdPickupBagMsg&) override {}
    void NobleAction(const CCmdNobleActionMsg&) override {}
    void CastSpell(const CCmdCastSpellMsg&) override {}
    void BreakRod(const CCmdBreakRodMsg&) override {}
    void DropRod(const CCmdDropRodMsg&) override {}
};

// A distinct type with no members of its own; an override added here would leave CAiReactionNull
// as it is.
class CAiReactionOper : public CAiReactionNull {};
