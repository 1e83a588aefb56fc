#pragma once
// The campaigns the game ships, from the Campaign folder's tables "CCamp.dbf" (a row per campaign)
// and "CScen.dbf" (a row per scenario of a campaign). "C000CC0001" is the skirmish campaign: the
// campaign of every scenario outside the shipped ones, custom campaigns' quests included; a scenario
// look-up in it always yields its last row, whose videos and sound serve every such scenario.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IDBenvironment;

// One scenario row as kept: the scenario and its briefing, victory and defeat videos and victory
// sound, each at most 8 characters, upper-cased.
struct CCampaignScenario {
    CNorvastID scenario;
    char briefing[9] = {};
    char win[9] = {};
    char lose[9] = {};
    char winSound[9] = {};
};

class CNorCampaign {
public:
    using Iterator = std::vector<CCampaignScenario>::const_iterator;
    static constexpr char kSkirmishId[] = "C000CC0001";

    CNorCampaign(const CNorvastID& id, const LRaceCategory& race, const char* conclusion,
                 std::vector<CCampaignScenario> scenarios);

    const CNorvastID& GetId() const { return m_id; }
    LRaceCategory GetPlayRace() const { return m_race; }
    bool IsSkirmish() const { return m_skirmish; }
    const char* GetConclusion() const { return m_conclusion; }
    // The rows in ascending scenario number; never empty.
    Iterator Begin() const { return m_scenarios.begin(); }
    Iterator End() const { return m_scenarios.end(); }
    Iterator Last() const { return m_scenarios.end() - 1; }
    size_t Size() const { return m_scenarios.size(); }
    // In the skirmish campaign always Last; elsewhere the scenario's row, or End.
    Iterator FindScenario(const CNorvastID& scenario) const;

private:
    CNorvastID m_id;
    LRaceCategory m_race;
    char m_conclusion[9] = {};
    std::vector<CCampaignScenario> m_scenarios;
    bool m_skirmish = false;
};

class CCampaignList {
public:
    // Reads both tables of `folder`; throws a KyDbException naming the fault (a field that does not
    // read or holds no valid value, a repeated campaign or scenario, a scenario of another kind, a
    // campaign without scenarios, one of the five campaigns missing or played by the wrong race).
    CCampaignList(const char* folder, IDBenvironment* env);

    // The campaign, or null.
    const CNorCampaign* FindCampaign(const CNorvastID& id) const;
    size_t Size() const { return m_campaigns.size(); }

private:
    std::map<uint32_t, std::unique_ptr<CNorCampaign>> m_campaigns;
};

// Builds the list of the tables in `folder` and makes it the process's list: {true, ""}; or
// {false, the fault's text} with the previous list kept.
std::pair<bool, std::string> BuildCampaignList(const char* folder, IDBenvironment* env);
// The process's list; empty before the first successful build. The list never changes once
// published, so the copy may be read on any thread.
std::shared_ptr<const CCampaignList> GetCampaignList();
