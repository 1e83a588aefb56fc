/*
 * Reads and writes PNG images with libpng over a caller's memory block. Each public operation
 * checks its arguments, puts a PngJob on the stack, opens it as a reader or writer and hands it to
 * a Steps function, which makes the libpng calls in order. libpng then moves bytes through OnRead
 * and OnWrite, which find the job through libpng's error pointer and use its CKyPngMemFile. The
 * job carries the position, error text and row table of one operation, so no operation here relies
 * on an earlier one.
 */
#include "KyPng/impl/KyPng.h"

#include <png.h>

#include <cstring>

// libpng reports errors by calling the error callback, which must not return. The callback records
// the message and long-jumps back to the setjmp of the function that drove libpng (the *Steps
// functions below). Those functions, the callbacks and libpng's own frames hold no object with a
// destructor, so the jump skips nothing; the job that owns the libpng structures lives one frame
// further out and releases them on every path.

void exceptionPng::Set(const char* text) {
    if (!text) text = "";
    // Stops one byte short of the array so that the terminator fits; longer text is cut.
    size_t n = strnlen(text, sizeof message - 1);
    std::memcpy(message, text, n);
    message[n] = '\0';
}

CKyPngMemFile CKyPngMemFile::ForReading(const void* data, uint32_t size) {
    // The const is cast away because one data pointer serves both directions; readOnly makes Write
    // refuse before it touches the bytes.
    return CKyPngMemFile{true, static_cast<uint8_t*>(const_cast<void*>(data)), size, 0};
}

CKyPngMemFile CKyPngMemFile::ForWriting(void* buffer, uint32_t capacity) {
    return CKyPngMemFile{false, static_cast<uint8_t*>(buffer), capacity, 0};
}

const char* CKyPngMemFile::Read(void* out, size_t count) {
    if (!readOnly) return "Reading from WRITE-ONLY file";
    // Position starts at 0 and advances only after this check, so the subtraction cannot wrap,
    // while adding a huge count to position could. With capacity 100 and position 90, a count of
    // 10 passes and 11 is refused with nothing copied.
    if (count > capacity - position) return "Reading past end-of-file";
    if (count == 0) return nullptr;
    std::memcpy(out, data + position, count);
    position += static_cast<uint32_t>(count);
    return nullptr;
}

const char* CKyPngMemFile::Write(const void* in, size_t count) {
    if (readOnly) return "Writing to READ-ONLY file";
    // The same bound as in Read: output that fills the buffer exactly is accepted, one byte more
    // is refused.
    if (count > capacity - position) return "Writing past end-of-file";
    if (count == 0) return nullptr;
    std::memcpy(data + position, in, count);
    position += static_cast<uint32_t>(count);
    return nullptr;
}

namespace {

// One libpng reader or writer over a memory file, with the row table it reads or writes through.
struct PngJob {
    bool writing = false;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytepp rows = nullptr;
    CKyPngMemFile file{};
    exceptionPng error{};

    PngJob() = default;
    // libpng holds this object's address and the destructor frees the structures, so a copy would
    // free them twice.
    PngJob(const PngJob&) = delete;
    PngJob& operator=(const PngJob&) = delete;
    ~PngJob() {
        if (!png) return;
        // The table came from png_malloc on this png, so it is freed before the structure is
        // destroyed. The rows it points to belong to the caller.
        if (rows) png_free(png, rows);
        if (writing)
            png_destroy_write_struct(&png, &info);
        else
            png_destroy_read_struct(&png, &info, nullptr);
    }
};

PngJob* JobOf(png_structp png) {
    return static_cast<PngJob*>(png_get_error_ptr(png));
}

void PNGCBAPI OnError(png_structp png, png_const_charp message) {
    // The text is copied before the jump, since it may lie in a stack frame that the jump
    // abandons.
    if (PngJob* job = JobOf(png)) job->error.Set(message);
    png_longjmp(png, 1);
}

// Warnings are neither logged nor shown.
void PNGCBAPI OnWarning(png_structp, png_const_charp) {}

void PNGCBAPI OnRead(png_structp png, png_bytep out, size_t count) {
    // The file reports failure as text; png_error turns it into the jump, so control does not come
    // back here.
    if (const char* message = JobOf(png)->file.Read(out, count)) png_error(png, message);
}

void PNGCBAPI OnWrite(png_structp png, png_bytep in, size_t count) {
    if (const char* message = JobOf(png)->file.Write(in, count)) png_error(png, message);
}

// Passed even though memory needs no flushing: given a null flush function, libpng falls back to
// its stdio one, which would take the job for a FILE.
void PNGCBAPI OnFlush(png_structp png) {
    JobOf(png)->file.Flush();
}

// On false the job may be half built; its destructor releases whatever exists. The job must stay
// at this address, because libpng keeps the pointer.
bool OpenReader(PngJob& job, const void* data, uint32_t size) {
    if (!data) return false;
    job.file = CKyPngMemFile::ForReading(data, size);
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
    if (!job.png) return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info) return false;
    png_set_read_fn(job.png, &job, OnRead);
    return true;
}

bool OpenWriter(PngJob& job, void* buffer, uint32_t capacity) {
    // Set before the structure exists, so that the destructor picks the write variant even if a
    // later step fails.
    job.writing = true;
    job.file = CKyPngMemFile::ForWriting(buffer, capacity);
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
    if (!job.png) return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info) return false;
    png_set_write_fn(job.png, &job, OnWrite, OnFlush);
    return true;
}

// Points the job's row table at `height` rows of `pixels`, `pitch` bytes apart.
void MakeRowTable(PngJob* job, const void* pixels, uint32_t height, int32_t pitch) {
    // png_malloc jumps on failure instead of returning null, so this may run only under a Steps
    // function's setjmp. The table is kept in the job so that it is still released after a later
    // jump.
    job->rows = static_cast<png_bytepp>(png_malloc(job->png, sizeof(png_bytep) * height));
    auto* base = static_cast<png_bytep>(const_cast<void*>(pixels));
    // The offset is computed in ptrdiff_t, since row 60000 at pitch 40000 starts at 2,400,000,000,
    // beyond int32_t.
    for (uint32_t i = 0; i < height; ++i)
        job->rows[i] = base + static_cast<ptrdiff_t>(i) * pitch;
}

bool GetInfoSteps(PngJob* job, int32_t* width, int32_t* height, int32_t* bits, int32_t* format) {
    // setjmp answers 0 when first called; a later libpng error makes it return again with 1, which
    // ends the function with false.
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_read_info(job->png, job->info);
    int depth = png_get_bit_depth(job->png, job->info);
    switch (png_get_color_type(job->png, job->info)) {
    case PNG_COLOR_TYPE_GRAY:
        *format = IKyPng::FormatGrey;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        *format = IKyPng::FormatGreyAlpha;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        *format = IKyPng::FormatPalette;
        break;
    case PNG_COLOR_TYPE_RGB:
        *format = IKyPng::FormatRGB;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        *format = IKyPng::FormatRGBA;
        break;
    default:
        // Jumps to the setjmp above, leaving the outputs as GetInfo set them.
        png_error(job->png, "Invalid color type");
    }
    *width = static_cast<int32_t>(png_get_image_width(job->png, job->info));
    *height = static_cast<int32_t>(png_get_image_height(job->png, job->info));
    *bits = (*format == IKyPng::FormatRGB || *format == IKyPng::FormatRGBA) ? depth * 3 : depth;
    return true;
}

bool ReadPaletteSteps(PngJob* job, uint8_t* palette, int32_t* count) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_read_info(job->png, job->info);
    if (!png_get_valid(job->png, job->info, PNG_INFO_PLTE)) return false;
    png_colorp entries = nullptr;
    int n = 0;
    // The entries stay in libpng's storage, so they are copied out before the job is destroyed.
    png_get_PLTE(job->png, job->info, &entries, &n);
    if (!entries || n < 0) return false;
    // The caller's buffer holds 256 entries of three bytes; one more would write past byte 767.
    if (n > 256) n = 256;
    for (int i = 0; i < n; ++i) {
        palette[i * 3] = entries[i].red;
        palette[i * 3 + 1] = entries[i].green;
        palette[i * 3 + 2] = entries[i].blue;
    }
    *count = n;
    return true;
}

// Reads a whole 8-bit image of colour type `colorType` (palette also admits grey) into the
// caller's rows, after checking that every row and every row's bytes fit.
bool ReadPixelsSteps(PngJob* job, void* pixels, int32_t pitch, int32_t rows, int colorType) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_read_info(job->png, job->info);
    png_uint_32 width = png_get_image_width(job->png, job->info);
    png_uint_32 height = png_get_image_height(job->png, job->info);
    int type = png_get_color_type(job->png, job->info);
    int64_t rowBytes = static_cast<int64_t>(width) * (colorType == PNG_COLOR_TYPE_RGB ? 3 : 1);
    // An RGB row of 100 pixels needs 300 bytes: pitch 300 passes, 299 is refused. Negative pitch
    // or rows are refused too.
    if (rowBytes > pitch || static_cast<int64_t>(height) > rows) return false;
    bool typeOk = type == colorType || (colorType == PNG_COLOR_TYPE_PALETTE && type == PNG_COLOR_TYPE_GRAY);
    if (!typeOk || png_get_bit_depth(job->png, job->info) != 8) return false;
    // Must come before png_read_update_info, which settles the transformations; it lets libpng
    // combine the passes of an interlaced image into whole rows.
    png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);
    // Checks again with libpng's own row size, which is what it will store per row.
    if (static_cast<int64_t>(png_get_rowbytes(job->png, job->info)) > pitch) return false;
    MakeRowTable(job, pixels, height, pitch);
    // An error part way through answers false but leaves the rows decoded so far in the caller's
    // buffer.
    png_read_image(job->png, job->rows);
    return true;
}

bool WriteSteps(PngJob* job, const void* pixels, int32_t width, int32_t height, int32_t pitch, int colorType,
                const uint8_t* palette) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_set_filter(job->png, 0, PNG_ALL_FILTERS);
    png_set_IHDR(job->png, job->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_color entries[256];
        for (int i = 0; i < 256; ++i) {
            entries[i].red = palette[i * 3];
            entries[i].green = palette[i * 3 + 1];
            entries[i].blue = palette[i * 3 + 2];
        }
        // libpng copies the entries, so the local array may go out of scope. The palette must be
        // set before png_write_info, which writes it ahead of the pixels.
        png_set_PLTE(job->png, job->info, entries, 256);
    }
    png_write_info(job->png, job->info);
    MakeRowTable(job, pixels, static_cast<uint32_t>(height), pitch);
    png_write_image(job->png, job->rows);
    png_write_end(job->png, nullptr);
    return true;
}

} // namespace

bool CKyPngImpl::GetInfo(const void* data, uint32_t size, int32_t* width, int32_t* height, int32_t* bits,
                         int32_t* format) {
    if (!width || !height || !bits || !format) return false;
    *width = 0;
    *height = 0;
    *bits = 0;
    *format = FormatRGB;
    PngJob job;
    return OpenReader(job, data, size) && GetInfoSteps(&job, width, height, bits, format);
}

bool CKyPngImpl::ReadPalette(const void* data, uint32_t size, uint8_t* palette, int32_t* count) {
    if (!palette || !count) return false;
    std::memset(palette, 0, 768);
    *count = 0;
    PngJob job;
    return OpenReader(job, data, size) && ReadPaletteSteps(&job, palette, count);
}

bool CKyPngImpl::Read8(const void* data, uint32_t size, void* pixels, int32_t pitch, int32_t rows) {
    return ReadPixels(data, size, pixels, pitch, rows, PNG_COLOR_TYPE_PALETTE);
}

bool CKyPngImpl::ReadRGB(const void* data, uint32_t size, void* pixels, int32_t pitch, int32_t rows) {
    return ReadPixels(data, size, pixels, pitch, rows, PNG_COLOR_TYPE_RGB);
}

bool CKyPngImpl::Write8(void* buffer, uint32_t* size, const void* pixels, int32_t width, int32_t height,
                        int32_t pitch, const uint8_t* palette) {
    if (!palette) {
        // WritePixels, which otherwise clears the size, is not reached on this path.
        if (size) *size = 0;
        return false;
    }
    return WritePixels(buffer, size, pixels, width, height, pitch, PNG_COLOR_TYPE_PALETTE, palette);
}

bool CKyPngImpl::WriteRGB(void* buffer, uint32_t* size, const void* pixels, int32_t width, int32_t height,
                          int32_t pitch) {
    return WritePixels(buffer, size, pixels, width, height, pitch, PNG_COLOR_TYPE_RGB, nullptr);
}

bool CKyPngImpl::ReadPixels(const void* data, uint32_t size, void* pixels, int32_t pitch, int32_t rows,
                            int colorType) {
    if (!pixels) return false;
    PngJob job;
    return OpenReader(job, data, size) && ReadPixelsSteps(&job, pixels, pitch, rows, colorType);
}

bool CKyPngImpl::WritePixels(void* buffer, uint32_t* size, const void* pixels, int32_t width, int32_t height,
                             int32_t pitch, int colorType, const uint8_t* palette) {
    if (!size) return false;
    // The capacity is saved before the reset, so every failure below reports 0 bytes, even if part
    // of a PNG is already in the buffer.
    uint32_t capacity = *size;
    *size = 0;
    // Rows are read from the caller's pixels: each must hold a whole row, or the last ones would be
    // read past the end of a pitch x height buffer.
    int64_t rowBytes = static_cast<int64_t>(width) * (colorType == PNG_COLOR_TYPE_RGB ? 3 : 1);
    if (!buffer || !pixels || width <= 0 || height <= 0 || rowBytes > pitch) return false;
    PngJob job;
    if (!OpenWriter(job, buffer, capacity) ||
        !WriteSteps(&job, pixels, width, height, pitch, colorType, palette))
        return false;
    *size = job.file.position;
    return true;
}

std::unique_ptr<IKyPng> KyPngCreate() {
    return std::make_unique<CKyPngImpl>();
}
