/*
 * Keeps one process-wide manager that owns the UI kernel and the controller, and hands out counted
 * handles for the handlers registered with them. Create must succeed first; an Add method then
 * registers with the controller, for a timer with the kernel too, and returns a handle whose
 * copies share one id and one count. When the last copy goes, RemoveHandler takes the registration
 * back. A registered handle also holds a reference to the manager, so kernel and controller
 * outlive Shutdown until the last such handle is released.
 */
#include "KyKernel/CUIManager.h"

#include "PlatformWindow/KyMainWindow.h"

#include <atomic>
#include <utility>

namespace {

// Empty at start; reset at program end (or by Shutdown).
refcount_ptr<CUIManager> g_manager;

// Only stored and handed back: setting it changes no running thread by itself. Atomic, so one
// thread may read it while another sets it.
std::atomic<int> g_threadPriority{0};

} // namespace

// ---- CUIHandler ----

CUIHandler::CUIHandler(uint32_t id, int kind, uint32_t value)
    : m_manager(CUIManager::GetRef()), m_kind(kind), m_value(value), m_shared(new Shared) {
    m_shared->id = id;
}

CUIHandler::CUIHandler(const CUIHandler& other) {
    Share(other);
}

// Assigning between two copies of one registration must not end it. With two copies, keep raises
// the count to 3, Release lowers it to 2, Share makes it 3 again and the end of keep leaves 2, so
// it never reaches the removing case.
CUIHandler& CUIHandler::operator=(const CUIHandler& other) {
    if (this == &other) return *this;
    // Held while this copy is released: the other may belong to what the release frees.
    const CUIHandler keep(other);
    Release();
    Share(keep);
    return *this;
}

CUIHandler::~CUIHandler() {
    Release();
}

// This copy must be empty on entry, since its old m_shared is overwritten without being counted
// down. An empty source leaves it empty.
void CUIHandler::Share(const CUIHandler& other) {
    if (!other.m_shared) return;
    m_manager = other.m_manager;
    m_kind = other.m_kind;
    m_value = other.m_value;
    m_shared = other.m_shared;
    ++m_shared->copies;
}

void CUIHandler::Release() {
    if (!m_shared) return;
    // Tested before counting down, because RemoveHandler still needs the kind, value and id; it
    // detaches this copy itself.
    if (m_shared->copies == 1) {
        CUIManager::RemoveHandler(*this);
        return;
    }
    // This copy is emptied, so a later release or destruction of it counts nothing twice.
    Detach();
}

void CUIHandler::Detach() {
    Shared* shared = m_shared;
    m_shared = nullptr;
    m_kind = kNone;
    m_value = 0;
    if (shared && --shared->copies == 0) delete shared;
    // Comes last, as it may free the manager and with it the kernel and the controller.
    m_manager.reset();
}

uint32_t CUIHandler::GetId() const {
    return m_shared ? m_shared->id : 0;
}

int32_t CUIHandler::GetCopyCount() const {
    return m_shared ? m_shared->copies : 0;
}

// ---- CUIManager ----

struct CUIManager::Impl {
    // Kept apart from the kernel's own pointer, which the kernel clears on WM_DESTROY, so handles
    // released after the window is gone still reach the registries.
    IKyUIController* controller = nullptr;
    IKyUIKernel* kernel = nullptr;
};

CUIManager::CUIManager(IKyUIController* controller, IKyUIKernel* kernel) : m_impl(std::make_unique<Impl>()) {
    m_impl->controller = controller;
    m_impl->kernel = kernel;
}

CUIManager::~CUIManager() {
    // The kernel lets go of the controller before either is deleted, so it cannot call into a
    // controller that is going away.
    m_impl->kernel->SetController(nullptr);
    delete m_impl->kernel;
    delete m_impl->controller;
}

bool CUIManager::Create(IKyUIController* controller, IKyUIKernel* kernel) {
    // Ownership passes only on success: after false the caller still owns both objects.
    if (g_manager || !controller || !kernel) return false;
    g_manager.reset(new CUIManager(controller, kernel));
    kernel->SetController(controller);
    return true;
}

refcount_ptr<CUIManager> CUIManager::GetRef() {
    return g_manager;
}

// Drops only the process-wide reference. While registered handles remain, the window lives on, but
// the Add methods now return empty handles.
void CUIManager::Shutdown() {
    g_manager.reset();
}

int CUIManager::GetThreadPriority() {
    return g_threadPriority.load();
}

void CUIManager::SetThreadPriority(int priority) {
    g_threadPriority.store(priority);
}

bool CUIManager::PlaceWindow(const CKyPoint* size) {
    return m_impl->kernel->PlaceWindow(size);
}

int CUIManager::Run() {
    const int code = m_impl->kernel->Run();
    // The kernel hides the cursor when the window takes the focus and over its client area; this
    // show follows the loop.
    ky::ShowCursor(true);
    return code;
}

// Only posts a close request and returns; a close handler can still refuse it.
void CUIManager::Quit() {
    m_impl->kernel->Quit();
}

int CUIManager::MessageBox(const char* text, uint32_t type) {
    return m_impl->kernel->MessageBox(text, type);
}

int CUIManager::MessageBoxRes(uint32_t stringId, uint32_t type) {
    return m_impl->kernel->MessageBoxRes(stringId, type);
}

uint32_t CUIManager::RegisterMessage(const char* name) {
    return m_impl->kernel->RegisterMessage(name);
}

ky::MainWindow* CUIManager::GetWindow() const {
    return m_impl->kernel->GetWindow();
}

bool CUIManager::IsActive() const {
    return m_impl->kernel->IsActive();
}

// Like both cursor positions, taken once per turn of the loop, before it waits for a message.
// After a long wait a handler sees the value from before the wait.
uint32_t CUIManager::GetLoopTime() const {
    return m_impl->kernel->GetLoopTime();
}

CKyPoint CUIManager::GetCursorPos() const {
    return m_impl->kernel->GetCursorPos();
}

CKyPoint CUIManager::GetCursorScreenPos() const {
    return m_impl->kernel->GetCursorScreenPos();
}

bool CUIManager::IsKeyDown(int virtualKey) const {
    return m_impl->kernel->IsKeyDown(virtualKey);
}

bool CUIManager::PostMessage(uint32_t message, ky::WParam first, ky::LParam second) {
    return m_impl->kernel->PostMessage(message, first, second);
}

void CUIManager::Flash(bool on) {
    m_impl->kernel->Flash(on);
}

IKyUIKernel* CUIManager::GetKernel() const {
    return m_impl->kernel;
}

IKyUIController* CUIManager::GetController() const {
    return m_impl->controller;
}

// A registration holds the process-wide reference; a manager that is no longer that one (after
// Shutdown) registers nothing, since nothing could remove the handler again.
bool CUIManager::IsCurrent() const {
    return g_manager.get() == this;
}

CUIHandler CUIManager::AddTimer(const KyTimerHandler& handler, uint32_t periodMs) {
    if (!IsCurrent()) return CUIHandler();
    if (!handler) return CUIHandler();
    // The kernel's timer id is also the key in the controller and the id in the handle; 0 means
    // that no timer was started.
    const uint32_t id = m_impl->kernel->SetTimer(periodMs);
    if (id == 0) return CUIHandler();
    if (m_impl->controller->AddTimer(id, handler) == 0) {
        m_impl->kernel->KillTimer(id);
        return CUIHandler();
    }
    return CUIHandler(id, CUIHandler::kTimer, 0);
}

CUIHandler CUIManager::AddTimer(const refcount_ptr<CBFunctorDispatch0>& handler, uint32_t periodMs) {
    // Checked here because the wrapper made below is itself never null and would pass the other
    // overload's check.
    if (!handler) return CUIHandler();
    return AddTimer(MakeFunctorFn<KyTimerFunctor>([handler] {
                        (*handler)();
                        return true;
                    }),
                    periodMs);
}

// The kind given to the handle selects the remove call in RemoveHandler, so the two must match. A
// caller that drops the returned handle unregisters the handler at once.
CUIHandler CUIManager::AddIdleHandler(const KyIdleHandler& handler) {
    if (!IsCurrent()) return CUIHandler();
    return CUIHandler(m_impl->controller->AddIdle(handler), CUIHandler::kIdle, 0);
}

CUIHandler CUIManager::AddActivateHandler(const KyActivateHandler& handler) {
    if (!IsCurrent()) return CUIHandler();
    return CUIHandler(m_impl->controller->AddActivate(handler), CUIHandler::kActivate, 0);
}

CUIHandler CUIManager::AddKeyHandler(const KyKeyHandler& handler) {
    if (!IsCurrent()) return CUIHandler();
    return CUIHandler(m_impl->controller->AddKey(handler), CUIHandler::kKey, 0);
}

CUIHandler CUIManager::AddMouseButtonHandler(const KyMouseButtonHandler& handler) {
    if (!IsCurrent()) return CUIHandler();
    return CUIHandler(m_impl->controller->AddMouseButton(handler), CUIHandler::kMouseButton, 0);
}

CUIHandler CUIManager::AddMouseMoveHandler(const KyMouseMoveHandler& handler) {
    if (!IsCurrent()) return CUIHandler();
    return CUIHandler(m_impl->controller->AddMouseMove(handler), CUIHandler::kMouseMove, 0);
}

CUIHandler CUIManager::AddCloseHandler(const KyCloseHandler& handler) {
    if (!IsCurrent()) return CUIHandler();
    return CUIHandler(m_impl->controller->AddClose(handler), CUIHandler::kClose, 0);
}

CUIHandler CUIManager::AddMessageHandler(const KyMessageHandler& handler, uint32_t message) {
    if (!IsCurrent()) return CUIHandler();
    // The message number goes into the handle because the controller needs it along with the id to
    // remove the handler.
    return CUIHandler(m_impl->controller->AddMessage(message, handler), CUIHandler::kMessage, message);
}

// Ends the registration for all copies, not just this one. With three copies, the count falls to 2
// and the others report id 0; when the last of them is released it comes here again, finds removed
// set and only detaches.
void CUIManager::RemoveHandler(CUIHandler& handler) {
    CUIHandler::Shared* shared = handler.m_shared;
    if (!shared) return;
    // Held until the end: the removal may release the last other reference to the manager.
    const refcount_ptr<CUIManager> manager = handler.m_manager;
    if (!shared->removed && manager) {
        // Set before the controller is called: destroying the handler may release further copies
        // of this handle, and none of them may remove it twice.
        shared->removed = true;
        const uint32_t id = std::exchange(shared->id, 0);
        IKyUIController* controller = manager->m_impl->controller;
        switch (handler.m_kind) {
        case CUIHandler::kTimer:
            controller->RemoveTimer(id);
            manager->m_impl->kernel->KillTimer(id);
            break;
        case CUIHandler::kIdle:
            controller->RemoveIdle(id);
            break;
        case CUIHandler::kPaint:
            controller->RemovePaint(id);
            break;
        case CUIHandler::kActivate:
            controller->RemoveActivate(id);
            break;
        case CUIHandler::kKey:
            controller->RemoveKey(id);
            break;
        case CUIHandler::kMouseButton:
            controller->RemoveMouseButton(id);
            break;
        case CUIHandler::kMouseMove:
            controller->RemoveMouseMove(id);
            break;
        case CUIHandler::kClose:
            controller->RemoveClose(id);
            break;
        case CUIHandler::kMessage:
            controller->RemoveMessage(handler.m_value, id);
            break;
        default:
            break;
        }
    }
    // Until here this copy keeps shared alive through the removal.
    handler.Detach();
}

// Takes the two in the opposite order to Create.
bool CreateUIManager(IKyUIKernel* kernel, IKyUIController* controller) {
    return CUIManager::Create(controller, kernel);
}
