#pragma once
// The ground under the iso map's images: every cell's ground layer blended with its higher
// neighbours through border masks, water showing a background, deep fog black. Painted into a grid
// of 128 x 128 textures that follow the scroll position and repaint only when something changed.
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <memory>

class IKyImage2;
class IKyRenderer2;
class IIsoBorder;
class IIsoGround2;
class IIsoGroundIndexer;
class IIsoStillBackground;

class CIsoEngineGround {
public:
    // Takes the indexer.
    CIsoEngineGround(const CKyRect& rect, int32_t n, IIsoGroundIndexer* indexer);
    virtual ~CIsoEngineGround();
    CIsoEngineGround(const CIsoEngineGround&) = delete;
    CIsoEngineGround& operator=(const CIsoEngineGround&) = delete;

    // The textures over the view: `origin` is where the scroll position lands on the target.
    virtual void Draw(IKyRenderer2* target, const CKyPoint& origin, const CKyRect& clip);

    // The new layer's number, or -1 when no more layers fit.
    int32_t AddLayer(bool water);
    // These take the picture whatever the answer (a refused one is destroyed).
    bool AddTile(int32_t layer, IIsoGround2* tile);
    bool AddBorder(int32_t layer, int32_t code, IIsoBorder* border);
    void SetDefaultLayer(int32_t layer);
    void SetCellLayer(const CKyPoint& cell, int32_t layer);
    void SetCellFog(const CKyPoint& cell, bool fogged);
    bool SetFaceImage(IKyImage2* face);
    bool SetStillBackground(IIsoStillBackground* background);
    bool SetAnimatedBackground(bool on);

    void SetViewRect(const CKyRect& rect);
    void FollowScroll(const CKyPoint& scroll);
    int32_t GetMapSize() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
