#pragma once
// The drawing commands of one frame, recorded while the presentations draw and replayed on the
// display at the frame's end: texture draws already clipped against the current clip and cut around
// the top occluder, and the beginnings and ends of virtual screens. The records are allocated once;
// a draw beyond the capacity is dropped. The virtual-screen stack (whose bottom entry is the screen
// rectangle and whose top is the current clip), the occluder stack and the blend override persist
// across frames.
#include "Display2/CKyTextureHandle.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CBatchRecord {
    enum LType : int32_t { Draw = 0, BeginVirtual = 1, EndVirtual = 2 };
    int32_t type = Draw;
    CKyTextureHandle texture;
    // A virtual-screen begin keeps the rectangle's left and top in `src`, the offset in `position`
    // and the rectangle's width and height in `size`.
    CKyPoint src;
    CKyPoint position;
    CKyPoint size;
    CKyRect clip;
    // The blend kind that replaces the texture's, -1 for none.
    int32_t blend = -1;
};

class CDisplayBatch {
public:
    static constexpr int32_t kCapacity = 3072;

    explicit CDisplayBatch(const CKyRect& screen);
    CDisplayBatch(const CDisplayBatch&) = delete;
    CDisplayBatch& operator=(const CDisplayBatch&) = delete;

    // Records a draw of `size` pixels of the texture from `src` at `position`, within the current clip
    // and `clip` (if any); the caller has refused empty handles, empty sizes and inverted clips.
    void DrawTexture(const CKyTextureHandle& texture, const CKyPoint& position, const CKyPoint& src,
                     const CKyPoint& size, const CKyRect* clip);
    // Records a virtual-screen begin and makes the rectangle the current clip. Refused, with nothing
    // recorded or pushed, when the batch has no room left for it and its end.
    bool BeginVirtualScreen(const CKyRect& rect, const CKyPoint& offset);
    // Records the end of the innermost virtual screen; nothing without one.
    void EndVirtualScreen();

    void PushOccluder(const CKyRect& rect) { m_occluders.push_back(rect); }
    // Nothing on an empty stack.
    void PopOccluder();
    void SetBlendOverride(int32_t blend) { m_blend = blend; }
    int32_t GetBlendOverride() const { return m_blend; }

    int32_t GetCount() const { return m_count; }
    const CBatchRecord& GetRecord(int32_t i) const { return m_records[i]; }
    // Drops every record (last first); the stacks stay.
    void Clear();
    const CKyRect& GetScreen() const { return m_virtual.front(); }

private:
    // Records one part of a draw: the part of `size` at `position`, its source moved along.
    void Record(const CKyTextureHandle& texture, const CKyPoint& position, const CKyPoint& src,
                const CKyPoint& size, const CKyRect& clip);
    // Records the parts of the draw rectangle `d` outside the occluder `e`.
    void RecordOutside(const CKyTextureHandle& texture, const CKyRect& d, const CKyPoint& position,
                       const CKyPoint& src, const CKyRect& e, const CKyRect& clip);
    // Records left free for the ends of the open virtual screens.
    int32_t Room() const;

    std::unique_ptr<CBatchRecord[]> m_records;
    int32_t m_count = 0;
    std::vector<CKyRect> m_virtual;
    std::vector<CKyRect> m_occluders;
    int32_t m_blend = -1;
};
