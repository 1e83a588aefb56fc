#pragma once
// The builder of a game as the application starts one: from a saved game or scenario file, or from a
// scenario of the scenario tables. The game folder gives the tables' folder and the server's logs.
#include "GlobalData/CNorvastID.h"
#include "Server/INorServerBuilder.h"

#include <cstdint>
#include <string>

class CNorServerBuilderFull : public INorServerBuilder {
public:
    static constexpr size_t kFileNameSize = 261;

    // The game's shape, shared by both constructors.
    struct Options {
        int32_t maxPlayers = 1;
        bool newGame = true;
        // The settings' "Random" value; only a file load uses it.
        bool random = false;
        bool network = false;
        bool hotSeat = false;
        int32_t version = 3;
        // Passed to the load as the scenario's campaign id. A shipped campaign of the campaign list
        // is played on from it.
        CNorvastID campaign;
        // The custom campaign's package being played and the running quest's index; none when empty.
        std::string campaignPackage;
        int32_t campaignIndex = 0;
        std::string gameFolder;
    };

    // From a file: its name is kept to 260 characters.
    CNorServerBuilderFull(const char* fileName, const Options& options);
    // From the scenario tables: no file name, the random flag 0.
    CNorServerBuilderFull(const CNorvastID& scenario, const Options& options);

    INorServerLogic* CreateLogic(CNorServer* server) override;
    bool LoadScenario(CNorServer* server, INorServerLogic* logic) override;
    bool IsMultiplayer() const override { return m_options.network; }
    int32_t GetMaxPlayers() const override { return m_options.maxPlayers; }

    const char* GetFileName() const { return m_fileName; }
    const CNorvastID& GetScenarioId() const { return m_scenario; }
    const Options& GetOptions() const { return m_options; }

private:
    Options m_options;
    CNorvastID m_scenario;
    char m_fileName[kFileNameSize] = {};
};
