#pragma once
// The records of an image pack and the page description they hold. A pack is a named-record
// container: "-index.opt" lists every image (with the page it lies on and where that page's
// description is) and every animation; "-images.opt" holds the page descriptions back to back;
// "-anims.opt" the animations' frame lists; each page's pixels are a PNG record whose container key
// is the page id. All integers are little-endian.
#include "ImageDb2/CImgPacker.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ffpack {

inline constexpr const char* kIndexRecord = "-index.opt";
inline constexpr const char* kImagesRecord = "-images.opt";
inline constexpr const char* kAnimsRecord = "-anims.opt";
// The page id of an index entry that names an animation.
inline constexpr uint32_t kAnimationId = 0xFFFFFFFFu;
// The page description before its parts: transparent index, blend, width, height, palette, count.
inline constexpr uint32_t kPageHeaderSize = 1 + 2 + 4 + 4 + 1024 + 4;
inline constexpr uint32_t kPieceSize = 24;
inline constexpr uint32_t kPaletteSize = 1024;
inline constexpr int16_t kBlendOpaque = 255;

// Names are ordered by their bytes (unsigned), a shorter prefix first; letter case counts.
inline bool NameLess(std::string_view a, std::string_view b) {
    return a.compare(b) < 0;
}

} // namespace ffpack

// One image of a page: its name, size and pieces.
struct FFPagePart {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<FFPieceRect> pieces; // FFPieceRect: the image packer's piece
    bool operator==(const FFPagePart& other) const;
};

// A page description of "-images.opt": the page's palette (red, green, blue, unused per entry),
// size, transparent index, blend kind and images.
struct FFPageDesc {
    uint8_t palette[ffpack::kPaletteSize] = {};
    int32_t width = 0;
    int32_t height = 0;
    uint8_t transparent = 0;
    int16_t blend = ffpack::kBlendOpaque;
    std::vector<FFPagePart> parts;
    bool mirrored = false;

    bool operator==(const FFPageDesc&) const = default;

    // Reads one description. False when its fixed header does not fit; a part that runs past the end
    // is dropped with everything after it, so nothing is read beyond `size`.
    bool Decode(const uint8_t* data, size_t size);
    // Appends the description in the record's layout (the mirrored flag is not stored).
    void Encode(std::vector<uint8_t>& out) const;
    // Turns every piece left for right, to match the page pixels mirrored row by row.
    void Mirror();
    // The first part of that name, or null.
    const FFPagePart* FindPart(std::string_view name) const;
};

using FFPageDescRef = refcount_ptr<FFPageDesc>;
