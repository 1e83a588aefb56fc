/*
 * Moves one tooltip between hidden, waiting and shown. A mouse move looks up the element's info
 * and schedules it with a due time; Update compares that time with the loop clock and calls Show,
 * which lays out the text and fixes the box; Present then draws it. Show works from the info and
 * anchor left by Schedule, so it must run after it.
 */
#include "Interface/CTooltipImpl.h"

#include "Interface/CImage2Text.h"
#include "Interface/CInterfManager.h"
#include "Interface/CInterface.h"
#include "Interface/CTooltipInfo.h"
#include "Interface/IFormatString.h"
#include "Interface/IFormattedText.h"

#include <algorithm>

namespace {

constexpr uint32_t kTooltipLevel = 10;
constexpr int32_t kTooltipMaxWidth = 500;
constexpr int32_t kTooltipMaxHeight = 50;

} // namespace

CTooltipImpl::CTooltipImpl(CInterfManager* manager,
                           const refcount_ptr<CKyPresentationManager>& presentationManager,
                           const refcount_ptr<CUIManager>& uiManager)
    : m_presentationManager(presentationManager), m_uiManager(uiManager), m_manager(manager),
      m_image(std::make_unique<CImage2Text>(kTooltipMaxWidth, kTooltipMaxHeight)) {
    if (!m_presentationManager) return;
    m_registered = m_presentationManager->AddPresentation(this, kTooltipLevel);
    if (IKyAnimator2* animator = m_presentationManager->GetAnimator())
        m_animated = animator->AddAnimation(this);
}

// Undoes only what the constructor achieved. Removal goes by level and not by object, so it must
// not run when the level was never obtained.
CTooltipImpl::~CTooltipImpl() {
    if (!m_presentationManager) return;
    if (m_animated) {
        if (IKyAnimator2* animator = m_presentationManager->GetAnimator()) animator->RemoveAnimation(this);
    }
    if (m_registered) m_presentationManager->RemovePresentation(kTooltipLevel);
}

refcount_ptr<CTooltipInfo> CTooltipImpl::GetTooltipAt(const CKyPoint& position) {
    CInterface* top = m_manager->GetTopInterface();
    if (!top) return {};
    refcount_ptr<CTooltipInfo> info = top->GetTooltipAt(position);
    // An info with empty text counts as no tooltip, so moving onto such an element hides the
    // present one.
    if (!info || info->GetText().length() == 0) return {};
    return info;
}

void CTooltipImpl::SetEnabled(bool enabled) {
    if (!enabled) Hide();
    m_enabled = enabled;
}

void CTooltipImpl::SetFormat(const char* format) {
    m_format = format ? format : "";
}

void CTooltipImpl::Schedule(const refcount_ptr<CTooltipInfo>& info, const CKyPoint& anchor) {
    m_current = info;
    m_anchor = anchor;
    // Unsigned, so the sum may wrap: loop time 0xFFFFFFF0 plus 250 is 0xEA, and Update shows the
    // tooltip once the clock reads 0xEB.
    m_showTime = (m_uiManager ? m_uiManager->GetLoopTime() : 0) + m_delay;
    m_state = 1;
}

void CTooltipImpl::Hide() {
    m_current = refcount_ptr<CTooltipInfo>();
    m_showTime = 0xFFFFFFFFu;
    m_anchor = CKyPoint(0, 0);
    m_state = 0;
}

void CTooltipImpl::OnMouseMove(const CKyPoint& screenPos, const CKyPoint& pos) {
    if (!m_enabled) return;
    // The lookup uses pos, while screenPos becomes the anchor that Show places the box by.
    refcount_ptr<CTooltipInfo> info = GetTooltipAt(pos);
    if (!info) {
        Hide();
        return;
    }
    // With a tooltip already up, an element with another info gets its own at once, without a new
    // delay.
    if (m_state == 2) {
        // Over the same element the shown tooltip stays where it first appeared.
        if (info.get() == m_current.get()) return;
        Schedule(info, screenPos);
        Show();
        return;
    }
    // Every move restarts the delay: the tooltip shows once the mouse rests.
    Schedule(info, screenPos);
}

void CTooltipImpl::OnMouseButton(const CKyPoint&, const CKyPoint&) {
    Hide();
}

void CTooltipImpl::Reset() {
    Hide();
}

void CTooltipImpl::Update() {
    if (!m_enabled || m_state != 1 || !m_uiManager) return;
    // A signed difference: the loop's millisecond clock wraps at 2^32.
    if (static_cast<int32_t>(m_uiManager->GetLoopTime() - m_showTime) > 0) Show();
}

void CTooltipImpl::Show() {
    if (!m_current) return;
    refcount_ptr<IFormattedText> engine = GetFormattedText();
    b_s text;
    // The format goes in front, so that its mark-up applies to the element's text.
    engine->GetFormatString()->Concat(text, m_format.c_str(), m_current->GetText().c_str());
    CKyPoint size;
    engine->Measure(size, text.c_str());
    const int32_t w = std::min(size.x, kTooltipMaxWidth);
    const int32_t h = std::min(size.y, kTooltipMaxHeight);

    const int32_t px = m_anchor.x, py = m_anchor.y;
    int32_t x = px, y = py;
    const int32_t placement = m_current->GetPlacement();
    // Placements form a 3 by 3 grid around the anchor, read row by row. Placement 1 is column 1,
    // row 0: for anchor (100, 100) and a 60 by 20 text the corner is (70, 76). Any other value
    // puts the corner on the anchor itself.
    if (placement >= 0 && placement <= 8) {
        const int32_t column = placement % 3, row = placement / 3;
        x = column == 0 ? px - w - 4 : column == 1 ? px - w / 2 : px + 4;
        y = row == 0 ? py - h - 4 : row == 1 ? py - h / 2 : py + 4;
    }

    const CKyRect& screen = *m_manager->GetScreenArea();
    // The extra 8 and 2 pixels are the margins set below, 4 at each side and 1 above and below.
    const int32_t bw = std::min(w + 8, screen.Width());
    const int32_t bh = std::min(h + 2, screen.Height());
    x = std::max(x, screen.x1);
    y = std::max(y, screen.y1);
    // The box is no wider than the screen, so this step cannot push it past the left edge again.
    // On a screen from 0 to 800, a box 108 wide at 750 moves to 692.
    if (x > screen.x2 - bw) x = screen.x2 - bw;
    if (y > screen.y2 - bh) y = screen.y2 - bh;
    m_box = CKyRect(x, y, x + bw, y + bh);

    m_image->SetMargins(CKyPoint(4, 1));
    m_image->SetBorder(true);
    // Relative to the image, not the screen; Present copies this area to the corner of m_box.
    m_image->SetTextArea(CKyRect(0, 0, bw, bh));
    m_image->SetText(text.c_str());
    m_state = 2;
}

void CTooltipImpl::Present(IKyRenderer2* target) {
    if (m_state != 2) return;
    const CKyRect area = m_image->GetTextArea();
    const CKyPoint at(m_box.x1, m_box.y1), from(area.x1, area.y1), size(area.Width(), area.Height());
    m_image->Draw(target, &at, &from, &size, nullptr);
}
