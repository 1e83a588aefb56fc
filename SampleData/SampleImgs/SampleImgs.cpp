#include "SampleData/SampleImgs/SampleImgs.h"

#include "SampleData/SampleImgs/SamplePalMap.h"

#include "Display2/CLockedSurface.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"
#include "SampleData/SampleLetters/CSampleLetters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr uint8_t kSampleTransparent = 0;
constexpr uint8_t kSampleWhite = 1;
constexpr uint8_t kSampleBlack = 2;
constexpr uint8_t kSampleMarker = 3;
constexpr uint8_t kSampleFirstBody = 4;
constexpr uint8_t kSampleBodyCount = 12;
constexpr uint8_t kSampleSand = kSampleFirstBody + kSampleBodyCount;
constexpr uint8_t kSampleFoam = kSampleSand + 1;
constexpr int32_t kSampleStillHeight = 24;

// The image packs, in slot order, with the stem their pictures are named after; the record packs
// are written by functions of their own below.
struct SampleFFPack {
    const char* file;
    const char* stem;
    bool animated;
};
constexpr SampleFFPack kSampleFFPacks[] = {
    {"Thief.ff", "THIEF", false},       {"Lords.ff", "LORDS", false},
    {"BatUnits.ff", "BATUNITS", false}, {"BatItems.ff", "BATITEMS", false},
    {"Battle.ff", "BATTLE", false},     {"IsoCursr.ff", "ISOCURSR", false},
    {"IsoSpell.ff", "ISOSPELL", false}, {"IsoTerrn.ff", "ISOTERRN", false},
    {"IsoCmon.ff", "ISOCMON", false},   {"IsoAnim.ff", "ISOANIM", true},
    {"IsoStill.ff", "ISOSTILL", false}, {"IsoUnit.ff", "ISOUNIT", true},
    {"Events.ff", "EVENTS", false},     {"City.ff", "CITY", false},
    {"IconSpel.ff", "ICONSPEL", false}, {"IconItem.ff", "ICONITEM", false},
    {"Icons.ff", "ICONS", false},
};

const std::vector<SampleImgsVariant> kSampleImgsVariants = {
    {"FacesMissing", "Faces.ff"},   {"NoIndex", "Lords.ff"},        {"GroundShortName", "Ground.ff"},
    {"GroundTile100", "Ground.ff"}, {"Border64x33", "GrBorder.ff"},
};

int32_t SampleTextWidth(const std::string& name) {
    return CSampleLetters::TextWidth(name);
}

// The width of a picture that shows its whole name.
int32_t SampleFitWidth(const std::string& name, int32_t least) {
    return std::max(least, SampleTextWidth(name) + 6);
}

uint8_t SampleBodyColour(const std::string& name) {
    uint32_t h = 0;
    for (unsigned char c : name)
        h = h * 31 + c;
    return static_cast<uint8_t>(kSampleFirstBody + h % kSampleBodyCount);
}

std::vector<uint8_t> SampleRgbPalette() {
    const uint8_t* p = SampleImgsPalette();
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            rgb[3 * i + k] = p[4 * i + k];
    return rgb;
}

bool SampleFail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

std::vector<uint8_t> SampleEncodePng(const SamplePicture& picture, bool rgb) {
    std::unique_ptr<IKyPng> png = KyPngCreate();
    std::vector<uint8_t> buffer(picture.pixels.size() * 4 + 4096);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    bool ok = false;
    if (rgb) {
        const uint8_t* palette = SampleImgsPalette();
        std::vector<uint8_t> pixels(picture.pixels.size() * 3);
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            for (int k = 0; k < 3; ++k)
                pixels[3 * i + k] = palette[4 * picture.pixels[i] + k];
        ok = png->WriteRGB(buffer.data(), &size, pixels.data(), picture.width, picture.height,
                           picture.width * 3);
    } else {
        const std::vector<uint8_t> palette = SampleRgbPalette();
        ok = png->Write8(buffer.data(), &size, picture.pixels.data(), picture.width, picture.height,
                         picture.width, palette.data());
    }
    buffer.resize(ok ? size : 0);
    return buffer;
}

// A pack of named PNG records, written in the order given.
struct SampleRecord {
    std::string name;
    SamplePicture picture;
    bool rgb = false;
};

bool SampleWriteRecords(const std::string& path, const std::vector<SampleRecord>& records,
                        std::string& error) {
    if (!CNamedRecordDb::Create(path.c_str())) return SampleFail(error, "cannot create " + path);
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
    if (!db) return SampleFail(error, "cannot open " + path);
    for (const SampleRecord& r : records) {
        const std::vector<uint8_t> png = SampleEncodePng(r.picture, r.rgb);
        if (png.empty() || !db->AddRecord(r.name.c_str(), png.data(), static_cast<uint32_t>(png.size())))
            return SampleFail(error, "cannot write " + r.name + " into " + path);
    }
    return true;
}

bool SampleAddPicture(CFFPackWriter& writer, const std::string& name, int32_t width, int32_t height) {
    const SamplePicture p = DrawSamplePicture(name, width, height);
    return writer.AddImage(name, p.width, p.height, p.pixels.data(), p.width);
}

// The pictures of the sample scenarios' map objects, by the pack that holds them: what the map view
// composes for the objects, their shadows, flags and marks, the trees, fog, roads and mountains,
// and the clouds. The objects that take their picture from the still or the animation pack stand in
// both: a still in IsoStill.ff, a two-frame animation in IsoAnim.ff.
struct SampleMapPicture {
    std::string name;
    int32_t width;
    int32_t height;
};

// The landmark types of the sample map with their side in cells (GLmark's CX): a picture 64 pixels
// wide per cell and its shadow. The last three are types whose ambient sound the map plays.
struct SampleLandmarkPicture {
    const char* type;
    int32_t cells;
};
constexpr SampleLandmarkPicture kSampleLandmarkPictures[] = {
    {"G000MM0001", 2}, {"G000MM0023", 1}, {"G000MM0025", 2}, {"G000MM0073", 1}};

std::vector<SampleMapPicture> SampleMapPictures(const std::string& stem) {
    std::vector<SampleMapPicture> pictures;
    const auto add = [&](const std::string& name, int32_t w, int32_t h) { pictures.push_back({name, w, h}); };
    const auto twoDigits = [](int32_t n) {
        char text[4];
        std::snprintf(text, sizeof text, "%02d", static_cast<int>(n));
        return std::string(text);
    };
    if (stem == "ISOCMON") {
        for (const char* tag : {"HU", "HE", "DW", "UN"}) {
            add(std::string("G000FT0000") + tag + "0S", 256, 96);
            add(std::string("G000FT0000") + tag + "C0S", 256, 96);
        }
        for (int size = 1; size <= 5; ++size)
            add("G000FT0000NE" + std::to_string(size) + "S", 160, 64);
        for (const SampleLandmarkPicture& landmark : kSampleLandmarkPictures)
            add(std::string(landmark.type) + "S", 64 * landmark.cells, 24 * landmark.cells);
        add("G000FT0000RIOT", 48, 48);
        for (const char* bag :
             {"G000BG00000", "G000BG00001", "G000BG0000001", "G000BG0000101", "G000BG0000102"})
            add(bag, 40, 32);
        for (int width = 1; width <= 5; ++width)
            add("OBJECTIVE" + std::to_string(width), 64 * width, 32 * width);
        for (int diameter : {1, 3, 5, 7}) {
            add("LOCATION" + std::to_string(diameter), 64 * diameter, 32 * diameter);
            add("LOCATIONT" + std::to_string(diameter), 64 * diameter, 32 * diameter);
        }
        add("G000TB0000G", 48, 40);
        add("G000TB0000W", 48, 40);
        for (const char* icon : {"RUIN_ICON_0", "RUIN_ICON_1", "SITE_ICON_MAGE", "SITE_ICON_MERC",
                                 "SITE_ICON_MERH", "SITE_ICON_TRAI"})
            add(icon, 32, 40);
        for (int banner = 0; banner < 8; ++banner)
            add("STACK_BANNER_" + twoDigits(banner), 24, 36);
        for (const char* cloud : {"CLOUDI01", "CLOUDI02", "CLOUDS01", "CLOUDS02"})
            add(cloud, 160, 80);
    } else if (stem == "ISOSTILL" || stem == "ISOANIM") {
        for (const char* tag : {"HU", "HE", "DW", "UN"}) {
            add(std::string("G000FT0000") + tag + "0", 256, 192);
            add(std::string("G000FT0000") + tag + "C0", 256, 192);
        }
        for (int size = 1; size <= 5; ++size)
            add("G000FT0000NE" + std::to_string(size), 160, 112);
        for (const char* crystal :
             {"G000CR0000GL", "G000CR0000RD", "G000CR0000RG", "G000CR0000WH", "G000CR0000YE"})
            add(crystal, 56, 56);
        for (const SampleLandmarkPicture& landmark : kSampleLandmarkPictures)
            add(landmark.type, 64 * landmark.cells, 56 * landmark.cells);
        for (int looted = 0; looted <= 1; ++looted)
            for (int image = 0; image <= 3; ++image)
                add("G000RU0000" + std::to_string(looted) + twoDigits(image), 160, 112);
        for (const char* site : {"MAGE", "MERC", "MERH", "TRAI"})
            for (int image = 0; image <= 3; ++image)
                add(std::string("G000SI0000") + site + twoDigits(image), 160, 128);
    } else if (stem == "ISOUNIT") {
        for (const char* unit : {"G000UU0001", "G000UU0010", "G000UU0014", "G000UU0015", "G000UU0016",
                                 "G000UU0040", "G000UU0047", "G000UU0060", "G000UU00b4", "G000UU00b5"})
            for (int facing = 0; facing < 8; ++facing) {
                add(std::string(unit) + "STOP" + std::to_string(facing), 56, 72);
                add(std::string(unit) + "SSTO" + std::to_string(facing), 56, 36);
            }
        for (const char* race : {"G000RR0001", "G000RR0002", "G000RR0003", "G000RR0004", "G000RR0005"}) {
            add(std::string(race) + "BOAT0", 72, 56);
            add(std::string(race) + "SBOA0", 72, 28);
        }
        add("ICNDEADL", 40, 40);
    } else if (stem == "ICONS") {
        add("INVISIBLE", 32, 32);
        add("ILLUSION", 32, 32);
    } else if (stem == "ISOTERRN") {
        for (const char* terrain : {"NE", "HU", "HE", "DW", "UN"})
            for (int tree = 0; tree < 6; ++tree)
                add(std::string(terrain) + "F00" + twoDigits(tree), 48, 72);
        for (int variant = 0; variant <= 4; ++variant)
            add("FOG000" + std::to_string(variant), 64, 32);
        for (int pattern = 1; pattern <= 89; ++pattern)
            add("FOG" + twoDigits(pattern) + "00", 64, 32);
        for (const char* mountain :
             {"MOMHE0500", "MOMHU0100", "MOMHU0101", "MOMHU0102", "MOMHU0300", "MOMNE0203"}) {
            const int32_t width = (mountain[5] - '0') * 10 + (mountain[6] - '0');
            add(mountain, 64 * width, 48 * width);
        }
        for (int road = 0; road < 16; ++road)
            add("ROAD" + twoDigits(road), 64, 32);
    }
    return pictures;
}

bool SampleWriteFFPack(const std::string& path, const SampleFFPack& pack,
                       const std::vector<std::string>& raceIds, std::string& error) {
    CFFPackWriter writer;
    writer.SetImageFormat(SampleImgsPalette(), kSampleTransparent, ffpack::kBlendOpaque);
    const std::string stem = pack.stem;
    // A still, and an image of several pieces (three by two of the 64-pixel pieces).
    bool ok = SampleAddPicture(writer, stem, SampleFitWidth(stem, 32), kSampleStillHeight) &&
              SampleAddPicture(writer, stem + "BIG", SampleFitWidth(stem + "BIG", 150), 80);
    if (pack.animated) {
        std::vector<std::string> frames;
        for (int f = 0; f < 3 && ok; ++f) {
            frames.push_back(stem + "F" + std::to_string(f));
            ok = SampleAddPicture(writer, frames.back(), SampleFitWidth(stem + "F0", 32), kSampleStillHeight);
        }
        ok = ok && writer.AddAnimation(stem + "ANIM", frames);
    }
    std::vector<std::string> extra;
    if (stem == "ISOCMON") {
        for (const std::string& race : raceIds)
            for (const char* suffix : {"RROD8", "SHLC8", "SHLV8", "FLAG8"})
                extra.push_back(race + suffix);
        extra.push_back("G000RR8888SHLV8");
    } else if (stem == "BATUNITS") {
        // One unit with animations for both sides, one with only the fallback ending in B.
        extra = {"G000UU0020IDLEA1A00", "G000UU0020IDLEA1D00", "G000UU0021IDLEA1B00"};
    } else if (stem == "BATITEMS") {
        // The move animations of the three item-use families: potions with both sides for the
        // attacker and the defender, orbs with two variants of the first side only, talismans with
        // the fallback ending in B.
        extra = {"G000IG1111HMOVA1A07", "G000IG1111HMOVA2A07", "G000IG1111HMOVA1D07", "G000IG1111HMOVA2D07",
                 "G000IG2222HMOVA1A01", "G000IG2222HMOVA1A02", "G000IG3333HMOVA1B05"};
    }
    for (const std::string& name : extra)
        ok = ok && SampleAddPicture(writer, name, SampleFitWidth(name, 32), kSampleStillHeight);
    for (const SampleMapPicture& picture : SampleMapPictures(stem)) {
        if (!ok) break;
        if (stem == "ISOANIM") {
            const std::vector<std::string> frames = {picture.name + "F0", picture.name + "F1"};
            for (const std::string& frame : frames)
                ok = ok && SampleAddPicture(writer, frame, SampleFitWidth(picture.name, picture.width),
                                            picture.height);
            ok = ok && writer.AddAnimation(picture.name, frames);
        } else {
            ok = SampleAddPicture(writer, picture.name, SampleFitWidth(picture.name, picture.width),
                                  picture.height);
        }
    }
    if (!ok) return SampleFail(error, "cannot lay out the pictures of " + path);
    if (!writer.Write(path.c_str())) return SampleFail(error, path + ": " + writer.GetError());
    return true;
}

// A pack of records only, without the index of an image pack.
bool SampleWriteWithoutIndex(const std::string& path, const SampleFFPack& pack, std::string& error) {
    const std::string name = pack.stem;
    return SampleWriteRecords(path, {{name + ".PNG", DrawSamplePicture(name, SampleFitWidth(name, 32), 24)}},
                              error);
}

// The ground: the still water WA_00 at 128 x 128 and two or three 192 x 192 tiles of every land set,
// each showing its name (so its number) in its body colour.
bool SampleWriteGround(const std::string& path, const std::string& variant, std::string& error) {
    const struct {
        const char* code;
        int variants;
    } sets[] = {{"BL", 2}, {"DW", 3}, {"HE", 2}, {"HU", 3}, {"NE", 3}, {"UN", 2}};
    std::vector<SampleRecord> records;
    for (const auto& set : sets)
        for (int v = 0; v < set.variants; ++v) {
            char name[16];
            std::snprintf(name, sizeof name, "%s_%02d", set.code, v);
            const int32_t side = variant == "GroundTile100" && std::string(name) == "HU_00" ? 100 : 192;
            // One record keeps a lower-case extension, as packs made by hand may have.
            const std::string ext = std::string(name) == "NE_00" ? ".png" : ".PNG";
            records.push_back({name + ext, DrawSamplePicture(name, side, side)});
        }
    records.push_back({"WA_00.PNG", DrawSamplePicture("WA_00", 128, 128)});
    if (variant == "GroundShortName") records.push_back({"NE_1.PNG", DrawSamplePicture("NE_1", 192, 192)});
    return SampleWriteRecords(path, records, error);
}

// A border: the colour key above its diagonal, the marker below, its name in black.
SamplePicture SampleBorder(const std::string& name, int32_t height) {
    SamplePicture p;
    p.width = 64;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(p.width) * height, kSampleTransparent);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            if (x >= 2 * (height - 1 - y)) p.pixels[static_cast<size_t>(y) * p.width + x] = kSampleMarker;
    CLockedSurface surface(p.pixels.data(), CKyRect(0, 0, p.width, p.height), p.width, p.height, p.width,
                           SampleImgsPalette());
    CSampleLetters::Draw(surface, 2, height - 9, name, kSampleBlack);
    return p;
}

// How much of a cell box's pixel (x, y) belongs to the neighbours of a border code, 0 to 1: near
// the diamond's flagged edges for an edge code (bit 0 the upper-left edge, then clockwise), near its
// flagged corners for a corner code (bit 0 the top corner, then clockwise). `reach` moves the inner
// end of the band, so variants differ.
double SampleBorderCover(int code, int32_t x, int32_t y, double reach) {
    const double u = (x + 0.5 - 32) / 32, v = (y + 0.5 - 16) / 16;
    double cover = 0;
    const auto band = [&](double towards, double from) {
        cover = std::max(cover, std::clamp((towards - from) / (1 - from), 0.0, 1.0));
    };
    if (code < 16) {
        const double edges[4] = {-u - v, u - v, u + v, v - u};
        for (int bit = 0; bit < 4; ++bit)
            if (code & (1 << bit)) band(edges[bit], reach);
    } else {
        const double corners[4] = {-v, u, v, -u};
        for (int bit = 0; bit < 4; ++bit)
            if ((code - 16) & (1 << bit)) band(corners[bit], 0.3 + reach);
    }
    return cover;
}

// A 64 x 32 border of the neighbours' land: as 8-bit alpha values, or as a 16-bit mask of the key
// and the marker (where the land's tile shows), or as a 16-bit shore drawing of sand and foam on the
// key.
enum class SampleBorderKind { Alpha8, Mask16, Shore16 };

SamplePicture SampleLandBorder(int code, int variant, SampleBorderKind kind) {
    SamplePicture p;
    p.width = 64;
    p.height = 32;
    p.pixels.resize(64 * 32);
    const double reach = 0.15 + 0.1 * variant;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const double cover = SampleBorderCover(code, x, y, reach);
            uint8_t& out = p.pixels[static_cast<size_t>(y) * 64 + x];
            if (kind == SampleBorderKind::Alpha8)
                out = static_cast<uint8_t>(std::lround(cover * 255));
            else if (kind == SampleBorderKind::Mask16)
                out = cover >= 0.5 ? kSampleMarker : kSampleTransparent;
            else
                out = cover >= 0.55 ? kSampleSand : cover >= 0.35 ? kSampleFoam : kSampleTransparent;
        }
    return p;
}

bool SampleWriteBorders(const std::string& path, const std::string& variant, std::string& error) {
    std::vector<SampleRecord> records;
    // The 16-bit borders of the hills at a few codes: a marker triangle with the name.
    for (int code : {1, 2, 15, 17, 20}) {
        char name[16];
        std::snprintf(name, sizeof name, "HU_%02d_00", code);
        records.push_back({std::string(name) + ".PNG", SampleBorder(name, 32), true});
    }
    // Every drawn code (16 and 0 mean none): the water's shores with one to three variants, the
    // land masks with one or two, 8-bit alpha where the code's pattern is below 8, 16-bit masks
    // above.
    for (int code = 1; code < 32; ++code) {
        if (code == 16) continue;
        for (int v = 0; v < 1 + code % 3; ++v) {
            char name[32];
            std::snprintf(name, sizeof name, "WA_%02d_%02d", code, v);
            records.push_back(
                {std::string(name) + ".PNG", SampleLandBorder(code, v, SampleBorderKind::Shore16), true});
        }
        const bool alpha = code % 16 < 8;
        for (int v = 0; v < 1 + code % 2; ++v) {
            char name[32];
            std::snprintf(name, sizeof name, "NE_%02d_%02d", code, v);
            SamplePicture picture =
                SampleLandBorder(code, v, alpha ? SampleBorderKind::Alpha8 : SampleBorderKind::Mask16);
            if (variant == "Border64x33" && code == 20 && v == 0) {
                picture.height = 33;
                picture.pixels.resize(64 * 33, kSampleTransparent);
            }
            records.push_back({std::string(name) + ".PNG", std::move(picture), !alpha});
        }
    }
    return SampleWriteRecords(path, records, error);
}

bool SampleWriteFaces(const std::string& path, std::string& error) {
    return SampleWriteRecords(path,
                              {
                                  {"G000UU0020FACE.PNG", DrawSamplePicture("G000UU0020FACE", 100, 120)},
                                  {"G000UU0020FACEB.PNG", DrawSamplePicture("G000UU0020FACEB", 100, 120)},
                                  {"G000UU0020FACES.PNG", DrawSamplePicture("G000UU0020FACES", 70, 90)},
                                  {"G000RR0001LORD1.PNG", DrawSamplePicture("G000RR0001LORD1", 100, 120)},
                                  {"MASKDEADS.PNG", DrawSamplePicture("MASKDEADS", 70, 90)},
                                  {"MASKDEADL.PNG", DrawSamplePicture("MASKDEADL", 100, 120)},
                              },
                              error);
}

bool SampleWriteBuildingIcons(const std::string& path, std::string& error) {
    std::vector<SampleRecord> records;
    for (const char* id : {"G000BB0001", "G000BB0002", "G000BB0003"})
        records.push_back({std::string(id) + ".PNG", DrawSamplePicture(id, 64, 48)});
    return SampleWriteRecords(path, records, error);
}

} // namespace

const uint8_t* SampleImgsPalette() {
    static const std::array<uint8_t, 1024> palette = [] {
        std::array<uint8_t, 1024> p{};
        const uint8_t fixed[][3] = {{255, 0, 255}, {255, 255, 255}, {0, 0, 0}, {128, 255, 255}};
        const uint8_t bodies[kSampleBodyCount][3] = {
            {160, 40, 40}, {40, 120, 40}, {40, 60, 160}, {150, 110, 30}, {110, 40, 140}, {30, 130, 130},
            {170, 90, 60}, {90, 90, 90},  {60, 100, 30}, {130, 60, 90},  {50, 80, 120},  {120, 120, 40},
        };
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k)
                p[4 * i + k] = fixed[i][k];
        for (int i = 0; i < kSampleBodyCount; ++i)
            for (int k = 0; k < 3; ++k)
                p[4 * (kSampleFirstBody + i) + k] = bodies[i][k];
        const uint8_t shore[2][3] = {{214, 190, 128}, {236, 244, 250}};
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                p[4 * (kSampleSand + i) + k] = shore[i][k];
        return p;
    }();
    return palette.data();
}

SamplePicture DrawSamplePicture(const std::string& name, int32_t width, int32_t height) {
    SamplePicture p;
    p.width = std::max(width, 8);
    p.height = std::max(height, 18);
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, kSampleTransparent);
    CLockedSurface surface(p.pixels.data(), CKyRect(0, 0, p.width, p.height), p.width, p.height, p.width,
                           SampleImgsPalette());
    // The body inside a transparent frame of one pixel, the name at the top left.
    surface.FillRect(SampleBodyColour(name), CKyRect(1, 1, p.width - 1, p.height - 1));
    CSampleLetters::Draw(surface, 3, 3, name, kSampleWhite);
    // The arrow: a shaft along the bottom and a head at its right end.
    const int32_t y = p.height - 6;
    const int32_t tip = p.width - 3;
    surface.FillRect(kSampleBlack, CKyRect(3, y, tip - 3, y + 1));
    for (int32_t d = 0; d < 3; ++d)
        surface.FillRect(kSampleBlack, CKyRect(tip - 3 - d, y - d, tip - 2 - d, y + d + 1));
    return p;
}

std::vector<std::string> SampleMapPictureNames(const std::string& stem) {
    std::vector<std::string> names;
    for (const SampleMapPicture& picture : SampleMapPictures(stem))
        names.push_back(picture.name);
    return names;
}

const std::vector<SampleImgsVariant>& SampleImgsVariants() {
    return kSampleImgsVariants;
}

bool WriteSampleImgs(const std::string& imgsDir, const std::vector<std::string>& raceIds,
                     const std::string& variant, std::string& error) {
    if (!variant.empty() && std::none_of(kSampleImgsVariants.begin(), kSampleImgsVariants.end(),
                                         [&](const SampleImgsVariant& v) { return variant == v.name; }))
        return SampleFail(error, "no images variant named " + variant);
    std::error_code ec;
    std::filesystem::create_directories(imgsDir, ec);
    if (ec) return SampleFail(error, "cannot make " + imgsDir + ": " + ec.message());
    const auto path = [&](const char* file) { return imgsDir + "/" + file; };
    for (const SampleFFPack& pack : kSampleFFPacks) {
        const bool ok = variant == "NoIndex" && std::string(pack.file) == "Lords.ff"
                            ? SampleWriteWithoutIndex(path(pack.file), pack, error)
                            : SampleWriteFFPack(path(pack.file), pack, raceIds, error);
        if (!ok) return false;
    }
    if (!SampleWriteGround(path("Ground.ff"), variant, error) ||
        !SampleWriteBorders(path("GrBorder.ff"), variant, error) ||
        !SampleWriteBuildingIcons(path("IconBld.ff"), error) ||
        !WriteSamplePalMap(path("PalMap.ff"), SamplePalMapRecords(), error))
        return false;
    if (variant == "FacesMissing") {
        std::filesystem::remove(path("Faces.ff"), ec);
        return true;
    }
    return SampleWriteFaces(path("Faces.ff"), error);
}
