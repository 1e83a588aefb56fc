/*
 * Maps a position from 0 to count - 1 to the place of a thumb, shown with its track in a child
 * widget. The step buttons and releases on the track end in SetAndNotify, which moves the position
 * and then calls the position functor, while SetPosition and SetCount move it silently. PlaceThumb
 * turns the state into the thumb's offset and the enabled state of the buttons. The bar owns both
 * images and the widget gets weak views of them, so a view must leave the widget before its image
 * is deleted.
 */
#include "Interface/CScrollBarInterf.h"

#include "Display2/IKyImage2.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CImage2Views.h"
#include "Interface/CWeakSelf.h"
#include "Interface/CWidgetInterf.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The thumb size assumed without a thumb image.
const CKyPoint kScrollNoThumbSize(2, 1);
constexpr int32_t kScrollTrackLayer = 0;
constexpr int32_t kScrollThumbLayer = 1;

} // namespace

struct CScrollBarInterf::Private {
    explicit Private(CScrollBarInterf* self) : weakSelf(self) {}

    int widgetIndex = -1;
    IKyImage2* thumb = nullptr;
    IKyImage2* track = nullptr;
    bool enabled = true;
    int count = 0;
    int position = 0;
    int buttonStep = 1;
    CButtonInterf* decrease = nullptr;
    CButtonInterf* increase = nullptr;
    refcount_ptr<PositionFunctor> onPosition;
    CKyPoint thumbOffset;
    // The buttons' click functors call the scroll bar through this.
    CWeakSelf<CScrollBarInterf> weakSelf;
};

CScrollBarInterf::CScrollBarInterf(CInterface* parent, const CKyRect* area)
    : CInterface(parent, area), m_d(new Private(this)) {
    const CKyRect widgetArea = *GetArea();
    auto* widget = new CWidgetInterf(this, &widgetArea);
    AddChildAt(&m_d->widgetIndex, widget);
    widget->SetOnLeftUp(MakeFunctor(this, &CScrollBarInterf::OnTrackRelease));
}

CScrollBarInterf::~CScrollBarInterf() {
    // The widget shows views of the images: they leave it first.
    if (CWidgetInterf* widget = Widget()) {
        widget->SetImage(nullptr, CKyPoint(0, 0), kScrollThumbLayer);
        widget->SetImage(nullptr, CKyPoint(0, 0), kScrollTrackLayer);
    }
    delete m_d->track;
    delete m_d->thumb;
    delete m_d;
}

CWidgetInterf* CScrollBarInterf::Widget() {
    // The cast holds because the constructor put a CWidgetInterf at this index.
    return static_cast<CWidgetInterf*>(GetChild(&m_d->widgetIndex));
}

bool CScrollBarInterf::SetArea(const CKyRect* r) {
    if (!CInterface::SetArea(r)) return false;
    CWidgetInterf* widget = Widget();
    if (!widget || !widget->SetArea(r)) return false;
    // Reads the new width from GetArea, so it must come after the base class has taken the area.
    ComputeButtonStep();
    return true;
}

void CScrollBarInterf::SetThumbImage(IKyImage2* image) {
    if (CWidgetInterf* widget = Widget()) widget->SetImage(nullptr, CKyPoint(0, 0), kScrollThumbLayer);
    // Setting the image already held must not delete it. Otherwise the old one goes only now,
    // after its view has left the widget.
    if (m_d->thumb != image) delete std::exchange(m_d->thumb, image);
    PlaceThumb();
}

void CScrollBarInterf::SetTrackImage(IKyImage2* image) {
    CWidgetInterf* widget = Widget();
    if (widget) widget->SetImage(nullptr, CKyPoint(0, 0), kScrollTrackLayer);
    if (m_d->track != image) delete std::exchange(m_d->track, image);
    if (widget && m_d->track)
        widget->SetImage(new CImage2DupWeak(m_d->track), CKyPoint(0, 0), kScrollTrackLayer);
}

void CScrollBarInterf::SetButton(CButtonInterf* button, bool decrease) {
    if (button) {
        CInterface* parent = button->GetParent();
        int index = -1;
        if (!parent || *parent->FindChild(&index, button) < 0) return;
    }
    (decrease ? m_d->decrease : m_d->increase) = button;
    // The buttons belong to the dialog and may outlive the bar, hence the weak functor.
    if (button)
        button->SetOnClick(m_d->weakSelf.Functor<CBFunctorDispatch0>(decrease ? &CScrollBarInterf::StepDown
                                                                              : &CScrollBarInterf::StepUp));
    PlaceThumb();
}

void CScrollBarInterf::SetPosition(int position) {
    if (position < 0 || position >= m_d->count) return;
    m_d->position = position;
    PlaceThumb();
}

int CScrollBarInterf::GetPosition() const {
    return m_d->position;
}

void CScrollBarInterf::SetCount(int count) {
    m_d->count = std::max(0, count);
    // The inner max keeps the upper bound at 0 for an empty range, as std::clamp needs bounds in
    // order. With position 7, a count cut from 10 to 4 gives position 3.
    m_d->position = std::clamp(m_d->position, 0, std::max(0, m_d->count - 1));
    ComputeButtonStep();
    PlaceThumb();
}

int CScrollBarInterf::GetCount() const {
    return m_d->count;
}

void CScrollBarInterf::SetOnPosition(const refcount_ptr<PositionFunctor>& functor) {
    m_d->onPosition = functor;
}

void CScrollBarInterf::StepDown() {
    if (!m_d->enabled || m_d->position < 1) return;
    // The last step is cut short at the end of the range: from 2 with a step of 5 the position
    // becomes 0.
    SetAndNotify(std::max(0, m_d->position - m_d->buttonStep));
}

void CScrollBarInterf::StepUp() {
    if (!m_d->enabled || m_d->position >= m_d->count - 1) return;
    SetAndNotify(std::min(m_d->count - 1, m_d->position + m_d->buttonStep));
}

int CScrollBarInterf::GetButtonStep() const {
    return m_d->buttonStep;
}

CKyPoint CScrollBarInterf::GetThumbOffset() const {
    return m_d->thumbOffset;
}

CKyPoint CScrollBarInterf::ThumbSize() const {
    if (!m_d->thumb) return kScrollNoThumbSize;
    CKyPoint size;
    m_d->thumb->GetSize(&size);
    return size;
}

// The thumb's centre in pixels from the left edge of the area. The width left over by the thumb is
// spread over count - 1 gaps: width 200, thumb 20, count 11 and position 5 give 180 / 10 * 5 + 10
// = 100. The early return also keeps the division from a zero divisor.
int CScrollBarInterf::ThumbCentre() {
    const int tw = ThumbSize().x;
    if (m_d->count <= 1) return tw / 2;
    const CKyRect& a = *GetArea();
    const int w = a.x2 - a.x1;
    const int t = std::min(tw, w);
    const int free = std::max(1, w - t);
    const double along = static_cast<double>(free) / (m_d->count - 1) * m_d->position + t / 2;
    return static_cast<int>(std::trunc(along));
}

void CScrollBarInterf::PlaceThumb() {
    const CKyPoint size = ThumbSize();
    const CKyRect& a = *GetArea();
    // Goes from the centre back to the corner: centre 100 and thumb width 20 give x = 90. A thumb
    // taller than the area gets a negative y and sticks out evenly above and below.
    m_d->thumbOffset = CKyPoint(ThumbCentre() - size.x / 2, ((a.y2 - a.y1) - size.y) / 2);
    CWidgetInterf* widget = Widget();
    if (widget)
        widget->SetImage(m_d->thumb ? new CImage2DupWeak(m_d->thumb) : nullptr, m_d->thumbOffset,
                         kScrollThumbLayer);
    if (m_d->decrease) m_d->decrease->SetEnabled(m_d->position > 0);
    // With a count of 0 or 1 both tests fail and both buttons are disabled.
    if (m_d->increase) m_d->increase->SetEnabled(m_d->position < m_d->count - 1);
}

// Picks a step that moves the thumb about three pixels: width 200 and thumb 20 give b = 60, so a
// count of 300 steps by 5. With fewer positions than b, one position already moves the thumb
// further than that, and the step is 1. The result is never below 1.
void CScrollBarInterf::ComputeButtonStep() {
    if (m_d->count == 0) {
        m_d->buttonStep = 1;
        return;
    }
    const CKyRect& a = *GetArea();
    const int b = ((a.x2 - a.x1) - ThumbSize().x) / 3;
    // A track hardly longer than the thumb has no room for a step of its own.
    m_d->buttonStep = (b > 0 && b <= m_d->count) ? m_d->count / b : 1;
}

// The callers clamp the position first, so SetPosition does not refuse it. The local reference
// keeps the functor alive if the handler sets another one.
void CScrollBarInterf::SetAndNotify(int position) {
    SetPosition(position);
    if (refcount_ptr<PositionFunctor> f = m_d->onPosition) (*f)(m_d->position, this);
}

void CScrollBarInterf::OnTrackRelease(CWidgetInterf* /*widget*/, const CKyPoint& pos, bool inside,
                                      bool wasPressed) {
    if (!inside || !wasPressed || m_d->count <= 1) return;
    const int c = ThumbCentre();
    const int half = ThumbSize().x / 2;
    // Made relative to the area's left edge, to match ThumbCentre.
    const int x = pos.x - GetArea()->x1;
    // A page is an eighth of the count but at least one position: 100 gives 12, 5 gives 1.
    const int page = std::max(1, m_d->count / 8);
    // Releases over the thumb itself do nothing: with the centre at 100 and a thumb 20 wide, only
    // x below 90 or above 110 pages.
    if (x < c - half)
        SetAndNotify(std::max(0, m_d->position - page));
    else if (x > c + half)
        SetAndNotify(std::min(m_d->count - 1, m_d->position + page));
}
