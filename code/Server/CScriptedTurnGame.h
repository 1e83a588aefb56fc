#pragma once
// A game played headless for one scripted human: he ends each of his turns once the caller has
// heard of it (and acted for him, if it does), while the server's computer players play every
// other seat. A battle that asks him for a unit's action he leaves to the computer (an automatic
// battle); after each battle a computer player fought against him he lets it go on (as a client
// does once it has shown the battle); a trade or alliance proposal made to him he refuses. After
// each of his turn starts the caller checks the client's copy against the server's model, and
// hears of the turn: the game turn, the player, the requests he sent and the commands he received
// since his last turn, his bank.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CScriptedClient;

class CScriptedTurnGame {
public:
    struct Turn {
        int32_t gameTurn = 0;
        CNorvastID player;
        int32_t requests = 0;
        int32_t commands = 0;
        CCurrency treasury;
    };

    // The human has entered the game; his player is the one his scenario start named.
    explicit CScriptedTurnGame(CScriptedClient& human);

    // Plays until the human's turn of game turn `lastTurn` has started. `copyMatches` is asked after
    // each of his turn starts, once the client has taken everything the server sent; `onTurn` then
    // hears of the turn, and may act for him (send requests and take their answers) before he ends it. False,
    // with the reason in GetError, when a turn did not come, a copy differed or a request could not be sent.
    bool Play(int32_t lastTurn, const std::function<bool()>& copyMatches,
              const std::function<void(const Turn&)>& onTurn);
    const std::string& GetError() const { return m_error; }
    // How long a wait for the server may last before Play gives up (a wait whose event never comes);
    // a minute unless set.
    void SetWaitBound(std::chrono::milliseconds bound) { m_bound = bound; }
    // Asked while the human waits for his turn: once it holds, Play stops with `reason` as its error
    // (a watchdog that sees the game will not come back, so the wait need not run out).
    void SetStop(std::function<bool()> stop, std::string reason) {
        m_stop = std::move(stop);
        m_stopReason = std::move(reason);
    }

private:
    bool Fail(const std::string& error);
    // Waits until the server has answered everything sent before.
    bool Settle();

    CScriptedClient& m_human;
    CNorvastID m_player;
    size_t m_mark = 0;
    int32_t m_requests = 0;
    std::string m_error;
    std::chrono::milliseconds m_bound{std::chrono::minutes(1)};
    std::function<bool()> m_stop;
    std::string m_stopReason;
};
