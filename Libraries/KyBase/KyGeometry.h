#pragma once
// Points and rectangles in pixels or map cells, and the clipping of a copy to a rectangle.
#include <cstdint>

// A point; also used for sizes (x the width, y the height).
struct CKyPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr CKyPoint() = default;
    constexpr CKyPoint(int32_t px, int32_t py) : x(px), y(py) {}
    friend constexpr bool operator==(const CKyPoint& a, const CKyPoint& b) {
        return a.x == b.x && a.y == b.y;
    }
    friend constexpr bool operator!=(const CKyPoint& a, const CKyPoint& b) { return !(a == b); }
    friend constexpr CKyPoint operator+(const CKyPoint& a, const CKyPoint& b) {
        return {a.x + b.x, a.y + b.y};
    }
    friend constexpr CKyPoint operator-(const CKyPoint& a, const CKyPoint& b) {
        return {a.x - b.x, a.y - b.y};
    }
};

// A rectangle; x2 and y2 are exclusive, so the width is x2 - x1.
struct CKyRect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;

    constexpr CKyRect() = default;
    constexpr CKyRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : x1(left), y1(top), x2(right), y2(bottom) {}
    // The rectangle of `width` x `height` at (x, y).
    static constexpr CKyRect FromPosSize(int32_t x, int32_t y, int32_t width, int32_t height) {
        return CKyRect(x, y, x + width, y + height);
    }
    static constexpr CKyRect FromPosSize(const CKyPoint& pos, const CKyPoint& size) {
        return FromPosSize(pos.x, pos.y, size.x, size.y);
    }

    constexpr int32_t Width() const { return x2 - x1; }
    constexpr int32_t Height() const { return y2 - y1; }
    // No rows or no columns.
    constexpr bool IsEmpty() const { return x2 <= x1 || y2 <= y1; }
    constexpr bool Contains(const CKyPoint& p) const {
        return p.x >= x1 && p.x < x2 && p.y >= y1 && p.y < y2;
    }

    // Swaps the x values when x2 < x1 and the y values when y2 < y1.
    void Normalize();
    // The common part of both rectangles; empty (IsEmpty) when they do not overlap.
    CKyRect Intersect(const CKyRect& other) const;

    friend constexpr bool operator==(const CKyRect& a, const CKyRect& b) {
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    }
    friend constexpr bool operator!=(const CKyRect& a, const CKyRect& b) { return !(a == b); }
};

// Clips a copy of a width x height area from (srcX, srcY) to (dstX, dstY) against `clip`, adjusting
// all six values: a destination left of (above) the clip moves to its edge and the source start moves
// with it while the size shrinks; the size is then cut to end at the clip's right (bottom) edge.
// True when something remains to copy; after false the values are not to be used.
bool ClipBlitRect(int32_t& srcX, int32_t& srcY, int32_t& dstX, int32_t& dstY, int32_t& width, int32_t& height,
                  const CKyRect& clip);

// The same clip on points: `point` and `size` describe the rectangle clipped against `rect`, and
// `paired` (the matching source position) moves by the same amounts as `point`. False for a null
// argument, with nothing changed.
bool ClipToRect(CKyPoint* paired, CKyPoint* point, CKyPoint* size, const CKyRect* rect);
