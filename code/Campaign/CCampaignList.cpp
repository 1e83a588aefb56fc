/*
 * Reads the campaign tables into a list that does not change afterwards and publishes it to the
 * process. The list's constructor walks the campaign rows, has ReadCampaign gather and check a
 * row's scenarios, then tests the finished list for the campaigns it needs and the races that play
 * four of them. A fault in the tables travels up as a KyDbException, which BuildCampaignList turns
 * into a result. The mutex guards nothing but the shared pointer, so a reader that took a copy
 * keeps its list while a later build replaces the published one.
 */
#include "Campaign/CCampaignList.h"

#include "GlobalData/CEnumConstant.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_campaignListLock;
std::shared_ptr<const CCampaignList> g_campaignList;

// Builds the campaign of the row `row` stands at, joining in its scenario rows by campaign id;
// throws at the first fault, so a campaign is either complete or not made.
std::unique_ptr<CNorCampaign> ReadCampaign(CDBTable& row, const char* folder, IDBenvironment* env,
                                           const LRaceCategoryTable* races) {
    CNorvastID id;
    char conclusion[9] = {};
    LRaceCategory race;
    DbReadId(id, row, "CAMP_ID");
    DbReadShortName(conclusion, row, "CONCLUSION");
    ReadEnumField(race, row, "PLAY_RACE", races);

    CDBTable table = OpenOwnedRows(env, folder, "CScen.dbf", "CAMP_ID", id);
    std::vector<std::pair<int32_t, CCampaignScenario>> work;
    for (; !table.Eof(); table.Next()) {
        int32_t number = 0;
        CCampaignScenario scenario;
        DbReadInt(number, table, "SCEN_NO");
        DbReadId(scenario.scenario, table, "SCEN_ID");
        DbReadShortName(scenario.briefing, table, "SMK_BRIEF");
        DbReadShortName(scenario.win, table, "SMK_WIN");
        DbReadShortName(scenario.lose, table, "SMK_LOSE");
        DbReadShortName(scenario.winSound, table, "WAV_WIN");
        char text[CNorvastID::kTextSize];
        scenario.scenario.ToString(text);
        // A scenario id has 'S' first and "SC" at offsets 4 and 5, as in "S001SC0000";
        // "G000UU0001" fails on its first letter.
        if (text[0] != 'S' || text[4] != 'S' || text[5] != 'C')
            ThrowDbFormatted("Campaign: Invalid scenario '%s', query '%s'", text, table.GetFilter());
        // Neither the number nor the scenario may repeat within a campaign: a repeated number
        // would leave the order open, and FindScenario would never reach the second row of a
        // repeated scenario.
        for (const auto& seen : work)
            if (seen.first == number || seen.second.scenario == scenario.scenario)
                ThrowDbFormatted("Campaign: Duplicate scenario '%s', query '%s'", text, table.GetFilter());
        work.emplace_back(number, scenario);
    }
    // The table may hold the rows in any order. The numbers serve for this sort alone and are
    // dropped below; from then on the position in the vector is the order.
    std::stable_sort(work.begin(), work.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Last() steps back one from the end, so a campaign without rows must not come to exist.
    if (work.empty()) {
        char text[CNorvastID::kTextSize];
        ThrowDbFormatted("Campaign: Missing scenarios for campaign '%s'", id.ToString(text));
    }
    std::vector<CCampaignScenario> scenarios;
    for (auto& entry : work)
        scenarios.push_back(entry.second);
    return std::make_unique<CNorCampaign>(id, race, conclusion, std::move(scenarios));
}

} // namespace

CNorCampaign::CNorCampaign(const CNorvastID& id, const LRaceCategory& race, const char* conclusion,
                           std::vector<CCampaignScenario> scenarios)
    : m_id(id), m_race(race), m_scenarios(std::move(scenarios)),
      m_skirmish(id == CNorvastID::FromString(kSkirmishId)) {
    // Copies at most 8 characters into the zeroed 9-byte array, so the text stays terminated
    // however long the argument is.
    if (conclusion) std::memcpy(m_conclusion, conclusion, strnlen(conclusion, sizeof(m_conclusion) - 1));
}

CNorCampaign::Iterator CNorCampaign::FindScenario(const CNorvastID& scenario) const {
    if (m_skirmish) return Last();
    return std::find_if(Begin(), End(),
                        [&](const CCampaignScenario& row) { return row.scenario == scenario; });
}

CCampaignList::CCampaignList(const char* folder, IDBenvironment* env) {
    const CGlobalData* data = GlobalDataGet();
    const LRaceCategoryTable* races = data ? data->GetRaceCategoryTable() : nullptr;
    CDBTable table = OpenGlobalDbTableAll(env, folder, "CCamp.dbf");
    for (; !table.Eof(); table.Next()) {
        std::unique_ptr<CNorCampaign> campaign = ReadCampaign(table, folder, env, races);
        const uint32_t key = campaign->GetId().GetRaw();
        // Tested before the insertion, which would otherwise silently replace the earlier campaign
        // of that id.
        if (m_campaigns.count(key)) {
            char text[CNorvastID::kTextSize];
            ThrowDbFormatted("CampaignList: Duplicate campaign '%s', table '%s'",
                             campaign->GetId().ToString(text), table.GetName());
        }
        m_campaigns[key] = std::move(campaign);
    }
    const char* needed[] = {"C000CC0001", "C000CC0002", "C000CC0003", "C000CC0004", "C000CC0005"};
    for (const char* id : needed)
        if (!FindCampaign(CNorvastID::FromString(id)))
            ThrowDbFormatted("CampaignList: Missing needed campaign");
    // "C000CC0001", the skirmish campaign, is left out: its race is free.
    const std::pair<const char*, LRaceCategory> pairs[] = {{"C000CC0002", LRaceCategory::L_HUMAN},
                                                           {"C000CC0003", LRaceCategory::L_DWARF},
                                                           {"C000CC0004", LRaceCategory::L_HERETIC},
                                                           {"C000CC0005", LRaceCategory::L_UNDEAD}};
    // The look-ups cannot give null here, since the loop above has thrown for a missing id.
    for (const auto& pair : pairs)
        if (!(FindCampaign(CNorvastID::FromString(pair.first))->GetPlayRace() == pair.second))
            ThrowDbFormatted("CampaignList: Error skirmish");
}

const CNorCampaign* CCampaignList::FindCampaign(const CNorvastID& id) const {
    const auto it = m_campaigns.find(id.GetRaw());
    return it == m_campaigns.end() ? nullptr : it->second.get();
}

std::pair<bool, std::string> BuildCampaignList(const char* folder, IDBenvironment* env) {
    try {
        // Built before the lock is taken: readers do not wait for the tables, and a throw leaves
        // the published list as it was.
        auto list = std::make_shared<const CCampaignList>(folder, env);
        const std::lock_guard<std::mutex> lock(g_campaignListLock);
        g_campaignList = std::move(list);
        return {true, std::string()};
    } catch (const KyDbException& error) {
        return {false, error.what()};
    }
}

std::shared_ptr<const CCampaignList> GetCampaignList() {
    const std::lock_guard<std::mutex> lock(g_campaignListLock);
    return g_campaignList;
}
