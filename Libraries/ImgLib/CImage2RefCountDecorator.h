#pragma once
// Hands an image shared through a counted pointer to an owner that deletes what it is given (the
// iso engine, a multi-layer picture, a widget): deleting the decorator drops only its reference,
// and the image lives on while others hold it.
#include "Display2/IKyImage2.h"
#include "KyBase/refcount_ptr.h"

class CImage2RefCountDecorator : public IKyImage2 {
public:
    explicit CImage2RefCountDecorator(const refcount_ptr<IKyImage2>& image) : m_image(image) {}
    ~CImage2RefCountDecorator() override { m_image.reset(); }
    CImage2RefCountDecorator(const CImage2RefCountDecorator&) = delete;
    CImage2RefCountDecorator& operator=(const CImage2RefCountDecorator&) = delete;

    CKyPoint* GetSize(CKyPoint* size) override { return m_image->GetSize(size); }
    void SetFrame(uint32_t frame) override { m_image->SetFrame(frame); }
    uint32_t GetFrame() override { return m_image->GetFrame(); }
    uint32_t GetFrameCount() override { return m_image->GetFrameCount(); }
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override {
        m_image->Draw(target, position, srcOffset, size, clip);
    }
    void StopAnimation() override { m_image->StopAnimation(); }
    void StartAnimation() override { m_image->StartAnimation(); }
    void Refresh() override { m_image->Refresh(); }

private:
    refcount_ptr<IKyImage2> m_image;
};
