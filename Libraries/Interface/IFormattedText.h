#pragma once
// The process-wide text engine: lays marked-up text out in lines inside a rectangle, draws it into a
// 16-bit surface and answers the measuring and caret questions of the same layout. Texts are
// zero-terminated 8-bit strings; positions point into them. Colours are 0xBBGGRR.
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <vector>

class CLockedSurface;
class IFormatString;

class IFormattedText {
public:
    virtual ~IFormattedText() = default;
    virtual IFormatString* GetFormatString() = 0;
    // Draws into `rect` of a 16-bit surface; out = the end of the last element drawn, (-1, -1) when
    // none was, (0, 0) for a missing or 8-bit surface, a null text or a rectangle out of order.
    virtual CKyPoint& DrawText(CKyPoint& out, CLockedSurface* surface, const char* text, const CKyRect& rect,
                               bool wholeLinesOnly) = 0;
    // Where a caret before the character at `position` stands (x, bottom of its line).
    virtual CKyPoint& GetCaretPos(CKyPoint& out, const char* text, const char* position,
                                  const CKyRect& rect) = 0;
    // The character of the line above (below) closest to the caret's x; `position` on the first
    // (last) line.
    virtual const char* GetCharAbove(const char* text, const char* position, const CKyRect& rect) = 0;
    virtual const char* GetCharBelow(const char* text, const char* position, const CKyRect& rect) = 0;
    virtual void GetWordEnds(std::vector<const char*>& out, const char* text) = 0;
    // The first character of every wrapped line.
    virtual void GetLineStarts(std::vector<const char*>& out, const char* text, const CKyRect& rect) = 0;
    // The start of the first token of [begin, end), then the end of every word and space run.
    virtual void GetWordEndsIn(std::vector<const char*>& out, const char* text, const char* begin,
                               const char* end) = 0;
    // The line height of the element at `position`.
    virtual int32_t GetHeightAt(const char* text, const char* position) = 0;
    // out = (GetWidth, GetHeight in that width).
    virtual CKyPoint& Measure(CKyPoint& out, const char* text) = 0;
    // The widest line without wrapping, plus 1; a rectangle that wide holds the text on those lines.
    virtual int32_t GetWidth(const char* text) = 0;
    virtual int32_t GetHeight(const char* text, int32_t width) = 0;
    // The distinct colours of the c, b and o codes, in order of first appearance.
    virtual void CollectColours(const char* text, std::vector<uint32_t>& list) = 0;
    virtual void CollectBackColours(const char* text, std::vector<uint32_t>& list) = 0;
    virtual void CollectOutlineColours(const char* text, std::vector<uint32_t>& list) = 0;
    // The first plain-text character (the terminating zero when there is none).
    virtual const char* SkipMarkup(const char* text) = 0;
    virtual void SetDefaultColour(uint32_t colour) = 0;
    virtual void SetDefaultBackColour(uint32_t colour) = 0;
    virtual void SetDefaultOutlineColour(uint32_t colour) = 0;
    virtual void SetOutlineAll(bool outline) = 0;
};

// The engine of the process, made on first use.
refcount_ptr<IFormattedText> GetFormattedText();
// Drops the process's reference at exit; a later call makes a fresh engine.
void ReleaseFormattedText();
