/*
 * Builds a font file in memory from metrics and up to 256 glyphs, then writes it out in one piece.
 * GetBytes puts the fields in the order CTextFont::LoadFromMemory reads them, so the two must
 * change together.
 */
#include "Interface/CTextFontWriter.h"

#include "Interface/CTextFont.h"

#include <cstdio>

namespace {

// Lowest byte first whatever the machine's order: 300 becomes 2C 01 00 00.
void PutInt32(std::vector<uint8_t>& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

} // namespace

void CTextFontWriter::SetMetrics(int32_t ascent, int32_t descent, int32_t extra) {
    m_ascent = ascent;
    m_descent = descent;
    m_extra = extra;
}

// Replaces an earlier glyph of the character. The reference stays good until that slot is set
// again or removed.
CTextFontWriter::CGlyph& CTextFontWriter::AddGlyph(uint8_t c, int32_t width, int32_t height) {
    CGlyph glyph;
    glyph.width = width;
    glyph.height = height;
    glyph.pitch = (width + 7) / 8;
    glyph.bits.assign(static_cast<size_t>(glyph.pitch) * static_cast<size_t>(height), 0);
    m_glyphs[c] = std::move(glyph);
    return *m_glyphs[c];
}

void CTextFontWriter::SetInk(CGlyph& glyph, int32_t x, int32_t y) {
    // For x = 10 this sets 0x80 >> 2 = 0x20 in the row's second byte.
    glyph.bits[static_cast<size_t>(y) * glyph.pitch + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

std::vector<uint8_t> CTextFontWriter::GetBytes() const {
    std::vector<uint8_t> out(CTextFont::kMagic, CTextFont::kMagic + 4);
    PutInt32(out, m_version);
    PutInt32(out, m_name.length());
    out.insert(out.end(), m_name.data(), m_name.data() + m_name.size());
    PutInt32(out, m_ascent);
    PutInt32(out, m_descent);
    PutInt32(out, m_extra);
    for (const auto& glyph : m_glyphs) {
        out.push_back(glyph ? 1 : 0);
        if (!glyph) continue;
        PutInt32(out, glyph->width);
        PutInt32(out, glyph->height);
        PutInt32(out, glyph->extra);
        PutInt32(out, glyph->pitch);
        out.insert(out.end(), glyph->bits.begin(), glyph->bits.end());
    }
    return out;
}

bool CTextFontWriter::Write(const char* path) const {
    const std::vector<uint8_t> bytes = GetBytes();
    FILE* file = path ? std::fopen(path, "wb") : nullptr;
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered data and can fail too, so its result counts. It comes first so that
    // the file is closed even after a short write.
    return std::fclose(file) == 0 && written;
}
