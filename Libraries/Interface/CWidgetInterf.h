#pragma once
// The element most controls are made of: it draws a small stack of images inside its area and turns
// the mouse activity over that area into callbacks. A callback never runs inside the mouse dispatch:
// the widget records the event and posts a message to the main window, and calls the functor when
// the message loop delivers it, so a callback may delete the screen holding the widget. One event is
// pending at a time; events that would post while one is pending are lost.
#include "Interface/CInterface.h"
#include "KyBase/CBFunctorDispatch.h"
#include "PlatformWindow/KyMsg.h"

#include <cstdint>

class IKyImage2;

class CWidgetInterf : public CInterface {
public:
    // (widget, position, flags): 1 inside, 2 left held, 4 right held, 8 left pressed inside.
    using MoveFunctor = CBFunctorDispatch3<CWidgetInterf*, const CKyPoint&, unsigned int>;
    // (widget, position): left press, right press, right release.
    using PointFunctor = CBFunctorDispatch2<CWidgetInterf*, const CKyPoint&>;
    // (widget, position, released inside, pressed inside).
    using LeftUpFunctor = CBFunctorDispatch4<CWidgetInterf*, const CKyPoint&, bool, bool>;
    using DoubleClickFunctor = CBFunctorDispatch1<CWidgetInterf*>;

    // Messages posted, in the order of the events: move, left press, right press, left release,
    // right release, double click.
    static constexpr const char* kMessageNames[6] = {"KY_WIDGET_MM", "KY_WIDGET_LD", "KY_WIDGET_RD",
                                                     "KY_WIDGET_LU", "KY_WIDGET_RU", "KY_WIDGET_DB"};

    CWidgetInterf(CInterface* parent, const CKyRect* area);
    ~CWidgetInterf() override;

    // Replaces the layer z by the image, which the widget takes, at `position` from the area's
    // corner; null only removes the layer.
    void SetImage(IKyImage2* image, const CKyPoint& position, int32_t z);

    void SetOnMouseMove(const refcount_ptr<MoveFunctor>& functor);
    void SetOnLeftDown(const refcount_ptr<PointFunctor>& functor);
    void SetOnRightDown(const refcount_ptr<PointFunctor>& functor);
    void SetOnLeftUp(const refcount_ptr<LeftUpFunctor>& functor);
    void SetOnDoubleClick(const refcount_ptr<DoubleClickFunctor>& functor);

    // The children, then every layer in ascending z, whole, clipped to the area.
    void Draw(IKyRenderer2* target) override;
    // Both record an event and answer false, so that the other children see the event too.
    bool OnMouseMove(const CKyPoint& pos) override;
    bool OnMouseButton(unsigned int message, const CKyPoint& pos) override;
    // Becoming active reads the buttons and the cursor afresh: a widget made under the cursor
    // reports the entry.
    void OnActivate(bool active, bool fromWindow) override;

    // What the widget's posted messages carry in wParam.
    ky::WParam GetSerial() const;

private:
    enum LEvent : int { kMove, kLeftDown, kRightDown, kLeftUp, kRightUp, kDoubleClick, kEventCount };
    struct Pending;
    struct Private;

    // Records the event and posts its message, unless one is pending.
    void Post(LEvent event, const Pending& record);
    void Deliver(LEvent event, ky::WParam wParam);

    Private* m_d;
};
