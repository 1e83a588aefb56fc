#pragma once
// A small in-memory image pack for the image library's tests: pages of 8-bit pixels with their
// palettes, images cut into pieces on those pages and animations as lists of frame names. It is the
// loader of the packer, the store and the factory at once, mirrors pieces and pixels the way a pack
// reader does, notes every question it is asked and can be told to fail.
#include "Display2/CLockedSurface.h"
#include "ImageDb2/CImgFactory.h"
#include "ImageDb2/CImgPacker.h"
#include "ImageDb2/CImgStore2.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace imgdbtest {

struct Page {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t blend = CImgStore2::kBlendOpaque;
    // Row by row; pixel (x, y) is x + 16 y + 1 unless a test sets others.
    std::vector<uint8_t> pixels;
    std::array<uint8_t, 1024> palette{};
};

struct Image {
    uint32_t page = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<FFPieceRect> pieces;
};

class TestPack : public CImgPacker::PackerLoader,
                 public CImgStore2::Store2Loader,
                 public CImgFactory::FactoryLoader {
public:
    // A page whose palette entry i is (i, 255 - i, 3 i) and whose pixels count up along the rows.
    void AddPage(uint32_t id, int32_t width, int32_t height, uint16_t blend = CImgStore2::kBlendOpaque) {
        Page& page = pages[id];
        page.width = width;
        page.height = height;
        page.blend = blend;
        page.pixels.resize(static_cast<size_t>(width) * height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                page.pixels[static_cast<size_t>(y) * width + x] =
                    static_cast<uint8_t>(1 + (x + 16 * y) % 255);
        for (int i = 0; i < 256; ++i) {
            page.palette[i * 4] = static_cast<uint8_t>(i);
            page.palette[i * 4 + 1] = static_cast<uint8_t>(255 - i);
            page.palette[i * 4 + 2] = static_cast<uint8_t>(3 * i);
        }
    }
    // An image of one piece covering it whole, at (pageX, pageY) of the page.
    void AddImage(const std::string& name, uint32_t page, int32_t width, int32_t height, int32_t pageX = 0,
                  int32_t pageY = 0) {
        images[name] = Image{page, width, height, {FFPieceRect{0, 0, pageX, pageY, width, height}}};
    }

    // PackerLoader
    const std::vector<std::string>& GetImageNameList() override {
        names.clear();
        for (const auto& [name, image] : images)
            names.push_back(name);
        return names;
    }
    size_t GetPackedSize(const char* name, bool mirrored) override {
        Note("size", name, mirrored);
        const auto found = images.find(name);
        if (found == images.end()) return 0;
        return PackedImage::SizeFor(static_cast<uint32_t>(found->second.pieces.size()));
    }
    bool FillPacked(const char* name, bool mirrored, uint32_t* pageId, PackedImage** packed,
                    void* block) override {
        Note("fill", name, mirrored);
        const auto found = images.find(name);
        if (failFill || found == images.end()) return false;
        const Image& image = found->second;
        const Page& page = pages.at(image.page);
        const auto count = static_cast<uint32_t>(image.pieces.size());
        PackedImage* made = PackedImage::Place(block, image.width, image.height, count);
        for (uint32_t i = 0; i < count; ++i) {
            FFPieceRect piece = image.pieces[i];
            if (mirrored) {
                piece.imageX = image.width - piece.imageX - piece.width;
                piece.pageX = page.width - piece.width - piece.pageX;
            }
            made->pieces[i] = piece;
        }
        made->pieceCount += extraPieces;
        *pageId = image.page;
        *packed = made;
        return true;
    }

    // Store2Loader
    void EnumPages(std::set<uint32_t>& ids) override {
        for (const auto& [id, page] : pages)
            ids.insert(id + base);
    }
    size_t GetImageObjectSize(const char* name, bool mirrored) override {
        Note("object", name, mirrored);
        return images.count(name) ? sizeof(PageImage) : 0;
    }
    CImgStore2::Image* CreatePageImage(uint32_t pageId, bool mirrored, void* block) override {
        Note("create", std::to_string(pageId).c_str(), mirrored);
        const auto found = pages.find(pageId - base);
        if (failCreate || found == pages.end()) return nullptr;
        return new (block) PageImage(this, &found->second, mirrored);
    }

    // FactoryLoader
    void GetAnimationFrames(const char* name, std::vector<std::string>& frames) override {
        frames.clear();
        if (unknownNames.count(name)) return;
        const auto found = anims.find(name);
        if (found != anims.end()) {
            frames = found->second;
        } else {
            frames.emplace_back(name);
        }
    }

    // The questions asked, as "size NAME", "fill NAME m" (m: mirrored), "object NAME", "create 7 m".
    std::vector<std::string> calls;
    std::map<uint32_t, Page> pages;
    std::map<std::string, Image> images;
    std::map<std::string, std::vector<std::string>> anims;
    // Names the animation loader knows nothing of (no frame at all).
    std::set<std::string> unknownNames;
    // Global page ids are the pack's own plus this.
    uint32_t base = 0;
    bool failFill = false;
    bool failCreate = false;
    // Added to every description's piece count: a loader that claims more than it announced.
    uint32_t extraPieces = 0;
    // Page pictures made and not yet destroyed.
    int livePages = 0;

private:
    class PageImage : public CImgStore2::Image {
    public:
        PageImage(TestPack* pack, const Page* page, bool mirrored)
            : m_pack(pack), m_page(page), m_mirrored(mirrored) {
            ++m_pack->livePages;
        }
        ~PageImage() override { --m_pack->livePages; }
        CKyPoint* GetSize(CKyPoint* size) override {
            *size = CKyPoint(m_page->width, m_page->height);
            return size;
        }
        uint16_t GetBlendCode() override { return m_page->blend; }
        void GetPalette(uint8_t* palette) override { std::memcpy(palette, m_page->palette.data(), 1024); }
        // Rows reversed left to right for a mirrored page.
        void Load(CLockedSurface& surface) override {
            const CKyRect& area = surface.GetArea();
            for (int32_t y = area.y1; y < area.y2 && y < m_page->height; ++y) {
                uint8_t* row = static_cast<uint8_t*>(surface.GetPixels()) + int64_t{surface.GetPitch()} * y;
                for (int32_t x = area.x1; x < area.x2 && x < m_page->width; ++x) {
                    const int32_t from = m_mirrored ? m_page->width - 1 - x : x;
                    row[x] = m_page->pixels[static_cast<size_t>(y) * m_page->width + from];
                }
            }
        }

    private:
        TestPack* m_pack;
        const Page* m_page;
        bool m_mirrored;
    };

    void Note(const char* what, const char* name, bool mirrored) {
        calls.push_back(std::string(what) + " " + name + (mirrored ? " m" : ""));
    }

    std::vector<std::string> names;
};

// Forwarders that let the store, the packer and the factory own a loader while the test keeps the
// pack.
class PackerLoaderOf : public CImgPacker::PackerLoader {
public:
    explicit PackerLoaderOf(TestPack& pack) : m_pack(pack) {}
    const std::vector<std::string>& GetImageNameList() override { return m_pack.GetImageNameList(); }
    size_t GetPackedSize(const char* name, bool mirrored) override {
        return m_pack.GetPackedSize(name, mirrored);
    }
    bool FillPacked(const char* name, bool mirrored, uint32_t* pageId, PackedImage** packed,
                    void* block) override {
        return m_pack.FillPacked(name, mirrored, pageId, packed, block);
    }

private:
    TestPack& m_pack;
};

class StoreLoaderOf : public CImgStore2::Store2Loader {
public:
    explicit StoreLoaderOf(TestPack& pack) : m_pack(pack) {}
    void EnumPages(std::set<uint32_t>& ids) override { m_pack.EnumPages(ids); }
    size_t GetImageObjectSize(const char* name, bool mirrored) override {
        return m_pack.GetImageObjectSize(name, mirrored);
    }
    CImgStore2::Image* CreatePageImage(uint32_t pageId, bool mirrored, void* block) override {
        return m_pack.CreatePageImage(pageId, mirrored, block);
    }

private:
    TestPack& m_pack;
};

class FactoryLoaderOf : public CImgFactory::FactoryLoader {
public:
    explicit FactoryLoaderOf(TestPack& pack) : m_pack(pack) {}
    void GetAnimationFrames(const char* name, std::vector<std::string>& frames) override {
        m_pack.GetAnimationFrames(name, frames);
    }

private:
    TestPack& m_pack;
};

// Page ids of the pack plus a base.
class BaseIds : public CImgFactory::IdManager {
public:
    explicit BaseIds(uint32_t base) : m_base(base) {}
    uint32_t ToGlobal(uint32_t id) override { return id + m_base; }
    uint32_t ToLocal(uint32_t id) override { return id > m_base ? id - m_base : id; }

private:
    uint32_t m_base;
};

inline std::unique_ptr<CImgStore2> MakeStore(TestPack& pack) {
    return std::make_unique<CImgStore2>(std::make_unique<StoreLoaderOf>(pack));
}
inline std::unique_ptr<CImgPacker> MakePacker(TestPack& pack) {
    return std::make_unique<CImgPacker>(std::make_unique<PackerLoaderOf>(pack));
}
inline std::unique_ptr<CImgFactory> MakeFactory(TestPack& pack) {
    return std::make_unique<CImgFactory>(MakeStore(pack), MakePacker(pack),
                                         std::make_unique<FactoryLoaderOf>(pack));
}

} // namespace imgdbtest
