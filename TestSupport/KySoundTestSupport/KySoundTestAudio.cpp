/*
 * Builds 16-bit wave images byte by byte, has an outside encoder turn them into MP3 files, points
 * SDL's disk driver at a file and measures the samples read back from it. RecordOutputTo has to
 * run before the audio driver opens, and ReadOutput once the output is in the file. The analysis
 * takes interleaved stereo, frame f being samples 2f and 2f+1, so an odd last sample counts only
 * for Peak. FramesAtLevel works on the runs LevelRuns returns.
 */
#include "TestSupport/KySoundTestSupport/KySoundTestAudio.h"

#include "PlatformSound/KySoundDriver.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWait.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kysoundtest {

// Keeps only the low 16 bits: 0x1234 is stored as 34 12, and anything above is dropped by the
// casts.
void PutLe16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// A chunk tag's four characters, one by one (g++ 12 warns falsely about an initializer-list insert).
static void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(tag[i]));
}

void PutLe32(std::vector<uint8_t>& b, uint32_t v) {
    PutLe16(b, v & 0xFFFF);
    PutLe16(b, v >> 16);
}

std::vector<uint8_t> MakeWaveFromSamples(const std::vector<int16_t>& samples, int channels, int rate) {
    std::vector<uint8_t> b;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    PutTag(b, "RIFF");
    // The RIFF size counts what follows it: 4 bytes of WAVE tag, 24 of format chunk, 8 of data
    // chunk head, then the samples. Two stereo frames are 8 data bytes, so 44 is stored in an
    // image of 52.
    PutLe32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    PutLe32(b, 16);
    PutLe16(b, 1); // PCM
    PutLe16(b, uint32_t(channels));
    PutLe32(b, uint32_t(rate));
    PutLe32(b, uint32_t(rate * channels * 2));
    PutLe16(b, uint32_t(channels * 2));
    PutLe16(b, 16);
    PutTag(b, "data");
    PutLe32(b, dataBytes);
    for (int16_t s : samples)
        PutLe16(b, uint16_t(s));
    return b;
}

std::vector<uint8_t> MakeLevelWave(int frames, int16_t left, int16_t right) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        s.push_back(left);
        s.push_back(right);
    }
    return MakeWaveFromSamples(s);
}

std::vector<uint8_t> MakeToneWave(int frames, double amplitude, double hz) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        // The divisor has to match the default rate of MakeWaveFromSamples, or the pitch shifts.
        // An amplitude above 32767 would not fit the sample.
        const auto v = int16_t(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / 44100.0)));
        s.push_back(v);
        s.push_back(v);
    }
    return MakeWaveFromSamples(s);
}

bool EncodeMp3(const std::string& wavePath, const std::string& mp3Path) {
    // With ffmpeg present its result is final: lame is not tried after a failed run, and the
    // answer is then false too.
    if (kytest::HaveProgram("ffmpeg"))
        return kytest::RunCommand("ffmpeg -loglevel error -y -i '" + wavePath + "' -codec:a libmp3lame '" +
                                  mp3Path + "'") == 0;
    if (kytest::HaveProgram("lame"))
        return kytest::RunCommand("lame --quiet '" + wavePath + "' '" + mp3Path + "'") == 0;
    return false;
}

void RecordOutputTo(const std::string& path) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
}

std::vector<int16_t> ReadOutput(const std::string& path) {
    std::vector<int16_t> pcm;
    if (!kytest::PathExists(path)) return pcm;
    const std::vector<uint8_t> bytes = kytest::ReadBytes(path);
    // Joins the low byte first and goes through uint16_t to get the sign back: F0 D8 is 55536,
    // read as -10000. An odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        pcm.push_back(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8)));
    return pcm;
}

std::vector<Run> LevelRuns(const std::vector<int16_t>& pcm, int64_t minFrames) {
    std::vector<Run> runs;
    const size_t frames = pcm.size() / 2;
    size_t i = 0;
    while (i < frames) {
        size_t j = i + 1;
        // Both channels must match exactly, so one differing frame splits a run. With `minFrames`
        // 2, two frames of (5,5), a silent one and another (5,5) give a single run of 2.
        while (j < frames && pcm[2 * j] == pcm[2 * i] && pcm[2 * j + 1] == pcm[2 * i + 1])
            ++j;
        const Run r{pcm[2 * i], pcm[2 * i + 1], int64_t(j - i)};
        if (r.frames >= minFrames && (r.left != 0 || r.right != 0)) runs.push_back(r);
        i = j;
    }
    return runs;
}

int64_t FramesAtLevel(const std::vector<Run>& runs, int left, int right, int tolerance) {
    int64_t n = 0;
    for (const Run& r : runs)
        if (std::abs(r.left - left) <= tolerance && std::abs(r.right - right) <= tolerance) n += r.frames;
    return n;
}

namespace {

bool Sounding(const std::vector<int16_t>& pcm, size_t frame) {
    return pcm[2 * frame] != 0 || pcm[2 * frame + 1] != 0;
}

} // namespace

int64_t SoundingFrames(const std::vector<int16_t>& pcm) {
    int64_t n = 0;
    for (size_t f = 0; f < pcm.size() / 2; ++f)
        if (Sounding(pcm, f)) ++n;
    return n;
}

int64_t LongestInnerSilence(const std::vector<int16_t>& pcm) {
    int64_t longest = 0, current = 0;
    bool sounded = false;
    for (size_t f = 0; f < pcm.size() / 2; ++f) {
        if (Sounding(pcm, f)) {
            // Silence counts only once sound follows it, and not before the first sound. Gaps of 3
            // before, 5 between and 9 after two sounds give 5.
            if (sounded) longest = std::max(longest, current);
            sounded = true;
            current = 0;
        } else {
            ++current;
        }
    }
    return longest;
}

int64_t SoundingFramesAfterSilence(const std::vector<int16_t>& pcm, int64_t minSilence) {
    int64_t after = 0, current = 0;
    bool sounded = false;
    for (size_t f = 0; f < pcm.size() / 2; ++f) {
        if (Sounding(pcm, f)) {
            // A long enough gap restarts the count when sound returns, so silence at the end
            // clears nothing. With `minSilence` 4, sounding 10, silent 5, sounding 6, silent 2,
            // sounding 3 gives 9.
            if (sounded && current >= minSilence) after = 0;
            sounded = true;
            current = 0;
            ++after;
        } else {
            ++current;
        }
    }
    return after;
}

int Peak(const std::vector<int16_t>& pcm) {
    int peak = 0;
    // Widened to int first, so -32768 gives 32768.
    for (int16_t s : pcm)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

bool WaitForMixing(const ky::SoundDriver* driver, int64_t frames, const std::function<void()>& between) {
    if (!driver) return false;
    const int64_t atCall = driver->MixedFrames();
    // The count moves at the end of each pass: from its first move on, every pass began after the call.
    int64_t from = -1;
    return kytest::WaitUntil([&] {
        if (between) between();
        const int64_t now = driver->MixedFrames();
        if (from < 0) {
            // The first move only sets the starting point. If the count is 1000 at the call and
            // next reads 1512, a wait for 1024 frames ends at 2536.
            if (now != atCall) from = now;
            return false;
        }
        return now - from >= frames;
    });
}

} // namespace kysoundtest
