#pragma once
// The visitors that change a stack's own fields (owner, orders, movement points, leader upgrades
// and its bookkeeping), each with its wrapper. The ones that place, move, create and remove stacks
// are in StackPlaceVisitors.h.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

// Movement points less the amount, kept within 0 and the leader's movement.
class CVisitorChangeStackMoveAllowance : public CScenarioVisitor {
public:
    CVisitorChangeStackMoveAllowance(const CNorvastID& stack, int32_t amount, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_amount(amount) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    int32_t m_amount;
};

// A new owner (a player) and sub-race. Stacks and templates of another sub-race that defend this
// stack lose that order; the check runs the same resets in check mode.
class CVisitorChangeStackOwner : public CScenarioVisitor {
public:
    CVisitorChangeStackOwner(const CNorvastID& stack, const CNorvastID& owner, const CNorvastID& subRace,
                             INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_owner(owner), m_subRace(subRace) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    CNorvastID m_owner;
    CNorvastID m_subRace;
};

// The standing order and its target, or with `aiOrder` the computer player's order and target.
class CVisitorChangeStackOrder : public CScenarioVisitor {
public:
    CVisitorChangeStackOrder(const CNorvastID& stack, const LOrderCategory& order, const CNorvastID& target,
                             bool aiOrder, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_order(order), m_target(target), m_aiOrder(aiOrder) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    LOrderCategory m_order;
    CNorvastID m_target;
    bool m_aiOrder;
};

class CVisitorInvisibleStack : public CScenarioVisitor {
public:
    CVisitorInvisibleStack(const CNorvastID& stack, bool invisible, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_invisible(invisible) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    bool m_invisible;
};

// Gives the leader one of the abilities his lord offers him, spending an upgrade point unless
// `free`.
class CVisitorLeaderUpgrade : public CScenarioVisitor {
public:
    CVisitorLeaderUpgrade(const CNorvastID& stack, const CNorvastID& modifier, bool free,
                          INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_modifier(modifier), m_free(free) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    CNorvastID m_modifier;
    bool m_free;
};

// Steps the upgrade points one by one towards the count; a refused step (the rule maximum, or 0)
// answers false and leaves the points where they got.
class CVisitorLeaderUpgradeCount : public CScenarioVisitor {
public:
    CVisitorLeaderUpgradeCount(const CNorvastID& stack, int32_t count, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_count(count) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    int32_t m_count;
};

// Refused outside 1..99.
class CVisitorChangeStackCreationLevel : public CScenarioVisitor {
public:
    CVisitorChangeStackCreationLevel(const CNorvastID& stack, int32_t level, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_level(level) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    int32_t m_level;
};

class CVisitorIncrementStackBattleNumber : public CScenarioVisitor {
public:
    CVisitorIncrementStackBattleNumber(const CNorvastID& stack, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
};

class CVisitorSetStackBattleNumber : public CScenarioVisitor {
public:
    CVisitorSetStackBattleNumber(const CNorvastID& stack, int32_t number, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_number(number) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    int32_t m_number;
};

// The template the stack was made from: the empty id or a stack template.
class CVisitorSetStackSrcTemplate : public CScenarioVisitor {
public:
    CVisitorSetStackSrcTemplate(const CNorvastID& stack, const CNorvastID& stackTemplate,
                                INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_template(stackTemplate) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    CNorvastID m_template;
};

bool VisitorChangeStackMoveAllowance(const CNorvastID& stack, int32_t amount, INorvastObjectMap* map,
                                     int mode);
bool VisitorChangeStackOwner(const CNorvastID& stack, const CNorvastID& owner, const CNorvastID& subRace,
                             INorvastObjectMap* map, int mode);
bool VisitorChangeStackOrder(const CNorvastID& stack, const LOrderCategory& order, const CNorvastID& target,
                             bool aiOrder, INorvastObjectMap* map, int mode);
bool VisitorInvisibleStack(const CNorvastID& stack, bool invisible, INorvastObjectMap* map, int mode);
bool VisitorLeaderUpgrade(const CNorvastID& stack, const CNorvastID& modifier, bool free,
                          INorvastObjectMap* map, int mode);
bool VisitorLeaderUpgradeCount(const CNorvastID& stack, int32_t count, INorvastObjectMap* map, int mode);
bool VisitorChangeStackCreationLevel(const CNorvastID& stack, int32_t level, INorvastObjectMap* map,
                                     int mode);
bool VisitorIncrementStackBattleNumber(const CNorvastID& stack, INorvastObjectMap* map, int mode);
bool VisitorSetStackBattleNumber(const CNorvastID& stack, int32_t number, INorvastObjectMap* map, int mode);
bool VisitorSetStackSrcTemplate(const CNorvastID& stack, const CNorvastID& stackTemplate,
                                INorvastObjectMap* map, int mode);
