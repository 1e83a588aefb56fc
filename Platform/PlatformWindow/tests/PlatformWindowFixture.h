#pragma once
// Shared test helpers: a headless main window and display-system events pushed through the same
// road real input takes. The window's display-system side (and with it SDL's types) comes from the
// service's impl/ header, which only this service's tests see.
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyMsg.h"
#include "PlatformWindow/impl/KyMainWindowNative.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kytest {

// Messages taken from the calling thread's queue until it is empty (WM_PAINT included).
std::vector<ky::Msg> DrainMessages();
// The messages among `msgs` whose number is one of `numbers`.
std::vector<ky::Msg> Only(const std::vector<ky::Msg>& msgs, std::initializer_list<uint32_t> numbers);

// Pushes display-system events for window `id`; those the public injection can make for the main
// window (KyInputInjection.h) go through it.
void PushKey(uint32_t id, SDL_Scancode sc, SDL_Keycode sym, bool down, bool repeat = false,
             Uint16 mod = KMOD_NUM);
void PushMotion(uint32_t id, int x, int y);
void PushButton(uint32_t id, Uint8 button, bool down, int x, int y, Uint8 clicks = 1);
void PushWheel(uint32_t id, int y, bool flipped = false);
void PushWindowEvent(uint32_t id, SDL_WindowEventID event, int data1 = 0, int data2 = 0);

// A headless main window for each test; the swap setting, cursor clip and key state start clean.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    uint32_t Id() const { return window->GetNative().WindowId(); }

    std::unique_ptr<ky::MainWindow> window;
};

} // namespace kytest
