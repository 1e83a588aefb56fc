/*
 * Reads the environment afresh on each call, so nothing is cached.
 */
#include "PlatformBase/KyHeadless.h"

#include <cstdlib>
#include <cstring>

namespace ky {

bool IsHeadless() {
    const char* v = std::getenv("KY_HEADLESS");
    return v && *v && std::strcmp(v, "0") != 0;
}

} // namespace ky
