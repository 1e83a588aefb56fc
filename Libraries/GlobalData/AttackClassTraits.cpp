/*
 * Expands the rows of the attack class list into a constant table and answers questions about a
 * class from it, such as its side, its hit roll or the data fields it reads. A second table holds
 * the addresses of the built-in constants in the same row order, so the place where a constant
 * matches is also the place of its traits. The yes-or-no questions go through that lookup and
 * answer no for a class without a row. Faulty rows are stopped at compile time, and texts that no
 * row knows are stopped when a table is checked.
 */
#include "GlobalData/AttackClassTraits.h"

#include "GlobalData/AttackClassList.h"
#include "GlobalData/KyDbException.h"

#include <iterator>

// The names of the list's fields column, known only where it is expanded.
namespace AttackClassColumns {

// These let a row's fields column compile as an expression. Power | Level(1, 2) | Infinite gives
// the flags 1 + 16 + 32 = 49 and the range 1..2, which operator| takes from the side that has
// kLevel.
constexpr AttackClassFields NoField{};
constexpr AttackClassFields Power{AttackClassFields::kPower};
constexpr AttackClassFields Damage{AttackClassFields::kDamage};
constexpr AttackClassFields LastingDamage{AttackClassFields::kLastingDamage};
constexpr AttackClassFields Heal{AttackClassFields::kHeal};
constexpr AttackClassFields Infinite{AttackClassFields::kInfinite};
constexpr AttackClassFields Alt{AttackClassFields::kAlt};
constexpr AttackClassFields Level(int32_t min, int32_t max) {
    return {AttackClassFields::kLevel, min, max};
}

// The variadic tail swallows the battle action, target rule and weights, so their names need not
// be declared here.
#define KY_ATTACK_CLASS_TRAITS(constant, ward, fields, side, roll, ...)                                      \
    {#constant, ward, fields, AttackClassSide::side, AttackClassHitRoll::roll},
constexpr AttackClassTraits kAttackClassRows[] = {KY_ATTACK_CLASSES(KY_ATTACK_CLASS_TRAITS)};
#undef KY_ATTACK_CLASS_TRAITS
// Lookups run to kAttackClassCount and index this table with the result, so the two sizes must
// agree.
static_assert(std::size(kAttackClassRows) == kAttackClassCount);

// A row counts itself, so a bit of its own gives 1 and a shared one gives 2 or more.
constexpr int WardUses(int bit) {
    int uses = 0;
    for (const AttackClassTraits& row : kAttackClassRows)
        if (row.wardBit == bit) ++uses;
    return uses;
}

// The columns of a row from its text: the commas outside brackets, plus one.
constexpr int ColumnCount(const char* row) {
    // Gets a row without its constant, so the 7 demanded below stands for eight columns. The
    // commas in Level(1, 4) and in the weights' braces lie at depth 1 or more and are not counted.
    int columns = 1;
    int depth = 0;
    for (; *row; ++row) {
        if (*row == '(' || *row == '{')
            ++depth;
        else if (*row == ')' || *row == '}')
            --depth;
        else if (*row == ',' && depth == 0)
            ++columns;
    }
    return columns;
}

// The checks of each row, which name its class.
// clang-format off
#define KY_ATTACK_CLASS_COLUMNS(constant, ...)                                                               \
    static_assert(ColumnCount(#__VA_ARGS__) == 7,                                                            \
                  "attack class " #constant ": its row needs eight columns");
// clang-format on
KY_ATTACK_CLASSES(KY_ATTACK_CLASS_COLUMNS)
#undef KY_ATTACK_CLASS_COLUMNS
#define KY_ATTACK_CLASS_CHECK(constant, ward, fields, ...)                                                   \
    static_assert((ward) >= 0 && (ward) < 32 && WardUses(ward) == 1,                                         \
                  "attack class " #constant ": its ward bit is outside 0..31 or another class's");           \
    static_assert(!(fields).Has(AttackClassFields::kLevel) || (fields).levelMin <= (fields).levelMax,        \
                  "attack class " #constant ": its LEVEL range is empty");
KY_ATTACK_CLASSES(KY_ATTACK_CLASS_CHECK)
#undef KY_ATTACK_CLASS_CHECK

} // namespace AttackClassColumns

namespace {

// Addresses are stored instead of copies, so each lookup sees whether the constant is resolved at
// that moment.
#define KY_ATTACK_CLASS_ADDRESS(constant, ...) &LAttackClass::constant,
const LAttackClass* const kAttackClassConstants[] = {KY_ATTACK_CLASSES(KY_ATTACK_CLASS_ADDRESS)};
#undef KY_ATTACK_CLASS_ADDRESS

const AttackClassTraits* AttackClassRowOf(const LAttackClass& attackClass) {
    const int index = AttackClassIndex(attackClass);
    return index < 0 ? nullptr : &AttackClassColumns::kAttackClassRows[index];
}

// With several flags, one match is enough.
bool AttackClassReads(const LAttackClass& attackClass, uint32_t fields) {
    const AttackClassTraits* row = AttackClassRowOf(attackClass);
    return row && row->fields.Has(fields);
}

} // namespace

int AttackClassIndex(const LAttackClass& attackClass) {
    // An unresolved class has no place, and the loop likewise skips constants that are unresolved
    // themselves, even if they compare equal.
    if (!attackClass.IsResolved()) return -1;
    for (int i = 0; i < kAttackClassCount; ++i)
        if (*kAttackClassConstants[i] == attackClass && kAttackClassConstants[i]->IsResolved()) return i;
    return -1;
}

// The index is not checked: the -1 that AttackClassIndex gives for a class without a row must be
// sorted out by the caller first.
const AttackClassTraits& GetAttackClassTraits(int index) {
    return AttackClassColumns::kAttackClassRows[index];
}

const LAttackClass& AttackClassConstant(int index) {
    return *kAttackClassConstants[index];
}

const AttackClassTraits* FindAttackClassTraits(const LAttackClass& attackClass) {
    return AttackClassRowOf(attackClass);
}

bool IsHostileAttackClass(const LAttackClass& attackClass) {
    const AttackClassTraits* row = AttackClassRowOf(attackClass);
    return row && row->side == AttackClassSide::Hostile;
}

// Not the opposite of IsHostileAttackClass: a class without a row is neither.
bool IsFriendlyAttackClass(const LAttackClass& attackClass) {
    const AttackClassTraits* row = AttackClassRowOf(attackClass);
    return row && row->side == AttackClassSide::Friendly;
}

bool AttackClassRollsToHit(const LAttackClass& attackClass) {
    const AttackClassTraits* row = AttackClassRowOf(attackClass);
    // Comparing with Sure takes in both Rolls and RollsEarly.
    return row && row->hitRoll != AttackClassHitRoll::Sure;
}

bool AttackClassHitsOnlyEarly(const LAttackClass& attackClass) {
    const AttackClassTraits* row = AttackClassRowOf(attackClass);
    return row && row->hitRoll == AttackClassHitRoll::RollsEarly;
}

bool AttackClassHasPower(const LAttackClass& attackClass) {
    return AttackClassReads(attackClass, AttackClassFields::kPower);
}

// L_POISON has only LastingDamage, so it answers yes here and no in AttackClassDealsDirectDamage;
// L_DAMAGE answers yes in both.
bool AttackClassDealsDamage(const LAttackClass& attackClass) {
    return AttackClassReads(attackClass, AttackClassFields::kDamage | AttackClassFields::kLastingDamage);
}

bool AttackClassDealsDirectDamage(const LAttackClass& attackClass) {
    return AttackClassReads(attackClass, AttackClassFields::kDamage);
}

bool AttackClassHasLastingForm(const LAttackClass& attackClass) {
    return AttackClassReads(attackClass, AttackClassFields::kInfinite);
}

bool AttackClassChangesShape(const LAttackClass& attackClass) {
    return AttackClassReads(attackClass, AttackClassFields::kAlt);
}

// Compares by text and throws at the first row whose text is not in the list. The reverse is not
// checked: a class of the list that `rows` lacks passes unnoticed here, and so does an empty
// `rows`.
template <>
void CheckTableRows<LAttackClass>(const IdTextPairList& rows) {
    for (const IdTextPair& row : rows) {
        bool known = false;
        for (const AttackClassTraits& traits : AttackClassColumns::kAttackClassRows)
            if (row.text == traits.text) known = true;
        if (!known)
            ThrowDbFormatted("DB: Unknown attack class '%s' in '%s'", row.text.c_str(),
                             LAttackClass::kFileName);
    }
}
