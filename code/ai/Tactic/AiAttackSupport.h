#pragma once
// The support brought before a plain attack: spells cast first and other own stacks walked up to
// the target, each an action of its own that the tactical layer may pick. All of them share the
// attack through a counted reference; while the attack is not done each acts as the attack itself
// (it moves the attacker), once the attacker stands at its target each does its own part. The
// attack is freed with its last holder.
#include "ai/Tactic/AiAttackActions.h"

#include <memory>
#include <vector>

class AiTacticCandidates;
struct AiSupportRecord;

// The attack kept alive by every support action and by the wrapper that offers the attack itself.
template <class Attack>
using AiSharedAttack = std::shared_ptr<Attack>;

// The attack offered as a candidate of its own while support actions share it.
template <class Attack>
class CAiTacticActionRefCount : public IAiTacticAction {
public:
    explicit CAiTacticActionRefCount(AiSharedAttack<Attack> attack) : m_attack(std::move(attack)) {}
    int Kind() const override { return m_attack->Kind(); }
    const CNorvastID& GetStackId() const override { return m_attack->GetStackId(); }
    const CNorvastID& GetTargetId() const override { return m_attack->GetTargetId(); }
    const CKyPoint& GetTargetPosition() const override { return m_attack->GetTargetPosition(); }
    IAiReaction& GetReaction() override { return m_attack->GetReaction(); }
    double AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) override {
        return m_attack->AdjustScore(map, score, tactic);
    }
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override {
        m_attack->Execute(map, actions, tactic);
    }
    int32_t GetStatus(const INorvastObjectMap* map) override { return m_attack->GetStatus(map); }
    const AiSharedAttack<Attack>& GetAttack() const { return m_attack; }

private:
    AiSharedAttack<Attack> m_attack;
};

// A support action on `Base` (the attack's own class) sharing the attack.
template <class Base>
class CAiSupportBeforeAttack : public Base {
public:
    CAiSupportBeforeAttack(int kind, const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell,
                           int32_t routeMode, AiSharedAttack<Base> attack)
        : Base(kind, stack, target, cell, routeMode, 0), m_attack(std::move(attack)) {}
    const CNorvastID& GetStackId() const override {
        return m_attack->IsDone() ? Base::GetStackId() : m_attack->GetStackId();
    }
    const CNorvastID& GetTargetId() const override {
        return m_attack->IsDone() ? Base::GetTargetId() : m_attack->GetTargetId();
    }
    const CKyPoint& GetTargetPosition() const override {
        return m_attack->IsDone() ? Base::GetTargetPosition() : m_attack->GetTargetPosition();
    }
    IAiReaction& GetReaction() override { return m_attack->IsDone() ? *this : m_attack->GetReaction(); }
    const AiSharedAttack<Base>& GetAttack() const { return m_attack; }

protected:
    AiSharedAttack<Base> m_attack;
};

// Casts the spell at the cell once the attacker stands at its target; a summoning gives the new
// stack the attack's target as its order. Its status is 1 once the spell was cast there, else 2.
template <class Base>
class CAiCastSpellBeforeAttack : public CAiSupportBeforeAttack<Base> {
public:
    CAiCastSpellBeforeAttack(int kind, const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell,
                             int32_t routeMode, const CNorvastID& spell, bool castFlag,
                             AiSharedAttack<Base> attack)
        : CAiSupportBeforeAttack<Base>(kind, stack, target, cell, routeMode, std::move(attack)), m_spell(spell),
          m_castFlag(castFlag) {}
    double AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) override;
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    int32_t GetStatus(const INorvastObjectMap* map) override {
        return this->m_attack->IsDone() ? m_own : this->m_attack->GetStatus(map);
    }
    void CastSpell(const CCmdCastSpellMsg& msg) override;
    const CNorvastID& GetSpell() const { return m_spell; }

private:
    int32_t m_own = kAiStatusInterrupted;
    CNorvastID m_spell;
    bool m_castFlag;
};

// Walks a helping stack to its cell once the attacker stands at its target.
template <class Base>
class CAiAssistBeforeAttack : public CAiSupportBeforeAttack<Base> {
public:
    using CAiSupportBeforeAttack<Base>::CAiSupportBeforeAttack;
    double AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) override;
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override {
        if (this->m_attack->IsDone()) Base::Execute(map, actions, tactic);
        else this->m_attack->Execute(map, actions, tactic);
    }
    int32_t GetStatus(const INorvastObjectMap* map) override {
        return this->m_attack->IsDone() ? Base::GetStatus(map) : this->m_attack->GetStatus(map);
    }
};

using CAiCastSpellBeforeAttackCityAction = CAiCastSpellBeforeAttack<CAiBasicAttackCityAction>;
using CAiCastSpellBeforeAttackStackAction = CAiCastSpellBeforeAttack<CAiBasicAttackStackAction>;
using CAiAssistBeforeAttackCityAction = CAiAssistBeforeAttack<CAiBasicAttackCityAction>;
using CAiAssistBeforeAttackStackAction = CAiAssistBeforeAttack<CAiBasicAttackStackAction>;

// What an attack evaluation knows when it asks for support.
struct AiAttackOffer {
    double score = 0.0;
    // The attack's ratio rule found it strong enough.
    bool strong = false;
    double ratio = 0.0;
    // For a stack target: it is one of the other players' strongest stacks and a human owns it.
    bool humanStrongest = false;
};

// Plans the support of the attack and offers the support actions, each 0.0001 below the one before,
// then (unless the attack was strong enough on its own) the attack itself; without a plan the
// attack alone, or nothing when support was needed but none was found. A plan for an attack of
// another class than the family's offers nothing.
void OfferStackAttackWithSupport(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                 IAiTacticInternal& tactic, std::unique_ptr<IAiTacticAction> attack,
                                 const AiAttackOffer& offer);
void OfferCityAttackWithSupport(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                IAiTacticInternal& tactic, std::unique_ptr<IAiTacticAction> attack,
                                const AiAttackOffer& offer);
// The offers of a plan already made (the answer of the support planning was yes).
void OfferStackAttackPlan(AiTacticCandidates& candidates, std::unique_ptr<IAiTacticAction> attack,
                          const std::vector<AiSupportRecord>& plan, const AiAttackOffer& offer);
void OfferCityAttackPlan(AiTacticCandidates& candidates, std::unique_ptr<IAiTacticAction> attack,
                         const std::vector<AiSupportRecord>& plan, const AiAttackOffer& offer);
