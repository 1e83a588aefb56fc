/*
 * Plays video clips into locked surfaces, with one player that stops at the end and one that
 * loops. Creation chooses the sound output, opens the clip, refuses one that is too large and sets
 * its clock and volume. After that a frame is decoded when it is first needed, copied in the
 * surface's layout, and left behind once its time has come. Both players pass the shared work to
 * one state object and stay registered for sound switching as long as they live.
 */
#include "Display2/CBinkAnim.h"

#include "Display2/CColorConversion.h"
#include "Display2/CLockedSurface.h"
#include "KySound/CSoundSystem.h"
#include "KySound/CSoundSystemSample.h"
#include "PlatformBase/KyClock.h"
#include "PlatformBase/KyPath.h"
#include "PlatformSound/KySoundFeed.h"
#include "PlatformVideo/KyVideoClip.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Being local to the function, the clock exists before its first use, even during static
// initialisation. While it is empty, clips keep their own clock.
std::function<uint32_t()>& BinkPlayerClock() {
    static std::function<uint32_t()> clock;
    return clock;
}

// The layouts a frame is copied in, by the surface's masks (without alpha).
enum class BinkSurfaceType { None, Rgb555, Rgb565, Rgb664, Rgb655, Bgr24 };

// All three masks must match a row exactly; with None, CopyFrame copies nothing.
BinkSurfaceType BinkTypeOfMasks(uint32_t red, uint32_t green, uint32_t blue) {
    struct Row {
        uint32_t red, green, blue;
        BinkSurfaceType type;
    };
    static constexpr Row kRows[] = {
        {0x7C00, 0x3E0, 0x1F, BinkSurfaceType::Rgb555},     {0xF800, 0x7E0, 0x1F, BinkSurfaceType::Rgb565},
        {0xFC00, 0x3F0, 0xF, BinkSurfaceType::Rgb664},      {0xFC00, 0x3E0, 0x1F, BinkSurfaceType::Rgb655},
        {0xFF0000, 0xFF00, 0xFF, BinkSurfaceType::Bgr24},
    };
    for (const Row& r : kRows)
        if (r.red == red && r.green == green && r.blue == blue) return r.type;
    return BinkSurfaceType::None;
}

// The clip's first frame, its sound at the sample volume and on the sound system's output; the
// players of both kinds open their clip through here.
ky::VideoClip* BinkPrepareClip(ky::VideoClip* clip) {
    if (!clip) return nullptr;
    if (clip->Width() > CBinkPlayerState::kMaxSide || clip->Height() > CBinkPlayerState::kMaxSide) {
        // Closed here, so callers get null both for a clip that did not open and for one that is
        // too large.
        ky::VideoClip::Close(clip);
        return nullptr;
    }
    if (BinkPlayerClock()) clip->SetClock(BinkPlayerClock());
    // v x 100 / 127 x 32768 / 100 of the sample volume v, in integers.
    int32_t volume = ky::SOUND_VOLUME_MAX;
    if (refcount_ptr<CSoundSystemSample> samples = CSoundSystemSample::GetRef())
        volume = samples->GetEffectsVolume();
    // Each division drops its fraction: volume 127 gives 100 and then 32768, 64 gives 50 and then
    // 16384, and 1 gives 0, which is silence.
    clip->SetVolume(volume * 100 / 127 * ky::SoundFeed::LEVEL_UNITY / 100);
    return clip;
}

// The sound output of the clips opened next: the sound system's driver, if it has one.
void BinkSetSoundOutput() {
    refcount_ptr<CSoundSystem> sound = CSoundSystem::GetRef();
    ky::VideoClip::SetSoundOutput(sound ? sound->GetDriver() : nullptr);
}

} // namespace

void SetBinkClock(std::function<uint32_t()> clock) {
    BinkPlayerClock() = std::move(clock);
}

CBinkPlayerState::CBinkPlayerState(ky::VideoClip* video, int fd)
    : m_video(video), m_fd(fd), m_width(video->Width()), m_height(video->Height()),
      m_register(CRADRegister::GetRef()) {}

CBinkPlayerState::~CBinkPlayerState() {
    // The clip goes before the descriptor, since it may have been opened over it.
    ky::VideoClip::Close(m_video);
    if (m_fd >= 0) close(m_fd);
    ky::SleepMs(1);
}

uint32_t CBinkPlayerState::GetFrameCount() const {
    return uint32_t(m_video->FrameCount());
}

// The library's numbers start at 1, so 1 becomes 0; a number of 0 or less also gives 0.
uint32_t CBinkPlayerState::GetCurrentFrame() const {
    const int32_t number = m_video->FrameNumber();
    return number > 0 ? uint32_t(number - 1) : 0;
}

bool CBinkPlayerState::IsAtLastFrame() const {
    return GetFrameCount() == GetCurrentFrame() + 1;
}

void CBinkPlayerState::Restart() {
    m_video->GoToFirst();
    // No frame has the number -1, so the next Decode runs even if frame 0 was the last one
    // decoded.
    m_lastDecoded = -1;
}

// Copying the same frame several times costs one decode. The number is stored whatever DoFrame
// did, so a failed frame is not tried again until the current frame changes.
void CBinkPlayerState::Decode() {
    const int32_t current = int32_t(GetCurrentFrame());
    if (current == m_lastDecoded) return;
    // A frame the stream cannot give leaves the picture as it was.
    m_video->DoFrame();
    m_lastDecoded = current;
}

bool CBinkPlayerState::IsTimeDue() const {
    return m_video->IsFrameDue();
}

void CBinkPlayerState::CopyFrame(CLockedSurface& surface, const CKyPoint& position) {
    if (surface.GetKind() != CLockedSurface::Kind16 || !surface.GetPixels()) return;
    const CKyRect& area = surface.GetArea();
    if (position.x < 0 || position.x > area.x2 || position.y < 0 || position.y > area.y2) return;
    uint32_t red, green, blue, alpha;
    surface.GetMasks(&red, &green, &blue, &alpha);
    const BinkSurfaceType type = BinkTypeOfMasks(red, green, blue);
    if (type == BinkSurfaceType::None) return;
    Decode();
    // The frame at the position, cut to the area's height and to the surface's row.
    const int32_t bytes = type == BinkSurfaceType::Bgr24 ? 3 : 2;
    const int32_t pitch = surface.GetPitch();
    // Example: a clip 480 high at y = 200 in an area from 0 to 600 gives min(480, 400) = 400 rows.
    // With a pitch of 1600 and 2 bytes a pixel the row holds 800, so a clip 640 wide at x = 300
    // gives 500 columns.
    const int32_t rows = std::min(m_height, area.y2 - area.y1 - position.y);
    const int32_t columns = std::min(m_width, pitch / bytes - position.x);
    if (rows <= 0 || columns <= 0) return;
    auto* dst = static_cast<uint8_t*>(surface.GetPixels()) + size_t(position.y) * size_t(pitch) +
                size_t(position.x) * size_t(bytes);
    const uint8_t* src = m_video->FramePixels();
    const int32_t srcPitch = m_video->FramePitch();
    if (type == BinkSurfaceType::Bgr24) {
        // Row by row, because the two pitches may differ.
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(dst + size_t(y) * size_t(pitch), src + size_t(y) * size_t(srcPitch), size_t(columns) * 3);
        return;
    }
    const CColorConversion::LFormat format = type == BinkSurfaceType::Rgb555   ? CColorConversion::RGB555
                                             : type == BinkSurfaceType::Rgb565 ? CColorConversion::RGB565
                                             : type == BinkSurfaceType::Rgb664 ? CColorConversion::RGB664
                                                                               : CColorConversion::RGB655;
    // The rectangle starts at 0 because dst already points at the target position.
    CColorConversion::Get(format).BGR24ToPixels(src, srcPitch, dst, pitch, CKyRect(0, 0, columns, rows));
}

CFullScreenBink::CFullScreenBink(ky::VideoClip* video) : m_state(video, -1) {
    m_state.GetRegister().Register(this);
}

CFullScreenBink::~CFullScreenBink() {
    // Runs before the state closes the clip, so the register cannot switch the sound of a closed
    // one.
    m_state.GetRegister().Unregister(this);
}

void CFullScreenBink::SetSoundOnOff(bool on) {
    m_state.GetVideo()->SetSoundOnOff(on);
}

void CFullScreenBink::Advance() {
    if (!IsAtLastFrame()) m_state.GetVideo()->NextFrame();
}

bool CFullScreenBink::IsFrameDue() const {
    return !IsAtLastFrame() && m_state.GetVideo()->IsFrameDue();
}

void CFullScreenBink::CopyAndAdvance(CLockedSurface& surface, const CKyPoint& position) {
    // Asked before the copy, so time spent decoding does not count towards this step. The clip
    // moves on even when the surface was refused, and so keeps its pace.
    const bool due = IsFrameDue();
    CopyFrame(surface, position);
    if (due) Advance();
}

CBinkAnim::CBinkAnim(ky::VideoClip* video, int fd) : m_state(video, fd) {
    m_state.GetRegister().Register(this);
}

CBinkAnim::~CBinkAnim() {
    m_state.GetRegister().Unregister(this);
}

void CBinkAnim::SetSoundOnOff(bool on) {
    m_state.GetVideo()->SetSoundOnOff(on);
}

void CBinkAnim::Advance() {
    // No check for the last frame, unlike the full-screen player: the clip was opened as looping.
    m_state.GetVideo()->NextFrame();
}

bool CBinkAnim::IsFrameDue() const {
    return m_state.GetVideo()->IsFrameDue();
}

void CBinkAnim::CopyAndAdvance(CLockedSurface& surface, const CKyPoint& position) {
    const bool due = IsFrameDue();
    CopyFrame(surface, position);
    if (due) Advance();
}

CFullScreenBink* CreateFullScreenBink(const char* path) {
    if (!path || !*path) return nullptr;
    // Must come before the clip is opened, as the output applies to clips opened afterwards.
    BinkSetSoundOutput();
    ky::VideoClip* clip = BinkPrepareClip(ky::VideoClip::Open(ky::MapPath(path), false));
    return clip ? new CFullScreenBink(clip) : nullptr;
}

CBinkAnim* CreateBinkAnim(int fd, uint32_t size) {
    if (fd < 0) return nullptr;
    BinkSetSoundOutput();
    ky::VideoClip* clip = BinkPrepareClip(ky::VideoClip::OpenRange(fd, size, true));
    if (!clip) {
        // The descriptor belongs to this function from the call on, so a failure has to close it;
        // on success the player's state does.
        close(fd);
        return nullptr;
    }
    return new CBinkAnim(clip, fd);
}
