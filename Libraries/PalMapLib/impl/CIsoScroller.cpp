#include "PalMapLib/CIsoScroller.h"

#include "Display2/CFlatMap.h"

CIsoScroller::CIsoScroller(CFlatMap* flatMap) : m_flatMap(flatMap) {
    IsoEngineAddScrollCallback(this);
}

CIsoScroller::~CIsoScroller() {
    IsoEngineRemoveScrollCallback(this);
}

void CIsoScroller::OnScroll(const CKyPoint&, CIsoEngine*) {
    if (!m_flatMap) return;
    CKyPoint centre;
    int32_t dx = 0, dy = 0;
    IsoEngineGetCenterCell(centre, &dx, &dy);
    // A 64 x 32 iso box onto a 4 x 2 diamond.
    m_flatMap->SetView(centre, dx * 4 / 64, dy * 2 / 32);
}
