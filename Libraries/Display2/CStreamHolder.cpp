/*
 * Plays one music stream at a time and switches to the next by a posted message. FadeTo stores the
 * next name; OnFadeTick then lowers the volume on idle turns and posts the message once the time
 * is up, and OnFadeMessage makes the switch. With no fade to run, FadeTo posts the message itself.
 * FadeTo, StopFade and an accepted switch raise m_fadeTicket, so only a message carrying the
 * latest ticket takes effect.
 */
#include "Display2/CStreamHolder.h"

#include "KyBase/CBFunctorDispatch.h"

CStreamHolder::CStreamHolder() : CStreamHolder(LoopClock()) {}

CStreamHolder::CStreamHolder(LoopClock clock)
    : m_streams(CSoundSystemStream::GetRef()), m_system(CSoundSystem::GetRef()), m_clock(std::move(clock)) {
    if (refcount_ptr<CUIManager> ui = CUIManager::GetRef()) {
        m_fadeMessage = ui->RegisterMessage(kFadeMessageName);
        m_messageHandler = ui->AddMessageHandler(
            MakeFunctorAs<KyMessageFunctor>(this, &CStreamHolder::OnFadeMessage), m_fadeMessage);
    }
}

CStreamHolder::~CStreamHolder() {
    if (m_streams) {
        m_streams->SetEndListener(KyStreamEndListener());
        m_streams->SetEndListenerOverride(KyStreamEndListener());
    }
    // Both handlers are bound to this object, so they must be gone before it is.
    m_messageHandler.Release();
    m_idleHandler.Release();
    CloseCurrent();
}

uint32_t CStreamHolder::LoopTime() const {
    if (m_clock) return m_clock();
    refcount_ptr<CUIManager> ui = CUIManager::GetRef();
    return ui ? ui->GetLoopTime() : 0;
}

KyStreamHandle CStreamHolder::OpenMusicStream(const char* name, int32_t volume, int32_t position, bool seek) {
    if (!m_streams || !name || !*name) return nullptr;
    KyStreamHandle stream = m_streams->Open(name);
    if (!stream) return nullptr;
    // Position and volume are set before Start, so that playback begins with both in place.
    if (seek && position > 0) m_streams->SetPosition(stream, position);
    m_streams->SetLoopCount(stream, 1);
    m_streams->SetStreamVolume(stream, volume);
    m_streams->Start(stream);
    return stream;
}

void CStreamHolder::CloseCurrent() {
    // A handle the stream player closed already is not open there any more: Close ignores it.
    if (m_streams && m_current) m_streams->Close(m_current);
    m_current = nullptr;
}

void CStreamHolder::StopFade() {
    // A fade message already posted no longer switches anything.
    ++m_fadeTicket;
    m_idleHandler.Release();
    m_fadeEnd = 0;
    m_fadeDuration = 0;
}

bool CStreamHolder::Play(const char* name) {
    StopFade();
    CloseCurrent();
    m_current = OpenMusicStream(name, m_streams ? m_streams->GetMusicVolume() : 0, 0, false);
    if (!m_current) return false;
    // Set only after the open succeeded: a name that cannot be opened leaves the earlier main
    // stream and its position for Resume.
    m_mainStream = name;
    m_savedPosition = 0;
    m_mainPlaying = true;
    return true;
}

bool CStreamHolder::FadeTo(const char* next, uint32_t duration) {
    // Copied, since the switch comes later, when the caller's string may be gone.
    m_nextStream = next ? next : "";
    ++m_fadeTicket; // a switch posted earlier is superseded by this one
    refcount_ptr<CUIManager> ui = CUIManager::GetRef();
    if (duration == 0 || !m_mainPlaying) {
        // A fade already under way ends with this switch.
        StopFade();
        // StopFade has just raised the ticket, so the message is posted after it to carry the
        // valid one.
        if (ui) ui->PostMessage(m_fadeMessage, m_fadeTicket, 0);
        return true;
    }
    m_fadeEnd = LoopTime() + duration;
    m_fadeDuration = duration;
    if (ui && m_idleHandler.IsEmpty())
        m_idleHandler = ui->AddIdleHandler(MakeFunctorAs<KyIdleFunctor>(this, &CStreamHolder::OnFadeTick));
    return true;
}

bool CStreamHolder::OnFadeTick() {
    if (m_fadeDuration == 0) return true; // the fade ended already
    const uint32_t now = LoopTime();
    // Signed difference: a fade that runs across the wrap of the 32-bit clock still ends on time.
    const int32_t left = static_cast<int32_t>(m_fadeEnd - now);
    // A stream that closed early ends the fade at once instead of waiting out the time.
    if (m_streams && m_streams->IsOpen(m_current) && left > 0) {
        // With 500 of 2000 ms left and a music volume of 80, share is 0.25 and the stream gets 20.
        const double share = double(left) / double(m_fadeDuration);
        m_streams->SetStreamVolume(m_current, static_cast<int32_t>(m_streams->GetMusicVolume() * share));
        return true;
    }
    // The fade ends here; its message is the one that may still switch.
    m_idleHandler.Release();
    m_fadeEnd = 0;
    m_fadeDuration = 0;
    if (refcount_ptr<CUIManager> ui = CUIManager::GetRef()) ui->PostMessage(m_fadeMessage, m_fadeTicket, 0);
    return true;
}

void CStreamHolder::OnFadeMessage(ky::WParam ticket, ky::LParam) {
    if (ticket != m_fadeTicket) return;
    ++m_fadeTicket;
    if (m_mainPlaying) {
        // Read before CloseCurrent gives the handle up. When an interrupting piece is itself
        // replaced, m_mainPlaying is already false and the main stream's position stays as saved.
        m_savedPosition = m_streams ? m_streams->GetPosition(m_current) : 0;
        m_mainPlaying = false;
    }
    CloseCurrent();
    m_current = OpenMusicStream(m_nextStream.c_str(), m_streams ? m_streams->GetMusicVolume() : 0, 0, false);
    m_nextStream.clear();
}

void CStreamHolder::Resume(int32_t volume) {
    StopFade();
    CloseCurrent();
    if (m_mainStream.empty()) return;
    if (volume == -1 && m_streams) volume = m_streams->GetMusicVolume();
    // The saved position is 0 if no switch has interrupted the main stream since Play; it then
    // starts from its beginning.
    m_current = OpenMusicStream(m_mainStream.c_str(), volume, m_savedPosition, true);
    m_mainPlaying = true;
}

void CStreamHolder::Stop() {
    StopFade();
    CloseCurrent();
}

void CStreamHolder::SetStreamEndHandler(const KyStreamEndListener& handler) {
    if (m_streams) m_streams->SetEndListener(handler);
}

void CStreamHolder::SetStreamEndOverride(const KyStreamEndListener& handler) {
    if (m_streams) m_streams->SetEndListenerOverride(handler);
}
