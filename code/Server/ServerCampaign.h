#pragma once
// What the turn sequence asks about the campaign a scenario belongs to: whether a new game's set-up
// gives starting leaders, at which level, and whether the scenario ends its campaign. The campaign
// carry-over answers these; until then the server plays every scenario as one of no campaign.
#include "GlobalData/CNorvastID.h"

#include <cstdint>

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
};

class ServerNoCampaign : public IServerCampaign {
public:
    bool GivesStartingLeaders(const CNorvastID&) const override { return true; }
    int32_t StartingLeaderLevel(int32_t suggested) const override { return suggested; }
    bool IsLastOfCampaign(const CNorvastID&) const override { return false; }
};
