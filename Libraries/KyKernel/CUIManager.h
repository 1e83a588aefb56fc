#pragma once
// The process-wide entry to the UI kernel and the UI controller: it owns both, forwards the kernel's
// services and registers event handlers with the controller. Every registration comes back as a
// CUIHandler whose last copy removes the handler again, so that a screen or service holds its
// registrations as members and loses them with itself. UI thread only; other threads post messages
// to the main window instead (through the kernel or the window handle).
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"
#include "KyKernel/IKyUIController.h"
#include "KyKernel/IKyUIKernel.h"

#include <cstdint>
#include <memory>

class CUIManager;

// One registration with the UI manager; copies share it. Kinds: 1 timer, 2 idle, 3 paint,
// 4 activate, 5 key, 6 mouse button, 7 mouse move, 8 close, 9 registered message; 0 when empty.
class CUIHandler {
public:
    enum Kind : int {
        kNone = 0,
        kTimer = 1,
        kIdle = 2,
        kPaint = 3,
        kActivate = 4,
        kKey = 5,
        kMouseButton = 6,
        kMouseMove = 7,
        kClose = 8,
        kMessage = 9,
    };

    // An empty registration.
    CUIHandler() = default;
    // A new registration of the id the controller gave (for kind 1 the timer id); `value` is the
    // message number for kind 9.
    CUIHandler(uint32_t id, int kind, uint32_t value);
    CUIHandler(const CUIHandler& other);
    CUIHandler& operator=(const CUIHandler& other);
    ~CUIHandler();

    // Drops this copy: the last copy of a registration removes the handler. Empty afterwards.
    void Release();

    bool IsEmpty() const { return m_shared == nullptr; }
    int GetKind() const { return m_kind; }
    uint32_t GetValue() const { return m_value; }
    // The controller's id (the timer id for kind 1); 0 when empty or already removed.
    uint32_t GetId() const;
    // How many copies share the registration (0 when empty).
    int32_t GetCopyCount() const;

private:
    friend class CUIManager;
    // Shared by every copy: the id, the number of copies, and whether the handler is gone already
    // (removed at once through CUIManager::RemoveHandler while other copies lived on).
    struct Shared {
        uint32_t id = 0;
        int32_t copies = 1;
        bool removed = false;
    };
    void Share(const CUIHandler& other);
    void Detach();

    refcount_ptr<CUIManager> m_manager;
    int m_kind = kNone;
    uint32_t m_value = 0;
    Shared* m_shared = nullptr;
};

class CUIManager {
public:
    virtual ~CUIManager();
    CUIManager(const CUIManager&) = delete;
    CUIManager& operator=(const CUIManager&) = delete;

    // Makes the process-wide manager over both objects and takes them over; hands the controller to
    // the kernel. False, taking nothing, when a manager exists already (or an argument is null).
    static bool Create(IKyUIController* controller, IKyUIKernel* kernel);
    // A counted reference to the manager; empty before Create.
    static refcount_ptr<CUIManager> GetRef();
    // Empties the process-wide reference: the manager goes with the last reference. The entry point
    // calls it before it returns, so that the window goes while the platform layer still stands; the
    // reference is emptied at static destruction in any case.
    static void Shutdown();

    // The worker threads' priority: 0 above normal, 1 normal, 2 below normal. 0 unless changed.
    static int GetThreadPriority();
    static void SetThreadPriority(int priority);

    // Forwarded to the kernel.
    bool PlaceWindow(const CKyPoint* size);
    // Shows the system cursor once more after the loop ends.
    int Run();
    void Quit();
    int MessageBox(const char* text, uint32_t type);
    int MessageBoxRes(uint32_t stringId, uint32_t type);
    uint32_t RegisterMessage(const char* name);
    ky::MainWindow* GetWindow() const;
    bool IsActive() const;
    uint32_t GetLoopTime() const;
    CKyPoint GetCursorPos() const;
    CKyPoint GetCursorScreenPos() const;
    bool IsKeyDown(int virtualKey) const;
    bool PostMessage(uint32_t message, ky::WParam first, ky::LParam second);
    void Flash(bool on);
    void FlashWindow(bool on) { Flash(on); }

    // Registrations. AddTimer starts a kernel timer and answers an empty registration when it cannot
    // be started (or the handler is empty); a handler without a result is called as one answering true.
    CUIHandler AddTimer(const KyTimerHandler& handler, uint32_t periodMs);
    CUIHandler AddTimer(const refcount_ptr<CBFunctorDispatch0>& handler, uint32_t periodMs);
    CUIHandler AddIdleHandler(const KyIdleHandler& handler);
    CUIHandler AddActivateHandler(const KyActivateHandler& handler);
    CUIHandler AddKeyHandler(const KyKeyHandler& handler);
    CUIHandler AddMouseButtonHandler(const KyMouseButtonHandler& handler);
    CUIHandler AddMouseMoveHandler(const KyMouseMoveHandler& handler);
    CUIHandler AddCloseHandler(const KyCloseHandler& handler);
    CUIHandler AddMessageHandler(const KyMessageHandler& handler, uint32_t message);

    // Removes the handler of a registration at once and empties that registration. Other copies of
    // it stay valid but remove nothing more. Nothing for an empty registration.
    static void RemoveHandler(CUIHandler& handler);

    IKyUIKernel* GetKernel() const;
    IKyUIController* GetController() const;

private:
    CUIManager(IKyUIController* controller, IKyUIKernel* kernel);
    bool IsCurrent() const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The programs' form of CUIManager::Create.
bool CreateUIManager(IKyUIKernel* kernel, IKyUIController* controller);
