/*
 * Turns the mouse events of one child widget and the key messages of the UI manager into clicks.
 * The widget's move, down and up callbacks drive the pressed flag, the shown image and the repeat
 * timer. A hot key takes a detour through the message queue and comes back in OnButtonKeyMessage.
 * Both paths end in Click, which runs the callback last because the callback may delete the
 * button. The widget is shown only weak duplicates of the images, so it must let go of them before
 * an image is deleted.
 */
#include "Interface/CButtonInterf.h"

#include "Display2/IKyImage2.h"
#include "Interface/CImage2Views.h"
#include "Interface/CTooltipInfo.h"
#include "Interface/CWeakSelf.h"
#include "Interface/CWidgetInterf.h"
#include "Interface/CWidgetSerial.h"
#include "KyKernel/CUIManager.h"
#include "PlatformWindow/KyVirtualKeys.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// Placement of the tooltip that carries the hot-key names: below the mouse and to its left.
constexpr int32_t kButtonTooltipPlacement = 6;

// The table is built on first use, so a name can be registered before this file's own statics
// would have been set up.
std::map<int, std::string>& KeyNameTable() {
    static std::map<int, std::string> table;
    return table;
}

bool IsKeyNameCharacter(int key) {
    return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

} // namespace

void RegisterKeyName(int key, const char* name) {
    if (name && *name) KeyNameTable()[key] = name;
}

void GetKeyName(int key, std::string& out) {
    const auto& table = KeyNameTable();
    if (const auto found = table.find(key); found != table.end()) {
        out = found->second;
    } else if (IsKeyNameCharacter(key)) {
        out += static_cast<char>(key);
    }
}

// Keys 65 and 66 without registered names give "(A, B)"; a key without a name is skipped together
// with its comma.
void BuildHotKeyText(const std::list<int>& keys, std::string& out) {
    out = "(";
    bool first = true;
    for (int key : keys) {
        // A fresh string for each key: GetKeyName leaves it alone for an unnamed key and appends
        // for a plain character, so a reused one would carry the previous name along.
        std::string name;
        GetKeyName(key, name);
        if (name.empty()) continue;
        if (!first) out += ", ";
        first = false;
        out += name;
    }
    out += ")";
    // Still true when no key had a name: the bare "()" is dropped.
    if (first) out.clear();
}

void ClearKeyNames() {
    KeyNameTable().clear();
}

struct CButtonInterf::Private {
    explicit Private(CButtonInterf* owner) : self(owner) {}

    CWeakSelf<CButtonInterf> self;
    int widgetIndex = -1;
    bool enabled = true;
    refcount_ptr<CBFunctorDispatch0> onClick;
    std::list<int> hotKeys;
    CUIHandler repeatTimer;
    int repeatInterval = 0;
    // Owned: SetImage and the destructor delete them.
    IKyImage2* images[kStateCount] = {};
    bool pressed = false;
    CUIHandler keyHandler;
    uint32_t keyMessage = 0;
    CListBoxInterf* listBox = nullptr;
    refcount_ptr<CBFunctorDispatch0> detachFromListBox;
    // Set just before the Click of a hot key and used up by it; lets a button too small for the
    // mouse click all the same.
    bool keyClick = false;
    std::string hotKeyText;
    // One tooltip object whose text GetTooltipAt rewrites at each call that needs the hot-key
    // names.
    refcount_ptr<CTooltipInfo> tooltipHolder;
    refcount_ptr<CUIManager> ui;
    CWidgetSerial serial;
    int shown = kNormal;
};

CButtonInterf::CButtonInterf(CInterface* parent, const CKyRect* area)
    : CInterface(parent, area), m_d(new Private(this)) {
    const CKyRect widgetArea = *GetArea();
    auto* widget = new CWidgetInterf(this, &widgetArea);
    AddChildAt(&m_d->widgetIndex, widget);
    widget->SetOnMouseMove(MakeFunctor(this, &CButtonInterf::OnWidgetMove));
    widget->SetOnLeftDown(MakeFunctor(this, &CButtonInterf::OnWidgetLeftDown));
    widget->SetOnLeftUp(MakeFunctor(this, &CButtonInterf::OnWidgetLeftUp));
    m_d->ui = CUIManager::GetRef();
    // Without a UI manager the button still clicks by mouse, but has neither hot keys nor repeat.
    if (m_d->ui) {
        m_d->keyMessage = m_d->ui->RegisterMessage(kKeyMessageName);
        m_d->keyHandler = m_d->ui->AddMessageHandler(MakeFunctor(this, &CButtonInterf::OnButtonKeyMessage),
                                                     m_d->keyMessage);
    }
    m_d->tooltipHolder = refcount_ptr<CTooltipInfo>(new CTooltipInfo("", kButtonTooltipPlacement));
}

std::weak_ptr<CButtonInterf*> CButtonInterf::GetWeak() const {
    return m_d->self.Weak();
}

CButtonInterf::~CButtonInterf() {
    if (m_d->listBox) {
        // The link is cleared and the functor moved out before the call, so a detach that calls
        // back into this button finds nothing left to detach.
        m_d->listBox = nullptr;
        if (refcount_ptr<CBFunctorDispatch0> detach = std::exchange(m_d->detachFromListBox, {})) (*detach)();
    }
    // The widget shows views of the images: it goes first.
    if (CWidgetInterf* widget = Widget()) widget->SetImage(nullptr, CKyPoint(0, 0), 0);
    // The handler is bound to this object and reads m_d, so it is released before m_d is deleted;
    // the same goes for the timer below.
    m_d->keyHandler.Release();
    for (int state = kStateCount; state-- > 0;)
        delete std::exchange(m_d->images[state], nullptr);
    m_d->repeatTimer.Release();
    delete m_d;
}

// Looked up by child slot each time instead of keeping a pointer; callers test for null.
CWidgetInterf* CButtonInterf::Widget() {
    return static_cast<CWidgetInterf*>(GetChild(&m_d->widgetIndex));
}

// The state indexes the images without a check, so it must be 0 to 3. It is recorded even when
// there is no widget or no image for it.
void CButtonInterf::Show(int state) {
    m_d->shown = state;
    CWidgetInterf* widget = Widget();
    if (!widget) return;
    IKyImage2* image = m_d->images[state];
    widget->SetImage(image ? new CImage2DupWeak(image) : nullptr, CKyPoint(0, 0), 0);
}

void CButtonInterf::ShowIdle() {
    Show(m_d->enabled ? kNormal : kDisabled);
}

// The enabled flag is not asked here but when the message arrives, so the state at delivery
// decides.
bool CButtonInterf::OnKeyboard(unsigned int key, unsigned int /*repeat*/) {
    if (!m_d->ui || m_d->ui->IsKeyDown(ky::VK_CONTROL) || m_d->ui->IsKeyDown(ky::VK_MENU)) return false;
    const auto& keys = m_d->hotKeys;
    if (std::find(keys.begin(), keys.end(), static_cast<int>(key)) != keys.end())
        m_d->ui->PostMessage(m_d->keyMessage, m_d->serial.Get(), 0);
    return false;
}

void CButtonInterf::OnActivate(bool active, bool fromWindow) {
    if (!active) {
        // With the press forgotten, a later release of the mouse finds nothing pressed and does
        // not click.
        m_d->pressed = false;
        m_d->repeatTimer.Release();
        ShowIdle();
    }
    CInterface::OnActivate(active, fromWindow);
}

refcount_ptr<CTooltipInfo> CButtonInterf::GetTooltipAt(const CKyPoint& pos) {
    CInterface* at = GetInterfaceAt(pos, false);
    // GetInterfaceAt may answer the button itself; asking it again would recurse without end.
    if (at && at != this) {
        refcount_ptr<CTooltipInfo> tooltip = at->GetTooltipAt(pos);
        if (tooltip) return tooltip;
    }
    const refcount_ptr<CTooltipInfo>& own = GetTooltip();
    if (m_d->hotKeyText.empty()) return own;
    std::string text = m_d->hotKeyText;
    // An own text "Save" and the hot key S give "Save (S)"; without an own tooltip the text is
    // "(S)" alone.
    if (own) text = std::string(own->GetText().c_str()) + " " + text;
    m_d->tooltipHolder->SetText(text.c_str());
    return m_d->tooltipHolder;
}

// The widget is moved only after the base class took the area; false can therefore also mean that
// the button moved and the widget did not.
bool CButtonInterf::SetArea(const CKyRect* r) {
    if (!CInterface::SetArea(r)) return false;
    CWidgetInterf* widget = Widget();
    return widget && widget->SetArea(r);
}

void CButtonInterf::SetOnClick(const refcount_ptr<CBFunctorDispatch0>& functor) {
    m_d->onClick = functor;
}

void CButtonInterf::AddHotKey(int key) {
    auto& keys = m_d->hotKeys;
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
    keys.push_back(key);
    RebuildHotKeyText();
}

void CButtonInterf::RemoveHotKey(int key) {
    m_d->hotKeys.remove(key);
    RebuildHotKeyText();
}

void CButtonInterf::RebuildHotKeyText() {
    if (m_d->hotKeys.empty())
        m_d->hotKeyText.clear();
    else
        BuildHotKeyText(m_d->hotKeys, m_d->hotKeyText);
}

unsigned int CButtonInterf::GetHotKeyCount() {
    return static_cast<unsigned int>(m_d->hotKeys.size());
}

// The pointer leads into the list's node: adding or removing other keys leaves it valid, removing
// this key does not.
const int* CButtonInterf::GetHotKey(const unsigned int* n) {
    if (!n || *n >= GetHotKeyCount()) return nullptr;
    return &*std::next(m_d->hotKeys.begin(), static_cast<std::ptrdiff_t>(*n));
}

void CButtonInterf::SetImage(IKyImage2* image, int state) {
    // The widget's view refers to an image that may be deleted below, so it goes first; ShowIdle
    // then makes a new one.
    if (CWidgetInterf* widget = Widget()) widget->SetImage(nullptr, CKyPoint(0, 0), 0);
    if (state >= 0 && state < kStateCount) {
        IKyImage2*& slot = m_d->images[state];
        // Setting the image already held must not delete it.
        if (slot != image) delete std::exchange(slot, image);
    } else {
        // Taken like any other: an image for no state is dropped rather than lost.
        delete image;
    }
    ShowIdle();
}

void CButtonInterf::SetEnabled(bool enabled) {
    // An unchanged flag returns early, so the pointer-over or pressed image stays as it is.
    if (enabled == m_d->enabled) return;
    m_d->enabled = enabled;
    if (!enabled) {
        m_d->pressed = false;
        m_d->repeatTimer.Release();
    }
    ShowIdle();
}

bool CButtonInterf::IsEnabled() {
    return m_d->enabled;
}

// A negative value counts as 0. A timer already running keeps its interval; the new one applies
// from the next press.
void CButtonInterf::SetRepeatInterval(int ms) {
    m_d->repeatInterval = std::max(0, ms);
}

int CButtonInterf::GetRepeatInterval() {
    return m_d->repeatInterval;
}

void CButtonInterf::Click() {
    // Taken before anything else, so the flag covers this one click and not one made later by
    // mouse.
    const bool byKey = std::exchange(m_d->keyClick, false);
    const CKyRect& a = *GetArea();
    // Both sides must be small: 5 by 5 ignores the mouse, 6 by 5 does not.
    if (!byKey && a.x2 - a.x1 <= kMinClickSize && a.y2 - a.y1 <= kMinClickSize) return;
    // Held: the callback may delete the button.
    if (refcount_ptr<CBFunctorDispatch0> f = m_d->onClick) (*f)();
}

// Click itself does not look at the enabled flag, so callers that must respect it come through
// here.
void CButtonInterf::ClickIfEnabled() {
    if (m_d->enabled) Click();
}

void CButtonInterf::SetListBox(CListBoxInterf* listBox, const refcount_ptr<CBFunctorDispatch0>& detach) {
    m_d->listBox = listBox;
    m_d->detachFromListBox = listBox ? detach : refcount_ptr<CBFunctorDispatch0>();
}

CListBoxInterf* CButtonInterf::GetListBox() const {
    return m_d->listBox;
}

const std::string& CButtonInterf::GetHotKeyText() const {
    return m_d->hotKeyText;
}

int CButtonInterf::GetShownState() const {
    return m_d->shown;
}

bool CButtonInterf::IsPressed() const {
    return m_d->pressed;
}

ky::WParam CButtonInterf::GetSerial() const {
    return m_d->serial.Get();
}

void CButtonInterf::OnWidgetMove(CWidgetInterf* /*widget*/, const CKyPoint& /*pos*/, unsigned int flags) {
    if (!m_d->enabled) return;
    const bool inside = (flags & 1) != 0;
    if (m_d->pressed) {
        // A repeating button keeps its pressed image while held, even when the pointer leaves it.
        if (m_d->repeatInterval == 0) Show(inside ? kPressed : kNormal);
    } else {
        Show(inside ? kOver : kNormal);
    }
}

void CButtonInterf::OnWidgetLeftDown(CWidgetInterf* /*widget*/, const CKyPoint& /*pos*/) {
    if (!m_d->enabled) return;
    m_d->pressed = true;
    Show(kPressed);
    // The press itself does not click; a repeating button clicks at each timer tick and once more
    // when released over it.
    if (m_d->repeatInterval != 0 && m_d->ui)
        m_d->repeatTimer = m_d->ui->AddTimer(MakeFunctor(this, &CButtonInterf::OnRepeatTick),
                                             static_cast<uint32_t>(m_d->repeatInterval));
}

void CButtonInterf::OnWidgetLeftUp(CWidgetInterf* /*widget*/, const CKyPoint& /*pos*/, bool inside,
                                   bool /*wasPressed*/) {
    // A release without a press begun here, or after the press was dropped, is no click.
    if (!m_d->enabled || !m_d->pressed) return;
    Show(inside ? kOver : kNormal);
    m_d->repeatTimer.Release();
    m_d->pressed = false;
    // Last, with image, timer and flag already settled, since the callback may delete the button.
    if (inside) Click();
}

void CButtonInterf::OnRepeatTick() {
    // The real mouse button is asked too, so ticks stop clicking once it is up even if no release
    // has reached the button.
    if (m_d->pressed && m_d->ui && m_d->ui->IsKeyDown(ky::VK_LBUTTON)) Click();
}

void CButtonInterf::OnButtonKeyMessage(ky::WParam wParam, ky::LParam /*lParam*/) {
    // All buttons use the same message name, so the serial picks out the one meant. The flag below
    // is set only after both tests, or it would linger and let a later mouse click pass the size
    // rule.
    if (!m_d->serial.Names(wParam) || !m_d->enabled) return;
    m_d->keyClick = true;
    Click();
}
