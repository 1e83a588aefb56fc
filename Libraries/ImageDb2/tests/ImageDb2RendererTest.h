#pragma once
// A fixture with the real renderer over a recording display in a placed 800 x 600 window: page
// textures are registered, uploaded through the page pictures and blitted into the display's
// 16-bit back surface, which the tests read.
#include "Display2/CRendererImpl.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRasterizer.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace imgdbtest {

class RendererTest : public kytest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        Place();
        auto factory = std::make_unique<kytest::RecordingRasterizerFactory>();
        journal = factory->Journal();
        CRendererCreateInfo info;
        info.device.name = "Recording device";
        info.device.windowed = true;
        ASSERT_TRUE(CreatePresentationManager(&log, std::move(factory), manager, info));
        renderer = static_cast<CRendererImpl*>(GetPresentationManager()->GetRenderer());
    }
    void TearDown() override {
        // What the test made goes while the renderer is still there.
        DropObjects();
        renderer = nullptr;
        ReleasePresentationManager();
        KernelTest::TearDown();
    }
    // The test's own objects that use the renderer.
    virtual void DropObjects() {}

    int32_t TextureCount() {
        CKyTextureStats stats;
        renderer->GetTextureStats(&stats);
        return stats.textures;
    }
    bool HasPalette(uint32_t key) { return renderer->GetPalette(static_cast<int32_t>(key), nullptr); }

    // One frame with the drawing of `draw`.
    void Frame(const std::function<void()>& draw) {
        renderer->BeginFrame();
        draw();
        renderer->EndFrame();
    }
    // A rectangle of the last frame's picture, row by row.
    std::vector<uint16_t> Screen(int32_t x, int32_t y, int32_t width, int32_t height) {
        std::vector<uint16_t> pixels;
        CDisplaySurface* back = journal->device ? journal->device->GetBackSurface() : nullptr;
        if (!back) return pixels;
        for (int32_t row = y; row < y + height; ++row) {
            const auto* line =
                reinterpret_cast<const uint16_t*>(back->GetPixels() + int64_t{back->GetPitch()} * row);
            pixels.insert(pixels.end(), line + x, line + x + width);
        }
        return pixels;
    }

    kytest::RecordingLog log;
    std::shared_ptr<kytest::RasterizerJournal> journal;
    CRendererImpl* renderer = nullptr;
};

} // namespace imgdbtest
