/*
 * Parses a bitmap font into a table of 256 glyph slots, then measures and draws strings by looking
 * up each byte in that table. Load reads the file whole and passes the bytes to LoadFromMemory,
 * which checks the records through a bounds-checked reader and fills the members after the last
 * record has passed. DrawText goes through DrawTextClipped, which moves the pen along the line and
 * leaves the pixels to DrawGlyph. Until a load succeeds the slots are empty, so strings have no
 * width and leave no ink.
 */
#include "Interface/CTextFont.h"

#include "KyFile/CStdFile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace {

// Reads the font's fields one by one, never past the end of the data.
class CFontReader {
public:
    CFontReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Cannot wrap below zero: m_pos advances only after a check against this value.
    size_t Left() const { return m_size - m_pos; }
    // Reads four bytes, lowest first: 2C 01 00 00 gives 300. When fewer are left, neither the
    // value nor the position changes.
    bool Int32(int32_t& value) {
        if (Left() < 4) return false;
        const uint8_t* p = m_data + m_pos;
        value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
        m_pos += 4;
        return true;
    }
    bool Byte(uint8_t& value) {
        if (Left() < 1) return false;
        value = m_data[m_pos++];
        return true;
    }
    // Returns a pointer into the caller's data, not a copy, so it is good only while that data
    // lives. Null when fewer than `count` bytes are left.
    const uint8_t* Bytes(size_t count) {
        if (Left() < count) return nullptr;
        const uint8_t* p = m_data + m_pos;
        m_pos += count;
        return p;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

bool InSize(int32_t value, int32_t limit) {
    return value >= 0 && value <= limit;
}

} // namespace

// Runs first in both loads, so a failed load leaves nothing of an earlier font behind.
void CTextFont::Clear() {
    m_name = b_s();
    m_ascent = m_descent = m_extra = 0;
    for (auto& glyph : m_glyphs)
        glyph.reset();
}

bool CTextFont::Load(const char* path) {
    Clear();
    CStdFileHandle file;
    if (!path || !file.Open(path, true, OPEN_EXISTING)) return false;
    const uint32_t size = file.GetSize();
    std::vector<uint8_t> data(size);
    // An empty file skips the read and is refused by LoadFromMemory, which finds no magic in it.
    if (size > 0 && file.Read(data.data(), size) != size) return false;
    return LoadFromMemory(data.data(), data.size());
}

bool CTextFont::LoadFromMemory(const uint8_t* data, size_t size) {
    Clear();
    if (!data) return false;
    CFontReader reader(data, size);
    const uint8_t* magic = reader.Bytes(4);
    int32_t version = 0;
    int32_t nameLength = 0;
    if (!magic || std::memcmp(magic, kMagic, 4) != 0 || !reader.Int32(version) || version != kVersion ||
        !reader.Int32(nameLength))
        return false;
    // A negative length becomes a null name, which the next check refuses along with a length
    // beyond the data.
    const uint8_t* name = nameLength >= 0 ? reader.Bytes(static_cast<uint32_t>(nameLength)) : nullptr;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t extra = 0;
    if (!name || !reader.Int32(ascent) || !reader.Int32(descent) || !reader.Int32(extra) ||
        !InSize(ascent, kMaxGlyphSize) || !InSize(descent, kMaxGlyphSize))
        return false;
    // Glyphs are gathered aside and moved in at the end, so a return from inside the loop leaves
    // the font empty.
    std::array<std::unique_ptr<CTextGlyph>, 256> glyphs;
    for (auto& slot : glyphs) {
        uint8_t present = 0;
        if (!reader.Byte(present)) return false;
        // A zero byte is the whole record of a character without glyph; the next record follows at
        // once.
        if (present == 0) continue;
        auto glyph = std::make_unique<CTextGlyph>();
        if (!reader.Int32(glyph->width) || !reader.Int32(glyph->height) || !reader.Int32(glyph->extra) ||
            !reader.Int32(glyph->pitch))
            return false;
        // The pitch may exceed what the width needs but not fall short: a width of 9 needs (9 + 7)
        // / 8 = 2 bytes. DrawGlyph indexes rows relying on this.
        if (!InSize(glyph->width, kMaxGlyphSize) || !InSize(glyph->height, kMaxGlyphSize) ||
            !InSize(glyph->pitch, kMaxGlyphPitch) || glyph->pitch < (glyph->width + 7) / 8)
            return false;
        // At most 1024 x 1024 bytes, and checked against the data left before anything is
        // allocated for them.
        const size_t count = static_cast<size_t>(glyph->height) * static_cast<size_t>(glyph->pitch);
        const uint8_t* bits = reader.Bytes(count);
        if (!bits) return false;
        glyph->bits.assign(bits, bits + count);
        slot = std::move(glyph);
    }
    m_name = b_s(reinterpret_cast<const char*>(name), static_cast<size_t>(nameLength));
    m_ascent = ascent;
    m_descent = descent;
    m_extra = extra;
    m_glyphs = std::move(glyphs);
    return true;
}

CKyPoint& CTextFont::Measure(CKyPoint& out, const char* text, int32_t length) const {
    int32_t sum = 0;
    // The cast to uint8_t keeps characters from 0x80 up from becoming negative indexes where char
    // is signed.
    for (int32_t i = 0; text && (length < 0 || i < length) && text[i] != '\0'; ++i) {
        if (const CTextGlyph* glyph = m_glyphs[static_cast<uint8_t>(text[i])].get()) sum += glyph->width;
    }
    out = CKyPoint(sum, GetHeight());
    return out;
}

CKyPoint& CTextFont::DrawText(CKyPoint& out, void* pixels, int32_t pitch, const CKyRect& pen,
                              const CKyRect& outlineClip, bool wholeLinesOnly, uint16_t colour,
                              uint16_t outlineColour, bool outline, const char* text, int32_t length) const {
    return DrawTextClipped(out, pixels, pitch, pen, pen, outlineClip, wholeLinesOnly, colour, outlineColour,
                           outline, text, length);
}

CKyPoint& CTextFont::DrawTextClipped(CKyPoint& out, void* pixels, int32_t pitch, const CKyRect& pen,
                                     const CKyRect& clip, const CKyRect& outlineClip, bool wholeLinesOnly,
                                     uint16_t colour, uint16_t outlineColour, bool outline, const char* text,
                                     int32_t length) const {
    out = CKyPoint(0, 0);
    if (pen.x1 < 0 || pen.x2 < pen.x1 || pen.y1 < 0 || pen.y2 < pen.y1) return out;
    // With a line height of 12, a pen from y 10 to 21 is refused, as 21 < 22. The sum is taken in
    // 64 bits so that it cannot overflow.
    if (wholeLinesOnly && int64_t{pen.y2} < int64_t{pen.y1} + GetHeight()) {
        out = CKyPoint(pen.x1, pen.y1);
        return out;
    }
    const CKyRect glyphClip = pen.Intersect(clip);
    int64_t x = pen.x1; // a long text may run past the largest coordinate
    for (int32_t i = 0; text && (length < 0 || i < length) && text[i] != '\0'; ++i) {
        const char c = text[i];
        // Line breaks neither draw nor advance; the text stays on one line.
        if (c == '\n' || c == '\r') continue;
        const CTextGlyph* glyph = m_glyphs[static_cast<uint8_t>(c)].get();
        if (!glyph) continue;
        // The pen advances past glyphs that are not drawn, so `out` covers the whole text even
        // with null pixels or an empty clip. The test against x2 also ensures that x fits the
        // 32-bit cast.
        if (pixels && !glyphClip.IsEmpty() && x < glyphClip.x2)
            DrawGlyph(*glyph, pixels, pitch, static_cast<int32_t>(x), pen.y1, glyphClip, outlineClip, colour,
                      outlineColour, outline);
        x += glyph->width;
    }
    out = CKyPoint(static_cast<int32_t>(std::min<int64_t>(x, INT32_MAX)),
                   static_cast<int32_t>(std::min<int64_t>(int64_t{pen.y1} + GetHeight(), INT32_MAX)));
    return out;
}

// Turns the clip into a range of the glyph's own columns and rows. A glyph 12 wide at x 10 with a
// clip from 13 to 20 gives columns 3 up to, but not including, 10.
void CTextFont::DrawGlyph(const CTextGlyph& glyph, void* pixels, int32_t pitch, int32_t x, int32_t y,
                          const CKyRect& clip, const CKyRect& outlineClip, uint16_t colour,
                          uint16_t outlineColour, bool outline) const {
    // In 64 bits: a glyph near the largest coordinate must not wrap.
    const int32_t gx1 = static_cast<int32_t>(std::max<int64_t>(0, int64_t{clip.x1} - x));
    const int32_t gy1 = static_cast<int32_t>(std::max<int64_t>(0, int64_t{clip.y1} - y));
    const int32_t gx2 = static_cast<int32_t>(std::min<int64_t>(glyph.width, int64_t{clip.x2} - x));
    const int32_t gy2 = static_cast<int32_t>(std::min<int64_t>(glyph.height, int64_t{clip.y2} - y));
    uint8_t* base = static_cast<uint8_t*>(pixels);
    auto at = [&](int32_t px, int32_t py) {
        return base + static_cast<int64_t>(pitch) * py + static_cast<int64_t>(px) * 2;
    };
    // Copied bytewise because a pitch in bytes does not promise aligned 16-bit pixels.
    auto store = [](uint8_t* p, uint16_t value) { std::memcpy(p, &value, 2); };
    // Pixels already in the text colour are kept, so the outline does not eat ink drawn before it.
    // Ink drawn later overwrites outline, as it is stored without a test.
    auto outlineAt = [&](int32_t px, int32_t py) {
        uint8_t* p = at(px, py);
        uint16_t value;
        std::memcpy(&value, p, 2);
        if (value != colour) store(p, outlineColour);
    };
    // Must come before the byte range below, which needs at least one column.
    if (gx1 >= gx2 || gy1 >= gy2) return;
    // A row is read a byte at a time: bytes without ink in the clipped columns are skipped whole,
    // and the ink bits of a byte are visited from the left, in the order of a pixel-by-pixel scan.
    const int32_t firstByte = gx1 / 8;
    const int32_t lastByte = (gx2 - 1) / 8;
    // For columns 3 to 9 the first mask is 0x1F (columns 3 to 7) and the last 0xC0 (columns 8 and
    // 9). When the range lies in one byte, both masks apply to it.
    const uint32_t firstMask = 0xFFu >> (gx1 % 8);
    const uint32_t lastMask = (0xFF00u >> ((gx2 - 1) % 8 + 1)) & 0xFFu;
    for (int32_t gy = gy1; gy < gy2; ++gy) {
        const int32_t py = y + gy;
        const uint8_t* row = glyph.bits.data() + static_cast<size_t>(gy) * static_cast<size_t>(glyph.pitch);
        for (int32_t byte = firstByte; byte <= lastByte; ++byte) {
            uint32_t ink = row[byte];
            if (byte == firstByte) ink &= firstMask;
            if (byte == lastByte) ink &= lastMask;
            while (ink != 0) {
                // The high bit is the leftmost pixel, so 0x28 yields bit 2, then bit 4. Clearing
                // the bit found ends the loop.
                const int32_t bit = std::countl_zero(static_cast<uint8_t>(ink));
                ink &= ~(0x80u >> bit);
                const int32_t px = x + byte * 8 + bit;
                store(at(px, py), colour);
                if (!outline) continue;
                // The tests keep the neighbour itself inside outlineClip, whose x2 and y2 are
                // exclusive. The outline may therefore pass the glyph clip by one pixel.
                if (py > outlineClip.y1) outlineAt(px, py - 1);
                if (py < outlineClip.y2 - 1) outlineAt(px, py + 1);
                if (px > outlineClip.x1) outlineAt(px - 1, py);
                if (px < outlineClip.x2 - 1) outlineAt(px + 1, py);
            }
        }
    }
}
