#pragma once
// The sample scenario "S001SC0000", built in code: what the sample data set ships as its scenario
// file and what the tests load, change and save. The content holds one member per kind of object; the
// builder turns it into an object map, one function per kind, all called from Build, so that a kind
// added later is a member, a function and a line there.
//
// The content's enumeration constants (races, difficulties) take their values from the loaded global
// data: make the content and build once the global data is loaded.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <memory>
#include <string>

// What the sample scenario is made of; a test changes a member and builds.
struct CSampleScenarioContent {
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
    static CSampleScenarioContent SampleContent();

    CSampleScenarioBuilder() : m_content(SampleContent()) {}
    explicit CSampleScenarioBuilder(const CSampleScenarioContent& content) : m_content(content) {}

    const CSampleScenarioContent& Content() const { return m_content; }
    CSampleScenarioContent& Content() { return m_content; }

    // The one place that assembles the scenario: each kind of object in turn. Null, with the
    // reason in `error`, when the global data is not loaded or an object cannot be made.
    std::unique_ptr<CNorvastScenarioMap> Build(std::string& error) const;

private:
    // The kinds of object, one function each.
    bool AddInfo(CNorvastScenarioMap& map, std::string& error) const;

    CSampleScenarioContent m_content;
};
