#pragma once
// The actions that change a unit's type for the rest of the battle, and the effect that changes it
// back: a transformation of an enemy into a type of the transformation table, a unit transforming
// itself, a shape-copier taking the type of another unit, the loss of a level to the previous type of
// the upgrade chain, and the end of any of these.
#include "Battle/CBatAttackBase.h"

#include <memory>
#include <vector>

class CBattleState;
class IAttack;

// Whether the unit carries one of the transformation statuses (by another unit, its lasting flag, by
// itself, a copy, a drained level).
bool IsTransformed(const CBattleState& battle, const CNorvastID& unit);
// Clears the transformation statuses and the transform round.
void ClearTransformStatuses(const CNorvastID& unit, CBattleState& battle);
// The form a unit at `position` of its group takes from the candidates: one is taken as it is; of
// several, a random start (a modulo draw of the battle's source) for the front line (even position),
// and for the back line the first candidate from there on, wrapping, whose first attack does not
// need an adjacent enemy, else the start. Empty without candidates.
CNorvastID ChooseTransformTypeFrom(const std::vector<CNorvastID>& candidates, int position);
// The same over the transformation table's candidates of the attack for small or large units.
CNorvastID ChooseTransformType(const CNorvastID& attack, int position, bool small);
// The type a unit of this type falls back to: the previous type of a racial soldier or of a leader;
// empty for any other type and for an id naming no type.
CNorvastID GetPreviousLevelType(const CNorvastID& unitType);

// Turns an enemy into one of the attack's candidate types for its size; the form is chosen by the
// acting unit's position, so a back-line actor gives a form that fights from afar.
class CBatAttackTransformOther : public CBatAttackWithAttack {
public:
    CBatAttackTransformOther(const INorvastObjectMap* map, const CNorvastID& actor,
                             const CNorvastID& attackOwner, int attackNumber);

    // An enemy that is no illusion or guardian, not already of a candidate type for its size, and
    // for whose size there is a candidate at all.
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool UsesHitRoll(const CBattleState& battle, const CNorvastID& target) override;
    bool IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                  const CNorvastID& target) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;

private:
    const std::vector<CNorvastID>& Candidates(bool small) const { return small ? m_small : m_large; }

    std::vector<CNorvastID> m_small;
    std::vector<CNorvastID> m_large;
};

// A unit that transforms itself; against other units it fights with its alternative attack, the
// inner action. An item with this attack has no inner action: it transforms a unit of its bearer's
// group.
class CBatAttackTransformSelf : public CBatAttackWithAttack {
public:
    CBatAttackTransformSelf(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& actor,
                            const CNorvastID& attackOwner, int attackNumber);

    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    void AddExtraTargets(const INorvastObjectMap* map, const CBattleState& battle,
                         CBatTargetList& targets) override;
    bool IsValidItemTarget(const INorvastObjectMap* map, const CBattleState& battle,
                           const CNorvastID& target) override;
    bool UsesHitRoll(const CBattleState& battle, const CNorvastID& target) override;
    bool DisablesTarget(const INorvastObjectMap* map, const CBattleState& battle,
                        const CNorvastID& target) override;
    bool IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                  const CNorvastID& target) override;
    void OnMiss(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                CBatActionResult& result) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    bool GetItemAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
    bool IsReviveItem(const CBattleState& battle, const INorvastObjectMap* map) override;
    bool IsRevive(const CBattleState& battle) override;
    bool IsHeal(const CBattleState& battle) override;
    bool IsDoppelganger(const CBattleState& battle) override;
    bool IsSummon(const CBattleState& battle) override;

private:
    // Whether a target entry for the actor's own group counts as negative in this action's list.
    bool OwnGroupIsOther(const CBattleState& battle);

    std::unique_ptr<IBatAttack> m_inner;
};

// A unit that takes the type of a small unit of either group; once it is transformed, or when it
// finds nobody to copy, it fights with its alternative attack, the inner action. At the battle's
// start (the opening flag) it keeps its copy open so that the opening phase can look for targets.
class CBatAttackDoppelganger : public CBatAttackWithAttack {
public:
    CBatAttackDoppelganger(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& actor,
                           const CNorvastID& attackOwner, int attackNumber, bool opening);

    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    void AddExtraTargets(const INorvastObjectMap* map, const CBattleState& battle,
                         CBatTargetList& targets) override;
    bool IsValidItemTarget(const INorvastObjectMap* map, const CBattleState& battle,
                           const CNorvastID& target) override;
    bool UsesHitRoll(const CBattleState& battle, const CNorvastID& target) override;
    bool DisablesTarget(const INorvastObjectMap* map, const CBattleState& battle,
                        const CNorvastID& target) override;
    bool IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                  const CNorvastID& target) override;
    void OnMiss(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                CBatActionResult& result) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    bool GetItemAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
    bool IsReviveItem(const CBattleState& battle, const INorvastObjectMap* map) override;
    bool IsRevive(const CBattleState& battle) override;
    bool IsHeal(const CBattleState& battle) override;
    bool IsDoppelganger(const CBattleState& battle) override;
    bool IsSummon(const CBattleState& battle) override;

    bool IsCopyEnabled() const { return m_copyEnabled; }

private:
    bool IsActive(const CBattleState& battle) const;
    // The units it may copy: its own group by its attack's reach, then the other group's as negative
    // entries.
    void FillCopyTargets(const INorvastObjectMap* map, const CBattleState& battle, CBatTargetList& targets);
    // The inner action answers while the copy is done; with the copy disabled nobody does.
    bool InnerAnswers() const { return m_inner && m_copyEnabled; }

    std::unique_ptr<IBatAttack> m_inner;
    bool m_copyEnabled = true;
    bool m_opening;
};

// An enemy falls back to the previous type of its upgrade chain.
class CBatAttackDrainLevel : public CBatAttackWithAttack {
public:
    using CBatAttackWithAttack::CBatAttackWithAttack;

    // An enemy that is not retreating and whose type has a previous type.
    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool UsesHitRoll(const CBattleState& battle, const CNorvastID& target) override;
    bool IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                  const CNorvastID& target) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;
};

// Gives a unit its former type back; built by the round flow for the end of a transformation.
class CBatAttackUntransformEffect : public CBatAttackBase {
public:
    explicit CBatAttackUntransformEffect(const CNorvastID& unit) : m_unit(unit) {}

    bool IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                       const CNorvastID& target) override;
    CNorvastID& GetTargetGroupId(const CBattleState& battle, CNorvastID& out) override;
    // Adds the unit's position in its own group; the list is not emptied first.
    void FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                     CBatTargetList& targets) override;
    bool GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) override;
    void OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
               CBatActionResult& result) override;

private:
    CNorvastID m_unit;
};
