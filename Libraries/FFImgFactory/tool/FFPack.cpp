// Builds and lists image packs.
//   FFPack images <folder> <out.ff> [--page N] [--piece N] [--blend K]
//     packs the folder's 8-bit palette PNGs (one palette for the folder, index 0 transparent) onto
//     pages of at most N (1024) a side, in pieces of at most --piece (64, or N when smaller) a side; each
//     image is named after its file without ".png". The folder's anims.txt lists animations, one a line: the
//     name, then the frame names, separated by blanks.
//   FFPack records <folder> <out.ff>
//     stores each PNG of the folder whole as a record "<NAME>.PNG".
//   FFPack list <pack>
//     prints the images (page, size, pieces) and the animations (frames).
#include "FFImgFactory/CFFContents.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"
#include "KyFile/KyFileUtil.h"
#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns 2, so that callers can write `return Usage()` and scripts can tell a wrong command line
// from a failed run.
int Usage() {
    std::fprintf(stderr, "usage: FFPack images <folder> <out.ff> [--page N] [--piece N] [--blend K]\n"
                         "       FFPack records <folder> <out.ff>\n"
                         "       FFPack list <pack>\n");
    return 2;
}

// Returns 1 for the same `return Fail(...)` use; main passes it on as the exit status.
int Fail(const std::string& text) {
    std::fprintf(stderr, "FFPack: %s\n", text.c_str());
    return 1;
}

// An empty file counts as read and leaves `bytes` empty, so a caller that needs content must check
// for it. bad() tells a read error from the normal end of the file.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The folder's PNG files, sorted by name; false when the folder cannot be listed.
bool ListPngs(const std::string& folder, std::vector<std::string>& names) {
    KyList<b_s> list;
    if (!FindFiles(list, folder.c_str(), "*.png", false, false)) return false;
    for (const b_s& name : list)
        names.emplace_back(name.data(), name.size());
    return true;
}

// Cuts exactly four characters whatever their case, so it suits only names found by the "*.png"
// search: "flag.PNG" gives "flag".
std::string Stem(const std::string& file) {
    return file.substr(0, file.size() - 4);
}

// Accepts a decimal number only when it takes up the whole text: "12x" stops at x and "" has no
// digits, so both fail. A number too large for long is clamped by strtol and then fails the range
// check, given the limits used here. `out` changes only on success.
bool ParseNumber(const char* text, int32_t low, int32_t high, int32_t& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    out = static_cast<int32_t>(value);
    return true;
}

int PackImages(const std::string& folder, const std::string& out, int argc, char** argv) {
    // A piece of 0 means that --piece was not given; the option itself cannot set it, as its
    // lowest value is 1. With --page 16 the piece then becomes min(16, 64) = 16, with --page 100
    // it becomes 64.
    int32_t page = CFFPackWriter::kDefaultPageSide, piece = 0, blend = 255;
    // Options come in pairs of name and value. An unknown name or a last name without a value ends
    // in the usage text; a repeated option overwrites the earlier value.
    for (int i = 0; i < argc; i += 2) {
        const std::string option = argv[i];
        int32_t* target = option == "--page"    ? &page
                          : option == "--piece" ? &piece
                          : option == "--blend" ? &blend
                                                : nullptr;
        if (!target || i + 1 >= argc) return Usage();
        // Blend may be 0 while the sides start at 1. The upper limit is the largest int16_t, which
        // makes the later cast of blend lossless.
        if (!ParseNumber(argv[i + 1], target == &blend ? 0 : 1, 32767, *target))
            return Fail("bad value for " + option);
    }
    // Without --piece, pieces are as large as the default allows on the page.
    if (piece == 0) piece = std::min(page, CFFPackWriter::kDefaultPieceSide);
    CFFPackWriter writer;
    if (!writer.SetLimits(page, piece)) return Fail(writer.GetError());
    std::vector<std::string> files;
    if (!ListPngs(folder, files)) return Fail("cannot list '" + folder + "'");
    if (files.empty()) return Fail("no PNG in '" + folder + "'");

    const std::unique_ptr<IKyPng> png = KyPngCreate();
    // Holds the first file's palette, against which each later file is compared.
    uint8_t folderPalette[768] = {};
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = folder + "/" + files[i];
        std::vector<uint8_t> bytes;
        if (!ReadFile(path, bytes)) return Fail("cannot read '" + path + "'");
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        int32_t width = 0, height = 0, bits = 0, format = 0, count = 0;
        uint8_t palette[768];
        // The order matters: format and bits are filled in by GetInfo, and the palette is read
        // only once the picture is known to be an 8-bit palette one.
        if (!png->GetInfo(bytes.data(), size, &width, &height, &bits, &format) ||
            format != IKyPng::FormatPalette || bits != 8 ||
            !png->ReadPalette(bytes.data(), size, palette, &count))
            return Fail("'" + path + "' is no 8-bit palette PNG");
        if (i == 0) {
            std::memcpy(folderPalette, palette, sizeof palette);
            // The writer takes four bytes per entry, so entry e goes from offset 3 * e to 4 * e
            // and its fourth byte stays 0.
            uint8_t entries[1024] = {};
            for (int e = 0; e < 256; ++e)
                std::memcpy(entries + 4 * e, palette + 3 * e, 3);
            writer.SetImageFormat(entries, 0, static_cast<int16_t>(blend));
        } else if (std::memcmp(palette, folderPalette, sizeof palette) != 0) {
            return Fail("'" + path + "' has another palette than '" + files[0] + "'");
        }
        // Rows are stored without padding, so the pitch passed below equals the width. The cast
        // makes the product a size_t before it can overflow 32 bits.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
        if (!png->Read8(bytes.data(), size, pixels.data(), width, height))
            return Fail("'" + path + "' cannot be decoded");
        if (!writer.AddImage(Stem(files[i]), width, height, pixels.data(), width))
            return Fail(writer.GetError());
    }

    // The file is optional: if it cannot be opened, getline fails at once and the pack gets no
    // animations. It is read after the pictures, so all the images its frames may name are already
    // in the writer.
    std::ifstream anims(folder + "/anims.txt");
    std::string line;
    for (int number = 1; std::getline(anims, line); ++number) {
        std::istringstream words(line);
        std::string name, frame;
        std::vector<std::string> frames;
        // Skips lines of blanks only; `number` still advances, so an error names the line as an
        // editor counts it.
        if (!(words >> name)) continue;
        while (words >> frame)
            frames.push_back(frame);
        if (!writer.AddAnimation(name, frames))
            return Fail("anims.txt line " + std::to_string(number) + ": " + writer.GetError());
    }
    // The output path is first used here, so a failure in any step above leaves an existing pack
    // at that path untouched.
    if (!writer.Write(out.c_str())) return Fail(writer.GetError());
    const FFPackModel& model = writer.GetModel();
    std::printf("FFPack: %zu images on %zu pages and %zu animations in '%s'\n", files.size(),
                model.pages.size(), model.animations.size(), out.c_str());
    return 0;
}

int PackRecords(const std::string& folder, const std::string& out) {
    std::vector<std::string> files;
    if (!ListPngs(folder, files)) return Fail("cannot list '" + folder + "'");
    if (files.empty()) return Fail("no PNG in '" + folder + "'");
    CFFPackWriter writer;
    for (const std::string& file : files) {
        std::vector<uint8_t> bytes;
        // ReadFile succeeds on an empty file, hence the second check. The bytes are never decoded,
        // so this command takes PNGs that the images command refuses.
        if (!ReadFile(folder + "/" + file, bytes) || bytes.empty()) return Fail("cannot read '" + file + "'");
        // Only the extension is brought to capitals: "F1.png" becomes "F1.PNG", while "flag.PNG"
        // keeps its small letters.
        if (!writer.AddRecord(Stem(file) + ".PNG", std::move(bytes))) return Fail(writer.GetError());
    }
    if (!writer.Write(out.c_str())) return Fail(writer.GetError());
    std::printf("FFPack: %zu records in '%s'\n", files.size(), out.c_str());
    return 0;
}

int List(const std::string& path) {
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
    if (!db) return Fail("'" + path + "' is no pack");
    // Works on the raw pointer, so `db` must be declared first: locals are destroyed in reverse
    // order and the database outlives the contents.
    CFFContents contents(db.get());
    if (!contents.Init(true)) return Fail("'" + path + "' has no index");
    for (int32_t i = 0; i < static_cast<int32_t>(contents.GetImageNames().size()); ++i) {
        const std::string& name = contents.GetImageNames()[i];
        const FFPageDescRef desc = contents.GetPageDesc(i, false);
        const FFPagePart* part = desc ? desc->FindPart(name) : nullptr;
        // Covers both a page description that cannot be had and one without a part of this name.
        // The listing goes on with the next image, and the exit status stays 0.
        if (!part) {
            std::printf("image %s page %u unreadable\n", name.c_str(), contents.GetPageId(i));
            continue;
        }
        std::printf("image %s page %u size %dx%d pieces %zu\n", name.c_str(), contents.GetPageId(i),
                    part->width, part->height, part->pieces.size());
    }
    for (int32_t i = 0; i < static_cast<int32_t>(contents.GetAnimationNames().size()); ++i) {
        std::vector<std::string> frames;
        // Frames gathered before a failure are still printed, after the word "unreadable" in place
        // of the colon.
        const bool read = contents.ReadAnimation(i, frames);
        std::string text;
        for (const std::string& frame : frames)
            text += " " + frame;
        std::printf("animation %s frames %zu%s%s\n", contents.GetAnimationNames()[i].c_str(), frames.size(),
                    read ? ":" : " unreadable", text.c_str());
    }
    return 0;
}

} // namespace

// The first check makes argv[1] and argv[2] valid. list and records need an exact count of
// arguments; images hands everything after the output path to PackImages as options.
int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "records" && argc == 4) return PackRecords(argv[2], argv[3]);
    if (command == "images" && argc >= 4) return PackImages(argv[2], argv[3], argc - 4, argv + 4);
    return Usage();
}
