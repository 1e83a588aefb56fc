/*
 * Keeps a single list of FFmpeg functions and expands it into a table of typed function pointers;
 * the loader expands the same list again to fill that table, so declaration and lookup cannot
 * drift apart. Callers get the table from LoadFFmpegVideo, check it for null once and then call
 * through it, as in av->av_frame_alloc(). The FFmpeg headers supply the types, constants and
 * macros, which need no entry in the list. Callers also read and write FFmpeg structs directly, so
 * the loaded libraries must have the struct layouts of these headers, which is why the major
 * versions have to match.
 */
#pragma once
// The FFmpeg functions the video clips and the clip writer use, loaded from the shared libraries on
// first use, so that programs and tests that never open a clip do not load FFmpeg and the codec
// libraries it pulls in. Inside the video library only.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace ky {

// Each entry names a library and a function in it. The first argument is pasted onto g_video_ by
// the loader, so it must be avutil, avcodec, avformat or swresample; the second becomes the
// field's name, its type and the string given to dlsym. X(avutil, av_malloc), for example,
// declares the field av_malloc and fills it from g_video_avutil.handle. A function has to be
// listed here before it can be called through the table, and one that cannot be found makes the
// whole load fail, not just calls to it. A // comment inside the list would swallow the entries
// after it, because the backslashes join the lines.
#define KY_FFMPEG_VIDEO_FUNCTIONS(X)                                                                         \
    X(avutil, av_dict_set)                                                                                   \
    X(avutil, av_dict_free)                                                                                  \
    X(avutil, av_log_set_level)                                                                              \
    X(avutil, av_malloc)                                                                                     \
    X(avutil, av_freep)                                                                                      \
    X(avutil, av_frame_alloc)                                                                                \
    X(avutil, av_frame_free)                                                                                 \
    X(avutil, av_frame_unref)                                                                                \
    X(avutil, av_frame_get_buffer)                                                                           \
    X(avutil, av_frame_make_writable)                                                                        \
    X(avutil, av_rescale_q)                                                                                  \
    X(avcodec, avcodec_find_decoder)                                                                         \
    X(avcodec, avcodec_find_encoder)                                                                         \
    X(avcodec, avcodec_alloc_context3)                                                                       \
    X(avcodec, avcodec_parameters_to_context)                                                                \
    X(avcodec, avcodec_parameters_from_context)                                                              \
    X(avcodec, avcodec_open2)                                                                                \
    X(avcodec, avcodec_receive_frame)                                                                        \
    X(avcodec, avcodec_send_packet)                                                                          \
    X(avcodec, avcodec_send_frame)                                                                           \
    X(avcodec, avcodec_receive_packet)                                                                       \
    X(avcodec, avcodec_free_context)                                                                         \
    X(avcodec, av_packet_alloc)                                                                              \
    X(avcodec, av_packet_free)                                                                               \
    X(avcodec, av_packet_unref)                                                                              \
    X(avcodec, av_packet_rescale_ts)                                                                         \
    X(avformat, avio_alloc_context)                                                                          \
    X(avformat, avio_context_free)                                                                           \
    X(avformat, avio_open)                                                                                   \
    X(avformat, avio_closep)                                                                                 \
    X(avformat, avformat_alloc_context)                                                                      \
    X(avformat, avformat_alloc_output_context2)                                                              \
    X(avformat, avformat_free_context)                                                                       \
    X(avformat, avformat_new_stream)                                                                         \
    X(avformat, avformat_write_header)                                                                       \
    X(avformat, av_interleaved_write_frame)                                                                  \
    X(avformat, av_write_trailer)                                                                            \
    X(avformat, avformat_open_input)                                                                         \
    X(avformat, avformat_find_stream_info)                                                                   \
    X(avformat, av_read_frame)                                                                               \
    X(avformat, avformat_close_input)                                                                        \
    X(swresample, swr_alloc_set_opts2)                                                                       \
    X(swresample, swr_init)                                                                                  \
    X(swresample, swr_get_out_samples)                                                                       \
    X(swresample, swr_convert)                                                                               \
    X(swresample, swr_free)

// One pointer for each entry of the list, named like the function it stands for. The :: in
// decltype picks FFmpeg's global declaration rather than the field of the same name, so a call
// through the table is checked against the real signature. decltype does not evaluate its operand,
// so naming a function here creates no link-time reference to it. The pointers start null and are
// filled in list order; the loader stops at the first one missing, so a table is handed out only
// when it is complete.
struct FFmpegVideo {
#define KY_FFMPEG_VIDEO_DECLARE(lib, name) decltype(&::name) name = nullptr;
    KY_FFMPEG_VIDEO_FUNCTIONS(KY_FFMPEG_VIDEO_DECLARE)
#undef KY_FFMPEG_VIDEO_DECLARE
};

// The functions, loaded once (from the library versions the program was built against); null when
// a library or a function is missing. Safe from any thread.
const FFmpegVideo* LoadFFmpegVideo();

} // namespace ky
