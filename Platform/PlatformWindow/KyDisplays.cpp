/*
 * Answers questions about displays by starting SDL's video subsystem for the length of one call.
 * Each query holds a DisplaysVideo, whose destructor undoes the start on every return path.
 * Results are copied into the returned vectors, so they outlive the subsystem.
 */
#include "PlatformWindow/KyDisplays.h"

#include "PlatformBase/KyHeadless.h"

#include <SDL2/SDL.h>

namespace ky {

namespace {

// Holds the video subsystem for one query; the subsystem is counted, so a running main window
// keeps it.
class DisplaysVideo {
public:
    DisplaysVideo() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The hints must be set before the subsystem starts, as SDL picks its driver then.
        if (IsHeadless()) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        m_ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~DisplaysVideo() {
        // Only a start that succeeded is undone, which keeps SDL's count balanced.
        if (m_ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    DisplaysVideo(const DisplaysVideo&) = delete;
    DisplaysVideo& operator=(const DisplaysVideo&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

} // namespace

bool DisplaySystemStarts() {
    return DisplaysVideo().Ok();
}

std::vector<std::string> DisplayNames() {
    std::vector<std::string> names;
    DisplaysVideo video;
    if (!video.Ok()) return names;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetDisplayName(i);
        // A display without a name still gets an entry, so positions in the list stay equal to
        // display indices.
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::vector<DisplayModeInfo> DisplayModes(int display) {
    std::vector<DisplayModeInfo> modes;
    DisplaysVideo video;
    // A negative count from a failed SDL call also ends here, since any display from 0 up exceeds
    // it.
    if (!video.Ok() || display < 0 || display >= SDL_GetNumVideoDisplays()) return modes;
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
        modes.push_back({m.w, m.h, m.refresh_rate, static_cast<int>(SDL_BITSPERPIXEL(m.format))});
    }
    // The dummy driver reports no list, only its desktop mode.
    if (modes.empty()) {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(display, &m) == 0)
            modes.push_back({m.w, m.h, m.refresh_rate, static_cast<int>(SDL_BITSPERPIXEL(m.format))});
    }
    return modes;
}

} // namespace ky
