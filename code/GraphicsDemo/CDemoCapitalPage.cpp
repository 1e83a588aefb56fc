/*
 * Brings up a player's capital in the steps of a game start and shows it as an interface on the
 * manager's stack. Start opens the scenario, reads the settings, loads the capital data, sets up
 * sounds and music, finds the human player and lets the game phase make the city display for that
 * player's race. The view made from that display is pushed, and the player's buildings are then
 * shown in it. The destructor undoes all this and also serves a Start that stopped half way.
 */
#include "CDemoCapitalPage.h"

#include "CNorGameStandIns.h"
#include "CNorMediaStandIn.h"
#include "CityLib/CCityData.h"
#include "CityLib/CCityDisplay.h"
#include "CityLib/CCityLoaders.h"
#include "Interface/CInterfManager.h"
#include "GlobalData/CGlobalData.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "KyDbf/CProxyCodeBaseEnv.h"
#include "KyFile/CLogFile.h"
#include "Menus/CGameSettings.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioFileHeader.h"

namespace {

// The first human player of the map in the map's order; the empty identifier when there is none.
CNorvastID CapitalDemoHumanPlayer(const INorvastObjectMap& map) {
    // A null identifier is passed over, and the type is tested before IsHumanPlayer is asked, so
    // that call is made for players alone.
    for (auto it = map.Begin(), end = map.End(); !it->Equals(*end); it->Next()) {
        const CNorvastID* id = it->GetCurrentId();
        if (id && id->GetType() == kIdTypePlayer && IsHumanPlayer(*id, &map)) return *id;
    }
    return CNorvastID();
}

// The sample scenario with the global data; a page run before this one in the same process may have
// loaded the global data already, which are then kept.
bool CapitalDemoOpenScenario(const std::string& gameDir, SampleToolScenario& out) {
    // Without global data the tool function opens everything. Otherwise just the scenario is read:
    // the header comes first because the map is constructed with the identifier stored in it, and
    // then the objects are loaded into that map.
    if (!GlobalDataGet()) return OpenSampleToolScenario(gameDir, out);
    const std::string path = SampleScenarioPath(gameDir);
    CNorvastID id;
    std::string error;
    if (!ReadScenarioFileHeader(path.c_str(), &id, nullptr, nullptr, nullptr)) return false;
    out.map = std::make_unique<CNorvastScenarioMap>(id);
    return LoadScenarioFile(*out.map, path, error);
}

} // namespace

CDemoCapitalPage::CDemoCapitalPage() = default;

// The constructor does nothing that can fail; Start does the work. When Start returns false, the
// unique_ptr destroys the page, so the destructor runs over whatever had been set up by then.
std::unique_ptr<CDemoCapitalPage> CDemoCapitalPage::Create(const std::string& gameDir, CLogFile* log,
                                                           std::string& error) {
    std::unique_ptr<CDemoCapitalPage> page(new CDemoCapitalPage());
    if (!page->Start(gameDir, log, error)) return nullptr;
    return page;
}

bool CDemoCapitalPage::Start(const std::string& gameDir, CLogFile* log, std::string& error) {
    if (!CapitalDemoOpenScenario(gameDir, m_scenario)) {
        error = "the sample scenario of " + gameDir + " does not open";
        return false;
    }
    m_settings = ReadGameSettings(gameDir.c_str());
    if (!m_settings || !m_settings->IsValid()) {
        error = "the settings of " + gameDir + " cannot be read";
        return false;
    }
    if (!NorLoadCapitalData(*m_settings, log, error)) return false;
    // The media start-up's battle sounds and music; neither stops the page, and without a sound
    // system nothing plays.
    NorInitBattleSounds(*m_settings, log, this);
    // The environment is needed just while the table is built and is gone when Start returns. A
    // failed build goes to the log, if there is one, and the page carries on; with an empty first
    // list no track is started.
    std::unique_ptr<CProxyCodeBaseEnv> env(CDBEnvironmentFactory());
    std::string musicError;
    if (!NorBuildMusicTable(*m_settings, env.get(), m_musicTable, musicError) && log)
        log->Write(musicError.c_str());
    m_music = std::make_unique<CNorMusicStandIn>(m_settings->GetMusicFolder());
    if (!m_musicTable.GetListA().empty()) m_music->PlayMain(m_musicTable.GetListA().front().c_str());
    const INorvastObjectMap* map = m_scenario.map.get();
    const CNorvastID playerId = CapitalDemoHumanPlayer(*map);
    // An empty identifier is not looked up. No human player and a player that is not found end in
    // the same error.
    const CNorPlayer* player = playerId.IsEmpty() ? nullptr : GetPlayer(map, playerId);
    if (!player) {
        error = "the sample scenario has no human player";
        return false;
    }
    const LRaceCategory race = player->GetRaceCategory();
    m_race = race.GetText();
    m_phase = std::make_unique<CNorPhaseGameStandIn>();
    // The display is a plain pointer that is not deleted here. The phase it came from is kept as a
    // member for as long as the view is shown.
    CCityDisplay* display = m_phase->StartCapital(race);

    // The capital screen: the city over the whole screen, then each building the player owns.
    m_view = display->CreateInterface(nullptr, CKyRect(0, 0, 800, 600));
    // A view that was not pushed is deleted at once. Setting m_view to null keeps the destructor
    // from removing and deleting it a second time.
    if (!GetInterfManager()->PushInterface(m_view)) {
        delete m_view;
        m_view = nullptr;
        error = "the capital cannot be shown";
        return false;
    }
    // A player without a buildings object still gets the page, with the bare city. A building the
    // display does not show is left out of m_shown, so Describe lists what is on the screen and
    // not what is owned.
    if (const CPlayerBuildings* buildings = GetPlayerBuildings(map, playerId))
        for (auto it = buildings->Begin(); it != buildings->End(); ++it)
            if (display->ShowBuilding(*it, false, false)) m_shown.push_back(it->ToString().str());
    return true;
}

// Also runs after a failed Start, hence the test of m_view; resetting an empty unique_ptr does
// nothing. The view goes before the phase whose display made it. Installing an empty set of
// loaders and clearing the city data takes back what the capital data step left outside this
// object, so a later page does not find it.
CDemoCapitalPage::~CDemoCapitalPage() {
    if (m_view) {
        GetInterfManager()->RemoveInterface(m_view);
        delete m_view;
    }
    m_phase.reset();
    m_music.reset();
    NorReleaseBattleSounds();
    CCityLoaders::Install({});
    CCityData::GetRef()->Clear();
}

// Gives one line whatever was shown; with no building it is the race and a colon, as in "capital
// of L_HUMAN:".
std::vector<std::string> CDemoCapitalPage::Describe() const {
    std::string line = "capital of " + m_race + ":";
    for (const std::string& id : m_shown)
        line += " " + id;
    return {line};
}
