#pragma once
// The UI controller of both programs. Handler ids come from one counter for all kinds, so they are
// unique and grow in order of registration; every registry runs in that order. A handler may remove
// itself or any other handler, or add new ones, while a dispatch runs: each running dispatch keeps
// its own cursor, which moves on before a handler is called and which a removal moves off the
// removed entry; an entry added behind the cursor is visited by the same dispatch.
#include "KyKernel/IKyUIController.h"

#include <memory>

class CKyUIControllerSimple : public IKyUIController {
public:
    CKyUIControllerSimple();
    // Removes every remaining registration through its remove operation: timers, idle, paint,
    // activate, key, mouse-button, mouse-move, close, then message handlers.
    ~CKyUIControllerSimple() override;
    CKyUIControllerSimple(const CKyUIControllerSimple&) = delete;
    CKyUIControllerSimple& operator=(const CKyUIControllerSimple&) = delete;

    uint32_t AddIdle(const KyIdleHandler& handler) override;
    void RemoveIdle(uint32_t id) override;
    uint32_t AddPaint(const KyPaintHandler& handler) override;
    void RemovePaint(uint32_t id) override;
    uint32_t AddActivate(const KyActivateHandler& handler) override;
    void RemoveActivate(uint32_t id) override;
    uint32_t AddKey(const KyKeyHandler& handler) override;
    void RemoveKey(uint32_t id) override;
    uint32_t AddMouseButton(const KyMouseButtonHandler& handler) override;
    void RemoveMouseButton(uint32_t id) override;
    uint32_t AddMouseMove(const KyMouseMoveHandler& handler) override;
    void RemoveMouseMove(uint32_t id) override;
    uint32_t AddClose(const KyCloseHandler& handler) override;
    void RemoveClose(uint32_t id) override;
    uint32_t AddTimer(uint32_t timerId, const KyTimerHandler& handler) override;
    void RemoveTimer(uint32_t timerId) override;
    uint32_t AddMessage(uint32_t message, const KyMessageHandler& handler) override;
    void RemoveMessage(uint32_t message, uint32_t id) override;

    bool OnIdle() override;
    bool OnTimer(uint32_t timerId) override;
    bool OnPaint(KyPaintDC dc) override;
    bool OnClose() override;
    bool OnActivate(bool active) override;
    // Handlers get the low 16 bits of the message, the key and the fourth value (the repeat count).
    bool OnKey(uint32_t message, uintptr_t key, uintptr_t third, uintptr_t fourth) override;
    bool OnMouseButton(uint32_t message, uintptr_t state, const CKyPoint& point) override;
    bool OnMouseMove(uintptr_t state, const CKyPoint& point) override;
    // Calls the handlers of the low 16 bits of the message number.
    bool OnMessage(ky::LResult* result, uint32_t message, ky::WParam first, ky::LParam second) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The UI controller the programs' entry points create.
IKyUIController* CreateUIController();
