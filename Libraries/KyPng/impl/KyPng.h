#pragma once
// The PNG wrapper over libpng, and the memory file that feeds libpng's reader or takes its writer's
// output. Callers may hold a CKyPngImpl on the stack for one use or create one through KyPngCreate.
#include "KyPng/IKyPng.h"

#include <cstddef>
#include <cstdint>

// The error of one libpng operation: libpng's or the memory file's message, at most 255
// characters. It is raised through libpng's error callback and never leaves the operation.
struct exceptionPng {
    char message[256];
    void Set(const char* text);
};

// A fixed block of memory read or written from the front. Read and Write answer null on success and
// the error message otherwise; the libpng callbacks raise that message through libpng.
struct CKyPngMemFile {
    bool readOnly;
    uint8_t* data;
    uint32_t capacity;
    uint32_t position;

    static CKyPngMemFile ForReading(const void* data, uint32_t size);
    static CKyPngMemFile ForWriting(void* buffer, uint32_t capacity);
    const char* Read(void* out, size_t count);
    const char* Write(const void* in, size_t count);
    void Flush() {}
};

class CKyPngImpl final : public IKyPng {
public:
    bool GetInfo(const void* data, uint32_t size, int32_t* width, int32_t* height, int32_t* bits,
                 int32_t* format) override;
    bool ReadPalette(const void* data, uint32_t size, uint8_t* palette, int32_t* count) override;
    bool Read8(const void* data, uint32_t size, void* pixels, int32_t pitch, int32_t rows) override;
    bool ReadRGB(const void* data, uint32_t size, void* pixels, int32_t pitch, int32_t rows) override;
    bool Write8(void* buffer, uint32_t* size, const void* pixels, int32_t width, int32_t height,
                int32_t pitch, const uint8_t* palette) override;
    bool WriteRGB(void* buffer, uint32_t* size, const void* pixels, int32_t width, int32_t height,
                  int32_t pitch) override;
    ~CKyPngImpl() override = default;

private:
    bool ReadPixels(const void* data, uint32_t size, void* pixels, int32_t pitch, int32_t rows,
                    int colorType);
    bool WritePixels(void* buffer, uint32_t* size, const void* pixels, int32_t width, int32_t height,
                     int32_t pitch, int colorType, const uint8_t* palette);
};
