#pragma once
// The UI controller: for each kind of main-window event a registry of the handlers that want it, and
// the dispatches through which the UI kernel hands the events to them. UI thread only.
#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"
#include "PlatformWindow/KyMsg.h"

#include <cstdint>

namespace ky {
class MainWindow;
}

// What a paint handler draws on: the main window being painted.
using KyPaintDC = ky::MainWindow*;

// Handler types, one per kind of event.
using KyIdleFunctor = CBFunctorDispatch0wRet<bool>;   // wants to run again at once
using KyPaintFunctor = CBFunctorDispatch1<KyPaintDC>; // paint device context
using KyActivateFunctor = CBFunctorDispatch1<bool>;   // the program became active
using KyKeyFunctor = CBFunctorDispatch3<unsigned int, unsigned int, unsigned int>; // message, key, repeat
using KyMouseButtonFunctor = CBFunctorDispatch3<unsigned short, unsigned short, const CKyPoint&>;
using KyMouseMoveFunctor = CBFunctorDispatch2<unsigned short, const CKyPoint&>; // state, client point
using KyCloseFunctor = CBFunctorDispatch0wRet<bool>;                            // agrees to the close
using KyTimerFunctor = CBFunctorDispatch0wRet<bool>;                            // passed back by OnTimer
// A window message's two parameters, pointer-sized so that an address travels whole.
using KyMessageFunctor = CBFunctorDispatch2<ky::WParam, ky::LParam>;

using KyIdleHandler = refcount_ptr<KyIdleFunctor>;
using KyPaintHandler = refcount_ptr<KyPaintFunctor>;
using KyActivateHandler = refcount_ptr<KyActivateFunctor>;
using KyKeyHandler = refcount_ptr<KyKeyFunctor>;
using KyMouseButtonHandler = refcount_ptr<KyMouseButtonFunctor>;
using KyMouseMoveHandler = refcount_ptr<KyMouseMoveFunctor>;
using KyCloseHandler = refcount_ptr<KyCloseFunctor>;
using KyTimerHandler = refcount_ptr<KyTimerFunctor>;
using KyMessageHandler = refcount_ptr<KyMessageFunctor>;

class IKyUIController {
public:
    virtual ~IKyUIController() = default;

    // Each add answers the handler id by which the handler is removed again.
    virtual uint32_t AddIdle(const KyIdleHandler& handler) = 0;
    virtual void RemoveIdle(uint32_t id) = 0;
    virtual uint32_t AddPaint(const KyPaintHandler& handler) = 0;
    virtual void RemovePaint(uint32_t id) = 0;
    virtual uint32_t AddActivate(const KyActivateHandler& handler) = 0;
    virtual void RemoveActivate(uint32_t id) = 0;
    virtual uint32_t AddKey(const KyKeyHandler& handler) = 0;
    virtual void RemoveKey(uint32_t id) = 0;
    virtual uint32_t AddMouseButton(const KyMouseButtonHandler& handler) = 0;
    virtual void RemoveMouseButton(uint32_t id) = 0;
    virtual uint32_t AddMouseMove(const KyMouseMoveHandler& handler) = 0;
    virtual void RemoveMouseMove(uint32_t id) = 0;
    virtual uint32_t AddClose(const KyCloseHandler& handler) = 0;
    virtual void RemoveClose(uint32_t id) = 0;
    // Answers the timer id, or 0 when the handler is empty or the timer has a handler already.
    virtual uint32_t AddTimer(uint32_t timerId, const KyTimerHandler& handler) = 0;
    virtual void RemoveTimer(uint32_t timerId) = 0;
    virtual uint32_t AddMessage(uint32_t message, const KyMessageHandler& handler) = 0;
    virtual void RemoveMessage(uint32_t message, uint32_t id) = 0;

    // True when some idle handler wants to run again.
    virtual bool OnIdle() = 0;
    virtual bool OnTimer(uint32_t timerId) = 0;
    // The dispatches below answer whether some handler ran.
    virtual bool OnPaint(KyPaintDC dc) = 0;
    // True when the close may go ahead.
    virtual bool OnClose() = 0;
    virtual bool OnActivate(bool active) = 0;
    virtual bool OnKey(uint32_t message, uintptr_t key, uintptr_t third, uintptr_t fourth) = 0;
    virtual bool OnMouseButton(uint32_t message, uintptr_t state, const CKyPoint& point) = 0;
    virtual bool OnMouseMove(uintptr_t state, const CKyPoint& point) = 0;
    // Writes 0 to the result; true when no handler is registered for the message.
    virtual bool OnMessage(ky::LResult* result, uint32_t message, ky::WParam first, ky::LParam second) = 0;
};
