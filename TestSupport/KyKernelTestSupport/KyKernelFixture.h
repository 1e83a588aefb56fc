#pragma once
// Test helpers for the UI kernel: a UI manager over a fresh controller and kernel, a driver that
// runs the kernel's loop through a script of steps, and input pushed as display-system events, the
// road that real input takes.
#include "KyKernel/CKyModule.h"
#include "KyKernel/CKyUIControllerSimple.h"
#include "KyKernel/CKyUIKernelSimple.h"
#include "KyKernel/CUIManager.h"
#include "PlatformWindow/KyMainWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace kytest {

// Input for the main window, pushed into the display system's event queue; a push that cannot be
// made fails the test.
enum class Button { Left, Right, Middle };
// `vk`: any virtual key a key gives (VK_MENU is the left Alt).
void PushKey(int vk, bool down, bool repeat = false);
void PushMotion(int x, int y);
void PushButton(Button button, bool down, int x, int y);
// Notches away from the user are positive.
void PushWheel(int notches);
enum class WindowEvent { FocusGained, FocusLost, Minimized, Restored, Exposed, Close };
void PushWindowEvent(WindowEvent event);
// Turns the pushed events into messages now (the loop does it when it looks for messages).
void TakeInEvents();

// The colour (0xRRGGBB) of a pixel of the main window's last presented picture.
uint32_t PixelAt(ky::MainWindow* window, int x, int y);
// Presents a picture of one colour (16-bit 5-6-5) filling the client area.
void PresentColour(ky::MainWindow* window, uint16_t rgb565);

// A UI manager over a new controller and kernel (title "Kernel test", the test module as instance).
// The swap setting, cursor clip and message queue start clean.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Places the window at 800 x 600.
    void Place();
    // Runs the loop; a watchdog ends it with -1 (and a failure) when it has not ended within the
    // bound of a wait for an event (kytest::kEventBound).
    int RunLoop();
    // Runs the loop through the steps, each from a message posted after everything the previous one
    // caused (input included) has been handled; after the last step the manager is asked to quit.
    // The first step runs once the window has taken the focus.
    int RunScript(std::vector<std::function<void()>> steps);

    CKyModule module{"KernelTest"};
    CKyUIControllerSimple* controller = nullptr;
    CKyUIKernelSimple* kernel = nullptr;
    refcount_ptr<CUIManager> manager;
};

} // namespace kytest
