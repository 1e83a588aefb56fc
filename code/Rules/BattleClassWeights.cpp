/*
 * Builds a constant table with one row of weights per attack class from the shared class list, in
 * the order of that list, so a class's index finds its row. Rows that disagree within a target
 * rank stop the build.
 */
#include "Rules/BattleClassWeights.h"

#include "GlobalData/AttackClassList.h"
#include "GlobalData/AttackClassTraits.h"

#include <iterator>

namespace {

#define KY_BATTLE_CLASS_WEIGHTS(constant, ward, fields, side, roll, action, rule, weights)                   \
    BattleClassWeights weights,
constexpr BattleClassWeights kBattleClassWeights[] = {KY_ATTACK_CLASSES(KY_BATTLE_CLASS_WEIGHTS)};
#undef KY_BATTLE_CLASS_WEIGHTS
static_assert(std::size(kBattleClassWeights) == kAttackClassCount);

// Whether every class of the rank of `weights` has its factor.
constexpr bool BattleClassRankAgrees(const BattleClassWeights& weights) {
    // Rank 0 is exempt, since such a class adds nothing to a target. Two rows of rank 3 with
    // factors 2 and 5 would fail here.
    for (const BattleClassWeights& other : kBattleClassWeights)
        if (weights.targetRank != 0 && other.targetRank == weights.targetRank &&
            other.targetFactor != weights.targetFactor)
            return false;
    return true;
}

#define KY_BATTLE_CLASS_CHECK(constant, ward, fields, side, roll, action, rule, weights)                     \
    static_assert(BattleClassRankAgrees(BattleClassWeights weights),                                         \
                  "attack class " #constant ": another class of its target rank has another factor");
KY_ATTACK_CLASSES(KY_BATTLE_CLASS_CHECK)
#undef KY_BATTLE_CLASS_CHECK

} // namespace

const BattleClassWeights* FindBattleClassWeights(const LAttackClass& attackClass) {
    // A negative index means the class has no row.
    const int index = AttackClassIndex(attackClass);
    return index < 0 ? nullptr : &kBattleClassWeights[index];
}

const BattleClassWeights& GetBattleClassWeights(int index) {
    return kBattleClassWeights[index];
}
