/*
 * Declares the writer that puts format codes behind a text. Methods return the `out` they were
 * given, so one call's result can feed the next.
 */
#pragma once
// The mark-up writer of the text engine.
#include "Interface/IFormatString.h"

// Has no fields of its own, so calls do not affect one another. A null text is taken as empty, and
// sizes below their minimum are raised to it.
class CFormatStringImpl : public IFormatString {
public:
    b_s& AddFont(b_s& out, const char* name, const char* text) override;
    b_s& AddColour(b_s& out, uint32_t colour, const char* text) override;
    b_s& AddBackColour(b_s& out, uint32_t colour, const char* text) override;
    b_s& AddOutlineColour(b_s& out, uint32_t colour, const char* text) override;
    b_s& AddHAlign(b_s& out, int32_t align, const char* text) override;
    b_s& AddVAlign(b_s& out, int32_t align, const char* text) override;
    b_s& AddNewLine(b_s& out, const char* text) override;
    b_s& AddTabs(b_s& out, int32_t count, const char* text) override;
    b_s& AddTabSize(b_s& out, int32_t pixels, const char* text) override;
    b_s& AddIndent(b_s& out, int32_t pixels, const char* text) override;
    b_s& AddMargin(b_s& out, bool right, int32_t pixels, const char* text) override;
    b_s& AddLiteral(b_s& out, const char* text) override;
    b_s& Concat(b_s& out, const char* text, const char* more) override;
};
