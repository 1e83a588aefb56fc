#pragma once
// Stand-ins for the application's start-up steps that load the image data and the capital data, and
// for the game phase, until the application shell exists: the calls they make into the map view and
// the capital picture, with the same arguments and in the same order.
#include "GlobalData/LEnumerations.h"

#include <cstdint>
#include <memory>
#include <string>

#include "GlobalData/CNorvastID.h"

class CCityDisplay;
class CGameSettings;
class CLogFile;
class IDBenvironment;
class INorvastObjectMap;

// The image data step: reads "IIsoLay.dbf" of the settings' "ImgData" folder, once a run. False with
// the reader's message when the table does not load.
bool NorLoadImageData(const CGameSettings& settings, IDBenvironment* env, std::string& error);

// The capital data step: "  Capital data..." to the log, the city loaders over "Capital.ff" of the
// settings' "Imgs" folder and "Capital.wdb" of its "Sounds" folder (which answer true whatever opened),
// then "Capital.dat" of the "Imgs" folder for L_HERETIC, L_HUMAN, L_DWARF and L_UNDEAD into the
// process's capital store, stopping at the first race that does not read, and the store's check
// against the building types. False with the reason when a race does not read or the check fails.
bool NorLoadCapitalData(const CGameSettings& settings, CLogFile* log, std::string& error);

// The game phase's share of the map view: its start creates the iso engine for the map's size with a
// ground indexer over the object map and passes the "ScrollSpeed" setting on; its end (destruction)
// destroys the engine and the capital display.
class CNorPhaseGameStandIn {
public:
    CNorPhaseGameStandIn();
    ~CNorPhaseGameStandIn();
    CNorPhaseGameStandIn(const CNorPhaseGameStandIn&) = delete;
    CNorPhaseGameStandIn& operator=(const CNorPhaseGameStandIn&) = delete;

    // False with the reason when the map has no scenario information or the engine is refused.
    bool Start(const INorvastObjectMap* map, const CGameSettings& settings, std::string& error);
    // After Start, the map display as a game start makes it: the image library's water for
    // "AnimatedIso", the display set-up with "AnimatedIso" and "IsoBirds", the minimap, and the full
    // redraw of the object map for the viewing player (null: none, as in the editor). The end then
    // tears the display down before the engine.
    void StartMapDisplay(const INorvastObjectMap* map, const CGameSettings& settings,
                         const CNorvastID* viewer);
    // The player changed "AnimatedIso" in the options: the library's switch, the display's and the
    // objects whose pictures follow it.
    void ChangeAnimatedIso(bool animated);

    // The capital picture of the local player's race: the display over the process's capital store
    // with the base picture placed and no layer counted as taken. Kept for the capital screen.
    CCityDisplay* StartCapital(const LRaceCategory& race);
    CCityDisplay* GetCityDisplay() const { return m_city.get(); }

private:
    bool m_started = false;
    bool m_display = false;
    const INorvastObjectMap* m_map = nullptr;
    CNorvastID m_viewer;
    bool m_hasViewer = false;
    std::unique_ptr<CCityDisplay> m_city;
};
