#pragma once
// What the server tells the clients: command messages and the refresh of every object changed since
// the last one. Effects, the turn sequence, battles and the computer players send through it.
#include "GlobalData/CNorvastID.h"

class CCommandMsg;

class INorMsgSender {
public:
    virtual ~INorMsgSender() = default;
    // The objects changed and added since the last refresh, to every player; then the erased ones.
    virtual bool SendRefresh() = 0;
    // The command for `player`, then as SendCommand.
    virtual bool SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) = 0;
    // Sends the command with a refresh before it, or after it with `refreshAfter`.
    virtual bool SendCommand(CCommandMsg& command, bool refreshAfter) = 0;
    virtual bool SetDelayedEnd(bool delayed) = 0;
    // Schedules the end of the scenario; the first winner counts.
    virtual bool ScenarioWon(const CNorvastID& winner) = 0;
    // Carries out a scheduled end when it is due.
    virtual bool CheckScenarioEnd() = 0;
};
