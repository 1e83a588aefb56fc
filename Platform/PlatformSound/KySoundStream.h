#pragma once
// A sound played as a stream from a file (".mp3" or ".wav"): a decoder thread of its own reads
// and decodes the file ahead of the output and the output mixes it beside the sample voices, so
// any number of streams can play at once. Position and length are in milliseconds.
//
// Threads: the calls may come from any thread. The end routine runs on the library's audio thread
// when the stream has played out its loop count; it must not call back into the library. After
// Close returns, the routine is never called again.
#include "PlatformSound/KySoundLibrary.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ky {

class SoundDriver;

class SoundStream {
public:
    static constexpr int32_t STATUS_DONE = 2;    // played out (or failed while decoding)
    static constexpr int32_t STATUS_PLAYING = 4; // started (a paused stream keeps this status)
    static constexpr int32_t STATUS_STOPPED = 8; // opened or positioned, not started

    using EndRoutine = void (*)(SoundStream* stream, void* user);

    // Opens a file for streaming on the driver; the file is taken as a plain local file path (no
    // URL or protocol prefix is honoured) and must hold MP3 or WAV audio. Null without a driver or
    // when the file cannot be opened or holds no audio that can be decoded. The stream starts
    // stopped at position 0 with volume 127 and loop count 1, and is decoded ahead at once.
    static SoundStream* Open(SoundDriver* driver, const std::string& path);
    // Stops the stream, ends its decoder and frees it. Null does nothing.
    static void Close(SoundStream* stream);

    // Plays from the current position; a stream that has played out starts again from 0. Clears a
    // pause.
    void Start();
    // Holds (on) or continues (off) the stream where it is.
    void Pause(bool on);
    bool IsPaused() const;
    // How often the stream plays; 0 loops until it is closed. Negative counts are taken as 1.
    void SetLoopCount(int32_t count);
    int32_t LoopCount() const;
    // 0..127, clamped; applies at once.
    void SetVolume(int32_t volume);
    int32_t Volume() const;
    // Moves to a position (clamped to 0 and the length when the length is known); a stream that
    // had played out becomes stopped there.
    void SetPosition(int32_t ms);
    // The position of the next frame to play.
    int32_t Position() const;
    // The length of one play of the file, 0 when the file does not tell.
    int32_t Length() const;
    int32_t Status() const;
    void SetEndRoutine(EndRoutine routine, void* user);
    // True once the decoder holds all it reads ahead of the position (or the rest of the file's
    // loops): the output can then mix it for a while without waiting for the decoder. Tests wait
    // on it before they start streams that must begin together.
    bool IsDecodedAhead() const;

    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

private:
    struct Impl;
    explicit SoundStream(std::unique_ptr<Impl> impl);
    ~SoundStream();

    std::unique_ptr<Impl> m;
};

} // namespace ky
