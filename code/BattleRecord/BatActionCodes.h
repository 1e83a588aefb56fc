#pragma once
// The numbers a battle speaks in: the action kinds a request or a choice names, the result codes a
// step reports and the statuses of a unit (bits of its status set in the record). The engine, the
// rules, the battle messages and the tests all take them from here; the values travel in the record
// and the messages, so they never change.
#include <cstdint>

// The action kinds of a request. A unit's choices offer attack, retreat, wait, defend and item use;
// auto battle and resolve come from the battle screen.
enum EBatActionKind : int {
    kBatActionAttack = 0,
    kBatActionSkip = 1,
    kBatActionRetreat = 2,
    kBatActionWait = 3,
    kBatActionDefend = 4,
    kBatActionAutoBattle = 5,
    kBatActionUseItem = 6,
    kBatActionResolve = 7,
};
inline constexpr int kBatActionKindCount = 8;

// The codes of a step's result: the action a unit took, or what the engine did to it.
enum EBatResultCode : int32_t {
    kBatResultAttack = 0,
    // A paralysed or petrified unit's turn is lost.
    kBatResultSkip = 1,
    kBatResultRetreat = 2,
    // A retreating unit leaves the battle at its turn.
    kBatResultLeft = 3,
    kBatResultParalysisEnded = 4,
    kBatResultPetrifyEnded = 5,
    kBatResultPoison = 6,
    kBatResultFrostbite = 7,
    kBatResultWait = 8,
    kBatResultDefend = 9,
    kBatResultAutoBattle = 10,
    kBatResultUseItem = 11,
    kBatResultUntransform = 12,
    kBatResultUnsummon = 13,
    kBatResultWin = 14,
    kBatResultLevelRestored = 15,
    kBatResultResolve = 16,
    // A record that says nothing happened.
    kBatResultNothing = 17,
};

// The battle statuses of a unit (bits 0..30 of its status set). CBattleState names them as its own.
enum EBatStatus : int {
    kStatusDeathCounted = 0,
    kStatusDead = 1,
    kStatusParalyzed = 2,
    kStatusPetrified = 3,
    kStatusDisableLasting = 4,
    // The four damage boost levels, then whether the boost lasts.
    kStatusBoostDamage1 = 5,
    kStatusBoostDamage2 = 6,
    kStatusBoostDamage3 = 7,
    kStatusBoostDamage4 = 8,
    kStatusBoostDamageLasting = 9,
    kStatusLowerDamage1 = 10,
    kStatusLowerDamage2 = 11,
    kStatusLowerDamageLasting = 12,
    kStatusLowerInitiative = 13,
    kStatusLowerInitiativeLasting = 14,
    kStatusPoisoned = 15,
    kStatusPoisonLasting = 16,
    kStatusFrostbitten = 17,
    kStatusFrostbiteLasting = 18,
    kStatusCurePending = 19,
    kStatusTransformedByOther = 20,
    kStatusTransformOtherLasting = 21,
    kStatusTransformedSelf = 22,
    kStatusDoppelganger = 23,
    kStatusLevelDrained = 24,
    kStatusSummoned = 25,
    // Left the battle by retreating.
    kStatusRetreated = 26,
    kStatusRetreating = 27,
    kStatusKeptOut = 28,
    kStatusDefending = 29,
    kStatusUnsummoned = 30,
};
