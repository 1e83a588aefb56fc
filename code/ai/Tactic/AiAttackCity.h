/*
 * Declares the factories of these goals and the evaluations they hand to a role. The city
 * evaluations share one sequence: Evaluate calls Score, Score calls RatioRule, and the resulting
 * strong flag then steers CreateAction. A variant supplies those two steps and its kind, and the
 * rod evaluation has a sequence of its own. Evaluations keep ids and a cell rather than object
 * pointers, so they look the objects up again each time they are evaluated.
 */
#pragma once
// The goals that attack a fortification (plain, kind 2; reckless under L_BEZERK, 26; roaming, 29)
// and a rod another player planted (12).
#include "ai/Tactic/AiAttackActions.h"

#include <memory>

// The caller owns the returned goal. A goal keeps no data about a stack; the role passed to
// Generate supplies it.
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackCityGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackCityBezerkGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackCityRoamGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackRodGoal();

// A summoned stack's city attack at distance d: kAiNoScore beyond 5 cells, else (6 - d) * 0.16 of the
// score.
double AiSummonedCityScore(double score, double distance);

// One stack weighed against one fortification, with the distance taken to the entrance.
class CAiBasicAttackCityActionEval : public CAiTacticActionEvalSimple {
public:
    CAiBasicAttackCityActionEval(const CNorvastID& stack, bool retried, const CNorvastID& city,
                                 const CKyPoint& entrance)
        : CAiTacticActionEvalSimple(city, entrance), m_stack(stack), m_retried(retried) {}
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;
    // The score, kAiNoScore when the attack must not be made; `ratio` gets the city battle ratio.
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic, double& ratio, bool& strong) const;
    // Receives the score after it was multiplied by the ratio. Sets strong when the odds suffice,
    // leaves it false otherwise, and returns kAiNoScore to forbid the attack.
    virtual double RatioRule(const INorvastObjectMap* map, double score, double ratio, bool& strong) const = 0;
    // Called only once a score exists; a null result means that no candidate is added.
    virtual std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map, int32_t distance,
                                                          bool strong) const = 0;

protected:
    CNorvastID m_stack;
    // Lets the plain attack fall back to waiting or a shortened walk when the odds are weak.
    bool m_retried;
};

// Judges by a threshold of 0.6 or 0.7 and has a fallback for weak odds.
class CAiAttackCityActionEval : public CAiBasicAttackCityActionEval {
public:
    using CAiBasicAttackCityActionEval::CAiBasicAttackCityActionEval;
    int Kind() const override { return 2; }
    double RatioRule(const INorvastObjectMap* map, double score, double ratio, bool& strong) const override;
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map, int32_t distance,
                                                  bool strong) const override;
};

// Accepts any chance above zero.
class CAiAttackCityBezerkActionEval : public CAiBasicAttackCityActionEval {
public:
    using CAiBasicAttackCityActionEval::CAiBasicAttackCityActionEval;
    int Kind() const override { return 26; }
    double RatioRule(const INorvastObjectMap* map, double score, double ratio, bool& strong) const override;
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map, int32_t distance,
                                                  bool strong) const override;
};

// Demands a ratio of 0.7 and has no fallback below it.
class CAiAttackCityRoamActionEval : public CAiBasicAttackCityActionEval {
public:
    using CAiBasicAttackCityActionEval::CAiBasicAttackCityActionEval;
    int Kind() const override { return 29; }
    double RatioRule(const INorvastObjectMap* map, double score, double ratio, bool& strong) const override;
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map, int32_t distance,
                                                  bool strong) const override;
};

// Weighs one rod, which has no defenders, so there is no win chance and no strong flag.
class CAiAttackRodActionEval : public CAiTacticActionEvalSimple {
public:
    CAiAttackRodActionEval(const CNorvastID& stack, const CNorvastID& rod, const CKyPoint& cell)
        : CAiTacticActionEvalSimple(rod, cell), m_stack(stack) {}
    int Kind() const override { return 12; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const;

private:
    CNorvastID m_stack;
};
