#pragma once
// The widget showing the iso map inside a screen: its area is the engine's view. It draws the
// ground and the placed images, scrolls when the cursor rests in a screen-edge band or an arrow
// key is pressed, and converts between screen points and map cells.
#include "Interface/CInterface.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <memory>

class CIsoInterface : public CInterface {
public:
    CIsoInterface(CInterface* parent, const CKyRect* area);
    ~CIsoInterface() override;

    void Draw(IKyRenderer2* target) override;
    // Always false, so other handlers still see the key.
    bool OnKeyboard(unsigned int key, unsigned int repeat) override;
    bool SetArea(const CKyRect* r) override;

    virtual bool ViewToCell(CKyPoint& cell, const CKyPoint& point);
    virtual bool CellToView(const CKyPoint& cell, CKyPoint& point);
    virtual bool Scroll(int32_t direction);
    virtual void CenterOn(const CKyPoint& cell);
    virtual CKyPoint GetCenterCell();

    // One pass of the edge scrolling (the idle handler): true when it scrolled or waits for the delay.
    bool EdgeScroll();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
