#pragma once
// The sound library of the platform layer: one mixed digital output (SoundDriver) with sample
// voices played from memory (SoundSample) and streams decoded from files (SoundStream), over the
// display system's audio part (SDL2), its mixer (SDL2_mixer) and FFmpeg. With KY_HEADLESS=1 the
// output runs on SDL's "dummy" audio driver unless SDL_AUDIODRIVER names another one (the tests use
// "disk", which writes the mixed output to the file SDL_DISKAUDIOFILE); mixing and timing are real.
//
// Levels. Volumes run from 0 to 127 and follow one linear amplitude curve: a volume v scales every
// sample by v / 127 (127 leaves it unchanged, 0 silences it). Pans run from 0 (left) over 64
// (centre) to 127 (right) and follow a balance law: the centre plays both sides unchanged, and
// moving away from it fades the other side linearly to nothing at the end of the range. The gain
// of a voice on one side is the product of its volume's gain, its pan gain for that side and the
// driver's master volume's gain; a stream's is its volume's gain times the master's.
#include <cstdint>

namespace ky {

// The format of the digital output: interleaved signed 16-bit little-endian frames.
struct SoundFormat {
    int32_t rate = 44100;
    int32_t channels = 2;
    int32_t bits = 16;
};

inline constexpr int32_t SOUND_VOLUME_MAX = 127;
inline constexpr int32_t SOUND_PAN_LEFT = 0;
inline constexpr int32_t SOUND_PAN_CENTRE = 64;
inline constexpr int32_t SOUND_PAN_RIGHT = 127;

// The amplitude factor of a volume: clamp(v, 0, 127) / 127.
double SoundVolumeGain(int32_t volume);
// The factors of a pan (clamped to 0..127) for the left and the right side.
void SoundPanGains(int32_t pan, double* left, double* right);

// Starts the library. Counted: every successful start needs one SoundShutdown. False when the
// audio part of the display system cannot start.
bool SoundStartup();
void SoundShutdown();
bool SoundIsStarted();

// Numbered settings of the library, kept for the process (0 until set). Only SOUND_PREF_MAX_VOICES
// has an effect here; the others are stored and read back for the callers that tune them.
inline constexpr int32_t SOUND_PREF_MAX_VOICES = 2; // sample voices a driver hands out (1..127)
inline constexpr int32_t SOUND_PREF_OUTPUT_KIND = 15;
inline constexpr int32_t SOUND_PREF_COUNT = 64;
// Stores a setting and returns its previous value; numbers outside 0..63 are ignored (result 0).
int32_t SoundSetPreference(int32_t number, int32_t value);
int32_t SoundGetPreference(int32_t number);

} // namespace ky
