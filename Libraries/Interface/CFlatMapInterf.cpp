/*
 * Draws a window of a map's texture and turns mouse input into cells for a navigator to centre on.
 * Drawing and both conversions use one offset, taken from the map for the current area size, so a
 * screen point and the cell drawn under it agree. A drag starts on a press, is advanced by moves
 * and ends on the release, and its state is kept in CData between the events.
 */
#include "Interface/CFlatMapInterf.h"

#include "Display2/CFlatMap.h"
#include "Interface/CInterfManager.h"
#include "KyKernel/CUIManager.h"
#include "PlatformWindow/KyVirtualKeys.h"

#include <algorithm>

namespace {

// These are the Windows messages WM_LBUTTONDOWN and WM_LBUTTONUP.
constexpr unsigned int kFlatMapLeftDown = 513;
constexpr unsigned int kFlatMapLeftUp = 514;
// An absent dead zone contains no point.
constexpr CKyRect kFlatMapNoZone(-1, -1, -1, -1);

// The right and bottom edges are outside, so a rectangle whose edges coincide holds no point;
// kFlatMapNoZone relies on this.
bool FlatMapInRect(const CKyRect& r, const CKyPoint& p) {
    return r.x1 <= p.x && p.x < r.x2 && r.y1 <= p.y && p.y < r.y2;
}

} // namespace

struct CFlatMapInterf::CData {
    CFlatMap* map = nullptr;
    IFlatMapNavigator* navigator = nullptr;
    CKyRect deadZones[3] = {kFlatMapNoZone, kFlatMapNoZone, kFlatMapNoZone};
    // The point of the press at first, then the last point a drag step was taken from.
    CKyPoint pressPoint;
    bool dragging = false;
    // Tells a click from a drag on release: only a press that never moved centres on its cell.
    bool moved = false;
};

CFlatMapInterf::CFlatMapInterf(CInterface* parent, const CKyRect* area, CFlatMap* map)
    : CInterface(parent, area), m_d(std::make_unique<CData>()) {
    m_d->map = map;
}

// Gives the capture back, so that the manager is not left with a pointer to a destroyed element.
CFlatMapInterf::~CFlatMapInterf() {
    ReleaseOwnCapture();
}

void CFlatMapInterf::Draw(IKyRenderer2* target) {
    CInterface::Draw(target);
    if (!m_d->map) return;
    const CKyRect area = *GetArea();
    const CKyPoint offset = m_d->map->GetViewOffset(CKyPoint(area.Width(), area.Height()));
    // With the area at x 100 and an offset of 30 the texture is placed at 70, so its column 30
    // falls on the area's left edge.
    const CKyPoint position(area.x1 - offset.x, area.y1 - offset.y);
    m_d->map->GetTexture()->Draw(target, &position, nullptr, nullptr, &area);
}

// Gives false and leaves `cell` alone without a map. True does not mean the cell is on the map:
// OnMouseButton checks the range itself.
bool CFlatMapInterf::ScreenToCell(const CKyPoint& point, CKyPoint* cell) {
    if (!m_d->map || !cell) return false;
    const CKyRect area = *GetArea();
    const CKyPoint offset = m_d->map->GetViewOffset(CKyPoint(area.Width(), area.Height()));
    *cell = m_d->map->TextureToCell(CKyPoint(point.x - area.x1 + offset.x, point.y - area.y1 + offset.y));
    return true;
}

// Undoes ScreenToCell step by step: cell to texture, then the view offset off and the area's
// corner on.
bool CFlatMapInterf::CellToScreen(const CKyPoint& cell, CKyPoint* point) {
    if (!m_d->map || !point) return false;
    const CKyRect area = *GetArea();
    const CKyPoint offset = m_d->map->GetViewOffset(CKyPoint(area.Width(), area.Height()));
    const CKyPoint at = m_d->map->CellToTexture(cell);
    *point = CKyPoint(at.x - offset.x + area.x1, at.y - offset.y + area.y1);
    return true;
}

void CFlatMapInterf::SetNavigator(IFlatMapNavigator* navigator, const CKyRect* deadZone1,
                                  const CKyRect* deadZone2, const CKyRect* deadZone3) {
    // A drag begun under the old navigator ends here, so its remaining moves do not reach the new
    // one.
    ReleaseOwnCapture();
    m_d->navigator = navigator;
    m_d->dragging = false;
    const CKyRect* zones[3] = {deadZone1, deadZone2, deadZone3};
    for (int i = 0; i < 3; ++i)
        m_d->deadZones[i] = zones[i] ? *zones[i] : kFlatMapNoZone;
}

bool CFlatMapInterf::IsSteering() {
    return m_d->map && m_d->navigator && m_d->navigator->IsActive();
}

bool CFlatMapInterf::InDeadZone(const CKyPoint& point) const {
    return std::any_of(std::begin(m_d->deadZones), std::end(m_d->deadZones),
                       [&](const CKyRect& zone) { return FlatMapInRect(zone, point); });
}

// Checks the owner first, so another element's capture is left alone.
void CFlatMapInterf::ReleaseOwnCapture() {
    refcount_ptr<CInterfManager> manager = GetInterfManager();
    if (manager && manager->GetCapture() == this) manager->ReleaseCapture();
}

bool CFlatMapInterf::OnMouseButton(unsigned int message, const CKyPoint& pos) {
    if (!IsSteering()) return CInterface::OnMouseButton(message, pos);
    if (message == kFlatMapLeftDown && FlatMapInRect(*GetArea(), pos) && !InDeadZone(pos)) {
        m_d->pressPoint = pos;
        m_d->moved = false;
        m_d->dragging = true;
        // The capture is held until the release, a move without the button, a new navigator or the
        // destructor.
        if (refcount_ptr<CInterfManager> manager = GetInterfManager()) manager->SetCapture(this);
        return true;
    }
    if (message == kFlatMapLeftUp && m_d->dragging) {
        CKyPoint cell;
        const CKyPoint size = m_d->map->GetSize();
        // A click beyond the map's cells centres nothing, yet it still ends the drag and counts as
        // handled.
        if (!m_d->moved && ScreenToCell(pos, &cell) && cell.x >= 0 && cell.y >= 0 && cell.x < size.x &&
            cell.y < size.y)
            m_d->navigator->CenterOn(cell);
        m_d->dragging = false;
        ReleaseOwnCapture();
        return true;
    }
    return CInterface::OnMouseButton(message, pos);
}

bool CFlatMapInterf::OnMouseMove(const CKyPoint& pos) {
    if (!IsSteering()) return CInterface::OnMouseMove(pos);
    // A button let go outside the element ends the drag here.
    refcount_ptr<CUIManager> ui = CUIManager::GetRef();
    if (!ui || !ui->IsKeyDown(ky::VK_LBUTTON)) {
        m_d->dragging = false;
        ReleaseOwnCapture();
    }
    if (!m_d->dragging) return true;
    // A move reported at the press point itself must not set `moved`, or a plain click would lose
    // its centring.
    if (!m_d->moved && pos == m_d->pressPoint) return true;
    CKyPoint c0, c1, centre;
    // Both points are converted under the same view, before CenterOn can change it, so their
    // difference is the distance dragged in cells.
    ScreenToCell(m_d->pressPoint, &c0);
    ScreenToCell(pos, &c1);
    m_d->map->GetView(&centre, nullptr, nullptr);
    // Dragging from cell 10 to cell 12 shifts the centre by -2, so the map follows the pointer;
    // inversed, the shift is +2.
    const CKyPoint shift = m_d->navigator->IsInversed() ? CKyPoint(c1.x - c0.x, c1.y - c0.y)
                                                        : CKyPoint(c0.x - c1.x, c0.y - c1.y);
    const CKyPoint size = m_d->map->GetSize();
    // The inner max keeps the upper bound at 0 for an empty map, since std::clamp needs a lower
    // bound that is not above it.
    const CKyPoint target(std::clamp(centre.x + shift.x, 0, std::max(size.x - 1, 0)),
                          std::clamp(centre.y + shift.y, 0, std::max(size.y - 1, 0)));
    m_d->navigator->CenterOn(target);
    // The next move is measured from here; otherwise the distance already covered would be added
    // again.
    m_d->pressPoint = pos;
    m_d->moved = true;
    return true;
}
