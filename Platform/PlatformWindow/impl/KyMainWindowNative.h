#pragma once
// The display-system (SDL2) side of the main window: its window, renderer and texture, and the
// translation of its events into the window's messages. Only this service and its tests include it,
// so nothing above the platform layer reaches the native window.
#include "PlatformWindow/KyMainWindow.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <set>

namespace ky {

// What the render devices and their textures share with the window: its renderer (null once gone)
// and the addresses of the live textures' handles, which are destroyed and emptied before the
// renderer is.
struct RenderShared {
    MainWindow::Native* native = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::set<void**> textures;
};
// Empties every texture of the window's render devices and cuts them off the renderer.
void ReleaseRenderShared(MainWindow::Native& native);

struct MainWindow::Native {
    explicit Native(MainWindow& owner) : w(owner) {}

    // The display system's id of the window, which its events carry (0 once destroyed).
    uint32_t WindowId() const { return window ? SDL_GetWindowID(window) : 0; }

    void Translate(const SDL_Event& e);
    void OnWindowEvent(const SDL_Event& e);
    void OnKey(const SDL_Event& e);
    // The character a key-down types: the text event queued right behind it, else the control
    // character of Enter, Backspace, Tab or Escape; 0 for none.
    uint8_t TypedCharacter(int vk);
    void OnMouseMotion(const SDL_Event& e);
    void OnMouseButton(const SDL_Event& e);
    void OnMouseWheel(const SDL_Event& e);

    MainWindow& w;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // Made by the first render device.
    std::shared_ptr<RenderShared> renderShared;
};

} // namespace ky
