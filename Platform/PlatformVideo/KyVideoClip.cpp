/*
 * Plays a video clip from a whole file or a byte range of one, decoding with FFmpeg on a thread of
 * its own and handing out pictures as 24-bit blue-green-red rows. Opening a clip scans its packets
 * for size, frame times and sound; the first DoFrame that needs a picture starts the decoder. That
 * thread posts converted frames to a short queue and pushes sound to a feed, while the caller
 * moves on with NextFrame, asks IsFrameDue and takes the matching picture with DoFrame. The queue,
 * the generation and the end flags are shared under one mutex; GoToFirst raises the generation so
 * that older work is dropped. The scan results are written before the thread exists and stay fixed
 * afterwards.
 */
#include "PlatformVideo/KyVideoClip.h"

#include "PlatformBase/KyClock.h"
#include "PlatformBase/KyFileIo.h"
#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/KySoundFeed.h"
#include "PlatformVideo/impl/KyFFmpegVideo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ky {

namespace {

// Frames the decoder keeps ready ahead of the clip's current one.
constexpr size_t kClipQueuedFrames = 3;
// The reading buffer of the I/O context.
constexpr int kClipIoBuffer = 32768;
// The demultiplexers and decoders a clip may use: nothing else of FFmpeg reads our files.
constexpr const char* kClipFormats = "matroska,bink";
// A stream with a codec outside these lists is passed over when the tracks are chosen, even if its
// container was accepted.
constexpr AVCodecID kClipVideoCodecs[] = {AV_CODEC_ID_FFV1, AV_CODEC_ID_BINKVIDEO};
constexpr AVCodecID kClipAudioCodecs[] = {AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_BINKAUDIO_RDFT,
                                          AV_CODEC_ID_BINKAUDIO_DCT};

// Shared by all clips. A clip opens its feed from it once, in StartDecoder, so a driver set later
// does not give sound to a clip that is already decoding.
std::atomic<SoundDriver*> g_clipSoundOutput{nullptr};

// A byte range of a file, read through positioned reads so that the descriptor's own position
// stays the caller's.
struct ClipRange {
    int fd = -1;
    uint64_t start = 0;
    uint64_t size = 0;
    // Relative to start, not to the file: the demultiplexer sees the range as a file of its own
    // that begins at 0.
    uint64_t pos = 0;

    // FFmpeg's read callback. A request is cut at the end of the range: with size 100 and pos 90,
    // a request for 32768 bytes reads 10, and the next one gets end of file.
    static int Read(void* opaque, uint8_t* buf, int size) {
        auto* r = static_cast<ClipRange*>(opaque);
        if (r->pos >= r->size) return AVERROR_EOF;
        const size_t want = size_t(std::min<uint64_t>(uint64_t(size), r->size - r->pos));
        ssize_t n;
        // A signal may interrupt the read before any byte arrives; that is no error of the file,
        // so the read is repeated.
        do {
            n = pread(r->fd, buf, want, off_t(r->start + r->pos));
        } while (n < 0 && errno == EINTR);
        if (n < 0) return AVERROR(EIO);
        // The file ended before the range did. FFmpeg expects the end-of-file code here rather
        // than a count of 0.
        if (n == 0) return AVERROR_EOF;
        r->pos += uint64_t(n);
        return int(n);
    }
    // FFmpeg's seek callback, which only moves pos. With size 100, SEEK_END and offset -10 give
    // 90. A place past the end is accepted, and the next Read then reports end of file.
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* r = static_cast<ClipRange*>(opaque);
        // AVSEEK_FORCE is a flag added to whence, so it has to go before the comparisons below.
        whence &= ~AVSEEK_FORCE;
        // A question about the size, not a move: pos must stay as it is.
        if (whence == AVSEEK_SIZE) return int64_t(r->size);
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = int64_t(r->pos);
        else if (whence == SEEK_END)
            base = int64_t(r->size);
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        const int64_t at = base + offset;
        if (at < 0) return AVERROR(EINVAL);
        r->pos = uint64_t(at);
        return at;
    }
};

// One opened input: the demultiplexer over the range with the decoders of the two tracks.
struct ClipInput {
    const FFmpegVideo* av = nullptr;
    // FFmpeg keeps the address of this member as the callbacks' opaque pointer, so an opened
    // ClipInput must stay where it is in memory.
    ClipRange range;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1;
    // Set by Open for any accepted sound track, even when its decoder was not asked for. Scan
    // relies on that to learn of sound without opening a decoder.
    int audioIndex = -1;

    ~ClipInput() { Close(); }

    // Works after an Open that stopped at any step, since the members not reached are still null.
    // The demultiplexer goes before the I/O context because it reads through it.
    void Close() {
        if (!av) return;
        av->avcodec_free_context(&video);
        av->avcodec_free_context(&audio);
        if (format) av->avformat_close_input(&format);
        if (io) {
            // With custom I/O the caller frees the context and its buffer. The buffer is taken
            // from the context, not from the pointer Open allocated, because FFmpeg may have
            // replaced it.
            av->av_freep(&io->buffer);
            av->avio_context_free(&io);
        }
        videoIndex = audioIndex = -1;
    }

    template <size_t N>
    static bool Accepted(AVCodecID id, const AVCodecID (&list)[N]) {
        return std::find(std::begin(list), std::end(list), id) != std::end(list);
    }

    // Gives an opened decoder that the caller owns, or null. On failure avcodec_free_context also
    // clears c, so the return at the end gives null in that case too.
    AVCodecContext* OpenDecoder(AVStream* st) {
        const AVCodec* codec = av->avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) return nullptr;
        AVCodecContext* c = av->avcodec_alloc_context3(codec);
        if (!c) return nullptr;
        // One decoding thread: the clip's own thread is the one that runs ahead.
        c->thread_count = 1;
        if (av->avcodec_parameters_to_context(c, st->codecpar) < 0 || av->avcodec_open2(c, codec, nullptr) < 0)
            av->avcodec_free_context(&c);
        return c;
    }

    // `wantAudio`: open the sound track's decoder as well (when there is an accepted one).
    bool Open(const FFmpegVideo* functions, int fd, uint64_t start, uint64_t size, bool wantAudio) {
        av = functions;
        range = ClipRange{fd, start, size, 0};
        // Must come from FFmpeg's own allocator, as the I/O context may free or reallocate it.
        auto* buffer = static_cast<unsigned char*>(av->av_malloc(kClipIoBuffer));
        if (!buffer) return false;
        io = av->avio_alloc_context(buffer, kClipIoBuffer, 0, &range, &ClipRange::Read, nullptr, &ClipRange::Seek);
        if (!io) {
            // The context was not made, so nothing else owns the buffer and Close would not find
            // it.
            av->av_freep(&buffer);
            return false;
        }
        format = av->avformat_alloc_context();
        if (!format) return false;
        // Setting pb before the open makes FFmpeg read through the callbacks; that is why no file
        // name is passed below.
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        AVDictionary* options = nullptr;
        av->av_dict_set(&options, "format_whitelist", kClipFormats, 0);
        const int r = av->avformat_open_input(&format, nullptr, nullptr, &options);
        // The open leaves the options it did not use in the dictionary, which still has to be
        // freed on success and on failure.
        av->av_dict_free(&options);
        if (r < 0) return false; // the context is freed by the failed open
        if (av->avformat_find_stream_info(format, nullptr) < 0) return false;
        // The first accepted stream of each kind is taken, and later ones are ignored. A clip
        // without accepted video fails, while sound is optional.
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* par = format->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0 && Accepted(par->codec_id, kClipVideoCodecs))
                videoIndex = int(i);
            if (par->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0 && Accepted(par->codec_id, kClipAudioCodecs))
                audioIndex = int(i);
        }
        if (videoIndex < 0) return false;
        video = OpenDecoder(format->streams[videoIndex]);
        if (!video) return false;
        if (audioIndex >= 0 && wantAudio) {
            audio = OpenDecoder(format->streams[audioIndex]);
            // A sound decoder that fails, or gives no usable rate or channel count, costs only the
            // sound: the clip goes on as a silent one.
            if (!audio || audio->sample_rate <= 0 || audio->ch_layout.nb_channels <= 0) {
                av->avcodec_free_context(&audio);
                audioIndex = -1;
            }
        }
        return true;
    }
};

inline uint8_t ClipClamp(int v) {
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// A decoded picture into blue-green-red rows; false for a pixel layout the clip does not know.
bool ClipToBgr24(const AVFrame* f, int width, int height, uint8_t* dst, int pitch) {
    if (f->width < width || f->height < height) return false;
    const auto fmt = AVPixelFormat(f->format);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = dst + size_t(y) * size_t(pitch);
        switch (fmt) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVA420P: {
            // BT.601; the "J" layout uses the full range.
            const bool full = fmt == AV_PIX_FMT_YUVJ420P;
            const uint8_t* py = f->data[0] + size_t(y) * size_t(f->linesize[0]);
            const uint8_t* pu = f->data[1] + size_t(y / 2) * size_t(f->linesize[1]);
            const uint8_t* pv = f->data[2] + size_t(y / 2) * size_t(f->linesize[2]);
            for (int x = 0; x < width; ++x) {
                // Fixed point with 8 fraction bits; the 128 added before the shift rounds. Limited
                // range stretches 16..235 to 0..255: luma 235 with neutral chroma gives 219 × 298
                // = 65262, plus 128, shifted to 255. Full range only scales by 256, so 255 stays
                // 255.
                const int c = full ? py[x] * 256 : (py[x] - 16) * 298;
                // Chroma has half the resolution both ways, so pixels 0 and 1 of rows 0 and 1
                // share one sample. It is stored around 128, which stands for no colour.
                const int d = pu[x / 2] - 128;
                const int e = pv[x / 2] - 128;
                const int kr = full ? 359 : 409, kgu = full ? 88 : 100, kgv = full ? 183 : 208, kb = full ? 454 : 516;
                // Saturated colours can leave 0..255 after the matrix, so each channel is clamped
                // rather than left to wrap.
                out[x * 3 + 2] = ClipClamp((c + kr * e + 128) >> 8);
                out[x * 3 + 1] = ClipClamp((c - kgu * d - kgv * e + 128) >> 8);
                out[x * 3 + 0] = ClipClamp((c + kb * d + 128) >> 8);
            }
            break;
        }
        case AV_PIX_FMT_GBRP: {
            // The planes of GBRP are in the order green, blue, red.
            const uint8_t* pg = f->data[0] + size_t(y) * size_t(f->linesize[0]);
            const uint8_t* pb = f->data[1] + size_t(y) * size_t(f->linesize[1]);
            const uint8_t* pr = f->data[2] + size_t(y) * size_t(f->linesize[2]);
            for (int x = 0; x < width; ++x) {
                out[x * 3] = pb[x];
                out[x * 3 + 1] = pg[x];
                out[x * 3 + 2] = pr[x];
            }
            break;
        }
        default: {
            // Packed layouts: bytes per pixel and the byte of blue, green and red.
            int step, b, g, r;
            switch (fmt) {
            case AV_PIX_FMT_BGR0:
            case AV_PIX_FMT_BGRA: step = 4, b = 0, g = 1, r = 2; break;
            case AV_PIX_FMT_RGB0:
            case AV_PIX_FMT_RGBA: step = 4, b = 2, g = 1, r = 0; break;
            case AV_PIX_FMT_0RGB:
            case AV_PIX_FMT_ARGB: step = 4, b = 3, g = 2, r = 1; break;
            case AV_PIX_FMT_0BGR:
            case AV_PIX_FMT_ABGR: step = 4, b = 1, g = 2, r = 3; break;
            case AV_PIX_FMT_BGR24: step = 3, b = 0, g = 1, r = 2; break;
            case AV_PIX_FMT_RGB24: step = 3, b = 2, g = 1, r = 0; break;
            default: return false;
            }
            const uint8_t* in = f->data[0] + size_t(y) * size_t(f->linesize[0]);
            for (int x = 0; x < width; ++x, in += step) {
                out[x * 3] = in[b];
                out[x * 3 + 1] = in[g];
                out[x * 3 + 2] = in[r];
            }
        }
        }
    }
    return true;
}

// A decoded frame posted by the decoder: its place in the play order (pass × count + index).
struct ClipFrame {
    // With 10 frames, index 3 of pass 2 has key 23, so keys keep rising across loops and the two
    // threads can compare them directly.
    int64_t key = 0;
    // False when the picture could not be converted. The frame is posted all the same, so that
    // DoFrame finds its key and does not wait for it.
    bool ok = false;
    std::vector<uint8_t> bgr;
};

} // namespace

struct VideoClip::Impl {
    // The decoder uses the feed and the descriptor, so it is stopped and joined before either is
    // closed. The flag is set under the mutex so that a decoder about to wait cannot miss it.
    ~Impl() {
        if (decoder.joinable()) {
            {
                std::lock_guard lock(m);
                quit = true;
            }
            cv.notify_all();
            decoder.join();
        }
        SoundFeed::Close(feed);
        if (ownFd >= 0) close(ownFd);
    }

    bool Scan();
    void StartDecoder();
    void Run();
    // Decodes one pass of the clip; false when the decoder must stop (quit, a restart, a failure).
    bool DecodePass(ClipInput& in, uint64_t gen, int64_t pass, int32_t& produced);
    bool Post(ClipFrame&& frame, uint64_t gen);
    void FeedSound(ClipInput& in, SwrContext*& swr, const AVFrame* frame);
    int64_t CurrentKey() const { return pass * frameCount + current; }
    int32_t IndexOf(int64_t pts) const;

    const FFmpegVideo* av = nullptr;
    int fd = -1;
    // Set only by VideoClip::Open. For OpenRange it stays -1, and the descriptor remains the
    // caller's to close.
    int ownFd = -1;
    uint64_t start = 0;
    uint64_t size = 0;
    bool loop = false;

    // What the scan found.
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameCount = 0;
    std::vector<int64_t> framePts; // in the stream's time base, in play order
    std::vector<int32_t> frameMs;  // from frame 1
    int32_t passMs = 0;            // one play of the clip
    AVRational timeBase{1, 1};
    AVRational rate{0, 1};
    bool hasSound = false;

    // The clip's side (its user's thread).
    std::function<uint32_t()> clock = [] { return TimeGetTime(); };
    // The clock time at which frame 1 of the current pass is due.
    uint32_t startMs = 0;
    int32_t current = 0; // index of the current frame
    int64_t pass = 0;    // plays of the clip since frame 1 was made current
    // The key of the frame last taken from the queue, or -1 for none. It lets DoFrame return at
    // once when asked for the same frame again.
    int64_t shownKey = -1;
    std::vector<uint8_t> picture;
    int32_t level = SoundFeed::LEVEL_UNITY;
    bool soundOn = true;
    SoundFeed* feed = nullptr;

    // Shared with the decoder, guarded by m.
    std::thread decoder;
    std::mutex m;
    std::condition_variable cv;
    std::deque<ClipFrame> queue;
    uint64_t generation = 0; // changes with every restart; the decoder drops what it had
    bool quit = false;
    uint64_t idleGeneration = ~uint64_t(0); // the decoder has ended its work for this generation
    bool dead = false; // the decoder cannot go on
};

// Needs framePts sorted and free of duplicates, as Scan leaves it. Gives -1 for a time stamp the
// scan did not see.
int32_t VideoClip::Impl::IndexOf(int64_t pts) const {
    auto it = std::lower_bound(framePts.begin(), framePts.end(), pts);
    if (it == framePts.end() || *it != pts) return -1;
    return int32_t(it - framePts.begin());
}

// Reads every packet of the range once without decoding pictures, collecting the time stamps that
// give the frame count, the frame times and the length of a pass.
bool VideoClip::Impl::Scan() {
    ClipInput in;
    if (!in.Open(av, fd, start, size, false)) return false;
    AVStream* st = in.format->streams[in.videoIndex];
    width = st->codecpar->width;
    height = st->codecpar->height;
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return false;
    timeBase = st->time_base;
    if (timeBase.num <= 0 || timeBase.den <= 0) return false;
    rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    AVPacket* packet = av->av_packet_alloc();
    if (!packet) return false;
    int64_t lastDuration = 0;
    bool ok = true;
    while (av->av_read_frame(in.format, packet) >= 0) {
        if (packet->stream_index == in.videoIndex) {
            int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            // A packet without any time stamp is placed after the one before it: after 4 with a
            // last known duration of 2 it gets 6, and with no known duration it gets 5.
            if (pts == AV_NOPTS_VALUE) pts = framePts.empty() ? 0 : framePts.back() + std::max<int64_t>(lastDuration, 1);
            framePts.push_back(pts);
            if (packet->duration > 0) lastDuration = packet->duration;
            // Only flagged here, so that the packet is released before the loop ends.
            if (int64_t(framePts.size()) > MAX_FRAMES) ok = false;
        }
        av->av_packet_unref(packet);
        if (!ok) break;
    }
    av->av_packet_free(&packet);
    if (!ok || framePts.empty()) return false;
    // Packets come in decoding order, which differs from play order when frames are reordered.
    // After sorting and removing equal stamps, a position in the list is the frame's index.
    std::sort(framePts.begin(), framePts.end());
    framePts.erase(std::unique(framePts.begin(), framePts.end()), framePts.end());
    frameCount = int32_t(framePts.size());
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{10, 1};
    const AVRational ms{1, 1000};
    // Times count from the first frame, whatever stamp the stream begins with. With a time base of
    // 1/25, stamps 10, 11 and 12 become 0, 40 and 80 ms; a last duration of 1 adds 40, and passMs
    // is 120.
    for (int64_t pts : framePts)
        frameMs.push_back(int32_t(av->av_rescale_q(pts - framePts.front(), timeBase, ms)));
    // The last frame lasts as long as the one before it, or a frame of the rate.
    int32_t last = frameCount > 1 ? frameMs[size_t(frameCount - 1)] - frameMs[size_t(frameCount - 2)]
                                  : int32_t(av->av_rescale_q(1, AVRational{rate.den, rate.num}, ms));
    // A duration given by the stream takes precedence over the estimate above.
    if (lastDuration > 0) last = int32_t(av->av_rescale_q(lastDuration, timeBase, ms));
    passMs = frameMs.back() + std::max(last, 1);
    hasSound = in.audioIndex >= 0;
    return true;
}

// Runs on the user's thread and does nothing once the decoder exists. The feed is opened before
// the thread starts, because the decoder reads that pointer without the mutex, and it takes over
// any level or mute chosen earlier.
void VideoClip::Impl::StartDecoder() {
    if (decoder.joinable()) return;
    SoundDriver* output = g_clipSoundOutput.load();
    if (hasSound && output) {
        feed = SoundFeed::Open(output);
        if (feed) {
            feed->SetLevel(level);
            feed->SetMuted(!soundOn);
        }
    }
    decoder = std::thread([this] { Run(); });
}

// Blocks while the queue is full, which keeps the decoder from running far ahead of the player.
// False means the clip is closing or was restarted, and the frame is then not queued.
bool VideoClip::Impl::Post(ClipFrame&& frame, uint64_t gen) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return quit || generation != gen || queue.size() < kClipQueuedFrames; });
    if (quit || generation != gen) return false;
    queue.push_back(std::move(frame));
    cv.notify_all();
    return true;
}

// Converts one decoded sound frame to interleaved 16-bit stereo at the output's rate and pushes it
// to the feed. The converter is made from the first frame of a pass and kept by the caller,
// because it carries samples over from one frame to the next.
void VideoClip::Impl::FeedSound(ClipInput& in, SwrContext*& swr, const AVFrame* frame) {
    if (!feed) return;
    if (!swr) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const int outRate = g_clipSoundOutput.load() ? g_clipSoundOutput.load()->Format().rate : 44100;
        if (av->swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, outRate, &in.audio->ch_layout,
                                    in.audio->sample_fmt, in.audio->sample_rate, 0, nullptr) < 0 ||
            av->swr_init(swr) < 0) {
            av->swr_free(&swr);
            return;
        }
    }
    // An upper bound that includes samples still held in the converter. The buffer is sized by it,
    // and only the n frames really written are pushed.
    const int room = av->swr_get_out_samples(swr, frame->nb_samples);
    if (room <= 0) return;
    std::vector<int16_t> out(size_t(room) * 2);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
    const int n = av->swr_convert(swr, dst, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (n > 0) feed->Push(out.data(), n);
}

bool VideoClip::Impl::DecodePass(ClipInput& in, uint64_t gen, int64_t passNo, int32_t& produced) {
    AVPacket* packet = av->av_packet_alloc();
    AVFrame* frame = av->av_frame_alloc();
    SwrContext* swr = nullptr;
    bool go = packet && frame;
    int32_t sequential = 0;
    bool ended = false;
    while (go && !ended) {
        const int r = av->av_read_frame(in.format, packet);
        if (r < 0) {
            ended = true;
            // A null packet tells the decoder that no more will come, so the loop below also
            // receives the pictures it was still holding.
            av->avcodec_send_packet(in.video, nullptr);
        } else if (packet->stream_index == in.audioIndex && in.audio) {
            // A damaged packet is skipped; the next one may decode.
            if (av->avcodec_send_packet(in.audio, packet) >= 0)
                while (av->avcodec_receive_frame(in.audio, frame) == 0) {
                    FeedSound(in, swr, frame);
                    av->av_frame_unref(frame);
                }
        } else if (packet->stream_index == in.videoIndex) {
            av->avcodec_send_packet(in.video, packet);
        }
        av->av_packet_unref(packet);
        // One packet may yield no picture or several, so the decoder is emptied after each packet.
        while (go && av->avcodec_receive_frame(in.video, frame) == 0) {
            int32_t index = IndexOf(frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                                   : frame->pts);
            // Without a stamp known to the scan, the picture is taken as the one after its
            // predecessor, counting from 0 at the start of the pass.
            if (index < 0) index = sequential;
            sequential = index + 1;
            if (index < frameCount) {
                ClipFrame out;
                out.key = passNo * frameCount + index;
                out.bgr.assign(size_t(width) * size_t(height) * 3, 0);
                out.ok = ClipToBgr24(frame, width, height, out.bgr.data(), width * 3);
                if (out.ok) ++produced;
                go = Post(std::move(out), gen);
            }
            av->av_frame_unref(frame);
        }
        // Post notices a restart only when there is a picture to post. This check stops the pass
        // during a stretch of sound packets as well.
        std::lock_guard lock(m);
        if (quit || generation != gen) go = false;
    }
    av->swr_free(&swr);
    av->av_frame_free(&frame);
    av->av_packet_free(&packet);
    return go;
}

// The decoder thread. Each round of the outer loop serves one generation: it plays one pass, or
// pass after pass for a looping clip, then sleeps until a restart or the end of the clip.
void VideoClip::Impl::Run() {
    for (;;) {
        uint64_t gen;
        {
            std::lock_guard lock(m);
            if (quit) return;
            gen = generation;
        }
        bool failed = false;
        for (int64_t passNo = 0;; ++passNo) {
            // A fresh input for each pass starts at the beginning of the range with clean
            // decoders, so no seek or flush is needed.
            ClipInput in;
            int32_t produced = 0;
            // Without a feed the sound decoder is not opened, and sound packets are read and
            // dropped.
            if (!in.Open(av, fd, start, size, feed != nullptr)) {
                failed = true;
                break;
            }
            if (!DecodePass(in, gen, passNo, produced)) break;
            // A pass that gives no picture at all would go round for ever.
            if (produced == 0) {
                failed = true;
                break;
            }
            if (!loop) break;
        }
        std::unique_lock lock(m);
        // A failure that belongs to an older generation must not end the restarted play, for which
        // GoToFirst has already cleared the flag.
        if (failed && generation == gen) dead = true;
        // Tells a DoFrame waiting for a frame of this generation that no more will be posted. If a
        // restart came in between, the numbers differ and the wait below ends at once.
        idleGeneration = gen;
        cv.notify_all();
        cv.wait(lock, [&] { return quit || generation != gen; });
    }
}

VideoClip::VideoClip(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

VideoClip::~VideoClip() = default;

void VideoClip::SetSoundOutput(SoundDriver* driver) {
    g_clipSoundOutput.store(driver);
}

SoundDriver* VideoClip::GetSoundOutput() {
    return g_clipSoundOutput.load();
}

// Gives null when the path is not a regular file or the scan fails. The Impl owns the descriptor
// from the moment it is made, so dropping it after a failed scan closes the file.
VideoClip* VideoClip::Open(const std::string& path, bool loop) {
    if (path.empty()) return nullptr;
    const int fd = OpenFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    VideoClip* clip = nullptr;
    {
        auto impl = std::make_unique<Impl>();
        impl->ownFd = fd;
        impl->fd = fd;
        impl->size = uint64_t(st.st_size);
        impl->loop = loop;
        impl->av = LoadFFmpegVideo();
        if (impl->av && impl->Scan()) clip = new VideoClip(std::move(impl));
    }
    if (clip) clip->m->startMs = clip->m->clock();
    // Black until the first DoFrame succeeds, so FramePixels has a full picture to point at from
    // the start.
    if (clip) clip->m->picture.assign(size_t(clip->m->width) * size_t(clip->m->height) * 3, 0);
    return clip;
}

// The clip starts at the descriptor's current position, and a size of 0 means up to the end of the
// file. In a file of 1000 bytes at position 400, sizes 0 and 900 both give 600 bytes, and 100
// gives 100. The descriptor must stay open as long as the clip, since the decoder thread reads
// from it.
VideoClip* VideoClip::OpenRange(int fd, uint64_t size, bool loop) {
    if (fd < 0) return nullptr;
    struct stat st {};
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0 || fstat(fd, &st) != 0 || uint64_t(at) > uint64_t(st.st_size)) return nullptr;
    const uint64_t rest = uint64_t(st.st_size) - uint64_t(at);
    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    impl->start = uint64_t(at);
    impl->size = size == 0 ? rest : std::min(size, rest);
    impl->loop = loop;
    impl->av = LoadFFmpegVideo();
    if (!impl->av || !impl->Scan()) return nullptr;
    auto* clip = new VideoClip(std::move(impl));
    clip->m->startMs = clip->m->clock();
    clip->m->picture.assign(size_t(clip->m->width) * size_t(clip->m->height) * 3, 0);
    return clip;
}

// Waits for the decoder thread to finish before it returns.
void VideoClip::Close(VideoClip* clip) {
    delete clip;
}

int32_t VideoClip::Width() const {
    return m->width;
}

int32_t VideoClip::Height() const {
    return m->height;
}

int32_t VideoClip::FrameCount() const {
    return m->frameCount;
}

// Frame numbers shown to callers start at 1, while current starts at 0.
int32_t VideoClip::FrameNumber() const {
    return m->current + 1;
}

int32_t VideoClip::RateNumerator() const {
    return m->rate.num;
}

int32_t VideoClip::RateDenominator() const {
    return m->rate.den;
}

// The time in milliseconds from the start of a pass at which the frame is due: 0 for frame 1, and
// also 0 for a number out of range.
int32_t VideoClip::FrameTime(int32_t number) const {
    if (number < 1 || number > m->frameCount) return 0;
    return m->frameMs[size_t(number - 1)];
}

// Tells whether the clip has an accepted sound track, not whether it is being heard: the answer
// does not depend on an output being set.
bool VideoClip::HasSound() const {
    return m->hasSound;
}

// An empty function brings back the default clock. The start time is taken again because a time
// from the old clock means nothing on the new one.
void VideoClip::SetClock(std::function<uint32_t()> clock) {
    if (!clock) clock = [] { return TimeGetTime(); };
    m->clock = std::move(clock);
    m->startMs = m->clock();
}

// Restarts the play and its timing from now. Raising the generation wakes a decoder that is asleep
// or blocked on a full queue, and it begins again at pass 0; clearing the queue under the same
// lock keeps old frames from passing for new ones, as their keys are the same.
void VideoClip::GoToFirst() {
    {
        std::lock_guard lock(m->m);
        ++m->generation;
        m->queue.clear();
        m->dead = false;
    }
    m->cv.notify_all();
    if (m->feed) m->feed->Clear();
    m->current = 0;
    m->pass = 0;
    // Key 0 may be the frame shown already; without this, DoFrame would not take the restarted
    // decoder's first frame from the queue.
    m->shownKey = -1;
    m->startMs = m->clock();
}

// Only moves the position; DoFrame fetches the picture. After the last frame a looping clip enters
// its next pass, while any other clip starts over with its decoder and its timing.
void VideoClip::NextFrame() {
    if (m->current + 1 < m->frameCount) {
        ++m->current;
        return;
    }
    if (!m->loop) {
        GoToFirst();
        return;
    }
    m->current = 0;
    ++m->pass;
    // The next play is timed from the end of this one.
    m->startMs += uint32_t(m->passMs);
}

bool VideoClip::IsFrameDue() const {
    // The unsigned subtraction stays right when the clock wraps: from 0xFFFFFFFB to 5 is 10 ms.
    // The signed result matters after a loop: with a start of 1300 and a clock of 1290 it is -10,
    // so frame 1 is not yet due.
    const int32_t elapsed = int32_t(m->clock() - m->startMs);
    return elapsed >= m->frameMs[size_t(m->current)];
}

// Makes the current frame the picture, waiting for the decoder if need be. When it returns false
// the earlier picture is left in place.
bool VideoClip::DoFrame() {
    const int64_t want = m->CurrentKey();
    if (want == m->shownKey) return true;
    m->StartDecoder();
    std::unique_lock lock(m->m);
    for (;;) {
        // Frames the player has skipped: when key 5 is wanted and the queue holds 3, 4 and 5, the
        // first two are dropped. This works because keys are queued in rising order.
        while (!m->queue.empty() && m->queue.front().key < want)
            m->queue.pop_front();
        if (!m->queue.empty()) {
            // The later frame stays queued, ready for when the player reaches it.
            if (m->queue.front().key > want) return false; // the stream lacks this frame
            ClipFrame frame = std::move(m->queue.front());
            m->queue.pop_front();
            lock.unlock();
            m->cv.notify_all();
            m->shownKey = want;
            if (!frame.ok) return false;
            m->picture = std::move(frame.bgr);
            return true;
        }
        // Looked at only once the queue is empty, so frames posted before the decoder ended are
        // still handed out.
        if (m->dead || m->idleGeneration == m->generation) return false;
        // Frames dropped above may have made room for the decoder.
        m->cv.notify_all();
        m->cv.wait(lock);
    }
}

// The pointer holds until DoFrame puts a new frame in place, since that replaces the whole buffer.
const uint8_t* VideoClip::FramePixels() const {
    return m->picture.data();
}

int32_t VideoClip::FramePitch() const {
    return m->width * 3;
}

// Limited to the range from silence to twice the unity level. The value is kept even without a
// feed, and StartDecoder applies it when it opens one.
void VideoClip::SetVolume(int32_t level) {
    m->level = std::clamp(level, 0, 2 * SoundFeed::LEVEL_UNITY);
    if (m->feed) m->feed->SetLevel(m->level);
}

int32_t VideoClip::Volume() const {
    return m->level;
}

void VideoClip::SetSoundOnOff(bool on) {
    m->soundOn = on;
    if (m->feed) m->feed->SetMuted(!on);
}

bool VideoClip::IsSoundOn() const {
    return m->soundOn;
}

// Stays 0 for a clip without a feed, which includes every clip whose decoder has not started.
int64_t VideoClip::SoundFramesMixed() const {
    return m->feed ? m->feed->MixedFrames() : 0;
}

} // namespace ky
