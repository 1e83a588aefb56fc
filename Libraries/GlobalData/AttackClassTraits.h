#pragma once
// The traits of the attack classes that the game data and the battle record know, expanded from the
// rows of AttackClassList.h: the fields a class reads, its ward bit, its side and its hit roll, with
// the questions the battle and the rules ask of a class. A constant without a row (unresolved, or a
// value of no class) answers no to every question; data cannot give one, since LAttC.dbf loads only
// when each of its rows is a class of the list.
#include "GlobalData/LEnumerations.h"

#include <cstdint>

// The fields of GAttacks.dbf that the rows of a class supply; LEVEL with its range.
struct AttackClassFields {
    enum : uint32_t {
        kPower = 1u << 0,
        kDamage = 1u << 1,
        kLastingDamage = 1u << 2,
        kHeal = 1u << 3,
        kLevel = 1u << 4,
        kInfinite = 1u << 5,
        kAlt = 1u << 6,
    };
    uint32_t flags = 0;
    int32_t levelMin = 0;
    int32_t levelMax = 0;

    constexpr bool Has(uint32_t flag) const { return (flags & flag) != 0; }
    friend constexpr AttackClassFields operator|(const AttackClassFields& a, const AttackClassFields& b) {
        const AttackClassFields& level = a.Has(kLevel) ? a : b;
        return {a.flags | b.flags, level.levelMin, level.levelMax};
    }
};

enum class AttackClassSide { Friendly, Hostile };
enum class AttackClassHitRoll { Sure, Rolls, RollsEarly };

struct AttackClassTraits {
    const char* text; // the constant's text, "L_PARALYZE"
    int wardBit;
    AttackClassFields fields;
    AttackClassSide side;
    AttackClassHitRoll hitRoll;
};

inline constexpr int kAttackClassCount = LAttackClass::kBuiltInCount;

// The place of the class's row in the list, the order of every table expanded from it; -1 without one.
int AttackClassIndex(const LAttackClass& attackClass);
// The row at place 0..kAttackClassCount-1, and its constant.
const AttackClassTraits& GetAttackClassTraits(int index);
const LAttackClass& AttackClassConstant(int index);
// The class's row, or null.
const AttackClassTraits* FindAttackClassTraits(const LAttackClass& attackClass);

bool IsHostileAttackClass(const LAttackClass& attackClass);
bool IsFriendlyAttackClass(const LAttackClass& attackClass);
// Whether the class lands by a hit roll (Rolls or RollsEarly).
bool AttackClassRollsToHit(const LAttackClass& attackClass);
// Whether the class's hit roll fails late in a battle (RollsEarly).
bool AttackClassHitsOnlyEarly(const LAttackClass& attackClass);
// Whether the class has a power (POWER).
bool AttackClassHasPower(const LAttackClass& attackClass);
// Whether the class deals damage, at once or round by round.
bool AttackClassDealsDamage(const LAttackClass& attackClass);
// Whether the class deals its damage at once.
bool AttackClassDealsDirectDamage(const LAttackClass& attackClass);
// Whether the class has a lasting form (INFINITE).
bool AttackClassHasLastingForm(const LAttackClass& attackClass);
// Whether the class changes shape and fights with its alternative attack (ALT_ATTACK).
bool AttackClassChangesShape(const LAttackClass& attackClass);
