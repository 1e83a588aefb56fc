/*
 * Acts as a small display device in memory and writes down what it is asked to do. Pixels go from
 * the 16-bit staging surface through LoadTextureSurface into a texture from CreateTextureSurface,
 * then through BlitTexture into the back surface, which CaptureScreen24 reads. The number a
 * texture gets when it is made ties its creation line to its later loads and blits. A call that is
 * refused for its arguments still leaves its line in the journal. The factory hands one journal to
 * all its devices, so the lines of successive devices follow each other there.
 */
#include "TestSupport/KyDisplayTestSupport/KyRecordingRasterizer.h"

#include "Display2/CColorConversion.h"
#include "Display2/CDXSurfaceDecompress.h"

#include <cstring>
#include <limits>

namespace kytest {

namespace {

constexpr int32_t kRecStagingSide = 1152;

std::string RecPoint(const CKyPoint* p) {
    return p ? "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")" : "null";
}

std::string RecSize(const CKyPoint* p) {
    return p ? std::to_string(p->x) + "x" + std::to_string(p->y) : "null";
}

std::string RecRect(const CKyRect* r) {
    return r ? "(" + std::to_string(r->x1) + "," + std::to_string(r->y1) + "," + std::to_string(r->x2) + "," +
                   std::to_string(r->y2) + ")"
             : "null";
}

std::string RecMode(const CDisplayMode* m) {
    return m ? std::to_string(m->width) + "x" + std::to_string(m->height) + "x" + std::to_string(m->bits)
             : "null";
}

// Accepts only a non-empty rectangle that lies wholly on the surface. The sums are made in 64
// bits, so a position near the int32 limit cannot wrap round to a small number and pass.
bool RecInside(const CDisplaySurface& s, const CKyPoint& pos, const CKyPoint& size) {
    return pos.x >= 0 && pos.y >= 0 && size.x > 0 && size.y > 0 && int64_t{pos.x} + size.x <= s.GetWidth() &&
           int64_t{pos.y} + size.y <= s.GetHeight();
}

// The pitch counts bytes and x counts pixels, so the row offset is added before the cast and x
// after it.
uint16_t* RecRow(CDisplaySurface& s, int32_t x, int32_t y) {
    return reinterpret_cast<uint16_t*>(s.GetPixels() + int64_t{s.GetPitch()} * y) + x;
}

} // namespace

std::string RecordedBlit::Text() const {
    return "s" + std::to_string(surface) + " " + RecPoint(&src) + "->" + RecPoint(&at) + " " +
           RecSize(&size) + " b" + std::to_string(blend);
}

// Compares the whole word before the first space, so "Begin" does not match "BeginFrame". For a
// line without arguments find gives npos and the whole line is compared.
std::vector<std::string> RasterizerJournal::Calls(const std::string& operation) const {
    std::vector<std::string> lines;
    for (const std::string& c : calls)
        if (c.compare(0, c.find(' '), operation) == 0) lines.push_back(c);
    return lines;
}

std::vector<std::string> RasterizerJournal::BlitTexts() const {
    std::vector<std::string> lines;
    for (const RecordedBlit& b : blits)
        lines.push_back(b.Text());
    return lines;
}

// Forgets only the record: the device pointer and the count of destroyed devices stay, so a test
// can clear between steps and still reach the device.
void RasterizerJournal::Clear() {
    calls.clear();
    blits.clear();
}

// A null journal is replaced by a private one, so the other methods can write without a check. A
// negative byte limit becomes the largest int64, which serves as no limit. The new device then
// takes over the journal's device pointer, even from an older one that is still alive.
RecordingRasterizer::RecordingRasterizer(const RecordingRasterizerOptions& options,
                                         std::shared_ptr<RasterizerJournal> journal)
    : m_options(options), m_journal(journal ? std::move(journal) : std::make_shared<RasterizerJournal>()),
      m_budget(new CVideoMemoryBudget(options.videoMemoryBytes < 0 ? std::numeric_limits<int64_t>::max()
                                                                   : options.videoMemoryBytes)) {
    CColorConversion::GetMasks(CColorConversion::RGB565, &m_masks.red, &m_masks.green, &m_masks.blue,
                               &m_masks.alpha);
    m_back = CDisplaySurface::Create(m_options.screen.x, m_options.screen.y, 16, m_masks);
    m_staging8 = CDisplaySurface::Create(kRecStagingSide, kRecStagingSide, 8, {});
    m_staging16 = CDisplaySurface::Create(kRecStagingSide, kRecStagingSide, 16, m_masks);
    m_journal->device = this;
}

RecordingRasterizer::~RecordingRasterizer() {
    Note("~RecordingRasterizer");
    ++m_journal->destroyed;
    // A newer device may already have registered in the same journal; its pointer must not be
    // cleared when an older one goes.
    if (m_journal->device == this) m_journal->device = nullptr;
}

void RecordingRasterizer::Note(const std::string& line) {
    m_journal->calls.push_back(line);
}

// Answers 0 for null or an unknown surface, which is free to mean that because numbering starts at
// 1. SurfaceName shows it as "s?", while the text of a blit shows "s0".
int RecordingRasterizer::NumberOf(const CDisplaySurface* surface) const {
    for (const auto& [s, n] : m_names)
        if (s == surface) return n;
    return 0;
}

std::string RecordingRasterizer::SurfaceName(const CDisplaySurface* surface) const {
    const int n = NumberOf(surface);
    return n ? "s" + std::to_string(n) : "s?";
}

int64_t RecordingRasterizer::GetVideoBytesUsed() const {
    return m_budget->GetUsed();
}

bool RecordingRasterizer::IsModeSupported(const CDisplayMode* mode) {
    bool known = !mode;
    for (const CDisplayMode& m : m_options.modes)
        known = known || (mode && m == *mode);
    Note("IsModeSupported " + RecMode(mode) + (known ? " -> yes" : " -> no"));
    return known;
}

// A null mode counts as known but carries no size, so it can succeed while the screen and the back
// surface stay as they are. An accepted mode replaces the back surface, so a pointer taken earlier
// from GetBackSurface must be fetched again.
bool RecordingRasterizer::SetMode(const CDisplayMode* mode) {
    bool known = !mode;
    for (const CDisplayMode& m : m_options.modes)
        known = known || (mode && m == *mode);
    const bool ok = known && m_options.acceptSetMode;
    Note("SetMode " + RecMode(mode) + (ok ? " -> yes" : " -> no"));
    if (ok && mode) {
        m_options.screen = CKyPoint(mode->width, mode->height);
        m_back = CDisplaySurface::Create(mode->width, mode->height, 16, m_masks);
    }
    return ok;
}

CDisplayMode* RecordingRasterizer::GetMode(CDisplayMode* out) {
    Note("GetMode");
    // The height comes first in CDisplayMode, so a screen of 800 x 600 gives {600, 800, 16}.
    if (out) *out = CDisplayMode{m_options.screen.y, m_options.screen.x, 16};
    return out;
}

void RecordingRasterizer::GetDeviceInfo(CDisplayDeviceInfo* out) {
    Note("GetDeviceInfo");
    if (!out) return;
    *out = CDisplayDeviceInfo();
    out->name = "Recording device";
    out->windowed = !m_options.fullScreen;
    out->hardware = m_options.hardwareBlending;
}

CKyPoint* RecordingRasterizer::GetScreenSize(CKyPoint* out) {
    Note("GetScreenSize");
    if (out) *out = m_options.screen;
    return out;
}

void RecordingRasterizer::BeginVirtualScreen(const CKyRect* rect, const CKyPoint* offset) {
    Note("BeginVirtualScreen " + RecRect(rect) + " " + RecPoint(offset));
}

void RecordingRasterizer::EndVirtualScreen() {
    Note("EndVirtualScreen");
}

void RecordingRasterizer::ShowDesktop() {
    Note("ShowDesktop");
}

void RecordingRasterizer::BeginFrame() {
    Note("BeginFrame");
    if (m_back) std::memset(m_back->GetPixels(), 0, static_cast<size_t>(m_back->GetByteSize()));
}

void RecordingRasterizer::EndFrame() {
    Note("EndFrame");
}

void RecordingRasterizer::SetSoftwareBlending(bool on) {
    Note(std::string("SetSoftwareBlending ") + (on ? "on" : "off"));
}

void RecordingRasterizer::SetStippleBlending(bool on) {
    Note(std::string("SetStippleBlending ") + (on ? "on" : "off"));
}

// The blit is recorded before any check, so the journal also holds blits that copy nothing.
// Nothing is clipped: a 64x32 blit at x 780 on a screen 800 wide would end at 844 and is left out
// whole. Blend 0 copies nothing, and any other value copies the pixels unmixed.
void RecordingRasterizer::BlitTexture(CDisplaySurface* texture, const CKyPoint* srcPos,
                                      const CKyPoint* screenPos, const CKyPoint* size, uint16_t blend) {
    RecordedBlit b;
    b.surface = NumberOf(texture);
    b.src = srcPos ? *srcPos : CKyPoint();
    b.at = screenPos ? *screenPos : CKyPoint();
    b.size = size ? *size : CKyPoint();
    b.blend = blend;
    m_journal->blits.push_back(b);
    Note("BlitTexture " + b.Text());
    if (!texture || !srcPos || !screenPos || !size || !m_back || blend == 0 || texture->GetBits() != 16 ||
        !RecInside(*texture, b.src, b.size) || !RecInside(*m_back, b.at, b.size))
        return;
    uint32_t low = 0, high = 0;
    const bool keyed = texture->GetColorKey(&low, &high);
    for (int32_t row = 0; row < b.size.y; ++row) {
        const uint16_t* s = RecRow(*texture, b.src.x, b.src.y + row);
        uint16_t* d = RecRow(*m_back, b.at.x, b.at.y + row);
        // The key is a range with both ends included, compared with the raw 16-bit pixel. With a
        // key of 5 to 7, pixels 5, 6 and 7 leave the back surface as it was, and 4 and 8 are
        // copied.
        for (int32_t x = 0; x < b.size.x; ++x)
            if (!keyed || s[x] < low || s[x] > high) d[x] = s[x];
    }
}

CKyPoint* RecordingRasterizer::GetMaxTextureSize(CKyPoint* out) {
    Note("GetMaxTextureSize");
    if (out) *out = m_options.maxTexture;
    return out;
}

// Every decompressor gets the same two staging surfaces, and LoadTextureSurface reads the 16-bit
// one, so pixels staged for one texture have to be loaded before others overwrite them. The device
// keeps no pointer to the new object.
IKyRasterizer::SurfaceDecomp* RecordingRasterizer::CreateDecompressor(SurfaceDecomp** out,
                                                                      CDisplayPalette* palette,
                                                                      const CKyPoint* size, int32_t bits) {
    Note("CreateDecompressor " + RecSize(size) + " " + std::to_string(bits) + " bits" +
         (palette ? " palette" : ""));
    SurfaceDecomp* d =
        new CDXSurfaceDecompress(m_staging8, m_staging16, palette, size ? *size : CKyPoint(), bits);
    if (out) *out = d;
    return d;
}

void RecordingRasterizer::CreateTextureSurface(refcount_ptr<CDisplaySurface>* out, const CKyPoint* size,
                                               const int32_t* hint, uint16_t blend, bool videoMemoryOnly) {
    std::string line = "CreateTextureSurface " + RecSize(size) + " hint " +
                       std::to_string(hint ? *hint : -1) + " b" + std::to_string(blend) +
                       (videoMemoryOnly ? " video" : " any");
    refcount_ptr<CDisplaySurface> made;
    if (size && size->x >= 1 && size->y >= 1 && size->x <= m_options.maxTexture.x &&
        size->y <= m_options.maxTexture.y) {
        // Both kinds of request try the budget first. Only one that does not insist on video
        // memory gets a second try outside the budget, and a surface that is not in local video
        // memory is marked "(system)" in the line.
        made = CDisplaySurface::Create(size->x, size->y, 16, m_masks, m_budget);
        if (!made && !videoMemoryOnly) made = CDisplaySurface::Create(size->x, size->y, 16, m_masks);
    }
    if (made) {
        // Only a surface that was really made uses up a number, so a failed request leaves no gap
        // in s1, s2, s3.
        const int n = m_nextSurface++;
        // The list holds bare addresses and does not keep surfaces alive, so a new surface can
        // land on the address of a freed one. NumberOf stops at the first match and would answer
        // the old number if the old entry stayed.
        std::erase_if(m_names, [&](const auto& e) { return e.first == made.get(); });
        m_names.emplace_back(made.get(), n);
        line += " -> s" + std::to_string(n) + (made->IsInLocalVideoMemory() ? "" : " (system)");
    } else {
        line += " -> none";
    }
    // Noted last because the line ends with the result of the request.
    Note(line);
    if (out) *out = made;
}

void RecordingRasterizer::EvictTextures() {
    Note("EvictTextures");
}

void RecordingRasterizer::GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) {
    Note("GetPixelMasks");
    if (red) *red = static_cast<int32_t>(m_masks.red);
    if (green) *green = static_cast<int32_t>(m_masks.green);
    if (blue) *blue = static_cast<int32_t>(m_masks.blue);
    if (alpha) *alpha = static_cast<int32_t>(m_masks.alpha);
}

void RecordingRasterizer::CreatePalette(refcount_ptr<CDisplayPalette>* out, const uint8_t* entries) {
    Note(std::string("CreatePalette") + (entries ? "" : " null"));
    if (out)
        *out = entries ? refcount_ptr<CDisplayPalette>(new CDisplayPalette(entries))
                       : refcount_ptr<CDisplayPalette>();
}

// The rectangle is a place on the staging surface; its top left corner lands at (0,0) of the
// texture. Answers false and changes nothing when the rectangle is empty or does not fit on either
// surface.
bool RecordingRasterizer::LoadTextureSurface(CDisplaySurface* texture, const CKyRect* rect, uint16_t blend) {
    Note("LoadTextureSurface " + SurfaceName(texture) + " " + RecRect(rect) + " b" + std::to_string(blend));
    if (!texture || !rect || !m_staging16 || texture->GetBits() != 16) return false;
    const CKyPoint from(rect->x1, rect->y1), size(rect->Width(), rect->Height());
    if (!RecInside(*m_staging16, from, size) || !RecInside(*texture, CKyPoint(0, 0), size)) return false;
    // Copied row by row because the two surfaces may have different pitches; a row of 64 pixels is
    // 128 bytes.
    for (int32_t row = 0; row < size.y; ++row)
        std::memcpy(RecRow(*texture, 0, row), RecRow(*m_staging16, from.x, from.y + row),
                    static_cast<size_t>(size.x) * 2);
    // The texture takes over the key state of the staging surface. Without the removal, a texture
    // loaded again with an unkeyed picture would keep its old key, and BlitTexture would go on
    // skipping pixels.
    uint32_t low = 0, high = 0;
    if (m_staging16->GetColorKey(&low, &high))
        texture->SetColorKey(low, high);
    else
        texture->RemoveColorKey();
    return true;
}

bool RecordingRasterizer::CaptureScreen24(void* buffer, int32_t pitch, const CKyRect* rect) {
    Note("CaptureScreen24 pitch " + std::to_string(pitch) + " " + RecRect(rect));
    // With captureWorks off the call fails before the buffer is touched, though its line is
    // already noted.
    return m_options.captureWorks && rect && CaptureSurface24(m_back.get(), buffer, pitch, *rect);
}

bool RecordingRasterizer::CheckDevice(int32_t value) {
    Note("CheckDevice " + std::to_string(value));
    return true;
}

RecordingRasterizerFactory::RecordingRasterizerFactory(const RecordingRasterizerOptions& opts,
                                                       std::shared_ptr<RasterizerJournal> journal)
    : options(opts), m_journal(journal ? std::move(journal) : std::make_shared<RasterizerJournal>()) {}

// A refused request is recorded too, ending in "-> none". The device copies the options, so later
// changes to the factory's options reach only devices made afterwards. The caller owns the result;
// the factory finds it again only through the journal.
IKyRasterizer* RecordingRasterizerFactory::CreateRasterizer(CLogFile*, ky::MainWindow*,
                                                            const CDisplayDeviceInfo&,
                                                            const CDisplayMode* mode, const CKyPoint&,
                                                            int32_t, uint8_t, bool optionB, bool optionC,
                                                            bool optionD) {
    m_journal->calls.push_back("CreateRasterizer " + RecMode(mode) + (optionB ? " B" : "") +
                               (optionC ? " C" : "") + (optionD ? " D" : "") + (refuse ? " -> none" : ""));
    if (refuse) return nullptr;
    return new RecordingRasterizer(options, m_journal);
}

} // namespace kytest
