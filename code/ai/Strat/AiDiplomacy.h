#pragma once
// Diplomacy: for every other living player at most one act per pass, by the relation of the two
// races: break an alliance grown old, offer one, send the first turn's hate message, or offer an
// item, a spell or gold. Every draw comes from the game's generator, in a fixed order.
#include "ai/Strat/IAiStratAction.h"
#include "GlobalData/LEnumerations.h"

// Whether the alliance with `other` should be broken now (one draw once it is old enough).
bool AiShouldBreakAlliance(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& other,
                           int32_t turn);
// Whether to offer `other` an alliance (one draw when the relation is above the neutral limit).
bool AiShouldOfferAlliance(const INorvastObjectMap* map, const CNorvastID& other, int32_t relation,
                           int32_t turn);

class CAiDiplomacyList : public CAiStratActionListSimple {
public:
    using CAiStratActionListSimple::CAiStratActionListSimple;
    int Kind() const override { return kAiDiplomacy; }
    AiStratShare GetShare(const INorvastObjectMap*) const override { return {CPercent(100), false}; }
    void Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) override;
};

class CAiDiplomacyEval : public IAiStratActionEval {
public:
    explicit CAiDiplomacyEval(const CNorvastID& other) : m_other(other) {}
    int Kind() const override { return kAiDiplomacy; }
    const CNorvastID* GetTargetId() const override { return &m_other; }
    void MakeActions(AiScoredActions& actions, INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    void AddGift(AiScoredActions& actions, INorvastObjectMap* map, const CNorvastID& player, int32_t relation,
                 bool allied);

    CNorvastID m_other;
};

// One diplomatic act towards the other player: what it calls and says, and what it offers.
class CAiDiploAct : public CAiStratActionSimple {
public:
    enum Act { kBreakAlliance, kOfferAlliance, kHatePlayer, kItem, kSpell, kGold };

    CAiDiploAct(Act act, const CNorvastID& other, const CNorvastID& object = CNorvastID(),
                const CNorvastID& holder = CNorvastID(), int32_t amount = 0)
        : CAiStratActionSimple(other), m_act(act), m_object(object), m_holder(holder), m_amount(amount) {}
    int Kind() const override { return kAiDiplomacy; }
    CNorvastID GetSubjectId() const override { return m_object; }
    const char* Describe() const override;
    bool Execute(INorvastObjectMap* map, IAiStratInternal& services) override;
    Act GetAct() const { return m_act; }
    int32_t GetAmount() const { return m_amount; }

private:
    Act m_act;
    CNorvastID m_object;
    CNorvastID m_holder;
    int32_t m_amount;
};
