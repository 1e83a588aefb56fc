/*
 * Plays samples on a fixed set of voices and brings their end callbacks from the library's thread
 * to the UI thread. Play claims a free channel under m_lock, then sets up and starts its voice
 * with only m_libraryCalls held. When the voice ends, OnSampleEnd frees the channel, moves the
 * callback into m_pending and posts a message, and OnCallbackMessage runs one entry for each
 * message. Stop works against that flow, removing the callback from the channel or the queue,
 * wherever it has got to. Where both locks are needed, m_libraryCalls is taken first.
 */
#include "KySound/CSoundSystemSample.h"

#include "KyBase/CKyLock.h"
#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/KySoundSample.h"

#include <cstring>
#include <utility>

namespace {

// The library's status of a finished sample.
constexpr int32_t kStatusDone = ky::SoundSample::STATUS_DONE;

refcount_ptr<CSoundSystemSample>& SamplePlayerSingleton() {
    static refcount_ptr<CSoundSystemSample> player;
    return player;
}

} // namespace

bool CSoundSystemSample::Create() {
    if (SamplePlayerSingleton()) return false;
    refcount_ptr<CSoundSystem> system = CSoundSystem::GetRef();
    refcount_ptr<CUIManager> ui = CUIManager::GetRef();
    if (!system || !ui) return false;
    // Registered before the player is made, because the constructor stores the number; the handler
    // follows afterwards, because its functor needs the finished object.
    const uint32_t message = ui->RegisterMessage("KY_CB_SAMPLE");
    auto* player = new CSoundSystemSample(system, ui->GetKernel(), message);
    SamplePlayerSingleton().reset(player);
    player->m_handler =
        ui->AddMessageHandler(MakeFunctor(player, &CSoundSystemSample::OnCallbackMessage), message);
    return true;
}

CSoundSystemSample::CSoundSystemSample(const refcount_ptr<CSoundSystem>& system, IKyUIKernel* kernel,
                                       uint32_t message)
    : m_system(system), m_message(message), m_kernel(kernel), m_effectsVolume(system->GetInitialVolume()) {
    // Lets the audio thread queue the first 64 callbacks without the vector having to grow.
    m_pending.reserve(64);
    if (ky::SoundDriver* driver = system->GetDriver()) {
        for (int i = 0; i < kChannels; ++i) {
            ky::SoundSample* handle = ky::SoundSample::Allocate(driver);
            // Running out of voices is no error: the player works with those it got. With none at
            // all, Play refuses with id 0.
            if (!handle) break;
            Channel channel;
            channel.handle = handle;
            m_channels.push_back(std::move(channel));
        }
    }
}

CSoundSystemSample::~CSoundSystemSample() {
    StopAll();
    for (Channel& c : m_channels) {
        // The end routine carries a plain pointer to this player, so it is taken off before the
        // voice goes back. m_system is destroyed after this body, which keeps the driver open
        // until the voices are released.
        c.handle->SetEndRoutine(nullptr, nullptr);
        ky::SoundSample::Release(c.handle);
    }
    m_handler.Release();
}

refcount_ptr<CSoundSystemSample> CSoundSystemSample::GetRef() {
    return SamplePlayerSingleton();
}

void CSoundSystemSample::Destroy() {
    // Everything stops now, also while a wave store still holds the player.
    if (SamplePlayerSingleton()) SamplePlayerSingleton()->StopAll();
    SamplePlayerSingleton().reset();
}

int32_t CSoundSystemSample::LibraryVolume(int32_t volume, int32_t effectsVolume) {
    // Multiplies before dividing and cuts the fraction: volume 50 at effects volume 127 gives 6350
    // / 100 = 63.
    return volume * effectsVolume / 100;
}

uint32_t CSoundSystemSample::Play(const void* data, const TSoundParams& params, int32_t loopCount,
                                  const KySampleEndCallback& callback, bool asNamedFile, uint32_t size) {
    // The one refusal that does not queue the callback.
    if (loopCount == 0 && callback) return 0;
    if (!m_enabled.load() || !data) {
        Queue(0, callback);
        return 0;
    }
    // Held to the end of the call, so a Stop cannot reach the voice between the claim below and
    // its start.
    std::lock_guard calls(m_libraryCalls);
    ky::SoundSample* handle = nullptr;
    uint32_t playId = 0;
    {
        CKyLock lock(&m_lock);
        lock.Enter();
        for (Channel& c : m_channels) {
            // A channel whose end was reported but not yet taken in still holds its play.
            if (c.playId == 0 && c.handle->Status() == kStatusDone) {
                // The id is stored in the channel before the voice starts, so even an end reported
                // at once finds its play. Zero is skipped when the counter wraps, as it marks a
                // free channel.
                playId = m_nextPlayId++;
                if (m_nextPlayId == 0) m_nextPlayId = 1;
                c.data = data;
                c.playId = playId;
                c.params = params;
                // The counted reference is copied here, on the calling thread; after this the
                // audio thread only has to move the owning pointer.
                c.callback = callback ? std::make_unique<KySampleEndCallback>(callback) : nullptr;
                handle = c.handle;
                break;
            }
        }
    }
    if (!handle) {
        Queue(0, callback);
        return 0;
    }
    // m_lock is free from here on, because the library may call OnSampleEnd, which takes it. The
    // claimed playId keeps other plays off the channel meanwhile.
    handle->Init();
    handle->SetVolume(LibraryVolume(params.volume, m_effectsVolume.load()));
    handle->SetPan(params.pan);
    handle->SetEndRoutine(&CSoundSystemSample::OnSampleEnd, this);
    bool ok = asNamedFile ? handle->SetNamedImage(".mp3", data, size) : handle->SetWaveImage(data, size);
    handle->SetLoopCount(loopCount);
    if (ok) ok = handle->Start();
    if (ok) return playId;

    // Data the library cannot play counts as a refused play.
    OwnedCallback dropped;
    {
        CKyLock lock(&m_lock);
        lock.Enter();
        for (Channel& c : m_channels)
            if (c.playId == playId) ClearLocked(c, &dropped);
    }
    // Letting go of the callback may destroy its functor, so it is done after m_lock is released.
    // The copy queued next reports id 0 instead of the id that was claimed.
    dropped.reset();
    Queue(0, callback);
    return 0;
}

uint32_t CSoundSystemSample::PlayOnce(const void* data, const TSoundParams& params,
                                      const KySampleEndCallback& callback, bool asNamedFile, uint32_t size) {
    return Play(data, params, 1, callback, asNamedFile, size);
}

uint32_t CSoundSystemSample::PlayFromMemory(const void* data, uint32_t size, const TSoundParams& params,
                                            const KySampleEndCallback& callback) {
    // The size test comes before memcmp, so a shorter buffer is not read past its end. Null data
    // gives false here and is then refused by Play.
    const bool wave = data && size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
    return PlayOnce(data, params, callback, !wave, size);
}

bool CSoundSystemSample::Stop(uint32_t playId) {
    if (playId == 0) return false;
    std::lock_guard calls(m_libraryCalls);
    ky::SoundSample* handle = nullptr;
    {
        CKyLock lock(&m_lock);
        lock.Enter();
        // The voice is only looked up under the lock. An id that has already ended finds no
        // channel, and the call goes on to search the queue.
        for (Channel& c : m_channels)
            if (c.playId == playId) handle = c.handle;
    }
    // The library may report the end from inside this call; that clears the channel and queues
    // the callback, which is taken out again below.
    if (handle) handle->End();
    OwnedCallback dropped;
    OwnedCallback droppedPending;
    {
        CKyLock lock(&m_lock);
        lock.Enter();
        // The channel is cleared only while it still holds this play: an end notice and a newer
        // play may have come in between.
        for (Channel& c : m_channels)
            if (c.playId == playId) ClearLocked(c, &dropped);
        // An end reported earlier has left its callback here. Once it is removed, the message
        // already posted for it may find an empty queue, which OnCallbackMessage allows for.
        // Entries of refused plays have id 0 and are not touched.
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->playId == playId) {
                droppedPending = std::move(it->callback);
                m_pending.erase(it);
                break;
            }
        }
    }
    return true;
}

void CSoundSystemSample::StopAll() {
    // The ids are copied first because Stop takes both locks itself. A play started after this
    // snapshot is not stopped, and a play that has already ended keeps its queued callback.
    std::vector<uint32_t> ids;
    {
        CKyLock lock(&m_lock);
        lock.Enter();
        for (const Channel& c : m_channels)
            if (c.playId) ids.push_back(c.playId);
    }
    for (uint32_t id : ids)
        Stop(id);
}

bool CSoundSystemSample::SetVolume(uint32_t playId, int32_t volume) {
    if (playId == 0) return false;
    CKyLock lock(&m_lock);
    lock.Enter();
    for (Channel& c : m_channels) {
        if (c.playId != playId) continue;
        c.params.SetVolume(volume);
        // The library's level setters only store a value; they never call into the mixer.
        c.handle->SetVolume(LibraryVolume(volume, m_effectsVolume.load()));
        return true;
    }
    return false;
}

int32_t CSoundSystemSample::GetVolume(uint32_t playId) {
    if (playId == 0) return 0;
    CKyLock lock(&m_lock);
    lock.Enter();
    for (const Channel& c : m_channels)
        if (c.playId == playId) return c.params.volume;
    // The value returned above is the play's own volume, before the effects volume is applied.
    return 0;
}

bool CSoundSystemSample::SetPan(uint32_t playId, int32_t pan) {
    if (playId == 0) return false;
    CKyLock lock(&m_lock);
    lock.Enter();
    for (Channel& c : m_channels) {
        if (c.playId != playId) continue;
        c.params.SetPan(pan);
        c.handle->SetPan(pan);
        return true;
    }
    return false;
}

void CSoundSystemSample::SetEffectsVolume(int32_t volume) {
    // Stored for plays that start later; the loop then brings the running voices to the new level,
    // each from its own stored volume.
    m_effectsVolume.store(volume);
    CKyLock lock(&m_lock);
    lock.Enter();
    for (Channel& c : m_channels)
        if (c.handle->Status() != kStatusDone) c.handle->SetVolume(LibraryVolume(c.params.volume, volume));
}

int32_t CSoundSystemSample::GetEffectsVolume() const {
    return m_effectsVolume.load();
}

void CSoundSystemSample::Enable(bool on) {
    // Without a driver nothing changes, so IsEnabled stays true there. Turning it off does not
    // stop running plays: they go on silently and still report their end.
    if (on == m_enabled.load() || !m_system->GetDriver()) return;
    m_system->SetMasterVolume(on ? m_system->GetInitialVolume() : 0);
    m_enabled.store(on);
}

bool CSoundSystemSample::IsEnabled() const {
    return m_enabled.load();
}

int32_t CSoundSystemSample::GetFreeChannelCount() {
    CKyLock lock(&m_lock);
    lock.Enter();
    int32_t n = 0;
    // The same test as in Play: a finished voice whose end notice has not been handled yet does
    // not count.
    for (const Channel& c : m_channels)
        if (c.playId == 0 && c.handle->Status() == kStatusDone) ++n;
    return n;
}

void CSoundSystemSample::StopSample(uint32_t playId) {
    if (playId) Stop(playId);
}

// Frees the channel for a new play but keeps its voice handle; the caller holds m_lock. With
// `dropped` the callback is handed out, so that it can be released after the lock; without it, it
// is released here.
void CSoundSystemSample::ClearLocked(Channel& channel, OwnedCallback* dropped) {
    channel.data = nullptr;
    channel.playId = 0;
    channel.params = TSoundParams();
    if (dropped)
        *dropped = std::move(channel.callback);
    else
        channel.callback.reset();
}

bool CSoundSystemSample::QueueLocked(uint32_t playId, OwnedCallback callback) {
    // Without a callback nothing is queued and no message is posted, which keeps one message for
    // each entry.
    if (!callback) return false;
    // Growth by doubling, to 341 entries from none.
    if (m_pending.size() == m_pending.capacity())
        m_pending.reserve(m_pending.capacity() ? m_pending.capacity() * 2 : 341);
    m_pending.push_back(Pending{playId, std::move(callback)});
    return true;
}

void CSoundSystemSample::Queue(uint32_t playId, const KySampleEndCallback& callback) {
    if (!callback) return;
    bool post;
    {
        CKyLock lock(&m_lock);
        lock.Enter();
        // The copy is made on the calling thread, and the message is posted after the lock is
        // released.
        post = QueueLocked(playId, std::make_unique<KySampleEndCallback>(callback));
    }
    if (post) PostCallbackMessage();
}

void CSoundSystemSample::PostCallbackMessage() {
    if (m_kernel) m_kernel->PostMessage(m_message, 0, 0);
}

void CSoundSystemSample::OnSampleEnd(ky::SoundSample* handle, void* user) {
    // The library's audio thread (or a thread inside Stop): only moves owned pointers and posts.
    auto* player = static_cast<CSoundSystemSample*>(user);
    bool post = false;
    {
        CKyLock lock(&player->m_lock);
        lock.Enter();
        for (Channel& c : player->m_channels) {
            // A channel with id 0 was already cleared, so a late notice for it is ignored.
            if (c.handle != handle || c.playId == 0) continue;
            // The id and the callback are taken out first, because ClearLocked wipes both. It gets
            // null since no callback is left to hand back.
            const uint32_t playId = c.playId;
            OwnedCallback callback = std::move(c.callback);
            ClearLocked(c, nullptr);
            post = player->QueueLocked(playId, std::move(callback));
            break;
        }
    }
    if (post) player->PostCallbackMessage();
}

void CSoundSystemSample::OnCallbackMessage(ky::WParam, ky::LParam) {
    Pending next;
    {
        CKyLock lock(&m_lock);
        lock.Enter();
        // Happens when Stop has removed the entry that this message was posted for.
        if (m_pending.empty()) return;
        // Moved into a local so that the callback runs without m_lock and may itself call Play or
        // Stop, which take it. The reference is released on this thread when the function returns.
        next = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
    }
    if (next.callback && *next.callback) (**next.callback)(next.playId);
}
