/*
 * Shows text rendered into a CImage2Text, in two ways. CTextBoxInterf builds a new image in Layout
 * after each change of text, format or area, and shows it through a weak view in a child widget.
 * CScrollTextBoxInterf builds its image once, draws it itself and lets Update move its top up by a
 * pixel at a time once a delay has passed. It registers with the animator in its constructor and
 * must be taken off again in its destructor.
 */
#include "Interface/CTextBoxInterf.h"

#include "Display2/CKyPresentationManager.h"
#include "Display2/IKyRenderer2.h"
#include "Interface/CImage2Text.h"
#include "Interface/CImage2Views.h"
#include "Interface/CWidgetInterf.h"
#include "Interface/IFormatString.h"
#include "Interface/IFormattedText.h"
#include "KyBase/b_s.h"
#include "PlatformWindow/KyTimerClock.h"

#include <algorithm>
#include <memory>

namespace {

// Lower limit for both sides of the image, so that an empty or tiny area still gives a usable
// size.
constexpr int32_t kTextBoxMinSide = 8;

} // namespace

struct CTextBoxInterf::Private {
    int widgetIndex = -1;
    std::unique_ptr<CImage2Text> image;
    CKyPoint imagePosition;
    b_s text;
    b_s format;
    refcount_ptr<RightClickFunctor> onRightClick;
};

CTextBoxInterf::CTextBoxInterf(CInterface* parent, const CKyRect* area)
    : CInterface(parent, area), m_d(new Private) {
    auto* widget = new CWidgetInterf(this, area);
    AddChildAt(&m_d->widgetIndex, widget);
    widget->SetOnRightDown(MakeFunctor(this, &CTextBoxInterf::OnWidgetRightDown));
    Layout();
}

CTextBoxInterf::~CTextBoxInterf() {
    // The widget's view of the image goes first.
    if (CWidgetInterf* widget = Widget()) widget->SetImage(nullptr, m_d->imagePosition, 0);
    delete m_d;
}

CWidgetInterf* CTextBoxInterf::Widget() {
    return static_cast<CWidgetInterf*>(GetChild(&m_d->widgetIndex));
}

void CTextBoxInterf::SetString(const char* text) {
    m_d->text = text ? text : "";
    Layout();
}

// The bare text; the format is joined to it only for display, in Layout.
const char* CTextBoxInterf::GetString() const {
    return m_d->text.c_str();
}

void CTextBoxInterf::SetFormat(const char* format) {
    m_d->format = format ? format : "";
    Layout();
}

bool CTextBoxInterf::SetArea(const CKyRect* r) {
    if (!CInterface::SetArea(r)) return false;
    CWidgetInterf* widget = Widget();
    if (!widget || !widget->SetArea(r)) return false;
    Layout();
    return true;
}

void CTextBoxInterf::Layout() {
    CWidgetInterf* widget = Widget();
    // The view must go first, because the image it refers to is deleted when the new one is
    // assigned below.
    if (widget) widget->SetImage(nullptr, m_d->imagePosition, 0);
    refcount_ptr<IFormattedText> engine = GetFormattedText();
    b_s shown;
    if (engine) {
        engine->GetFormatString()->Concat(shown, m_d->format.c_str(), m_d->text.c_str());
    } else {
        shown = m_d->format;
        shown += m_d->text;
    }
    const CKyRect* area = GetArea();
    const int32_t width = std::max(area->Width(), kTextBoxMinSide);
    const int32_t needed = engine ? engine->GetHeight(shown.c_str(), width) : 0;
    // The image grows with the text but is never lower than the area: an area 20 high gives 35 for
    // a text that needs 35, and 20 for one that needs 12. Without an engine the area alone
    // decides.
    const int32_t height = std::max(std::max(needed, area->Height()), kTextBoxMinSide);
    m_d->image = std::make_unique<CImage2Text>(width, height);
    m_d->image->SetText(shown.c_str());
    m_d->imagePosition = CKyPoint(0, 0);
    if (widget) widget->SetImage(new CImage2DupWeak(m_d->image.get()), m_d->imagePosition, 0);
}

void CTextBoxInterf::OnWidgetRightDown(CWidgetInterf*, const CKyPoint&) {
    // 516 is the code for a right press, as in ITask::OnMouseButton.
    if (refcount_ptr<RightClickFunctor> f = m_d->onRightClick) (*f)(516, this);
}

struct CScrollTextBoxInterf::Private {
    std::unique_ptr<CImage2Text> image;
    int32_t xOffset = 0;
    // The top of the text relative to the top of the area. It starts at startTop and falls as the
    // text moves up.
    int32_t currentTop = 0;
    int32_t startTop = 0;
    bool halfSpeedToggle = true;
    uint32_t delay = 0;
    // The height in the area at which the bottom of the text comes to rest.
    int32_t endLine = 0;
    uint32_t startTime = 0;
    // The delay runs (cleared by a manual move); kept apart from the start time, which may be any
    // value of the wrapping clock.
    bool waiting = true;
    // 0 moves on every second Update, other values on each one; 2 also chooses the animator's
    // second list. It must not change after construction, since the destructor picks the list to
    // leave by it.
    int32_t speedMode = 0;
    refcount_ptr<CKyPresentationManager> presentation;

    int32_t ImageHeight() const {
        CKyPoint size;
        image->GetSize(&size);
        return size.y;
    }
    int32_t CentredX(const CKyRect& area) const {
        CKyPoint size;
        image->GetSize(&size);
        return (area.Width() - size.x) / 2;
    }
};

CScrollTextBoxInterf::CScrollTextBoxInterf(const char* text, CInterface* parent, const CKyRect* area,
                                           int32_t speedMode, int32_t startGap, int32_t endLine,
                                           uint32_t delayMs)
    : CInterface(parent, area), m_d(new Private) {
    if (!text) text = "";
    const CKyRect& own = *GetArea();
    refcount_ptr<IFormattedText> engine = GetFormattedText();
    // Two pixels are kept back here and added to the image below, so a long text fills the area
    // exactly: an area 200 wide gives w = 198 and an image of 200.
    const int32_t w = engine ? std::min(engine->GetWidth(text), own.Width() - 2) : 0;
    const int32_t h = engine ? engine->GetHeight(text, w) : 0;
    m_d->image = std::make_unique<CImage2Text>(w + 2, h + 2);
    m_d->image->SetText(text);
    m_d->xOffset = m_d->CentredX(own);
    // With a height of 100 and a gap of 20 the text starts at 80; a gap of 0 starts it right below
    // the area.
    m_d->startTop = m_d->currentTop = own.Height() - startGap;
    m_d->delay = delayMs;
    m_d->endLine = endLine;
    m_d->speedMode = speedMode;
    m_d->startTime = ky::LoopClockMs();
    // Kept so that the destructor reaches the same animator that was used here.
    m_d->presentation = GetPresentationManager();
    if (IKyAnimator2* animator = m_d->presentation ? m_d->presentation->GetAnimator() : nullptr) {
        if (speedMode == 2)
            animator->AddAnimation2(this);
        else
            animator->AddAnimation(this);
    }
}

CScrollTextBoxInterf::~CScrollTextBoxInterf() {
    if (IKyAnimator2* animator = m_d->presentation ? m_d->presentation->GetAnimator() : nullptr) {
        if (m_d->speedMode == 2)
            animator->RemoveAnimation2(this);
        else
            animator->RemoveAnimation(this);
    }
    delete m_d;
}

void CScrollTextBoxInterf::ScrollUp(int32_t pixels) {
    m_d->startTime = 0;
    m_d->waiting = false;
    m_d->currentTop -= pixels;
    const int32_t end = m_d->endLine - m_d->ImageHeight();
    if (m_d->currentTop < end) m_d->currentTop = end;
}

void CScrollTextBoxInterf::ScrollDown(int32_t pixels) {
    m_d->startTime = 0;
    m_d->waiting = false;
    m_d->currentTop += pixels;
    if (m_d->currentTop > m_d->startTop) m_d->currentTop = m_d->startTop;
}

void CScrollTextBoxInterf::ScrollToEnd() {
    // Relies on the clamp in ScrollUp to cut the distance to what is left.
    ScrollUp(99999);
}

void CScrollTextBoxInterf::Restart() {
    m_d->currentTop = m_d->startTop;
    m_d->startTime = ky::LoopClockMs();
    m_d->waiting = true;
}

bool CScrollTextBoxInterf::IsAtEnd() const {
    return m_d->endLine - m_d->ImageHeight() >= m_d->currentTop;
}

int32_t CScrollTextBoxInterf::GetTextTop() const {
    return m_d->currentTop;
}

void CScrollTextBoxInterf::Draw(IKyRenderer2* target) {
    const CKyRect area = *GetArea();
    CKyPoint size;
    m_d->image->GetSize(&size);
    const CKyPoint at(area.x1 + m_d->xOffset, area.y1 + m_d->currentTop);
    m_d->image->Draw(target, &at, nullptr, &size, &area);
}

// Only the centring follows the new area; the text keeps its line breaks and its start and end
// places.
bool CScrollTextBoxInterf::SetArea(const CKyRect* r) {
    if (!CInterface::SetArea(r)) return false;
    m_d->xOffset = m_d->CentredX(*GetArea());
    return true;
}

void CScrollTextBoxInterf::Update() {
    // A signed difference: right across the wrap of the 32-bit clock.
    const uint32_t elapsed = ky::LoopClockMs() - m_d->startTime;
    // Both sides are widened to 64 bits, because in a 32-bit comparison with the unsigned delay a
    // negative difference would count as huge and end the wait at once.
    if (m_d->waiting &&
        static_cast<int64_t>(static_cast<int32_t>(elapsed)) < static_cast<int64_t>(m_d->delay))
        return;
    if (IsAtEnd()) return;
    if (m_d->speedMode == 0) {
        // The flag starts as true, so the first call after the delay moves the text, the second
        // does not, and so on.
        m_d->halfSpeedToggle = !m_d->halfSpeedToggle;
        if (m_d->halfSpeedToggle) return;
    }
    --m_d->currentTop;
}
