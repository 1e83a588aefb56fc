#pragma once
// The sample video clips, in the game's video folder: lossless clips whose frames are drawn in code,
// each carrying its number as a block code (PlatformVideo's numbered frames). "Sample.mkv" has a
// sound track of constant levels; "OneFrame.mkv" a single frame; the pack "Anims.pak" holds a clip
// as its record "TRANSIT"; "Truncated.mkv" is the first half of "Sample.mkv", the broken one.
#include <cstdint>
#include <string>

struct SampleClipInfo {
    const char* file;
    int32_t width;
    int32_t height;
    int32_t frames;
    int32_t rate; // frames a second
};
inline constexpr SampleClipInfo kSampleClip{"Sample.mkv", 160, 120, 20, 10};
inline constexpr SampleClipInfo kSampleOneFrameClip{"OneFrame.mkv", 64, 48, 1, 10};
inline constexpr SampleClipInfo kSamplePackedClip{"Anims.pak", 96, 64, 8, 15};
inline constexpr const char* kSamplePackedClipRecord = "TRANSIT";
inline constexpr const char* kSampleTruncatedClip = "Truncated.mkv";
// The levels of the sample clip's sound track, left and right, for its whole length.
inline constexpr int16_t kSampleClipLeft = 6000;
inline constexpr int16_t kSampleClipRight = 3000;

// Writes the clips into `videoDir` (made when missing). False with the reason when one cannot be
// written.
bool WriteSampleVideos(const std::string& videoDir, std::string& error);
