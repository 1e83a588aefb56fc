#pragma once
// The sample packs' sounds: a 16-bit stereo PCM wave image at 44100 frames a second, whose frame i
// has the level `levelAt(i)` on both channels.
#include <cstdint>
#include <vector>

template <typename LevelAt>
std::vector<uint8_t> SampleStereoWave(int frames, LevelAt levelAt) {
    std::vector<uint8_t> b;
    auto le16 = [&](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto le32 = [&](uint32_t v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    };
    const uint32_t data = uint32_t(frames) * 4;
    b.reserve(44 + data);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    le32(36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le32(16);
    le16(1);
    le16(2);
    le32(44100);
    le32(44100 * 4);
    le16(4);
    le16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    le32(data);
    for (int i = 0; i < frames; ++i) {
        const uint16_t v = uint16_t(int16_t(levelAt(i)));
        le16(v);
        le16(v);
    }
    return b;
}
