#pragma once
// The battle engine: whose turn it is, what the unit may do, what its action does, the start of
// each turn, the end of rounds and of the battle. It keeps nothing between calls: the whole battle
// lives in the CBattleState it works on, and the units in the object map, which it changes only
// through the battle actions and visitors. Every result the players must see leaves through an
// IResultSender.
#include "BattleRecord/CBatActionChoices.h"
#include "GlobalData/CNorvastID.h"

class CBatActionResult;
class CBattleState;
class INorvastObjectMap;
class LAttackClass;

class CBatLogic {
public:
    // The server's sink of action results; called once for every finished result.
    class IResultSender {
    public:
        virtual void Send(INorvastObjectMap* map, CBattleState* state, const CBatActionResult& result,
                          const LAttackClass& attackClass) = 0;

    protected:
        ~IResultSender() = default;
    };

    CBatLogic(INorvastObjectMap* map, CBattleState* state);
    virtual ~CBatLogic();
    CBatLogic(const CBatLogic&) = delete;
    CBatLogic& operator=(const CBatLogic&) = delete;

    // Only while the round is 0 and no opening phase is set: queues the shape-copying units that act
    // before round 1; answers whether any was queued (the caller stores it as the opening-phase bit).
    bool StartBattle();
    // The start of the current unit's turn: cures, orphaned summons, ends of effects, poison and
    // frostbite, lost turns, retreats.
    void BeginUnitTurn(IResultSender& sender);
    void ProcessRoundEffects(IResultSender& sender) { BeginUnitTurn(sender); }
    // Once the battle is over: used items, summons and transformations undone, the winner's result,
    // the duel's leaders back in place.
    void FinishBattle(IResultSender& sender);
    void RunAutomaticTurns(IResultSender& sender) { FinishBattle(sender); }

    // The unit in the first queue slot; an empty queue first gets the next round's order.
    CNorvastID GetCurrentUnit();
    void GetCurrentChoices(CBatActionChoices& choices);
    // Runs the current unit's chosen action. A kind outside 0..7, or an attack, wait or item use
    // the choices do not offer (another owner, a target outside the offered set), is refused with
    // no result and no change.
    void ProcessAction(IResultSender& sender, int kind, const CNorvastID& target, const CNorvastID& owner);

    bool IsBattleOver() const;
    CNorvastID GetWinnerGroupId() const;

private:
    INorvastObjectMap* m_map;
    CBattleState* m_state;
};

// The actions `unit` may choose now (see CBatActionChoices); the choices are cleared first.
void GetBattleActionChoices(INorvastObjectMap* map, CBattleState* state, const CNorvastID& unit,
                            CBatActionChoices& choices);
