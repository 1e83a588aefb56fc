/*
 * Turns page descriptions into the bytes of "-images.opt" and back, compares their parts and
 * mirrors their pieces. Decode walks the parts with one running offset that stays at or below the
 * record's size, and Encode writes the same fields in the same order, so a change to one needs the
 * same change in the other. Mirror and FindPart work on the parts as decoded.
 */
#include "FFImgFactory/FFPageDesc.h"

#include "PlatformBase/KyByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

void FFDescPut32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    ky::PutLe32(b, v);
    out.insert(out.end(), b, b + 4);
}

} // namespace

bool FFPageDesc::Decode(const uint8_t* data, size_t size) {
    // Cleared first, so a description used again keeps no old part even when the header is too
    // short; the other fields then stay as they were.
    parts.clear();
    if (!data || size < ffpack::kPageHeaderSize) return false;
    transparent = data[0];
    blend = static_cast<int16_t>(ky::GetLe16(data + 1));
    width = static_cast<int32_t>(ky::GetLe32(data + 3));
    height = static_cast<int32_t>(ky::GetLe32(data + 7));
    std::memcpy(palette, data + 11, sizeof palette);
    // 1 + 2 + 4 + 4 bytes of fields and 1024 of palette put the count at 1035, the last four bytes
    // of the 1039-byte header.
    const uint32_t count = ky::GetLe32(data + 1035);
    size_t at = ffpack::kPageHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        // With nothing left the search length is zero and the result null, which ends the loop
        // however large the count claims to be.
        const void* nul = std::memchr(data + at, 0, size - at);
        if (!nul) break;
        const size_t nameEnd = static_cast<const uint8_t*>(nul) - data;
        // The zero byte lies inside the record, so this subtraction cannot wrap.
        if (size - nameEnd - 1 < 12) break;
        FFPagePart part;
        part.name.assign(reinterpret_cast<const char*>(data + at), nameEnd - at);
        const uint8_t* p = data + nameEnd + 1;
        const uint32_t pieces = ky::GetLe32(p);
        part.width = static_cast<int32_t>(ky::GetLe32(p + 4));
        part.height = static_cast<int32_t>(ky::GetLe32(p + 8));
        at = nameEnd + 1 + 12;
        // Checked before the resize, so a false count allocates nothing; dividing avoids the
        // overflow that multiplying the count by 24 could bring.
        if ((size - at) / ffpack::kPieceSize < pieces) break;
        part.pieces.resize(pieces);
        for (FFPieceRect& r : part.pieces) {
            const uint8_t* q = data + at;
            r.imageX = static_cast<int32_t>(ky::GetLe32(q));
            r.imageY = static_cast<int32_t>(ky::GetLe32(q + 4));
            r.pageX = static_cast<int32_t>(ky::GetLe32(q + 8));
            r.pageY = static_cast<int32_t>(ky::GetLe32(q + 12));
            r.width = static_cast<int32_t>(ky::GetLe32(q + 16));
            r.height = static_cast<int32_t>(ky::GetLe32(q + 20));
            at += ffpack::kPieceSize;
        }
        parts.push_back(std::move(part));
    }
    return true;
}

void FFPageDesc::Encode(std::vector<uint8_t>& out) const {
    out.push_back(transparent);
    out.push_back(static_cast<uint8_t>(blend & 0xFF));
    out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(blend) >> 8) & 0xFF));
    FFDescPut32(out, static_cast<uint32_t>(width));
    FFDescPut32(out, static_cast<uint32_t>(height));
    out.insert(out.end(), palette, palette + sizeof palette);
    FFDescPut32(out, static_cast<uint32_t>(parts.size()));
    for (const FFPagePart& part : parts) {
        // The zero byte ends the name for Decode, so a name must hold none itself.
        out.insert(out.end(), part.name.begin(), part.name.end());
        out.push_back(0);
        FFDescPut32(out, static_cast<uint32_t>(part.pieces.size()));
        FFDescPut32(out, static_cast<uint32_t>(part.width));
        FFDescPut32(out, static_cast<uint32_t>(part.height));
        for (const FFPieceRect& r : part.pieces)
            for (int32_t v : {r.imageX, r.imageY, r.pageX, r.pageY, r.width, r.height})
                FFDescPut32(out, static_cast<uint32_t>(v));
    }
}

void FFPageDesc::Mirror() {
    // On a page 256 wide, a piece 20 wide at 10 moves to 256 - 20 - 10 = 226. Doing it twice
    // restores the pieces; the mirrored flag is not touched here.
    for (FFPagePart& part : parts)
        for (FFPieceRect& r : part.pieces) {
            // Wrapping arithmetic: a broken pack's coordinates must not overflow.
            r.imageX = static_cast<int32_t>(static_cast<uint32_t>(part.width) -
                                            static_cast<uint32_t>(r.imageX) - static_cast<uint32_t>(r.width));
            r.pageX = static_cast<int32_t>(static_cast<uint32_t>(width) - static_cast<uint32_t>(r.width) -
                                           static_cast<uint32_t>(r.pageX));
        }
}

bool FFPagePart::operator==(const FFPagePart& other) const {
    const auto same = [](const FFPieceRect& a, const FFPieceRect& b) {
        return a.imageX == b.imageX && a.imageY == b.imageY && a.pageX == b.pageX && a.pageY == b.pageY &&
               a.width == b.width && a.height == b.height;
    };
    // The four-iterator form also compares the piece counts.
    return name == other.name && width == other.width && height == other.height &&
           std::equal(pieces.begin(), pieces.end(), other.pieces.begin(), other.pieces.end(), same);
}

const FFPagePart* FFPageDesc::FindPart(std::string_view name) const {
    // The pointer leads into `parts` and holds until that vector changes.
    for (const FFPagePart& part : parts)
        if (part.name == name) return &part;
    return nullptr;
}
