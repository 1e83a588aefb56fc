#pragma once
// The sample scenario "S001SC0000", built in code: what the sample data set ships as its scenario
// file and what the tests load, change and save. A spec holds one member per kind of object; the
// builder turns it into an object map, one function per kind, all called from Build, so that a kind
// added later is a member, a function and a line there.
//
// The spec's enumeration constants (races, difficulties) take their values from the loaded global
// data: make the spec and build once the global data is loaded.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <memory>
#include <string>

// What the sample scenario is made of; a test changes a member and builds.
struct CSampleScenarioSpec {
    CNorvastID scenarioId;
    CScenarioInfoData info;
};

class CSampleScenarioBuilder {
public:
    // "S001SC0000".
    static CNorvastID SampleScenarioId();
    // The sample scenario as the data set ships it: two playable races and the neutral one,
    // difficulties of the data's own values, the empty campaign identifier and a long briefing of
    // three parts with underscores inside a part and at the end of the first one.
    static CSampleScenarioSpec SampleSpec();

    CSampleScenarioBuilder() : m_spec(SampleSpec()) {}
    explicit CSampleScenarioBuilder(const CSampleScenarioSpec& spec) : m_spec(spec) {}

    const CSampleScenarioSpec& Spec() const { return m_spec; }
    CSampleScenarioSpec& Spec() { return m_spec; }

    // The one place that assembles the scenario: each kind of object in turn. Null, with the
    // reason in `error`, when the global data is not loaded or an object cannot be made.
    std::unique_ptr<CNorvastScenarioMap> Build(std::string& error) const;

private:
    // The kinds of object, one function each.
    bool AddInfo(CNorvastScenarioMap& map, std::string& error) const;

    CSampleScenarioSpec m_spec;
};
