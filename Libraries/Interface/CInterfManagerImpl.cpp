/*
 * Routes the main window's input to the front interface of a list and draws that interface
 * whenever level 1 of the frame is presented. Mouse events go through Locate, which clamps and
 * scales the position and picks the receiver; the cursor and tooltip add-ons then get the
 * positions even if there was no receiver. Keys go to the hook and then the top, past the add-ons.
 * The list holds plain pointers, so an interface that dies while listed has to leave through
 * ForgetInterface. The process-wide slot is filled by CreateInterfManager once construction and
 * registration have succeeded.
 */
#include "Interface/CInterfManagerImpl.h"

#include "Interface/CCursorImpl.h"
#include "Interface/CInterface.h"
#include "Interface/CTooltipImpl.h"
#include "Interface/IInterfAddOn.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kInterfManagerLevel = 1;

refcount_ptr<CInterfManager>& InterfManagerSlot() {
    static refcount_ptr<CInterfManager> slot;
    return slot;
}

bool InterfIsPress(unsigned int message) {
    return message == 513 || message == 516 || message == 519;
}

// Each release is the number of its press plus one, such as 514 for 513.
bool InterfIsRelease(unsigned int message) {
    return message == 514 || message == 517 || message == 520;
}

} // namespace

CInterfManagerImpl::CInterfManagerImpl(const refcount_ptr<CUIManager>& uiManager,
                                       const refcount_ptr<CKyPresentationManager>& presentationManager,
                                       const CKyRect& interfaceArea, int palette)
    : m_presentationManager(presentationManager), m_palette(palette), m_interfaceArea(interfaceArea) {
    if (m_presentationManager)
        m_registered = m_presentationManager->AddPresentation(this, kInterfManagerLevel);
    // Set before the add-ons are made, since they receive this manager while its constructor is
    // still running.
    UpdateScreenArea();
    IKyDisplay2* display = m_presentationManager ? m_presentationManager->GetDisplay() : nullptr;
    m_virtualScreen = display && display->IsVirtualScreen();
    if (m_presentationManager) {
        // The plain pointer and the counted one name the same object; only the counted one owns
        // it.
        m_cursorFace = new CCursorImpl(this, m_presentationManager, uiManager);
        m_cursor.reset(m_cursorFace);
        m_tooltipFace = new CTooltipImpl(this, m_presentationManager, uiManager);
        m_tooltip.reset(m_tooltipFace);
    }
    if (uiManager) {
        m_onActivate =
            uiManager->AddActivateHandler(MakeFunctor(this, &CInterfManagerImpl::OnActivateWindow));
        m_onKey = uiManager->AddKeyHandler(MakeFunctor(this, &CInterfManagerImpl::OnKey));
        m_onMouseButton =
            uiManager->AddMouseButtonHandler(MakeFunctor(this, &CInterfManagerImpl::OnMouseButtonEvent));
        m_onMouseMove =
            uiManager->AddMouseMoveHandler(MakeFunctor(this, &CInterfManagerImpl::OnMouseMoveEvent));
    }
}

CInterfManagerImpl::~CInterfManagerImpl() {
    // A manager that failed to register must not remove the presentation another owner has at this
    // level.
    if (m_registered) m_presentationManager->RemovePresentation(kInterfManagerLevel);
    delete std::exchange(m_background, nullptr);
    m_keyHook.reset();
    // The handlers are bound to this object, so they are released before the stack and the add-ons
    // they work on are emptied.
    m_onMouseMove.Release();
    m_onMouseButton.Release();
    m_onKey.Release();
    m_onActivate.Release();
    // Only the pointers are dropped; the interfaces belong to whoever pushed them.
    m_stack.clear();
    m_cursorFace = nullptr;
    m_tooltipFace = nullptr;
    m_cursor.reset();
    m_tooltip.reset();
    m_presentationManager.reset();
}

bool CInterfManagerImpl::IsRegistered() const {
    return m_registered;
}

bool CInterfManagerImpl::IsStackEmpty() {
    return m_stack.empty();
}

CInterface* CInterfManagerImpl::GetTopInterface() {
    return m_stack.empty() ? nullptr : m_stack.front();
}

CInterface* CInterfManagerImpl::GetInterfaceBelow(CInterface* i) {
    auto at = std::find(m_stack.begin(), m_stack.end(), i);
    // The increment inside the condition steps from i to its neighbour towards the bottom, as the
    // front of the list is the top.
    if (!i || at == m_stack.end() || ++at == m_stack.end()) return nullptr;
    return *at;
}

bool CInterfManagerImpl::PushInterface(CInterface* i) {
    // One already on the stack would be deleted twice by ClearInterfaces.
    if (!i || i->GetParent() || *i->GetArea() != m_screenArea ||
        std::find(m_stack.begin(), m_stack.end(), i) != m_stack.end())
        return false;
    // The old top is told while it is still the top, and the new one only once it is in the list,
    // so each finds itself on top if it asks during the call.
    if (CInterface* old = GetTopInterface()) old->OnActivate(false, false);
    m_stack.push_front(i);
    i->OnActivate(true, false);
    ResetAddOns();
    // Holds until the next press; see OnMouseButtonEvent.
    m_swallowRelease = true;
    return true;
}

CInterface* CInterfManagerImpl::PopInterface() {
    CInterface* top = GetTopInterface();
    if (!top) return nullptr;
    top->OnActivate(false, false);
    // The deactivation may have changed the stack: the interface leaves wherever it is now.
    m_stack.remove(top);
    if (CInterface* next = GetTopInterface()) next->OnActivate(true, false);
    ResetAddOns();
    return top;
}

bool CInterfManagerImpl::RemoveInterface(CInterface* i) {
    if (!i) return false;
    // The top has to leave through PopInterface so that the interface below it is activated.
    if (i == GetTopInterface()) return PopInterface() != nullptr;
    const auto at = std::find(m_stack.begin(), m_stack.end(), i);
    if (at == m_stack.end()) return false;
    m_stack.erase(at);
    return true;
}

void CInterfManagerImpl::ClearInterfaces() {
    while (!m_stack.empty()) {
        CInterface* top = m_stack.front();
        // Taken off before the delete, so the ForgetInterface call from the destructor finds
        // nothing left to remove. The front is read afresh each turn, which allows for a
        // destructor that takes other interfaces off as well.
        m_stack.pop_front();
        delete top;
    }
}

void CInterfManagerImpl::SetBackground(CKyPresentationManager::IPresentation* p) {
    // Setting the same background again would otherwise delete the object and keep its pointer.
    if (p == m_background) return;
    delete std::exchange(m_background, p);
}

bool CInterfManagerImpl::SetCapture(CInterface* i) {
    m_capture = i;
    return true;
}

void CInterfManagerImpl::ReleaseCapture() {
    m_capture = nullptr;
}

CInterface* CInterfManagerImpl::GetCapture() {
    return m_capture;
}

void CInterfManagerImpl::SetKeyHook(const refcount_ptr<CInterfKeyHook>& hook) {
    m_keyHook = hook;
}

void CInterfManagerImpl::EnableInput(bool on) {
    m_inputEnabled = on;
}

bool CInterfManagerImpl::IsInputEnabled() {
    return m_inputEnabled;
}

const CKyRect* CInterfManagerImpl::GetScreenArea() {
    return &m_screenArea;
}

void CInterfManagerImpl::UpdateScreenArea() {
    IKyDisplay2* display = m_presentationManager ? m_presentationManager->GetDisplay() : nullptr;
    // Without a display the previous area stays. PushInterface compares against this area, so
    // after a change of size new interfaces must cover the new one.
    if (!display) return;
    CKyPoint size;
    display->GetScreenSize(&size);
    m_screenArea = CKyRect(0, 0, size.x, size.y);
}

int CInterfManagerImpl::GetPalette() {
    return m_palette;
}

IInterfTooltip* CInterfManagerImpl::GetTooltip() {
    return m_tooltipFace;
}

IInterfCursor* CInterfManagerImpl::GetCursor() {
    return m_cursorFace;
}

void CInterfManagerImpl::ForgetInterface(CInterface* i) {
    m_stack.remove(i);
    // A capture left on a destroyed interface would be used by Locate at the next mouse event.
    if (m_capture == i) m_capture = nullptr;
}

template <class F>
void CInterfManagerImpl::ForEachAddOn(F&& f) {
    if (m_cursor) f(*m_cursor);
    if (m_tooltip) f(*m_tooltip);
}

void CInterfManagerImpl::ResetAddOns() {
    // The tooltip first, then the cursor.
    if (m_tooltip) m_tooltip->Reset();
    if (m_cursor) m_cursor->Reset();
}

CInterface* CInterfManagerImpl::Locate(const CKyPoint& raw, CKyPoint* screenPos, CKyPoint* pos) {
    const CKyRect& da = m_screenArea;
    CKyPoint p = raw;
    if (p.x < da.x1) p.x = da.x1;
    if (p.y < da.y1) p.y = da.y1;
    // The far sides are exclusive: on a display 800 wide, x = 800 becomes 799.
    if (p.x >= da.x2) p.x = da.x2 - 1;
    if (p.y >= da.y2) p.y = da.y2 - 1;
    *screenPos = p;
    *pos = p;
    CInterface* top = GetTopInterface();
    // Both positions are already filled in here, so the add-ons get usable values without a
    // receiver; pos is then the unscaled display position.
    if (!m_inputEnabled || !top) return nullptr;
    if (m_virtualScreen && !top->UsesDisplayCoordinates() && da.Width() > 0 && da.Height() > 0) {
        const CKyRect& ia = m_interfaceArea;
        // With an interface area from 100 to 740 on a display 1280 wide, x = 320 becomes 100 + 640
        // / 1280 * 320 = 260. Nothing is subtracted from p first because the screen area starts at
        // 0.
        pos->x = ia.x1 + static_cast<int32_t>(static_cast<double>(ia.Width()) / da.Width() * p.x);
        pos->y = ia.y1 + static_cast<int32_t>(static_cast<double>(ia.Height()) / da.Height() * p.y);
    }
    // The capture replaces the top as receiver, but the top still decides whether the position is
    // scaled, and an empty stack means no receiver even with a capture set.
    CInterface* receiver = m_capture ? m_capture : top;
    // A copy, so that MapPoint does not read its input from the place it writes to.
    const CKyPoint in = *pos;
    receiver->MapPoint(pos, in);
    return receiver;
}

void CInterfManagerImpl::OnMouseMoveEvent(unsigned short, const CKyPoint& point) {
    if (point == m_lastMove) return;
    CKyPoint screenPos, pos;
    if (CInterface* receiver = Locate(point, &screenPos, &pos)) receiver->OnMouseMove(pos);
    ForEachAddOn([&](IInterfAddOn& a) { a.OnMouseMove(screenPos, pos); });
    m_lastMove = point;
}

void CInterfManagerImpl::OnMouseButtonEvent(unsigned short message, unsigned short, const CKyPoint& point) {
    // After a push, releases are dropped for the receiver and the add-ons alike until a press
    // arrives. That press clears the flag and is delivered, so the next click arrives whole. Other
    // messages pass and leave the flag set.
    if (m_swallowRelease) {
        if (InterfIsRelease(message)) return;
        if (InterfIsPress(message)) m_swallowRelease = false;
    }
    CKyPoint screenPos, pos;
    if (CInterface* receiver = Locate(point, &screenPos, &pos)) receiver->OnMouseButton(message, pos);
    ForEachAddOn([&](IInterfAddOn& a) { a.OnMouseButton(screenPos, pos); });
}

void CInterfManagerImpl::OnKey(unsigned int, unsigned int key, unsigned int repeat) {
    // Disabled input silences the key hook too, not just the interfaces.
    if (!m_inputEnabled) return;
    // The hook sees key and repeat count cut to 16 bits; the top gets the full values.
    if (m_keyHook && (*m_keyHook)(static_cast<unsigned short>(key), static_cast<unsigned short>(repeat)))
        return;
    if (CInterface* top = GetTopInterface()) top->OnKeyboard(key, repeat);
}

void CInterfManagerImpl::OnActivateWindow(bool active) {
    // The second argument is true for a change of the window's activation, false for a push or
    // pop.
    if (CInterface* top = GetTopInterface()) top->OnActivate(active, true);
    ResetAddOns();
}

void CInterfManagerImpl::Present(IKyRenderer2* target) {
    CInterface* top = GetTopInterface();
    if (!top) return;
    // Drawn before the virtual screen begins, so the background is not mapped into the interface
    // area.
    if (top->WantsBackground() && m_background) m_background->Present(target);
    IKyDisplay2* display = m_presentationManager->GetDisplay();
    const bool virtualScreen = display && !top->UsesDisplayCoordinates();
    if (virtualScreen) {
        const CKyPoint offset(0, 0);
        display->BeginVirtualScreen(&m_interfaceArea, &offset);
    }
    // A dialog on top draws the interfaces beneath it within this call, so they share its virtual
    // screen.
    top->Draw(target);
    if (virtualScreen) display->EndVirtualScreen();
}

bool CreateInterfManager(const refcount_ptr<CUIManager>& uiManager,
                         const refcount_ptr<CKyPresentationManager>& presentationManager,
                         const CKyRect& interfaceArea, int palette) {
    refcount_ptr<CInterfManager>& slot = InterfManagerSlot();
    if (slot || palette == 0 || !uiManager || !presentationManager) return false;
    auto* made = new CInterfManagerImpl(uiManager, presentationManager, interfaceArea, palette);
    // The constructor cannot report that the level was taken, so the half-useful object is
    // discarded here and the slot stays empty.
    if (!made->IsRegistered()) {
        delete made;
        return false;
    }
    slot.reset(made);
    return true;
}

refcount_ptr<CInterfManager> GetInterfManager() {
    return InterfManagerSlot();
}

void ReleaseInterfManager() {
    InterfManagerSlot() = refcount_ptr<CInterfManager>();
}

CKyRect CenteredInterfaceArea(const CKyRect& display, int32_t width, int32_t height) {
    // An 800 x 600 area on a 1280 x 1024 display starts at (640 - 400, 512 - 300) = (240, 212) and
    // ends at (1040, 812). An area wider than the display gets a negative x1. The far sides are
    // built from the near ones, so an odd width is kept exactly.
    const int32_t x1 = ((display.x1 + display.x2) >> 1) - width / 2;
    const int32_t y1 = ((display.y1 + display.y2) >> 1) - height / 2;
    return CKyRect(x1, y1, x1 + width, y1 + height);
}
