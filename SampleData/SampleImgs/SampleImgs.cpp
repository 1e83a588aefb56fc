#include "SampleData/SampleImgs/SampleImgs.h"

#include "Display2/CLockedSurface.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"
#include "SampleData/SampleLetters/CSampleLetters.h"

#include <algorithm>
#include <array>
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
    }
    for (const std::string& name : extra)
        ok = ok && SampleAddPicture(writer, name, SampleFitWidth(name, 32), kSampleStillHeight);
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

bool SampleWriteGround(const std::string& path, const std::string& variant, std::string& error) {
    std::vector<SampleRecord> records = {
        {"BL_00.PNG", DrawSamplePicture("BL_00", 192, 192)},
        {"NE_00.png", DrawSamplePicture("NE_00", 192, 192)},
        {"NE_01.PNG", DrawSamplePicture("NE_01", 192, 192)},
        {"HU_00.PNG", DrawSamplePicture("HU_00", variant == "GroundTile100" ? 100 : 192,
                                        variant == "GroundTile100" ? 100 : 192)},
        {"WA_00.PNG", DrawSamplePicture("WA_00", 128, 128)},
    };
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

bool SampleWriteBorders(const std::string& path, const std::string& variant, std::string& error) {
    std::vector<SampleRecord> records;
    for (int code : {1, 2, 15, 17, 20}) {
        char eight[16], sixteen[16];
        std::snprintf(eight, sizeof eight, "NE_%02d_00", code);
        std::snprintf(sixteen, sizeof sixteen, "HU_%02d_00", code);
        const int32_t height = variant == "Border64x33" && code == 20 ? 33 : 32;
        records.push_back({std::string(eight) + ".PNG", SampleBorder(eight, height), false});
        records.push_back({std::string(sixteen) + ".PNG", SampleBorder(sixteen, 32), true});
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
        const uint8_t fixed[][3] = {{255, 0, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 128}};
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
        !SampleWriteBuildingIcons(path("IconBld.ff"), error))
        return false;
    if (variant == "FacesMissing") {
        std::filesystem::remove(path("Faces.ff"), ec);
        return true;
    }
    return SampleWriteFaces(path("Faces.ff"), error);
}
