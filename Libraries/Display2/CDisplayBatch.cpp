/*
 * Turns draw calls into a bounded list of records, read back by index in recording order.
 * DrawTexture narrows the clip and the size and drops draws that miss the clip; RecordOutside
 * splits the rest when an occluder applies; Record fills the slot. Beginning or ending a virtual
 * screen changes the clip that later draws see, and Room keeps slots back for the pending ends.
 * Slots are reused after Clear, so each writer sets every field.
 */
#include "Display2/CDisplayBatch.h"

#include <algorithm>

CDisplayBatch::CDisplayBatch(const CKyRect& screen) : m_records(new CBatchRecord[kCapacity]) {
    m_virtual.push_back(screen);
}

// With one screen open and 3070 records this gives 1: one more draw fits, and the last slot waits
// for the end.
int32_t CDisplayBatch::Room() const {
    // Each open virtual screen keeps a record for its end, so that the display always gets the end
    // of a virtual screen whose begin it got.
    return kCapacity - static_cast<int32_t>(m_virtual.size() - 1) - m_count;
}

void CDisplayBatch::DrawTexture(const CKyTextureHandle& texture, const CKyPoint& position,
                                const CKyPoint& src, const CKyPoint& size, const CKyRect* clip) {
    CKyRect r = m_virtual.back();
    if (clip) {
        r.x1 = std::max(r.x1, clip->x1);
        r.y1 = std::max(r.y1, clip->y1);
        r.x2 = std::min(r.x2, clip->x2);
        r.y2 = std::min(r.y2, clip->y2);
        // Clips that do not meet collapse to an empty rectangle: x from 700 to 640 becomes 640 to
        // 640, and the next test drops the draw.
        if (r.y2 < r.y1) r.y1 = r.y2;
        if (r.x2 < r.x1) r.x1 = r.x2;
    }
    if (r.Width() == 0 || r.Height() == 0) return;
    CKyPoint s = size;
    // Cuts the size to what the texture holds beyond `src`: 32 pixels from column 50 of a 64-wide
    // texture become 14.
    s.x = std::min(s.x, texture.GetWidth() - src.x);
    s.y = std::min(s.y, texture.GetHeight() - src.y);
    if (position.x > r.x2 || position.y > r.y2 || int64_t{position.x} + s.x < r.x1 ||
        int64_t{position.y} + s.y < r.y1)
        return;
    // Only the top occluder counts, and draws inside a virtual screen are not cut.
    if (!m_occluders.empty() && m_virtual.size() == 1) {
        const CKyRect d = CKyRect::FromPosSize(position, s);
        RecordOutside(texture, d, position, src, m_occluders.back(), r);
        return;
    }
    Record(texture, position, src, s, r);
}

// Cuts off full-height strips left and right of `e`, then the pieces above and below it. A 100 x
// 100 draw at (0, 0) around (40, 40)-(60, 60) gives left, top, bottom and right parts that do not
// overlap. `position` and `src` pass through the recursion unchanged, as `part` measures from the
// original corner.
void CDisplayBatch::RecordOutside(const CKyTextureHandle& texture, const CKyRect& d, const CKyPoint& position,
                                  const CKyPoint& src, const CKyRect& e, const CKyRect& clip) {
    // The source of a part moves by as much as the part's corner moved from the draw's.
    const auto part = [&](const CKyRect& p) {
        Record(texture, CKyPoint(p.x1, p.y1), CKyPoint(src.x + p.x1 - position.x, src.y + p.y1 - position.y),
               CKyPoint(p.Width(), p.Height()), clip);
    };
    const bool overlap = d.x1 < e.x2 && d.x2 > e.x1 && d.y1 < e.y2 && d.y2 > e.y1;
    if (!overlap) {
        part(d);
        return;
    }
    if (d.x1 >= e.x1 && d.x2 <= e.x2 && d.y1 >= e.y1 && d.y2 <= e.y2) return;
    if (d.x1 < e.x1) {
        part(CKyRect(d.x1, d.y1, e.x1, d.y2));
        RecordOutside(texture, CKyRect(e.x1, d.y1, d.x2, d.y2), position, src, e, clip);
    } else if (d.x2 > e.x2) {
        RecordOutside(texture, CKyRect(d.x1, d.y1, e.x2, d.y2), position, src, e, clip);
        part(CKyRect(e.x2, d.y1, d.x2, d.y2));
    } else {
        if (d.y1 < e.y1) part(CKyRect(d.x1, d.y1, d.x2, e.y1));
        if (d.y2 > e.y2) part(CKyRect(d.x1, e.y2, d.x2, d.y2));
    }
}

void CDisplayBatch::Record(const CKyTextureHandle& texture, const CKyPoint& position, const CKyPoint& src,
                           const CKyPoint& size, const CKyRect& clip) {
    if (Room() <= 0) return;
    CBatchRecord& r = m_records[m_count++];
    r.type = CBatchRecord::Draw;
    r.texture = texture;
    r.src = src;
    r.position = position;
    r.size = size;
    r.clip = clip;
    r.blend = m_blend;
}

// The rectangle replaces the current clip without being intersected with it. After a refusal the
// caller must not call EndVirtualScreen, which would close an enclosing screen instead.
bool CDisplayBatch::BeginVirtualScreen(const CKyRect& rect, const CKyPoint& offset) {
    if (Room() < 2) return false;
    CBatchRecord& r = m_records[m_count++];
    r.type = CBatchRecord::BeginVirtual;
    r.texture.Reset();
    r.src = CKyPoint(rect.x1, rect.y1);
    r.position = offset;
    r.size = CKyPoint(rect.Width(), rect.Height());
    r.clip = CKyRect();
    r.blend = -1;
    m_virtual.push_back(rect);
    return true;
}

void CDisplayBatch::EndVirtualScreen() {
    // The bottom entry is the screen itself and must stay, as DrawTexture and GetScreen read the
    // stack unchecked.
    if (m_virtual.size() <= 1) return;
    m_virtual.pop_back();
    // The room for this record was kept when the begin was recorded.
    CBatchRecord& r = m_records[m_count++];
    r.type = CBatchRecord::EndVirtual;
    r.texture.Reset();
    r.src = r.position = r.size = CKyPoint();
    r.clip = CKyRect();
    r.blend = -1;
}

void CDisplayBatch::PopOccluder() {
    if (!m_occluders.empty()) m_occluders.pop_back();
}

void CDisplayBatch::Clear() {
    for (int32_t i = m_count; i-- > 0;)
        m_records[i].texture.Reset();
    m_count = 0;
}
