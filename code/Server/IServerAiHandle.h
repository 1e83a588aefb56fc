#pragma once
// The server's handle on the computer player of one scenario player: whether it plays now, which
// commands it takes, its steps of work and its state inside a saved game.
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <memory>

class CCommandMsg;
class CKyStream;

class IServerAiHandle {
public:
    virtual ~IServerAiHandle() = default;
    virtual const CNorvastID& GetPlayer() const = 0;
    virtual bool IsOn() const = 0;
    virtual void SetOn(bool on) = 0;
    virtual bool WantsCommand(int32_t type) const = 0;
    // A command the server sent while the handle was on, after the work that sent it.
    virtual void OnCommand(const CCommandMsg& command) = 0;
    // The player left during his own turn: the handle starts that turn at once.
    virtual void TakeOverTurn(int32_t turn) = 0;
    // One step of work; true when more can be done at once. A handle that only reacts has none.
    virtual bool Step() { return false; }
    // Saves or loads the computer player's state; false on failure.
    virtual bool Stream(CKyStream&, int32_t) { return true; }
};

// A handle that passes every call on to another one: tools and tests that watch a computer player's
// steps derive from it and override Step.
class CForwardingAiHandle : public IServerAiHandle {
public:
    explicit CForwardingAiHandle(std::unique_ptr<IServerAiHandle> inner) : m_inner(std::move(inner)) {}
    const CNorvastID& GetPlayer() const override { return m_inner->GetPlayer(); }
    bool IsOn() const override { return m_inner->IsOn(); }
    void SetOn(bool on) override { m_inner->SetOn(on); }
    bool WantsCommand(int32_t type) const override { return m_inner->WantsCommand(type); }
    void OnCommand(const CCommandMsg& command) override { m_inner->OnCommand(command); }
    void TakeOverTurn(int32_t turn) override { m_inner->TakeOverTurn(turn); }
    bool Step() override { return m_inner->Step(); }
    bool Stream(CKyStream& stream, int32_t version) override { return m_inner->Stream(stream, version); }

protected:
    IServerAiHandle& Inner() const { return *m_inner; }

private:
    std::unique_ptr<IServerAiHandle> m_inner;
};
