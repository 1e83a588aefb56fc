#pragma once
// The text engine: every call cuts the text into styled elements (words, space runs, tabs and line
// breaks), breaks them into lines and draws or measures them. Nothing is kept between calls but the
// defaults.
#include "Interface/CFormatStringImpl.h"
#include "Interface/CTextFontList.h"
#include "Interface/IFormattedText.h"

#include <cstdint>
#include <vector>

// One word, space run, tab or line break with its style.
struct CTextElement {
    b_s text;          // "\n" for a line break, "\t" for a tab
    int32_t width = 0; // font width (+2 with outline); 0 for a break; the tab step for a tab
    int32_t height = 0;
    int32_t leftMargin = 0;
    int32_t rightMargin = 0;
    int32_t hAlign = 0; // 0 left, 1 centre, 2 right
    uint32_t colour = 0;
    uint32_t backColour = 0;
    uint32_t outlineColour = 0;
    bool outline = false;
    CTextFontRef font;
    const char* source = nullptr; // where the element starts in the text

    bool IsLineBreak() const { return !text.empty() && text.data()[0] == '\n'; }
    bool IsTab() const { return !text.empty() && text.data()[0] == '\t'; }
};

// The elements of a text and its vertical alignment (0 top, 1 centre, 2 bottom).
struct CTextElements {
    std::vector<CTextElement> list;
    int32_t vAlign = 0;
};

// One line of `LayoutLine`: its element count, height, ascent and the widths of its three groups.
struct CTextLine {
    int32_t count = 0;
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t leftWidth = 0;
    int32_t centreWidth = 0;
    int32_t rightWidth = 0;
};

class CFormattedTextImpl : public IFormattedText {
public:
    IFormatString* GetFormatString() override { return &m_state.writer; }
    CKyPoint& DrawText(CKyPoint& out, CLockedSurface* surface, const char* text, const CKyRect& rect,
                       bool wholeLinesOnly) override;
    CKyPoint& GetCaretPos(CKyPoint& out, const char* text, const char* position,
                          const CKyRect& rect) override;
    const char* GetCharAbove(const char* text, const char* position, const CKyRect& rect) override;
    const char* GetCharBelow(const char* text, const char* position, const CKyRect& rect) override;
    void GetWordEnds(std::vector<const char*>& out, const char* text) override;
    void GetLineStarts(std::vector<const char*>& out, const char* text, const CKyRect& rect) override;
    void GetWordEndsIn(std::vector<const char*>& out, const char* text, const char* begin,
                       const char* end) override;
    int32_t GetHeightAt(const char* text, const char* position) override;
    CKyPoint& Measure(CKyPoint& out, const char* text) override;
    int32_t GetWidth(const char* text) override;
    int32_t GetHeight(const char* text, int32_t width) override;
    void CollectColours(const char* text, std::vector<uint32_t>& list) override;
    void CollectBackColours(const char* text, std::vector<uint32_t>& list) override;
    void CollectOutlineColours(const char* text, std::vector<uint32_t>& list) override;
    const char* SkipMarkup(const char* text) override;
    void SetDefaultColour(uint32_t colour) override { m_state.colour = colour; }
    void SetDefaultBackColour(uint32_t colour) override { m_state.backColour = colour; }
    void SetDefaultOutlineColour(uint32_t colour) override { m_state.outlineColour = colour; }
    void SetOutlineAll(bool outline) override { m_state.outlineAll = outline; }

    // The elements of a text under the current defaults.
    CTextElements BuildElements(const char* text) const;
    // Lays out one line from `first` in `lineWidth` (tabs that fit take their width here).
    static CTextLine LayoutLine(std::vector<CTextElement>& elements, size_t first, int32_t lineWidth);
    // Draws (or, with no surface, measures) the elements in `rect`; answers the end position.
    CKyPoint DrawLines(CLockedSurface* surface, const CKyRect& rect, bool wholeLinesOnly, bool outlineAll,
                       std::vector<CTextElement>& elements, int32_t vAlign);

private:
    struct CState {
        CFormatStringImpl writer;
        uint32_t colour = 0;
        uint32_t backColour = 0;
        uint32_t outlineColour = 0xFFFFFF;
        bool outlineAll = false;
    };
    CState m_state;
};
