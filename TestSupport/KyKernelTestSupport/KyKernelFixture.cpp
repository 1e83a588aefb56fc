/*
 * Drives a UI manager through its real message loop and feeds it injected input. The push
 * functions queue display events, which become window messages when they are pumped. The fixture
 * builds the manager and resets the mouse swap, cursor clip and message queue, which outlive a
 * single test. RunScript chains its steps through a message that reposts itself, and relies on
 * RunLoop, whose watchdog thread bounds the wait.
 */
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"

#include "PlatformWindow/KyInputInjection.h"
#include "PlatformWindow/KyInputState.h"
#include "PlatformWindow/KyWindow.h"
#include "TestSupport/KyTestWait.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kytest {

void PushKey(int vk, bool down, bool repeat) {
    EXPECT_TRUE(ky::InjectKey(vk, down, repeat)) << "no key pushed for virtual key " << vk;
}

void PushMotion(int x, int y) {
    EXPECT_TRUE(ky::InjectMouseMotion(x, y));
}

void PushButton(Button button, bool down, int x, int y) {
    const ky::InjectedButton b = button == Button::Left    ? ky::InjectedButton::Left
                                 : button == Button::Right ? ky::InjectedButton::Right
                                                           : ky::InjectedButton::Middle;
    EXPECT_TRUE(ky::InjectMouseButton(b, down, x, y));
}

void PushWheel(int notches) {
    EXPECT_TRUE(ky::InjectWheel(notches));
}

void PushWindowEvent(WindowEvent event) {
    ky::InjectedWindowEvent e = ky::InjectedWindowEvent::Close;
    switch (event) {
    case WindowEvent::FocusGained:
        e = ky::InjectedWindowEvent::FocusGained;
        break;
    case WindowEvent::FocusLost:
        e = ky::InjectedWindowEvent::FocusLost;
        break;
    case WindowEvent::Minimized:
        e = ky::InjectedWindowEvent::Minimized;
        break;
    case WindowEvent::Restored:
        e = ky::InjectedWindowEvent::Restored;
        break;
    case WindowEvent::Exposed:
        e = ky::InjectedWindowEvent::Exposed;
        break;
    case WindowEvent::Close:
        e = ky::InjectedWindowEvent::Close;
        break;
    }
    EXPECT_TRUE(ky::InjectWindowEvent(e));
}

void TakeInEvents() {
    ky::MainWindow::PumpIfOwner();
}

uint32_t PixelAt(ky::MainWindow* window, int x, int y) {
    uint32_t rgb = 0;
    // The checks run left to right, so the pixel is read only for the current main window. The
    // failure value has its top byte set, which no 0xRRGGBB colour has.
    if (!window || window != ky::MainWindow::Current() || !ky::ReadPresentedPixel(x, y, &rgb)) {
        ADD_FAILURE() << "no picture at " << x << ", " << y;
        return 0xFFFFFFFF;
    }
    return rgb;
}

void PresentColour(ky::MainWindow* window, uint16_t rgb565) {
    ASSERT_NE(window, nullptr);
    const ky::Rect client = window->GetClientRect();
    // The client rectangle's right and bottom serve as width and height, so it is taken to start
    // at 0, 0. At 800 x 600 this makes 480000 pixels with a pitch of 1600 bytes.
    std::vector<uint16_t> pixels(static_cast<size_t>(client.right) * client.bottom, rgb565);
    ASSERT_TRUE(window->PresentRgb565(pixels.data(), client.right, client.bottom, client.right * 2));
}

void KernelTest::SetUp() {
    ky::SetSwapMouseButtons(false);
    ky::ClipCursor(nullptr);
    module.SetString(8, "Texte numero huit");
    controller = new CKyUIControllerSimple;
    kernel = new CKyUIKernelSimple("Kernel test", &module, 103, KY_IDC_ARROW);
    ASSERT_NE(kernel->GetWindow(), nullptr);
    ASSERT_TRUE(CUIManager::Create(controller, kernel));
    manager = CUIManager::GetRef();
    // Creating the window and manager can leave messages behind; they are discarded so that a test
    // sees just its own.
    ky::Msg m;
    while (ky::PeekMessage(&m, true)) {
    }
}

void KernelTest::TearDown() {
    // The fixture gives up its reference first, so that it does not hold the manager across the
    // shutdown.
    manager.reset();
    CUIManager::Shutdown();
    ky::SetSwapMouseButtons(false);
    ky::ClipCursor(nullptr);
    ky::Msg m;
    while (ky::PeekMessage(&m, true)) {
    }
}

void KernelTest::Place() {
    const CKyPoint size(800, 600);
    ASSERT_TRUE(manager->PlaceWindow(&size));
}

// The watchdog thread merely posts a message; the failure and the quit happen in the handler. It
// can therefore end only a loop that still takes messages.
int KernelTest::RunLoop() {
    const uint32_t watchdogMessage = manager->RegisterMessage("KYTEST_WATCHDOG");
    CUIHandler onWatchdog =
        manager->AddMessageHandler(MakeFunctorFn<KyMessageFunctor>([](ky::WParam, ky::LParam) {
                                       ADD_FAILURE() << "the loop did not end in time";
                                       ky::PostQuitMessage(-1);
                                   }),
                                   watchdogMessage);
    ky::MainWindow* window = kernel->GetWindow();
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // The predicate makes an early finish count even if it was signalled before this wait
        // began; false means that the time ran out with the loop still going.
        if (!cv.wait_for(lock, kEventBound, [&] { return done; }))
            ky::PostMessage(window, watchdogMessage, 0, 0);
    });
    const int code = manager->Run();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    cv.notify_all();
    // The thread uses this function's locals by reference, so it must finish before they go out of
    // scope.
    watchdog.join();
    return code;
}

// With two steps, the first two messages handled once the window is active run steps 0 and 1, the
// third finds next at 2 and quits, and next becomes 3 so that a later message does nothing.
int KernelTest::RunScript(std::vector<std::function<void()>> steps) {
    const uint32_t stepMessage = manager->RegisterMessage("KYTEST_STEP");
    size_t next = 0;
    CUIHandler onStep =
        manager->AddMessageHandler(MakeFunctorFn<KyMessageFunctor>([&](ky::WParam, ky::LParam) {
                                       // Until the window is active the message just goes round
                                       // again, and the watchdog limits how long that lasts.
                                       if (next == 0 && !manager->IsActive()) {
                                           manager->PostMessage(stepMessage, 0, 0);
                                           return;
                                       }
                                       if (next == steps.size()) {
                                           ++next;
                                           manager->Quit();
                                           return;
                                       }
                                       if (next > steps.size()) return;
                                       steps[next++]();
                                       // What the step pushed queues before the next step.
                                       TakeInEvents();
                                       // Posted after the pump, so that it queues behind the
                                       // messages that the step's input gave rise to.
                                       manager->PostMessage(stepMessage, 0, 0);
                                   }),
                                   stepMessage);
    manager->PostMessage(stepMessage, 0, 0);
    return RunLoop();
}

} // namespace kytest
