#pragma once
// The presentations of the demonstration's "frame" page. At level 1 the interface manager shows a
// full-screen root holding a 2D engine view of numbered 64 x 32 tiles on three layers, and an image
// that moves one step each time the 66-millisecond animation list ticks; at levels 6, 11, 16 and
// 4294967295 a label names its level, each partly over the one before, so the order shows.
#include "Display2/C2DEngine.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CInterface;
class CUIManager;
class CDemoFramePulse;
class CDemoFrameLabel;

class CDemoFrameScene {
public:
    // Needs the process-wide presentation manager and interface manager; pushes the root and adds the
    // labels. Null when either manager is missing, the root cannot be pushed or a level is taken.
    static std::unique_ptr<CDemoFrameScene> Create(const refcount_ptr<CUIManager>& ui);
    // Takes the labels off the presentation manager, the root off the stack and the image off the
    // animation list.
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
    std::vector<std::unique_ptr<CDemoFrameLabel>> m_labels;
};
