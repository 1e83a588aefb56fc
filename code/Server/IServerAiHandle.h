#pragma once
// The server's handle on the computer player of one scenario player, as the command sender sees it:
// whether it plays now and which commands it takes.
#include "GlobalData/CNorvastID.h"

#include <cstdint>

class CCommandMsg;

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
};
