/*
 * Keeps one widget child over the picture's area and works through it: images and area changes go
 * down to the widget, while right presses and double clicks come back up to the stored functors.
 * SetImageAligned only works out a position; SetImage then decides whether the image is shown or
 * deleted.
 */
#include "Interface/CPictureInterf.h"

#include "Display2/IKyImage2.h"
#include "Interface/CWidgetInterf.h"

struct CPictureInterf::Private {
    int widgetIndex = -1;
    refcount_ptr<RightClickFunctor> onRightClick;
    refcount_ptr<DoubleClickFunctor> onDoubleClick;
};

CPictureInterf::CPictureInterf(CInterface* parent, const CKyRect* area)
    : CInterface(parent, area), m_d(new Private) {
    auto* widget = new CWidgetInterf(this, area);
    AddChildAt(&m_d->widgetIndex, widget);
    widget->SetOnRightDown(MakeFunctor(this, &CPictureInterf::OnWidgetRightDown));
    widget->SetOnDoubleClick(MakeFunctor(this, &CPictureInterf::OnWidgetDoubleClick));
}

CPictureInterf::~CPictureInterf() {
    delete m_d;
}

CWidgetInterf* CPictureInterf::Widget() {
    return static_cast<CWidgetInterf*>(GetChild(&m_d->widgetIndex));
}

void CPictureInterf::SetImage(IKyImage2* image, const CKyPoint& position) {
    const CKyRect* area = GetArea();
    CWidgetInterf* widget = Widget();
    // Only the far edges are checked: in an area 100 wide, x = 101 is refused, while 100 and
    // negative values pass. SetImageAligned relies on negative positions for oversized images.
    if (position.x > area->Width() || position.y > area->Height() || !widget) {
        delete image;
        return;
    }
    widget->SetImage(image, position, 0);
}

void CPictureInterf::SetImageAligned(IKyImage2* image, uint32_t flags) {
    CKyPoint position;
    if (image) {
        CKyPoint size;
        image->GetSize(&size);
        const CKyRect* area = GetArea();
        // With an area 100 wide and an image 140 wide, centring gives x = -20 and right alignment
        // gives x = -40.
        if (flags & kAlignHCenter)
            position.x = (area->Width() - size.x) / 2;
        else if (flags & kAlignRight)
            position.x = area->Width() - size.x;
        if (flags & kAlignVCenter)
            position.y = (area->Height() - size.y) / 2;
        else if (flags & kAlignBottom)
            position.y = area->Height() - size.y;
    }
    SetImage(image, position);
}

void CPictureInterf::SetOnRightClick(const refcount_ptr<RightClickFunctor>& functor) {
    m_d->onRightClick = functor;
}

void CPictureInterf::SetOnDoubleClick(const refcount_ptr<DoubleClickFunctor>& functor) {
    m_d->onDoubleClick = functor;
}

bool CPictureInterf::SetArea(const CKyRect* r) {
    // A refused area leaves the widget untouched, so the two stay in step.
    if (!CInterface::SetArea(r)) return false;
    CWidgetInterf* widget = Widget();
    return widget && widget->SetArea(r);
}

void CPictureInterf::OnWidgetRightDown(CWidgetInterf*, const CKyPoint&) {
    // The local reference keeps the functor alive through the call even if the callee sets another
    // one.
    if (refcount_ptr<RightClickFunctor> f = m_d->onRightClick) (*f)(516, this);
}

void CPictureInterf::OnWidgetDoubleClick(CWidgetInterf*) {
    if (refcount_ptr<DoubleClickFunctor> f = m_d->onDoubleClick) (*f)(this);
}
