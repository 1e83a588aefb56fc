#pragma once
// A picture placed in the capital picture: it wraps a loaded picture (which may be missing), lets
// its animation play once after a delay of whole seconds with a random part, plays the picture's
// sound when the animation starts, and can draw a white outline rectangle. The animator ticks it
// every 66 milliseconds from its creation until it is deleted.
#include "Display2/IKyAnimation.h"
#include "Display2/IKyImage2.h"

#include <memory>
#include <string>

class CImage2Outline;
class ICity2DImage;

class CCity2DImage : public IKyImage2, public IKyAnimation {
public:
    // Takes the picture (null allowed).
    explicit CCity2DImage(ICity2DImage* picture);
    ~CCity2DImage() override;
    CCity2DImage(const CCity2DImage&) = delete;
    CCity2DImage& operator=(const CCity2DImage&) = delete;

    // Ignored unless both lie in 0 to 15; the countdown is drawn anew.
    void SetDelay(int32_t seconds, int32_t randomSeconds);
    // A corner with a negative coordinate counts as (0, 0); a reversed rectangle changes nothing; an
    // empty one removes the outline.
    void SetOutlineRect(const CKyPoint& p1, const CKyPoint& p2);
    void SetSoundName(const char* name);

    // Without a picture: 8 x 8, one frame, nothing drawn.
    CKyPoint* GetSize(CKyPoint* size) override;
    void SetFrame(uint32_t frame) override;
    uint32_t GetFrame() override;
    uint32_t GetFrameCount() override;
    // The picture, then the outline at the rectangle's own corner.
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override;
    void StartAnimation() override;
    void Refresh() override;
    void Update() override;

    int32_t GetCountdown() const { return m_countdown; }
    const CKyRect& GetOutlineRect() const { return m_rect; }
    bool HasOutline() const { return m_outline != nullptr; }

private:
    void DrawCountdown();

    std::unique_ptr<ICity2DImage> m_picture;
    CKyRect m_rect;
    int32_t m_delay = 0;
    int32_t m_countdown = 0;
    int32_t m_randomDelay = 0;
    std::string m_soundName;
    std::unique_ptr<CImage2Outline> m_outline;
};
