#pragma once
// The capital of one race: a 2D engine into which whole buildings are placed and removed by id,
// each picture on the engine layer one above its stored layer number, and the interface element
// that shows the engine in an area of a screen. A layer number taken by one building is not filled
// again by another unless forced.
#include "CityLib/CCityData.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "Interface/CInterface.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <memory>
#include <vector>

class C2DEngine;
class CCityLoaders;

class CCityDisplay {
public:
    // The origin is the position of the base picture's first picture of layer 0, else (0, 0).
    CCityDisplay(const refcount_ptr<CCityData>& store, const LRaceCategory& race);
    // Deletes the engine with every placed picture.
    virtual ~CCityDisplay();
    CCityDisplay(const CCityDisplay&) = delete;
    CCityDisplay& operator=(const CCityDisplay&) = delete;

    // Hides the building it replaces, then places its pictures; false for a building without
    // pictures, and for one the display's race does not have.
    bool ShowBuilding(const CNorvastID& id, bool force, bool outline);
    // Removes the whole engine layers its pictures took, whoever placed them there; false for a
    // building without pictures or one the race does not have. The replaced building is not shown
    // again.
    bool HideBuilding(const CNorvastID& id);
    // No layer counts as shown or taken any more; nothing leaves the engine. True.
    bool ClearShownMarks();
    C2DEngine* GetEngine() const { return m_engine.get(); }
    // The id of the building (of `race`, the display's or not) whose shown picture's area holds the
    // point, the later in the store first; the base picture answers true with the empty id.
    bool FindBuildingAt(const LRaceCategory& race, const CKyPoint& point, CNorvastID* out) const;
    // A new element owned by the caller.
    CInterface* CreateInterface(CInterface* parent, const CKyRect& area);

    const CKyPoint& GetOrigin() const { return m_origin; }
    const std::vector<int32_t>& GetShownLayers() const { return m_shownLayers; }

private:
    void EraseShownLayer(int32_t layer);
    bool IsShownLayer(int32_t layer) const;

    refcount_ptr<CCityData> m_store;
    refcount_ptr<CCityLoaders> m_loaders;
    CKyPoint m_origin;
    std::unique_ptr<C2DEngine> m_engine;
    std::vector<int32_t> m_shownLayers;
    LRaceCategory m_race;
};

// Shows a display's engine; activating it (other than through the main window) activates the city
// loaders, so that the city's sounds play only while it is active.
class CCityInterf : public CInterface {
public:
    CCityInterf(CInterface* parent, const CKyRect& area, C2DEngine* engine);
    ~CCityInterf() override;
    void OnActivate(bool active, bool fromWindow) override;
};
