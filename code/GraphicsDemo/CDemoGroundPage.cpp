/*
 * Shows only the ground and fog of a scenario's map, without the objects on it. Create runs Start
 * on a new page; when a step fails, the page's own destructor undoes the earlier ones, so Start
 * cleans up only a widget that was refused. The engine, the ground layers and the ground images
 * are reached through free and static functions, not members, so Describe has to acquire the
 * engine again, and teardown must follow a fixed order.
 */
#include "CDemoGroundPage.h"

#include "CNorGameStandIns.h"
#include "DemoMapStart.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "ImgLib/Iso/GroundLayerSet.h"
#include "ImgLib/Iso/MapGroundCells.h"
#include "Interface/CInterfManager.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "IsoEngine/CIsoInterface.h"
#include "IsoEngine/IsoEngine.h"
#include "IsoEngine/IsoGroundPictures.h"
#include "KyBase/b_s.h"
#include "Menus/CGameSettings.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/ScenIdTypes.h"

CDemoGroundPage::CDemoGroundPage() = default;

std::unique_ptr<CDemoGroundPage> CDemoGroundPage::Create(const std::string& gameDir, std::string& error) {
    std::unique_ptr<CDemoGroundPage> page(new CDemoGroundPage());
    if (!page->Start(gameDir, error)) return nullptr;
    return page;
}

bool CDemoGroundPage::Start(const std::string& gameDir, std::string& error) {
    if (!StartDemoMapPhase(gameDir, m_scenario, m_settings, m_library, m_phase, error)) return false;
    const GroundImageSet& images = GroundImageSet::Get();
    if (!CreateGroundLayerSet(images)) {
        error = "the ground layers cannot be made";
        return false;
    }
    IsoEngineSetStillBackground(images.GetStillBackground());
    const INorvastObjectMap* map = m_scenario.map.get();
    DrawGroundCells(GetNorvastMap(map), map);
    DrawFog(map, DemoHumanPlayer(*map));

    const CKyRect screen(0, 0, 800, 600);
    m_view = new CIsoInterface(nullptr, &screen);
    if (!GetInterfManager()->PushInterface(m_view)) {
        // Cleared because the destructor runs next for the failed page and would otherwise remove
        // and delete the widget a second time.
        delete m_view;
        m_view = nullptr;
        error = "the map view cannot be shown";
        return false;
    }
    const int32_t side = IsoEngineGetMapSize().x;
    // A map of side 48 gives cell 24,24; an odd side such as 49 also gives 24, as the division
    // drops the half.
    m_view->CenterOn(CKyPoint(side / 2, side / 2));
    return true;
}

CDemoGroundPage::~CDemoGroundPage() {
    if (m_view) {
        GetInterfManager()->RemoveInterface(m_view);
        delete m_view;
    }
    DestroyGroundLayerSet();
    // Destroying the phase destroys the iso engine, so the widget and the ground layers go before
    // it.
    m_phase.reset();
    GroundImageSet::Release();
    if (m_library) ImageLibraryRelease();
}

std::vector<std::string> CDemoGroundPage::Describe() const {
    refcount_ptr<CIsoEngine> engine;
    IsoEngineAcquire(engine);
    if (!engine || !m_view) return {};
    CIsoEngineGround* ground = engine->GetGround();
    int32_t painted = 0;
    // A texture still waiting for its upload is left out, so the count rises only once frames have
    // been drawn.
    for (const CIsoEngineGround::GridEntry& entry : ground->GetGrid())
        if (!entry.texture->IsEmpty() && !entry.texture->NeedsUpload()) ++painted;
    const CKyPoint centre = m_view->GetCenterCell();
    return {"map size: " + std::to_string(ground->GetMapSize()),
            "MAP_SEED: " + std::to_string(ground->GetIndexer()->GetSeed()),
            "centre cell: " + std::to_string(centre.x) + "," + std::to_string(centre.y),
            "textures painted: " + std::to_string(painted)};
}
