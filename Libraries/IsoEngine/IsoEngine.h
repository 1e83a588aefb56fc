#pragma once
// The iso engine: the process-wide view of the n x n iso map. It owns the 2D engine drawing the
// images placed on the map in depth order and the ground engine drawing the terrain under them,
// keeps which image sits on which layer at which cell, and holds the scroll position with its
// limits. Listeners hear every move of the view. UI thread only.
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>

class C2DEngine;
class CIsoEngine;
class CIsoEngineGround;
class CIsoLayer;
class IIsoBorder;
class IIsoGround2;
class IIsoGroundIndexer;
class IIsoStillBackground;
class IKyImage2;

// The largest map side: the placed-image key holds 10 bits of x and of y.
constexpr int32_t kIsoMaxMapSize = 1024;

class IIsoCBScroll {
public:
    virtual ~IIsoCBScroll() = default;
    // After every successful scroll or centring, with the cell now under the view's centre.
    virtual void OnScroll(const CKyPoint& centreCell, CIsoEngine* engine) = 0;
};

class CIsoEngine {
public:
    CIsoEngine(int32_t n, IIsoGroundIndexer* indexer);
    ~CIsoEngine();
    CIsoEngine(const CIsoEngine&) = delete;
    CIsoEngine& operator=(const CIsoEngine&) = delete;

    C2DEngine* Get2DEngine();
    CIsoEngineGround* GetGround();
    const CKyRect& GetViewRect() const;

    struct Impl;
    Impl* GetImpl() { return m_impl.get(); }

private:
    std::unique_ptr<Impl> m_impl;
};

// Lifetime. Create answers false when an engine exists or n lies outside 3..1024; it takes the
// indexer whatever the answer.
bool IsoEngineCreate(int32_t n, IIsoGroundIndexer* indexer);
void IsoEngineDestroy();
// A counted copy of the engine (empty when none exists).
void IsoEngineAcquire(refcount_ptr<CIsoEngine>& out);
CKyPoint IsoEngineGetMapSize();

// Placed images. Add takes the image whatever the answer: a refused image is destroyed.
bool IsoEngineAddImage(const CKyPoint& cell, const CIsoLayer* layer, IKyImage2* image, int32_t dx,
                       int32_t dy);
bool IsoEngineRemoveImage(const CKyPoint& cell, const CIsoLayer* layer);
IKyImage2* IsoEngineFindImage(const CKyPoint& cell, const CIsoLayer* layer);
bool IsoEngineMoveImage(const CKyPoint& cell, const CIsoLayer* layer, const CKyPoint& newCell, int32_t dx,
                        int32_t dy);
bool IsoEngineRemoveLayerImages(const CIsoLayer* layer);
bool IsoEngineRemoveAllImages();

// The same over the global handle, for the users placing images.
bool IsoAddImage(const CKyPoint& cell, const CIsoLayer* layer, IKyImage2* image, int32_t offsetX,
                 int32_t offsetY);
bool IsoMoveImage(const CKyPoint& cell, const CIsoLayer* layer, const CKyPoint& newCell, int32_t offsetX,
                  int32_t offsetY);
bool IsoRemoveImage(const CKyPoint& cell, const CIsoLayer* layer);
IKyImage2* IsoFindImage(const CKyPoint& cell, const CIsoLayer* layer);
bool IsoRemoveLayerImages(const CIsoLayer* layer);

// Ground engine forwarders.
bool IsoEngineSetFaceImage(IKyImage2* face);
bool IsoEngineSetStillBackground(IIsoStillBackground* background);
bool IsoEngineSetAnimatedBackground(bool on);
bool IsoEngineAddGroundBorder(int32_t groundLayer, int32_t borderCode, IIsoBorder* border);
int32_t IsoEngineAddGroundLayer(bool water);
bool IsoEngineAddGroundTile(int32_t groundLayer, IIsoGround2* tile);
void IsoEngineSetCellGroundLayer(const CKyPoint& cell, int32_t groundLayer);
void IsoEngineSetCellFog(const CKyPoint& cell, bool fogged);
void IsoEngineSetDefaultGroundLayer(int32_t groundLayer);

// Switches.
void IsoEngineSetViewOption(int32_t delay);
int32_t IsoEngineGetViewOption();
void IsoEngineSetScrollingEnabled(bool on);
bool IsoEngineIsScrollingEnabled();
void IsoEngineSetViewActive(bool on);
bool IsoEngineIsViewActive();

// View and scrolling. Points of the view are screen pixels; the rectangle's x2 and y2 exclusive.
void IsoEngineSetViewRect(const CKyRect& rect);
// The allowed scroll positions (inclusive) of a view on an n map: the view's centre travels between
// the corner cells' centres; a view at least as wide as the map stays centred across.
CKyRect IsoScrollLimits(int32_t n, const CKyRect& rect);
void IsoEngineGetCenterCell(CKyPoint& cell, int32_t* dx, int32_t* dy);
void IsoEngineCenterOn(const CKyPoint& cell, int32_t dx, int32_t dy);
// Direction 0 up, clockwise to 7 up-left; by half a tile, sliding along the map's edge.
bool IsoEngineScroll(int32_t direction);
bool IsoEngineViewToCell(const CKyPoint& point, CKyPoint& cell, CKyPoint* offset);
bool IsoEngineCellToView(const CKyPoint& cell, CKyPoint& point);
bool IsoEngineAddScrollCallback(IIsoCBScroll* listener);
bool IsoEngineRemoveScrollCallback(IIsoCBScroll* listener);
