/*
 * Checks the two image wrappers with fake images that log their calls and count their destruction.
 * The composite stacks layers, takes its size from the largest extents, centres layers without a
 * given place and passes frames and animation calls on to them. The decorator lets several owners
 * delete their own wrapper while one reference-counted image stays shared behind them.
 */
#include "ImgLib/CImage2RefCountDecorator.h"
#include "ImgLib/CMultiLayerImg.h"

#include "ImgLibFakeImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using imglibtest::FakeImage;
using Log = std::vector<std::string>;

refcount_ptr<IKyImage2> Fake(int32_t w, int32_t h, uint32_t frames = 1, Log* log = nullptr,
                             const char* name = "", int* destroyed = nullptr) {
    // The log and the destroyed counter are plain pointers into the calling test, so both must be
    // declared before the images that write to them.
    return refcount_ptr<IKyImage2>(new FakeImage(w, h, frames, log, name, destroyed));
}

CKyPoint SizeOf(IKyImage2& image) {
    CKyPoint size;
    image.GetSize(&size);
    return size;
}

TEST(MultiLayerImg, AnEmptyCompositeIsOnePixelOfOneFrame) {
    CMultiLayerImg img;
    EXPECT_EQ(SizeOf(img), CKyPoint(1, 1));
    EXPECT_EQ(img.GetFrameCount(), 1u);
    EXPECT_EQ(img.GetFrame(), 0u);
    // A null layer is accepted and leaves the one-pixel size as it was.
    img.AddLayer(refcount_ptr<IKyImage2>());
    EXPECT_EQ(SizeOf(img), CKyPoint(1, 1));
}

TEST(MultiLayerImg, LayersAreCentredUnlessPlacedAndDrawnBottomFirst) {
    struct {
        const char* name;
        int32_t x, y;
        const char* drawn; // the small layer's draw at (100, 200)
    } const cases[] = {
        {"centred", CMultiLayerImg::kCentred, CMultiLayerImg::kCentred, "small draw 116,224"},
        {"x given", 5, CMultiLayerImg::kCentred, "small draw 105,224"},
        {"both given", 5, -3, "small draw 105,197"},
    };
    // In the 64 x 64 composite the 32 x 16 layer is centred at ((64 - 32) / 2, (64 - 16) / 2) =
    // (16, 24), which drawn at (100, 200) gives 116,224. A given coordinate replaces the centred
    // one on its axis only, and may be negative: 200 - 3 = 197.
    for (const auto& c : cases) {
        Log log;
        CMultiLayerImg img;
        img.AddLayer(Fake(32, 16, 1, &log, "small"), c.x, c.y);
        img.AddLayer(Fake(64, 64, 1, &log, "large"));
        EXPECT_EQ(SizeOf(img), CKyPoint(64, 64)) << c.name;
        const CKyPoint at(100, 200), src(1, 2), size(10, 20);
        const CKyRect clip(0, 0, 50, 50);
        img.Draw(nullptr, &at, &src, &size, &clip);
        // Source, size and clip reach each layer unchanged; only the position is shifted per
        // layer.
        EXPECT_EQ(log, (Log{std::string(c.drawn) + " src 1,2 size 10,20 clip",
                            "large draw 100,200 src 1,2 size 10,20 clip"}))
            << c.name;
    }
}

TEST(MultiLayerImg, ALayerAddedLaterMovesTheCentredOnes) {
    Log log;
    CMultiLayerImg img;
    img.AddLayer(Fake(32, 16, 1, &log, "small"));
    img.AddLayer(Fake(64, 8, 1, &log, "flat"));
    img.AddLayer(Fake(10, 64, 1, &log, "thin"));
    // The width comes from \"flat\" and the height from \"thin\", so no single layer is 64 x 64.
    // The first layer, alone at 0,0 when added, now belongs at 16,24.
    EXPECT_EQ(SizeOf(img), CKyPoint(64, 64));
    const CKyPoint at(0, 0);
    img.Draw(nullptr, &at, nullptr, nullptr, nullptr);
    EXPECT_EQ(log, (Log{"small draw 16,24", "flat draw 0,28", "thin draw 27,0"}));
}

TEST(MultiLayerImg, FramesRunInStep) {
    CMultiLayerImg img;
    refcount_ptr<IKyImage2> three = Fake(8, 8, 3), eight = Fake(8, 8, 8);
    three->SetFrame(2);
    img.AddLayer(three);
    img.AddLayer(eight);
    // The second layer joined the first one's frame.
    EXPECT_EQ(eight->GetFrame(), 2u);
    // Each layer takes the frame modulo its own count: 10 % 3 = 1 and 10 % 8 = 2. The composite
    // reports the longest layer's count and frame.
    img.SetFrame(10);
    EXPECT_EQ(three->GetFrame(), 1u);
    EXPECT_EQ(eight->GetFrame(), 2u);
    EXPECT_EQ(img.GetFrameCount(), 8u);
    EXPECT_EQ(img.GetFrame(), 2u); // the frame of the 8-frame layer
}

TEST(MultiLayerImg, AnimationCallsReachEveryLayerInOrder) {
    Log log;
    CMultiLayerImg img;
    img.AddLayer(Fake(4, 4, 1, &log, "a"));
    img.AddLayer(Fake(4, 4, 1, &log, "b"));
    img.StopAnimation();
    img.StartAnimation();
    img.Refresh();
    // One call finishes on both layers before the next call starts, bottom layer first.
    EXPECT_EQ(log, (Log{"a stop", "b stop", "a start", "b start", "a refresh", "b refresh"}));
}

TEST(Image2RefCountDecorator, OwnersDeleteTheirDecoratorsAndTheImageLivesWhileShared) {
    Log log;
    int destroyed = 0;
    refcount_ptr<IKyImage2> shared = Fake(20, 10, 4, &log, "img", &destroyed);
    auto first = std::make_unique<CImage2RefCountDecorator>(shared);
    auto second = std::make_unique<CImage2RefCountDecorator>(shared);

    // Every call goes to the shared image.
    first->SetFrame(3);
    EXPECT_EQ(second->GetFrame(), 3u);
    EXPECT_EQ(second->GetFrameCount(), 4u);
    EXPECT_EQ(SizeOf(*second), CKyPoint(20, 10));
    second->StopAnimation();
    second->StartAnimation();
    second->Refresh();

    // Deleting one decorator gives up only its own reference; the second decorator and the local
    // pointer still hold the image.
    first.reset();
    EXPECT_EQ(destroyed, 0);
    const CKyPoint at(7, 8);
    second->Draw(nullptr, &at, nullptr, nullptr, nullptr);
    EXPECT_EQ(log, (Log{"img stop", "img start", "img refresh", "img draw 7,8"}));

    second.reset();
    EXPECT_EQ(destroyed, 0);
    // The local pointer is the last reference once both decorators are gone, so the image is
    // destroyed here.
    shared.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(Image2RefCountDecorator, TheLastDecoratorDestroysTheImageOnce) {
    int destroyed = 0;
    auto owner = std::make_unique<CMultiLayerImg>();
    {
        refcount_ptr<IKyImage2> shared = Fake(4, 4, 1, nullptr, "", &destroyed);
        // Each decorator holds its own reference to the image, and the composite holds the
        // decorators. When the block ends, the two decorators alone keep the image alive, and
        // destroying the composite must destroy it once, not once per layer.
        owner->AddLayer(refcount_ptr<IKyImage2>(new CImage2RefCountDecorator(shared)));
        owner->AddLayer(refcount_ptr<IKyImage2>(new CImage2RefCountDecorator(shared)));
    }
    EXPECT_EQ(destroyed, 0);
    owner.reset();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
