/*
 * Stacks pictures over a named frame of the icon pack and draws the stack as one image. The Make
 * functions build the object with its frame first and then hand it the caller's picture, so the
 * picture is painted over the frame. Adding a layer can only grow the common size, and drawing
 * centres the layers in it, so the order of adding decides what covers what, not where it lands.
 */
#include "ImgLib/Images/BorderedImg/CBorderedImg.h"

#include "ImgLib/Images/IconImg/IconImages.h"
#include "Interface/CImage2Drawn.h"

#include <algorithm>

const char* GetBorderFrameName(int32_t kind) {
    switch (kind) {
    case kBorderUnitSmall:
        return "BORDERUNITSMALL";
    case kBorderUnitLarge:
        return "BORDERUNITLARGE";
    case kBorderLordSmall:
        return "BORDERLORDSMALL";
    case kBorderLordLarge:
        return "BORDERLORDLARGE";
    case kBorderItem:
        return "BORDERITEM";
    default:
        return nullptr;
    }
}

CBorderedImg::CBorderedImg(int32_t kind) {
    // With no frame name or no such picture the image starts without layers and measures 0 x 0
    // until a picture is added.
    if (const char* frame = GetBorderFrameName(kind)) AddImage(GetIconsPackImage(frame));
}

void CBorderedImg::AddImage(IKyImage2* image) {
    if (!image) return;
    CKyPoint size;
    image->GetSize(&size);
    // Each axis grows on its own: a 70 x 85 picture over an 80 x 80 frame gives 80 x 85.
    m_width = std::max(m_width, size.x);
    m_height = std::max(m_height, size.y);
    m_layers.emplace_back(image);
}

CKyPoint* CBorderedImg::GetSize(CKyPoint* size) {
    if (size) *size = CKyPoint(m_width, m_height);
    return size;
}

void CBorderedImg::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                        const CKyPoint* size, const CKyRect* clip) {
    const CKyPoint origin = position ? *position : CKyPoint(0, 0);
    for (const std::unique_ptr<IKyImage2>& layer : m_layers) {
        CKyPoint layerSize;
        layer->GetSize(&layerSize);
        // Integer halves: 5 spare pixels put the layer 2 from the left, leaving 3 on the right.
        const CKyPoint at(origin.x + (m_width - layerSize.x) / 2, origin.y + (m_height - layerSize.y) / 2);
        layer->Draw(target, &at, srcOffset, size, clip);
    }
}

void CBorderedImg::Refresh() {
    for (const std::unique_ptr<IKyImage2>& layer : m_layers)
        layer->Refresh();
}

namespace {

// A null image still yields an object, showing the frame alone.
IKyImage2* MakeBordered(int32_t kind, IKyImage2* image) {
    auto* bordered = new CBorderedImg(kind);
    bordered->AddImage(image);
    return bordered;
}

} // namespace

IKyImage2* MakeBorderedImage1(IKyImage2* image) {
    return MakeBordered(kBorderUnitSmall, image);
}

IKyImage2* MakeBorderedImage2(IKyImage2* image) {
    return MakeBordered(kBorderUnitLarge, image);
}

IKyImage2* MakeBorderedImage3(IKyImage2* image) {
    return MakeBordered(kBorderLordSmall, image);
}

IKyImage2* MakeBorderedImage4(IKyImage2* image) {
    return MakeBordered(kBorderLordLarge, image);
}

IKyImage2* MakeBorderedImage5(IKyImage2* image) {
    return MakeBordered(kBorderItem, image);
}

IKyImage2* MakeOutlineImage(const CKyPoint& size, uint32_t colour) {
    return new CImage2Outline(size, colour, 255);
}
