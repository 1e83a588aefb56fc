/*
 * Starts a game over a sample scenario step by step, later steps using what earlier ones produced,
 * and finds the player to show. The results go into the caller's variables, which keep what was
 * already made when a step fails.
 */
#include "DemoMapStart.h"

#include "CNorGameStandIns.h"
#include "ImgLib/CImageLibrary.h"
#include "KyBase/b_s.h"
#include "Menus/CGameSettings.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/ScenIdTypes.h"

bool StartDemoMapPhase(const std::string& gameDir, SampleToolScenario& scenario,
                       std::unique_ptr<CGameSettings>& settings, bool& library,
                       std::unique_ptr<CNorPhaseGameStandIn>& phase, std::string& error) {
    if (!OpenSampleToolScenario(gameDir, scenario)) {
        error = "the sample scenario of " + gameDir + " does not open";
        return false;
    }
    settings = ReadGameSettings(gameDir.c_str());
    if (!settings || !settings->IsValid()) {
        error = "the settings of " + gameDir + " cannot be read";
        return false;
    }
    if (!NorLoadImageData(*settings, scenario.env.get(), error)) return false;
    b_s failed;
    if (!ImageLibraryCreate(settings->GetImgsFolder(), false, nullptr, &failed)) {
        // An empty name means that no pack was at fault, so the message blames an existing library
        // instead.
        error = failed.empty() ? "an image library exists already" : "the pack " + failed.str() + " does not open";
        return false;
    }
    // Set before the phase starts, so that the caller knows to release the library even if Start
    // fails.
    library = true;
    phase = std::make_unique<CNorPhaseGameStandIn>();
    return phase->Start(scenario.map.get(), *settings, error);
}

CNorvastID DemoHumanPlayer(const INorvastObjectMap& map) {
    for (auto it = map.Begin(), end = map.End(); !it->Equals(*end); it->Next()) {
        const CNorvastID* id = it->GetCurrentId();
        // The type is tested first, so only player ids reach IsHumanPlayer.
        if (id && id->GetType() == kIdTypePlayer && IsHumanPlayer(*id, &map)) return *id;
    }
    return CNorvastID();
}
