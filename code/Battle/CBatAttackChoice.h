#pragma once
// The choices of a unit's turn that are no attack: skip, wait, defend, retreat, automatic battle and
// resolve. Each acts on its actor, whatever target the request names; automatic battle and resolve
// change nothing themselves (the engine acts on the choice).
#include "Battle/CBatAttackBase.h"

class CBatAttackChoice : public CBatAttackBase {
public:
    explicit CBatAttackChoice(const CNorvastID& actor) : m_actor(actor) {}

    // The actor's own group.
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    // None.
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;

protected:
    // The choice's effect on the actor.
    virtual void Apply(CBattleState& battle) = 0;

    CNorvastID m_actor;
};

// A choice that any target accepts.
class CBatAttackPlainChoice : public CBatAttackChoice {
public:
    using CBatAttackChoice::CBatAttackChoice;
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
};

class CBatAttackSkip : public CBatAttackPlainChoice {
public:
    using CBatAttackPlainChoice::CBatAttackPlainChoice;

protected:
    void Apply(CBattleState&) override {}
};

// The actor takes one more turn slot at the end of the queue and is marked as having waited.
class CBatAttackWait : public CBatAttackPlainChoice {
public:
    using CBatAttackPlainChoice::CBatAttackPlainChoice;

protected:
    void Apply(CBattleState& battle) override;
};

// The actor defends: its armour in battle rises until its next turn.
class CBatAttackDefend : public CBatAttackPlainChoice {
public:
    using CBatAttackPlainChoice::CBatAttackPlainChoice;

protected:
    void Apply(CBattleState& battle) override;
};

// The actor retreats; after a wait in this round it also skips the next initiative roll.
class CBatAttackRetreat : public CBatAttackPlainChoice {
public:
    using CBatAttackPlainChoice::CBatAttackPlainChoice;

protected:
    void Apply(CBattleState& battle) override;
};

class CBatAttackAutoBattle : public CBatAttackChoice {
public:
    using CBatAttackChoice::CBatAttackChoice;

protected:
    void Apply(CBattleState&) override {}
};

class CBatAttackResolve : public CBatAttackChoice {
public:
    using CBatAttackChoice::CBatAttackChoice;

protected:
    void Apply(CBattleState&) override {}
};
