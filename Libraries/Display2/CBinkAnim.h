#pragma once
// The two video players over the platform's video library: CFullScreenBink plays a clip file once
// and stops on its last frame; CBinkAnim plays a clip stored in an open file (a record of a pack)
// round and round. Both give their size and frames, decode the current frame and copy it into a
// 16-bit locked surface in the surface's own layout, and register with CRADRegister, which switches
// their sound with the sound system's. Frames are counted from 0 here.
#include "Display2/CRADRegister.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <functional>

class CLockedSurface;
namespace ky {
class VideoClip;
}

// The state both players hold: the clip, the file it came from, its size and the last frame
// decoded, with the operations that are the same for both.
class CBinkPlayerState {
public:
    // The largest side a clip may have: it must fit one texture.
    static constexpr int32_t kMaxSide = 1152;

    // Takes the clip and the descriptor (-1 for none), both closed with the state.
    CBinkPlayerState(ky::VideoClip* video, int fd);
    ~CBinkPlayerState();
    CBinkPlayerState(const CBinkPlayerState&) = delete;
    CBinkPlayerState& operator=(const CBinkPlayerState&) = delete;

    CKyPoint GetSize() const { return {m_width, m_height}; }
    uint32_t GetFrameCount() const;
    uint32_t GetCurrentFrame() const;
    bool IsAtLastFrame() const;
    void Restart();
    void Decode();
    // Whether the current frame's time has come, at the last frame too.
    bool IsTimeDue() const;
    // Copies the current frame to `position` of a 16-bit surface whose masks name a known layout;
    // nothing for another surface or a position outside the area.
    void CopyFrame(CLockedSurface& surface, const CKyPoint& position);
    ky::VideoClip* GetVideo() const { return m_video; }
    CRADRegister& GetRegister() const { return *m_register; }

private:
    ky::VideoClip* m_video;
    int m_fd;
    int32_t m_width;
    int32_t m_height;
    int32_t m_lastDecoded = -1;
    refcount_ptr<CRADRegister> m_register;
};

class CFullScreenBink final : public IRADAnim {
public:
    ~CFullScreenBink();
    CFullScreenBink(const CFullScreenBink&) = delete;
    CFullScreenBink& operator=(const CFullScreenBink&) = delete;

    void SetSoundOnOff(bool on) override;

    CKyPoint GetSize() const { return m_state.GetSize(); }
    uint32_t GetFrameCount() const { return m_state.GetFrameCount(); }
    uint32_t GetCurrentFrame() const { return m_state.GetCurrentFrame(); }
    bool IsAtLastFrame() const { return m_state.IsAtLastFrame(); }
    void Restart() { m_state.Restart(); }
    void Decode() { m_state.Decode(); }
    // Nothing at the last frame.
    void Advance();
    // Never at the last frame.
    bool IsFrameDue() const;
    void CopyFrame(CLockedSurface& surface, const CKyPoint& position) { m_state.CopyFrame(surface, position); }
    void CopyAndAdvance(CLockedSurface& surface, const CKyPoint& position);
    bool IsTimeDue() const { return m_state.IsTimeDue(); }
    ky::VideoClip* GetVideo() const { return m_state.GetVideo(); }

private:
    friend CFullScreenBink* CreateFullScreenBink(const char* path);
    explicit CFullScreenBink(ky::VideoClip* video);
    CBinkPlayerState m_state;
};

class CBinkAnim final : public IRADAnim {
public:
    ~CBinkAnim();
    CBinkAnim(const CBinkAnim&) = delete;
    CBinkAnim& operator=(const CBinkAnim&) = delete;

    void SetSoundOnOff(bool on) override;

    CKyPoint GetSize() const { return m_state.GetSize(); }
    uint32_t GetFrameCount() const { return m_state.GetFrameCount(); }
    uint32_t GetCurrentFrame() const { return m_state.GetCurrentFrame(); }
    bool IsAtLastFrame() const { return m_state.IsAtLastFrame(); }
    void Restart() { m_state.Restart(); }
    void Decode() { m_state.Decode(); }
    // From the last frame on to the first.
    void Advance();
    bool IsFrameDue() const;
    void CopyFrame(CLockedSurface& surface, const CKyPoint& position) { m_state.CopyFrame(surface, position); }
    void CopyAndAdvance(CLockedSurface& surface, const CKyPoint& position);
    bool IsTimeDue() const { return m_state.IsTimeDue(); }
    ky::VideoClip* GetVideo() const { return m_state.GetVideo(); }

private:
    friend CBinkAnim* CreateBinkAnim(int fd, uint32_t size);
    CBinkAnim(ky::VideoClip* video, int fd);
    CBinkPlayerState m_state;
};

// A full-screen player of the clip file at `path` (mapped by the file layer); null when the clip
// does not open or is larger than a texture.
CFullScreenBink* CreateFullScreenBink(const char* path);
// A looping player of the clip stored in `size` bytes (0: up to the end of the file) of the open
// descriptor `fd` from its current position. The player owns the descriptor and closes it; so does
// a refused creation. Null as CreateFullScreenBink.
CBinkAnim* CreateBinkAnim(int fd, uint32_t size = 0);

// The clock every player made later times its frames with; null restores the process's millisecond
// clock. Tests step one of their own.
void SetBinkClock(std::function<uint32_t()> clock);
