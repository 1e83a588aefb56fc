#include "PlatformSound/KySoundSample.h"
#include "PlatformBase/KyByteOrder.h"

#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/impl/KySoundMixer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace ky {

namespace {

// Held while an end routine runs and while a routine is changed or a voice given back, so that once
// SetEndRoutine or Release has returned no routine of the old setting is running or still to come.
// Taken on the audio thread under the mixer's audio lock: nothing may call into the mixer holding it.
std::mutex& FinishLock() {
    static std::mutex lock;
    return lock;
}

bool EndsWithNoCase(std::string_view s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char a = s[s.size() - tail.size() + i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != tail[i]) return false;
    }
    return true;
}

} // namespace

struct SoundSample::Image {
    explicit Image(Mix_Chunk* c) : chunk(c) {}
    ~Image() { Mix_FreeChunk(chunk); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Mix_Chunk* const chunk;
};

SoundSample::SoundSample(SoundDriver* driver, int32_t voice) : m_driver(driver), m_voice(voice) {}

SoundSample::~SoundSample() = default;

SoundSample* SoundSample::Allocate(SoundDriver* driver) {
    if (!driver) return nullptr;
    std::lock_guard lock(SoundMixer::Lock());
    if (SoundMixer::Driver() != driver) return nullptr;
    int32_t limit = SoundGetPreference(SOUND_PREF_MAX_VOICES);
    if (limit <= 0 || limit > SoundMixer::kMaxVoices) limit = SoundMixer::kMaxVoices;
    std::atomic<SoundSample*>* voices = SoundMixer::Voices();
    int32_t voice = 0;
    while (voice < limit && voices[voice].load())
        ++voice;
    if (voice >= limit) return nullptr;
    if (voice >= SoundMixer::ChannelCount()) {
        // The mixer tells the voices of their ends from the first channel on (an output opens with
        // none).
        Mix_ChannelFinished(&SoundSample::OnChannelFinished);
        if (Mix_AllocateChannels(voice + 1) < voice + 1) return nullptr;
        SoundMixer::ChannelCount() = voice + 1;
    }
    auto* sample = new SoundSample(driver, voice);
    voices[voice].store(sample);
    return sample;
}

void SoundSample::Release(SoundSample* sample) {
    if (!sample) return;
    {
        std::lock_guard lock(sample->m_control);
        sample->EndLocked();
        sample->DropImageLocked();
    }
    {
        std::lock_guard lock(SoundMixer::Lock());
        // An end the mixer is reporting right now finishes before the voice goes.
        std::lock_guard finish(FinishLock());
        SoundMixer::Voices()[sample->m_voice].store(nullptr);
    }
    delete sample;
}

void SoundSample::Init() {
    std::lock_guard lock(m_control);
    EndLocked();
    DropImageLocked();
    m_loopCount = 1;
    m_volume.store(SOUND_VOLUME_MAX);
    m_pan.store(SOUND_PAN_CENTRE);
}

void SoundSample::SetVolume(int32_t volume) {
    m_volume.store(std::clamp(volume, 0, SOUND_VOLUME_MAX));
}

void SoundSample::SetPan(int32_t pan) {
    m_pan.store(std::clamp(pan, SOUND_PAN_LEFT, SOUND_PAN_RIGHT));
}

void SoundSample::SetEndRoutine(EndRoutine routine, void* user) {
    std::lock_guard lock(FinishLock());
    m_routine = routine;
    m_user = routine ? user : nullptr;
}

bool SoundSample::SetWaveImage(const void* data, size_t size) {
    if (!data) return false;
    if (size == 0) {
        // The image's own length: the RIFF chunk and its 8-byte header.
        const auto* p = static_cast<const uint8_t*>(data);
        if (std::memcmp(p, "RIFF", 4) != 0) return false;
        size = size_t(GetLe32(p + 4)) + 8;
    }
    std::lock_guard lock(m_control);
    return TakeImage(data, size);
}

bool SoundSample::SetNamedImage(std::string_view name, const void* data, size_t size) {
    if (!data || size == 0) return false;
    if (!EndsWithNoCase(name, ".mp3") && !EndsWithNoCase(name, ".wav")) return false;
    std::lock_guard lock(m_control);
    return TakeImage(data, size);
}

bool SoundSample::TakeImage(const void* data, size_t size) {
    EndLocked();
    DropImageLocked();
    if (size > size_t(INT_MAX)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    if (!rw) return false;
    // The mixer tells the kind by the image's first bytes and converts it to the output format.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) return false;
    m_image = std::make_unique<Image>(chunk);
    return true;
}

void SoundSample::SetLoopCount(int32_t count) {
    std::lock_guard lock(m_control);
    m_loopCount = count < 0 ? 1 : count;
}

int32_t SoundSample::LoopCount() const {
    std::lock_guard lock(const_cast<std::mutex&>(m_control));
    return m_loopCount;
}

bool SoundSample::Start() {
    std::lock_guard lock(m_control);
    if (!m_image) return false;
    EndLocked();
    std::lock_guard mixer(SoundMixer::Lock());
    // No mixing pass runs from the play to the pause: a voice started on a released output is never
    // heard, nor does it advance, before Reacquire.
    SoundMixer::PassLock pass;
    // Effects of the mixer leave a channel when its sound finishes; one that was registered for a
    // play that never started must not stay to scale twice.
    Mix_UnregisterAllEffects(m_voice);
    Mix_RegisterEffect(m_voice, &SoundSample::ApplyGains, nullptr, this);
    // Playing before the mixer can report the end: the channel is idle, so no end comes first.
    m_status.store(STATUS_PLAYING);
    const int loops = m_loopCount == 0 ? -1 : m_loopCount - 1;
    if (Mix_PlayChannel(m_voice, m_image->chunk, loops) < 0) {
        m_status.store(STATUS_DONE);
        Mix_UnregisterAllEffects(m_voice);
        return false;
    }
    if (m_driver->IsReleased()) Mix_Pause(m_voice);
    return true;
}

void SoundSample::End() {
    std::lock_guard lock(m_control);
    EndLocked();
}

void SoundSample::EndLocked() {
    // The mixer reports the end of a halted sound from inside the halt, on this thread.
    if (m_status.load() == STATUS_PLAYING) Mix_HaltChannel(m_voice);
}

void SoundSample::DropImageLocked() {
    m_image.reset();
}

void SoundSample::OnChannelFinished(int channel) {
    if (channel < 0 || channel >= SoundMixer::kMaxVoices) return;
    std::lock_guard lock(FinishLock());
    if (SoundSample* sample = SoundMixer::Voices()[channel].load()) sample->Finished();
}

void SoundSample::Finished() {
    m_status.store(STATUS_DONE);
    if (m_routine) m_routine(this, m_user);
}

void SoundSample::ApplyGains(int, void* stream, int length, void* user) {
    auto* sample = static_cast<SoundSample*>(user);
    double left, right;
    SoundPanGains(sample->m_pan.load(), &left, &right);
    const double volume = SoundVolumeGain(sample->m_volume.load());
    left *= volume;
    right *= volume;
    if (left == 1.0 && right == 1.0) return;
    auto* pcm = static_cast<int16_t*>(stream);
    const int frames = length / 4;
    for (int i = 0; i < frames; ++i) {
        pcm[2 * i] = SoundMixer::Scale(pcm[2 * i], left);
        pcm[2 * i + 1] = SoundMixer::Scale(pcm[2 * i + 1], right);
    }
}

} // namespace ky
