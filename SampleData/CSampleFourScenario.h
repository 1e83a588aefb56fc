#pragma once
// The four-player scenario "S004SC0000": the four playable races and the neutral player on a map of
// 72 cells a side, the races' lands in the four corners and the neutral land in the cross between
// them. Its objects give computer players something of every kind to weigh and act on, and each race
// the same share of them: capitals at the inner corners of the lands, a day's march or three from the
// crossroads and from each other, with garrisons of soldiers, a leader stack inside (defending the city) and
// talismans, orbs and potions in store, towns of every size (one rioting, some with items), stacks
// led by every kind of leader, nobles that steal, and three stacks of each race under the other
// orders with their targets; in each arm of the cross sites (a mage tower, mercenary camps with
// cheap and dear units, merchants with and without a mission, a trainer) and ruins guarded weaker
// and stronger, one in a walled valley whose pass a stack of the wild folk bars; crystals of every
// resource in the cross and on the plain and in the forest of every race's land, each race's rod
// beside a crystal in the reach of others, a bag on the road from each capital, a summoned beast of
// each race and an invisible stack of the wild folk; AI priorities 0 to 6; relations between the
// races of 0, of 90 and between; an event per race that wins by taking the other three capitals and
// one that ends the game without a winner at the start of turn kLastTurn.
#include "KyBase/KyGeometry.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <string>

class CSampleFourObjects {
public:
    static constexpr int kSide = 72;
    // The players by counter.
    static constexpr int kHuman = 1;
    static constexpr int kDwarf = 2;
    static constexpr int kHeretic = 3;
    static constexpr int kUndead = 4;
    static constexpr int kNeutral = 5;

    // The walled valley in the west arm (mountain walls round the cells kValley, x2 and y2
    // exclusive), its only pass, barred by a stack of the wild folk, and its ruin.
    static constexpr CKyRect kValley{17, 32, 24, 40};
    static constexpr CKyPoint kValleyPass{23, 36};
    static constexpr CKyPoint kValleyRuin{19, 34};
    // The human stack under L_GUARD that the heretics' L_ATTACK_STACK stack hunts: an outpost in the
    // heretics' land, two cells from a heretic stack, so that it has someone to guard against at once.
    static constexpr CKyPoint kGuardCell{26, 43};
    static constexpr int32_t kLastTurn = 80;

    // Adds the objects to `map`, which holds the five players with their sub-races (counters as the
    // players') and a map of kSide cells with its plan. False, with the reason in `error`, when a
    // step is refused.
    static bool AddObjects(CNorvastScenarioMap& map, std::string& error);
};
