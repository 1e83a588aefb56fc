/*
 * Builds a table of FFmpeg function pointers from a single macro list, so the program needs no
 * link-time reference to the functions it calls through it. The list is expanded once here to
 * declare the pointers and once in the loader to look each of them up, which keeps the two in
 * step. Types and constants still come straight from the FFmpeg headers. A caller gets the table
 * from LoadFFmpegAudio, must check it for null, and then calls through its members.
 */
#pragma once
// The FFmpeg functions the streams use, loaded from the shared libraries on first use: programs
// and tests that never open a stream do not pay for loading FFmpeg and the codec libraries it pulls
// in. Inside the sound library only.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace ky {

// Each entry pairs a library with one of its functions. The loader pastes the first name into a
// handle, so X(avutil, av_dict_set) is looked up by name in g_avutil.handle. A new function needs
// just one entry here, but a name that cannot be found makes the whole load fail, not only that
// call.
#define KY_FFMPEG_AUDIO_FUNCTIONS(X)                                                                         \
    X(avutil, av_dict_set)                                                                                   \
    X(avutil, av_dict_free)                                                                                  \
    X(avutil, av_log_set_level)                                                                              \
    X(avutil, av_frame_alloc)                                                                                \
    X(avutil, av_frame_free)                                                                                 \
    X(avutil, av_frame_unref)                                                                                \
    X(avutil, av_rescale_q)                                                                                  \
    X(avutil, av_rescale)                                                                                    \
    X(avcodec, avcodec_alloc_context3)                                                                       \
    X(avcodec, avcodec_parameters_to_context)                                                                \
    X(avcodec, avcodec_open2)                                                                                \
    X(avcodec, avcodec_receive_frame)                                                                        \
    X(avcodec, avcodec_send_packet)                                                                          \
    X(avcodec, avcodec_flush_buffers)                                                                        \
    X(avcodec, avcodec_free_context)                                                                         \
    X(avcodec, av_packet_alloc)                                                                              \
    X(avcodec, av_packet_free)                                                                               \
    X(avcodec, av_packet_unref)                                                                              \
    X(avformat, avformat_open_input)                                                                         \
    X(avformat, avformat_find_stream_info)                                                                   \
    X(avformat, av_find_best_stream)                                                                         \
    X(avformat, av_read_frame)                                                                               \
    X(avformat, avformat_seek_file)                                                                          \
    X(avformat, avformat_close_input)                                                                        \
    X(swresample, swr_alloc_set_opts2)                                                                       \
    X(swresample, swr_init)                                                                                  \
    X(swresample, swr_get_out_samples)                                                                       \
    X(swresample, swr_convert)                                                                               \
    X(swresample, swr_free)

// Members carry the names of the functions, so a call differs from a direct one only by the table
// in front of it.
struct FFmpegAudio {
// The leading :: picks the global function and not the member of the same name. decltype does not
// evaluate its operand, so the type follows the included header without linking to the function.
#define KY_FFMPEG_DECLARE(lib, name) decltype(&::name) name = nullptr;
    // For av_frame_alloc this yields a member av_frame_alloc of type decltype(&::av_frame_alloc),
    // null until the loader fills it.
    KY_FFMPEG_AUDIO_FUNCTIONS(KY_FFMPEG_DECLARE)
#undef KY_FFMPEG_DECLARE
};

// The functions, loaded once (from the library versions the program was built against); null when
// a library or a function is missing. Safe from any thread.
const FFmpegAudio* LoadFFmpegAudio();

} // namespace ky
