/*
 * Maps a goal's kind number to its name and maker through one constant table. The kind serves
 * directly as the index, so rows must stand in the order of their kinds, which is checked while
 * compiling. AiMakeGoal goes through AiFindGoalRow, and so takes over its checks on the number.
 */
#include "ai/Tactic/AiGoalKinds.h"

#include "ai/Tactic/AiTacticTypes.h"

#include <array>

namespace {

// Indexed by kind. A goal joins by giving its row a maker.
constexpr std::array<AiGoalRow, kAiGoalKindEnd> kGoalRows = {{
    {kAiGoalTakeBag, "CAiTakeBag", MakeAiTakeBagGoal},
    {kAiGoalDefendCity, "CAiDefendCity", MakeAiDefendCityGoal},
    {kAiGoalAttackCity, "CAiAttackCity", MakeAiAttackCityGoal},
    {kAiGoalAttackStack, "CAiAttackStack", MakeAiAttackStackGoal},
    {kAiGoalSummonAttack, "CAiSummonAttack", MakeAiSummonAttackGoal},
    {kAiGoalVisitRuin, "CAiVisitRuin", MakeAiVisitRuinGoal},
    {kAiGoalVisitMage, "CAiVisitMage", MakeAiVisitMageGoal},
    {kAiGoalVisitMerchant, "CAiVisitMerchant", MakeAiVisitMerchantGoal},
    {kAiGoalVisitTemple, "CAiVisitTemple", MakeAiVisitTempleGoal},
    {kAiGoalVisitTrainer, "CAiVisitTrainer", MakeAiVisitTrainerGoal},
    {kAiGoalHireUnitTactic, "CAiHireUnitTactic", MakeAiHireUnitTacticGoal},
    {kAiGoalHireMercs, "CAiHireMercs", MakeAiHireMercsGoal},
    {kAiGoalAttackRod, "CAiAttackRod", MakeAiAttackRodGoal},
    {kAiGoalNobleCity, "CAiNobleCity", MakeAiNobleCityGoal},
    {kAiGoalNobleStack, "CAiNobleStack", MakeAiNobleStackGoal},
    {kAiGoalHealReviveTactic, "CAiHealReviveTactic", MakeAiHealReviveTacticGoal},
    {kAiGoalStayInside, "CAiStayInside", MakeAiStayInsideGoal},
    {kAiGoalPlantRod, "CAiPlantRod", MakeAiPlantRodGoal},
    {kAiGoalMoveToStack, "CAiMoveToStack", MakeAiMoveToStackGoal},
    {kAiGoalSecureCity, "CAiSecureCity", MakeAiSecureCityGoal},
    {kAiGoalMoveToLocation, "CAiMoveToLocation", MakeAiMoveToLocationGoal},
    {kAiGoalGuard, "CAiGuard", MakeAiGuardGoal},
    {kAiGoalDefendParty, "CAiDefendParty", MakeAiDefendPartyGoal},
    {kAiGoalDefendLocation, "CAiDefendLocation", MakeAiDefendLocationGoal},
    {24, nullptr, nullptr},
    {kAiGoalAttackStackBezerk, "CAiAttackStackBezerk", MakeAiAttackStackBezerkGoal},
    {kAiGoalAttackCityBezerk, "CAiAttackCityBezerk", MakeAiAttackCityBezerkGoal},
    {kAiGoalAttackParty, "CAiAttackParty", MakeAiAttackPartyGoal},
    {kAiGoalAttackStackRoam, "CAiAttackStackRoam", MakeAiAttackStackRoamGoal},
    {kAiGoalAttackCityRoam, "CAiAttackCityRoam", MakeAiAttackCityRoamGoal},
    {kAiGoalTakeBagRoam, "CAiTakeBagRoam", MakeAiTakeBagRoamGoal},
    {kAiGoalEnterCityRoam, "CAiEnterCityRoam", MakeAiEnterCityRoamGoal},
    {kAiGoalAssistMove, "CAiAssistMove", MakeAiAssistMoveGoal},
    {kAiGoalNobleMerchant, "CAiNobleMerchant", MakeAiNobleMerchantGoal},
    {kAiGoalGiveItems, "CAiGiveItems", MakeAiGiveItemsGoal},
    {kAiGoalRetreat, "CAiRetreat", MakeAiRetreatGoal},
}};

// Compares each row's own kind with its index. A row left out at the end would be zero-filled, and
// its kind 0 would not match index 35, so a short table fails as well.
constexpr bool GoalRowsInPlace() {
    for (size_t i = 0; i < kGoalRows.size(); ++i)
        if (kGoalRows[i].kind != int(i)) return false;
    return true;
}
// Two swapped rows would otherwise compile and hand a role the wrong goal without any sign of it.
static_assert(GoalRowsInPlace(), "each goal row stands at its kind");

} // namespace

const AiGoalRow* AiFindGoalRow(int kind) {
    // The range is tested before the table is read, as a negative kind cast to size_t would index
    // far outside it. The missing name marks row 24 as no goal.
    if (kind < 0 || kind >= kAiGoalKindEnd || !kGoalRows[size_t(kind)].name) return nullptr;
    // Points into the constant table, so the row stays valid while the program runs and the caller
    // must not free it.
    return &kGoalRows[size_t(kind)];
}

std::unique_ptr<IAiTacticActionComposed> AiMakeGoal(int kind) {
    const AiGoalRow* row = AiFindGoalRow(kind);
    // Row and maker are tested separately, since a named row may have no maker.
    return row && row->maker ? row->maker() : nullptr;
}
