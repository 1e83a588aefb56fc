#pragma once
// Test helpers for sound: wave images made in code, MP3 files made from them with an outside
// encoder, the disk audio driver set up to record the mixed output, and the analysis of that output
// as runs of constant frames (the fixtures play constant levels, so every level the mixer produced
// shows up as one run).
#include "TestSupport/KyTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kysoundtest {

inline void PutLe16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void PutLe32(std::vector<uint8_t>& b, uint32_t v) {
    PutLe16(b, v & 0xFFFF);
    PutLe16(b, v >> 16);
}

// A 16-bit PCM wave image from interleaved samples.
inline std::vector<uint8_t> MakeWaveFromSamples(const std::vector<int16_t>& samples, int channels = 2,
                                                int rate = 44100) {
    std::vector<uint8_t> b;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    PutLe32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe32(b, 16);
    PutLe16(b, 1); // PCM
    PutLe16(b, uint32_t(channels));
    PutLe32(b, uint32_t(rate));
    PutLe32(b, uint32_t(rate * channels * 2));
    PutLe16(b, uint32_t(channels * 2));
    PutLe16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    PutLe32(b, dataBytes);
    for (int16_t s : samples)
        PutLe16(b, uint16_t(s));
    return b;
}

// `frames` stereo frames of constant levels.
inline std::vector<uint8_t> MakeLevelWave(int frames, int16_t left, int16_t right) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        s.push_back(left);
        s.push_back(right);
    }
    return MakeWaveFromSamples(s);
}

// The level of the constant waves the tests play, far enough from zero that a gain shows to within 1%.
inline constexpr int16_t kLevel = 10000;

// A stereo sine tone (for encoders, which do not keep constant levels).
inline std::vector<uint8_t> MakeToneWave(int frames, double amplitude, double hz) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        const auto v = int16_t(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / 44100.0)));
        s.push_back(v);
        s.push_back(v);
    }
    return MakeWaveFromSamples(s);
}

// An MP3 file made from a wave file by ffmpeg or lame; false when neither is installed.
inline bool EncodeMp3(const std::string& wavePath, const std::string& mp3Path) {
    if (kytest::HaveProgram("ffmpeg"))
        return kytest::RunCommand("ffmpeg -loglevel error -y -i '" + wavePath + "' -codec:a libmp3lame '" +
                                  mp3Path + "'") == 0;
    if (kytest::HaveProgram("lame"))
        return kytest::RunCommand("lame --quiet '" + wavePath + "' '" + mp3Path + "'") == 0;
    return false;
}

// Makes the library record its output to `path` (the disk audio driver). Call before the library
// starts and the driver opens.
inline void RecordOutputTo(const std::string& path) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
}

// The recorded output as interleaved stereo samples.
inline std::vector<int16_t> ReadOutput(const std::string& path) {
    std::vector<int16_t> pcm;
    if (!kytest::PathExists(path)) return pcm;
    const std::vector<uint8_t> bytes = kytest::ReadBytes(path);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        pcm.push_back(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8)));
    return pcm;
}

struct Run {
    int left = 0;
    int right = 0;
    int64_t frames = 0;
};

// Runs of identical stereo frames of at least `minFrames`, in order, silence left out.
inline std::vector<Run> LevelRuns(const std::vector<int16_t>& pcm, int64_t minFrames) {
    std::vector<Run> runs;
    const size_t frames = pcm.size() / 2;
    size_t i = 0;
    while (i < frames) {
        size_t j = i + 1;
        while (j < frames && pcm[2 * j] == pcm[2 * i] && pcm[2 * j + 1] == pcm[2 * i + 1])
            ++j;
        const Run r{pcm[2 * i], pcm[2 * i + 1], int64_t(j - i)};
        if (r.frames >= minFrames && (r.left != 0 || r.right != 0)) runs.push_back(r);
        i = j;
    }
    return runs;
}

// The frames of every run at one level (a stream starved under load may split its runs).
inline int64_t FramesAtLevel(const std::vector<Run>& runs, int left, int right, int tolerance = 0) {
    int64_t n = 0;
    for (const Run& r : runs)
        if (std::abs(r.left - left) <= tolerance && std::abs(r.right - right) <= tolerance) n += r.frames;
    return n;
}

// The number of frames that are not silent.
inline int64_t SoundingFrames(const std::vector<int16_t>& pcm) {
    int64_t n = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2)
        if (pcm[i] != 0 || pcm[i + 1] != 0) ++n;
    return n;
}

// The longest silence between the first and the last sounding frame.
inline int64_t LongestInnerSilence(const std::vector<int16_t>& pcm) {
    int64_t longest = 0, current = 0;
    bool sounded = false;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        if (pcm[i] != 0 || pcm[i + 1] != 0) {
            if (sounded) longest = std::max(longest, current);
            sounded = true;
            current = 0;
        } else {
            ++current;
        }
    }
    return longest;
}

// The largest absolute sample.
inline int Peak(const std::vector<int16_t>& pcm) {
    int peak = 0;
    for (int16_t s : pcm)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// Waits up to `ms` for a condition.
inline bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Frames of `ms` milliseconds at the output rate.
constexpr int Frames(int ms) {
    return 44100 * ms / 1000;
}

} // namespace kysoundtest
