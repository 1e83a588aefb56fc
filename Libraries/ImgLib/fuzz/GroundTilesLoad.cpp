// Builds a named-record pack from the input and loads it as ground tiles (with and without the
// water filter, then re-filtered) and as border tiles, then looks the listed names up and reads the
// last pixel of what they hand out. The input is a run of records: one byte of name length, the
// name, two bytes of data length (little-endian) and the data. Whatever the records hold, the
// loaders must answer without reading or writing out of bounds.
#include "Display2/CColorConversion.h"
#include "ImgLib/CGroundTiles.h"
#include "ImgLib/GroundBorderTiles.h"
#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"
#include "TestSupport/KyFuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using GroundFuzzRecords = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Malformed input still gives records: an incomplete header ends the run, and a data length beyond
// the input is cut to what is left. With the bytes 2, 'N', 'E', 5, 0, 9 the record "NE" declares
// five data bytes and gets one. At most 64 records are taken, which bounds the work per input.
GroundFuzzRecords ParseRecords(const uint8_t* data, size_t size) {
    GroundFuzzRecords records;
    size_t at = 0;
    while (at < size && records.size() < 64) {
        const size_t nameLength = data[at++];
        // Both length bytes must be present as well as the name, since they are read without a
        // further check. Equality passes and gives a record with empty data.
        if (at + nameLength + 2 > size) break;
        std::string name(reinterpret_cast<const char*>(data + at), nameLength);
        at += nameLength;
        size_t length = data[at] | (size_t(data[at + 1]) << 8);
        at += 2;
        // The header check keeps at no greater than size, so the subtraction cannot wrap.
        if (length > size - at) length = size - at;
        records.emplace_back(std::move(name), std::vector<uint8_t>(data + at, data + at + length));
        at += length;
    }
    return records;
}

// Inverse of ParseRecords for names up to 255 bytes and data up to 65535; of larger sizes only the
// low bits would be written.
std::vector<uint8_t> EncodeRecords(const GroundFuzzRecords& records) {
    std::vector<uint8_t> out;
    for (const auto& [name, bytes] : records) {
        out.push_back(static_cast<uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(static_cast<uint8_t>(bytes.size()));
        out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Pixel bytes come in runs of 16 with the values 0 to 4, repeating after 80 bytes; they are
// palette indices for the 8-bit form and colour channels for RGB. A failed encoding returns an
// empty vector.
std::vector<uint8_t> TilePng(int32_t w, int32_t h, bool rgb) {
    const int32_t channels = rgb ? 3 : 1;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i / 16) % 5);
    std::vector<uint8_t> palette(768);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>(i * 3);
    // The 4096 extra bytes leave room for what the PNG format adds to the pixels; size goes in as
    // the capacity and comes back as the length used.
    std::vector<uint8_t> buffer(pixels.size() + 4096);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    auto png = KyPngCreate();
    const bool ok = rgb ? png->WriteRGB(buffer.data(), &size, pixels.data(), w, h, w * 3)
                        : png->Write8(buffer.data(), &size, pixels.data(), w, h, w, palette.data());
    buffer.resize(ok ? size : 0);
    return buffer;
}

// The folder must exist already: a file that cannot be opened is skipped silently.
void WriteSeeds(const std::string& folder) {
    const GroundFuzzRecords seeds[] = {
        {{"NE_00.PNG", TilePng(128, 128, false)}, {"WA_00.png", TilePng(128, 128, false)}},
        {{"WA_05_01.PNG", TilePng(64, 32, false)}, {"NE_17_02.PNG", TilePng(64, 32, true)}},
        {{"HU_00.PNG", TilePng(192, 128, true)}, {"NOTE.TXT", {1, 2, 3}}, {"NE_1.PNG", TilePng(8, 8, false)}},
    };
    int n = 0;
    for (const auto& seed : seeds) {
        const std::vector<uint8_t> bytes = EncodeRecords(seed);
        const std::string path = folder + "/ground" + std::to_string(n++);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
}

void CheckListed(const CGroundTiles& tiles) {
    KyList<b_s> names;
    tiles.ListNames(names);
    // The trap turns a wrong count into a crash, which the fuzzer reports with the input that
    // caused it.
    if (names.size() != tiles.GetCount()) __builtin_trap();
    for (const b_s& name : names) {
        // Names of the form "cc_nn" are looked up again through their parts.
        int number = 0;
        char code[3] = {name[0], name[1], 0};
        if (std::sscanf(name.c_str() + 2, "_%2d", &number) == 1) {
            CGroundTiles::Tile tile;
            if (tiles.GetTile(code, number, tile)) {
                // The volatile target keeps the compiler from dropping the read. A 64 x 32 tile is
                // read at index 2047.
                volatile uint16_t last = tile.pixels[tile.size.x * tile.size.y - 1];
                (void)last;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const uint32_t noAlpha = 0;
    // The masks select 16-bit pixels with 5 red, 6 green and 5 blue bits, set once before any tile
    // is loaded.
    CColorConversion::SelectFormat(0xF800, 0x07E0, 0x001F, &noAlpha);
    if (const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS")) WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kytest::FuzzScratchFile file("groundtilesload", ".ff");
    const GroundFuzzRecords records = ParseRecords(data, size);
    if (!CNamedRecordDb::Create(file.Path().c_str())) return 0;
    {
        // The inner scope destroys the writing handle before the same path is opened again for the
        // loaders.
        std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(file.Path().c_str()));
        if (!db) return 0;
        for (const auto& [name, bytes] : records)
            db->AddRecord(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    std::unique_ptr<CNamedRecordDb> pack(CNamedRecordDb::Open(file.Path().c_str()));
    if (!pack) return 0;

    std::unique_ptr<CGroundTiles> tiles;
    if (CreateGroundTiles(CGroundTilesFilter(true), *pack, nullptr, tiles)) {
        CheckListed(*tiles);
        // Refiltering works on the same object, so a count and a name list that no longer agree
        // afterwards reach the trap in CheckListed.
        tiles->Refilter(CGroundTilesFilter(false), *pack, nullptr);
        CheckListed(*tiles);
    }
    // Borders are tried even when the ground tiles did not load, so a pack holding only border
    // records is still exercised.
    std::unique_ptr<GroundBorderTiles> borders;
    if (GroundBorderTiles::Load(*pack, nullptr, borders)) {
        KyList<b_s> names;
        borders->ListNames(names);
        for (const b_s& name : names) {
            char code[3] = {name[0], name[1], 0};
            int borderCode = 0, number = 0;
            GroundBorderTiles::Border border;
            // Both numbers must parse before the lookup runs: "WA_05_01" gives 5 and 1, while
            // "WA_05" is passed over.
            if (std::sscanf(name.c_str() + 2, "_%2d_%2d", &borderCode, &number) == 2 &&
                borders->GetBorder(code, borderCode, number, border)) {
                // A border of 64 x 32 pixels, the size used in the seeds, takes 2048 bytes at one
                // byte a pixel and 4096 at two; the index is the last byte of either.
                volatile uint8_t last = border.pixels[border.is8Bit ? 2047 : 4095];
                (void)last;
            }
        }
    }
    return 0;
}
