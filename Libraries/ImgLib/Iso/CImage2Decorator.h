#pragma once
// An image that owns another and forwards every operation to it: the base of the wrappers that change
// only how or when their inner image is drawn.
#include "Display2/IKyImage2.h"

#include <memory>

class CImage2Decorator : public IKyImage2 {
public:
    explicit CImage2Decorator(IKyImage2* inner) : m_inner(inner) {}

    CKyPoint* GetSize(CKyPoint* size) override { return m_inner ? m_inner->GetSize(size) : size; }
    void SetFrame(uint32_t frame) override {
        if (m_inner) m_inner->SetFrame(frame);
    }
    uint32_t GetFrame() override { return m_inner ? m_inner->GetFrame() : 0; }
    uint32_t GetFrameCount() override { return m_inner ? m_inner->GetFrameCount() : 0; }
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override {
        if (m_inner) m_inner->Draw(target, position, srcOffset, size, clip);
    }
    void StopAnimation() override {
        if (m_inner) m_inner->StopAnimation();
    }
    void StartAnimation() override {
        if (m_inner) m_inner->StartAnimation();
    }
    void Refresh() override {
        if (m_inner) m_inner->Refresh();
    }

    IKyImage2* GetInner() const { return m_inner.get(); }

private:
    std::unique_ptr<IKyImage2> m_inner;
};
