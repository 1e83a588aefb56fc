#include "CNorGameStandIns.h"

#include "GlobalData/KyDbException.h"
#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"
#include "Menus/CGameSettings.h"
#include "ScenLib/CScenarioInfo.h"

bool NorLoadImageData(const CGameSettings& settings, IDBenvironment* env, std::string& error) {
    try {
        LoadIsoLayers(settings.GetImgDataFolder(), env);
    } catch (const KyDbException& e) {
        error = e.what();
        return false;
    }
    return true;
}

CNorPhaseGameStandIn::~CNorPhaseGameStandIn() {
    if (m_started) IsoEngineDestroy();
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
