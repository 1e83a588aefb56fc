#pragma once
// The images of the image factory: one frame drawn piece by piece from its page texture, a still
// image around one frame, and an animation of frames of one size.
#include "Display2/IKyAnimation.h"
#include "ImageDb2/CImgFactory.h"
#include "ImageDb2/CImgStore2.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CKyPresentationManager;
struct PackedImage;

// One frame. It keeps the factory's shared parts alive, so its description and its store stay
// valid while it lives.
class FactoryImage2 : public IKyImage2 {
public:
    FactoryImage2(const refcount_ptr<CImgFactory::Internals>& internals, const CImgStore2Ref& texture,
                  const PackedImage* packed);
    ~FactoryImage2() override;

    CKyPoint* GetSize(CKyPoint* size) override;
    void SetFrame(uint32_t) override {}
    uint32_t GetFrame() override { return 0; }
    uint32_t GetFrameCount() override { return 1; }
    // Draws the pieces lying wholly inside the window from the source offset (or the origin) to
    // `size` (or the image's own size), each at the position plus its place in the image.
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override {}
    void StartAnimation() override {}
    void Refresh() override;

    const CImgStore2Ref& GetTextureRef() const { return m_texture; }
    const PackedImage* GetPacked() const { return m_packed; }

private:
    refcount_ptr<CImgFactory::Internals> m_internals; // first in, last out
    refcount_ptr<CKyPresentationManager> m_manager;
    CImgStore2Ref m_texture;
    const PackedImage* m_packed;
};

class FactoryImageStill : public CImgFactory::Image {
public:
    explicit FactoryImageStill(std::unique_ptr<IKyImage2> frame);
    ~FactoryImageStill() override;

    CKyPoint* GetSize(CKyPoint* size) override { return m_frame->GetSize(size); }
    void SetFrame(uint32_t) override {}
    uint32_t GetFrame() override { return 0; }
    uint32_t GetFrameCount() override { return 1; }
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override {
        m_frame->Draw(target, position, srcOffset, size, clip);
    }
    void StopAnimation() override {}
    void StartAnimation() override {}
    void Refresh() override { m_frame->Refresh(); }
    IKyImage2* GetFrameImage(uint32_t index) override { return index == 0 ? m_frame.get() : nullptr; }
    bool IsAnimating() override { return false; }

private:
    std::unique_ptr<IKyImage2> m_frame;
};

// Registered with the animator's 66-millisecond list from construction to destruction; each tick
// moves it one frame on, back to the first after the last, unless it is stopped.
class FactoryImageAnim : public CImgFactory::Image, public IKyAnimation {
public:
    // The frames must be at least one and all of one size.
    explicit FactoryImageAnim(std::vector<std::unique_ptr<IKyImage2>> frames);
    ~FactoryImageAnim() override;

    CKyPoint* GetSize(CKyPoint* size) override;
    void SetFrame(uint32_t frame) override;
    uint32_t GetFrame() override { return m_current; }
    uint32_t GetFrameCount() override { return static_cast<uint32_t>(m_frames.size()); }
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override { m_stopped = true; }
    void StartAnimation() override { m_stopped = false; }
    void Refresh() override;
    IKyImage2* GetFrameImage(uint32_t index) override;
    bool IsAnimating() override { return !m_stopped; }

    void Update() override;

private:
    refcount_ptr<CKyPresentationManager> m_manager;
    std::vector<std::unique_ptr<IKyImage2>> m_frames;
    uint32_t m_current = 0;
    bool m_stopped = false;
};
