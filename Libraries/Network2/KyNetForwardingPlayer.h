#pragma once
// The outer players of both transports (server and client) own one inner player and forward the
// operations every player has to it; only the operations of their own kind are their own.
#include "Network2/IKyNetService.h"

#include <memory>
#include <string>
#include <utility>

template <class Outer, class Inner>
class KyNetForwardingPlayer : public Outer {
public:
    std::string GetName() override { return m_inner->GetName(); }
    uint32_t GetId() override { return m_inner->GetId(); }
    IKyNetSession* GetSession() override { return m_inner->GetSession(); }
    uint32_t GetMessageCount() override { return m_inner->GetMessageCount(); }
    bool Send(uint32_t destination, const uint8_t* buffer) override {
        return m_inner->Send(destination, buffer);
    }
    int Receive(uint32_t& sender, uint8_t* buffer) override { return m_inner->Receive(sender, buffer); }
    void SetSystem(std::unique_ptr<IKyNetSystem> system) override { m_inner->SetSystem(std::move(system)); }
    void SetTraffic(std::unique_ptr<IKyNetTraffic> traffic) override {
        m_inner->SetTraffic(std::move(traffic));
    }

protected:
    KyNetForwardingPlayer() = default;
    explicit KyNetForwardingPlayer(std::unique_ptr<Inner> inner) : m_inner(std::move(inner)) {}

    std::unique_ptr<Inner> m_inner;
};
