#pragma once
// The display-system (SDL2) side of the main window: its window, renderer and texture, and the
// translation of its events into the window's messages. Only this service and its tests include it,
// so nothing above the platform layer reaches the native window.
#include "PlatformWindow/KyMainWindow.h"

#include <SDL2/SDL.h>

#include <cstdint>

namespace ky {

struct MainWindow::Native {
    explicit Native(MainWindow& owner) : w(owner) {}

    // The display system's id of the window, which its events carry (0 once destroyed).
    uint32_t WindowId() const { return window ? SDL_GetWindowID(window) : 0; }

    void Translate(const SDL_Event& e);
    void OnWindowEvent(const SDL_Event& e);
    void OnKey(const SDL_Event& e);
    void OnMouseMotion(const SDL_Event& e);
    void OnMouseButton(const SDL_Event& e);
    void OnMouseWheel(const SDL_Event& e);

    MainWindow& w;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

} // namespace ky
