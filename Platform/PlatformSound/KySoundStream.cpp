#include "PlatformSound/KySoundStream.h"

#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/impl/KySoundMixer.h"

#include "PlatformSound/impl/KyFFmpegAudio.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ky {

namespace {

// Decoded audio kept ahead of the output, in seconds of frames.
constexpr double kAheadSeconds = 0.5;

// One piece of decoded audio: interleaved stereo samples and the frame of the file it starts at.
struct Block {
    int64_t start = 0;
    std::vector<int16_t> pcm;
    size_t used = 0; // samples already mixed
};

} // namespace

// The output mixes a stream through its inside, which tells the end with the stream it belongs to.
struct SoundStream::Impl final : SoundMixer::Source {
    ~Impl() {
        if (!av) return;
        if (decoder.joinable()) {
            {
                std::lock_guard lock(m);
                quit = true;
            }
            cv.notify_all();
            decoder.join();
        }
        av->av_frame_free(&frame);
        av->av_packet_free(&packet);
        av->swr_free(&swr);
        av->avcodec_free_context(&codec);
        av->avformat_close_input(&format);
    }

    bool OpenFile(const std::string& path, int outRate);
    void Run();
    // Decodes into `out` until some frames came or the file ended (then true).
    bool DecodeSome(std::vector<int16_t>& out);
    void Convert(const AVFrame* in, std::vector<int16_t>& out);
    void SeekFile(int64_t frame);

    bool MixInto(int16_t* out, int frames) override;
    void CallEndRoutine() override;

    SoundStream* owner = nullptr;
    const FFmpegAudio* av = nullptr;
    // FFmpeg state: the decoder thread's alone once it runs.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int audioIndex = -1;
    AVRational timeBase{1, 1};
    int64_t startTime = 0; // in timeBase, the file's first timestamp
    int rate = 44100;
    int64_t lengthFrames = 0;
    bool drained = false; // the decoder was sent its end
    // After a seek: the frame the output asked for, and whether the file's position is still unknown.
    int64_t skipUntil = 0;
    bool findPosition = false;

    std::thread decoder;
    mutable std::mutex m;
    std::condition_variable cv;
    // Guarded by m.
    std::deque<Block> blocks;
    int64_t buffered = 0;    // frames in blocks not yet mixed
    int64_t decodeFrame = 0; // file frame of the next decoded frame
    int64_t position = 0;    // file frame of the next frame to mix
    int64_t seekTarget = -1; // a seek that drops the buffered audio
    bool rewind = false;     // a new loop: back to 0, buffered audio stays
    bool finalEnd = false;   // no more audio will come
    bool quit = false;
    uint64_t generation = 0; // changes with every seek; late decoded audio is dropped
    int32_t loopCount = 1;
    int32_t loopsDecoded = 0;
    std::atomic<int32_t> status{STATUS_STOPPED};
    std::atomic<bool> paused{false};
    std::atomic<int32_t> volume{SOUND_VOLUME_MAX};

    std::mutex routineLock;
    EndRoutine routine = nullptr;
    void* user = nullptr;
};

bool SoundStream::Impl::OpenFile(const std::string& path, int outRate) {
    rate = outRate;
    AVDictionary* options = nullptr;
    // A data file name is a local file and only music: no other protocol, no playlist formats
    // that would open further files or URLs.
    av->av_dict_set(&options, "protocol_whitelist", "file", 0);
    av->av_dict_set(&options, "format_whitelist", "mp3,wav", 0);
    const std::string url = "file:" + path;
    int r = av->avformat_open_input(&format, url.c_str(), nullptr, &options);
    av->av_dict_free(&options);
    if (r < 0) return false;
    if (av->avformat_find_stream_info(format, nullptr) < 0) return false;
    const AVCodec* decoderCodec = nullptr;
    audioIndex = av->av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoderCodec, 0);
    if (audioIndex < 0 || !decoderCodec) return false;
    AVStream* st = format->streams[audioIndex];
    codec = av->avcodec_alloc_context3(decoderCodec);
    if (!codec) return false;
    if (av->avcodec_parameters_to_context(codec, st->codecpar) < 0) return false;
    if (av->avcodec_open2(codec, decoderCodec, nullptr) < 0) return false;
    if (codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0) return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (av->swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, rate, &codec->ch_layout, codec->sample_fmt,
                                codec->sample_rate, 0, nullptr) < 0 ||
        av->swr_init(swr) < 0)
        return false;
    packet = av->av_packet_alloc();
    frame = av->av_frame_alloc();
    if (!packet || !frame) return false;
    timeBase = st->time_base;
    startTime = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        lengthFrames = av->av_rescale_q(st->duration, timeBase, AVRational{1, rate});
    else if (format->duration > 0)
        lengthFrames = av->av_rescale(format->duration, rate, AV_TIME_BASE);
    // Nothing decodes until one packet does: a file without any audio is refused here.
    std::vector<int16_t> first;
    const bool ended = DecodeSome(first);
    if (first.empty() && ended) return false;
    std::lock_guard lock(m);
    if (!first.empty()) {
        const int64_t n = int64_t(first.size() / 2);
        blocks.push_back(Block{0, std::move(first), 0});
        buffered = n;
        decodeFrame = n;
    }
    if (ended) {
        loopsDecoded = 1;
        finalEnd = true;
    }
    return true;
}

void SoundStream::Impl::Convert(const AVFrame* in, std::vector<int16_t>& out) {
    const int room = av->swr_get_out_samples(swr, in ? in->nb_samples : 0);
    if (room <= 0) return;
    const size_t old = out.size();
    out.resize(old + size_t(room) * 2);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data() + old)};
    const int n =
        av->swr_convert(swr, dst, room, in ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                        in ? in->nb_samples : 0);
    out.resize(old + size_t(std::max(n, 0)) * 2);
}

bool SoundStream::Impl::DecodeSome(std::vector<int16_t>& out) {
    for (;;) {
        int r = av->avcodec_receive_frame(codec, frame);
        if (r == 0) {
            if (findPosition) {
                // The first frame after a seek tells where the file really is.
                findPosition = false;
                const int64_t pts = frame->best_effort_timestamp;
                int64_t at = skipUntil;
                if (pts != AV_NOPTS_VALUE)
                    at = av->av_rescale_q(pts - startTime, timeBase, AVRational{1, rate});
                std::lock_guard lock(m);
                decodeFrame = std::max<int64_t>(0, at);
            }
            Convert(frame, out);
            av->av_frame_unref(frame);
            if (!out.empty()) return false;
            continue;
        }
        if (r == AVERROR_EOF) {
            Convert(nullptr, out);
            return true;
        }
        if (r != AVERROR(EAGAIN)) return true; // a decoder failure ends the file
        if (drained) return true;
        r = av->av_read_frame(format, packet);
        if (r < 0) {
            drained = true;
            av->avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (packet->stream_index == audioIndex) {
            // A damaged packet is skipped; the next one may decode.
            av->avcodec_send_packet(codec, packet);
        }
        av->av_packet_unref(packet);
    }
}

void SoundStream::Impl::SeekFile(int64_t target) {
    const int64_t ts = startTime + av->av_rescale_q(target, AVRational{1, rate}, timeBase);
    if (av->avformat_seek_file(format, audioIndex, INT64_MIN, ts, ts, 0) < 0)
        av->avformat_seek_file(format, audioIndex, INT64_MIN, ts, INT64_MAX, 0);
    av->avcodec_flush_buffers(codec);
    av->swr_init(swr);
    drained = false;
    skipUntil = target;
    findPosition = true;
}

void SoundStream::Impl::Run() {
    const int64_t ahead = int64_t(kAheadSeconds * rate);
    for (;;) {
        int64_t seek = -1;
        bool loop = false;
        uint64_t gen;
        {
            std::unique_lock lock(m);
            cv.wait_for(lock, std::chrono::milliseconds(10),
                        [&] { return quit || seekTarget >= 0 || rewind || (!finalEnd && buffered < ahead); });
            if (quit) return;
            if (seekTarget >= 0) {
                seek = std::exchange(seekTarget, -1);
                rewind = false;
                decodeFrame = seek;
            } else if (rewind) {
                rewind = false;
                loop = true;
                decodeFrame = 0;
            } else if (finalEnd || buffered >= ahead) {
                continue;
            }
            gen = generation;
        }
        if (seek >= 0) SeekFile(seek);
        if (loop) SeekFile(0);

        std::vector<int16_t> out;
        const bool ended = DecodeSome(out);

        std::lock_guard lock(m);
        if (gen != generation) continue;
        // Audio before a seek's target (the file seeks to the frame at or before it) is dropped.
        if (decodeFrame < skipUntil && !out.empty()) {
            const int64_t drop = std::min<int64_t>(skipUntil - decodeFrame, int64_t(out.size() / 2));
            out.erase(out.begin(), out.begin() + drop * 2);
            decodeFrame += drop;
        }
        if (!out.empty()) {
            const int64_t n = int64_t(out.size() / 2);
            blocks.push_back(Block{decodeFrame, std::move(out), 0});
            buffered += n;
            decodeFrame += n;
        }
        if (ended) {
            ++loopsDecoded;
            if (loopCount == 0 || loopsDecoded < loopCount)
                rewind = true;
            else
                finalEnd = true;
        }
    }
}

SoundStream::SoundStream(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

SoundStream::~SoundStream() = default;

SoundStream* SoundStream::Open(SoundDriver* driver, const std::string& path) {
    if (!driver || path.empty()) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->av = LoadFFmpegAudio();
    if (!impl->av || !impl->OpenFile(path, driver->Format().rate)) return nullptr;
    Impl* raw = impl.get();
    raw->decoder = std::thread([raw] { raw->Run(); });
    auto* stream = new SoundStream(std::move(impl));
    raw->owner = stream;
    SoundMixer::AddStream(raw);
    return stream;
}

void SoundStream::Close(SoundStream* stream) {
    if (!stream) return;
    // Once out of the list the output neither mixes it nor calls its routine.
    SoundMixer::RemoveStream(stream->m.get());
    delete stream;
}

void SoundStream::Start() {
    std::lock_guard lock(m->m);
    if (m->status.load() == STATUS_DONE) {
        m->blocks.clear();
        m->buffered = 0;
        m->position = 0;
        m->seekTarget = 0;
        m->rewind = false;
        m->finalEnd = false;
        m->loopsDecoded = 0;
        ++m->generation;
    }
    m->paused.store(false);
    m->status.store(STATUS_PLAYING);
    m->cv.notify_all();
}

void SoundStream::Pause(bool on) {
    m->paused.store(on);
}

bool SoundStream::IsPaused() const {
    return m->paused.load();
}

void SoundStream::SetLoopCount(int32_t count) {
    std::lock_guard lock(m->m);
    m->loopCount = count < 0 ? 1 : count;
    // A stream whose last loop is decoded already may now have more loops to come.
    if (m->finalEnd && m->status.load() != STATUS_DONE &&
        (m->loopCount == 0 || m->loopsDecoded < m->loopCount)) {
        m->finalEnd = false;
        m->rewind = true;
        m->cv.notify_all();
    }
}

int32_t SoundStream::LoopCount() const {
    std::lock_guard lock(m->m);
    return m->loopCount;
}

void SoundStream::SetVolume(int32_t volume) {
    m->volume.store(std::clamp(volume, 0, SOUND_VOLUME_MAX));
}

int32_t SoundStream::Volume() const {
    return m->volume.load();
}

void SoundStream::SetPosition(int32_t ms) {
    std::lock_guard lock(m->m);
    int64_t target = int64_t(std::max(ms, 0)) * m->rate / 1000;
    if (m->lengthFrames > 0) target = std::min(target, m->lengthFrames);
    m->blocks.clear();
    m->buffered = 0;
    m->position = target;
    m->seekTarget = target;
    m->rewind = false;
    m->finalEnd = false;
    ++m->generation;
    if (m->status.load() == STATUS_DONE) {
        m->loopsDecoded = 0;
        m->status.store(STATUS_STOPPED);
    }
    m->cv.notify_all();
}

int32_t SoundStream::Position() const {
    std::lock_guard lock(m->m);
    return int32_t(m->position * 1000 / m->rate);
}

int32_t SoundStream::Length() const {
    return int32_t(m->lengthFrames * 1000 / m->rate);
}

int32_t SoundStream::Status() const {
    return m->status.load();
}

bool SoundStream::IsDecodedAhead() const {
    std::lock_guard lock(m->m);
    return m->seekTarget < 0 && !m->rewind &&
           (m->finalEnd || m->buffered >= int64_t(kAheadSeconds * m->rate));
}

void SoundStream::SetEndRoutine(EndRoutine routine, void* user) {
    std::lock_guard lock(m->routineLock);
    m->routine = routine;
    m->user = routine ? user : nullptr;
}

bool SoundStream::Impl::MixInto(int16_t* out, int frames) {
    if (status.load() != STATUS_PLAYING || paused.load()) return false;
    const double gain = SoundVolumeGain(volume.load());
    std::unique_lock lock(m);
    int done = 0;
    while (done < frames && !blocks.empty()) {
        Block& b = blocks.front();
        const int avail = int((b.pcm.size() - b.used) / 2);
        const int take = std::min(frames - done, avail);
        const int16_t* src = b.pcm.data() + b.used;
        int16_t* dst = out + size_t(done) * 2;
        for (int i = 0; i < take * 2; ++i)
            dst[i] = SoundMixer::Saturate(int32_t(dst[i]) + SoundMixer::Scale(src[i], gain));
        b.used += size_t(take) * 2;
        done += take;
        buffered -= take;
        position = b.start + int64_t(b.used / 2);
        if (b.used >= b.pcm.size()) blocks.pop_front();
    }
    bool ended = false;
    if (blocks.empty() && finalEnd && !rewind && seekTarget < 0) {
        status.store(STATUS_DONE);
        ended = true;
    }
    lock.unlock();
    cv.notify_all();
    return ended;
}

void SoundStream::Impl::CallEndRoutine() {
    EndRoutine call;
    void* data;
    {
        std::lock_guard lock(routineLock);
        call = routine;
        data = user;
    }
    if (call) call(owner, data);
}

} // namespace ky
