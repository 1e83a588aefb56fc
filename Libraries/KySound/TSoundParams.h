#pragma once
// The parameters of one play of a sound: a volume in percent and a pan position.
#include <cstdint>

struct TSoundParams {
    int32_t volume = 100; // 0..100, a percentage of the effects volume
    int32_t pan = 64;     // 0 left .. 64 centre .. 127 right

    TSoundParams() = default;
    // Refuse a value outside its range and keep the old one.
    bool SetVolume(int32_t v);
    bool SetPan(int32_t p);
    int32_t GetVolume() const { return volume; }
    int32_t GetPan() const { return pan; }
};
