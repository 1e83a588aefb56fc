#pragma once
// An interface element that shows a flat map's texture with the map's view point at the middle of
// its area, and converts between screen points and cells.
//
// With a navigator it also steers a view by mouse: a press and release at one point centres the
// view on the cell under it; a press and a move drags the map by whole cells (the other way round
// when the navigator says inversed), the release then ending the drag without a jump. A press in a
// dead zone, and all input while the navigator is not active, go to the children as in CInterface.
#include "Interface/CInterface.h"

#include <memory>

class CFlatMap;

// The view that a flat map widget steers, and its switches.
class IFlatMapNavigator {
public:
    virtual ~IFlatMapNavigator() = default;
    // Centres the steered view on a cell inside the map.
    virtual void CenterOn(const CKyPoint& cell) = 0;
    virtual bool IsActive() = 0;
    virtual bool IsInversed() = 0;
};

class CFlatMapInterf : public CInterface {
public:
    // The map is not owned and must outlive the element.
    CFlatMapInterf(CInterface* parent, const CKyRect* area, CFlatMap* map);
    ~CFlatMapInterf() override;

    // The children first, then the texture, clipped to the area.
    void Draw(IKyRenderer2* target) override;
    bool OnMouseButton(unsigned int message, const CKyPoint& pos) override;
    bool OnMouseMove(const CKyPoint& pos) override;

    bool ScreenToCell(const CKyPoint& point, CKyPoint* cell);
    bool CellToScreen(const CKyPoint& cell, CKyPoint* point);

    // The navigator is not owned (null: no steering); up to three dead zones, null ones absent.
    // A point is in a zone when x1 <= x < x2 and y1 <= y < y2.
    void SetNavigator(IFlatMapNavigator* navigator, const CKyRect* deadZone1 = nullptr,
                      const CKyRect* deadZone2 = nullptr, const CKyRect* deadZone3 = nullptr);

private:
    struct CData;
    bool IsSteering();
    bool InDeadZone(const CKyPoint& point) const;
    void ReleaseOwnCapture();

    std::unique_ptr<CData> m_d;
};
