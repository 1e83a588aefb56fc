/*
 * Writes a Matroska file of FFV1 pictures and optional PCM sound, and draws and reads back
 * pictures numbered in 16 bits. WriteVideoClip checks the spec and opens the encoders before the
 * file's header is written, since the header carries the stream parameters they supply. Each
 * picture then goes from the draw callback through a BGR buffer into a BGR0 frame and through
 * Encode to the muxer, followed by the sound up to that picture's end. Flushing the encoders and
 * writing the trailer finish the file; ClipWriter's destructor frees what was opened on success
 * and on early returns alike.
 */
#include "PlatformVideo/KyVideoWriter.h"

#include "PlatformVideo/impl/KyFFmpegVideo.h"

#include <algorithm>
#include <cstring>

namespace ky {

namespace {

// The writer's FFmpeg objects, freed together.
struct ClipWriter {
    const FFmpegVideo* av = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool fileOpen = false;

    ~ClipWriter() {
        if (!av) return;
        av->av_frame_free(&frame);
        av->av_packet_free(&packet);
        av->avcodec_free_context(&video);
        av->avcodec_free_context(&audio);
        if (format) {
            // avformat_free_context does not close pb, so the file is closed first, while format
            // still exists.
            if (fileOpen) av->avio_closep(&format->pb);
            av->avformat_free_context(format);
        }
    }

    // Allocates the encoder, lets setUp fill in its parameters and opens it on a new stream. On
    // failure it frees the context and returns null, while a stream already made stays with format
    // and is freed with it.
    AVCodecContext* OpenEncoder(AVCodecID id, AVStream*& stream, const std::function<void(AVCodecContext*)>& setUp) {
        const AVCodec* codec = av->avcodec_find_encoder(id);
        if (!codec) return nullptr;
        AVCodecContext* c = av->avcodec_alloc_context3(codec);
        if (!c) return nullptr;
        setUp(c);
        // The flag has to be set before avcodec_open2: it makes the encoder put its global headers
        // into extradata, which avcodec_parameters_from_context then copies to the stream for the
        // file's header.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        stream = av->avformat_new_stream(format, nullptr);
        if (!stream || av->avcodec_open2(c, codec, nullptr) < 0 ||
            av->avcodec_parameters_from_context(stream->codecpar, c) < 0) {
            av->avcodec_free_context(&c);
            return nullptr;
        }
        stream->time_base = c->time_base;
        return c;
    }

    // Sends one frame (null: the end) and writes every packet the encoder gives back.
    bool Encode(AVCodecContext* c, AVStream* st, const AVFrame* in) {
        if (av->avcodec_send_frame(c, in) < 0) return false;
        for (;;) {
            const int r = av->avcodec_receive_packet(c, packet);
            // EAGAIN means the encoder wants another frame, AVERROR_EOF that a flush is complete;
            // both are the normal end of the loop.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // The muxer may have replaced the stream's time base in avformat_write_header, so the
            // encoder's ticks are converted for each packet.
            av->av_packet_rescale_ts(packet, c->time_base, st->time_base);
            packet->stream_index = st->index;
            if (av->av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }
};

} // namespace

namespace {

constexpr int32_t kClipCodeBits = 16;

// Shared by drawing and reading so that both agree on the code's height: 48 rows give 6, and fewer
// than 8 still give 1.
int32_t ClipCodeRows(int32_t height) {
    return std::max(height / 8, 1);
}

} // namespace

void DrawNumberedFrame(int32_t index, int32_t width, int32_t height, uint8_t* bgr, int32_t pitch) {
    const int32_t codeRows = ClipCodeRows(height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bgr + size_t(y) * size_t(pitch);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = row + size_t(x) * 3;
            if (y < codeRows) {
                // At width 64 each block is 4 pixels wide: x = 5 gives 5 * 16 / 64 = 1, the second
                // highest bit.
                const int32_t bit = x * kClipCodeBits / width;
                // Only the low 16 bits of the index are drawn, so 65536 would read back as 0.
                const uint8_t v = ((index >> (kClipCodeBits - 1 - bit)) & 1) ? 255 : 0;
                p[0] = p[1] = p[2] = v;
            } else {
                // The three channels together repeat every 32 frames, so only the code tells frame
                // 0 from frame 32.
                p[0] = uint8_t((x * 4 + index * 16) & 255);
                p[1] = uint8_t((y * 5 + index * 8) & 255);
                p[2] = uint8_t(((x + y) * 3 + index * 40) & 255);
            }
        }
    }
}

int32_t ReadFrameNumber(int32_t width, int32_t height, const uint8_t* bgr, int32_t pitch) {
    if (!bgr || width < kClipCodeBits || height <= 0) return -1;
    const int32_t y = ClipCodeRows(height) / 2;
    int32_t n = 0;
    for (int32_t bit = 0; bit < kClipCodeBits; ++bit) {
        // The middle column of the block: at width 64, bit 0 is read at 64 / 32 = 2 and bit 15 at
        // 31 * 64 / 32 = 62.
        const int32_t x = (2 * bit + 1) * width / (2 * kClipCodeBits);
        n = n * 2 + (bgr[size_t(y) * size_t(pitch) + size_t(x) * 3 + 1] > 127 ? 1 : 0);
    }
    return n;
}

bool WriteVideoClip(const std::string& path, const VideoClipSpec& spec, std::string& error) {
    if (spec.width <= 0 || spec.height <= 0 || spec.frames <= 0 || spec.rateNumerator <= 0 ||
        spec.rateDenominator <= 0 || !spec.draw || spec.soundRate <= 0 || spec.sound.size() % 2 != 0) {
        error = path + ": bad clip description";
        return false;
    }
    ClipWriter w;
    w.av = LoadFFmpegVideo();
    if (!w.av) {
        error = "FFmpeg's libraries do not load";
        return false;
    }
    const FFmpegVideo* av = w.av;
    if (av->avformat_alloc_output_context2(&w.format, nullptr, "matroska", path.c_str()) < 0 || !w.format) {
        error = path + ": no Matroska writer";
        return false;
    }
    w.video = w.OpenEncoder(AV_CODEC_ID_FFV1, w.videoStream, [&](AVCodecContext* c) {
        c->width = spec.width;
        c->height = spec.height;
        c->pix_fmt = AV_PIX_FMT_BGR0;
        // One tick is one picture, so a picture's pts is simply its index.
        c->time_base = AVRational{spec.rateDenominator, spec.rateNumerator};
        c->framerate = AVRational{spec.rateNumerator, spec.rateDenominator};
        c->gop_size = 1;
        c->thread_count = 1;
    });
    if (!w.video) {
        error = path + ": the FFV1 encoder does not open";
        return false;
    }
    w.videoStream->avg_frame_rate = AVRational{spec.rateNumerator, spec.rateDenominator};
    if (!spec.sound.empty()) {
        w.audio = w.OpenEncoder(AV_CODEC_ID_PCM_S16LE, w.audioStream, [&](AVCodecContext* c) {
            c->sample_fmt = AV_SAMPLE_FMT_S16;
            c->sample_rate = spec.soundRate;
            c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            c->time_base = AVRational{1, spec.soundRate};
        });
        if (!w.audio) {
            error = path + ": the PCM encoder does not open";
            return false;
        }
    }
    if (av->avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        error = path + ": cannot be written";
        return false;
    }
    w.fileOpen = true;
    w.frame = av->av_frame_alloc();
    w.packet = av->av_packet_alloc();
    if (!w.frame || !w.packet || av->avformat_write_header(w.format, nullptr) < 0) {
        error = path + ": the clip's header cannot be written";
        return false;
    }

    const int64_t soundFrames = int64_t(spec.sound.size() / 2);
    int64_t soundDone = 0;
    // The sound up to `until` (in sound frames), in pieces of 1024 frames.
    auto writeSound = [&](int64_t until) {
        until = std::min(until, soundFrames);
        while (w.audio && soundDone < until) {
            const int n = int(std::min<int64_t>(1024, until - soundDone));
            // Drops the previous buffer and resets the fields, because pictures and sound take
            // turns in this one frame.
            av->av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_S16;
            w.frame->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            w.frame->sample_rate = spec.soundRate;
            w.frame->nb_samples = n;
            if (av->av_frame_get_buffer(w.frame, 0) < 0) return false;
            // A stereo frame is two samples of 2 bytes each: hence the offset times 2 and the size
            // times 4.
            std::memcpy(w.frame->data[0], spec.sound.data() + soundDone * 2, size_t(n) * 4);
            w.frame->pts = soundDone;
            if (!w.Encode(w.audio, w.audioStream, w.frame)) return false;
            soundDone += n;
        }
        return true;
    };

    std::vector<uint8_t> bgr(size_t(spec.width) * size_t(spec.height) * 3);
    for (int32_t i = 0; i < spec.frames; ++i) {
        // Pixels the callback leaves alone come out black instead of showing the previous picture.
        std::fill(bgr.begin(), bgr.end(), uint8_t(0));
        spec.draw(i, bgr.data(), spec.width * 3);
        av->av_frame_unref(w.frame);
        w.frame->format = AV_PIX_FMT_BGR0;
        w.frame->width = spec.width;
        w.frame->height = spec.height;
        if (av->av_frame_get_buffer(w.frame, 0) < 0) {
            error = path + ": out of memory";
            return false;
        }
        for (int32_t y = 0; y < spec.height; ++y) {
            const uint8_t* in = bgr.data() + size_t(y) * size_t(spec.width) * 3;
            // Rows of the frame may be padded beyond width * 4 bytes, so linesize gives the step.
            uint8_t* out = w.frame->data[0] + size_t(y) * size_t(w.frame->linesize[0]);
            for (int32_t x = 0; x < spec.width; ++x) {
                out[x * 4] = in[x * 3];
                out[x * 4 + 1] = in[x * 3 + 1];
                out[x * 4 + 2] = in[x * 3 + 2];
                out[x * 4 + 3] = 0;
            }
        }
        w.frame->pts = i;
        // The sound limit is computed from the clip's start each time, so rounding does not add
        // up: at 44100 Hz and 30000/1001 pictures a second it is 1471 after one picture and 4414
        // after three, not 3 * 1471 = 4413.
        if (!w.Encode(w.video, w.videoStream, w.frame) ||
            !writeSound(int64_t(i + 1) * spec.soundRate * spec.rateDenominator / spec.rateNumerator)) {
            error = path + ": frame " + std::to_string(i + 1) + " cannot be written";
            return false;
        }
    }
    av->av_frame_unref(w.frame);
    // Sound that outlasts the pictures is sent first; null frames then drain the encoders, and the
    // trailer has to follow their last packets.
    if (!writeSound(soundFrames) || !w.Encode(w.video, w.videoStream, nullptr) ||
        (w.audio && !w.Encode(w.audio, w.audioStream, nullptr)) || av->av_write_trailer(w.format) < 0) {
        error = path + ": the clip's end cannot be written";
        return false;
    }
    return true;
}

} // namespace ky
