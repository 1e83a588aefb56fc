#pragma once
// The tactical goals by kind: one row per kind with the goal's name and the function that makes it.
// A role asks for goals by kind only; a kind whose goal is not built yet has no maker and makes
// nothing, so every kind keeps its place in the roles' lists.
#include <memory>

class IAiTacticActionComposed;

// Evaluations and actions carry their goal's kind. 24 is unused.
enum AiGoalKind : int {
    kAiGoalTakeBag = 0,
    kAiGoalDefendCity = 1,
    kAiGoalAttackCity = 2,
    kAiGoalAttackStack = 3,
    kAiGoalSummonAttack = 4,
    kAiGoalVisitRuin = 5,
    kAiGoalVisitMage = 6,
    kAiGoalVisitMerchant = 7,
    kAiGoalVisitTemple = 8,
    kAiGoalVisitTrainer = 9,
    kAiGoalHireUnitTactic = 10,
    kAiGoalHireMercs = 11,
    kAiGoalAttackRod = 12,
    kAiGoalNobleCity = 13,
    kAiGoalNobleStack = 14,
    kAiGoalHealReviveTactic = 15,
    kAiGoalStayInside = 16,
    kAiGoalPlantRod = 17,
    kAiGoalMoveToStack = 18,
    kAiGoalSecureCity = 19,
    kAiGoalMoveToLocation = 20,
    kAiGoalGuard = 21,
    kAiGoalDefendParty = 22,
    kAiGoalDefendLocation = 23,
    kAiGoalAttackStackBezerk = 25,
    kAiGoalAttackCityBezerk = 26,
    kAiGoalAttackParty = 27,
    kAiGoalAttackStackRoam = 28,
    kAiGoalAttackCityRoam = 29,
    kAiGoalTakeBagRoam = 30,
    kAiGoalEnterCityRoam = 31,
    kAiGoalAssistMove = 32,
    kAiGoalNobleMerchant = 33,
    kAiGoalGiveItems = 34,
    kAiGoalRetreat = 35,
    kAiGoalKindEnd = 36,
};

using AiGoalMaker = std::unique_ptr<IAiTacticActionComposed> (*)();

struct AiGoalRow {
    int kind;
    const char* name;
    AiGoalMaker maker;
};

// The makers the rows name; each is defined beside its goal. Declared here, so the table needs no
// goal's header.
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
std::unique_ptr<IAiTacticActionComposed> MakeAiSummonAttackGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiStayInsideGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiGiveItemsGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiHealReviveTacticGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiHireMercsGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiHireUnitTacticGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiDefendCityGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiDefendLocationGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiDefendPartyGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiEnterCityRoamGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiRetreatGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiSecureCityGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiMoveToStackGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiVisitMageGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiVisitMerchantGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiVisitTempleGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiVisitTrainerGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiPlantRodGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiNobleCityGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiNobleStackGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiNobleMerchantGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiVisitRuinGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiTakeBagGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiTakeBagRoamGoal();

// The row of the kind; null for 24 and for numbers outside 0..35.
const AiGoalRow* AiFindGoalRow(int kind);
// A new goal of the kind; null when the kind has no maker.
std::unique_ptr<IAiTacticActionComposed> AiMakeGoal(int kind);
