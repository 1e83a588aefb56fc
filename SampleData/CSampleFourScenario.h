#pragma once
// The four-player scenario "S004SC0000": the four playable races and the neutral player on a map of
// 72 cells a side, the races' lands in the four corners and the neutral land in the cross between
// them. Its objects give computer players something of every kind to weigh: capitals with
// garrisons, a leader stack inside and items, towns of every size (one rioting, some with items),
// stacks led by every kind of leader, a merchant, crystals of every resource, neutral stacks, a ruin
// with guards, and relations between the races of 0, of 90 and between.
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

    // Adds the objects to `map`, which holds the five players with their sub-races (counters as the
    // players') and a map of kSide cells with its plan. False, with the reason in `error`, when a
    // step is refused.
    static bool AddObjects(CNorvastScenarioMap& map, std::string& error);
};
