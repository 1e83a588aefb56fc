#pragma once
// What the demonstration's map pages share: the start of a game over a game folder's sample
// scenario as the stand-ins make it (settings, image data, image library, the game phase's iso
// engine), and the player whose view they show.
#include "GlobalData/CNorvastID.h"
#include "SampleData/SampleScenarioFile.h"

#include <memory>
#include <string>

class CGameSettings;
class CNorPhaseGameStandIn;
class INorvastObjectMap;

// Opens the sample scenario and the settings of `gameDir`, loads the image data, creates the image
// library (`library` set once it exists, for the caller to release) and starts `phase` over the
// scenario's map. False with the reason at the first step that fails.
bool StartDemoMapPhase(const std::string& gameDir, SampleToolScenario& scenario,
                       std::unique_ptr<CGameSettings>& settings, bool& library,
                       std::unique_ptr<CNorPhaseGameStandIn>& phase, std::string& error);

// The first human player of the map in the map's order; the empty identifier when there is none
// (then the whole map shows).
CNorvastID DemoHumanPlayer(const INorvastObjectMap& map);
