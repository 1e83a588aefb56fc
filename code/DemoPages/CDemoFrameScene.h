#pragma once
// What the interface manager shows on the demonstration's "frame" page: a full-screen root holding a
// 2D engine view of numbered 64 x 32 tiles on three layers, and an image that moves one step each
// time the 66-millisecond animation list ticks.
#include "Display2/C2DEngine.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>

class CInterface;
class CUIManager;
class CDemoFramePulse;

class CDemoFrameScene {
public:
    // Needs the process-wide presentation manager and interface manager; pushes the root. Null when
    // either is missing or the root cannot be pushed.
    static std::unique_ptr<CDemoFrameScene> Create(const refcount_ptr<CUIManager>& ui);
    // Takes the root off the stack and the image off the animation list.
    ~CDemoFrameScene();
    CDemoFrameScene(const CDemoFrameScene&) = delete;
    CDemoFrameScene& operator=(const CDemoFrameScene&) = delete;

    // The tile count of each layer, and how often the image has moved.
    static constexpr int32_t kColumns = 13;
    static constexpr int32_t kRows = 19;
    int32_t GetTicks() const;
    C2DEngine& GetEngine() { return m_engine; }

private:
    explicit CDemoFrameScene(const refcount_ptr<CUIManager>& ui);

    C2DEngine m_engine;
    CInterface* m_root = nullptr;
    CDemoFramePulse* m_pulse = nullptr; // owned by the engine's map
};
