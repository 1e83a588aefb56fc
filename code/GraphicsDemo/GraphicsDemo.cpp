// GraphicsDemo <game folder> [--d3d] [page...]: draws each page (by default every page) headless
// into <game folder>/ScreenShots/Demo-<page>.bmp and prints the path. With a display (DISPLAY set
// and KY_HEADLESS unset) it then shows the last page in a window until Escape or the window is
// closed. The page "frame" runs the whole frame loop (renderer, presentation and interface managers)
// in the UI kernel's own window, after the pages drawn straight through a display device; F12 there
// saves a numbered screenshot and prints its path (headless, the demo presses F12 once itself).
// The page "images" draws the image packs of <game folder>/Imgs (the sample data's) through the
// renderer, under the UI kernel as well. The page "text" runs the frame loop with the interface fonts of
// <game folder>/Interf: texts, a text box, a scrolling text, buttons, a dialog background, a tooltip
// shown once the injected mouse has rested, the software cursor and the frame-rate overlay.
// The page "dialogs" runs the interface start-up steps over <game folder>/Interf (fonts, interface
// texts, the dialog script with the game's providers), shows DLG_DEMO with a two-button message box
// over it, prints the number of dialogs loaded and DLG_DEMO's controls in creation order, then the
// picture's path; headless it then answers the box with Enter, with a display the player answers it
// with Enter or Escape; the answer is printed, and Escape afterwards closes the window.
// The page "ground" shows the map view over the sample scenario of <game folder> (written by the
// sample-data builder) as a game start makes it: the races' lands with their borders, the lake with
// its shores and the human player's fog; it prints the map size, MAP_SEED, the centre cell and the
// textures painted, then the picture's path. With a display the arrow keys and the screen edges
// scroll the map by half tiles until Escape. The page "map" starts the whole map display the same
// way and redraws the sample scenario for the human player (objects, trees, fog pictures, clouds),
// centred on the human capital, with the minimap in the bottom-right corner; it prints the images
// placed per iso layer, the minimap's marks per kind and the number of ambient sound regions. With a
// display a click on the minimap centres the view there and a drag on it moves the view, and the
// nearest sound places of the view play their ambient sounds.
// The page "capital" shows the sample human player's capital as the capital screen does: the capital
// data step over <game folder>/Imgs and Sounds, the game phase's capital display with its base
// picture, and every building the player owns; it prints the race and the buildings shown, then the
// picture's path. With a display the capital animates, with its sounds and the first map track of
// the music table, until Escape.
// The page "video" plays the sample clip <game folder>/Video/Sample.mkv as the full-screen video image
// in the middle of the screen up to its sixth frame, which is captured, and prints the clip's size,
// frame count, rate and the frame shown; with a display it then plays the clip from its start at its
// own rate, with its sound, until Escape.
// --d3d draws every page on the hardware-blended display instead of the software one.
#include "CDemoCapitalPage.h"
#include "CDemoVideoPage.h"
#include "CDemoGroundPage.h"
#include "CDemoMapPage.h"
#include "CNorInterfStartup.h"
#include "DemoPages/CDemoDialogsScene.h"
#include "DemoPages/CDemoFrameScene.h"
#include "DemoPages/CDemoImagesPage.h"
#include "DemoPages/CDemoPages.h"
#include "DemoPages/CDemoTextScene.h"
#include "Display2/CColorConversion.h"
#include "Display2/CDib.h"
#include "Display2/CKyRasterizerFactoryD3D.h"
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "Display2/CRendererImpl.h"
#include "Display2/KyScreenShot.h"
#include "Interface/CInterfManager.h"
#include "Interface/CTooltipImpl.h"
#include "KyFile/CLogFile.h"
#include "KyFile/KyFileUtil.h"
#include "KyKernel/CKyModule.h"
#include "KyKernel/CKyUIControllerSimple.h"
#include "KyKernel/CKyUIKernelSimple.h"
#include "KyKernel/CUIManager.h"
#include "KySound/CSoundSystem.h"
#include "KySound/CSoundSystemSample.h"
#include "KySound/CSoundSystemStream.h"
#include "PlatformWindow/KyInputInjection.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "PlatformWindow/KyWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

constexpr const char* kFramePage = "frame";
// Drawn through the renderer as well, from the image packs of the game folder.
constexpr const char* kImagesPage = "images";
constexpr const char* kTextPage = "text";
constexpr const char* kDialogsPage = "dialogs";
constexpr const char* kGroundPage = "ground";
constexpr const char* kMapPage = "map";
constexpr const char* kCapitalPage = "capital";
constexpr const char* kVideoPage = "video";

// The pages that run under the UI kernel.
bool IsLoopPage(const std::string& page) {
    return page == kFramePage || page == kTextPage || page == kImagesPage || page == kDialogsPage ||
           page == kGroundPage || page == kMapPage ||
           page == kCapitalPage || page == kVideoPage;
}

// The display factory of the run: the software display, or the hardware-blended one.
std::unique_ptr<IKyRasterizerFactory> MakeFactory(bool d3d, CDisplayDeviceList& devices) {
    if (d3d) {
        auto factory = std::make_unique<CKyRasterizerFactoryD3D>();
        factory->EnumerateDevices(&devices);
        return factory;
    }
    auto factory = std::make_unique<CKyRasterizerFactoryDDraw>();
    factory->EnumerateDevices(&devices);
    return factory;
}

bool SelectConverter(int32_t red, int32_t green, int32_t blue, int32_t alpha, CLogFile* log) {
    const uint32_t alphaMask = static_cast<uint32_t>(alpha);
    return CColorConversion::SelectFormat(static_cast<uint32_t>(red), static_cast<uint32_t>(green),
                                          static_cast<uint32_t>(blue), &alphaMask, log);
}

// The interface images' palette: a grey ramp.
int32_t AddGreyPalette(IKyTexturer2* texturer) {
    uint8_t entries[256 * 4];
    for (int i = 0; i < 256; ++i) {
        entries[i * 4] = entries[i * 4 + 1] = entries[i * 4 + 2] = static_cast<uint8_t>(i);
        entries[i * 4 + 3] = 0;
    }
    return texturer->AddPalette(0, entries);
}

// The presentation manager over a display device in the UI manager's window of 800 x 600, with the
// converter of the display's format selected; false when one of them cannot be made.
bool StartPresentation(CLogFile& log, const refcount_ptr<CUIManager>& ui, bool d3d) {
    const CKyPoint size(800, 600);
    if (!ui->PlaceWindow(&size)) return false;
    CDisplayDeviceList devices;
    std::unique_ptr<IKyRasterizerFactory> factory = MakeFactory(d3d, devices);
    if (devices.empty()) return false;
    CRendererCreateInfo info;
    info.device = devices[0];
    info.minimumSize = size;
    if (!CreatePresentationManager(&log, std::move(factory), ui, info)) return false;
    int32_t red, green, blue, alpha;
    GetPresentationManager()->GetTexturer()->GetPixelMasks(&red, &green, &blue, &alpha);
    return SelectConverter(red, green, blue, alpha, &log);
}

// The last frame's 800 x 600 pixels into a bitmap file.
bool CaptureScreen(CKyPresentationManager& pm, const std::string& path) {
    CDib24 dib;
    const CKyRect rect(0, 0, 800, 600);
    bool written =
        dib.Create24(800, 600, true) && pm.GetRenderer()->CopyScreen(dib.GetPixels(), dib.GetStride(), &rect);
    // The capture's first row is the screen's top; a bottom-up bitmap stores it last.
    if (written) dib.FlipVertical();
    return written && dib.WriteBmp(path);
}

// CaptureScreen, then the path printed.
bool CaptureFrame(CKyPresentationManager& pm, const std::string& path) {
    if (!CaptureScreen(pm, path)) return false;
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    return true;
}

// Rests the mouse on the text page's tooltip element and runs the loop, drawing a frame at each turn
// of a timer, until the tooltip is shown (or two seconds have passed, when the page is captured
// without it); the tooltip's delay runs on the loop's clock. With `show` the loop then runs on until
// Escape or the window is closed. Answers whether the capture was written.
bool CaptureAfterTooltip(const refcount_ptr<CUIManager>& ui, CKyPresentationManager& pm,
                         const std::string& path, bool show) {
    auto* tooltip = static_cast<CTooltipImpl*>(GetInterfManager()->GetTooltip());
    int turns = 0;
    bool captured = false, written = false;
    CUIHandler onTimer = ui->AddTimer(MakeFunctorFn<KyTimerFunctor>([&] {
                                          pm.PresentFrame();
                                          if (captured || (tooltip->GetState() != 2 && ++turns <= 100))
                                              return true;
                                          // The frame after the one that uploaded the tooltip's text.
                                          pm.PresentFrame();
                                          written = CaptureFrame(pm, path);
                                          captured = true;
                                          if (!show) ui->Quit();
                                          return true;
                                      }),
                                      20);
    CUIHandler onKey =
        ui->AddKeyHandler(MakeFunctorFn<KyKeyFunctor>([&](unsigned int, unsigned int key, unsigned int) {
            if (key == static_cast<unsigned int>(ky::VK_ESCAPE)) ui->Quit();
        }));
    if (onTimer.IsEmpty() ||
        !ky::InjectMouseMotion(CDemoTextScene::kTooltipX - 1, CDemoTextScene::kTooltipY) ||
        !ky::InjectMouseMotion(CDemoTextScene::kTooltipX, CDemoTextScene::kTooltipY))
        return false;
    ui->Run();
    return written;
}

// The page "images" under the process's UI manager: the image library over the game's images
// folder drawn through the presentation manager's renderer, two frames, the second captured.
bool RunImagesPage(CLogFile& log, const refcount_ptr<CUIManager>& ui, const std::string& game,
                   const std::string& path, bool d3d) {
    bool written = false;
    if (StartPresentation(log, ui, d3d)) {
        refcount_ptr<CKyPresentationManager> pm = GetPresentationManager();
        std::string error;
        std::unique_ptr<CDemoImagesPage> page = CDemoImagesPage::Create(game + "/Imgs", error);
        if (page) {
            // The first frame uploads the textures; the second is the one captured.
            page->DrawFrame(*pm->GetRenderer());
            page->DrawFrame(*pm->GetRenderer());
            written = CaptureScreen(*pm, path);
        } else {
            std::fprintf(stderr, "GraphicsDemo: %s\n", error.c_str());
        }
        page.reset();
    }
    ReleasePresentationManager();
    if (written) {
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    }
    return written;
}

// Runs `page` with the presentation manager over a display device and the interface manager over an
// 800 x 600 area of the screen, then clears and releases both; the page's scene must be gone when it
// returns. False when either does not start, else what the page answers.
bool RunInterfacePage(CLogFile& log, const refcount_ptr<CUIManager>& ui, bool d3d,
                      const std::function<bool(CKyPresentationManager&)>& page) {
    if (!StartPresentation(log, ui, d3d)) {
        ReleasePresentationManager();
        return false;
    }
    refcount_ptr<CKyPresentationManager> pm = GetPresentationManager();
    CKyPoint screen;
    pm->GetDisplay()->GetScreenSize(&screen);
    bool written = false;
    if (CreateInterfManager(ui, pm, CenteredInterfaceArea(CKyRect(0, 0, screen.x, screen.y), 800, 600),
                            AddGreyPalette(pm->GetTexturer())))
        written = page(*pm);
    if (refcount_ptr<CInterfManager> manager = GetInterfManager()) manager->ClearInterfaces();
    ReleaseInterfManager();
    pm = {};
    ReleasePresentationManager();
    return written;
}

// The pages "frame" and "text" under the process's UI manager: the page's scene, two frames drawn,
// the second captured into `path`. With `show`, the loop then runs until Escape or the window is
// closed.
bool RunLoopPage(CLogFile& log, const refcount_ptr<CUIManager>& ui, const std::string& page,
                 const std::string& game, const std::string& path, bool show, bool d3d) {
    return RunInterfacePage(log, ui, d3d, [&](CKyPresentationManager& pm) {
        if (page != kFramePage) {
            std::string error;
            std::unique_ptr<CDemoTextScene> textScene = CDemoTextScene::Create(game + "/Interf", error);
            if (!textScene) std::fprintf(stderr, "GraphicsDemo: %s\n", error.c_str());
            return textScene && CaptureAfterTooltip(ui, pm, path, show);
        }
        std::unique_ptr<CDemoFrameScene> scene = CDemoFrameScene::Create(ui);
        if (!scene) return false;
        // The first frame uploads the textures; the second is the one captured.
        pm.PresentFrame();
        pm.PresentFrame();
        bool written = CaptureFrame(pm, path);
        if (written) {
            // F12 saves a numbered screenshot between frames; headless, one F12 is pressed and the
            // loop ends once its screenshot is written (or refused).
            bool shotTaken = false;
            CUIHandler onKey = ui->AddKeyHandler(
                MakeFunctorFn<KyKeyFunctor>([&](unsigned int, unsigned int key, unsigned int) {
                    if (key == static_cast<unsigned int>(ky::VK_ESCAPE)) ui->Quit();
                    if (key != static_cast<unsigned int>(ky::VK_F12)) return;
                    const std::string shot = TakeScreenShot();
                    if (shot.empty())
                        std::fprintf(stderr, "GraphicsDemo: F12 wrote no screenshot (see Kelvorn.log)\n");
                    else
                        std::printf("%s\n", shot.c_str());
                    std::fflush(stdout);
                    shotTaken = true;
                    if (!show) ui->Quit();
                }));
            if (show) {
                ui->Run();
            } else if (ky::InjectKey(ky::VK_F12, true) && ky::InjectKey(ky::VK_F12, false)) {
                ui->Run();
                written = shotTaken;
            }
        }
        return written;
    });
}

// The page "dialogs": the interface start-up steps, the scene, two frames with the second captured;
// then the message box is answered (by an injected Enter headless) and the answer printed. With
// `show` the loop runs on until Escape after the answer or the window is closed.
bool RunDialogsPage(CLogFile& log, const refcount_ptr<CUIManager>& ui, const std::string& game,
                    const std::string& path, bool show, bool d3d) {
    return RunInterfacePage(log, ui, d3d, [&](CKyPresentationManager& pm) {
        CNorInterfStartup startup;
        std::string error;
        std::unique_ptr<CDemoDialogsScene> scene;
        bool answered = false;
        if (startup.Run(game + "/Interf", &log, error))
            scene = CDemoDialogsScene::Create(
                [&](bool answer) {
                    std::printf("message box answer: %s\n", answer ? "yes" : "no");
                    std::fflush(stdout);
                    answered = true;
                    if (!show) ui->Quit();
                },
                error);
        if (!scene) {
            std::fprintf(stderr, "GraphicsDemo: %s\n", error.c_str());
            return false;
        }
        std::printf("dialogs loaded: %zu\n", scene->GetDialogCount());
        std::string names;
        for (const std::string& name : scene->GetControlNames())
            names += " " + name;
        std::printf("DLG_DEMO controls:%s\n", names.c_str());
        // The first frame uploads the textures; the second is the one captured.
        pm.PresentFrame();
        pm.PresentFrame();
        const bool written = CaptureFrame(pm, path);
        // Frames go on while the loop waits for the answer, so that the box is seen answered.
        CUIHandler onTimer = ui->AddTimer(MakeFunctorFn<KyTimerFunctor>([&] {
                                              pm.PresentFrame();
                                              return true;
                                          }),
                                          20);
        CUIHandler onKey =
            ui->AddKeyHandler(MakeFunctorFn<KyKeyFunctor>([&](unsigned int, unsigned int key, unsigned int) {
                // The Escape that answers the box arrives before its answer does.
                if (key == static_cast<unsigned int>(ky::VK_ESCAPE) && answered) ui->Quit();
            }));
        if (written && (show || (ky::InjectKey(ky::VK_RETURN, true) && ky::InjectKey(ky::VK_RETURN, false))))
            ui->Run();
        return written && answered;
    });
}

// The page "ground": the map view over the sample scenario, two frames with the second captured and
// the page's lines printed before the picture's path. With `show` frames go on, the map scrolling by
// the arrow keys and the screen edges, until Escape or the window is closed.
// The page "map" runs the same way over the whole map display; with `show` its ambient sounds play.
template <class Page>
bool RunMapViewPage(CLogFile& log, const refcount_ptr<CUIManager>& ui, const std::string& game,
                    const std::string& path, bool show, bool d3d) {
    return RunInterfacePage(log, ui, d3d, [&](CKyPresentationManager& pm) {
        // The sound system outlives the page; without one the map stays silent.
        struct DemoPageSound {
            bool system = false, samples = false;
            ~DemoPageSound() {
                if (samples) CSoundSystemSample::Destroy();
                if (system) CSoundSystem::Release();
            }
        } sound;
        sound.system = show && CSoundSystem::Create(ui, false);
        sound.samples = sound.system && CSoundSystemSample::Create();
        std::string error;
        std::unique_ptr<Page> page = Page::Create(game, error);
        if (!page) {
            std::fprintf(stderr, "GraphicsDemo: %s\n", error.c_str());
            return false;
        }
        // The first frame paints the textures; the second is the one captured.
        pm.PresentFrame();
        pm.PresentFrame();
        for (const std::string& line : page->Describe())
            std::printf("%s\n", line.c_str());
        const bool written = CaptureFrame(pm, path);
        if (written && show) {
            CUIHandler onTimer = ui->AddTimer(MakeFunctorFn<KyTimerFunctor>([&] {
                                                  pm.PresentFrame();
                                                  return true;
                                              }),
                                              20);
            CUIHandler onKey = ui->AddKeyHandler(
                MakeFunctorFn<KyKeyFunctor>([&](unsigned int, unsigned int key, unsigned int) {
                    if (key == static_cast<unsigned int>(ky::VK_ESCAPE)) ui->Quit();
                }));
            ui->Run();
        }
        return written;
    });
}

// The page "capital": the capital data step, the game phase's capital display and the capital screen
// with the human player's buildings, two frames with the second captured and the page's line printed
// before the picture's path. With `show` frames go on, the city's pictures animating with their
// sounds, until Escape or the window is closed.
bool RunCapitalPage(CLogFile& log, const refcount_ptr<CUIManager>& ui, const std::string& game,
                    const std::string& path, bool show, bool d3d) {
    return RunInterfacePage(log, ui, d3d, [&](CKyPresentationManager& pm) {
        // The city's sounds need the sound system; without one the pictures still play.
        const bool soundSystem = show && CSoundSystem::Create(ui, false);
        const bool samples = soundSystem && CSoundSystemSample::Create();
        bool written = false;
        {
            std::string error;
            std::unique_ptr<CDemoCapitalPage> page = CDemoCapitalPage::Create(game, &log, error);
            if (!page) {
                std::fprintf(stderr, "GraphicsDemo: %s\n", error.c_str());
            } else {
                // The first frame uploads the textures; the second is the one captured.
                pm.PresentFrame();
                pm.PresentFrame();
                for (const std::string& line : page->Describe())
                    std::printf("%s\n", line.c_str());
                written = CaptureFrame(pm, path);
                if (written && show) {
                    CUIHandler onTimer = ui->AddTimer(MakeFunctorFn<KyTimerFunctor>([&] {
                                                          pm.PresentFrame();
                                                          return true;
                                                      }),
                                                      20);
                    CUIHandler onKey = ui->AddKeyHandler(
                        MakeFunctorFn<KyKeyFunctor>([&](unsigned int, unsigned int key, unsigned int) {
                            if (key == static_cast<unsigned int>(ky::VK_ESCAPE)) ui->Quit();
                        }));
                    ui->Run();
                }
            }
        }
        // The music manager's stream player goes first, while the system it plays on still stands.
        if (soundSystem) CSoundSystemStream::Destroy();
        if (samples) CSoundSystemSample::Destroy();
        if (soundSystem) CSoundSystem::Release();
        return written;
    });
}

// The page "video": the sample clip played to its sixth frame, which is captured, with the page's line
// printed before the picture's path. With `show` the clip then plays from its start, with its sound,
// until Escape or the window is closed.
bool RunVideoPage(CLogFile& log, const refcount_ptr<CUIManager>& ui, const std::string& game,
                  const std::string& path, bool show, bool d3d) {
    return RunInterfacePage(log, ui, d3d, [&](CKyPresentationManager& pm) {
        const bool soundSystem = show && CSoundSystem::Create(ui, false);
        bool written = false;
        {
            std::string error;
            std::unique_ptr<CDemoVideoPage> page = CDemoVideoPage::Create(game, error);
            if (!page) {
                std::fprintf(stderr, "GraphicsDemo: %s\n", error.c_str());
            } else {
                page->PlayTo(pm, 6);
                for (const std::string& line : page->Describe())
                    std::printf("%s\n", line.c_str());
                written = CaptureFrame(pm, path);
                if (written && show) {
                    page->Replay();
                    CUIHandler onTimer = ui->AddTimer(MakeFunctorFn<KyTimerFunctor>([&] {
                                                          pm.PresentFrame();
                                                          return true;
                                                      }),
                                                      10);
                    CUIHandler onKey = ui->AddKeyHandler(
                        MakeFunctorFn<KyKeyFunctor>([&](unsigned int, unsigned int key, unsigned int) {
                            if (key == static_cast<unsigned int>(ky::VK_ESCAPE)) ui->Quit();
                        }));
                    ui->Run();
                }
            }
        }
        if (soundSystem) CSoundSystem::Release();
        return written;
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <game folder> [page...]\n", argv[0]);
        return 2;
    }
    const std::string game = argv[1];
    std::vector<std::string> pages(argv + 2, argv + argc);
    const bool d3d = std::find(pages.begin(), pages.end(), "--d3d") != pages.end();
    pages.erase(std::remove(pages.begin(), pages.end(), "--d3d"), pages.end());
    if (pages.empty()) {
        pages = CDemoPages::Names();
        pages.push_back(kImagesPage);
        pages.push_back(kFramePage);
    }
    for (const std::string& page : pages) {
        const std::vector<std::string> names = CDemoPages::Names();
        if (!IsLoopPage(page) && std::find(names.begin(), names.end(), page) == names.end()) {
            std::fprintf(stderr, "GraphicsDemo: no page \"%s\"\n", page.c_str());
            return 2;
        }
    }
    const bool show = ShowOnDisplay();
    if (!show) setenv("KY_HEADLESS", "1", 1);
    // The pages that run under the UI kernel, in the order asked.
    std::vector<std::string> loopPages;
    for (const std::string& page : pages)
        if (IsLoopPage(page)) loopPages.push_back(page);
    const bool framePage = !loopPages.empty();
    pages.erase(std::remove_if(pages.begin(), pages.end(), IsLoopPage), pages.end());

    CLogFile log((game + "/Kelvorn.log").c_str());
    const std::string folder = game + "/ScreenShots";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!pages.empty()) {
        std::unique_ptr<ky::MainWindow> window = ky::MainWindow::Create("GraphicsDemo");
        if (!window || !window->PlaceWindowed({800, 600})) {
            std::fprintf(stderr, "GraphicsDemo: no window of 800 x 600 pixels\n");
            return 1;
        }
        CDisplayDeviceList devices;
        std::unique_ptr<IKyRasterizerFactory> factory = MakeFactory(d3d, devices);
        std::unique_ptr<IKyRasterizer> display(
            devices.empty() ? nullptr
                            : factory->CreateRasterizer(&log, window.get(), devices[0], nullptr,
                                                        CKyPoint(800, 600), 0, 0, true, false, false));
        if (!display) {
            std::fprintf(stderr, "GraphicsDemo: the display could not be made\n");
            return 1;
        }
        int32_t red, green, blue, alpha;
        display->GetPixelMasks(&red, &green, &blue, &alpha);
        if (!SelectConverter(red, green, blue, alpha, &log)) {
            std::fprintf(stderr, "GraphicsDemo: the display's pixel format has no converter\n");
            return 1;
        }
        for (const std::string& page : pages) {
            const std::string path = folder + "/Demo-" + page + ".bmp";
            if (!CDemoPages::Draw(page, *display) || !CDemoPages::SaveScreenshot(*display, path)) {
                std::fprintf(stderr, "GraphicsDemo: the page \"%s\" could not be written to %s\n",
                             page.c_str(), path.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
            std::fflush(stdout);
        }
        if (show && !framePage) RunShowLoop(*window, *display, pages.back());
    }
    // The page window is gone: the UI kernel makes its own.
    for (const std::string& page : loopPages) {
        const std::string path = folder + "/Demo-" + page + ".bmp";
        SetProgramFolder(game.c_str());
        CKyModule module("GraphicsDemo");
        auto* controller = new CKyUIControllerSimple;
        auto* kernel = new CKyUIKernelSimple("GraphicsDemo", &module, 0, KY_IDC_ARROW);
        bool written = false;
        if (CUIManager::Create(controller, kernel)) {
            const bool showPage = show && page == loopPages.back();
            if (page == kImagesPage)
                written = RunImagesPage(log, CUIManager::GetRef(), game, path, d3d);
            else if (page == kDialogsPage)
                written = RunDialogsPage(log, CUIManager::GetRef(), game, path, showPage, d3d);
            else if (page == kCapitalPage)
                written = RunCapitalPage(log, CUIManager::GetRef(), game, path, showPage, d3d);
            else if (page == kVideoPage)
                written = RunVideoPage(log, CUIManager::GetRef(), game, path, showPage, d3d);
            else if (page == kGroundPage)
                written =
                    RunMapViewPage<CDemoGroundPage>(log, CUIManager::GetRef(), game, path, showPage, d3d);
            else if (page == kMapPage)
                written = RunMapViewPage<CDemoMapPage>(log, CUIManager::GetRef(), game, path, showPage, d3d);
            else
                written = RunLoopPage(log, CUIManager::GetRef(), page, game, path, showPage, d3d);
            CUIManager::Shutdown();
        } else {
            delete kernel;
            delete controller;
        }
        if (!written) {
            std::fprintf(stderr, "GraphicsDemo: the page \"%s\" could not be written to %s\n", page.c_str(),
                         path.c_str());
            return 1;
        }
    }
    return 0;
}
