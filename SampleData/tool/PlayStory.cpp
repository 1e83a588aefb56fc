// PlayStory <game folder>: loads the global data of the game folder and the sample scenario file
// (Exports/Sample.sg), then plays the sample story on it through the game's visitors and prints,
// per step, its name and the identifiers the step added, changed and erased, each set sorted; last
// the number of steps played. A step that fails ends the story with its name, as does a file or
// global data that does not load (exit code 1).
#include "GlobalData/CNorvastID.h"
#include "SampleData/CSampleStory.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

// "  <label> <id> <id> ..." with the ids sorted; nothing for an empty set.
template <class Ids>
std::string SetText(const char* label, const Ids& ids) {
    std::set<std::string> texts;
    char text[CNorvastID::kTextSize];
    for (const CNorvastID& id : ids)
        texts.insert(id.ToString(text));
    std::string line;
    for (const std::string& text : texts)
        line += " " + text;
    return texts.empty() ? std::string() : std::string("  ") + label + line;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    SampleToolScenario scenario;
    if (!OpenSampleToolScenario(argv[1], scenario)) return 1;
    CNorvastScenarioMap& map = *scenario.map;
    const CNorvastID id = map.GetId();
    CSampleStory story(map);
    if (!story.IsReady()) {
        std::printf("scenario %s lacks the objects of the sample story\n", id.ToString().c_str());
        return 1;
    }
    std::printf("story on %s\n", id.ToString().c_str());
    const auto& steps = CSampleStory::GetSteps();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!story.RunStep(i)) {
            std::printf("step %d failed: %s\n", static_cast<int>(i + 1), steps[i].name);
            return 1;
        }
        std::printf("  %-19s%s%s%s\n", steps[i].name, SetText("added", map.GetAddedSet()).c_str(),
                    SetText("changed", map.GetChangedSet()).c_str(),
                    SetText("erased", map.GetErasedSet()).c_str());
    }
    std::printf("story played: %d steps\n", static_cast<int>(steps.size()));
    return 0;
}
