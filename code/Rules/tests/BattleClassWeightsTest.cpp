// The computer players' weights of the attack classes that their rows give, checked against the chains
// of the strength estimate (kind, amount, second attack, immunity) and of the target score.
#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/BattleClassWeights.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(BattleClassWeightsTest, EachClassWeighsWhatItsChainsGave) {
    // The strength's kind factor: attacker and defender side, each with an attack of reach L_ALL and
    // of another reach. Classes the chain did not name counted 1.
    struct Kind {
        double attacker, defender, attackerAll, defenderAll;
    };
    const std::map<std::string, Kind> kinds = {
        {"L_PARALYZE", {30, 30, 30, 30}},
        {"L_PETRIFY", {30, 30, 30, 30}},
        {"L_FEAR", {30, 30, 30, 30}},
        {"L_DRAIN", {1.5, 1.5, 1.5, 1.5}},
        {"L_DRAIN_OVERFLOW", {2, 2, 2, 2}},
        {"L_BOOST_DAMAGE", {40, 40, 40, 40}},
        {"L_LOWER_DAMAGE", {40, 40, 40, 40}},
        {"L_LOWER_INITIATIVE", {40, 40, 40, 40}},
        {"L_SUMMON", {200, 200, 200, 200}},
        {"L_DRAIN_LEVEL", {100, 100, 100, 100}},
        {"L_GIVE_ATTACK", {50, 50, 50, 50}},
        {"L_DOPPELGANGER", {100, 200, 100, 200}},
        {"L_TRANSFORM_SELF", {100, 100, 100, 100}},
        {"L_TRANSFORM_OTHER", {60, 60, 100, 100}},
    };
    // Counted by their damage (or heal); the factor as a second attack; an immunity's worth; the target
    // score's rank and factor.
    const std::map<std::string, bool> amounts = {
        {"L_DAMAGE", true}, {"L_DRAIN", true}, {"L_DRAIN_OVERFLOW", true}, {"L_HEAL", true}};
    const std::map<std::string, double> seconds = {
        {"L_CURE", 1.1}, {"L_POISON", 1.15}, {"L_FROSTBITE", 1.15}, {"L_REVIVE", 3}};
    const std::map<std::string, int> immunities = {{"L_POISON", 5}};
    const std::map<std::string, std::pair<int, int>> targets = {
        {"L_HEAL", {1, 2}},    {"L_PARALYZE", {2, 8}},        {"L_PETRIFY", {2, 8}},
        {"L_SUMMON", {3, 10}}, {"L_TRANSFORM_OTHER", {4, 9}}, {"L_GIVE_ATTACK", {5, 3}},
    };
    auto find = [](const auto& map, const std::string& key, auto otherwise) {
        const auto it = map.find(key);
        return it == map.end() ? otherwise : it->second;
    };
    for (int place = 0; place < kAttackClassCount; ++place) {
        const std::string text = LAttackClass::BuiltInText(place);
        SCOPED_TRACE(text);
        const BattleClassWeights& w = GetBattleClassWeights(place);
        const Kind kind = find(kinds, text, Kind{1, 1, 1, 1});
        EXPECT_EQ(w.KindFactor(true, false), kind.attacker);
        EXPECT_EQ(w.KindFactor(false, false), kind.defender);
        EXPECT_EQ(w.KindFactor(true, true), kind.attackerAll);
        EXPECT_EQ(w.KindFactor(false, true), kind.defenderAll);
        EXPECT_EQ(w.countsAmount, find(amounts, text, false));
        EXPECT_EQ(w.asSecond, find(seconds, text, 1.0));
        EXPECT_EQ(w.immunity, find(immunities, text, 0));
        const std::pair<int, int> target = find(targets, text, std::pair<int, int>{0, 1});
        EXPECT_EQ(w.targetRank, target.first);
        if (target.first != 0) {
            EXPECT_EQ(w.targetFactor, target.second);
        }
    }
    EXPECT_EQ(FindBattleClassWeights(LAttackClass()), nullptr);
}

} // namespace
