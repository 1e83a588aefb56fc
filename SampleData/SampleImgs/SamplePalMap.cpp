/*
 * Draws small map marks and ground textures in memory, encodes them as PNGs and stores them in a
 * named-record pack. Two constant tables drive it: a mark goes through SamplePalMapDraw to a
 * canvas of palette indices and on to SamplePalMapPng, while a ground goes straight to an RGB PNG.
 * SamplePalMapRecords gathers both kinds, marks first. An encoder that fails yields an empty
 * vector, which travels on as a record and is turned into an error only by WriteSamplePalMap.
 */
#include "SampleData/SampleImgs/SamplePalMap.h"

#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"

#include <array>
#include <cstdlib>
#include <memory>

namespace {

// The marks' palette: 0 the transparent magenta, 1 black, then the colours below.
enum SamplePalMapColour : uint8_t {
    // The enumerators are both the pixel values on a canvas and the row numbers of
    // kSamplePalMapRgb, so the order here and the order of the rows there must change together.
    kPmKey,
    kPmBlack,
    kPmHuman,
    kPmDwarf,
    kPmHeretic,
    kPmUndead,
    kPmNeutral,
    kPmGold,
    kPmRed,
    kPmOrange,
    kPmYellow,
    kPmWhite,
    kPmMountain,
    kPmRuin,
    kPmColourCount
};
// A new colour needs its row at the enumerator's position. A row left out at the end would still
// compile and be filled with zeros, which shows as black.
constexpr uint8_t kSamplePalMapRgb[kPmColourCount][3] = {
    {255, 0, 255},  {0, 0, 0},       {70, 130, 230}, {230, 120, 40},  {200, 30, 30},
    {140, 60, 160}, {200, 200, 200}, {250, 210, 40}, {230, 40, 40},   {250, 150, 30},
    {250, 250, 90}, {250, 250, 250}, {120, 90, 60},  {150, 150, 120},
};

enum class SamplePalMapShape { Capital, City, Stack, Crystal, Mountain, Ruin };

struct SamplePalMapMark {
    const char* name;
    SamplePalMapShape shape;
    // A palette index, used for the inside of the shape; rims and centre dots take fixed indices
    // instead.
    uint8_t colour;
    int32_t width; // mountains: cells
};
// The table's order is the order of the records, and each name becomes a record name once \".png\"
// is added.
constexpr SamplePalMapMark kSamplePalMapMarks[] = {
    {"CAPHU", SamplePalMapShape::Capital, kPmHuman, 0},
    {"CAPDW", SamplePalMapShape::Capital, kPmDwarf, 0},
    {"CAPHE", SamplePalMapShape::Capital, kPmHeretic, 0},
    {"CAPUN", SamplePalMapShape::Capital, kPmUndead, 0},
    {"CITYNE", SamplePalMapShape::City, kPmNeutral, 0},
    {"CITYHU", SamplePalMapShape::City, kPmHuman, 0},
    {"CITYDW", SamplePalMapShape::City, kPmDwarf, 0},
    {"CITYHE", SamplePalMapShape::City, kPmHeretic, 0},
    {"CITYUN", SamplePalMapShape::City, kPmUndead, 0},
    {"STCKNE", SamplePalMapShape::Stack, kPmNeutral, 0},
    {"STCKHU", SamplePalMapShape::Stack, kPmHuman, 0},
    {"STCKDW", SamplePalMapShape::Stack, kPmDwarf, 0},
    {"STCKHE", SamplePalMapShape::Stack, kPmHeretic, 0},
    {"STCKUN", SamplePalMapShape::Stack, kPmUndead, 0},
    {"CRYSGOLD", SamplePalMapShape::Crystal, kPmGold, 0},
    {"CRYSRED", SamplePalMapShape::Crystal, kPmRed, 0},
    {"CRYSORANGE", SamplePalMapShape::Crystal, kPmOrange, 0},
    {"CRYSYELLOW", SamplePalMapShape::Crystal, kPmYellow, 0},
    {"CRYSWHITE", SamplePalMapShape::Crystal, kPmWhite, 0},
    {"MOUNTNE1", SamplePalMapShape::Mountain, kPmMountain, 1},
    {"MOUNTNE2", SamplePalMapShape::Mountain, kPmMountain, 2},
    {"MOUNTNE3", SamplePalMapShape::Mountain, kPmMountain, 3},
    {"MOUNTNE4", SamplePalMapShape::Mountain, kPmMountain, 4},
    {"MOUNTNE5", SamplePalMapShape::Mountain, kPmMountain, 5},
    {"RUIN", SamplePalMapShape::Ruin, kPmRuin, 0},
};

struct SamplePalMapGround {
    const char* name;
    uint8_t light[3];
    uint8_t dark[3];
};
constexpr SamplePalMapGround kSamplePalMapGrounds[] = {
    {"ISONE", {150, 150, 120}, {135, 135, 105}}, {"ISOHU", {60, 150, 60}, {50, 130, 50}},
    {"ISODW", {190, 175, 125}, {170, 155, 110}}, {"ISOUN", {85, 85, 95}, {70, 70, 80}},
    {"ISOHE", {140, 55, 45}, {120, 45, 35}},     {"ISOWA", {40, 80, 170}, {35, 70, 150}},
    {"ISOWB", {70, 120, 210}, {60, 105, 190}},   {"ISOMO", {115, 95, 70}, {95, 75, 55}},
    {"ISOFO", {20, 20, 20}, {10, 10, 10}},
};

// A picture of palette indices, rows back to back. It starts filled with kPmKey, so whatever a
// shape does not touch stays transparent.
struct SamplePalMapCanvas {
    int32_t width, height;
    std::vector<uint8_t> pixels;

    SamplePalMapCanvas(int32_t w, int32_t h)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, kPmKey) {}
    // Points outside the canvas are dropped, so a shape can be drawn without clipping it first.
    void Put(int32_t x, int32_t y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = c;
    }
    // A filled box with a black rim.
    void Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t c) {
        // The right and lower bounds are exclusive: Box(0, 0, 7, 7) covers 0 to 6 both ways, with
        // the rim on 0 and 6.
        for (int32_t y = y1; y < y2; ++y)
            for (int32_t x = x1; x < x2; ++x)
                Put(x, y, x == x1 || y == y1 || x == x2 - 1 || y == y2 - 1 ? uint8_t{kPmBlack} : c);
    }
};

// Each shape picks its own canvas size; only the mountain's depends on the mark, through `width`,
// which is 0 for the other shapes.
SamplePalMapCanvas SamplePalMapDraw(const SamplePalMapMark& mark) {
    switch (mark.shape) {
    case SamplePalMapShape::Capital: {
        SamplePalMapCanvas c(7, 7);
        c.Box(0, 0, 7, 7, mark.colour);
        c.Put(3, 3, kPmWhite);
        return c;
    }
    case SamplePalMapShape::City: {
        SamplePalMapCanvas c(5, 5);
        c.Box(0, 0, 5, 5, mark.colour);
        return c;
    }
    case SamplePalMapShape::Stack: {
        SamplePalMapCanvas c(5, 5);
        // Two crossing boxes, 3 x 5 and 5 x 3, make a round token whose four corner pixels stay
        // transparent. The second box's rim blackens (2, 1) and (2, 3) inside the first, so the
        // inner cross has to be coloured after both boxes.
        c.Box(1, 0, 4, 5, mark.colour);
        c.Box(0, 1, 5, 4, mark.colour);
        c.Put(2, 2, mark.colour);
        c.Put(2, 1, mark.colour);
        c.Put(2, 3, mark.colour);
        c.Put(1, 2, mark.colour);
        c.Put(3, 2, mark.colour);
        return c;
    }
    case SamplePalMapShape::Crystal: {
        SamplePalMapCanvas c(3, 5);
        // The distance test gives rows 1, 3, 3, 3 and 1 pixels wide. Only the two tips are black;
        // the sides carry no rim.
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 3; ++x)
                if (std::abs(x - 1) + std::abs(y - 2) <= 2)
                    c.Put(x, y, y == 0 || y == 4 ? uint8_t{kPmBlack} : mark.colour);
        return c;
    }
    case SamplePalMapShape::Mountain: {
        // A peak as wide as the mountain's cells on the minimap.
        const int32_t w = 4 * mark.width + 1;
        // One cell gives a 5 x 4 picture, five cells give 21 x 12.
        const int32_t h = 2 * mark.width + 2;
        SamplePalMapCanvas c(w, h);
        for (int32_t y = 0; y < h; ++y) {
            // Half the row's width grows from the top to the full w / 2 in the last row. The
            // product is taken before the integer division, which would otherwise lose the slope:
            // for one cell (w 5, h 4) the halves are 0, 1, 1, 2, so the rows are 1, 3, 3 and 5
            // wide.
            const int32_t half = (w / 2) * (y + 1) / h;
            for (int32_t x = w / 2 - half; x <= w / 2 + half; ++x)
                c.Put(x, y, x == w / 2 - half || x == w / 2 + half ? uint8_t{kPmBlack} : mark.colour);
        }
        return c;
    }
    case SamplePalMapShape::Ruin: {
        SamplePalMapCanvas c(5, 5);
        // Both diagonals cross at (2, 2), so the black centre has to be put after the loop or it
        // would be painted over.
        for (int32_t i = 0; i < 5; ++i) {
            c.Put(i, i, mark.colour);
            c.Put(4 - i, i, mark.colour);
        }
        c.Put(2, 2, kPmBlack);
        return c;
    }
    }
    // Each enumerator returns from its own case above; this gives any other value a single
    // transparent pixel, so that every path returns a canvas.
    return SamplePalMapCanvas(1, 1);
}

std::vector<uint8_t> SamplePalMapPng(const SamplePalMapCanvas& c) {
    // 256 entries of three bytes; those beyond kPmColourCount stay zero, and no canvas uses them.
    std::array<uint8_t, 768> palette{};
    for (int i = 0; i < kPmColourCount; ++i)
        for (int k = 0; k < 3; ++k)
            palette[3 * i + k] = kSamplePalMapRgb[i][k];
    // The encoder writes into a buffer of fixed size, so it gets the raw pixel size plus 4096
    // bytes for the palette and the rest of the PNG's overhead. `size` goes in as the room
    // available and is afterwards used as the length written.
    std::vector<uint8_t> buffer(c.pixels.size() + 4096);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    const bool ok = KyPngCreate()->Write8(buffer.data(), &size, c.pixels.data(), c.width, c.height, c.width,
                                          palette.data());
    // An empty result is the only sign of failure.
    buffer.resize(ok ? size : 0);
    return buffer;
}

// An 8 x 4 picture in two shades, so that the minimap's land has some grain.
std::vector<uint8_t> SamplePalMapGroundPng(const SamplePalMapGround& ground) {
    constexpr int32_t w = 8, h = 4;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The pattern darkens 5 of the 32 pixels: (0, 0), (7, 0), (3, 1), (6, 2) and (2, 3).
            // At (3, 1), for example, 9 + 5 = 14 divides by 7.
            const uint8_t* colour = (x * 3 + y * 5) % 7 == 0 ? ground.dark : ground.light;
            for (int k = 0; k < 3; ++k)
                rgb[(static_cast<size_t>(y) * w + x) * 3 + k] = colour[k];
        }
    std::vector<uint8_t> buffer(rgb.size() + 4096);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    // The last argument is the pitch in bytes, three for each pixel, so 24 here.
    const bool ok = KyPngCreate()->WriteRGB(buffer.data(), &size, rgb.data(), w, h, w * 3);
    buffer.resize(ok ? size : 0);
    return buffer;
}

} // namespace

std::vector<SamplePalMapRecord> SamplePalMapRecords() {
    std::vector<SamplePalMapRecord> records;
    // A failed encoding is not reported here; the record is kept with empty `png`, so the list has
    // its full length either way.
    for (const SamplePalMapMark& mark : kSamplePalMapMarks)
        records.push_back({std::string(mark.name) + ".png", SamplePalMapPng(SamplePalMapDraw(mark))});
    for (const SamplePalMapGround& ground : kSamplePalMapGrounds)
        records.push_back({std::string(ground.name) + ".png", SamplePalMapGroundPng(ground)});
    return records;
}

bool WriteSamplePalMap(const std::string& path, const std::vector<SamplePalMapRecord>& records,
                       std::string& error) {
    // The file must be created before it can be opened for adding records.
    if (!CNamedRecordDb::Create(path.c_str())) {
        error = "cannot create " + path;
        return false;
    }
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
    if (!db) {
        error = "cannot open " + path;
        return false;
    }
    // The empty check comes first, so a picture that failed to encode is named in `error` and
    // never reaches AddRecord. Records ahead of the failing one have been added by then.
    for (const SamplePalMapRecord& r : records)
        if (r.png.empty() ||
            !db->AddRecord(r.name.c_str(), r.png.data(), static_cast<uint32_t>(r.png.size()))) {
            error = "cannot write " + r.name + " into " + path;
            return false;
        }
    return true;
}
