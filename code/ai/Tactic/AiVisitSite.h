#pragma once
// The goals that send a stack to a site of the target finder's site list and spend the turn budget
// there: spells at a mage tower (kind 6), items at a merchant (7), revival and healing potions at a
// merchant with a mission (8) and training at a trainer (9). Every purchase happens when the server
// reports the stack's visit, and lowers the budget.
#include "ai/Tactic/CAiMoveStackAction.h"

#include <memory>
#include <vector>

class CCurrency;
class LItemCategory;

// The spells the player knows on average over the players that are not captured (the player and
// the neutral player among them, integer division), less the number the player knows.
int32_t AiSpellGap(const INorvastObjectMap* map, const CNorvastID& player);
// The spells of the mage tower, in its order, that the player may buy there, does not know and the
// budget can pay. Spells the global data lacks are passed over.
std::vector<CNorvastID> AiBuyableSpells(const INorvastObjectMap* map, const CNorvastID& site,
                                        const CNorvastID& player, const CCurrency& budget);

// The goals; each proposes the sites of its kind of the finder's site list, none for a stack whose
// owner is captured.
class CAiVisitSite : public IAiTacticActionComposed {
public:
    explicit CAiVisitSite(int kind) : m_kind(kind) {}
    int Kind() const override { return m_kind; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override;

protected:
    // Whether the site is one this goal visits with the stack.
    virtual bool Accepts(const INorvastObjectMap* map, const CNorvastID& site, IAiStack& role,
                         IAiTacticInternal& tactic) const = 0;
    virtual std::unique_ptr<IAiTacticActionEval> MakeEval(IAiStack& role, const CNorvastID& site,
                                                          const CKyPoint& cell) const = 0;

private:
    int m_kind;
};

class CAiVisitMage : public CAiVisitSite {
public:
    CAiVisitMage() : CAiVisitSite(6) {}

protected:
    bool Accepts(const INorvastObjectMap* map, const CNorvastID& site, IAiStack& role,
                 IAiTacticInternal& tactic) const override;
    std::unique_ptr<IAiTacticActionEval> MakeEval(IAiStack& role, const CNorvastID& site,
                                                  const CKyPoint& cell) const override;
};

class CAiVisitMerchant : public CAiVisitSite {
public:
    CAiVisitMerchant() : CAiVisitSite(7) {}

protected:
    bool Accepts(const INorvastObjectMap* map, const CNorvastID& site, IAiStack& role,
                 IAiTacticInternal& tactic) const override;
    std::unique_ptr<IAiTacticActionEval> MakeEval(IAiStack& role, const CNorvastID& site,
                                                  const CKyPoint& cell) const override;
};

class CAiVisitTemple : public CAiVisitSite {
public:
    CAiVisitTemple() : CAiVisitSite(8) {}

protected:
    bool Accepts(const INorvastObjectMap* map, const CNorvastID& site, IAiStack& role,
                 IAiTacticInternal& tactic) const override;
    std::unique_ptr<IAiTacticActionEval> MakeEval(IAiStack& role, const CNorvastID& site,
                                                  const CKyPoint& cell) const override;
};

// A trainer is proposed only when some unit of the stack may be trained and the budget pays one
// step of its type's training.
class CAiVisitTrainer : public CAiVisitSite {
public:
    CAiVisitTrainer() : CAiVisitSite(9) {}

protected:
    bool Accepts(const INorvastObjectMap* map, const CNorvastID& site, IAiStack& role,
                 IAiTacticInternal& tactic) const override;
    std::unique_ptr<IAiTacticActionEval> MakeEval(IAiStack& role, const CNorvastID& site,
                                                  const CKyPoint& cell) const override;
};

// An evaluation of one site for the stack: the site and its entrance cell.
class CAiVisitSiteActionEval : public CAiTacticActionEvalSimple {
public:
    CAiVisitSiteActionEval(const CNorvastID& stack, const CAiAttitudes* attitudes, const CNorvastID& site,
                           const CKyPoint& cell)
        : CAiTacticActionEvalSimple(site, cell), m_stack(stack), m_attitudes(attitudes) {}
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;
    // The score, kAiNoScore when the site is no candidate.
    virtual double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const = 0;
    // The action for the scored site; null for none.
    virtual std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map) const = 0;

protected:
    // The base less k times the distance to the entrance.
    double LessDistance(const INorvastObjectMap* map, double score, double k) const;
    // A plain walk of the evaluation's kind onto the entrance.
    std::unique_ptr<IAiTacticAction> PlainMove() const;

    CNorvastID m_stack;
    const CAiAttitudes* m_attitudes;
};

class CAiVisitMageActionEval : public CAiVisitSiteActionEval {
public:
    using CAiVisitSiteActionEval::CAiVisitSiteActionEval;
    int Kind() const override { return 6; }
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const override;
    // Beside the tower the visit, nothing without moves left; farther a plain walk.
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map) const override;
};

class CAiVisitMerchantActionEval : public CAiVisitSiteActionEval {
public:
    using CAiVisitSiteActionEval::CAiVisitSiteActionEval;
    int Kind() const override { return 7; }
    // Nothing while the stack carries an item for every unit.
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const override;
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map) const override;
};

class CAiVisitTempleActionEval : public CAiVisitSiteActionEval {
public:
    using CAiVisitSiteActionEval::CAiVisitSiteActionEval;
    int Kind() const override { return 8; }
    // Nothing while the stack's worst wound ratio is below 0.3, or the site sells no potion the
    // stack needs at a price the budget pays.
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const override;
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map) const override;
};

class CAiVisitTrainerActionEval : public CAiVisitSiteActionEval {
public:
    using CAiVisitSiteActionEval::CAiVisitSiteActionEval;
    int Kind() const override { return 9; }
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const override;
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map) const override;
};

// The walk onto the site's entrance and the purchases when the server reports the visit. While the
// walk runs the action answers its own state: 2 until the visit for mage and merchant, 1 from the
// first step on for temple and trainer.
class CAiVisitSiteAction : public CAiMoveStackAction {
public:
    CAiVisitSiteAction(int kind, const CNorvastID& stack, const CNorvastID& site, const CKyPoint& cell,
                       bool finishedWhenWalked)
        : CAiMoveStackAction(kind, stack, site, cell, 1, 0), m_finishedWhenWalked(finishedWhenWalked) {}
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    int32_t GetStatus(const INorvastObjectMap* map) override;
    // The stack's visit of the site: the purchases, then the action is finished.
    void StackVisit(const CCmdStackVisitMsg& msg) override;

protected:
    virtual void Visit(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) = 0;
    CNorvastID Owner() const;

private:
    bool m_finishedWhenWalked;
    int32_t m_state = kAiStatusInterrupted;
};

class CAiVisitMageAction : public CAiVisitSiteAction {
public:
    CAiVisitMageAction(const CNorvastID& stack, const CNorvastID& site, const CKyPoint& cell)
        : CAiVisitSiteAction(6, stack, site, cell, false) {}

protected:
    // The buyable spells shuffled; as many bought, in that order, as the spell gap asks (one at
    // least) while the budget pays.
    void Visit(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) override;
};

class CAiVisitMerchantAction : public CAiVisitSiteAction {
public:
    CAiVisitMerchantAction(const CNorvastID& stack, const CNorvastID& site, const CKyPoint& cell)
        : CAiVisitSiteAction(7, stack, site, cell, false) {}

protected:
    // Up to the free places' number of items, each drawn from a pool holding every piece on sale.
    void Visit(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) override;
};

class CAiVisitTempleAction : public CAiVisitSiteAction {
public:
    CAiVisitTempleAction(const CNorvastID& stack, const CNorvastID& site, const CKyPoint& cell)
        : CAiVisitSiteAction(8, stack, site, cell, true) {}

protected:
    // A revival potion per dead unit, then a healing potion per wounded living unit, each walk ending
    // at the first potion that cannot be bought.
    void Visit(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) override;
};

class CAiVisitTrainerAction : public CAiVisitSiteAction {
public:
    CAiVisitTrainerAction(const CNorvastID& stack, const CNorvastID& site, const CKyPoint& cell)
        : CAiVisitSiteAction(9, stack, site, cell, true) {}

protected:
    // Every unit that may be trained buys what its owner can pay; the budget pays without a test.
    void Visit(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) override;
};
