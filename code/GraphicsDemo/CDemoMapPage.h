#pragma once
// The page "map": the map view over the sample scenario of a game folder as a game start makes it
// through the stand-ins (image data, image library, the game phase's iso engine and map display with
// the full redraw for the human player): ground, trees, every map object, the fog pictures where
// the human player has not looked and the clouds; the view widget over the whole screen with the
// minimap widget in its bottom-right corner (a click there centres the view, a drag moves it). The
// game start's ambient sound control gives the map objects their regions before the view is centred.
#include "ImgLib/Iso/IsoMapOps.h"
#include "SampleData/SampleScenarioFile.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CGameSettings;
class CIsoInterface;
class CInterface;
class CNorAmbientSoundStandIn;
class CNorPhaseGameStandIn;

class CDemoMapPage {
public:
    // Needs the presentation manager and the interface manager over an 800 x 600 screen, and global
    // data not loaded yet. Null with the reason in `error` when a step fails; what was made is undone.
    static std::unique_ptr<CDemoMapPage> Create(const std::string& gameDir, std::string& error);
    ~CDemoMapPage();
    CDemoMapPage(const CDemoMapPage&) = delete;
    CDemoMapPage& operator=(const CDemoMapPage&) = delete;

    // The images the redraw placed, per iso layer, eleven layers a line: "placed: BAGS 3 BANNERS 28
    // ...", the last line ending with the minimap's marks per kind, "; minimap: capital 2 city 9 ...",
    // and the number of ambient sound regions, "; audio regions 19".
    std::vector<std::string> Describe() const;

private:
    // Counts the images the redraw adds per layer.
    class LayerCounter : public IIsoMapRecorder {
    public:
        void OnIsoMapOp(const IsoMapOp& op) override;
        std::map<std::string, int> counts;
    };

    CDemoMapPage();
    bool Start(const std::string& gameDir, std::string& error);

    SampleToolScenario m_scenario;
    std::unique_ptr<CGameSettings> m_settings;
    std::unique_ptr<CNorPhaseGameStandIn> m_phase;
    std::unique_ptr<CNorAmbientSoundStandIn> m_ambient;
    bool m_library = false;
    CInterface* m_root = nullptr;       // on the manager's stack; owns the two below
    CIsoInterface* m_view = nullptr;
    LayerCounter m_counter;
};
