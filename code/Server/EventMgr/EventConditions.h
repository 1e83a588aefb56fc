#pragma once
// The tests of scenario event conditions: one small object per condition kind, made for one test of
// one event for one player and then dropped. They only read the map. An id naming nothing, or an
// object of another class than the condition needs, makes the condition false.
#include "GlobalData/CNorvastID.h"

#include <memory>

class CNorEvCondition;
class INorvastObjectMap;

class ITestCondition {
public:
    virtual ~ITestCondition() = default;
    // `player` is the candidate player of the evaluation; `event` the event being tested.
    virtual bool Test(const INorvastObjectMap& map, const CNorvastID& player, const CNorvastID& event) = 0;
};

// The test of the condition's kind; null for a kind no test serves. `turnStart` is true when the
// candidate is the player whose turn starts; `triggerer` is the triggering stack or empty.
std::unique_ptr<ITestCondition> CreateTestCondition(const CNorEvCondition& condition, bool turnStart,
                                                    const CNorvastID& triggerer);

// The race of the player is in the race set of the event; false when either is missing.
bool EventRaceIncludesPlayer(const INorvastObjectMap& map, const CNorvastID& player, const CNorvastID& event);
// The id names a stack that stands in no fortification, on a cell of the location's square.
bool IsStackInLocation(const INorvastObjectMap& map, const CNorvastID& location, const CNorvastID& stack);
