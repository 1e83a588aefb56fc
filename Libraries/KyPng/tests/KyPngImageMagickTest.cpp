// Images written by an independent encoder (ImageMagick's convert): what the wrapper reads from
// them, and what it refuses.
#include "KyPng/impl/KyPng.h"
#include "KyPngTestHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

using namespace kypngtest;

namespace {

// The width and height differ, so swapping them shows up, and neither is a multiple of 8, so the
// interlaced cases also cover passes whose blocks are cut off at the right and bottom edges.
constexpr int32_t kWidth = 37, kHeight = 23;

// The colour source: 40 distinct colours (more than 16, so a palette keeps 8-bit indexes).
Bytes ColourPixels() {
    Bytes rgb;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // 7 shares no factor with 40, so the 37 columns of a row get 37 different values of i,
            // and the shift of 3 per row brings in the rest. Pixel (1,0) has i = 7 and the colour
            // (3, 130, 191).
            int i = (x * 7 + y * 3) % 40;
            rgb.insert(rgb.end(),
                       {static_cast<uint8_t>(i * 37 % 256), static_cast<uint8_t>((i * 91 + 5) % 256),
                        static_cast<uint8_t>((i * 13 + 100) % 256)});
        }
    return rgb;
}

// The grey source: a diagonal ramp over all 256 levels.
Bytes GreyPixels() {
    Bytes grey;
    // The sum passes 255 and wraps: the last pixel, (36,22), gives 252 + 242 = 494 and is stored
    // as 238.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            grey.push_back(static_cast<uint8_t>((x * 7 + y * 11) % 256));
    return grey;
}

// Puts a binary Netpbm header before the raw samples, for instance "P5\n37 23\n255\n". The magic
// must match the sample layout: P5 takes one byte per pixel, P6 three.
Bytes Netpbm(const char* magic, const Bytes& pixels) {
    std::string head =
        std::string(magic) + "\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    Bytes out(head.begin(), head.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Names the reads that must accept the image: Palette means Read8 and ReadPalette, Grey means
// Read8 alone, RGB means ReadRGB alone. Refused means none of the three, though GetInfo must still
// succeed.
enum class Expect { Palette, Grey, RGB, Refused };

// The expected bits count the colour samples of a pixel and leave alpha out, so 8-bit RGBA is 24
// and grey with alpha is 8.
struct Case {
    const char* name;
    bool grey;           // source
    // Goes into the shell command unquoted, so that several options split into separate arguments.
    // The test also searches it for "-interlace" to know which interlace method to expect.
    const char* options; // between the source and the output
    const char* output;  // format prefix of the output name
    int32_t format, bits;
    Expect read;
};

const Case kCases[] = {
    {"palette", false, "", "PNG8:", IKyPng::FormatPalette, 8, Expect::Palette},
    {"palette interlaced", false, "-interlace PNG", "PNG8:", IKyPng::FormatPalette, 8, Expect::Palette},
    {"RGB", false, "-depth 8", "PNG24:", IKyPng::FormatRGB, 24, Expect::RGB},
    {"RGB interlaced", false, "-depth 8 -interlace PNG", "PNG24:", IKyPng::FormatRGB, 24, Expect::RGB},
    {"RGBA", false, "-depth 8", "PNG32:", IKyPng::FormatRGBA, 24, Expect::Refused},
    {"RGB 16-bit", false, "", "PNG48:", IKyPng::FormatRGB, 48, Expect::Refused},
    {"grey", true, "-type Grayscale -depth 8", "", IKyPng::FormatGrey, 8, Expect::Grey},
    {"grey interlaced", true, "-type Grayscale -depth 8 -interlace PNG", "", IKyPng::FormatGrey, 8,
     Expect::Grey},
    {"grey 16-bit", true, "-type Grayscale -depth 16 -define png:bit-depth=16", "", IKyPng::FormatGrey, 16,
     Expect::Refused},
    {"grey with alpha", true, "-alpha set -depth 8 -define png:color-type=4", "", IKyPng::FormatGreyAlpha, 8,
     Expect::Refused},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class KyPngImageMagick : public testing::TestWithParam<Case> {
protected:
    // A skip raised here keeps the test body from running. Googletest builds a new fixture for
    // each case, so both source images are written again into that case's own directory.
    void SetUp() override {
        if (!kytest::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
        kytest::WriteBytes(m_dir / "colour.ppm", Netpbm("P6", ColourPixels()));
        kytest::WriteBytes(m_dir / "grey.pgm", Netpbm("P5", GreyPixels()));
    }

    Bytes Convert(const Case& c) {
        // The format prefix must sit inside the quotes with the output path, as in
        // 'PNG24:<dir>/out.png', because convert reads both as one argument.
        std::string out = m_dir / "out.png";
        std::string command = "convert '" + (m_dir / (c.grey ? "grey.pgm" : "colour.ppm")) + "' " +
                              c.options + " '" + c.output + out + "'";
        std::string log;
        // A fatal assertion can't be used in a function that returns a value. After a failed
        // command without output the result is empty, and the size check in the test stops there.
        EXPECT_EQ(kytest::RunCommand(command, &log), 0) << command << "\n" << log;
        return kytest::PathExists(out) ? kytest::ReadBytes(out) : Bytes();
    }

    kytest::TempDir m_dir;
};

TEST_P(KyPngImageMagick, ReadsWhatThePngHoldsOrRefusesIt) {
    const Case& c = GetParam();
    Bytes file = Convert(c);
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk (4 length, 4 type, 13 data, 4
    // CRC). The check must come before byte 28 is read, which is the last IHDR data byte.
    ASSERT_GT(file.size(), 33u);
    ASSERT_EQ(file[28], std::strstr(c.options, "-interlace") ? 1 : 0) << "IHDR interlace method";
    const uint32_t size = static_cast<uint32_t>(file.size());
    CKyPngImpl png;

    int32_t width, height, bits, format;
    ASSERT_TRUE(png.GetInfo(file.data(), size, &width, &height, &bits, &format));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(bits, c.bits);

    // Pitches wider than a row, and exactly the image's rows.
    const int32_t pitch8 = kWidth + 3, pitchRgb = kWidth * 3 + 5;
    Bytes eight(static_cast<size_t>(pitch8) * kHeight, 0xCD),
        rgb(static_cast<size_t>(pitchRgb) * kHeight, 0xCD);
    bool read8 = png.Read8(file.data(), size, eight.data(), pitch8, kHeight);
    bool readRgb = png.ReadRGB(file.data(), size, rgb.data(), pitchRgb, kHeight);
    EXPECT_EQ(read8, c.read == Expect::Palette || c.read == Expect::Grey);
    EXPECT_EQ(readRgb, c.read == Expect::RGB);

    Bytes palette(768);
    int32_t count = 0;
    bool hasPalette = png.ReadPalette(file.data(), size, palette.data(), &count);
    EXPECT_EQ(hasPalette, c.read == Expect::Palette);

    const Bytes colour = ColourPixels(), grey = GreyPixels();
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const uint8_t* want = &colour[(y * kWidth + x) * 3];
            if (c.read == Expect::Palette) {
                // The encoder may order its palette as it likes, so the index itself is not
                // compared, only the colour it leads to.
                uint8_t index = eight[y * pitch8 + x];
                ASSERT_LT(index, count);
                ASSERT_EQ(Bytes(palette.begin() + index * 3, palette.begin() + index * 3 + 3),
                          Bytes(want, want + 3));
            } else if (c.read == Expect::Grey) {
                ASSERT_EQ(eight[y * pitch8 + x], grey[y * kWidth + x]);
            } else if (c.read == Expect::RGB) {
                ASSERT_EQ(Bytes(rgb.begin() + y * pitchRgb + x * 3, rgb.begin() + y * pitchRgb + x * 3 + 3),
                          Bytes(want, want + 3));
            }
        }
    }

    // The same image is refused when the caller's rows are one byte too narrow or one row too few.
    if (read8) {
        EXPECT_FALSE(png.Read8(file.data(), size, eight.data(), kWidth - 1, kHeight));
        EXPECT_FALSE(png.Read8(file.data(), size, eight.data(), pitch8, kHeight - 1));
    }
    if (readRgb) {
        EXPECT_FALSE(png.ReadRGB(file.data(), size, rgb.data(), kWidth * 3 - 1, kHeight));
        EXPECT_FALSE(png.ReadRGB(file.data(), size, rgb.data(), pitchRgb, kHeight - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KyPngImageMagick, testing::ValuesIn(kCases), [](const auto& info) {
    // Googletest allows only letters, digits and underscores in these names, so "RGB 16-bit"
    // becomes "RGB_16_bit".
    std::string name = info.param.name;
    for (char& ch : name)
        if (ch == ' ' || ch == '-') ch = '_';
    return name;
});

} // namespace
