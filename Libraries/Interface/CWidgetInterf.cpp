/*
 * Turns mouse input over a rectangle into deferred callbacks and paints a stack of images. The
 * mouse handlers update the held and inside flags and fill a Pending record; Post stores it and
 * posts a message tagged with the widget's serial; Deliver checks the serial, empties the slot and
 * calls the functor. The flags follow the mouse even when the slot is taken and the event itself
 * is lost. Without a UI manager the images still draw, but nothing is posted.
 */
#include "Interface/CWidgetInterf.h"

#include "Display2/IKyImage2.h"
#include "Interface/CWidgetSerial.h"
#include "KyKernel/CUIManager.h"
#include "PlatformWindow/KyMsg.h"
#include "PlatformWindow/KyVirtualKeys.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr unsigned int kWidgetLeftDown = 513;
constexpr unsigned int kWidgetLeftUp = 514;
constexpr unsigned int kWidgetRightDown = 516;
constexpr unsigned int kWidgetRightUp = 517;
// Two releases closer than this (loop time, milliseconds) make a double click.
constexpr uint32_t kWidgetDoubleClickMs = 251;

} // namespace

// One recorded event. Only a move fills flags, and only a left release fills inside and
// pressedInside.
struct CWidgetInterf::Pending {
    CKyPoint position;
    int32_t flags = 0;
    bool inside = false;
    bool pressedInside = false;
};

struct CWidgetInterf::Private {
    struct Layer {
        refcount_ptr<IKyImage2> image;
        CKyPoint position;
        int32_t z;
    };
    // Sorted by ascending z, with at most one layer for each z; SetImage keeps it so and Draw
    // relies on it.
    std::vector<Layer> layers;
    refcount_ptr<MoveFunctor> onMove;
    refcount_ptr<PointFunctor> onLeftDown;
    refcount_ptr<PointFunctor> onRightDown;
    refcount_ptr<LeftUpFunctor> onLeftUp;
    refcount_ptr<PointFunctor> onRightUp;
    refcount_ptr<DoubleClickFunctor> onDoubleClick;
    uint32_t lastClickTime = 0;
    // The side of the area's edge last seen; OnMouseMove posts only when it changes.
    bool inside = false;
    // True from a left press inside the area until the release.
    bool pressedInside = false;
    bool leftHeld = false;
    bool rightHeld = false;
    refcount_ptr<CUIManager> ui;
    CWidgetSerial serial;
    CUIHandler handlers[kEventCount];
    uint32_t messages[kEventCount] = {};
    std::unique_ptr<Pending> pending;
};

CWidgetInterf::CWidgetInterf(CInterface* parent, const CKyRect* area)
    : CInterface(parent, area), m_d(new Private) {
    m_d->ui = CUIManager::GetRef();
    if (!m_d->ui) return;
    // The message names are the same for all widgets, so an id tells only the kind of event; the
    // serial in wParam tells whose it is.
    for (int e = 0; e < kEventCount; ++e) {
        m_d->messages[e] = m_d->ui->RegisterMessage(kMessageNames[e]);
        const auto event = static_cast<LEvent>(e);
        m_d->handlers[e] = m_d->ui->AddMessageHandler(
            MakeFunctorFn<KyMessageFunctor>([this, event](ky::WParam w, ky::LParam) { Deliver(event, w); }),
            m_d->messages[e]);
    }
}

CWidgetInterf::~CWidgetInterf() {
    delete m_d;
}

ky::WParam CWidgetInterf::GetSerial() const {
    return m_d->serial.Get();
}

void CWidgetInterf::SetImage(IKyImage2* image, const CKyPoint& position, int32_t z) {
    auto& layers = m_d->layers;
    layers.erase(
        std::remove_if(layers.begin(), layers.end(), [z](const Private::Layer& l) { return l.z == z; }),
        layers.end());
    if (!image) return;
    // The new layer goes before the first higher one: with layers at 0, 5 and 10, a layer at 7
    // lands between 5 and 10.
    const auto at =
        std::find_if(layers.begin(), layers.end(), [z](const Private::Layer& l) { return l.z > z; });
    layers.insert(at, Private::Layer{refcount_ptr<IKyImage2>(image), position, z});
}

void CWidgetInterf::SetOnMouseMove(const refcount_ptr<MoveFunctor>& functor) {
    m_d->onMove = functor;
}

void CWidgetInterf::SetOnLeftDown(const refcount_ptr<PointFunctor>& functor) {
    m_d->onLeftDown = functor;
}

void CWidgetInterf::SetOnRightDown(const refcount_ptr<PointFunctor>& functor) {
    m_d->onRightDown = functor;
}

void CWidgetInterf::SetOnLeftUp(const refcount_ptr<LeftUpFunctor>& functor) {
    m_d->onLeftUp = functor;
}

void CWidgetInterf::SetOnDoubleClick(const refcount_ptr<DoubleClickFunctor>& functor) {
    m_d->onDoubleClick = functor;
}

void CWidgetInterf::Draw(IKyRenderer2* target) {
    CInterface::Draw(target);
    const CKyRect area = *GetArea();
    for (const Private::Layer& layer : m_d->layers) {
        CKyPoint size;
        layer.image->GetSize(&size);
        // Positions are relative, so layers follow the area when it moves. With the area's corner
        // at (100, 50), a layer at (5, -3) is drawn at (105, 47) and loses its top three rows to
        // the clip.
        const CKyPoint at(area.x1 + layer.position.x, area.y1 + layer.position.y);
        layer.image->Draw(target, &at, nullptr, &size, &area);
    }
}

bool CWidgetInterf::OnMouseMove(const CKyPoint& pos) {
    const bool inside = GetArea()->Contains(pos);
    if (inside == m_d->inside) return false;
    m_d->inside = inside;
    Pending record;
    record.position = pos;
    // Entering with the left button held from a press outside gives 1 + 2 = 3; leaving after a
    // press inside gives 2 + 8 = 10.
    record.flags =
        (inside ? 1 : 0) | (m_d->leftHeld ? 2 : 0) | (m_d->rightHeld ? 4 : 0) | (m_d->pressedInside ? 8 : 0);
    Post(kMove, record);
    return false;
}

bool CWidgetInterf::OnMouseButton(unsigned int message, const CKyPoint& pos) {
    const bool inside = GetArea()->Contains(pos);
    Pending record;
    record.position = pos;
    switch (message) {
    case kWidgetLeftDown:
        m_d->leftHeld = true;
        // A press outside clears the flag, so a release that ends inside is not taken for a click.
        m_d->pressedInside = inside;
        if (inside) Post(kLeftDown, record);
        break;
    case kWidgetLeftUp: {
        m_d->leftHeld = false;
        const bool wasPressed = std::exchange(m_d->pressedInside, false);
        // Without a double-click functor no release counts, and quick clicks are all reported as
        // plain left releases.
        const bool counts = m_d->onDoubleClick && inside && wasPressed;
        const uint32_t now = m_d->ui ? m_d->ui->GetLoopTime() : 0;
        // The unsigned difference holds across a clock wrap. Releases at 1000 and 1200 are 200
        // apart and make a double click; 1000 and 1251 do not.
        const bool doubleClick = counts && now - m_d->lastClickTime < kWidgetDoubleClickMs;
        // Updated after a double click too, so a third quick release makes another one.
        if (counts) m_d->lastClickTime = now;
        if (doubleClick) {
            Post(kDoubleClick, record);
        } else if (inside || wasPressed) {
            // Reported when the press or the release was inside; the functor gets both facts and
            // can tell a click from a press dragged off the area.
            record.inside = inside;
            record.pressedInside = wasPressed;
            Post(kLeftUp, record);
        }
        break;
    }
    case kWidgetRightDown:
        m_d->rightHeld = true;
        if (inside) Post(kRightDown, record);
        break;
    case kWidgetRightUp:
        m_d->rightHeld = false;
        if (inside) Post(kRightUp, record);
        break;
    default:
        break;
    }
    return false;
}

void CWidgetInterf::OnActivate(bool active, bool fromWindow) {
    CInterface::OnActivate(active, fromWindow);
    if (!active) return;
    // Cleared so that the OnMouseMove call below sees a crossing when the cursor is already over
    // the area; a cursor outside reports nothing.
    m_d->inside = false;
    m_d->pressedInside = false;
    if (!m_d->ui) return;
    m_d->leftHeld = m_d->ui->IsKeyDown(ky::VK_LBUTTON);
    m_d->rightHeld = m_d->ui->IsKeyDown(ky::VK_RBUTTON);
    OnMouseMove(m_d->ui->GetCursorPos());
}

void CWidgetInterf::Post(LEvent event, const Pending& record) {
    if (m_d->pending || !m_d->ui) return;
    // Stored before the message is posted, because Deliver drops a message that finds the slot
    // empty.
    m_d->pending = std::make_unique<Pending>(record);
    // A message that cannot be posted would keep the slot taken for good.
    if (!m_d->ui->PostMessage(m_d->messages[event], m_d->serial.Get(), 0)) m_d->pending.reset();
}

void CWidgetInterf::Deliver(LEvent event, ky::WParam wParam) {
    if (!m_d->serial.Names(wParam) || !m_d->pending) return;
    // Copied to the stack, as the slot is emptied next and the callback may destroy the widget's
    // data.
    const Pending record = *m_d->pending;
    // Freed first, so that the callback can record a new event; the functor is held, so that the
    // callback may delete the widget.
    m_d->pending.reset();
    switch (event) {
    case kMove:
        // No member may be touched after the call, here or in the other cases.
        if (refcount_ptr<MoveFunctor> f = m_d->onMove)
            (*f)(this, record.position, static_cast<unsigned>(record.flags));
        break;
    case kLeftDown:
        if (refcount_ptr<PointFunctor> f = m_d->onLeftDown) (*f)(this, record.position);
        break;
    case kRightDown:
        if (refcount_ptr<PointFunctor> f = m_d->onRightDown) (*f)(this, record.position);
        break;
    case kLeftUp:
        if (refcount_ptr<LeftUpFunctor> f = m_d->onLeftUp)
            (*f)(this, record.position, record.inside, record.pressedInside);
        break;
    case kRightUp:
        if (refcount_ptr<PointFunctor> f = m_d->onRightUp) (*f)(this, record.position);
        break;
    case kDoubleClick:
        if (refcount_ptr<DoubleClickFunctor> f = m_d->onDoubleClick) (*f)(this);
        break;
    default:
        break;
    }
}
