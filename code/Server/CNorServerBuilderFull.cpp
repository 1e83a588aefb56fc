/*
 * Makes the logic of a game and then loads its scenario into it. Which constructor ran decides the
 * source, because LoadScenario takes the file when a name was stored and the scenario id
 * otherwise. CreateLogic has to come first, since LoadScenario works on the logic it returned.
 */
#include "Server/CNorServerBuilderFull.h"

#include "Server/CNorServerLogic.h"
#include "Server/ServerCampaignPlay.h"
#include "Server/ServerInterfTexts.h"

#include <cstring>
#include <memory>

CNorServerBuilderFull::CNorServerBuilderFull(const char* fileName, const Options& options)
    : m_options(options) {
    // The buffer starts zeroed and its last byte is not written, so a longer name is cut and still
    // terminated.
    if (fileName) std::strncpy(m_fileName, fileName, kFileNameSize - 1);
}

CNorServerBuilderFull::CNorServerBuilderFull(const CNorvastID& scenario, const Options& options)
    : m_options(options), m_scenario(scenario) {
    m_options.random = false;
}

INorServerLogic* CNorServerBuilderFull::CreateLogic(CNorServer* server) {
    auto* logic = new CNorServerLogic(server, m_options.network, m_options.hotSeat, m_options.version);
    logic->SetGameFolder(m_options.gameFolder);
    logic->HoldInterfTexts(std::make_unique<ServerInterfTexts>(m_options.gameFolder, logic->GetLog()));
    // A custom package wins over a shipped campaign. An id that gives no valid shipped campaign
    // leaves the logic without a held one.
    if (!m_options.campaignPackage.empty()) {
        logic->HoldCampaign(std::make_unique<ServerCampaignPlay>(m_options.campaignPackage,
                                                                 m_options.campaignIndex, m_options.random));
    } else if (auto shipped =
                   std::make_unique<ServerCampaignPlay>(m_options.campaign, nullptr, m_options.random);
               shipped->Valid()) {
        logic->HoldCampaign(std::move(shipped));
    }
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
