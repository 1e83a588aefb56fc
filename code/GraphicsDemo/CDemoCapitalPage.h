#pragma once
// The page "capital": the human player's capital as the capital screen shows it, made as a game
// start makes it through the stand-ins: the global data and the sample scenario, the capital data
// step (the city loaders over "Capital.ff" and "Capital.wdb", "Capital.dat" for the four races and
// its check), the game phase's capital display for the human player's race with its base picture,
// then the city interface over the whole screen with every building the player owns shown. The
// media start-up's battle sounds and music table go with it, and its music manager plays the first
// map track while there is a sound system.
#include "ImgLib/CMusicTable.h"
#include "SampleData/SampleScenarioFile.h"

#include <memory>
#include <string>
#include <vector>

class CCityDisplay;
class CGameSettings;
class CInterface;
class CLogFile;
class CNorMusicStandIn;
class CNorPhaseGameStandIn;

class CDemoCapitalPage {
public:
    // Needs the presentation manager and the interface manager over an 800 x 600 screen, and global
    // data not loaded yet. Null with the reason in `error` when a step fails; what was made is undone.
    static std::unique_ptr<CDemoCapitalPage> Create(const std::string& gameDir, CLogFile* log,
                                                    std::string& error);
    // Takes the interface off the stack, then undoes the steps in reverse.
    ~CDemoCapitalPage();
    CDemoCapitalPage(const CDemoCapitalPage&) = delete;
    CDemoCapitalPage& operator=(const CDemoCapitalPage&) = delete;

    // "capital of L_HUMAN: G000BB0001 G000BB0004 G000BB0006": the race and the buildings shown.
    std::vector<std::string> Describe() const;

private:
    CDemoCapitalPage();
    bool Start(const std::string& gameDir, CLogFile* log, std::string& error);

    SampleToolScenario m_scenario;
    std::unique_ptr<CGameSettings> m_settings;
    std::unique_ptr<CNorPhaseGameStandIn> m_phase;
    CMusicTable m_musicTable;
    std::unique_ptr<CNorMusicStandIn> m_music;
    CInterface* m_view = nullptr;
    std::string m_race;
    std::vector<std::string> m_shown;
};
