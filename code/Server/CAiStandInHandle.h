#pragma once
// The computer player of one scenario player until the computer players think: it ends its player's
// turn ("EndTurn") as soon as the server's turn info for that player reaches it through the queue
// of commands for the computer players, and again at once when it takes over a human's running turn.
#include "GlobalData/CNorvastID.h"
#include "Server/IServerAiHandle.h"

#include <atomic>
#include <cstdint>
#include <functional>

class CAiStandInHandle : public IServerAiHandle {
public:
    // `endTurn` runs the action "EndTurn" for the player and answers it.
    using EndTurnAction = std::function<bool(const CNorvastID& player)>;

    CAiStandInHandle(const CNorvastID& player, EndTurnAction endTurn);

    const CNorvastID& GetPlayer() const override { return m_player; }
    bool IsOn() const override { return m_on; }
    void SetOn(bool on) override { m_on = on; }
    // Every command: the handle reads the turn info among them and lets the rest pass.
    bool WantsCommand(int32_t type) const override;
    void OnCommand(const CCommandMsg& command) override;
    void TakeOverTurn(int32_t turn) override;

    // How many ends of turn the handle asked for, and how many of them were accepted.
    int32_t GetEndTurnsAsked() const { return m_asked; }
    int32_t GetEndTurnsAccepted() const { return m_accepted; }

private:
    void EndTurn();

    CNorvastID m_player;
    EndTurnAction m_endTurn;
    bool m_on = false;
    // Read by tests on other threads between the server's work.
    std::atomic<int32_t> m_asked{0};
    std::atomic<int32_t> m_accepted{0};
};
