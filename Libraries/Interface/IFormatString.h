#pragma once
// The mark-up writer: every operation sets `out` to `text` followed by one code (never prepended)
// and answers `out`.
#include "KyBase/b_s.h"

#include <cstdint>

class IFormatString {
public:
    virtual ~IFormatString() = default;
    virtual b_s& AddFont(b_s& out, const char* name, const char* text) = 0;
    // Colours are 0xBBGGRR, each component written with three digits.
    virtual b_s& AddColour(b_s& out, uint32_t colour, const char* text) = 0;
    virtual b_s& AddBackColour(b_s& out, uint32_t colour, const char* text) = 0;
    virtual b_s& AddOutlineColour(b_s& out, uint32_t colour, const char* text) = 0;
    // 0 left or top, 1 centre, 2 right or bottom.
    virtual b_s& AddHAlign(b_s& out, int32_t align, const char* text) = 0;
    virtual b_s& AddVAlign(b_s& out, int32_t align, const char* text) = 0;
    virtual b_s& AddNewLine(b_s& out, const char* text) = 0;
    virtual b_s& AddTabs(b_s& out, int32_t count, const char* text) = 0;
    virtual b_s& AddTabSize(b_s& out, int32_t pixels, const char* text) = 0;
    virtual b_s& AddIndent(b_s& out, int32_t pixels, const char* text) = 0;
    virtual b_s& AddMargin(b_s& out, bool right, int32_t pixels, const char* text) = 0;
    virtual b_s& AddLiteral(b_s& out, const char* text) = 0;
    virtual b_s& Concat(b_s& out, const char* text, const char* more) = 0;
};
