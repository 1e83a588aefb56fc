#include "CNorGameStandIns.h"

#include "GlobalData/KyDbException.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"
#include "ImgLib/Iso/MapDisplay.h"
#include "ImgLib/Iso/MapRedraw.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"
#include "Menus/CGameSettings.h"
#include "ScenLib/CScenarioInfo.h"

#include <algorithm>

bool NorLoadImageData(const CGameSettings& settings, IDBenvironment* env, std::string& error) {
    // The layer numbers are read once a run; a later page goes on with them.
    if (std::all_of(IsoLayerRegistry().begin(), IsoLayerRegistry().end(),
                    [](const auto& entry) { return entry.second->GetValue() != 0; }))
        return true;
    try {
        LoadIsoLayers(settings.GetImgDataFolder(), env);
    } catch (const KyDbException& e) {
        error = e.what();
        return false;
    }
    return true;
}

CNorPhaseGameStandIn::~CNorPhaseGameStandIn() {
    if (m_display) {
        TearDownMapDisplay();
        // Minimap: PalMapReset() goes here once the minimap library is linked.
    }
    if (m_started) IsoEngineDestroy();
}

void CNorPhaseGameStandIn::StartMapDisplay(const INorvastObjectMap* map, const CGameSettings& settings,
                                           const CNorvastID* viewer) {
    if (!m_started) return;
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    if (library) library->SetAnimatedWater(settings.GetAnimatedIso());
    SetUpMapDisplay(settings.GetAnimatedIso(), settings.GetIsoBirds());
    m_display = true;
    // Minimap: PalMapCreate(map size, settings.GetImgsFolder()) and
    // SetPalMapInversed(settings.GetInversedPalMap()) go here once the minimap library is linked.
    m_map = map;
    m_hasViewer = viewer != nullptr;
    if (viewer) m_viewer = *viewer;
    RedrawMap(map, viewer);
}

void CNorPhaseGameStandIn::ChangeAnimatedIso(bool animated) {
    if (!m_display) return;
    ChangeAnimatedMapOption(animated);
    RedrawAnimatedObjects(m_map, m_hasViewer ? &m_viewer : nullptr);
}

bool CNorPhaseGameStandIn::Start(const INorvastObjectMap* map, const CGameSettings& settings,
                                 std::string& error) {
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
    m_started = true;
    IsoEngineSetViewOption(settings.GetScrollSpeed());
    return true;
}
