#pragma once
// What a stack's order lets the computer player do with it: every goal and evaluation its role
// proposes passes the stack's action filter first. The filter is chosen by the stack's effective
// order and holds what the order points at.
#include "ai/Tactic/AiGoalKinds.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

class IAiTacticActionEval;
class INorvastObjectMap;

class IAiActionFilter {
public:
    virtual ~IAiActionFilter() = default;
    virtual bool AllowsGoal(const IAiTacticActionComposed& goal) const = 0;
    virtual bool AllowsEvaluation(const IAiTacticActionEval& eval) const = 0;
};

// A stack without orders: every goal but those that serve an order, every evaluation. One shared
// object serves every stack that has no filter of its own.
class CAiActionFilterFree : public IAiActionFilter {
public:
    bool AllowsGoal(const IAiTacticActionComposed& goal) const override;
    bool AllowsEvaluation(const IAiTacticActionEval&) const override { return true; }
    static const CAiActionFilterFree& Shared();
};

// Nothing at all.
class CAiActionFilterStand : public IAiActionFilter {
public:
    bool AllowsGoal(const IAiTacticActionComposed&) const override { return false; }
    bool AllowsEvaluation(const IAiTacticActionEval&) const override { return false; }
};

// Goals of the listed kinds; every evaluation, or (with `evalKinds`) those of the listed kinds.
class CAiActionFilterKinds : public IAiActionFilter {
public:
    CAiActionFilterKinds(std::initializer_list<int> goalKinds, bool evalKinds);
    bool AllowsGoal(const IAiTacticActionComposed& goal) const override;
    bool AllowsEvaluation(const IAiTacticActionEval& eval) const override;

protected:
    bool HasKind(int kind) const;

private:
    uint64_t m_kinds = 0;
    bool m_evalKinds = false;
};

class CAiActionFilterGuard : public CAiActionFilterKinds {
public:
    CAiActionFilterGuard() : CAiActionFilterKinds({kAiGoalGuard}, false) {}
};

class CAiActionFilterDefendParty : public CAiActionFilterKinds {
public:
    CAiActionFilterDefendParty() : CAiActionFilterKinds({kAiGoalDefendParty}, false) {}
};

class CAiActionFilterRoam : public CAiActionFilterKinds {
public:
    CAiActionFilterRoam()
        : CAiActionFilterKinds(
              {kAiGoalAttackStackRoam, kAiGoalAttackCityRoam, kAiGoalTakeBagRoam, kAiGoalEnterCityRoam}, true) {}
};

class CAiActionFilterBezerk : public CAiActionFilterKinds {
public:
    CAiActionFilterBezerk() : CAiActionFilterKinds({kAiGoalAttackStackBezerk, kAiGoalAttackCityBezerk}, false) {}
};

class CAiActionFilterStealMerchant : public CAiActionFilterKinds {
public:
    CAiActionFilterStealMerchant()
        : CAiActionFilterKinds({kAiGoalTakeBag, kAiGoalNobleMerchant, kAiGoalGiveItems, kAiGoalRetreat}, true) {}
};

// Goals of the listed kinds; evaluations of those kinds aimed at the order target only.
class CAiActionFilterTarget : public CAiActionFilterKinds {
public:
    CAiActionFilterTarget(std::initializer_list<int> kinds, const CNorvastID& target)
        : CAiActionFilterKinds(kinds, true), m_target(target) {}
    bool AllowsEvaluation(const IAiTacticActionEval& eval) const override;

protected:
    CNorvastID m_target;
};

class CAiActionFilterAttackParty : public CAiActionFilterTarget {
public:
    explicit CAiActionFilterAttackParty(const CNorvastID& target)
        : CAiActionFilterTarget({kAiGoalAttackParty}, target) {}
};

class CAiActionFilterSecureCity : public CAiActionFilterTarget {
public:
    explicit CAiActionFilterSecureCity(const CNorvastID& target)
        : CAiActionFilterTarget({kAiGoalSecureCity}, target) {}
};

class CAiActionFilterMoveToZone : public CAiActionFilterTarget {
public:
    explicit CAiActionFilterMoveToZone(const CNorvastID& target)
        : CAiActionFilterTarget({kAiGoalMoveToLocation}, target) {}
};

class CAiActionFilterAssist : public CAiActionFilterTarget {
public:
    explicit CAiActionFilterAssist(const CNorvastID& target)
        : CAiActionFilterTarget({kAiGoalAssistMove, kAiGoalGiveItems}, target) {}
};

// Defends the location's area: its evaluations aim at cells within the location range of the
// location's cell.
class CAiActionFilterDefendLocation : public IAiActionFilter {
public:
    CAiActionFilterDefendLocation(const CKyPoint& cell, int32_t range) : m_cell(cell), m_range(range) {}
    bool AllowsGoal(const IAiTacticActionComposed& goal) const override;
    bool AllowsEvaluation(const IAiTacticActionEval& eval) const override;

private:
    CKyPoint m_cell;
    int32_t m_range;
};

// Defends the city: the defence of that city, and attacks on stacks that came within 7 cells of
// where the stack stood when the filter was made.
class CAiActionFilterDefendCity : public IAiActionFilter {
public:
    CAiActionFilterDefendCity(const CNorvastID& target, const CKyPoint& cell) : m_target(target), m_cell(cell) {}
    bool AllowsGoal(const IAiTacticActionComposed& goal) const override;
    bool AllowsEvaluation(const IAiTacticActionEval& eval) const override;

private:
    CNorvastID m_target;
    CKyPoint m_cell;
};

// The filter of the stack's effective order; null for L_NORMAL (the shared free filter applies)
// and for a stack that does not exist.
std::unique_ptr<IAiActionFilter> MakeActionFilter(const INorvastObjectMap* map, const CNorvastID& stack);
