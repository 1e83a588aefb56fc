#pragma once
// Test helpers for sound, shared by the tests of the sound library and of the sound system above
// it: wave images made in code, MP3 files made from them with an outside encoder, the disk audio
// driver set up to record the mixed output, the analysis of that output as runs of constant frames
// (the fixtures play constant levels, so every level the mixer produced shows up as one run), and
// waits on the output's own progress instead of on the clock.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ky {
class SoundDriver;
}

namespace kysoundtest {

void PutLe16(std::vector<uint8_t>& b, uint32_t v);
void PutLe32(std::vector<uint8_t>& b, uint32_t v);

// A 16-bit PCM wave image from interleaved samples.
std::vector<uint8_t> MakeWaveFromSamples(const std::vector<int16_t>& samples, int channels = 2,
                                         int rate = 44100);
// `frames` stereo frames of constant levels.
std::vector<uint8_t> MakeLevelWave(int frames, int16_t left, int16_t right);
// The level of the constant waves the tests play, far enough from zero that a gain shows to within 1%.
inline constexpr int16_t kLevel = 10000;
// A stereo sine tone (for encoders, which do not keep constant levels).
std::vector<uint8_t> MakeToneWave(int frames, double amplitude, double hz);
// An MP3 file made from a wave file by ffmpeg or lame; false when neither is installed.
bool EncodeMp3(const std::string& wavePath, const std::string& mp3Path);

// Makes the library record its output to `path` (the disk audio driver). Call before the library
// starts and the driver opens.
void RecordOutputTo(const std::string& path);
// The recorded output as interleaved stereo samples.
std::vector<int16_t> ReadOutput(const std::string& path);

struct Run {
    int left = 0;
    int right = 0;
    int64_t frames = 0;
};
// Runs of identical stereo frames of at least `minFrames`, in order, silence left out.
std::vector<Run> LevelRuns(const std::vector<int16_t>& pcm, int64_t minFrames);
// The frames of every run at one level (a stream starved under load may split its runs).
int64_t FramesAtLevel(const std::vector<Run>& runs, int left, int right, int tolerance = 0);
// The number of frames that are not silent.
int64_t SoundingFrames(const std::vector<int16_t>& pcm);
// The longest silence between the first and the last sounding frame.
int64_t LongestInnerSilence(const std::vector<int16_t>& pcm);
// The sounding frames after the last inner silence of at least `minSilence` frames (all of them
// when there is none).
int64_t SoundingFramesAfterSilence(const std::vector<int16_t>& pcm, int64_t minSilence);
// The largest absolute sample.
int Peak(const std::vector<int16_t>& pcm);

// Frames of `ms` milliseconds at the output rate.
constexpr int Frames(int ms) {
    return 44100 * ms / 1000;
}

// Waits until the output has mixed at least `frames` frames in passes that all began after the call
// (the pass under way at the call does not count), calling `between` (when given) meanwhile. A
// sound started before the call that would end within `frames` has then ended and been reported,
// and an end routine run on the audio thread has posted what it posts. False when the output stops
// mixing.
bool WaitForMixing(const ky::SoundDriver* driver, int64_t frames, const std::function<void()>& between = {});

} // namespace kysoundtest
