// Opens the input as a video clip, from its file and from a byte range of a larger file, and
// decodes its first frames (the decoder thread, the frame table and the picture conversion), going
// round once past the last frame.
#include "PlatformVideo/KyVideoClip.h"
#include "PlatformVideo/KyVideoWriter.h"
#include "TestSupport/KyFuzzScratch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void PlayClip(ky::VideoClip* clip) {
    if (!clip) return;
    const int32_t frames = clip->FrameCount() < 6 ? clip->FrameCount() + 1 : 6;
    for (int32_t i = 0; i < frames; ++i) {
        clip->IsFrameDue();
        if (clip->DoFrame()) ky::ReadFrameNumber(clip->Width(), clip->Height(), clip->FramePixels(), clip->FramePitch());
        clip->NextFrame();
    }
    ky::VideoClip::Close(clip);
}

// Clips written by the project's own writer, with and without sound, as starting points.
void WriteVideoSeeds(const std::string& folder) {
    for (int sound = 0; sound < 2; ++sound) {
        ky::VideoClipSpec spec;
        spec.width = 32;
        spec.height = 16;
        spec.frames = 3;
        spec.draw = [](int32_t i, uint8_t* bgr, int32_t pitch) { ky::DrawNumberedFrame(i, 32, 16, bgr, pitch); };
        if (sound) spec.sound.assign(44100 / 10 * 3 * 2, 1000);
        std::string error;
        ky::WriteVideoClip(folder + "/seed" + std::to_string(sound), spec, error);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KY_FUZZ_WRITE_SEEDS")) WriteVideoSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kytest::FuzzScratchFile file("videoclip", ".mkv");
    if (!file.Write(data, size)) return 0;
    PlayClip(ky::VideoClip::Open(file.Path(), true));
    // The same bytes as a record in the middle of a file.
    std::vector<uint8_t> packed(size + 100, 0x55);
    std::copy(data, data + size, packed.begin() + 50);
    if (!file.Write(packed.data(), packed.size())) return 0;
    const int fd = open(file.Path().c_str(), O_RDONLY);
    if (fd < 0) return 0;
    if (lseek(fd, 50, SEEK_SET) == 50) PlayClip(ky::VideoClip::OpenRange(fd, size, false));
    close(fd);
    return 0;
}
