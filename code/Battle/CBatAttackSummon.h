#pragma once
// Summoning during a battle: a new unit joins the actor's own group on an empty cell or on the cell of
// a dead unit (or one that left the battle), which is taken out of the group to make room; and the two
// round effects that end a summoned unit's stay (marking it, then removing it and putting back the
// units it displaced).
#include "Battle/CBatAttackBase.h"

class IAttack;

// The unit type a summon by `attack` brings on the target's cell of `group`, or empty: a large type
// when the cell and its partner have room (both empty, one large unit on both, or `partnerFree`),
// else a small one. Among several candidates the start is drawn; a back-line cell prefers a type
// whose first attack reaches further than adjacent. A target that is neither a position id nor a unit
// of the group gives empty.
CNorvastID ChooseSummonType(const INorvastObjectMap* map, const CNorvastID& attack, const CNorvastID& group,
                            const CNorvastID& target, bool partnerFree);

class CBatAttackSummon : public CBatAttackWithAttack {
public:
    using CBatAttackWithAttack::CBatAttackWithAttack;

    // An empty cell of the actor's group (a position id), or a dead or departed unit of that group
    // standing on it. A dead summoned unit is no target: it is about to be unsummoned itself.
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    // The dead and departed units by the attack's reach, and the empty cells: all of them for a reach
    // of all or any, else the nearest to the actor.
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    // Places the chosen type on the target's cell (a large type on the pair's front cell), hiding the
    // units it displaces; when the group refuses the new unit, the displaced units go back and
    // nothing is recorded.
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
    bool IsSummon(const CBattleState& battle) override;
};

// The shared part of the two unsummon effects: the summoned unit they act on.
class CBatAttackUnsummonBase : public CBatAttackBase {
public:
    explicit CBatAttackUnsummonBase(const CNorvastID& unit) : m_unit(unit) {}

    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;

protected:
    CNorvastID m_unit;
};

// Marks the summoned unit as unsummoned.
class CBatAttackUnsummonEffect : public CBatAttackUnsummonBase {
public:
    using CBatAttackUnsummonBase::CBatAttackUnsummonBase;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};

// Removes the summoned unit from its group and the battle, and puts the units that stood on its cells
// when the battle began back there, visible again (a large one only when both its cells are free).
class CBatAttackUnsummonEffectQueued : public CBatAttackUnsummonBase {
public:
    using CBatAttackUnsummonBase::CBatAttackUnsummonBase;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};
