#pragma once
// A device-independent bitmap: the 1068-byte header block (a 40-byte bitmap header and room for 256
// palette entries) and pixel memory with a row stride, bottom-up or top-down, which it can turn
// upside down and write as a BMP file. The screenshot fills a 24-bit one with the screen's pixels.
#include <cstdint>
#include <memory>
#include <string>

class CDib {
public:
    static constexpr int32_t kHeaderBlockSize = 1068;

    CDib();
    virtual ~CDib();
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // A 24-bit section of the size (rows bottom-up or top-down); false, keeping what is held, for a
    // side of 0 or less or when the memory cannot be had.
    bool Create24(int32_t width, int32_t height, bool bottomUp);
    // Takes a header block (copied whole), pixels and, optionally, the memory to free on release.
    void Attach(const uint8_t* header, uint8_t* pixels, std::unique_ptr<uint8_t[]> owned, bool bottomUp);
    // Empties the header and forgets the pixels, freeing the memory it owns.
    void Release();

    // Width and the height's absolute value.
    void GetSize(int32_t* width, int32_t* height) const;
    int32_t GetBitsPerPixel() const;
    // (bits / 8 x width + 3) rounded down to a multiple of 4.
    int32_t GetStride() const;
    bool IsBottomUp() const { return m_bottomUp; }
    uint8_t* GetPixels() const { return m_pixels; }
    const uint8_t* GetHeader() const { return m_header.get(); }
    // Exchanges rows i and height - 1 - i.
    void FlipVertical();
    // The BMP file: file header, the stored header (with the palette below 16 bits), the pixels as
    // they lie. False for an empty path, a failed open or a short write.
    bool WriteBmp(const std::string& path) const;

private:
    int32_t HeaderField(int offset) const;
    uint16_t HeaderWord(int offset) const;

    std::unique_ptr<uint8_t[]> m_header;
    uint8_t* m_pixels = nullptr;
    std::unique_ptr<uint8_t[]> m_owned;
    bool m_bottomUp = true;
};

// The 24-bit bitmap; it starts with a 16 x 16 bottom-up section.
class CDib24 : public CDib {
public:
    CDib24();
};
