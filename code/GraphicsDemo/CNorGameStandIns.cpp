/*
 * Performs the start-up steps a map view or capital picture depends on, and holds the state of a
 * running game phase. The two load functions fill process-wide data; the phase then goes through
 * Start, which makes the iso engine, and StartMapDisplay, which draws the map into it. The flags
 * m_started and m_display record how far it came, so that the destructor undoes just those steps,
 * in reverse.
 */
#include "CNorGameStandIns.h"

#include "CityLib/CCityData.h"
#include "CityLib/CCityDisplay.h"
#include "CityLib/CCityLoaders.h"
#include "ImgLib/CapitalLayers.h"
#include "KyFile/CLogFile.h"

#include "GlobalData/KyDbException.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"
#include "ImgLib/Iso/MapDisplay.h"
#include "ImgLib/Iso/MapRedraw.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"
#include "Menus/CGameSettings.h"
#include "PalMapLib/PalMap.h"
#include "ScenLib/CScenarioInfo.h"

#include <algorithm>

bool NorLoadImageData(const CGameSettings& settings, IDBenvironment* env, std::string& error) {
    // The layer numbers are read once a run; a later page goes on with them.
    if (std::all_of(IsoLayerRegistry().begin(), IsoLayerRegistry().end(),
                    [](const auto& entry) { return entry.second->GetValue() != 0; }))
        return true;
    // Only database exceptions become an error message; other exceptions pass through to the
    // caller.
    try {
        LoadIsoLayers(settings.GetImgDataFolder(), env);
    } catch (const KyDbException& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool NorLoadCapitalData(const CGameSettings& settings, CLogFile* log, std::string& error) {
    if (log) log->Write("  Capital data...");
    const std::string imgs = settings.GetImgsFolder();
    const std::string pack = imgs + "/Capital.ff";
    const std::string sounds = std::string(settings.GetSoundsFolder()) + "/Capital.wdb";
    CCityLoaders::Init(log, pack.c_str(), sounds.c_str());
    const std::string path = imgs + "/Capital.dat";
    refcount_ptr<CCityData> store = CCityData::GetRef();
    // Races read before a failing one stay in the store, as nothing here takes them out again.
    for (const LRaceCategory* race : {&LRaceCategory::L_HERETIC, &LRaceCategory::L_HUMAN,
                                      &LRaceCategory::L_DWARF, &LRaceCategory::L_UNDEAD})
        if (!LoadCapitalLayers(*store, path.c_str(), *race)) {
            error = path + ": the capital of " + race->GetText() + " does not read";
            return false;
        }
    // Checked only after all four races are in, since the check covers the store as a whole.
    if (!store->Validate()) {
        error = path + ": the buildings differ from the building types";
        return false;
    }
    return true;
}

CNorPhaseGameStandIn::CNorPhaseGameStandIn() = default;

CNorPhaseGameStandIn::~CNorPhaseGameStandIn() {
    // The display is torn down while the engine still exists, and is skipped when StartMapDisplay
    // did not get that far.
    if (m_display) {
        TearDownMapDisplay();
        PalMapReset();
    }
    m_city.reset();
    if (m_started) IsoEngineDestroy();
}

void CNorPhaseGameStandIn::StartMapDisplay(const INorvastObjectMap* map, const CGameSettings& settings,
                                           const CNorvastID* viewer) {
    // Without an engine from Start there is nothing to draw into, so the call has no effect.
    if (!m_started) return;
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    if (library) library->SetAnimatedWater(settings.GetAnimatedIso());
    SetUpMapDisplay(settings.GetAnimatedIso(), settings.GetIsoBirds());
    m_display = true;
    // A refused minimap is logged by PalMapCreate; the map display goes on without one.
    const CScenarioInfo* info = GetScenarioInfo(map);
    if (info) PalMapCreate(info->GetMapSize(), settings.GetImgsFolder());
    SetPalMapInversed(settings.GetInversedPalMap());
    // The map is kept as a plain pointer for ChangeAnimatedIso and must outlive its use there. The
    // viewer is copied, so the caller may pass the address of a local variable.
    m_map = map;
    m_hasViewer = viewer != nullptr;
    if (viewer) m_viewer = *viewer;
    RedrawMap(map, viewer);
}

void CNorPhaseGameStandIn::ChangeAnimatedIso(bool animated) {
    if (!m_display) return;
    // The option is switched first, so that the objects are redrawn under the new setting, for the
    // same viewer as the full redraw.
    ChangeAnimatedMapOption(animated);
    RedrawAnimatedObjects(m_map, m_hasViewer ? &m_viewer : nullptr);

}

CCityDisplay* CNorPhaseGameStandIn::StartCapital(const LRaceCategory& race) {
    // A second call replaces the display, and pointers returned earlier are then no longer valid.
    m_city = std::make_unique<CCityDisplay>(CCityData::GetRef(), race);
    // The empty identifier stands for the base picture. The marks are cleared after it is placed,
    // so that it does not count as a layer already shown.
    m_city->ShowBuilding(CNorvastID(), false, false);
    m_city->ClearShownMarks();
    return m_city.get();
}

bool CNorPhaseGameStandIn::Start(const INorvastObjectMap* map, const CGameSettings& settings,
                                 std::string& error) {
    // A null map is answered with the same error as a map without scenario information.
    const CScenarioInfo* info = map ? GetScenarioInfo(map) : nullptr;
    if (!info) {
        error = "the map has no scenario information";
        return false;
    }
    // The engine owns the indexer whatever its answer.
    if (!IsoEngineCreate(info->GetMapSize(), new CNorIsoGroundIndexer(map))) {
        error = "the iso engine refused a map of " + std::to_string(info->GetMapSize());
        return false;
    }
    // Set only once the engine exists, so a refused map leaves the destructor no engine to
    // destroy.
    m_started = true;
    IsoEngineSetViewOption(settings.GetScrollSpeed());
    return true;
}
