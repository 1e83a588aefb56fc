#pragma once
// Builders and direct operations that record each call ("<action> <player> <request class>"), on the
// server thread, for the test thread to read; they build and change nothing.
#include "Network2/CNetMsg.h"
#include "Server/ServerActionSeams.h"

#include <mutex>
#include <string>
#include <vector>

class ServerRecordingActions : public IServerActionOperations {
public:
    bool BuildEffects(ServerActionId action, const ServerActionArgs& args, const INorvastObjectMap&,
                      EffectList&) override {
        return Record(action, args);
    }
    bool RunDirect(ServerActionId action, const ServerActionArgs& args) override {
        return Record(action, args);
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
    bool Record(ServerActionId action, const ServerActionArgs& args) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::string(GetServerActionRow(action).name) + " " +
                          args.player.ToString().c_str() + " " +
                          (args.request ? args.request->GetTypeName() : "-"));
        return true;
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};
