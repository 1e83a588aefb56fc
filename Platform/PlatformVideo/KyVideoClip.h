#pragma once
// The video library of the platform layer: a clip read from a file, or from a byte range of an open
// file (a record of a pack), decoded frame by frame over FFmpeg. The clip is demultiplexed and
// decoded on a thread of its own, a few frames ahead, which only posts its frames into a bounded
// queue; its sound track joins the sound library's output through a feed. Clips in Matroska with
// FFV1 pictures and PCM sound, and ".bik" files through FFmpeg's own decoder of that format, are
// accepted; nothing else is opened.
//
// Frames are counted from 1. A clip has a current frame; DoFrame makes it the decoded picture (24
// bits, blue-green-red, `FramePitch` bytes a row) and NextFrame moves on, wrapping to frame 1 after
// the last. Whether the current frame's time has come (IsFrameDue) is measured on the clip's own
// millisecond clock against the frame timestamps of the file, from the moment the clip was opened
// or went to frame 1.
//
// Threads: a clip is used from one thread; its decoder thread is its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ky {

class SoundDriver;

class VideoClip {
public:
    // A clip of more frames than this is refused.
    static constexpr int32_t MAX_FRAMES = 1000000;
    // Nor one of a side above this (the decoded frames are held in memory).
    static constexpr int32_t MAX_SIDE = 4096;

    // The output every clip opened later sends its sound to; null: later clips are silent.
    static void SetSoundOutput(SoundDriver* driver);
    static SoundDriver* GetSoundOutput();

    // Opens a clip file (a plain local path). `loop`: the decoder goes on from frame 1 after the
    // last frame, as NextFrame does; without it the decoder stops there until GoToFirst. Null when
    // the file does not open, or holds no video of an accepted format, or none that can be decoded.
    static VideoClip* Open(const std::string& path, bool loop);
    // Opens the clip stored in `size` bytes of the open descriptor `fd` from its current position
    // (size 0: up to the end of the file). The descriptor stays the caller's, who closes it after
    // the clip; its position is left alone.
    static VideoClip* OpenRange(int fd, uint64_t size, bool loop);
    // Ends the decoder and frees the clip. Null does nothing.
    static void Close(VideoClip* clip);

    int32_t Width() const;
    int32_t Height() const;
    int32_t FrameCount() const;
    // The current frame, from 1.
    int32_t FrameNumber() const;
    // The frame rate of the file as a fraction (frames per second = numerator / denominator).
    int32_t RateNumerator() const;
    int32_t RateDenominator() const;
    // When frame `number` (from 1) is due, in milliseconds after frame 1.
    int32_t FrameTime(int32_t number) const;
    bool HasSound() const;

    // The clock IsFrameDue reads (milliseconds, wrapping at 2^32); the default is the process's
    // millisecond clock. Tests step one of their own. Restarts the timing as GoToFirst does.
    void SetClock(std::function<uint32_t()> clock);

    // Makes frame 1 current and restarts the timing, the decoder and the sound.
    void GoToFirst();
    // Makes the next frame current; after the last one, frame 1 (as GoToFirst, without a loop).
    void NextFrame();
    // True once the current frame's time has come.
    bool IsFrameDue() const;
    // Makes the current frame the decoded picture, waiting for the decoder when it is not there yet.
    // False when the decoder cannot give it (a broken stream); the picture then stays as it was.
    bool DoFrame();
    // The decoded picture: Height() rows of Width() blue-green-red pixels; black before DoFrame.
    const uint8_t* FramePixels() const;
    int32_t FramePitch() const;

    // The sound track's level: 32768 plays it as decoded, 0 silences it, 65536 doubles it.
    void SetVolume(int32_t level);
    int32_t Volume() const;
    // Off mutes the sound track from the output's next mixing pass; on lets it sound again.
    void SetSoundOnOff(bool on);
    bool IsSoundOn() const;
    // Frames of the sound track the output has taken so far (0 without sound).
    int64_t SoundFramesMixed() const;

    VideoClip(const VideoClip&) = delete;
    VideoClip& operator=(const VideoClip&) = delete;

private:
    struct Impl;
    explicit VideoClip(std::unique_ptr<Impl> impl);
    ~VideoClip();

    std::unique_ptr<Impl> m;
};

} // namespace ky
