#pragma once
// Building icons: PNG records of the building icon pack drawn into a 16-bit texture of their own,
// tinted by a state the screens choose (a 50 % mix: 1 blue, 2 red, 3 black, any other none), with the
// magenta of the picture kept transparent.
#include "Display2/CKyImage2Surface16.h"
#include "Display2/IKyImage2.h"
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBuildingImg {
public:
    class IIconImg : public IKyImage2 {
    public:
        virtual int32_t GetState() = 0;
        // Changes the tint; the same state again changes nothing.
        virtual void SetState(int32_t state) = 0;
    };
};

// The icon's pixels in a surface image; its picture is redrawn whenever the state changes.
class CIconImgImpl : public CKyImage2Surface16 {
public:
    CIconImgImpl(std::vector<uint16_t> pixels, int32_t width, int32_t height);
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state);
    void WritePixels(CLockedSurface& surface) override;

private:
    std::vector<uint16_t> m_pixels;
    int32_t m_width;
    int32_t m_height;
    int32_t m_state = 0;
};

class CIconImg : public CBuildingImg::IIconImg {
public:
    explicit CIconImg(std::unique_ptr<CIconImgImpl> impl) : m_impl(std::move(impl)) {}

    CKyPoint* GetSize(CKyPoint* size) override { return m_impl->GetSize(size); }
    void SetFrame(uint32_t frame) override { m_impl->SetFrame(frame); }
    uint32_t GetFrame() override { return m_impl->GetFrame(); }
    uint32_t GetFrameCount() override { return m_impl->GetFrameCount(); }
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override {
        m_impl->Draw(target, position, srcOffset, size, clip);
    }
    void StopAnimation() override { m_impl->StopAnimation(); }
    void StartAnimation() override { m_impl->StartAnimation(); }
    void Refresh() override { m_impl->Refresh(); }
    int32_t GetState() override { return m_impl->GetState(); }
    void SetState(int32_t state) override { m_impl->SetState(state); }

private:
    std::unique_ptr<CIconImgImpl> m_impl;
};

// The icon of a building type from the building icon pack; null when no single record matches its
// identifier or the record does not decode.
CBuildingImg::IIconImg* GetBuildingIconImage(const CNorvastID& buildingType);
