#include "SampleData/CSampleScenarioBuilder.h"

#include "GlobalData/CGlobalData.h"
#include "ScenLib/ScenIdTypes.h"

namespace {

// Three parts of the long-text fields: the first part is exactly 253 characters and ends with "_",
// and underscores stand inside the parts, so the sample shows that only each part's own marker is
// dropped on reading.
constexpr const char kSampleBriefingFirstPart[] =
    "Two realms share the valley of the Kelse: the free towns of the west and the ashen legions "
    "of the east. Between them the wild folk hold the fords, and no army crosses without a "
    "fight. Scouts name the crossings Ford_North and Ford_South. Password: river_";
constexpr const char kSampleBriefingRest[] =
    "Take the fords before the wild folk muster, build up a city on each bank and keep your leader "
    "alive: a realm without its leader falls apart within three turns. The ashen legions move "
    "faster than you do, but their towns are few and far apart, and their roads are poor. "
    "When both fords are yours, march on the eastern capital and end the war before winter_comes.";

} // namespace

CNorvastID CSampleScenarioBuilder::SampleScenarioId() {
    return CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeScenario, 0);
}

CSampleScenarioContent CSampleScenarioBuilder::SampleContent() {
    CSampleScenarioContent content;
    content.scenarioId = SampleScenarioId();

    CScenarioInfoData& info = content.info;
    info.name = "The Kelse Fords";
    info.description = "Two realms and the wild folk between them fight for the crossings of the Kelse.";
    info.briefing = "Hold both fords of the Kelse.";
    info.longBriefing = kSampleBriefingFirstPart;
    info.longBriefing += kSampleBriefingRest;
    info.winText = "The fords are yours, and the valley with them.";
    info.loseText = "The valley is lost.";
    info.currentTurn = TurnValue(3);
    info.creator = "Kelvorn sample data";
    info.mapSize = 48;
    info.scenarioDifficulty = LDifficultyLevel::L_HARD;
    info.gameDifficulty = LDifficultyLevel::L_EASY;
    info.races = {LRaceCategory::L_HUMAN, LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL};
    // The empty identifier: a scenario outside any campaign. The default, the invalid identifier,
    // cannot be written to a file.
    info.campaign = CNorvastID();
    info.maxSpell = 4;
    info.maxUnit = 5;
    info.maxLeader = 30;
    info.maxCity = 5;
    info.suggestedLevel = 3;
    info.mapSeed = 61234;
    return content;
}

std::unique_ptr<CNorvastScenarioMap> CSampleScenarioBuilder::Build(std::string& error) const {
    if (!GlobalDataGet()) {
        error = "the global data is not loaded";
        return nullptr;
    }
    if (m_content.scenarioId.IsInvalid() || m_content.scenarioId.GetType() != kIdTypeScenario) {
        error = "the scenario identifier is not one of a scenario";
        return nullptr;
    }
    auto map = std::make_unique<CNorvastScenarioMap>(m_content.scenarioId);
    if (!AddInfo(*map, error)) return nullptr;
    return map;
}

bool CSampleScenarioBuilder::AddInfo(CNorvastScenarioMap& map, std::string& error) const {
    // Content made before the global data was loaded holds constants without values.
    bool resolved =
        m_content.info.scenarioDifficulty.IsResolved() && m_content.info.gameDifficulty.IsResolved();
    for (const LRaceCategory& race : m_content.info.races)
        resolved = resolved && race.IsResolved();
    if (!resolved) {
        error = "the scenario information's races or difficulties have no values: make the content once the "
                "global data is loaded";
        return false;
    }
    auto info = std::make_unique<CScenarioInfo>(CScenarioInfo::MakeId(map.GetId()), m_content.info);
    if (!map.InsertObject(info.get())) {
        error = "the scenario information is there already";
        return false;
    }
    info.release();
    return true;
}
