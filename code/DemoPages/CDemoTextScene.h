#pragma once
// The demonstration's "text" page under the interface manager: the seven interface fonts; colours,
// outline, alignment and tabs; a text box and a scrolling text; a self-drawn button in its four
// states; a dialog background; an element with a tooltip; the software cursor; and the frame-rate
// overlay.
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>
#include <string>

class CInterface;
class CKyFps;
class CUIManager;

class CDemoTextScene {
public:
    // Loads the fonts "<interfFolder>/<name>.mft", sets the text defaults and the tooltip's format,
    // and pushes the page's root. Null, with the reason in `error`, when a font does not load or the
    // process's managers are missing.
    static std::unique_ptr<CDemoTextScene> Create(const std::string& interfFolder, std::string& error);
    // Takes the root off the stack and the overlay off the frame.
    ~CDemoTextScene();
    CDemoTextScene(const CDemoTextScene&) = delete;
    CDemoTextScene& operator=(const CDemoTextScene&) = delete;

    // Where the mouse rests to show the tooltip.
    static constexpr int32_t kTooltipX = 520;
    static constexpr int32_t kTooltipY = 470;

private:
    CDemoTextScene() = default;

    CInterface* m_root = nullptr;
    std::unique_ptr<CKyFps> m_fps;
    // The four button faces read their state here.
    int32_t m_buttonStates[4] = {0, 1, 2, 3};
};
