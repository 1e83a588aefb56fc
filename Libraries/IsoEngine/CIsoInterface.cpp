/*
 * Connects a screen widget to the iso engine: drawing, area changes, coordinate conversion and
 * scrolling are passed on to it. Arrow keys and an idle handler that watches the cursor both end
 * in Scroll, using one set of direction numbers. The idle path also keeps the time of its last
 * step so that edge scrolling runs at a limited pace.
 */
#include "IsoEngine/CIsoInterface.h"

#include "Display2/C2DEngine.h"
#include "Display2/CKyPresentationManager.h"
#include "Display2/IKyRenderer2.h"
#include "Interface/CInterfManager.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "IsoEngine/IsoEngine.h"
#include "KyBase/CBFunctorDispatch.h"
#include "KyKernel/CUIManager.h"

namespace {

// Virtual keys of the arrows.
constexpr unsigned int kIsoKeyLeft = 0x25;
constexpr unsigned int kIsoKeyUp = 0x26;
constexpr unsigned int kIsoKeyRight = 0x27;
constexpr unsigned int kIsoKeyDown = 0x28;

// The screen-edge bands: 4 pixels each, both ends included, only the band's own axis tested.
struct IsoViewEdgeZones {
    CKyRect left, right, top, bottom;
};

// For a width of 800 the left band is x 0 to 3 and the right one x 797 to 800.
IsoViewEdgeZones IsoEdgeZonesFor(int32_t w, int32_t h) {
    return {CKyRect(0, 0, 3, h), CKyRect(w - 3, 0, w, h), CKyRect(0, 0, w, 3), CKyRect(0, h - 3, w, h)};
}

// The direction of a cursor position, or -1 outside every band.
int32_t IsoEdgeDirection(const IsoViewEdgeZones& z, const CKyPoint& p) {
    // Directions count clockwise from 0 for up, so odd numbers are diagonals. On an 800 x 600
    // screen, (799, 2) lies in the top and right bands and gives 1, while (1, 300) gives 6.
    const bool left = p.x >= z.left.x1 && p.x <= z.left.x2;
    const bool right = p.x >= z.right.x1 && p.x <= z.right.x2;
    const bool top = p.y >= z.top.y1 && p.y <= z.top.y2;
    const bool bottom = p.y >= z.bottom.y1 && p.y <= z.bottom.y2;
    if (top) return left ? 7 : right ? 1 : 0;
    if (bottom) return left ? 5 : right ? 3 : 4;
    if (left) return 6;
    if (right) return 2;
    return -1;
}

} // namespace

struct CIsoInterface::Impl {
    refcount_ptr<CIsoEngine> engine;
    IsoViewEdgeZones zones;
    CUIHandler idle;
    uint32_t lastStep = 0;
};

CIsoInterface::CIsoInterface(CInterface* parent, const CKyRect* area)
    : CInterface(parent, area), m_impl(std::make_unique<Impl>()) {
    // The engine is acquired before SetArea, which hands it the view rectangle.
    IsoEngineAcquire(m_impl->engine);
    refcount_ptr<CUIManager> ui = CUIManager::GetRef();
    // Starting from the current time makes the first edge scroll wait for the full delay.
    if (ui) m_impl->lastStep = ui->GetLoopTime();
    // While the base constructor runs, virtual calls do not reach this class, so the area is set
    // again here to pass it to the engine.
    if (area) CIsoInterface::SetArea(area);
    if (ui) m_impl->idle = ui->AddIdleHandler(MakeFunctor(this, &CIsoInterface::EdgeScroll));
    int32_t w = 0, h = 0;
    // The bands lie at the edges of the whole display, not of the widget's area.
    if (refcount_ptr<CKyPresentationManager> presentation = GetPresentationManager())
        if (IKyDisplay2* display = presentation->GetDisplay()) {
            const CDisplayMode mode = display->GetMode();
            h = mode.height;
            w = mode.width;
        }
    m_impl->zones = IsoEdgeZonesFor(w, h);
}

CIsoInterface::~CIsoInterface() {
    // The handler is bound to this object, so it is released before the state that EdgeScroll
    // reads.
    m_impl->idle.Release();
    m_impl.reset();
}

void CIsoInterface::Draw(IKyRenderer2* target) {
    CInterface::Draw(target);
    CIsoEngine* engine = m_impl->engine.get();
    if (!engine) return;
    const CKyRect area = *GetArea();
    // Ground first, then the placed images over it, both clipped to the widget's area.
    engine->GetGround()->Draw(target, CKyPoint(area.x1, area.y1), area);
    engine->Get2DEngine()->Draw(target, area);
}

bool CIsoInterface::OnKeyboard(unsigned int key, unsigned int repeat) {
    CInterface::OnKeyboard(key, repeat);
    if (!IsoEngineIsScrollingEnabled()) return false;
    switch (key) {
    case kIsoKeyLeft:
        Scroll(6);
        break;
    case kIsoKeyUp:
        Scroll(0);
        break;
    case kIsoKeyRight:
        Scroll(2);
        break;
    case kIsoKeyDown:
        Scroll(4);
        break;
    default:
        break;
    }
    return false;
}

bool CIsoInterface::SetArea(const CKyRect* r) {
    if (!CInterface::SetArea(r)) return false;
    // Sends the area the base class now holds, and only once the base has accepted the change.
    IsoEngineSetViewRect(*GetArea());
    return true;
}

bool CIsoInterface::ViewToCell(CKyPoint& cell, const CKyPoint& point) {
    return IsoEngineViewToCell(point, cell, nullptr);
}

bool CIsoInterface::CellToView(const CKyPoint& cell, CKyPoint& point) {
    return IsoEngineCellToView(cell, point);
}

bool CIsoInterface::Scroll(int32_t direction) {
    return IsoEngineScroll(direction);
}

void CIsoInterface::CenterOn(const CKyPoint& cell) {
    IsoEngineCenterOn(cell, 0, 0);
}

CKyPoint CIsoInterface::GetCenterCell() {
    CKyPoint cell;
    IsoEngineGetCenterCell(cell, nullptr, nullptr);
    return cell;
}

// Gives way while another widget holds the capture, so a drag near the screen edge does not move
// the map.
bool CIsoInterface::EdgeScroll() {
    refcount_ptr<CUIManager> ui = CUIManager::GetRef();
    if (!ui || !ui->IsActive() || !IsoEngineIsScrollingEnabled() || !IsActive()) return false;
    refcount_ptr<CInterfManager> interf = GetInterfManager();
    if (interf && interf->GetCapture()) return false;
    const int32_t direction = IsoEdgeDirection(m_impl->zones, ui->GetCursorPos());
    if (direction < 0) return false;
    // A last step at 0xFFFFFFF0 and a current time of 0x10 give a difference of 32 milliseconds.
    const uint32_t now = ui->GetLoopTime();
    // The signed difference keeps the delay working when the millisecond clock wraps.
    if (static_cast<int32_t>(now - m_impl->lastStep) < IsoEngineGetViewOption()) return true;
    const bool scrolled = Scroll(direction);
    // A scroll that was refused does not restart the delay, so the next pass may try again at
    // once.
    if (scrolled) m_impl->lastStep = now;
    return scrolled;
}
