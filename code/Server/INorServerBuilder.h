#pragma once
// How a server starts its game: which logic it runs, which scenario or saved game that logic loads,
// and the session's shape (a network game or not, how many seats).
#include <cstdint>

class CNorServer;
class INorServerLogic;

class INorServerBuilder {
public:
    virtual ~INorServerBuilder() = default;
    // A new logic for the server thread; the server owns it.
    virtual INorServerLogic* CreateLogic(CNorServer* server) = 0;
    // Loads the scenario or the saved game into the logic; false when the load failed.
    virtual bool LoadScenario(CNorServer* server, INorServerLogic* logic) = 0;
    // True for a network or hot-seat game.
    virtual bool IsMultiplayer() const = 0;
    virtual int32_t GetMaxPlayers() const = 0;
};
