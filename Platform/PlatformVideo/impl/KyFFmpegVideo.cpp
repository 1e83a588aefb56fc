/*
 * Loads four FFmpeg libraries with dlopen and fills one process-wide table of their functions,
 * expanding the header's list to look each one up by name. The first LoadFFmpegVideo call does the
 * work; its result, good or bad, is kept for later calls.
 */
#include "PlatformVideo/impl/KyFFmpegVideo.h"

#include <dlfcn.h>

#include <mutex>

namespace ky {

namespace {

// Two steps, so that a version macro is expanded to its number before # turns it into a string.
#define KY_VIDEO_STR2(x) #x
#define KY_VIDEO_STR(x) KY_VIDEO_STR2(x)

// The sonames of the major versions the headers describe.
struct VideoLibrary {
    const char* soname;
    void* handle = nullptr;
};
VideoLibrary g_video_avutil{"libavutil.so." KY_VIDEO_STR(LIBAVUTIL_VERSION_MAJOR)};
VideoLibrary g_video_avcodec{"libavcodec.so." KY_VIDEO_STR(LIBAVCODEC_VERSION_MAJOR)};
VideoLibrary g_video_avformat{"libavformat.so." KY_VIDEO_STR(LIBAVFORMAT_VERSION_MAJOR)};
VideoLibrary g_video_swresample{"libswresample.so." KY_VIDEO_STR(LIBSWRESAMPLE_VERSION_MAJOR)};

FFmpegVideo g_videoFunctions;
// Kept apart from the table, which may be partly filled when a load fails.
bool g_videoLoaded = false;

bool LoadVideoLibraries() {
    for (VideoLibrary* lib : {&g_video_avutil, &g_video_avcodec, &g_video_avformat, &g_video_swresample}) {
        // Kept loaded for the rest of the process.
        lib->handle = dlopen(lib->soname, RTLD_NOW | RTLD_LOCAL);
        if (!lib->handle) return false;
    }
#define KY_FFMPEG_VIDEO_LOAD(lib, name)                                                                      \
    g_videoFunctions.name = reinterpret_cast<decltype(&::name)>(dlsym(g_video_##lib.handle, #name));         \
    if (!g_videoFunctions.name) return false;
    KY_FFMPEG_VIDEO_FUNCTIONS(KY_FFMPEG_VIDEO_LOAD)
#undef KY_FFMPEG_VIDEO_LOAD
    // Broken clips are reported through the clip's calls, not on stderr.
    g_videoFunctions.av_log_set_level(AV_LOG_QUIET);
    return true;
}

} // namespace

const FFmpegVideo* LoadFFmpegVideo() {
    static std::once_flag once;
    std::call_once(once, [] { g_videoLoaded = LoadVideoLibraries(); });
    return g_videoLoaded ? &g_videoFunctions : nullptr;
}

} // namespace ky
