#pragma once
// The loaders of the capital's pictures and sounds over their files: the image pack through the
// pack image factory, the wave store through a sample player made only while the loaders are active.
#include "CityLib/CCityLoaders.h"
#include "ImageDb2/CImgFactory.h"
#include "KySound/CWavStore.h"
#include "KySound/CWavStorePlayer.h"

#include <memory>

class CFFImgFactory;

class CCityLoadersFFImg : public ICityLoadersImages {
public:
    explicit CCityLoadersFFImg(const char* path);
    ~CCityLoadersFFImg() override;

    bool IsOpen() const { return m_factory != nullptr; }
    void Activate() override {}
    void Deactivate() override {}
    // Never mirrored; the image flag is not used by this loader.
    ICity2DImage* GetImage(const char* name, bool imageFlag) override;

private:
    std::unique_ptr<CFFImgFactory> m_factory;
};

// One picture made by the pack factory, owned.
class CFFImgImage : public ICity2DImage {
public:
    explicit CFFImgImage(std::unique_ptr<IKyImage2> picture) : m_picture(std::move(picture)) {}

    CKyPoint* GetSize(CKyPoint* size) override { return m_picture->GetSize(size); }
    void SetFrame(uint32_t frame) override { m_picture->SetFrame(frame); }
    uint32_t GetFrame() override { return m_picture->GetFrame(); }
    uint32_t GetFrameCount() override { return m_picture->GetFrameCount(); }
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override {
        m_picture->Draw(target, position, srcOffset, size, clip);
    }
    void StopAnimation() override { m_picture->StopAnimation(); }
    void StartAnimation() override { m_picture->StartAnimation(); }
    void Refresh() override { m_picture->Refresh(); }
    bool IsAnimating() override;

private:
    std::unique_ptr<IKyImage2> m_picture;
};

class CCityLoadersWdb : public ICityLoadersSounds {
public:
    explicit CCityLoadersWdb(const char* path);
    ~CCityLoadersWdb() override;

    bool IsOpen() const { return WaveStoreIsOpen(m_store); }
    void Activate() override;
    void Deactivate() override;
    // With the default parameters (volume 100, pan 64) and no end callback.
    bool PlaySound(const char* name) override;
    void StopAll() override;

private:
    refcount_ptr<CWavStore> m_store;
    std::unique_ptr<CWavStorePlayer> m_player;
};
