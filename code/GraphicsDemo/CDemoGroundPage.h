#pragma once
// The page "ground": the map view over the sample scenario of a game folder, made as a game start
// makes it through the stand-ins: the global data and the scenario file, the image data step
// ("IIsoLay.dbf"), the image library, the game phase's iso engine with its ground indexer, the ground
// layer set, every cell's ground and the human player's fog; the view widget over the whole screen,
// centred on the map's middle cell.
#include "KyBase/KyGeometry.h"
#include "SampleData/SampleScenarioFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGameSettings;
class CIsoInterface;
class CNorPhaseGameStandIn;

class CDemoGroundPage {
public:
    // Needs the presentation manager and the interface manager over an 800 x 600 screen, and global
    // data not loaded yet. Null with the reason in `error` when a step fails; what was made is undone.
    static std::unique_ptr<CDemoGroundPage> Create(const std::string& gameDir, std::string& error);
    // Takes the widget off the interface stack, then undoes the steps in reverse.
    ~CDemoGroundPage();
    CDemoGroundPage(const CDemoGroundPage&) = delete;
    CDemoGroundPage& operator=(const CDemoGroundPage&) = delete;

    // "map size: 48", "MAP_SEED: 61234", "centre cell: 24,24", "textures painted: 48": the textures
    // of the view's grid that hold ground, after a frame.
    std::vector<std::string> Describe() const;

private:
    CDemoGroundPage();
    bool Start(const std::string& gameDir, std::string& error);

    SampleToolScenario m_scenario;
    std::unique_ptr<CGameSettings> m_settings;
    std::unique_ptr<CNorPhaseGameStandIn> m_phase;
    bool m_library = false;
    CIsoInterface* m_view = nullptr;
};
