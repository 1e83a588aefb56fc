#include "PalMapLib/CPalMapInterf.h"

#include "Display2/CFlatMap.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CImageLayer.h"
#include "Interface/CInterfManager.h"
#include "PalMapLib/PalMap.h"

void CPalMapInterf::CNavigator::CenterOn(const CKyPoint& cell) {
    const CKyPoint size = IsoEngineGetMapSize();
    if (cell.x >= 0 && cell.y >= 0 && cell.x < size.x && cell.y < size.y) IsoEngineCenterOn(cell, 0, 0);
}

bool CPalMapInterf::CNavigator::IsActive() {
    return IsPalMapActive();
}

bool CPalMapInterf::CNavigator::IsInversed() {
    return IsPalMapInversed();
}

CPalMapInterf::CPalMapInterf(CInterface* parent, const CKyRect* area, const CKyRect* deadZone1,
                             const CKyRect* deadZone2, const CKyRect* deadZone3)
    : CInterface(parent, area), m_palMap(GetIsoViewHolder()) {
    if (!m_palMap) return;
    m_flatMapInterf = new CFlatMapInterf(this, GetArea(), m_palMap->GetFlatMap());
    m_flatMapInterf->SetNavigator(&m_navigator, deadZone1, deadZone2, deadZone3);
    AddChild(m_flatMapInterf);
    CKyPoint corner, far;
    m_flatMapInterf->CellToScreen(CKyPoint(0, 0), &corner);
    m_flatMapInterf->CellToScreen(CKyPoint(27, 7), &far);
    m_frameSize = far - corner;
    m_frame = std::make_unique<CImage2Outline>(m_frameSize, 0xFFFFFF, 255);
    OnScroll(CKyPoint(), nullptr);
}

CPalMapInterf::~CPalMapInterf() {
    // The flat map element points at the minimap and the navigator, which go before the base
    // deletes the children.
    if (!m_flatMapInterf) return;
    int index = -1;
    if (*FindChild(&index, m_flatMapInterf) >= 0) RemoveChild(&index);
    m_flatMapInterf = nullptr;
}

void CPalMapInterf::Draw(IKyRenderer2* target) {
    CInterface::Draw(target);
    if (!m_frame) return;
    const CKyRect area = *GetArea();
    m_frame->Draw(target, &m_framePosition, nullptr, nullptr, &area);
}

void CPalMapInterf::OnScroll(const CKyPoint&, CIsoEngine*) {
    if (!m_flatMapInterf) return;
    CKyPoint centre;
    int32_t dx = 0, dy = 0;
    m_palMap->GetFlatMap()->GetView(&centre, &dx, &dy);
    CKyPoint at;
    m_flatMapInterf->CellToScreen(centre, &at);
    m_framePosition = CKyPoint(at.x + dx - m_frameSize.x / 2, at.y + dy - m_frameSize.y / 2);
}

refcount_ptr<CImageLayer> CPalMapInterf::GetCursorAt(const CKyPoint& pos) {
    // The top interface asks its children again, and so this widget: the guard ends that circle.
    if (m_inCursorQuery) return refcount_ptr<CImageLayer>();
    struct Guard {
        bool& on;
        ~Guard() { on = false; }
    } guard{m_inCursorQuery};
    m_inCursorQuery = true;
    refcount_ptr<CInterfManager> manager = GetInterfManager();
    CInterface* top = manager ? manager->GetTopInterface() : nullptr;
    const bool dragging = manager && m_flatMapInterf && manager->GetCapture() == m_flatMapInterf;
    if (dragging && !IsPalMapInversed() && top) return top->GetCursorAt(pos);
    return CInterface::GetCursorAt(pos);
}
