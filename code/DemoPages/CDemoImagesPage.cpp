/*
 * Opens the shared image library, loads a fixed set of pictures and lays them out left to right in
 * rows that wrap at the page width. Create loads everything up front and passes each picture to
 * Place, which fixes its position, so DrawFrame only has to draw the stored list. The first
 * missing picture is remembered in the error text and makes Create fail at the end. A page object
 * exists only while the library is open, and its destructor closes the library after dropping the
 * pictures.
 */
#include "DemoPages/CDemoImagesPage.h"

#include "Display2/CKyImage2Surface16.h"
#include "Display2/CLockedSurface.h"
#include "Display2/IKyRenderer2.h"
#include "ImgLib/CGroundTiles.h"
#include "ImgLib/CImageLibrary.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr int32_t kImagesPageWidth = 800;
constexpr int32_t kImagesPageGap = 6;

// A ground tile's pixels as a picture of its own.
class DemoTileImage : public CKyImage2Surface16 {
public:
    explicit DemoTileImage(const CGroundTiles::Tile& tile)
        : CKyImage2Surface16(tile.size.x, tile.size.y, 0, 255), m_tile(tile) {}
    // Copies row by row because the surface's pitch may be larger than a row of the tile. Pixels
    // take 2 bytes, so a tile 64 wide copies 128 bytes per row; the pitch counts bytes, while the
    // tile's pointer advances in pixels.
    void WritePixels(CLockedSurface& surface) override {
        auto* out = static_cast<uint8_t*>(surface.GetPixels());
        const size_t row = static_cast<size_t>(m_tile.size.x) * 2;
        for (int32_t y = 0; y < m_tile.size.y; ++y)
            std::memcpy(out + static_cast<size_t>(surface.GetPitch()) * y, m_tile.pixels + m_tile.size.x * y,
                        row);
        SetDirty(false);
    }

private:
    CGroundTiles::Tile m_tile;
};

// The still of a sample pack is named after its file: "IsoCmon.ff" holds "ISOCMON".
std::string DemoStillName(const char* file) {
    // Takes the characters before the first dot, so the file name must contain one.
    std::string name(file, std::strchr(file, '.'));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name;
}

} // namespace

std::unique_ptr<CDemoImagesPage> CDemoImagesPage::Create(const std::string& imgsFolder, std::string& error) {
    b_s failed;
    // Returns before a page exists, so the destructor's ImageLibraryRelease does not run for a
    // library that was not opened here. An empty pack name is how the two causes are told apart.
    if (!ImageLibraryCreate(imgsFolder.c_str(), false, nullptr, &failed)) {
        error = failed.empty() ? "an image library exists already"
                               : "the pack " + failed.str() + " does not open";
        return nullptr;
    }
    std::unique_ptr<CDemoImagesPage> page(new CDemoImagesPage());
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    // Keeps only the first failure, and returns null so the remaining pictures are still tried.
    // Place ignores a null picture.
    const auto load = [&](LImageSlot slot, const std::string& name, bool mirrored) {
        std::unique_ptr<IKyImage2> image(library->LoadImage(slot, name.c_str(), mirrored, false));
        if (!image && error.empty()) error = "no picture " + name;
        return image;
    };

#define KY_DEMO_STILLS_FF(slot, file)                                                                        \
    page->Place(DemoStillName(file), load(slot, DemoStillName(file), false));                                \
    page->Place(DemoStillName(file) + " mirrored", load(slot, DemoStillName(file), true));
// Packs of this kind expand to nothing and add no picture to the page.
#define KY_DEMO_STILLS_Records(slot, file)
// Pastes the pack's kind onto the macro name, so the pack list itself chooses between the two
// expansions above.
#define KY_DEMO_STILLS(slot, file, kind, name, loader) KY_DEMO_STILLS_##kind(kImageSlot##name, file)
    KY_IMAGE_LIBRARY_PACKS(KY_DEMO_STILLS)
#undef KY_DEMO_STILLS
#undef KY_DEMO_STILLS_Records
#undef KY_DEMO_STILLS_FF

    page->NewRow();
    for (uint32_t frame = 0; frame < 3; ++frame) {
        std::unique_ptr<IKyImage2> anim = load(kImageSlotIsoAnim, "ISOANIMANIM", false);
        if (anim) {
            // Stopped before the frame is chosen, so that each of the three copies keeps showing
            // its own frame.
            anim->StopAnimation();
            anim->SetFrame(frame);
        }
        page->Place("ISOANIMANIM frame " + std::to_string(frame), std::move(anim));
    }
    page->Place("ISOCMONBIG", load(kImageSlotIsoCmon, "ISOCMONBIG", false));
    page->Place("ISOCMONBIG mirrored", load(kImageSlotIsoCmon, "ISOCMONBIG", true));

    page->NewRow();
    KyList<b_s> names;
    if (CGroundTiles* tiles = library->GetGroundTiles()) tiles->ListNames(names);
    std::vector<std::string> sorted;
    for (const b_s& name : names)
        sorted.push_back(name.str());
    // Sorting makes the order on the page independent of the order in which the library lists the
    // tiles.
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& name : sorted) {
        // Names have the form "NE_00": two letters for the set, a separator and two digits.
        // "NE_00" gives number 0 and asks for tile 0 of "NE", while "NE_01" is passed over. The
        // library's tiles can be used unchecked here, since names exist only if they were present
        // above.
        CGroundTiles::Tile tile;
        int number = 0;
        // The first tile of each terrain set: the page has room for one row of them.
        if (name.size() == 5 && std::sscanf(name.c_str() + 3, "%2d", &number) == 1 && number == 0 &&
            library->GetGroundTiles()->GetTile(name.substr(0, 2).c_str(), number, tile))
            page->Place("tile " + name, std::make_unique<DemoTileImage>(tile));
    }
    if (sorted.empty() && error.empty()) error = "no ground tiles";
    // Any text in the error string counts as failure, so the caller has to pass it in empty. The
    // page's destructor then closes the library.
    if (!error.empty()) return nullptr;
    return page;
}

CDemoImagesPage::~CDemoImagesPage() {
    // The pictures came from the library, so they are destroyed while it is still held.
    m_pictures.clear();
    ImageLibraryRelease();
}

void CDemoImagesPage::NewRow() {
    // Moves down by the tallest picture of the finished row plus the gap: a row at y = 8 that is
    // 100 high puts the next one at y = 114.
    m_cursor = CKyPoint(8, m_cursor.y + m_rowHeight + kImagesPageGap);
    m_rowHeight = 0;
}

void CDemoImagesPage::Place(std::string what, std::unique_ptr<IKyImage2> image) {
    if (!image) return;
    CKyPoint size;
    image->GetSize(&size);
    // A picture 120 wide at x = 700 would end at 820 and so wraps. One at the left margin stays
    // even if it is too wide, since a new row would give it no more room.
    if (m_cursor.x > 8 && m_cursor.x + size.x > kImagesPageWidth) NewRow();
    m_pictures.push_back({std::move(what), std::move(image), m_cursor});
    m_cursor.x += size.x + kImagesPageGap;
    m_rowHeight = std::max(m_rowHeight, size.y);
}

void CDemoImagesPage::DrawFrame(IKyRenderer2& renderer) {
    renderer.BeginFrame();
    for (Placed& p : m_pictures)
        p.image->Draw(&renderer, &p.position, nullptr, nullptr, nullptr);
    renderer.EndFrame();
}
