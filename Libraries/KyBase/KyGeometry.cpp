/*
 * Clips rectangles and copies. ClipToRect checks its pointers and passes the fields to
 * ClipBlitRect, which runs ClipAxis once for x and once for y.
 */
#include "KyBase/KyGeometry.h"

#include <algorithm>
#include <utility>

void CKyRect::Normalize() {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
}

CKyRect CKyRect::Intersect(const CKyRect& other) const {
    // On x, 0 to 4 and 6 to 9 give x1 = 6 and x2 = 4, which IsEmpty reports as empty.
    return CKyRect(std::max(x1, other.x1), std::max(y1, other.y1), std::min(x2, other.x2),
                   std::min(y2, other.y2));
}

namespace {

// One axis of the clip. The sums are taken in 64 bits so that far-away positions cannot overflow.
void ClipAxis(int32_t& src, int32_t& dst, int32_t& size, int32_t low, int32_t high) {
    // With src 0, dst -5, size 20 and a clip of 0 to 10, shift is 5: size becomes 15, src 5 and
    // dst 0, then the cut below leaves size 10.
    if (dst < low) {
        const int64_t shift = static_cast<int64_t>(low) - dst;
        const int64_t shrunk = static_cast<int64_t>(size) - shift;
        size = static_cast<int32_t>(std::max<int64_t>(shrunk, INT32_MIN));
        src = static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(src) + shift, INT32_MIN, INT32_MAX));
        dst = low;
    }
    if (static_cast<int64_t>(dst) + size > high) {
        // Negative when dst lies past high; ClipBlitRect then answers false.
        const int64_t cut = static_cast<int64_t>(high) - dst;
        size = static_cast<int32_t>(std::max<int64_t>(cut, INT32_MIN));
    }
}

} // namespace

bool ClipBlitRect(int32_t& srcX, int32_t& srcY, int32_t& dstX, int32_t& dstY, int32_t& width, int32_t& height,
                  const CKyRect& clip) {
    ClipAxis(srcX, dstX, width, clip.x1, clip.x2);
    ClipAxis(srcY, dstY, height, clip.y1, clip.y2);
    return width > 0 && height > 0;
}

bool ClipToRect(CKyPoint* paired, CKyPoint* point, CKyPoint* size, const CKyRect* rect) {
    if (!paired || !point || !size || !rect) return false;
    return ClipBlitRect(paired->x, paired->y, point->x, point->y, size->x, size->y, *rect);
}
