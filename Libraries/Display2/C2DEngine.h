#pragma once
// The 2D engine: a large flat world of images placed at world positions on numbered layers, seen
// through a rectangle of the screen. The engine keeps the view position (the world point shown at
// the rectangle's top-left corner), limits it to a rectangle of allowed positions, moves it in whole
// steps and draws every image inside the rectangle, layer by layer, back to front.
#include "Display2/C2DEngineMap.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>

class C2DEngineMapImpl;
class CUIManager;
class IKyRenderer2;

class C2DEngine {
public:
    // The map keeps the UI manager reference.
    explicit C2DEngine(const refcount_ptr<CUIManager>& uiManager);
    virtual ~C2DEngine();
    C2DEngine(const C2DEngine&) = delete;
    C2DEngine& operator=(const C2DEngine&) = delete;

    C2DEngineMap* GetMap();
    const CKyPoint& GetViewPosition() const { return m_view; }
    // Outside the bounds (both ends included): false without clamp, else moved to the nearest bound.
    // The position is then snapped down to whole steps (toward zero).
    bool SetViewPosition(const CKyPoint& p, bool clamp);
    // Taken only when both values are above 0.
    void SetScrollStep(const CKyPoint& step);
    // Ignored when x2 < x1 or y2 < y1. A view no longer inside moves to the new top-left corner.
    void SetViewBounds(const CKyRect& r);
    // Direction 0 up, then clockwise to 7 up-left; a steps in x, b in y. A scroll leaving the bounds
    // does not move at all and answers false, as does an unknown direction.
    bool Scroll(int32_t direction, int32_t a, int32_t b);
    // Every image inside `area` of the screen; world point (x, y) lands on
    // (area.x1 + x - view.x, area.y1 + y - view.y).
    void Draw(IKyRenderer2* target, const CKyRect& area);

    const CKyRect& GetViewBounds() const { return m_bounds; }
    const CKyPoint& GetScrollStep() const { return m_step; }

private:
    std::unique_ptr<C2DEngineMapImpl> m_map;
    CKyPoint m_view;
    CKyRect m_bounds;
    CKyPoint m_step{1, 1};
};
