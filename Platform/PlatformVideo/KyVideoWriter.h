#pragma once
// Writes video clips that the clips of KyVideoClip.h read: Matroska with lossless FFV1 pictures
// and, when given, a 16-bit stereo PCM sound track. Made for data built in code (the sample data
// and tests): every picture is drawn by a callback.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ky {

struct VideoClipSpec {
    int32_t width = 0;
    int32_t height = 0;
    // Frames per second as a fraction.
    int32_t rateNumerator = 10;
    int32_t rateDenominator = 1;
    int32_t frames = 0;
    // Draws frame `index` (from 0): height rows of width blue-green-red pixels, `pitch` bytes a row.
    std::function<void(int32_t index, uint8_t* bgr, int32_t pitch)> draw;
    // Interleaved stereo frames at soundRate; empty for a clip without sound.
    std::vector<int16_t> sound;
    int32_t soundRate = 44100;
};

// The pictures of the clips made in code: frame `index` carries its number (from 0) as a block code,
// 16 blocks across the top eighth of the picture, the highest bit first, white for 1 and black for
// 0; below it a colour pattern that changes from frame to frame.
void DrawNumberedFrame(int32_t index, int32_t width, int32_t height, uint8_t* bgr, int32_t pitch);
// The number a picture of DrawNumberedFrame carries, read from the centres of its blocks.
int32_t ReadFrameNumber(int32_t width, int32_t height, const uint8_t* bgr, int32_t pitch);

// False with a reason when the clip cannot be written (a bad spec, no FFmpeg, a file error).
bool WriteVideoClip(const std::string& path, const VideoClipSpec& spec, std::string& error);

} // namespace ky
