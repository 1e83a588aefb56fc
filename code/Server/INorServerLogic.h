#pragma once
// What the server thread asks of the logic it owns: the timer's slice and the session's players
// coming and going. The logic itself (CNorServerLogic) is made by the server's builder.
#include <cstdint>

class INorServerLogic {
public:
    virtual ~INorServerLogic() = default;
    virtual void OnTimer() = 0;
    virtual void OnPlayerJoined(uint32_t netId) = 0;
    virtual void OnPlayerLeft(uint32_t netId) = 0;
};
