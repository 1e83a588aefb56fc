#include "PlatformWindowFixture.h"

#include "PlatformWindow/KyRenderDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using kytest::MainWindowTest;

namespace {

using RenderDeviceTest = MainWindowTest;

// The red, green and blue of a pixel read back as blue, green, red bytes.
uint32_t RenderRgbAt(const std::vector<uint8_t>& bgr, int x) {
    return uint32_t{bgr[3 * x + 2]} << 16 | uint32_t{bgr[3 * x + 1]} << 8 | bgr[3 * x];
}

// Each blend mode over grey, read back from the target: Replace and Blend at full alpha copy,
// Add saturates, Modulate multiplies, Blend at half alpha mixes; a one-bit-alpha texture's clear
// pixels leave the target alone under Blend and Add.
TEST_F(RenderDeviceTest, BlendModesOverATarget) {
    std::unique_ptr<ky::RenderDevice> device = ky::RenderDevice::Open(*window);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->IsAlive());
    std::unique_ptr<ky::RenderTexture> target =
        device->CreateTexture(6, 1, ky::TexelFormat::Argb8888, true, true);
    std::unique_ptr<ky::RenderTexture> grey =
        device->CreateTexture(6, 1, ky::TexelFormat::Argb8888, false, false);
    std::unique_ptr<ky::RenderTexture> red =
        device->CreateTexture(1, 1, ky::TexelFormat::Argb8888, false, false);
    // Opaque blue, then a clear pixel.
    std::unique_ptr<ky::RenderTexture> keyed =
        device->CreateTexture(2, 1, ky::TexelFormat::Argb1555, false, false);
    ASSERT_TRUE(target && grey && red && keyed);
    const std::vector<uint32_t> greys(6, 0xFF808080);
    const uint32_t redPixel = 0xFFFF0000;
    const uint16_t keyedPixels[] = {0x801F, 0x7FFF};
    ASSERT_TRUE(grey->Update({0, 0, 6, 1}, greys.data(), 24));
    ASSERT_TRUE(red->Update({0, 0, 1, 1}, &redPixel, 4));
    ASSERT_TRUE(keyed->Update({0, 0, 2, 1}, keyedPixels, 4));

    ASSERT_TRUE(device->SetTarget(target.get()));
    ASSERT_TRUE(device->Clear());
    ASSERT_TRUE(device->Draw(*grey, {0, 0, 6, 1}, {0, 0, 6, 1}, ky::DrawBlend::Replace, 255, false));
    ASSERT_TRUE(device->Draw(*red, {0, 0, 1, 1}, {0, 0, 1, 1}, ky::DrawBlend::Blend, 255, false));
    ASSERT_TRUE(device->Draw(*red, {0, 0, 1, 1}, {1, 0, 2, 1}, ky::DrawBlend::Add, 255, false));
    ASSERT_TRUE(device->Draw(*red, {0, 0, 1, 1}, {2, 0, 3, 1}, ky::DrawBlend::Modulate, 255, false));
    ASSERT_TRUE(device->Draw(*red, {0, 0, 1, 1}, {3, 0, 4, 1}, ky::DrawBlend::Blend, 128, false));
    ASSERT_TRUE(device->Draw(*keyed, {0, 0, 2, 1}, {4, 0, 6, 1}, ky::DrawBlend::Blend, 255, false));
    std::vector<uint8_t> bgr(18, 0xAB);
    ASSERT_TRUE(device->ReadBgr24(*target, {0, 0, 6, 1}, bgr.data(), 18));
    EXPECT_EQ(RenderRgbAt(bgr, 0), 0xFF0000u);
    EXPECT_EQ(RenderRgbAt(bgr, 1), 0xFF8080u);
    EXPECT_EQ(RenderRgbAt(bgr, 2), 0x800000u);
    EXPECT_LE(std::abs(int(bgr[3 * 3 + 2]) - 0xBF), 1);
    EXPECT_LE(std::abs(int(bgr[3 * 3 + 1]) - 0x40), 1);
    EXPECT_EQ(RenderRgbAt(bgr, 4), 0x0000FFu);
    EXPECT_EQ(RenderRgbAt(bgr, 5), 0x808080u);
    EXPECT_TRUE(device->Present(*target));
}

// Areas outside a texture, short pitches and targets where textures are wanted are refused; once the
// window is destroyed its textures are empty and every operation fails.
TEST_F(RenderDeviceTest, RefusalsAndTheWindowGoing) {
    std::unique_ptr<ky::RenderDevice> device = ky::RenderDevice::Open(*window);
    ASSERT_NE(device, nullptr);
    std::unique_ptr<ky::RenderTexture> target =
        device->CreateTexture(4, 4, ky::TexelFormat::Argb8888, true, true);
    std::unique_ptr<ky::RenderTexture> texture =
        device->CreateTexture(4, 4, ky::TexelFormat::Argb4444, false, true);
    ASSERT_TRUE(target && texture);
    EXPECT_EQ(device->CreateTexture(0, 4, ky::TexelFormat::Argb8888, false, false), nullptr);
    const std::vector<uint16_t> pixels(32, 0xFFFF);
    EXPECT_FALSE(texture->Update({0, 0, 5, 4}, pixels.data(), 8));
    EXPECT_FALSE(texture->Update({2, 2, 2, 4}, pixels.data(), 8));
    EXPECT_FALSE(target->Update({0, 0, 4, 4}, pixels.data(), 8));
    EXPECT_TRUE(texture->Update({0, 0, 4, 4}, pixels.data(), 8));
    EXPECT_FALSE(device->SetTarget(texture.get()));
    std::vector<uint8_t> bgr(48);
    EXPECT_FALSE(device->ReadBgr24(*target, {0, 0, 4, 4}, bgr.data(), 11));
    EXPECT_FALSE(device->ReadBgr24(*target, {0, 0, 4, 5}, bgr.data(), 12));
    EXPECT_FALSE(device->ReadBgr24(*texture, {0, 0, 4, 4}, bgr.data(), 12));
    EXPECT_TRUE(device->ReadBgr24(*target, {0, 0, 4, 4}, bgr.data(), 12));

    ASSERT_TRUE(window->Destroy());
    EXPECT_FALSE(device->IsAlive());
    EXPECT_EQ(device->CreateTexture(4, 4, ky::TexelFormat::Argb8888, false, false), nullptr);
    EXPECT_FALSE(texture->Update({0, 0, 4, 4}, pixels.data(), 8));
    EXPECT_FALSE(device->SetTarget(target.get()));
    EXPECT_FALSE(device->Draw(*texture, {0, 0, 4, 4}, {0, 0, 4, 4}, ky::DrawBlend::Replace, 255, false));
    EXPECT_FALSE(device->ReadBgr24(*target, {0, 0, 4, 4}, bgr.data(), 12));
    EXPECT_FALSE(device->Present(*target));
    ky::RenderDeviceInfo info;
    EXPECT_FALSE(ky::RenderDevice::Describe(*window, &info));
    texture.reset();
    device.reset();
    window.reset();
    target.reset(); // outlives the window and the device
}

} // namespace
