/*
 * Stores a volume or pan after an inclusive range check, without clamping it.
 */
#include "KySound/TSoundParams.h"

bool TSoundParams::SetVolume(int32_t v) {
    if (v < 0 || v > 100) return false;
    volume = v;
    return true;
}

bool TSoundParams::SetPan(int32_t p) {
    if (p < 0 || p > 127) return false;
    pan = p;
    return true;
}
