#pragma once
// The computer players' weights of each attack class, from the weights column of AttackClassList.h:
// what the class is worth in the strength estimate and how much the choice of a target wants to strike
// a unit that carries it.
class LAttackClass;

struct BattleClassWeights {
    // The class's factor in a unit's strength on the attacking side, on the defending side and, when
    // not 0, on either side for an attack that reaches all enemies.
    double kind = 1;
    double kindDefending = kind;
    double kindAll = 0;
    // Whether the strength counts the attack's amount: its damage, or for a class without one its heal.
    bool countsAmount = false;
    // The factor a unit gains when this is its second attack (and its first has no lasting bonus).
    double asSecond = 1;
    // What a unit's immunity to the class adds to its strength, in percent.
    int immunity = 0;
    // A small unit of reach beyond the adjacent carrying the class is worth its experience value times
    // this factor as a target; of the classes of its two attacks the one of the lowest rank counts. 0:
    // the class adds nothing. Classes of one rank have one factor.
    int targetRank = 0;
    int targetFactor = 1;

    double KindFactor(bool attackerSide, bool reachesAll) const {
        if (reachesAll && kindAll != 0) return kindAll;
        return attackerSide ? kind : kindDefending;
    }
};

// The weights of the class's row; null for a class without one.
const BattleClassWeights* FindBattleClassWeights(const LAttackClass& attackClass);
// The weights of the row at place 0..kAttackClassCount-1.
const BattleClassWeights& GetBattleClassWeights(int index);
