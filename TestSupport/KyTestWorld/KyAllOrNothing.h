#pragma once
// What the tests of all-or-nothing rule actions share: a map that refuses one fetch for change (as a
// visitor refuses a step), and the check that an action refused at any of its steps either carries
// on or leaves the scenario as it was.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "TestSupport/KyTestWorld/KyForwardingMap.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kytest {

// Forwards everything to `map`, except that its `refused`-th fetch for change (counting from 1)
// answers null; 0 refuses none. It counts the fetches.
class CRefusingMap : public CForwardingMap {
public:
    CRefusingMap(INorvastObjectMap& map, int32_t refused) : CForwardingMap(map), m_refused(refused) {}

    INorScenarioObject* FindObjectForChange(const CNorvastID& id) override {
        return ++m_fetches == m_refused ? nullptr : m_map.FindObjectForChange(id);
    }

    int32_t GetFetches() const { return m_fetches; }

private:
    int32_t m_refused;
    int32_t m_fetches = 0;
};

// The saved objects (the save after its header, which carries the random state), the identifier
// counters and the three change sets.
struct MapImage {
    std::vector<uint8_t> objects;
    std::vector<int32_t> counters;
    std::vector<CNorvastID> added, changed, erased;
    bool operator==(const MapImage&) const = default;
};
// Saves the map to `path` for its image; a save that fails is a test failure.
MapImage ImageOf(CNorvastScenarioMap& map, const std::string& path);

using RuleAction = std::function<bool(INorvastObjectMap* map)>;

// What ExpectAllOrNothing saw: the fetches for change of the run on the scenario as it is, and the
// last refused fetch that made the action fail (0 for none).
struct AllOrNothingRuns {
    int32_t fetches = 0;
    int32_t lastFailing = 0;
};

// Runs the action on copies of `map`, which stays as it is: once as it is, where it must succeed;
// then once for every fetch for change it made, refusing that one. A run that answers false must
// leave the copy's image as it was, and an action that fetches twice or more must answer false at
// some refusal after its first fetch, with changes made before it, unless `answersTrue` (the action
// answers true whatever its later steps answer).
AllOrNothingRuns ExpectAllOrNothing(const CNorvastScenarioMap& map, const RuleAction& action,
                                    bool answersTrue = false);

// One row of a table of actions of several steps: `make` readies the world for the action (failing
// the test when it cannot) and answers it; `answersTrue` as ExpectAllOrNothing takes it.
template <class World>
struct AllOrNothingCase {
    const char* name;
    RuleAction (*make)(World& world);
    bool answersTrue = false;

    friend void PrintTo(const AllOrNothingCase& row, std::ostream* out) { *out << row.name; }
};

// ExpectAllOrNothing for a row of such a table: an action that fetches for change fewer than twice
// fails the row too, as it reaches no later step.
void ExpectAllOrNothingRow(const CNorvastScenarioMap& map, const RuleAction& action, bool answersTrue);

} // namespace kytest
