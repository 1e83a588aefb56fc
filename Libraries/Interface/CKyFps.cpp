/*
 * Turns the renderer's and the texture cache's figures into text, holds it in one image and draws
 * that image over the screen. The constructor measures a first text to size the image, then signs
 * up with the animator, which drives Update, and with the presentation manager, which drives
 * Present. The destructor takes back only the registrations that succeeded.
 */
#include "Interface/CKyFps.h"

#include "Interface/CImage2Text.h"
#include "Interface/IFormatString.h"
#include "Interface/IFormattedText.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The largest 32-bit level; RemovePresentation is given this number alone, not the overlay.
constexpr uint32_t kFpsLevel = 0xFFFFFFFFu;

void FpsAppend(std::string& out, const char* format, double value) {
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    out += line;
}

void FpsAppend(std::string& out, const char* format, int32_t value) {
    char line[64];
    std::snprintf(line, sizeof line, format, static_cast<int>(value));
    out += line;
}

} // namespace

CKyFps::CKyFps(bool detailed, const char* format)
    : m_presentationManager(GetPresentationManager()), m_format(format ? format : ""), m_detailed(detailed) {
    const b_s text = MakeText();
    CKyPoint size;
    GetFormattedText()->Measure(size, text.c_str());
    // Later texts go into this same image, so the 15 added to the width is the only slack for
    // figures that gain digits.
    m_image = std::make_unique<CImage2Text>(size.x + 15, size.y);
    if (!m_presentationManager) return;
    if (IKyAnimator2* animator = m_presentationManager->GetAnimator())
        m_animated = animator->AddAnimation(this);
    m_registered = m_presentationManager->AddPresentation(this, kFpsLevel);
}

CKyFps::~CKyFps() {
    if (!m_presentationManager) return;
    if (m_animated) {
        if (IKyAnimator2* animator = m_presentationManager->GetAnimator()) animator->RemoveAnimation(this);
    }
    // Removal names only a level, so without the flag it could hit a presentation that is not this
    // one.
    if (m_registered) m_presentationManager->RemovePresentation(kFpsLevel);
}

b_s CKyFps::MakeText() {
    IKyRenderer2* renderer = m_presentationManager ? m_presentationManager->GetRenderer() : nullptr;
    IKyTexturer2* texturer = m_presentationManager ? m_presentationManager->GetTexturer() : nullptr;
    const double fps = renderer ? renderer->GetFps() : 0.0;
    std::string text;
    if (!m_detailed) {
        FpsAppend(text, "%2.2f", fps);
    } else {
        CKyFrameStats frame;
        if (renderer) renderer->GetFrameStats(&frame);
        CKyTextureStats textures;
        if (texturer) texturer->GetTextureStats(&textures);
        FpsAppend(text, "FPS: %2.2f\n\n", fps);
        FpsAppend(text, "Unique : %-3d\n", frame.unique);
        FpsAppend(text, "Used   : %-3d\n", frame.used);
        FpsAppend(text, "Loaded : %-3d\n", frame.loaded);
        FpsAppend(text, "Created: %-3d\n\n", frame.created);
        // Integer division drops the rest: 307200 pixels show as 300k, and 1000 as 0k.
        FpsAppend(text, "Pixels : %dk\n", frame.pixels / 1024);
        FpsAppend(text, "Texels : %dk\n\n", frame.texels / 1024);
        FpsAppend(text, "Memory : %dk\n\n", frame.memory / 1024);
        FpsAppend(text, "Surface: %d\n", textures.surfaces);
        FpsAppend(text, "Bytes  : %dk\n", textures.bytes / 1024);
        FpsAppend(text, "Video  : %dk\n\n", textures.videoBytes / 1024);
        FpsAppend(text, "Blit count: %d\n\n", frame.blits);
        FpsAppend(text, "System : %dk", ReadAvailableMemoryKb());
    }
    b_s out;
    GetFormattedText()->GetFormatString()->Concat(out, m_format.c_str(), text.c_str());
    return out;
}

void CKyFps::Update() {
    m_image->SetText(MakeText().c_str());
}

void CKyFps::Present(IKyRenderer2* target) {
    if (!m_visible) return;
    CKyPoint size;
    m_image->GetSize(&size);
    const CKyPoint at(0, 0);
    m_image->Draw(target, &at, &at, &size, nullptr);
}

int32_t CKyFps::ReadAvailableMemoryKb(const char* meminfoPath) {
    FILE* file = meminfoPath ? std::fopen(meminfoPath, "r") : nullptr;
    if (!file) return 0;
    int32_t kb = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        // 13 is the length of the label with its colon, so the scan below starts right after it.
        if (std::strncmp(line, "MemAvailable:", 13) != 0) continue;
        uintmax_t value = 0;
        char unit[8] = {};
        // Number and unit must both be read: "MemAvailable: 8123456 kB" gives 8123456, while
        // another unit leaves 0. Seven characters and the terminator just fill the unit buffer.
        if (std::sscanf(line + 13, "%" SCNuMAX " %7s", &value, unit) == 2 && std::strcmp(unit, "kB") == 0)
            kb = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
        // The first matching line ends the search, even when its value could not be read.
        break;
    }
    std::fclose(file);
    return kb;
}
