#pragma once
// Several images stacked into one: the composite is as large as its largest layer, a layer is
// centred on each axis where no position was given, the first layer added is drawn first (at the
// bottom), and the layers' animations run in step.
#include "Display2/IKyImage2.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>

class CMultiLayerImg : public IKyImage2 {
public:
    // The position that centres a layer on its axis.
    static constexpr int32_t kCentred = -999;

    CMultiLayerImg();
    ~CMultiLayerImg() override;
    CMultiLayerImg(const CMultiLayerImg&) = delete;
    CMultiLayerImg& operator=(const CMultiLayerImg&) = delete;

    // Adds a layer on top; a null image is ignored. The layers all go to the first layer's frame.
    void AddLayer(const refcount_ptr<IKyImage2>& image, int32_t x = kCentred, int32_t y = kCentred);

    CKyPoint* GetSize(CKyPoint* size) override;
    // Every layer gets the frame modulo its own frame count.
    void SetFrame(uint32_t frame) override;
    // The frame of the first layer with as many frames as the composite; 0 when there is none.
    uint32_t GetFrame() override;
    uint32_t GetFrameCount() override;
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override;
    void StartAnimation() override;
    void Refresh() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
