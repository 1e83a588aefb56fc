#pragma once
// The sample's ambient wave store "AudioRgn.wdb": one sound for each name the map's ambient regions
// use, each a stereo wave of one constant level (its own, so that a recording of the output tells
// the sounds and their volumes apart).
#include <cstdint>
#include <string>
#include <vector>

struct SampleAmbientSound {
    std::string name;
    int16_t level;
};

// The 18 sounds in the order they are written.
const std::vector<SampleAmbientSound>& SampleAmbientSounds();
// Writes AudioRgn.wdb into `soundsDir` (made when missing); false with the reason.
bool WriteSampleAmbientSounds(const std::string& soundsDir, std::string& error);
