#include "PlatformSound/KySoundLibrary.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace ky {

namespace {

std::mutex g_startLock;
int g_startCount = 0;

std::mutex g_prefLock;
std::array<int32_t, SOUND_PREF_COUNT> g_prefs{};

bool Headless() {
    const char* v = std::getenv("KY_HEADLESS");
    return v && *v && std::strcmp(v, "0") != 0;
}

} // namespace

double SoundVolumeGain(int32_t volume) {
    return std::clamp(volume, 0, SOUND_VOLUME_MAX) / double(SOUND_VOLUME_MAX);
}

void SoundPanGains(int32_t pan, double* left, double* right) {
    pan = std::clamp(pan, SOUND_PAN_LEFT, SOUND_PAN_RIGHT);
    double l = 1.0, r = 1.0;
    if (pan > SOUND_PAN_CENTRE)
        l = double(SOUND_PAN_RIGHT - pan) / double(SOUND_PAN_RIGHT - SOUND_PAN_CENTRE);
    else if (pan < SOUND_PAN_CENTRE)
        r = double(pan) / double(SOUND_PAN_CENTRE);
    if (left) *left = l;
    if (right) *right = r;
}

bool SoundStartup() {
    std::lock_guard lock(g_startLock);
    if (g_startCount > 0) {
        ++g_startCount;
        return true;
    }
    // A normal-priority hint: SDL_AUDIODRIVER in the environment still wins.
    if (Headless()) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // The mixer marks a paused voice with the millisecond count since the display system started,
    // and a mark of 0 means "not paused": a pause in the first millisecond would not hold.
    while (SDL_GetTicks() == 0)
        SDL_Delay(1);
    // MP3 images decode through the mixer's MP3 decoder; without it only wave images play.
    Mix_Init(MIX_INIT_MP3);
    g_startCount = 1;
    return true;
}

void SoundShutdown() {
    std::lock_guard lock(g_startLock);
    if (g_startCount == 0 || --g_startCount > 0) return;
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundIsStarted() {
    std::lock_guard lock(g_startLock);
    return g_startCount > 0;
}

int32_t SoundSetPreference(int32_t number, int32_t value) {
    if (number < 0 || number >= SOUND_PREF_COUNT) return 0;
    std::lock_guard lock(g_prefLock);
    return std::exchange(g_prefs[number], value);
}

int32_t SoundGetPreference(int32_t number) {
    if (number < 0 || number >= SOUND_PREF_COUNT) return 0;
    std::lock_guard lock(g_prefLock);
    return g_prefs[number];
}

} // namespace ky
