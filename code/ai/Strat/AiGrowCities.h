#pragma once
// Growing villages: the player pays for the growth of its villages, the weakest-defended first.
// The weakness ranking also tells where leaders are hired.
#include "ai/Strat/IAiStratAction.h"

#include <cstdint>
#include <vector>

struct AiFortificationWeakness {
    CNorvastID fortification;
    // The strongest fortification's strength minus this one's: the weakest has the largest value.
    int32_t value = 0;
};

// The player's fortifications, weakest first (a stable sort of map order): each weighed by its
// garrison plus the stack visiting it, truncated to an integer.
std::vector<AiFortificationWeakness> RankFortificationsByWeakness(const INorvastObjectMap* map,
                                                                  const CNorvastID& player);

// Its share is the attitude record's "B_CITIES" (0 without a record).
class CAiGrowCitiesList : public CAiStratActionListSimple {
public:
    using CAiStratActionListSimple::CAiStratActionListSimple;
    int Kind() const override { return kAiGrowVillages; }
    AiStratShare GetShare(const INorvastObjectMap* map) const override;
    void Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) override;
};

class CAiGrowCitiesEval : public IAiStratActionEval {
public:
    CAiGrowCitiesEval(const CNorvastID& village, double value) : m_village(village), m_value(value) {}
    int Kind() const override { return kAiGrowVillages; }
    const CNorvastID* GetTargetId() const override { return &m_village; }
    // Score value x 0.001 + 4000.
    void MakeActions(AiScoredActions& actions, INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_village;
    double m_value;
};

class CAiGrowCities : public CAiStratActionSimple {
public:
    explicit CAiGrowCities(const CNorvastID& village) : CAiStratActionSimple(village) {}
    int Kind() const override { return kAiGrowVillages; }
    const char* Describe() const override { return "grow village"; }
    // False when the rules refuse the growth now.
    bool Execute(INorvastObjectMap* map, IAiStratInternal& services) override;
};
