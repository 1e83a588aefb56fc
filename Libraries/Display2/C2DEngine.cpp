/*
 * Keeps the view position of a 2D world within its bounds and on whole scroll steps, and leaves
 * the images to the map, which is handed the current view with each draw. Scrolling and changing
 * the bounds both go through SetViewPosition.
 */
#include "Display2/C2DEngine.h"

#include "Display2/C2DEngineMapImpl.h"
#include "KyKernel/CUIManager.h"

C2DEngine::C2DEngine(const refcount_ptr<CUIManager>& uiManager)
    : m_map(std::make_unique<C2DEngineMapImpl>(this, uiManager)) {}

// Defined here because unique_ptr needs the complete C2DEngineMapImpl to delete it.
C2DEngine::~C2DEngine() = default;

C2DEngineMap* C2DEngine::GetMap() {
    return m_map.get();
}

bool C2DEngine::SetViewPosition(const CKyPoint& p, bool clamp) {
    CKyPoint at = p;
    const bool outside = at.x < m_bounds.x1 || at.y < m_bounds.y1 || at.x > m_bounds.x2 || at.y > m_bounds.y2;
    if (outside) {
        if (!clamp) return false;
        at.x = at.x < m_bounds.x1 ? m_bounds.x1 : at.x > m_bounds.x2 ? m_bounds.x2 : at.x;
        at.y = at.y < m_bounds.y1 ? m_bounds.y1 : at.y > m_bounds.y2 ? m_bounds.y2 : at.y;
    }
    // Clamping comes before snapping: with a right bound of 95 and a step of 10, a clamped 100
    // becomes 95 and then 90.
    m_view = CKyPoint(at.x / m_step.x * m_step.x, at.y / m_step.y * m_step.y);
    return true;
}

void C2DEngine::SetScrollStep(const CKyPoint& step) {
    // SetViewPosition divides by the step, so a 0 must never be stored.
    if (step.x > 0 && step.y > 0) m_step = step;
}

void C2DEngine::SetViewBounds(const CKyRect& r) {
    if (r.x2 < r.x1 || r.y2 < r.y1) return;
    m_bounds = r;
    if (!SetViewPosition(m_view, false))
        m_view = CKyPoint(r.x1 / m_step.x * m_step.x, r.y1 / m_step.y * m_step.y);
}

bool C2DEngine::Scroll(int32_t direction, int32_t a, int32_t b) {
    // Per direction, the signs of the x and y moves.
    static constexpr int kScrollSigns[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                               {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    if (direction < 0 || direction > 7) return false;
    // With step (10, 20), direction 1, a 2 and b 3 lead from (100, 100) to (120, 40).
    const CKyPoint to(m_view.x + kScrollSigns[direction][0] * a * m_step.x,
                      m_view.y + kScrollSigns[direction][1] * b * m_step.y);
    return SetViewPosition(to, false);
}

void C2DEngine::Draw(IKyRenderer2* target, const CKyRect& area) {
    m_map->Draw(target, m_view, area);
}
