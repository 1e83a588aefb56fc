#pragma once
// How the server tells the clients what changed: command messages to every player or to one, the
// refresh of the objects changed since the last one, and the battle and scenario-end hooks. The
// server logic implements it; effects, battles and the computer players speak through it.
#include "GlobalData/CNorvastID.h"

class CBatLogic;
class CBattleState;
class CCommandMsg;

class INorMsgSender {
public:
    virtual ~INorMsgSender() = default;
    // Sends the objects changed since the last refresh and announces the erased ones.
    virtual bool SendRefresh() = 0;
    // Addresses the command to the player, then SendCommand.
    virtual bool SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) = 0;
    // Sends the command; with `refreshAfter` the refresh follows it, otherwise it goes first.
    virtual bool SendCommand(CCommandMsg& command, bool refreshAfter) = 0;
    virtual bool StartBattle(bool duel, const CNorvastID& attacker, const CNorvastID& defender) = 0;
    virtual bool EndBattle(CBatLogic& logic, const CBattleState& state) = 0;
    virtual bool SetDelayedEnd(bool delayed) = 0;
    // Schedules the scenario end with the winner.
    virtual bool ScenarioWon(const CNorvastID& winner) = 0;
    // Carries out a scheduled end when it is due.
    virtual bool CheckScenarioEnd() = 0;
    // Whether effects add entries to the scenario's turn summary (a hot-seat game).
    virtual bool IsTurnSummaryOn() const { return false; }
};
