/*
 * Drives one picture of the capital: construction registers the object with the animator, whose
 * ticks arrive in Update, and destruction takes it off again. Update alternates between waiting
 * and playing: SetDelay stores the delays, DrawCountdown turns them into a waiting time, and once
 * that has run down the sound and one play of the frames start. Size, frame and drawing calls pass
 * on to the wrapped picture, with fixed answers when it is null. The outline does not depend on
 * that picture and is drawn even without one.
 */
#include "CityLib/CCity2DImage.h"

#include "CityLib/CCityLoaders.h"
#include "Display2/CKyPresentationManager.h"
#include "Interface/CImage2Drawn.h"
#include "KyBase/KyRandom.h"

namespace {

IKyAnimator2* CityImageAnimator() {
    refcount_ptr<CKyPresentationManager> pm = GetPresentationManager();
    return pm ? pm->GetAnimator() : nullptr;
}

constexpr int32_t kCityTickMs = 66;

} // namespace

CCity2DImage::CCity2DImage(ICity2DImage* picture) : m_picture(picture) {
    if (IKyAnimator2* animator = CityImageAnimator()) animator->AddAnimation(this);
}

CCity2DImage::~CCity2DImage() {
    if (IKyAnimator2* animator = CityImageAnimator()) animator->RemoveAnimation(this);
}

void CCity2DImage::DrawCountdown() {
    m_countdown = m_delay;
    if (m_randomDelay > 0)
        m_countdown += static_cast<int32_t>(RandomModulo(static_cast<uint32_t>(m_randomDelay)));
}

// A layer's delays are -1 until set; such a pair is refused here, so a new picture keeps both
// delays at 0 and starts playing without a wait.
void CCity2DImage::SetDelay(int32_t seconds, int32_t randomSeconds) {
    if (seconds < 0 || seconds > 15 || randomSeconds < 0 || randomSeconds > 15) return;
    m_delay = seconds * 1000;
    m_randomDelay = randomSeconds * 1000;
    DrawCountdown();
}

void CCity2DImage::SetOutlineRect(const CKyPoint& p1, const CKyPoint& p2) {
    // One negative coordinate replaces the whole corner: (-1, 5) becomes (0, 0), not (0, 5).
    const CKyPoint a = p1.x < 0 || p1.y < 0 ? CKyPoint(0, 0) : p1;
    const CKyPoint b = p2.x < 0 || p2.y < 0 ? CKyPoint(0, 0) : p2;
    if (a.x > b.x || a.y > b.y) return;
    m_rect = CKyRect(a.x, a.y, b.x, b.y);
    // Corners (10, 20) and (50, 60) give a 40 x 40 outline, drawn at (10, 20).
    if (a.x == b.x || a.y == b.y)
        m_outline.reset();
    else
        m_outline = std::make_unique<CImage2Outline>(CKyPoint(b.x - a.x, b.y - a.y), 0xFFFFFFu, 255);
}

void CCity2DImage::SetSoundName(const char* name) {
    m_soundName = name ? name : "";
}

CKyPoint* CCity2DImage::GetSize(CKyPoint* size) {
    if (m_picture) return m_picture->GetSize(size);
    if (size) *size = CKyPoint(8, 8);
    return size;
}

void CCity2DImage::SetFrame(uint32_t frame) {
    if (m_picture) m_picture->SetFrame(frame);
}

uint32_t CCity2DImage::GetFrame() {
    return m_picture ? m_picture->GetFrame() : 0;
}

uint32_t CCity2DImage::GetFrameCount() {
    return m_picture ? m_picture->GetFrameCount() : 1;
}

void CCity2DImage::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                        const CKyPoint* size, const CKyRect* clip) {
    if (m_picture) m_picture->Draw(target, position, srcOffset, size, clip);
    if (m_outline) {
        // The rectangle is in the city picture's own coordinates, not the picture's.
        const CKyPoint corner(m_rect.x1, m_rect.y1);
        m_outline->Draw(target, &corner, srcOffset, size, clip);
    }
}

void CCity2DImage::StopAnimation() {
    if (m_picture) m_picture->StopAnimation();
}

void CCity2DImage::StartAnimation() {
    if (m_picture) m_picture->StartAnimation();
}

void CCity2DImage::Refresh() {
    if (m_picture) m_picture->Refresh();
}

void CCity2DImage::Update() {
    if (!m_picture || m_picture->GetFrameCount() == 1) return;
    if (m_picture->IsAnimating()) {
        // One play runs from frame 1 through the last and ends when the picture wraps to frame 0.
        if (m_picture->GetFrame() == 0) {
            m_picture->StopAnimation();
            DrawCountdown();
        }
        return;
    }
    if (m_countdown > 0) {
        // From 2000 ms, 30 ticks leave 20, the 31st sets 0 and the 32nd starts the play.
        m_countdown = m_countdown > kCityTickMs ? m_countdown - kCityTickMs : 0;
        return;
    }
    if (!m_soundName.empty())
        if (refcount_ptr<CCityLoaders> loaders = CCityLoaders::GetRef())
            loaders->PlaySound(m_soundName.c_str());
    // Frame 0 marks the end of a play, so starting there could let the next tick stop it at once.
    m_picture->SetFrame(1);
    m_picture->StartAnimation();
}
