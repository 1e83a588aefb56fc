/*
 * Stacks images so that they draw and animate as one. AddLayer does the layout: it grows the
 * common size and frame count and places the centred layers, while drawing and animation calls are
 * passed on to the layers in the order they were added. An empty composite measures 1 by 1 and has
 * one frame.
 */
#include "ImgLib/CMultiLayerImg.h"

#include <algorithm>
#include <vector>

namespace {

struct MultiLayer {
    refcount_ptr<IKyImage2> image;
    int32_t x = 0;
    int32_t y = 0;
    // Remembered apart from x, since the computed centre overwrites the kCentred value there.
    bool xGiven = false;
    bool yGiven = false;
};

CKyPoint MultiLayerSize(IKyImage2& image) {
    CKyPoint size;
    image.GetSize(&size);
    return size;
}

} // namespace

struct CMultiLayerImg::Impl {
    std::vector<MultiLayer> layers;
    int32_t width = 1;
    int32_t height = 1;
    uint32_t frameCount = 1;
};

CMultiLayerImg::CMultiLayerImg() : m_impl(std::make_unique<Impl>()) {}

CMultiLayerImg::~CMultiLayerImg() = default;

void CMultiLayerImg::AddLayer(const refcount_ptr<IKyImage2>& image, int32_t x, int32_t y) {
    if (!image) return;
    Impl& d = *m_impl;
    d.frameCount = std::max(d.frameCount, image->GetFrameCount());
    d.layers.push_back({image, x, y, x != kCentred, y != kCentred});
    for (MultiLayer& layer : d.layers) {
        const CKyPoint size = MultiLayerSize(*layer.image);
        d.width = std::max(d.width, size.x);
        d.height = std::max(d.height, size.y);
    }
    // Centring needs the final size, hence a second pass. Earlier layers move too: one 40 wide
    // sits at x = 30 in a composite 100 wide, and at 80 once a layer 200 wide is added.
    for (MultiLayer& layer : d.layers) {
        const CKyPoint size = MultiLayerSize(*layer.image);
        if (!layer.xGiven) layer.x = (d.width - size.x) / 2;
        if (!layer.yGiven) layer.y = (d.height - size.y) / 2;
    }
    if (d.layers.size() >= 2) SetFrame(d.layers.front().image->GetFrame());
}

CKyPoint* CMultiLayerImg::GetSize(CKyPoint* size) {
    if (size) *size = CKyPoint(m_impl->width, m_impl->height);
    return size;
}

void CMultiLayerImg::SetFrame(uint32_t frame) {
    for (MultiLayer& layer : m_impl->layers) {
        const uint32_t count = layer.image->GetFrameCount();
        // Frame 10 shows frame 2 of a layer with 4 frames; a count of zero would otherwise divide
        // by zero.
        layer.image->SetFrame(count ? frame % count : 0);
    }
}

uint32_t CMultiLayerImg::GetFrame() {
    // A layer with fewer frames may have wrapped round, so only one with the full count can tell
    // the composite's frame.
    for (MultiLayer& layer : m_impl->layers)
        if (layer.image->GetFrameCount() == m_impl->frameCount) return layer.image->GetFrame();
    return 0;
}

uint32_t CMultiLayerImg::GetFrameCount() {
    return m_impl->frameCount;
}

void CMultiLayerImg::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                          const CKyPoint* size, const CKyRect* clip) {
    const CKyPoint base = position ? *position : CKyPoint();
    for (MultiLayer& layer : m_impl->layers) {
        const CKyPoint at(base.x + layer.x, base.y + layer.y);
        layer.image->Draw(target, &at, srcOffset, size, clip);
    }
}

void CMultiLayerImg::StopAnimation() {
    for (MultiLayer& layer : m_impl->layers)
        layer.image->StopAnimation();
}

void CMultiLayerImg::StartAnimation() {
    for (MultiLayer& layer : m_impl->layers)
        layer.image->StartAnimation();
}

void CMultiLayerImg::Refresh() {
    for (MultiLayer& layer : m_impl->layers)
        layer.image->Refresh();
}
