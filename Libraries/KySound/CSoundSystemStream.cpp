/*
 * Keeps one shared player that owns a list of open driver streams. GetRef builds it once both the
 * sound system and the UI manager exist. Open adds a stream to the list, and the later handle
 * operations look the handle up there before touching it. A stream's end travels from OnStreamEnd
 * on the audio thread, through a posted message, to OnEndMessage and one listener. Close takes a
 * stream out of the list and frees it.
 */
#include "KySound/CSoundSystemStream.h"

#include "PlatformBase/KyPath.h"
#include "PlatformSound/KySoundStream.h"

#include <algorithm>

namespace {

// Handed out by reference, so that GetRef can fill the same pointer that Destroy empties.
refcount_ptr<CSoundSystemStream>& StreamPlayerSingleton() {
    static refcount_ptr<CSoundSystemStream> player;
    return player;
}

} // namespace

refcount_ptr<CSoundSystemStream> CSoundSystemStream::GetRef() {
    if (!StreamPlayerSingleton()) {
        refcount_ptr<CSoundSystem> system = CSoundSystem::GetRef();
        refcount_ptr<CUIManager> ui = CUIManager::GetRef();
        // Nothing is stored on this path, so a later call tries again once both managers exist.
        if (!system || !ui) return refcount_ptr<CSoundSystemStream>();
        const uint32_t message = ui->RegisterMessage("KY_CB_STREAM");
        auto* player = new CSoundSystemStream(system, ui->GetKernel(), message);
        StreamPlayerSingleton().reset(player);
        player->m_handler =
            ui->AddMessageHandler(MakeFunctor(player, &CSoundSystemStream::OnEndMessage), message);
    }
    return StreamPlayerSingleton();
}

void CSoundSystemStream::Destroy() {
    // Every stream closes now, also while a user still holds the player.
    if (CSoundSystemStream* player = StreamPlayerSingleton().get()) {
        // Close removes the entry even while the player is disabled, so the list shrinks on each
        // pass and the loop ends.
        while (!player->m_streams.empty())
            player->Close(player->m_streams.front().handle);
    }
    StreamPlayerSingleton().reset();
}

CSoundSystemStream::CSoundSystemStream(const refcount_ptr<CSoundSystem>& system, IKyUIKernel* kernel,
                                       uint32_t message)
    : m_system(system), m_message(message), m_kernel(kernel), m_musicVolume(system->GetInitialVolume()) {}

CSoundSystemStream::~CSoundSystemStream() {
    // The streams go before the handler: OnStreamEnd posts through m_kernel, which lives only
    // while m_handler holds the manager.
    while (!m_streams.empty())
        Close(m_streams.front().handle);
    m_handler.Release();
}

// Compares pointer values only and never dereferences the handle, so a handle that was already
// closed can be asked about. The result points into the vector and holds only until the next Open
// or Close.
CSoundSystemStream::OpenStream* CSoundSystemStream::Find(KyStreamHandle handle) {
    if (!handle) return nullptr;
    for (OpenStream& s : m_streams)
        if (s.handle == handle) return &s;
    return nullptr;
}

const CSoundSystemStream::OpenStream* CSoundSystemStream::Find(KyStreamHandle handle) const {
    return const_cast<CSoundSystemStream*>(this)->Find(handle);
}

KyStreamHandle CSoundSystemStream::Open(const char* fileName) {
    ky::SoundDriver* driver = m_system->GetDriver();
    if (!driver || !fileName || !*fileName) return nullptr;
    ky::SoundStream* stream = ky::SoundStream::Open(driver, ky::MapPath(fileName));
    if (!stream) return nullptr;
    stream->SetVolume(m_musicVolume);
    // The volume is kept beside the stream because SetMusicVolume later compares it with the old
    // music volume.
    m_streams.push_back(OpenStream{stream, m_musicVolume});
    return stream;
}

void CSoundSystemStream::Start(KyStreamHandle handle) {
    if (!m_enabled || !Find(handle)) return;
    // The end routine goes in before the start, so that even a very short stream reports its end.
    handle->SetEndRoutine(&CSoundSystemStream::OnStreamEnd, this);
    handle->Start();
}

void CSoundSystemStream::Pause(KyStreamHandle handle, bool on) {
    if (!m_enabled || !Find(handle)) return;
    // One net count for all streams together: two holds and one continue leave 1, whichever
    // streams they were for.
    m_pauseCount += on ? 1 : -1;
    handle->Pause(on);
}

void CSoundSystemStream::Halt(KyStreamHandle handle) {
    if (!m_enabled || !Find(handle)) return;
    handle->Pause(true);
}

void CSoundSystemStream::Close(KyStreamHandle handle) {
    if (!Find(handle)) return;
    Halt(handle);
    // The entry leaves the list before the stream is freed, so no listed handle points to a freed
    // stream. The search cannot miss, since Find succeeded above.
    m_streams.erase(std::find_if(m_streams.begin(), m_streams.end(),
                                 [&](const OpenStream& s) { return s.handle == handle; }));
    ky::SoundStream::Close(handle);
}

void CSoundSystemStream::SetLoopCount(KyStreamHandle handle, int32_t count) {
    if (!m_enabled || !Find(handle)) return;
    handle->SetLoopCount(count);
}

bool CSoundSystemStream::IsOpen(KyStreamHandle handle) const {
    return Find(handle) != nullptr;
}

void CSoundSystemStream::SetStreamVolume(KyStreamHandle handle, int32_t volume) {
    OpenStream* s = Find(handle);
    if (!s) return;
    s->volume = volume;
    handle->SetVolume(volume);
}

int32_t CSoundSystemStream::GetStreamVolume(KyStreamHandle handle) const {
    return Find(handle) ? handle->Volume() : 0;
}

void CSoundSystemStream::SetPosition(KyStreamHandle handle, int32_t position) {
    if (Find(handle)) handle->SetPosition(position);
}

int32_t CSoundSystemStream::GetPosition(KyStreamHandle handle) const {
    return Find(handle) ? handle->Position() : 0;
}

// With the music volume at 80 and streams at 80, 50 and 100, setting 60 moves the first and the
// third to 60 and leaves 50 alone. Setting 90 next lifts both streams at 60, as they now equal the
// old music volume, and 50 stays again.
void CSoundSystemStream::SetMusicVolume(int32_t volume) {
    const int32_t old = m_musicVolume;
    m_musicVolume = volume;
    for (OpenStream& s : m_streams) {
        if (s.volume > volume || s.volume == old) {
            s.volume = volume;
            s.handle->SetVolume(volume);
        }
    }
}

// Static, because the library takes a plain routine and a user pointer; Start passed the player as
// that pointer.
void CSoundSystemStream::OnStreamEnd(ky::SoundStream* stream, void* user) {
    // The library's audio thread: only posts.
    auto* player = static_cast<CSoundSystemStream*>(user);
    if (player->m_kernel)
        player->m_kernel->PostMessage(player->m_message, 0, reinterpret_cast<ky::LParam>(stream));
}

void CSoundSystemStream::OnEndMessage(ky::WParam, ky::LParam handle) {
    const auto stream = reinterpret_cast<KyStreamHandle>(handle);
    // Copies: a listener may replace itself while it runs.
    if (KyStreamEndListener o = m_endListenerOverride)
        (*o)(stream);
    else if (KyStreamEndListener l = m_endListener)
        (*l)(stream);
}

// Reading the volume goes through GetRef, so it can itself create the player.
int32_t GetStreamVolume() {
    refcount_ptr<CSoundSystemStream> player = CSoundSystemStream::GetRef();
    return player ? player->GetMusicVolume() : 0;
}

void SetStreamVolume(int32_t volume) {
    if (refcount_ptr<CSoundSystemStream> player = CSoundSystemStream::GetRef())
        player->SetMusicVolume(volume);
}
