#pragma once
// Pictures centred inside a standard frame of the icon pack (unit, lord and item frames): the frame is
// the first layer, then the pictures added; the size is the largest of them on each axis and every
// layer is drawn centred in it.
#include "Display2/IKyImage2.h"

#include <cstdint>
#include <memory>
#include <vector>

// The frames, by kind; kind 0 has none.
enum LBorderKind : int32_t {
    kBorderNone = 0,
    kBorderUnitSmall = 1,
    kBorderUnitLarge = 2,
    kBorderLordSmall = 3,
    kBorderLordLarge = 4,
    kBorderItem = 5,
};

// The name of a kind's frame in the icon pack, null for kind 0 or an unknown kind.
const char* GetBorderFrameName(int32_t kind);

class CBorderedImg : public IKyImage2 {
public:
    explicit CBorderedImg(int32_t kind);

    // Takes the image as the next layer; a null image is ignored.
    void AddImage(IKyImage2* image);

    CKyPoint* GetSize(CKyPoint* size) override;
    void SetFrame(uint32_t) override {}
    uint32_t GetFrame() override { return 0; }
    uint32_t GetFrameCount() override { return 1; }
    // Every layer at position + ((width - layer width) / 2, (height - layer height) / 2), the other
    // arguments as given.
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override {}
    void StartAnimation() override {}
    void Refresh() override;

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<std::unique_ptr<IKyImage2>> m_layers;
};

// A bordered image of kind 1 ... 5 holding the image.
IKyImage2* MakeBorderedImage1(IKyImage2* image);
IKyImage2* MakeBorderedImage2(IKyImage2* image);
IKyImage2* MakeBorderedImage3(IKyImage2* image);
IKyImage2* MakeBorderedImage4(IKyImage2* image);
IKyImage2* MakeBorderedImage5(IKyImage2* image);
// A one-pixel outline of that size and 0xBBGGRR colour, opaque.
IKyImage2* MakeOutlineImage(const CKyPoint& size, uint32_t colour);
