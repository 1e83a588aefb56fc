#pragma once
// Writes image packs, and reads a whole pack back into the same model. Pages are given whole, or
// built from images: each image is cut into pieces of at most the piece side, pieces that are all
// transparent are left out, and the pieces of one image go onto one page of at most the page side,
// filled shelf by shelf in the order the images come. Image and animation names are written in
// byte order; each page's id is the key the container gave its pixel record.
#include "FFImgFactory/FFPageDesc.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A page: its description and its pixels, width x height palette indices, rows back to back.
struct FFPackPage {
    FFPageDesc desc;
    std::vector<uint8_t> pixels;
    bool operator==(const FFPackPage&) const = default;
};

struct FFPackAnimation {
    std::string name;
    std::vector<std::string> frames;
    bool operator==(const FFPackAnimation&) const = default;
};

// A record stored as it is, beside the images.
struct FFPackRecord {
    std::string name;
    std::vector<uint8_t> data;
    bool operator==(const FFPackRecord&) const = default;
};

// Everything a pack holds, pages in page id order, animations in byte order of their names,
// records in the order they were added.
struct FFPackModel {
    std::vector<FFPackPage> pages;
    std::vector<FFPackAnimation> animations;
    std::vector<FFPackRecord> records;
    bool operator==(const FFPackModel&) const = default;
};

class CFFPackWriter {
public:
    static constexpr int32_t kDefaultPageSide = 1024;
    static constexpr int32_t kDefaultPieceSide = 64;
    // The display refuses textures smaller than this a side; pages are never smaller.
    static constexpr int32_t kMinPageSide = 8;

    CFFPackWriter();

    // The largest page and piece sides for AddImage (at least kMinPageSide and 1, the piece at most
    // the page); set before the first image.
    bool SetLimits(int32_t pageSide, int32_t pieceSide);
    // The palette (256 entries of red, green, blue, unused), transparent index and blend kind of the
    // pages AddImage fills; set before the first image.
    void SetImageFormat(const uint8_t* palette, uint8_t transparent, int16_t blend);

    // Lays an image of palette indices out on the pages. False, nothing added, for a name that is
    // empty, holds a zero byte or is taken, a size below 1, or an image whose pieces do not fit on
    // one page.
    bool AddImage(const std::string& name, int32_t width, int32_t height, const uint8_t* pixels,
                  int32_t pitch);
    // Adds a page as it stands; its pixels must be width x height and its parts' names new.
    bool AddPage(FFPackPage page);
    // An animation of frame names (images of the pack; one at least).
    bool AddAnimation(const std::string& name, std::vector<std::string> frames);
    bool AddRecord(const std::string& name, std::vector<uint8_t> data);

    // The model as it stands; the page being filled is closed, so later images start a new page.
    const FFPackModel& GetModel();
    // Writes the pack, replacing a file at the path. False, with GetError() telling why, when a
    // write fails or an animation names an image the pack lacks.
    bool Write(const char* path);
    const std::string& GetError() const { return m_error; }

    // Reads a whole pack into a model; false, with the reason in `error`, when it cannot be opened,
    // has no index or a page or animation of the index cannot be read.
    static bool Read(const char* path, FFPackModel& model, std::string* error = nullptr);

private:
    bool Fail(std::string text);
    bool TakeName(const std::string& name);
    void ClosePage();
    // Places the pieces on the open page; false when they do not fit.
    bool PlacePieces(std::vector<FFPieceRect>& pieces);

    FFPackModel m_model;
    std::set<std::string> m_names;
    int32_t m_pageSide = kDefaultPageSide;
    int32_t m_pieceSide = kDefaultPieceSide;
    uint8_t m_palette[ffpack::kPaletteSize] = {};
    uint8_t m_transparent = 0;
    int16_t m_blend = ffpack::kBlendOpaque;
    // The page being filled: page-side square pixels, its parts, the shelf cursor and the extent.
    bool m_open = false;
    std::vector<uint8_t> m_openPixels;
    std::vector<FFPagePart> m_openParts;
    int32_t m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0, m_usedWidth = 0, m_usedHeight = 0;
    std::string m_error;
};
