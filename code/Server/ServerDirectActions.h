#pragma once
// The direct actions: each action's arguments passed on to its site, stack or bonus operation. The
// battle action and the reorder are not carried out here yet: they answer false and change nothing.
#include "Server/AiBonusActions.h"
#include "Server/ServerActionRows.h"
#include "Server/ServerActionSeams.h"
#include "Server/SiteActions.h"
#include "Server/StackActions.h"

class ServerDirectActions {
public:
    explicit ServerDirectActions(IServerActionHost& host);
    // What the action's operation answers.
    bool Run(ServerActionId action, const ServerActionArgs& args);

private:
    SiteActions m_siteActions;
    StackActions m_stackActions;
    AiBonusActions m_bonusActions;
};
