#pragma once
// What the server asks about the campaign a scenario belongs to: whether a new game's set-up gives
// starting leaders, at which level, whether the scenario ends its campaign, and where the campaign
// goes on. ServerNoCampaign plays every scenario as one of no campaign; ServerCampaignPlay
// (ServerCampaignPlay.h) answers for a shipped campaign or a custom campaign's package.
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <string>

class IServerCampaign {
public:
    virtual ~IServerCampaign() = default;
    // False when the scenario is a later scenario of its campaign: only the first one (or a
    // scenario of no campaign) gives starting leaders.
    virtual bool GivesStartingLeaders(const CNorvastID& scenario) const = 0;
    // The level of a starting leader: the campaign's own when the application plays one, else the
    // scenario's suggested level.
    virtual int32_t StartingLeaderLevel(int32_t suggested) const = 0;
    virtual bool IsLastOfCampaign(const CNorvastID& scenario) const = 0;

    // The custom campaign's package being played and the index of its running quest; an empty path
    // when none is played.
    virtual std::string GetPackagePath() const { return std::string(); }
    virtual int32_t GetQuestIndex() const { return 0; }
    virtual void SetQuestIndex(int32_t) {}
    // Whether the package holds a quest after the running one.
    virtual bool HasNextQuest() const { return false; }
    // The scenario after `scenario` in the shipped campaign `campaign`; empty when there is none.
    virtual CNorvastID NextScenario(const CNorvastID&, const CNorvastID&) const { return CNorvastID(); }
    // The "Random" setting the load of the next scenario takes.
    virtual bool UsesRandomSetting() const { return false; }
};

class ServerNoCampaign : public IServerCampaign {
public:
    bool GivesStartingLeaders(const CNorvastID&) const override { return true; }
    int32_t StartingLeaderLevel(int32_t suggested) const override { return suggested; }
    bool IsLastOfCampaign(const CNorvastID&) const override { return false; }
};
