#pragma once
// Answers, for an image name, where the image lies on its page: the page id and the rectangular
// pieces the image is made of. Answers come from a loader once per (name, mirrored) and are kept,
// in one pool, for the packer's whole life.
#include "KyBase/PoolHeap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One piece of an image: where it lies in the image and on the page, and its size.
struct FFPieceRect {
    int32_t imageX = 0;
    int32_t imageY = 0;
    int32_t pageX = 0;
    int32_t pageY = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// An image's packed description: a header followed, in the same block, by its pieces.
struct PackedImage {
    int32_t width = 0;
    int32_t height = 0;
    FFPieceRect* pieces = nullptr;
    uint32_t pieceCount = 0;

    // Where the pieces start in the block: the header's size rounded up to the pieces' alignment.
    static constexpr size_t PiecesOffset() {
        return (sizeof(PackedImage) + alignof(FFPieceRect) - 1) / alignof(FFPieceRect) * alignof(FFPieceRect);
    }
    // The bytes of a description of `count` pieces.
    static constexpr size_t SizeFor(uint32_t count) { return PiecesOffset() + sizeof(FFPieceRect) * count; }
    // Builds the header in `block` (at least SizeFor(count) bytes, aligned for a pointer) with
    // `count` zeroed pieces after it.
    static PackedImage* Place(void* block, int32_t width, int32_t height, uint32_t count);
};

class CImgPacker {
public:
    // Where the descriptions come from.
    class PackerLoader {
    public:
        virtual ~PackerLoader() = default;
        // Every image name the loader knows, sorted.
        virtual const std::vector<std::string>& GetImageNameList() = 0;
        // The bytes the description of the image needs (PackedImage::SizeFor its pieces), 0 when the
        // loader does not know it.
        virtual size_t GetPackedSize(const char* name, bool mirrored) = 0;
        // Builds the description in `block` (of the announced size) and sets both outputs; a mirrored
        // request gets the pieces' x coordinates mirrored already.
        virtual bool FillPacked(const char* name, bool mirrored, uint32_t* pageId, PackedImage** packed,
                                void* block) = 0;
    };

    explicit CImgPacker(std::unique_ptr<PackerLoader> loader);
    ~CImgPacker();
    CImgPacker(const CImgPacker&) = delete;
    CImgPacker& operator=(const CImgPacker&) = delete;

    // The page id (local to the loader) and description of the image; both 0 when it cannot be
    // described. The description stays valid while the packer lives.
    void GetPacked(const char* name, bool mirrored, uint32_t* pageId, const PackedImage** packed);

    // How many descriptions are kept.
    size_t GetCount() const;
    // The pool the descriptions live in.
    PoolHeapStats GetPoolStats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
