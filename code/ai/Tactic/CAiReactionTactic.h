#pragma once
// The tactical layer's reaction: keeps the layer's stack queue up to date when stacks are destroyed,
// change owner or order, or are created, then hands every message on to the reaction of the action
// running at that moment (fetched after the upkeep, which may end that action's work).
// Built with the tactic, in its source.
#include "ai/IAiReaction.h"

class CAiTactic;

class CAiReactionTactic : public IAiReaction {
public:
    explicit CAiReactionTactic(CAiTactic& tactic) : m_tactic(tactic) {}

    void TurnInfo(int32_t turn, bool flagA, bool flagB) override;
    void BattleStart(const CCmdBattleStartMsg& msg) override;
    void BattleResult(const CCmdBattleResultMsg& msg) override;
    void BattleChooseAction(const CCmdBattleChooseActionMsg& msg) override;
    void BattleEnd(const CCmdBattleEndMsg& msg) override;
    void ProposeTrade(const CCmdProposeTradeMsg& msg) override;
    void TradeAccept(const CCmdTradeAcceptMsg& msg) override;
    void ProposeAlliance(const CCmdProposeAllianceMsg& msg) override;
    void AcceptAlliance(const CCmdAcceptAllianceMsg& msg) override;
    void BreakAlliance(const CCmdBreakAllianceMsg& msg) override;
    void GiveGold(const CCmdGiveGoldMsg& msg) override;
    void StackDestroyed(const CCmdStackDestroyedMsg& msg) override;
    void ChangeOwner(const CCmdChangeOwnerMsg& msg) override;
    void ChangeOrder(const CCmdChangeOrderMsg& msg) override;
    void CreateStack(const CCmdCreateStackMsg& msg) override;
    void MoveStack(const CCmdMoveStackMsg& msg) override;
    void MoveStackIntoCity(const CCmdMoveStackMsg& msg) override;
    void MoveStackOutOfCity(const CCmdMoveStackMsg& msg) override;
    void StackVisit(const CCmdStackVisitMsg& msg) override;
    void PickupBag(const CCmdPickupBagMsg& msg) override;
    void NobleAction(const CCmdNobleActionMsg& msg) override;
    void CastSpell(const CCmdCastSpellMsg& msg) override;
    void BreakRod(const CCmdBreakRodMsg& msg) override;
    void DropRod(const CCmdDropRodMsg& msg) override;

private:
    CAiTactic& m_tactic;
};
