#pragma once
// A stand-in for the game actions that records each call ("<action> <player>"), on the server
// thread, for the test thread to read.
#include "Server/IServerActions.h"

#include <mutex>
#include <string>
#include <vector>

class ServerRecordingActions : public IServerActions {
public:
#define KY_RECORDING_ACTION(Request, Action)                                                                 \
    bool Action(const CNorvastID& player, const Request&) override {                                         \
        return Record(#Action, player);                                                                      \
    }
    KY_SERVER_REQUEST_ACTIONS(KY_RECORDING_ACTION)
#undef KY_RECORDING_ACTION
    bool BeginTurn(const CNorvastID& player) override {
        return Record("BeginTurn", player);
    }

    std::vector<std::string> Calls() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

private:
    bool Record(const char* action, const CNorvastID& player) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::string(action) + " " + player.ToString().c_str());
        return true;
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};
