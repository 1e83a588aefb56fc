/*
 * Plays a video through a texture. BinkImageTexture is the texture's source: NeedsUpload says
 * whether a frame is due, and WritePixels copies the current one and, while playing, moves the
 * player on. m_playing, m_dirty and m_showLast carry the state between these calls and the
 * playback controls. The two image classes forward to an Impl that differs only in its player
 * type; the full-screen one also stops at its last frame.
 */
#include "Display2/CImage2Bink.h"

#include "Display2/CBinkAnim.h"
#include "Display2/CKyPresentationManager.h"
#include "Display2/CKyTextureHandle.h"
#include "Display2/CLockedSurface.h"
#include "Display2/IKyRenderer2.h"
#include "Display2/IKyTexture.h"
#include "KyBase/refcount_ptr.h"

#include <algorithm>
#include <type_traits>

namespace {

// The texture source of a video image: the player (null when the video did not open), whether it
// plays, whether its pixels must be written whatever the video's timing, and the texture.
template <class Player>
class BinkImageTexture : public IKyTexture {
public:
    // Decides at compile time whether playback ends by itself. For the other player type the
    // IsAtLastFrame branch is discarded, so that type need not offer the method.
    static constexpr bool kFullScreen = std::is_same_v<Player, CFullScreenBink>;

    explicit BinkImageTexture(Player* player) : m_player(player), m_manager(GetPresentationManager()) {
        if (!m_player) return;
        IKyTexturer2* texturer = m_manager ? m_manager->GetTexturer() : nullptr;
        // A clip below the renderer's smallest texture side gets that side; it is drawn at its own size.
        const CKyPoint size(std::max(m_player->GetSize().x, 8), std::max(m_player->GetSize().y, 8));
        if (texturer) m_texture = texturer->CreateTexture(this, &size, 2, 255);
        // A single frame needs one copy only: m_dirty starts true and brings it, and with
        // m_playing false nothing is due after that.
        if (m_player->GetFrameCount() == 1) m_playing = false;
    }
    // The texture is released before the player goes, since this object, the texture's source,
    // reads from the player. The player is owned here and deleted last.
    ~BinkImageTexture() override {
        if (m_player) {
            IKyTexturer2* texturer = m_manager ? m_manager->GetTexturer() : nullptr;
            if (texturer && !m_texture.IsEmpty()) texturer->ReleaseTexture(m_texture);
        }
        m_manager = refcount_ptr<CKyPresentationManager>();
        delete m_player;
    }
    BinkImageTexture(const BinkImageTexture&) = delete;
    BinkImageTexture& operator=(const BinkImageTexture&) = delete;

    void WritePixels(CLockedSurface& surface) override {
        m_showLast = false;
        if (m_player) {
            const CKyPoint corner(surface.GetArea().x1, surface.GetArea().y1);
            if (!m_playing) {
                m_player->CopyFrame(surface, corner);
            } else {
                // Copies the current frame first and then moves on, so after the call the player
                // stands on a frame not yet shown.
                m_player->CopyAndAdvance(surface, corner);
                if constexpr (kFullScreen) {
                    if (m_player->IsAtLastFrame()) {
                        // Counting from 1, the second call for a three-frame clip copies frame 2
                        // and reaches frame 3: m_playing turns false, and one more call copies
                        // frame 3 through CopyFrame.
                        m_playing = false;
                        // The last frame is current but not copied yet: it is shown when its time
                        // comes, as every frame before it.
                        m_showLast = true;
                    }
                }
            }
        }
        m_dirty = false;
    }
    bool NeedsUpload() override {
        if (m_dirty) return true;
        if (!m_player) return false;
        // A stopped video asks for nothing more, except a last frame still waiting for its time;
        // WritePixels clears m_showLast, so that happens once.
        return m_playing ? m_player->IsFrameDue() : m_showLast && m_player->IsTimeDue();
    }

    CKyPoint* GetSize(CKyPoint* size) {
        if (size) *size = m_player ? m_player->GetSize() : CKyPoint(8, 8);
        return size;
    }
    // m_playing is left as it is: a stopped video shows the frame it was rewound to and stays
    // there until StartAnimation.
    void SetFrame() {
        if (!m_player) return;
        m_player->Restart();
        m_dirty = true;
        m_showLast = false;
    }
    uint32_t GetFrame() { return m_player ? m_player->GetCurrentFrame() : 0; }
    uint32_t GetFrameCount() { return m_player ? m_player->GetFrameCount() : 1; }
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) {
        if (!m_player || !target) return;
        const CKyPoint origin(0, 0);
        // The clip's own size, not the texture's: a 6 x 6 clip has an 8 x 8 texture, and only 6 x
        // 6 is drawn by default.
        const CKyPoint whole = m_player->GetSize();
        target->DrawTexture(m_texture, position, srcOffset ? srcOffset : &origin, size ? size : &whole, clip);
    }
    void StopAnimation() { m_playing = false; }
    void StartAnimation() {
        if (!m_player || m_player->GetFrameCount() != 1) m_playing = true;
    }
    bool HasPlayer() const { return m_player != nullptr; }
    // Also true for a video that did not open, unless StopAnimation was called, so ask HasPlayer
    // too. For a full-screen clip it turns false while the last frame is still waiting to be
    // copied.
    bool IsPlaying() const { return m_playing; }

private:
    Player* m_player;
    bool m_playing = true;
    bool m_dirty = true;
    bool m_showLast = false;
    refcount_ptr<CKyPresentationManager> m_manager;
    CKyTextureHandle m_texture;
};

} // namespace

class CImage2FullBink::Impl : public BinkImageTexture<CFullScreenBink> {
public:
    using BinkImageTexture::BinkImageTexture;
};

class CImage2Bink::Impl : public BinkImageTexture<CBinkAnim> {
public:
    using BinkImageTexture::BinkImageTexture;
};

CImage2FullBink::CImage2FullBink(const char* path) : m_impl(new Impl(CreateFullScreenBink(path))) {}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to delete it.
CImage2FullBink::~CImage2FullBink() = default;

CKyPoint* CImage2FullBink::GetSize(CKyPoint* size) {
    return m_impl->GetSize(size);
}

void CImage2FullBink::SetFrame(uint32_t) {
    m_impl->SetFrame();
}

uint32_t CImage2FullBink::GetFrame() {
    return m_impl->GetFrame();
}

uint32_t CImage2FullBink::GetFrameCount() {
    return m_impl->GetFrameCount();
}

void CImage2FullBink::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                           const CKyPoint* size, const CKyRect* clip) {
    m_impl->Draw(target, position, srcOffset, size, clip);
}

void CImage2FullBink::StopAnimation() {
    m_impl->StopAnimation();
}

void CImage2FullBink::StartAnimation() {
    m_impl->StartAnimation();
}

bool CImage2FullBink::HasPlayer() const {
    return m_impl->HasPlayer();
}

bool CImage2FullBink::IsPlaying() const {
    return m_impl->IsPlaying();
}

CImage2Bink::CImage2Bink(int fd, uint32_t size) : m_impl(new Impl(CreateBinkAnim(fd, size))) {}

CImage2Bink::~CImage2Bink() = default;

CKyPoint* CImage2Bink::GetSize(CKyPoint* size) {
    return m_impl->GetSize(size);
}

void CImage2Bink::SetFrame(uint32_t) {
    m_impl->SetFrame();
}

uint32_t CImage2Bink::GetFrame() {
    return m_impl->GetFrame();
}

uint32_t CImage2Bink::GetFrameCount() {
    return m_impl->GetFrameCount();
}

void CImage2Bink::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                       const CKyPoint* size, const CKyRect* clip) {
    m_impl->Draw(target, position, srcOffset, size, clip);
}

void CImage2Bink::StopAnimation() {
    m_impl->StopAnimation();
}

void CImage2Bink::StartAnimation() {
    m_impl->StartAnimation();
}

bool CImage2Bink::HasPlayer() const {
    return m_impl->HasPlayer();
}

bool CImage2Bink::IsPlaying() const {
    return m_impl->IsPlaying();
}
