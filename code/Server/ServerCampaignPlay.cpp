/*
 * Answers the server's campaign questions from one of two sources, and an empty m_package tells
 * them apart. With a package, the quest index and the count read when it was opened decide;
 * otherwise the scenario's place in the campaign list does. An unknown or skirmish campaign is
 * treated as no campaign at all.
 */
#include "Server/ServerCampaignPlay.h"

#include "Campaign/CCampaignFile.h"
#include "Campaign/CCampaignList.h"

ServerCampaignPlay::ServerCampaignPlay(const CNorvastID& campaign, std::shared_ptr<const CCampaignList> list,
                                       bool random)
    : m_campaign(campaign), m_list(list ? std::move(list) : GetCampaignList()), m_random(random) {
    m_valid = m_list && m_list->FindCampaign(campaign);
}

ServerCampaignPlay::ServerCampaignPlay(const std::string& package, int32_t index, bool random)
    : m_campaign(CNorvastID::FromString(CNorCampaign::kSkirmishId)), m_package(package), m_index(index),
      m_random(random) {
    // The file is needed only here: count and level are copied, and later answers use the copies.
    if (const std::unique_ptr<CCampaignFile> file = CCampaignFile::Open(package)) {
        m_questCount = file->GetQuestCount();
        m_level = file->GetLevel();
        m_valid = index >= 0 && index < m_questCount;
    }
}

bool ServerCampaignPlay::GivesStartingLeaders(const CNorvastID& scenario) const {
    if (!m_package.empty()) return m_index == 0;
    const CNorCampaign* campaign = m_list ? m_list->FindCampaign(m_campaign) : nullptr;
    if (!campaign || campaign->IsSkirmish()) return true;
    return campaign->FindScenario(scenario) == campaign->Begin();
}

int32_t ServerCampaignPlay::StartingLeaderLevel(int32_t suggested) const {
    return m_package.empty() ? suggested : m_level;
}

bool ServerCampaignPlay::IsLastOfCampaign(const CNorvastID& scenario) const {
    // Indices start at 0, so of 5 quests index 4 is the last: 4 + 1 >= 5.
    if (!m_package.empty()) return m_index + 1 >= m_questCount;
    const CNorCampaign* campaign = m_list ? m_list->FindCampaign(m_campaign) : nullptr;
    if (!campaign || campaign->IsSkirmish()) return false;
    return campaign->FindScenario(scenario) == campaign->Last();
}

CNorvastID ServerCampaignPlay::NextScenario(const CNorvastID& campaignId, const CNorvastID& scenario) const {
    const CNorCampaign* campaign = m_list ? m_list->FindCampaign(campaignId) : nullptr;
    if (!campaign || campaign->IsSkirmish()) return CNorvastID();
    const auto at = campaign->FindScenario(scenario);
    // Both tests must come before the step forward: with scenarios A, B and C, B leads to C, while
    // C and an unlisted scenario give an empty id.
    if (at == campaign->End() || at == campaign->Last()) return CNorvastID();
    return (at + 1)->scenario;
}
