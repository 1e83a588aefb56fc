/*
 * Places and removes mountain pieces: CanApply tests a new piece against the map's bounds, the
 * ground below it and the pieces already laid, and Apply leaves the change to the mountains
 * object. A piece is removed by its number.
 */
#include "ScenLib/MountainVisitors.h"

#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorvastMap.h"

bool CVisitorCreateMountain::CanApply() const {
    const CNorvastMap* grid = GetNorvastMap(m_map);
    const CNorMountains* mountains = GetMountains(m_map);
    // Sizes below 1 have to be refused here, since an empty rectangle would give the ground loop
    // nothing to test.
    if (!grid || !mountains || !m_race.IsResolved() || m_size.width < 1 || m_size.height < 1) return false;
    const CKyRect rect = CKyRect::FromPosSize(m_position.x, m_position.y, m_size.width, m_size.height);
    // x2 and y2 are exclusive, hence the -1: a piece 2 wide and 3 high at (4, 5) is tested at its
    // corners (4, 5) and (5, 7).
    if (!grid->IsInside(CKyPoint(rect.x1, rect.y1)) || !grid->IsInside(CKyPoint(rect.x2 - 1, rect.y2 - 1)))
        return false;
    for (int32_t y = rect.y1; y < rect.y2; ++y) {
        for (int32_t x = rect.x1; x < rect.x2; ++x) {
            LGroundCategory ground;
            // Ground that cannot be read or is not resolved refuses the piece just as other ground
            // does.
            if (!grid->GetGround(ground, CKyPoint(x, y), m_map) || !ground.IsResolved() ||
                !(ground == LGroundCategory::L_MOUNTAIN))
                return false;
        }
    }
    KyVector<int32_t> overlapping;
    // The ground test cannot tell a free cell from one that already carries a piece, so overlaps
    // are asked for separately.
    mountains->CollectOverlapping(rect, overlapping);
    return overlapping.empty();
}

bool CVisitorCreateMountain::Apply() {
    CNorMountains* mountains = GetMountainsForChange(m_map);
    return mountains && mountains->AddMountain(*this, m_position, m_size, m_image, m_race, m_number);
}

bool CVisitorDestroyMountain::CanApply() const {
    const CNorMountains* mountains = GetMountains(m_map);
    // A number that names no piece is refused, so a second removal of the same piece does not
    // pass.
    return mountains && mountains->FindMountain(m_number);
}

bool CVisitorDestroyMountain::Apply() {
    CNorMountains* mountains = GetMountainsForChange(m_map);
    return mountains && mountains->RemoveMountain(*this, m_number);
}

bool VisitorCreateMountain(const CKyPoint& position, const CScenSize& size, int32_t image,
                           const LRaceCategory& race, int32_t* number, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorCreateMountain>(map, mode, position, size, image, race, number);
}

bool VisitorDestroyMountain(int32_t number, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorDestroyMountain>(map, mode, number);
}
