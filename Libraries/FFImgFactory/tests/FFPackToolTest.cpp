// The FFPack tool run on small folders of PNGs.
#include "FFImgFactory/CFFPackWriter.h"
#include "FFImgFactory/tests/FFPackTestHelpers.h"
#include "KyPng/IKyPng.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using fftest::Bytes;

// An 8-bit palette PNG with the palette of fftest::Palette() (or one entry changed).
Bytes ToolPng(int32_t width, int32_t height, const Bytes& pixels, bool otherPalette = false) {
    const std::vector<uint8_t> palette = fftest::Palette();
    uint8_t rgb[768];
    // Palette() gives four bytes per entry and the PNG takes three, so entry i moves from offset 4
    // * i to 3 * i and its fourth byte is dropped.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[3 * i + c] = palette[4 * i + c];
    // Byte 30 is the first channel of entry 10, which goes from 10 to 11. One bit is enough, since
    // the tool compares all 768 bytes.
    if (otherPalette) rgb[30] ^= 1;
    // Goes in as the buffer's capacity and comes back as the PNG's length, to which the buffer is
    // then cut. The 4096 leaves room for headers and palette even when the picture is tiny.
    uint32_t size = static_cast<uint32_t>(pixels.size() * 2 + 4096);
    Bytes png(size);
    EXPECT_TRUE(KyPngCreate()->Write8(png.data(), &size, pixels.data(), width, height, width, rgb));
    png.resize(size);
    return png;
}

// Returns the tool's exit status; the tests also look in `out` for messages that the tool prints
// to stderr.
int RunTool(const std::string& args, std::string* out) {
    return kytest::RunCommand(std::string(KY_FFPACK_PROGRAM) + " " + args, out);
}

// The seed is kept so that a test can make the same pixels again and compare them with what the
// pack holds.
struct ToolPicture {
    const char* file;
    int32_t width, height;
    uint32_t seed;
};
const ToolPicture kToolPictures[] = {{"SHIP.png", 40, 24, 1},
                                     {"flag.PNG", 20, 20, 2},
                                     {"F1.png", 16, 8, 4},
                                     {"F2.png", 16, 8, 5},
                                     {"F3.png", 16, 8, 7}};

void WriteToolFolder(const std::string& folder) {
    for (const ToolPicture& p : kToolPictures)
        kytest::WriteBytes(folder + "/" + p.file,
                           ToolPng(p.width, p.height, fftest::Picture(p.width, p.height, p.seed, 4)));
    // The empty line, the leading blanks, the tab and the trailing blanks must all be skipped by
    // the parser; readme.txt must not be taken for a picture.
    kytest::WriteText(folder + "/anims.txt", "RUN F1 F2 F3\n\n  WAVE\tflag  \n");
    kytest::WriteText(folder + "/readme.txt", "not a picture");
}

TEST(FFPackToolTest, PacksListsAndStoresAFolder) {
    kytest::TempDir dir;
    WriteToolFolder(dir.Path());
    std::string out;
    ASSERT_EQ(
        RunTool("images " + dir.Path() + " " + (dir / "a.ff") + " --page 32 --piece 8 --blend 300", &out), 0)
        << out;

    FFPackModel model;
    std::string error;
    ASSERT_TRUE(CFFPackWriter::Read((dir / "a.ff").c_str(), model, &error)) << error;
    // Together the pictures have 960 + 400 + 3 * 128 = 1744 pixels and a 32 by 32 page has 1024,
    // so one page cannot hold them.
    ASSERT_GT(model.pages.size(), 1u);
    for (const ToolPicture& p : kToolPictures) {
        const std::string name = std::string(p.file).substr(0, std::string(p.file).size() - 4);
        bool found = false;
        for (const FFPackPage& page : model.pages) {
            EXPECT_LE(page.desc.width, 32);
            // 300 does not fit a byte, so this also shows that the blend value is kept at its full
            // width.
            EXPECT_EQ(page.desc.blend, 300);
            EXPECT_EQ(page.desc.transparent, 0);
            // The third channel of entry 9 is 63; finding it at offset 38 shows that entries were
            // widened from three bytes to four with the channel order kept.
            EXPECT_EQ(page.desc.palette[4 * 9 + 2], static_cast<uint8_t>(9 * 7));
            // The packer chooses the page, so each page is asked for the image and `found` only
            // requires that one has it.
            if (const FFPagePart* part = page.desc.FindPart(name)) {
                found = true;
                for (const FFPieceRect& r : part->pieces)
                    EXPECT_TRUE(r.width <= 8 && r.height <= 8);
                EXPECT_EQ(fftest::Reassemble(page, *part), fftest::Picture(p.width, p.height, p.seed, 4))
                    << name;
            }
        }
        EXPECT_TRUE(found) << name;
    }
    EXPECT_EQ(model.animations,
              (std::vector<FFPackAnimation>{{"RUN", {"F1", "F2", "F3"}}, {"WAVE", {"flag"}}}));

    ASSERT_EQ(RunTool("list " + (dir / "a.ff"), &out), 0) << out;
    // SHIP in pieces of 8 makes 5 columns by 3 rows, hence 15.
    EXPECT_NE(out.find("size 40x24 pieces 15"), std::string::npos) << out;
    EXPECT_NE(out.find("image F2 page "), std::string::npos) << out;
    EXPECT_NE(out.find("animation RUN frames 3: F1 F2 F3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("animation WAVE frames 1: flag\n"), std::string::npos) << out;

    ASSERT_EQ(RunTool("records " + dir.Path() + " " + (dir / "r.ff"), &out), 0) << out;
    ASSERT_TRUE(CFFPackWriter::Read((dir / "r.ff").c_str(), model, &error)) << error;
    ASSERT_EQ(model.records.size(), 5u);
    EXPECT_EQ(model.records[0].name, "F1.PNG");
    // SHIP comes after flag here, so the expected order ignores case; by plain byte values flag
    // would be last.
    EXPECT_EQ(model.records[4].name, "SHIP.PNG");
    EXPECT_EQ(model.records[4].data, kytest::ReadBytes(dir / "SHIP.png"));
}

TEST(FFPackToolTest, RefusesBrokenFoldersAndArguments) {
    // One way to make the images command fail: spoil changes a freshly written folder, then the
    // exit status and a part of the message are checked. Lambdas without captures convert to the
    // plain function pointer.
    struct Case {
        const char* what;
        void (*spoil)(const std::string& folder);
        const char* args; // after the folder and the output
        int status;
        const char* says;
    };
    // Status 2 goes with the usage text, for arguments the tool does not understand; status 1 goes
    // with a message about a value or a file.
    const Case cases[] = {
        {"an RGB picture",
         [](const std::string& f) {
             Bytes rgb(8 * 8 * 3, 0), png(4096);
             uint32_t size = 4096;
             ASSERT_TRUE(KyPngCreate()->WriteRGB(png.data(), &size, rgb.data(), 8, 8, 24));
             png.resize(size);
             kytest::WriteBytes(f + "/RGB.png", png);
         },
         "", 1, "is no 8-bit palette PNG"},
        {"another palette",
         [](const std::string& f) { kytest::WriteBytes(f + "/ZZ.png", ToolPng(4, 4, Bytes(16, 1), true)); },
         "", 1, "has another palette"},
        {"a frame the folder lacks",
         [](const std::string& f) { kytest::WriteText(f + "/anims.txt", "RUN F1 F9\n"); }, "", 1, "F9"},
        {"a picture larger than a page", [](const std::string&) {}, "--page 16", 1, "does not fit"},
        {"a piece larger than the page", [](const std::string&) {}, "--page 16 --piece 17", 1, "do not fit"},
        {"an unknown option", [](const std::string&) {}, "--pages 16", 2, "usage"},
        {"a bad number", [](const std::string&) {}, "--piece x", 1, "bad value for --piece"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps one case's spoiled files out of the next.
        kytest::TempDir dir;
        WriteToolFolder(dir.Path());
        c.spoil(dir.Path());
        std::string out;
        EXPECT_EQ(RunTool("images " + dir.Path() + " " + (dir / "a.ff") + " " + c.args, &out), c.status);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    kytest::TempDir empty;
    std::string out;
    EXPECT_EQ(RunTool("records " + empty.Path() + " " + (empty / "r.ff"), &out), 1);
    EXPECT_NE(out.find("no PNG"), std::string::npos) << out;
    // none.ff is never created, because the records run above stops before writing anything.
    EXPECT_EQ(RunTool("list " + (empty / "none.ff"), &out), 1);
    EXPECT_NE(out.find("is no pack"), std::string::npos) << out;
}

} // namespace
