#pragma once
// Spell research: every fifth turn the player researches one new spell, the lowest level first and
// within a level by a fixed preference of categories, until it knows its maximum number of spells.
#include "ai/Strat/IAiStratAction.h"

// 15 for a mage lord, else 12.
int32_t AiMaxKnownSpells(const INorvastObjectMap* map, const CNorvastID& player);
// The spell to research now: among the lord's research list (its order kept among equal levels)
// the spells the computer may use and the rules allow, for level 1 to 4 the first summon, else
// attack, heal, boost or lowering spell; the empty id when none.
CNorvastID AiChooseResearch(const INorvastObjectMap* map, const CNorvastID& player);

// Its share is 100 %; the spell bank adds to it while the player knows fewer than half its maximum.
class CAiSpellResList : public CAiStratActionListSimple {
public:
    using CAiStratActionListSimple::CAiStratActionListSimple;
    int Kind() const override { return kAiResearch; }
    AiStratShare GetShare(const INorvastObjectMap* map) const override;
    void Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) override;
};

class CAiSpellResEval : public IAiStratActionEval {
public:
    explicit CAiSpellResEval(const CNorvastID& spell) : m_spell(spell) {}
    int Kind() const override { return kAiResearch; }
    const CNorvastID* GetTargetId() const override { return &m_spell; }
    // Score 3000.
    void MakeActions(AiScoredActions& actions, INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_spell;
};

// Recorded under the empty id.
class CAiSpellRes : public CAiStratActionSimple {
public:
    explicit CAiSpellRes(const CNorvastID& spell) : CAiStratActionSimple(CNorvastID()), m_spell(spell) {}
    int Kind() const override { return kAiResearch; }
    CNorvastID GetSubjectId() const override { return m_spell; }
    const char* Describe() const override { return "research spell"; }
    // False when the rules refuse the research now.
    bool Execute(INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_spell;
};
