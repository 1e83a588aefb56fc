/*
 * Builds an image pack in memory and writes it out, or reads one back into the same model.
 * AddImage cuts images into pieces and packs them on one open page; ClosePage trims that page and
 * moves it into the model, which AddPage and GetModel trigger too. Write stores the pages first
 * because the index needs their keys, then the descriptions, animations and index, and last the
 * plain records. m_names holds the image names taken so far, for refusing duplicates and checking
 * animation frames.
 */
#include "FFImgFactory/CFFPackWriter.h"

#include "Display2/CLockedSurface.h"
#include "FFImgFactory/CFFContents.h"
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"
#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"
#include "PlatformBase/KyByteOrder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Record names the container stores: ASCII letters upper-cased.
std::string FFWriterUpper(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

void FFWriterPut32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    ky::PutLe32(b, v);
    out.insert(out.end(), b, b + 4);
}

void FFWriterPutName(std::vector<uint8_t>& out, const std::string& name) {
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

// Names are stored zero-terminated, so a zero byte inside one would cut it short and shift what
// follows in the record.
bool FFWriterNameOk(const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos;
}

// The key of a record the container has just been given, found through its data offset.
uint32_t FFWriterKeyOf(const CNamedRecordDb& db, const char* name) {
    const int64_t offset = db.GetRecordOffset(name);
    KyVector<uint32_t> keys;
    db.GetDb().GetKeys(keys);
    for (uint32_t key : keys) {
        uint32_t at = 0;
        // Key 0 is skipped because 0 is the answer for a record not found, which Write treats as a
        // failure.
        if (key != 0 && db.GetDb().GetDataOffset(key, at) && at == offset) return key;
    }
    return 0;
}

std::vector<uint8_t> FFWriterEncodePng(const FFPackPage& page) {
    uint8_t rgb[768];
    for (int i = 0; i < 256; ++i)
        std::memcpy(rgb + 3 * i, page.desc.palette + 4 * i, 3);
    // Room for stored (uncompressed) deflate blocks, the row filters and the chunks.
    const size_t rows = static_cast<size_t>(page.desc.height);
    // A 100 by 100 page gets 10000 + 100 + 10 + 4096 = 14206 bytes.
    uint32_t size = static_cast<uint32_t>(page.pixels.size() + rows + page.pixels.size() / 1000 + 4096);
    std::vector<uint8_t> png(size);
    if (!KyPngCreate()->Write8(png.data(), &size, page.pixels.data(), page.desc.width, page.desc.height,
                               page.desc.width, rgb))
        return {};
    png.resize(size);
    return png;
}

} // namespace

CFFPackWriter::CFFPackWriter() = default;

bool CFFPackWriter::Fail(std::string text) {
    m_error = std::move(text);
    return false;
}

// The page side may not go below kMinPageSide because ClosePage copies at least that many columns
// and rows from the open page, and a piece larger than the page could not be placed at all.
bool CFFPackWriter::SetLimits(int32_t pageSide, int32_t pieceSide) {
    if (pageSide < kMinPageSide || pieceSide < 1 || pieceSide > pageSide)
        return Fail("page side " + std::to_string(pageSide) + " and piece side " + std::to_string(pieceSide) +
                    " do not fit");
    m_pageSide = pageSide;
    m_pieceSide = pieceSide;
    return true;
}

void CFFPackWriter::SetImageFormat(const uint8_t* palette, uint8_t transparent, int16_t blend) {
    std::memset(m_palette, 0, sizeof m_palette);
    if (palette) std::memcpy(m_palette, palette, sizeof m_palette);
    m_transparent = transparent;
    m_blend = blend;
}

// AddImage calls this just for a name already known to be bad or taken, to set the message; its
// own insert comes after the image is placed, so a failed image leaves its name free.
bool CFFPackWriter::TakeName(const std::string& name) {
    if (!FFWriterNameOk(name)) return Fail("an image name is empty or holds a zero byte");
    if (!m_names.insert(name).second) return Fail("image '" + name + "' is given twice");
    return true;
}

// Works on copies of the shelf state and stores them only once all pieces fit, so a failed try
// leaves the open page as it was. Pieces go left to right on a shelf as high as its tallest piece.
// On a page side of 256, pieces of 100x50, 100x30 and 100x40 land at (0,0), (100,0) and, since 200
// + 100 passes 256, (0,50); the used area becomes 200x90.
bool CFFPackWriter::PlacePieces(std::vector<FFPieceRect>& pieces) {
    int32_t x = m_shelfX, y = m_shelfY, shelf = m_shelfHeight, usedW = m_usedWidth, usedH = m_usedHeight;
    for (FFPieceRect& r : pieces) {
        if (x + r.width > m_pageSide) {
            y += shelf;
            x = 0;
            shelf = 0;
        }
        if (y + r.height > m_pageSide) return false;
        r.pageX = x;
        r.pageY = y;
        x += r.width;
        shelf = std::max(shelf, r.height);
        usedW = std::max(usedW, x);
        usedH = std::max(usedH, y + r.height);
    }
    m_shelfX = x;
    m_shelfY = y;
    m_shelfHeight = shelf;
    m_usedWidth = usedW;
    m_usedHeight = usedH;
    return true;
}

bool CFFPackWriter::AddImage(const std::string& name, int32_t width, int32_t height, const uint8_t* pixels,
                             int32_t pitch) {
    if (width < 1 || height < 1 || !pixels || pitch < width)
        return Fail("image '" + name + "' has no pixels or a size below 1");
    if (!FFWriterNameOk(name) || m_names.count(name)) return TakeName(name);
    FFPagePart part{name, width, height, {}};
    // With a piece side of 64, a 100x70 image is cut into four pieces: 64x64, 36x64, 64x6 and
    // 36x6.
    for (int32_t y = 0; y < height; y += m_pieceSide)
        for (int32_t x = 0; x < width; x += m_pieceSide) {
            const FFPieceRect r{
                x, y, 0, 0, std::min(m_pieceSide, width - x), std::min(m_pieceSide, height - y)};
            bool seen = false;
            for (int32_t row = 0; row < r.height && !seen; ++row) {
                const uint8_t* p = pixels + static_cast<int64_t>(pitch) * (y + row) + x;
                seen = std::any_of(p, p + r.width, [this](uint8_t v) { return v != m_transparent; });
            }
            // A fully transparent piece takes no room; an image with no other pieces is still
            // kept, as a part with an empty list.
            if (seen) part.pieces.push_back(r);
        }
    // An image's pieces stay together on one page: if they do not all fit, the page is closed and
    // the whole image is tried on an empty one, where a second failure is final.
    if (m_open && !PlacePieces(part.pieces)) ClosePage();
    if (!m_open) {
        m_open = true;
        // Pre-filled so that gaps between pieces read as transparent.
        m_openPixels.assign(static_cast<size_t>(m_pageSide) * m_pageSide, m_transparent);
        m_shelfX = m_shelfY = m_shelfHeight = m_usedWidth = m_usedHeight = 0;
        if (!PlacePieces(part.pieces)) {
            m_open = false;
            return Fail("image '" + name + "' does not fit on a page of " + std::to_string(m_pageSide) +
                        " a side");
        }
    }
    for (const FFPieceRect& r : part.pieces)
        for (int32_t row = 0; row < r.height; ++row)
            std::memcpy(m_openPixels.data() + static_cast<size_t>(m_pageSide) * (r.pageY + row) + r.pageX,
                        pixels + static_cast<int64_t>(pitch) * (r.imageY + row) + r.imageX, r.width);
    m_openParts.push_back(std::move(part));
    m_names.insert(name);
    return true;
}

void CFFPackWriter::ClosePage() {
    if (!m_open) return;
    m_open = false;
    FFPackPage page;
    std::memcpy(page.desc.palette, m_palette, sizeof m_palette);
    // The page shrinks to the area used, but not below kMinPageSide; the extra columns and rows
    // hold the transparent fill.
    page.desc.width = std::max(m_usedWidth, kMinPageSide);
    page.desc.height = std::max(m_usedHeight, kMinPageSide);
    page.desc.transparent = m_transparent;
    page.desc.blend = m_blend;
    page.desc.parts = std::move(m_openParts);
    m_openParts.clear();
    page.pixels.resize(static_cast<size_t>(page.desc.width) * page.desc.height);
    for (int32_t y = 0; y < page.desc.height; ++y)
        std::memcpy(page.pixels.data() + static_cast<size_t>(page.desc.width) * y,
                    m_openPixels.data() + static_cast<size_t>(m_pageSide) * y, page.desc.width);
    m_openPixels.clear();
    m_model.pages.push_back(std::move(page));
}

bool CFFPackWriter::AddPage(FFPackPage page) {
    if (page.desc.width < 1 || page.desc.height < 1 ||
        page.pixels.size() != static_cast<size_t>(page.desc.width) * page.desc.height)
        return Fail("a page's pixels do not match its size");
    // Collects this page's own names apart, so that a clash found halfway leaves m_names
    // untouched.
    std::set<std::string> names;
    for (const FFPagePart& part : page.desc.parts)
        if (!FFWriterNameOk(part.name) || m_names.count(part.name) || !names.insert(part.name).second)
            return Fail("a page's image '" + part.name + "' is empty, holds a zero byte or is taken");
    // The open page goes into the model first, which keeps pages in the order they were given.
    ClosePage();
    m_names.insert(names.begin(), names.end());
    page.desc.mirrored = false;
    m_model.pages.push_back(std::move(page));
    return true;
}

bool CFFPackWriter::AddAnimation(const std::string& name, std::vector<std::string> frames) {
    if (!FFWriterNameOk(name) || frames.empty() || !std::all_of(frames.begin(), frames.end(), FFWriterNameOk))
        return Fail("animation '" + name + "' has no name or no frames");
    // Animation names are checked against one another, not against m_names, so an animation may
    // share an image's name.
    for (const FFPackAnimation& a : m_model.animations)
        if (a.name == name) return Fail("animation '" + name + "' is given twice");
    m_model.animations.push_back({name, std::move(frames)});
    return true;
}

bool CFFPackWriter::AddRecord(const std::string& name, std::vector<uint8_t> data) {
    // Compared and stored upper-cased as the container does, so "a.txt" and "A.TXT" count as one.
    // The leading '-' is kept for the pack's own records.
    const std::string upper = FFWriterUpper(name);
    if (!FFWriterNameOk(name) || name[0] == '-' || name.size() > CNamedRecordDb::kNameLength)
        return Fail("record name '" + name + "' is empty, too long or begins with '-'");
    for (const FFPackRecord& r : m_model.records)
        if (r.name == upper) return Fail("record '" + name + "' is given twice");
    m_model.records.push_back({upper, std::move(data)});
    return true;
}

// Closes the open page, so an image added later starts a new one. The reader finds names by a
// halving search, so animations must be sorted; pages stay as added, since Write numbers them by
// position.
const FFPackModel& CFFPackWriter::GetModel() {
    ClosePage();
    std::sort(
        m_model.animations.begin(), m_model.animations.end(),
        [](const FFPackAnimation& a, const FFPackAnimation& b) { return ffpack::NameLess(a.name, b.name); });
    std::sort(m_model.records.begin(), m_model.records.end(),
              [](const FFPackRecord& a, const FFPackRecord& b) { return ffpack::NameLess(a.name, b.name); });
    return m_model;
}

bool CFFPackWriter::Write(const char* path) {
    const FFPackModel& model = GetModel();
    // Checked here rather than in AddAnimation, so animations may be added before their images,
    // and ahead of Create, so a missing frame stops the write before a file is made.
    for (const FFPackAnimation& a : model.animations)
        for (const std::string& frame : a.frames)
            if (!m_names.count(frame))
                return Fail("animation '" + a.name + "' names image '" + frame + "', which the pack lacks");
    if (!CNamedRecordDb::Create(path)) return Fail(std::string("cannot create '") + path + "'");
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path));
    if (!db) return Fail(std::string("cannot open '") + path + "' again");

    // Image name -> (page id, description offset, description length).
    std::map<std::string, std::vector<uint32_t>, std::less<>> images;
    std::vector<uint8_t> descs;
    for (size_t i = 0; i < model.pages.size(); ++i) {
        const FFPackPage& page = model.pages[i];
        const std::vector<uint8_t> png = FFWriterEncodePng(page);
        const std::string record = "-page-" + std::to_string(i + 1);
        if (png.empty()) return Fail("page " + std::to_string(i + 1) + " cannot be encoded");
        if (!db->AddRecord(record.c_str(), png.data(), static_cast<uint32_t>(png.size())))
            return Fail("cannot write " + record);
        // The index refers to a page by its container key, not by its record name, so the key is
        // looked up once the record is in.
        const uint32_t id = FFWriterKeyOf(*db, record.c_str());
        if (id == 0) return Fail("the container lost " + record);
        const uint32_t offset = static_cast<uint32_t>(descs.size());
        page.desc.Encode(descs);
        const uint32_t length = static_cast<uint32_t>(descs.size()) - offset;
        // All images of a page share one description span; the map puts the names in byte order,
        // as the halving search needs.
        for (const FFPagePart& part : page.desc.parts)
            images[part.name] = {id, offset, length};
    }
    std::vector<uint8_t> anims;
    std::vector<uint8_t> index;
    // One count covers both kinds of entry: images first, then animations, which carry
    // kAnimationId where an image has its page id.
    FFWriterPut32(index, static_cast<uint32_t>(images.size() + model.animations.size()));
    for (const auto& [name, entry] : images) {
        FFWriterPut32(index, entry[0]);
        FFWriterPutName(index, name);
        FFWriterPut32(index, entry[1]);
        FFWriterPut32(index, entry[2]);
    }
    for (const FFPackAnimation& a : model.animations) {
        const uint32_t offset = static_cast<uint32_t>(anims.size());
        // An entry is a frame count and the zero-ended names: frames "a" and "bc" take 4 + 2 + 3 =
        // 9 bytes.
        FFWriterPut32(anims, static_cast<uint32_t>(a.frames.size()));
        for (const std::string& frame : a.frames)
            FFWriterPutName(anims, frame);
        FFWriterPut32(index, ffpack::kAnimationId);
        FFWriterPutName(index, a.name);
        FFWriterPut32(index, offset);
        FFWriterPut32(index, static_cast<uint32_t>(anims.size()) - offset);
    }
    const struct {
        const char* name;
        const std::vector<uint8_t>& bytes;
    } opts[] = {{ffpack::kImagesRecord, descs}, {ffpack::kAnimsRecord, anims}, {ffpack::kIndexRecord, index}};
    for (const auto& opt : opts) {
        // An empty record is kept out of the container; reading treats it as empty.
        if (!opt.bytes.empty() &&
            !db->AddRecord(opt.name, opt.bytes.data(), static_cast<uint32_t>(opt.bytes.size())))
            return Fail(std::string("cannot write ") + opt.name);
    }
    for (const FFPackRecord& r : model.records)
        if (!db->AddRecord(r.name.c_str(), r.data.data(), static_cast<uint32_t>(r.data.size())))
            return Fail("cannot write record " + r.name);
    return true;
}

bool CFFPackWriter::Read(const char* path, FFPackModel& model, std::string* error) {
    // Cleared at the start; after a failure it holds whatever had been read until then.
    model = {};
    const auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path));
    if (!db) return fail(std::string("'") + path + "' is no pack");
    CFFContents contents(db.get());
    // Names are kept, because the record listing further down looks records up by name.
    if (!contents.Init(false)) return fail(std::string("'") + path + "' has no index");

    // One image of each page, pages in id order.
    std::map<uint32_t, int32_t> firstImage;
    // emplace leaves an existing entry alone, so the first image in the index stands for its page.
    for (int32_t i = 0; i < static_cast<int32_t>(contents.GetImageNames().size()); ++i)
        firstImage.emplace(contents.GetPageId(i), i);
    std::set<uint32_t> pageOffsets;
    for (const auto& [id, image] : firstImage) {
        FFPackPage page;
        const FFPageDescRef desc = contents.GetPageDesc(image, false);
        if (!desc) return fail("the description of page " + std::to_string(id) + " cannot be read");
        page.desc = *desc;
        // A negative size counts as 0 rather than turning into a huge size_t.
        page.pixels.assign(static_cast<size_t>(std::max(desc->width, 0)) * std::max(desc->height, 0), 0);
        CLockedSurface surface(page.pixels.data(), CKyRect(0, 0, desc->width, desc->height), desc->width,
                               desc->height, desc->width, desc->palette);
        if (!CFFContents::LoadPage(*db, id, *desc, surface))
            return fail("the pixels of page " + std::to_string(id) + " cannot be read");
        uint32_t offset = 0;
        // A page is known here by key and in the listing below by name; its data offset ties the
        // two together.
        if (db->GetDb().GetDataOffset(id, offset)) pageOffsets.insert(offset);
        model.pages.push_back(std::move(page));
    }
    for (int32_t i = 0; i < static_cast<int32_t>(contents.GetAnimationNames().size()); ++i) {
        FFPackAnimation anim{contents.GetAnimationNames()[i], {}};
        if (!contents.ReadAnimation(i, anim.frames))
            return fail("animation '" + anim.name + "' cannot be read");
        model.animations.push_back(std::move(anim));
    }
    KyList<b_s> names;
    db->ListNames(names);
    for (const b_s& name : names) {
        const std::string text(name.data(), name.size());
        // Page records and the pack's own three are left out, as the model already holds them in
        // decoded form.
        if (text == FFWriterUpper(ffpack::kIndexRecord) || text == FFWriterUpper(ffpack::kImagesRecord) ||
            text == FFWriterUpper(ffpack::kAnimsRecord) ||
            pageOffsets.count(static_cast<uint32_t>(db->GetRecordOffset(name.c_str()))))
            continue;
        FFPackRecord record{text, std::vector<uint8_t>(db->GetRecordSize(name.c_str()))};
        if (!record.data.empty() &&
            !db->ReadRecord(name.c_str(), record.data.data(), static_cast<uint32_t>(record.data.size())))
            return fail("record " + text + " cannot be read");
        model.records.push_back(std::move(record));
    }
    return true;
}
