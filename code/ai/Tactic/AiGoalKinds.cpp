#include "ai/Tactic/AiGoalKinds.h"

#include "ai/Tactic/AiTacticTypes.h"

#include <array>

namespace {

// Indexed by kind. A goal joins by giving its row a maker.
constexpr std::array<AiGoalRow, kAiGoalKindEnd> kGoalRows = {{
    {kAiGoalTakeBag, "CAiTakeBag", nullptr},
    {kAiGoalDefendCity, "CAiDefendCity", nullptr},
    {kAiGoalAttackCity, "CAiAttackCity", nullptr},
    {kAiGoalAttackStack, "CAiAttackStack", nullptr},
    {kAiGoalSummonAttack, "CAiSummonAttack", MakeAiSummonAttackGoal},
    {kAiGoalVisitRuin, "CAiVisitRuin", nullptr},
    {kAiGoalVisitMage, "CAiVisitMage", nullptr},
    {kAiGoalVisitMerchant, "CAiVisitMerchant", nullptr},
    {kAiGoalVisitTemple, "CAiVisitTemple", nullptr},
    {kAiGoalVisitTrainer, "CAiVisitTrainer", nullptr},
    {kAiGoalHireUnitTactic, "CAiHireUnitTactic", nullptr},
    {kAiGoalHireMercs, "CAiHireMercs", nullptr},
    {kAiGoalAttackRod, "CAiAttackRod", nullptr},
    {kAiGoalNobleCity, "CAiNobleCity", MakeAiNobleCityGoal},
    {kAiGoalNobleStack, "CAiNobleStack", MakeAiNobleStackGoal},
    {kAiGoalHealReviveTactic, "CAiHealReviveTactic", nullptr},
    {kAiGoalStayInside, "CAiStayInside", MakeAiStayInsideGoal},
    {kAiGoalPlantRod, "CAiPlantRod", nullptr},
    {kAiGoalMoveToStack, "CAiMoveToStack", nullptr},
    {kAiGoalSecureCity, "CAiSecureCity", nullptr},
    {kAiGoalMoveToLocation, "CAiMoveToLocation", nullptr},
    {kAiGoalGuard, "CAiGuard", nullptr},
    {kAiGoalDefendParty, "CAiDefendParty", nullptr},
    {kAiGoalDefendLocation, "CAiDefendLocation", nullptr},
    {24, nullptr, nullptr},
    {kAiGoalAttackStackBezerk, "CAiAttackStackBezerk", nullptr},
    {kAiGoalAttackCityBezerk, "CAiAttackCityBezerk", nullptr},
    {kAiGoalAttackParty, "CAiAttackParty", nullptr},
    {kAiGoalAttackStackRoam, "CAiAttackStackRoam", nullptr},
    {kAiGoalAttackCityRoam, "CAiAttackCityRoam", nullptr},
    {kAiGoalTakeBagRoam, "CAiTakeBagRoam", nullptr},
    {kAiGoalEnterCityRoam, "CAiEnterCityRoam", nullptr},
    {kAiGoalAssistMove, "CAiAssistMove", nullptr},
    {kAiGoalNobleMerchant, "CAiNobleMerchant", MakeAiNobleMerchantGoal},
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
