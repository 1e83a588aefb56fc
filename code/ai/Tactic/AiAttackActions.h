#pragma once
// The actions of the attack goals: a walk onto an enemy stack, a fortification or a rod that reports
// itself finished once the battle (the entry, the breaking of the rod) it aimed at started. A plain
// attack whose strength falls short may instead hold its position for the turn (the wait flag) and
// let the enemy come.
#include "ai/Tactic/CAiMoveStackAction.h"

// A move onto a stack; its status is the move's, with "still running" replaced by the second status
// (1 once the stack's own attack on the target started, else 2). Another battle interrupts it.
class CAiBasicAttackStackAction : public CAiMoveStackAction {
public:
    CAiBasicAttackStackAction(int kind, const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell,
                              int32_t routeMode, int32_t stopShort)
        : CAiMoveStackAction(kind, stack, target, cell, routeMode, stopShort) {}
    void BattleStart(const CCmdBattleStartMsg& msg) override;
    int32_t GetStatus(const INorvastObjectMap* map) override;

protected:
    int32_t m_second = kAiStatusInterrupted;
};

// With the wait flag the stack spends its movement where it stands instead of walking.
class CAiAttackStackAction : public CAiBasicAttackStackAction {
public:
    CAiAttackStackAction(int kind, const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell,
                         bool wait, int32_t stopShort)
        : CAiBasicAttackStackAction(kind, stack, target, cell, 1, stopShort), m_wait(wait) {}
    double AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) override;
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    bool IsWaiting() const { return m_wait; }

private:
    bool m_wait;
};

// A move into a fortification, finished once the stack's attack on it started or it entered.
class CAiBasicAttackCityAction : public CAiMoveStackAction {
public:
    CAiBasicAttackCityAction(int kind, const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell,
                             int32_t routeMode, int32_t stopShort)
        : CAiMoveStackAction(kind, stack, target, cell, routeMode, stopShort) {}
    // The route ends beside the entrance, which no stack may stand on: the walk is asked to stop on
    // the entrance, which the server takes as the attack (a battle against the garrison, or the
    // capture of an empty town).
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    void BattleStart(const CCmdBattleStartMsg& msg) override;
    void MoveStackIntoCity(const CCmdMoveStackMsg& msg) override;
    int32_t GetStatus(const INorvastObjectMap* map) override;

protected:
    int32_t m_second = kAiStatusInterrupted;
};

class CAiAttackCityAction : public CAiBasicAttackCityAction {
public:
    CAiAttackCityAction(int kind, const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell,
                        bool wait, int32_t stopShort)
        : CAiBasicAttackCityAction(kind, stack, target, cell, 1, stopShort), m_wait(wait) {}
    double AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) override;
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    bool IsWaiting() const { return m_wait; }

private:
    bool m_wait;
};

// A step onto a rod next to the stack, finished once the stack broke it.
class CAiAttackRodAction : public CAiMoveStackAction {
public:
    CAiAttackRodAction(const CNorvastID& stack, const CNorvastID& rod, const CKyPoint& cell)
        : CAiMoveStackAction(12, stack, rod, cell, 0, 0) {}
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    void BreakRod(const CCmdBreakRodMsg& msg) override;
    int32_t GetStatus(const INorvastObjectMap* map) override;

private:
    int32_t m_second = kAiStatusInterrupted;
};
