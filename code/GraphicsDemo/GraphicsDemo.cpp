// GraphicsDemo <game folder> [page...]: draws each page (by default every page) headless into
// <game folder>/ScreenShots/Demo-<page>.bmp and prints the path. With a display (DISPLAY set and
// KY_HEADLESS unset) it then shows the last page in a window until Escape or the window is closed.
#include "DemoPages/CDemoPages.h"
#include "Display2/CColorConversion.h"
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "KyFile/CLogFile.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "PlatformWindow/KyWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool ShowOnDisplay() {
    const char* display = std::getenv("DISPLAY");
    const char* headless = std::getenv("KY_HEADLESS");
    return display && *display && !(headless && *headless && std::string(headless) != "0");
}

// Shows the page in the window, drawn again whenever the window asks to be painted, until Escape
// or the window is closed.
void RunShowLoop(ky::MainWindow& window, IKyRasterizer& display, const std::string& page) {
    window.SetProcedure(
        [&](ky::Window* w, uint32_t message, ky::WParam wParam, ky::LParam lParam) -> ky::LResult {
            if (message == ky::WM_KEYDOWN && wParam == static_cast<ky::WParam>(ky::VK_ESCAPE)) {
                w->Destroy();
                return 0;
            }
            if (message == ky::WM_PAINT) CDemoPages::Draw(page, display);
            if (message == ky::WM_DESTROY) ky::PostQuitMessage(0);
            return w->DefaultProcedure(message, wParam, lParam);
        });
    window.Invalidate();
    ky::Msg msg;
    while (ky::GetMessage(&msg))
        ky::DispatchMessage(msg);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <game folder> [page...]\n", argv[0]);
        return 2;
    }
    const std::string game = argv[1];
    std::vector<std::string> pages(argv + 2, argv + argc);
    if (pages.empty()) pages = CDemoPages::Names();
    for (const std::string& page : pages) {
        const std::vector<std::string> names = CDemoPages::Names();
        if (std::find(names.begin(), names.end(), page) == names.end()) {
            std::fprintf(stderr, "GraphicsDemo: no page \"%s\"\n", page.c_str());
            return 2;
        }
    }
    const bool show = ShowOnDisplay();
    if (!show) setenv("KY_HEADLESS", "1", 1);

    CLogFile log((game + "/Kelvorn.log").c_str());
    std::unique_ptr<ky::MainWindow> window = ky::MainWindow::Create("GraphicsDemo");
    if (!window || !window->PlaceWindowed({800, 600})) {
        std::fprintf(stderr, "GraphicsDemo: no window of 800 x 600 pixels\n");
        return 1;
    }
    CKyRasterizerFactoryDDraw factory;
    CDisplayDeviceList devices;
    factory.EnumerateDevices(&devices);
    std::unique_ptr<IKyRasterizer> display(
        devices.empty() ? nullptr
                        : factory.CreateRasterizer(&log, window.get(), devices[0], nullptr,
                                                   CKyPoint(800, 600), 0, 0, true, false, false));
    if (!display) {
        std::fprintf(stderr, "GraphicsDemo: the display could not be made\n");
        return 1;
    }
    int32_t red, green, blue, alpha;
    display->GetPixelMasks(&red, &green, &blue, &alpha);
    const uint32_t alphaMask = static_cast<uint32_t>(alpha);
    if (!CColorConversion::SelectFormat(static_cast<uint32_t>(red), static_cast<uint32_t>(green),
                                        static_cast<uint32_t>(blue), &alphaMask, &log)) {
        std::fprintf(stderr, "GraphicsDemo: the display's pixel format has no converter\n");
        return 1;
    }
    const std::string folder = game + "/ScreenShots";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const std::string& page : pages) {
        const std::string path = folder + "/Demo-" + page + ".bmp";
        if (!CDemoPages::Draw(page, *display) || !CDemoPages::SaveScreenshot(*display, path)) {
            std::fprintf(stderr, "GraphicsDemo: the page \"%s\" could not be written to %s\n", page.c_str(),
                         path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    }
    if (show) RunShowLoop(*window, *display, pages.back());
    return 0;
}
