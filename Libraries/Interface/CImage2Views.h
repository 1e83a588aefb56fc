#pragma once
// Images that show another image: CImage2DupWeak without owning it (a button showing the images it
// owns), CImage2RefCount through a shared counted pointer (a list's shared line backgrounds). Every
// operation goes to the viewed image; with none, the size is (0, 0), one frame, and nothing is drawn.
#include "Display2/IKyImage2.h"
#include "KyBase/refcount_ptr.h"

// The forwarding of both views, over the image a derived view names.
class CImage2View : public IKyImage2 {
public:
    CKyPoint* GetSize(CKyPoint* size) override;
    void SetFrame(uint32_t frame) override;
    uint32_t GetFrame() override;
    uint32_t GetFrameCount() override;
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override;
    void StartAnimation() override;
    void Refresh() override;

protected:
    virtual IKyImage2* Viewed() const = 0;
};

class CImage2DupWeak : public CImage2View {
public:
    explicit CImage2DupWeak(IKyImage2* image) : m_image(image) {}

protected:
    IKyImage2* Viewed() const override { return m_image; }

private:
    IKyImage2* m_image;
};

class CImage2RefCount : public CImage2View {
public:
    explicit CImage2RefCount(const refcount_ptr<IKyImage2>& image) : m_image(image) {}

protected:
    IKyImage2* Viewed() const override { return m_image.get(); }

private:
    refcount_ptr<IKyImage2> m_image;
};
