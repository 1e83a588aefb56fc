#include "PlatformSound/impl/KyFFmpegAudio.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace ky {

namespace {

#define KY_STR2(x) #x
#define KY_STR(x) KY_STR2(x)

// The sonames of the major versions the headers describe.
struct Library {
    const char* soname;
    void* handle = nullptr;
};
Library g_avutil{"libavutil.so." KY_STR(LIBAVUTIL_VERSION_MAJOR)};
Library g_avcodec{"libavcodec.so." KY_STR(LIBAVCODEC_VERSION_MAJOR)};
Library g_avformat{"libavformat.so." KY_STR(LIBAVFORMAT_VERSION_MAJOR)};
Library g_swresample{"libswresample.so." KY_STR(LIBSWRESAMPLE_VERSION_MAJOR)};

FFmpegAudio g_functions;
bool g_loaded = false;

bool Load() {
    for (Library* lib : {&g_avutil, &g_avcodec, &g_avformat, &g_swresample}) {
        // Kept loaded for the rest of the process.
        lib->handle = dlopen(lib->soname, RTLD_NOW | RTLD_LOCAL);
        if (!lib->handle) return false;
    }
#define KY_FFMPEG_LOAD(lib, name)                                                                            \
    g_functions.name = reinterpret_cast<decltype(&::name)>(dlsym(g_##lib.handle, #name));                    \
    if (!g_functions.name) return false;
    KY_FFMPEG_AUDIO_FUNCTIONS(KY_FFMPEG_LOAD)
#undef KY_FFMPEG_LOAD
    // Broken stream files are reported through the stream calls' results, not on stderr.
    g_functions.av_log_set_level(AV_LOG_QUIET);
    return true;
}

} // namespace

const FFmpegAudio* LoadFFmpegAudio() {
    static std::once_flag once;
    std::call_once(once, [] { g_loaded = Load(); });
    return g_loaded ? &g_functions : nullptr;
}

} // namespace ky
