#pragma once
// The "display" page: a test card drawn straight through the display device. A grey ramp, colour
// bars and a stepped ramp lie under one texture of each way of drawing (opaque with colour key, 50 %
// mix, stipple, additive, subtractive), each labelled with its kind in the sample letter set.
#include "Display2/IKyRasterizer.h"

class CDemoPageDisplay {
public:
    static constexpr int32_t kSampleCount = 5;
    static constexpr int32_t kSampleSide = 128;
    static constexpr int32_t kSampleTop = 200;

    // The left edge of the n-th sample texture on the screen.
    static int32_t SampleLeft(int32_t n) { return 16 + n * 158; }
    static bool Draw(IKyRasterizer& display);
};
