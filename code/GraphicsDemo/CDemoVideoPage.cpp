/*
 * Plays one clip in the middle of the screen as a presentation registered with the presentation
 * manager. Create opens the clip and registers the page, after which the manager's frames reach
 * Present. PlayTo drives those frames itself until the wanted one is current and then stops the
 * animation; Replay rewinds and starts it again.
 */
#include "CDemoVideoPage.h"

#include "Display2/CBinkAnim.h"
#include "Display2/CImage2Bink.h"
#include "Display2/IKyRenderer2.h"
#include "PlatformBase/KyClock.h"
#include "PlatformVideo/KyVideoClip.h"

#include <cstdio>

namespace {

constexpr const char* kDemoVideoClip = "Video/Sample.mkv";

} // namespace

std::unique_ptr<CDemoVideoPage> CDemoVideoPage::Create(const std::string& gameDir, std::string& error) {
    std::unique_ptr<CDemoVideoPage> page(new CDemoVideoPage());
    page->m_name = kDemoVideoClip;
    const std::string path = gameDir + "/" + kDemoVideoClip;
    // The rate, which the image does not tell, from the clip itself.
    if (ky::VideoClip* clip = ky::VideoClip::Open(path, false)) {
        page->m_rateNumerator = clip->RateNumerator();
        page->m_rateDenominator = clip->RateDenominator();
        ky::VideoClip::Close(clip);
    }
    page->m_image = std::make_unique<CImage2FullBink>(path.c_str());
    if (!page->m_image->HasPlayer()) {
        error = path + ": the video does not open";
        return nullptr;
    }
    refcount_ptr<CKyPresentationManager> pm = GetPresentationManager();
    // The manager gets a plain pointer while the caller owns the page, so the destructor must take
    // the page off its level.
    if (!pm || !pm->AddPresentation(page.get(), kLevel)) {
        error = "the video page cannot be presented";
        return nullptr;
    }
    page->m_presented = true;
    return page;
}

CDemoVideoPage::~CDemoVideoPage() {
    refcount_ptr<CKyPresentationManager> pm = GetPresentationManager();
    // A page that failed before it was registered must not remove whatever else is at this level.
    if (m_presented && pm) pm->RemovePresentation(kLevel);
}

void CDemoVideoPage::Present(IKyRenderer2* renderer) {
    CKyPoint size;
    m_image->GetSize(&size);
    // A clip of 160 x 120 lands at 320,240; one larger than the screen gets a negative corner and
    // is cut evenly on both sides.
    const CKyPoint at((800 - size.x) / 2, (600 - size.y) / 2);
    m_image->Draw(renderer, &at, nullptr, nullptr, nullptr);
}

void CDemoVideoPage::PlayTo(CKyPresentationManager& pm, uint32_t number) {
    // A frame is copied, and the clip moves on, when its time has come at the end of a frame.
    const uint32_t last = m_image->GetFrameCount();
    if (number > last) number = last;
    // Blocks the caller until the frame is reached or the clip stops by itself. For number 6 it
    // ends when GetFrame gives 6, which is then the frame reported as shown.
    while (m_image->IsPlaying() && m_image->GetFrame() < number) {
        pm.PresentFrame();
        ky::SleepMs(5);
    }
    m_image->StopAnimation();
    // The upload that made frame n current (counted from 0) copied frame n of the clip's numbering.
    m_shown = m_image->GetFrame();
    pm.PresentFrame();
}

void CDemoVideoPage::Replay() {
    m_image->SetFrame(0);
    m_image->StartAnimation();
}

std::vector<std::string> CDemoVideoPage::Describe() const {
    CKyPoint size;
    m_image->GetSize(&size);
    char line[200];
    std::snprintf(line, sizeof line, "video %s: %d x %d, %u frames at %g frames a second, frame %u shown",
                  m_name.c_str(), size.x, size.y, m_image->GetFrameCount(),
                  m_rateDenominator ? double(m_rateNumerator) / m_rateDenominator : 0.0, m_shown);
    return {line};
}
