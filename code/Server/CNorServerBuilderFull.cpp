#include "Server/CNorServerBuilderFull.h"

#include "Interface/InterfText.h"
#include "KyFile/CLogFile.h"
#include "Server/CNorServerLogic.h"

#include <cstring>
#include <string>

CNorServerBuilderFull::CNorServerBuilderFull(const char* fileName, const Options& options)
    : m_options(options) {
    if (fileName) std::strncpy(m_fileName, fileName, kFileNameSize - 1);
}

CNorServerBuilderFull::CNorServerBuilderFull(const CNorvastID& scenario, const Options& options)
    : m_options(options), m_scenario(scenario) {
    m_options.random = false;
}

INorServerLogic* CNorServerBuilderFull::CreateLogic(CNorServer* server) {
    auto* logic = new CNorServerLogic(server, m_options.network, m_options.hotSeat, m_options.version);
    logic->SetGameFolder(m_options.gameFolder);
    // The interface texts of the process (the system chat line); a second server finds them loaded.
    const std::string folder =
        (m_options.gameFolder.empty() ? std::string(".") : m_options.gameFolder) + "/Interf";
    const auto loaded = LoadInterfText("Tapp.dbf", folder.c_str(), logic->GetLog());
    if (!loaded.first && !loaded.second.empty() && logic->GetLog())
        logic->GetLog()->Write((std::string("Interface texts: ") + loaded.second.c_str()).c_str());
    return logic;
}

bool CNorServerBuilderFull::LoadScenario(CNorServer*, INorServerLogic* made) {
    // The logic is the one CreateLogic made.
    auto* logic = static_cast<CNorServerLogic*>(made);
    if (!logic) return false;
    if (m_fileName[0])
        return logic->LoadGame(m_fileName, m_options.campaign, m_options.newGame, m_options.random);
    return logic->LoadScenarioFromDb(m_scenario, m_options.campaign, m_options.newGame);
}
