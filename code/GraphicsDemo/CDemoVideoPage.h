#pragma once
// The page "video": the sample clip of the game's video folder as the full-screen video image,
// drawn in the middle of the screen by a presentation of its own.
#include "Display2/CKyPresentationManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImage2FullBink;

class CDemoVideoPage : public CKyPresentationManager::IPresentation {
public:
    // The presentation level of the page: above the interface manager's, below the cursor's.
    static constexpr uint32_t kLevel = 2;

    // Needs the presentation manager. Null with the reason in `error` when the clip does not open.
    static std::unique_ptr<CDemoVideoPage> Create(const std::string& gameDir, std::string& error);
    ~CDemoVideoPage() override;
    CDemoVideoPage(const CDemoVideoPage&) = delete;
    CDemoVideoPage& operator=(const CDemoVideoPage&) = delete;

    void Present(IKyRenderer2* renderer) override;

    // Runs frames until frame `number` (from 1) is on the screen, then holds it there.
    void PlayTo(CKyPresentationManager& pm, uint32_t number);
    // Plays the clip again from its first frame.
    void Replay();
    // "video Video/Sample.mkv: 160 x 120, 20 frames at 10 frames a second, frame 6 shown".
    std::vector<std::string> Describe() const;

private:
    CDemoVideoPage() = default;

    std::unique_ptr<CImage2FullBink> m_image;
    std::string m_name;
    int32_t m_rateNumerator = 0;
    int32_t m_rateDenominator = 1;
    uint32_t m_shown = 0;
    bool m_presented = false;
};
