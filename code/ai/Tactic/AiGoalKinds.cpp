#include "ai/Tactic/AiGoalKinds.h"

#include "ai/Tactic/AiTacticTypes.h"

#include <array>

// The goals' makers, each in its goal's source. Declared here rather than through the goals' headers,
// which reach the tactical layer that reads this table.
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackStackGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackStackBezerkGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackPartyGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackStackRoamGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiGuardGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackCityGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackCityBezerkGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackCityRoamGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackRodGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAssistMoveGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiMoveToLocationGoal();

namespace {

// Indexed by kind. A goal joins by giving its row a maker.
constexpr std::array<AiGoalRow, kAiGoalKindEnd> kGoalRows = {{
    {kAiGoalTakeBag, "CAiTakeBag", nullptr},
    {kAiGoalDefendCity, "CAiDefendCity", nullptr},
    {kAiGoalAttackCity, "CAiAttackCity", &MakeAiAttackCityGoal},
    {kAiGoalAttackStack, "CAiAttackStack", &MakeAiAttackStackGoal},
    {kAiGoalSummonAttack, "CAiSummonAttack", nullptr},
    {kAiGoalVisitRuin, "CAiVisitRuin", nullptr},
    {kAiGoalVisitMage, "CAiVisitMage", nullptr},
    {kAiGoalVisitMerchant, "CAiVisitMerchant", nullptr},
    {kAiGoalVisitTemple, "CAiVisitTemple", nullptr},
    {kAiGoalVisitTrainer, "CAiVisitTrainer", nullptr},
    {kAiGoalHireUnitTactic, "CAiHireUnitTactic", nullptr},
    {kAiGoalHireMercs, "CAiHireMercs", nullptr},
    {kAiGoalAttackRod, "CAiAttackRod", &MakeAiAttackRodGoal},
    {kAiGoalNobleCity, "CAiNobleCity", nullptr},
    {kAiGoalNobleStack, "CAiNobleStack", nullptr},
    {kAiGoalHealReviveTactic, "CAiHealReviveTactic", nullptr},
    {kAiGoalStayInside, "CAiStayInside", nullptr},
    {kAiGoalPlantRod, "CAiPlantRod", nullptr},
    {kAiGoalMoveToStack, "CAiMoveToStack", nullptr},
    {kAiGoalSecureCity, "CAiSecureCity", nullptr},
    {kAiGoalMoveToLocation, "CAiMoveToLocation", &MakeAiMoveToLocationGoal},
    {kAiGoalGuard, "CAiGuard", &MakeAiGuardGoal},
    {kAiGoalDefendParty, "CAiDefendParty", nullptr},
    {kAiGoalDefendLocation, "CAiDefendLocation", nullptr},
    {24, nullptr, nullptr},
    {kAiGoalAttackStackBezerk, "CAiAttackStackBezerk", &MakeAiAttackStackBezerkGoal},
    {kAiGoalAttackCityBezerk, "CAiAttackCityBezerk", &MakeAiAttackCityBezerkGoal},
    {kAiGoalAttackParty, "CAiAttackParty", &MakeAiAttackPartyGoal},
    {kAiGoalAttackStackRoam, "CAiAttackStackRoam", &MakeAiAttackStackRoamGoal},
    {kAiGoalAttackCityRoam, "CAiAttackCityRoam", &MakeAiAttackCityRoamGoal},
    {kAiGoalTakeBagRoam, "CAiTakeBagRoam", nullptr},
    {kAiGoalEnterCityRoam, "CAiEnterCityRoam", nullptr},
    {kAiGoalAssistMove, "CAiAssistMove", &MakeAiAssistMoveGoal},
    {kAiGoalNobleMerchant, "CAiNobleMerchant", nullptr},
    {kAiGoalGiveItems, "CAiGiveItems", nullptr},
    {kAiGoalRetreat, "CAiRetreat", nullptr},
}};

constexpr bool GoalRowsInPlace() {
    for (size_t i = 0; i < kGoalRows.size(); ++i)
        if (kGoalRows[i].kind != int(i)) return false;
    return true;
}
static_assert(GoalRowsInPlace(), "each goal row stands at its kind");

} // namespace

const AiGoalRow* AiFindGoalRow(int kind) {
    if (kind < 0 || kind >= kAiGoalKindEnd || !kGoalRows[size_t(kind)].name) return nullptr;
    return &kGoalRows[size_t(kind)];
}

std::unique_ptr<IAiTacticActionComposed> AiMakeGoal(int kind) {
    const AiGoalRow* row = AiFindGoalRow(kind);
    return row && row->maker ? row->maker() : nullptr;
}
