#pragma once
// The campaign the application plays, as the server sees it: a shipped campaign of the campaign
// list (its scenarios in order), or a custom campaign's package with the index of its running
// quest. The list is the process's (GetCampaignList) unless one is given.
#include "Server/ServerCampaign.h"

#include <memory>
#include <string>

class CCampaignList;

class ServerCampaignPlay : public IServerCampaign {
public:
    // A shipped campaign.
    ServerCampaignPlay(const CNorvastID& campaign, std::shared_ptr<const CCampaignList> list, bool random);
    // A custom campaign's package, at quest `index`; its level is the starting leaders' level.
    // Valid() is false when the package does not open or the index is outside its quests.
    ServerCampaignPlay(const std::string& package, int32_t index, bool random);

    bool Valid() const { return m_valid; }
    int32_t GetQuestCount() const { return m_questCount; }

    bool GivesStartingLeaders(const CNorvastID& scenario) const override;
    int32_t StartingLeaderLevel(int32_t suggested) const override;
    bool IsLastOfCampaign(const CNorvastID& scenario) const override;
    std::string GetPackagePath() const override { return m_package; }
    int32_t GetQuestIndex() const override { return m_index; }
    void SetQuestIndex(int32_t index) override { m_index = index; }
    bool HasNextQuest() const override { return !m_package.empty() && m_index + 1 < m_questCount; }
    CNorvastID NextScenario(const CNorvastID& campaign, const CNorvastID& scenario) const override;
    bool UsesRandomSetting() const override { return m_random; }

private:
    CNorvastID m_campaign;
    std::shared_ptr<const CCampaignList> m_list;
    std::string m_package;
    int32_t m_index = 0;
    int32_t m_questCount = 0;
    int32_t m_level = 0;
    bool m_random = false;
    bool m_valid = false;
};
