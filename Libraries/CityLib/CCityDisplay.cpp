/*
 * Places the buildings of one race in a 2D engine and answers which of them lies under a point.
 * ShowBuilding and HideBuilding look a building up in the store and keep two records in step: the
 * shown mark on each stored layer, which FindBuildingAt reads, and the list of taken layer
 * numbers, which decides whether a picture is placed or removed. The marks live in the shared
 * store, not in the display. CreateInterface wraps the engine in an element that also switches the
 * city loaders on and off.
 */
#include "CityLib/CCityDisplay.h"

#include "CityLib/CCity2DImage.h"
#include "CityLib/CCityLoaders.h"
#include "Display2/C2DEngine.h"
#include "Interface/C2DEngineInterface.h"
#include "KyKernel/CUIManager.h"

#include <algorithm>

CCityDisplay::CCityDisplay(const refcount_ptr<CCityData>& store, const LRaceCategory& race)
    : m_store(store), m_loaders(CCityLoaders::GetRef()),
      m_engine(std::make_unique<C2DEngine>(CUIManager::GetRef())), m_race(race) {
    const CCityBuilding* base = m_store ? m_store->Find(m_race, CNorvastID()) : nullptr;
    if (!base) return;
    for (const auto& layer : base->Layers())
        if (layer->GetLayer() == 0) {
            // ShowBuilding subtracts this from layer 0 positions: with an origin of (30, 40), a
            // picture stored at (30, 40) lands at (0, 0).
            m_origin = layer->GetPosition();
            break;
        }
}

CCityDisplay::~CCityDisplay() = default;

bool CCityDisplay::IsShownLayer(int32_t layer) const {
    return std::find(m_shownLayers.begin(), m_shownLayers.end(), layer) != m_shownLayers.end();
}

void CCityDisplay::EraseShownLayer(int32_t layer) {
    m_shownLayers.erase(std::remove(m_shownLayers.begin(), m_shownLayers.end(), layer), m_shownLayers.end());
}

bool CCityDisplay::ShowBuilding(const CNorvastID& id, bool force, bool outline) {
    CCityBuilding* building = m_store ? m_store->Find(m_race, id) : nullptr;
    if (!building) return false;
    // This must come before the loop: it frees the layer numbers of the old building, which would
    // otherwise count as taken and keep the new pictures out. It happens even if the new building
    // has no pictures.
    if (!building->GetReplaced().IsEmpty()) HideBuilding(building->GetReplaced());
    if (building->Layers().empty()) return false;
    for (const auto& layer : building->Layers()) {
        // The mark is set before the test for a taken number, so a layer whose picture is skipped
        // can still be found by its area.
        layer->SetShown(true);
        const int32_t number = layer->GetLayer();
        if (!force && IsShownLayer(number)) continue;
        if (!IsShownLayer(number)) m_shownLayers.push_back(number);
        // A null picture is still wrapped and placed; it draws nothing but its outline, if it has
        // one.
        ICity2DImage* picture =
            m_loaders ? m_loaders->GetImage(layer->GetName(), layer->GetImageFlag()) : nullptr;
        auto* image = new CCity2DImage(picture);
        image->SetDelay(layer->GetDelay(), layer->GetRandomDelay());
        if (layer->GetHasSound()) image->SetSoundName(layer->GetName());
        // The base ground starts at (0, 0); other pictures keep their stored position.
        const CKyPoint position = number == 0 ? layer->GetPosition() - m_origin : layer->GetPosition();
        if (outline)
            image->SetOutlineRect(layer->GetAreaStart(), layer->GetAreaEnd());
        else
            image->SetOutlineRect(CKyPoint(0, 0), CKyPoint(0, 0));
        // Stored layer 0 goes to engine layer 1; HideBuilding must use the same shift.
        m_engine->GetMap()->AddElement(position, number + 1, image);
    }
    return true;
}

bool CCityDisplay::HideBuilding(const CNorvastID& id) {
    CCityBuilding* building = m_store ? m_store->Find(m_race, id) : nullptr;
    if (!building || building->Layers().empty()) return false;
    for (const auto& layer : building->Layers()) {
        layer->SetShown(false);
        const int32_t number = layer->GetLayer();
        // When two layers of the building share a number, the first removal takes both pictures,
        // and the second finds the number free.
        if (!IsShownLayer(number)) continue;
        m_engine->GetMap()->RemoveLayer(number + 1);
        EraseShownLayer(number);
    }
    return true;
}

bool CCityDisplay::ClearShownMarks() {
    std::vector<CCityBuilding*> buildings;
    if (m_store) m_store->GetBuildings(m_race, buildings);
    for (CCityBuilding* building : buildings)
        for (const auto& layer : building->Layers()) {
            layer->SetShown(false);
            EraseShownLayer(layer->GetLayer());
        }
    return true;
}

bool CCityDisplay::FindBuildingAt(const LRaceCategory& race, const CKyPoint& point, CNorvastID* out) const {
    if (out) *out = CNorvastID();
    std::vector<CCityBuilding*> buildings;
    if (m_store) m_store->GetBuildings(race, buildings);
    // Both loops run backwards, so among overlapping areas the building added last wins, and
    // within it the last layer.
    for (auto b = buildings.rbegin(); b != buildings.rend(); ++b) {
        const auto& layers = (*b)->Layers();
        for (auto l = layers.rbegin(); l != layers.rend(); ++l)
            if ((*l)->IsShown() && (*l)->AreaHolds(point)) {
                if (out && !(*b)->GetId().IsEmpty()) *out = (*b)->GetId();
                return true;
            }
    }
    return false;
}

CInterface* CCityDisplay::CreateInterface(CInterface* parent, const CKyRect& area) {
    return new CCityInterf(parent, area, m_engine.get());
}

// The engine stays owned by the display, so this element must not outlive it.
CCityInterf::CCityInterf(CInterface* parent, const CKyRect& area, C2DEngine* engine)
    : CInterface(parent, &area) {
    AddChild(new C2DEngineInterface(engine, this, &area));
}

CCityInterf::~CCityInterf() = default;

void CCityInterf::OnActivate(bool active, bool fromWindow) {
    CInterface::OnActivate(active, fromWindow);
    // A change that comes through the main window leaves the loaders as they are.
    if (fromWindow) return;
    if (refcount_ptr<CCityLoaders> loaders = CCityLoaders::GetRef()) {
        if (active)
            loaders->Activate();
        else
            loaders->Deactivate();
    }
}
