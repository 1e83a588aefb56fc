#pragma once
// Videos shown as images: the image's texture is refilled from the video whenever the video's next
// frame is due, so the video plays at its own rate whatever the screen's. CImage2FullBink plays a
// clip file once and stops on its last frame (briefings, scenario endings); CImage2Bink plays a clip
// stored in an open file round and round (menu transitions). A video that does not open gives an
// image without player: 8 x 8, one frame, nothing drawn.
#include "Display2/IKyImage2.h"

#include <cstdint>
#include <memory>

class CImage2FullBink : public IKyImage2 {
public:
    // The clip file at `path`.
    explicit CImage2FullBink(const char* path);
    ~CImage2FullBink() override;
    CImage2FullBink(const CImage2FullBink&) = delete;
    CImage2FullBink& operator=(const CImage2FullBink&) = delete;

    CKyPoint* GetSize(CKyPoint* size) override;
    // Plays from the first frame again (the number is ignored).
    void SetFrame(uint32_t frame) override;
    uint32_t GetFrame() override;
    uint32_t GetFrameCount() override;
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override;
    // Nothing for a video of one frame.
    void StartAnimation() override;
    void Refresh() override {}

    // Whether a player exists and whether it plays (for the callers that watch a briefing's end).
    bool HasPlayer() const;
    bool IsPlaying() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

class CImage2Bink : public IKyImage2 {
public:
    // The clip in `size` bytes (0: up to the end) of the open descriptor `fd` from its position; the
    // image owns the descriptor.
    explicit CImage2Bink(int fd, uint32_t size = 0);
    ~CImage2Bink() override;
    CImage2Bink(const CImage2Bink&) = delete;
    CImage2Bink& operator=(const CImage2Bink&) = delete;

    CKyPoint* GetSize(CKyPoint* size) override;
    void SetFrame(uint32_t frame) override;
    uint32_t GetFrame() override;
    uint32_t GetFrameCount() override;
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override;
    void StartAnimation() override;
    void Refresh() override {}

    bool HasPlayer() const;
    bool IsPlaying() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
