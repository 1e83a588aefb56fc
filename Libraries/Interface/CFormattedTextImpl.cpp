/*
 * Lays out marked-up text, draws it and answers questions about carets, lines, words and sizes.
 * BuildElements turns the tokens into a flat list of words, space runs, tabs and breaks, each with
 * its own style and a pointer into the source text. LayoutLine then takes one line at a time from
 * that list for drawing and for measuring. Carets are found by running the drawing pass without a
 * surface, and moving up or down combines those carets with the line starts, which GetLineStarts
 * works out by its own splitting. One shared engine object is made on demand.
 */
#include "Interface/CFormattedTextImpl.h"

#include "Display2/CLockedSurface.h"
#include "Interface/CTextToken.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The tab step until a tab-size code changes it, and the fallback in LayoutLine for a step that is
// not positive.
constexpr int32_t kDefaultTabStep = 40;
// Margins and tab steps of a text are held to this, so that line widths cannot overflow.
constexpr int32_t kMaxTextSpacing = 1 << 24;

int32_t ClampSpacing(int32_t value) {
    return std::clamp(value, 0, kMaxTextSpacing);
}

// Sums are kept in 64 bits and held to the 32-bit range here, so a huge text saturates instead of
// wrapping round.
int32_t ClampInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Without a valid font the width is 0, as are the height and ascent below, so callers need no
// check of their own.
int32_t FontWidth(const CTextFontRef& font, const char* text, int32_t length) {
    if (!font.IsValid()) return 0;
    CKyPoint size;
    return font->Measure(size, text, length).x;
}

int32_t FontHeight(const CTextFontRef& font) {
    return font.IsValid() ? font->GetHeight() : 0;
}

int32_t FontAscent(const CTextFontRef& font) {
    return font.IsValid() ? font->GetAscent() : 0;
}

// Calls `run` with each alternating run of spaces and of other characters of a text token.
template <class F>
void ForEachRun(const CTextToken& token, F run) {
    int32_t start = 0;
    while (start < token.length) {
        const bool space = token.text[start] == ' ';
        // A run has at least one character, so the loop always advances. "ab  c" gives "ab", two
        // spaces and "c".
        int32_t end = start + 1;
        while (end < token.length && (token.text[end] == ' ') == space)
            ++end;
        run(token.text + start, end - start);
        start = end;
    }
}

// Replaces the list with the distinct colours of one kind of code, in the order of their first
// use.
void CollectCodeColours(const char* text, int32_t code, std::vector<uint32_t>& list) {
    list.clear();
    for (const CTextToken& token : Tokenize(text, -1)) {
        if (token.code != code) continue;
        const uint32_t colour = TextCodeColour(token);
        if (std::find(list.begin(), list.end(), colour) == list.end()) list.push_back(colour);
    }
}

// The sum of the line heights of the elements laid out in `width` (on a copy: layout changes tabs).
int32_t SumLineHeights(std::vector<CTextElement> elements, int64_t width) {
    int64_t total = 0;
    for (size_t i = 0; i < elements.size();) {
        const CTextElement& first = elements[i];
        // The margins of a line are those of its first element; later elements cannot change its
        // width.
        const CTextLine line = CFormattedTextImpl::LayoutLine(
            elements, i, ClampInt32(width - first.leftMargin - first.rightMargin));
        total += line.height;
        // LayoutLine counts at least one element, so this loop ends.
        i += static_cast<size_t>(line.count);
    }
    return ClampInt32(total);
}

} // namespace

// `style` is a running state copied into each new element, so a code affects only what comes after
// it. The elements point into `text`, which must outlive their use. A null text gives no elements.
CTextElements CFormattedTextImpl::BuildElements(const char* text) const {
    CTextElements result;
    if (!text) return result;
    std::vector<CTextElement>& list = result.list;
    CTextElement style;
    style.font = GetTextFont("Normal");
    style.colour = m_state.colour;
    style.backColour = m_state.backColour;
    style.outlineColour = m_state.outlineColour;
    int32_t tabStep = kDefaultTabStep;
    auto append = [&](const char* source, b_s elementText, int32_t width) {
        CTextElement& element = list.emplace_back(style);
        element.text = std::move(elementText);
        element.width = width;
        // Breaks and tabs get the font's height too, so an empty line still takes up room.
        element.height = FontHeight(style.font);
        element.source = source;
    };
    for (const CTextToken& token : Tokenize(text, -1)) {
        switch (token.code) {
        case TextPlain:
            ForEachRun(token, [&](const char* run, int32_t length) {
                // An outlined run is counted 2 pixels wider than its plain text.
                append(run, b_s(run, static_cast<size_t>(length)),
                       FontWidth(style.font, run, length) + (style.outline ? 2 : 0));
            });
            break;
        case TextColour:
            style.colour = TextCodeColour(token);
            break;
        case TextBackColour:
            style.backColour = TextCodeColour(token);
            break;
        case TextOutline:
            style.outlineColour = TextCodeColour(token);
            // No code turns this off again, so the outline lasts to the end of the text.
            style.outline = true;
            break;
        case TextHAlign:
            style.hAlign = TextCodeHAlign(token);
            break;
        case TextVAlign:
            // Vertical alignment belongs to the whole text, not to elements: the last such code
            // wins.
            result.vAlign = TextCodeVAlign(token);
            break;
        case TextNewLine:
            append(token.text, b_s("\n"), 0);
            break;
        case TextTab:
            // The full step is provisional; LayoutLine cuts it down to the distance to the next
            // tab stop.
            append(token.text, b_s("\t"), tabStep);
            break;
        case TextTabSize:
            tabStep = ClampSpacing(TextCodeNumber(token));
            break;
        case TextFont:
            style.font = GetTextFont(TextCodeFontName(token).c_str());
            break;
        // A margin code within a line ends that line, because margins are read from a line's first
        // element. At the start or right after a break no extra break is added.
        case TextMargin:
            // The break keeps the margins of the line it ends.
            if (!list.empty() && !list.back().IsLineBreak()) append(token.text, b_s("\n"), 0);
            if (TextCodeMarginRight(token))
                style.rightMargin = ClampSpacing(TextCodeMarginSize(token));
            else
                style.leftMargin = ClampSpacing(TextCodeMarginSize(token));
            break;
        case TextIndent:
            // Unlike a margin code this adds no break, so an indent given within a line shows from
            // the next line on.
            style.leftMargin = ClampSpacing(TextCodeNumber(token));
            break;
        default: // the literal code
            break;
        }
    }
    return result;
}

// Takes elements from `first` while their sum stays below the line width, and adds up the widths
// of the left, centred and right groups apart. In a width of 100, elements of 60 and 39 share a
// line, but 60 and 40 do not. Tabs that fit are rewritten in `elements`.
CTextLine CFormattedTextImpl::LayoutLine(std::vector<CTextElement>& elements, size_t first,
                                         int32_t lineWidth) {
    CTextLine line;
    int64_t sum = 0;
    int64_t groups[3] = {0, 0, 0};
    for (size_t i = first; i < elements.size(); ++i) {
        CTextElement& element = elements[i];
        // An element wider than the line counts as exactly the line width, so it never fits beside
        // others.
        int32_t w = std::min(element.width, lineWidth);
        // Raised before the fit test: an element that starts the next line raises them too.
        line.height = std::max(line.height, element.height);
        line.ascent = std::max(line.ascent, FontAscent(element.font));
        const int32_t group = std::clamp(element.hAlign, 0, 2);
        if (element.IsTab()) {
            const int64_t step = w > 0 ? w : kDefaultTabStep;
            // Stops are counted from the start of the tab's own alignment group: with a step of 40
            // and 50 pixels used, the tab is 30 wide and ends at 80. Standing on a stop, it takes
            // a full step.
            const int64_t t = step - groups[group] % step;
            if (sum + t < lineWidth) {
                // Kept in the element so that drawing advances by the same distance; the text is
                // emptied so that no character is drawn for the tab.
                element.width = static_cast<int32_t>(t);
                element.text = b_s();
                w = static_cast<int32_t>(t);
            }
        }
        sum += w;
        if (sum >= lineWidth) break;
        ++line.count;
        groups[group] += w;
        // The break is counted in the line it ends, so the next line starts after it.
        if (element.IsLineBreak()) break;
    }
    // An element that fits no line still gets one to itself; a count of 0 would keep the callers'
    // loops from advancing.
    if (line.count == 0) line.count = 1;
    line.leftWidth = ClampInt32(groups[0]);
    line.centreWidth = ClampInt32(groups[1]);
    line.rightWidth = ClampInt32(groups[2]);
    return line;
}

// With a surface it draws and returns what the font reports as the end. With a null surface it
// only walks the same layout and returns the right end and bottom of the element visited last, or
// (-1, -1) when there is none.
CKyPoint CFormattedTextImpl::DrawLines(CLockedSurface* surface, const CKyRect& rect, bool wholeLinesOnly,
                                       bool outlineAll, std::vector<CTextElement>& elements, int32_t vAlign) {
    const int64_t width = int64_t{rect.x2} - rect.x1;
    int64_t lineTop = rect.y1;
    if (vAlign != 0) {
        const int64_t total = SumLineHeights(elements, width);
        // A text taller than the rectangle stays at the top. For a rectangle from 10 to 110 and a
        // text 40 high, the bottom alignment starts at 70 and the middle one at 40.
        if (total <= int64_t{rect.y2} - rect.y1) {
            if (vAlign == 2)
                lineTop = rect.y2 - total;
            else
                lineTop += (rect.y2 - total - rect.y1) / 2;
        }
    }
    CKyPoint end(-1, -1);
    CKyRect area;
    if (surface) area = surface->GetArea();
    std::vector<size_t> order;
    for (size_t i = 0; i < elements.size();) {
        const CTextElement& first = elements[i];
        const int32_t lineWidth = ClampInt32(width - first.leftMargin - first.rightMargin);
        const int64_t lineX1 = int64_t{rect.x1} + first.leftMargin;
        const int64_t lineX2 = int64_t{rect.x2} - first.rightMargin;
        const CTextLine line = LayoutLine(elements, i, lineWidth);
        // The centred group stands in the middle, moves right when the left group reaches into it,
        // and gives way to the right group above all. With a line of 200 and a centred width of 60
        // it starts at 70; a left group of 90 moves it to 90, a right group of 100 to 40.
        const int64_t centreFree = (int64_t{lineWidth} - line.centreWidth) / 2;
        int64_t centre = std::max<int64_t>(centreFree, line.leftWidth);
        if (int64_t{lineWidth} - line.rightWidth < centreFree + line.centreWidth)
            centre = int64_t{lineWidth} - line.centreWidth - line.rightWidth;
        const int64_t starts[3] = {lineX1, lineX1 + centre, lineX2 - line.rightWidth - 1};
        const size_t count = std::min(static_cast<size_t>(line.count), elements.size() - i);
        // One pass for each alignment group, as each has its own running x within the line.
        for (int32_t group = 0; group < 3; ++group) {
            int64_t x = starts[group];
            for (size_t k = i; k < i + count; ++k) {
                const CTextElement& element = elements[k];
                if (std::clamp(element.hAlign, 0, 2) != group) continue;
                // All fonts of a line share one baseline.
                const int64_t top = lineTop + line.ascent - FontAscent(element.font);
                if (!surface) {
                    end = CKyPoint(ClampInt32(x + element.width), ClampInt32(top + FontHeight(element.font)));
                } else if (top < rect.y2 && element.font.IsValid()) {
                    const bool outline = element.outline || outlineAll;
                    const CKyRect pen(ClampInt32(x), ClampInt32(top), ClampInt32(lineX2), rect.y2);
                    element.font->DrawTextClipped(end, surface->GetPixels(), surface->GetPitch(), pen, area,
                                                  area, wholeLinesOnly, surface->ConvertColor(element.colour),
                                                  outline ? surface->ConvertColor(element.outlineColour) : 0,
                                                  outline, element.text.c_str(), element.text.length());
                }
                // Advances even when nothing was drawn, so elements without a usable font or below
                // the rectangle keep their place in the layout.
                x += element.width;
            }
        }
        lineTop += line.height;
        i += count;
    }
    return end;
}

// Draws only on a Kind16 surface with pixels and into a rectangle that is neither negative nor
// inverted; otherwise nothing is drawn and the result is (0, 0).
CKyPoint& CFormattedTextImpl::DrawText(CKyPoint& out, CLockedSurface* surface, const char* text,
                                       const CKyRect& rect, bool wholeLinesOnly) {
    out = CKyPoint(0, 0);
    if (!surface || surface->GetKind() != CLockedSurface::Kind16 || !surface->GetPixels() || !text ||
        rect.x1 < 0 || rect.x2 < rect.x1 || rect.y1 < 0 || rect.y2 < rect.y1)
        return out;
    CTextElements elements = BuildElements(text);
    out = DrawLines(surface, rect, wholeLinesOnly, m_state.outlineAll, elements.list, elements.vAlign);
    return out;
}

// Drops the elements that start after the position, finds the end of what is left, and steps back
// within the last element. The y returned is the bottom of that element, except when there is
// nothing to measure: then the result is the rectangle's top left corner.
CKyPoint& CFormattedTextImpl::GetCaretPos(CKyPoint& out, const char* text, const char* position,
                                          const CKyRect& rect) {
    out = CKyPoint(rect.x1, rect.y1);
    if (!text) return out;
    if (!position) position = text;
    // An empty text, or a position before every element, measures a text with one more character.
    b_s extended;
    CTextElements elements = BuildElements(text);
    // An element that starts exactly at the position stays, which puts the caret at its left edge.
    auto dropAfter = [&](const char* at) {
        while (!elements.list.empty() && at < elements.list.back().source)
            elements.list.pop_back();
    };
    dropAfter(position);
    if (elements.list.empty()) {
        extended = text;
        extended += "x";
        // The new elements point into the copy, so the position has to be moved there before the
        // two are compared.
        position = extended.c_str() + (position - text);
        elements = BuildElements(extended.c_str());
        if (elements.list.empty()) return out;
        // Before the first element the caret stands where that element starts.
        position = std::max(position, elements.list.front().source);
        dropAfter(position);
    }
    const CKyPoint end = DrawLines(nullptr, rect, true, false, elements.list, elements.vAlign);
    const CTextElement& last = elements.list.back();
    // A position in the codes after the element lies beyond its text, so the prefix is held to the
    // text's length.
    const int64_t before = std::min<int64_t>(position - last.source, last.text.length());
    const int32_t prefix = FontWidth(last.font, last.text.c_str(), static_cast<int32_t>(before));
    // The end less the element's width is its left edge: an end of 100, a width of 30 and a prefix
    // of 12 give 82.
    out = CKyPoint(ClampInt32(int64_t{end.x} + prefix - last.width), end.y);
    return out;
}

namespace {

// The index of the line that holds `position`.
size_t LineOf(const std::vector<const char*>& starts, const char* position) {
    size_t line = 0;
    while (line + 1 < starts.size() && starts[line + 1] <= position)
        ++line;
    return line;
}

} // namespace

// Finds the character in the line above whose caret is nearest in x, or returns the position
// itself on the first line. The carets compared come from GetCaretPos, which lays the text out
// again on each call.
const char* CFormattedTextImpl::GetCharAbove(const char* text, const char* position, const CKyRect& rect) {
    if (!text || !position) return position;
    std::vector<const char*> starts;
    GetLineStarts(starts, text, rect);
    const size_t line = LineOf(starts, position);
    if (line == 0) return position;
    CKyPoint caret;
    auto caretX = [&](const char* at) { return GetCaretPos(caret, text, at, rect).x; };
    const int32_t target = caretX(position);
    const char* lineStart = starts[line - 1];
    const char* lineEnd = starts[line];
    const char* c = lineStart;
    while (c < lineEnd && caretX(c) < target)
        ++c;
    // `lineEnd` is the first character of the next line, so stopping there would leave the line.
    if (c == lineEnd && c > lineStart) --c;
    // The scan stopped at or right of the target, so the left neighbour may be nearer. For a
    // target of 23 between carets at 20 and 28 it steps back to 20; on a tie it stays.
    if (c > lineStart && std::abs(int64_t{caretX(c - 1)} - target) < std::abs(int64_t{caretX(c)} - target))
        --c;
    return c;
}

// The counterpart of GetCharAbove: it scans the line below from its last character leftwards, then
// tries the right neighbour. On the last line the position comes back unchanged.
const char* CFormattedTextImpl::GetCharBelow(const char* text, const char* position, const CKyRect& rect) {
    if (!text || !position) return position;
    std::vector<const char*> starts;
    GetLineStarts(starts, text, rect);
    const size_t line = LineOf(starts, position);
    if (line + 1 >= starts.size()) return position;
    CKyPoint caret;
    auto caretX = [&](const char* at) { return GetCaretPos(caret, text, at, rect).x; };
    const int32_t target = caretX(position);
    const char* lineStart = starts[line + 1];
    // The last line has no following start, so it ends at the text's terminator.
    const char* lineEnd = line + 2 < starts.size() ? starts[line + 2] : text + std::strlen(text);
    if (lineEnd <= lineStart) return lineStart;
    const char* c = lineEnd - 1;
    while (c > lineStart && caretX(c) > target)
        --c;
    if (c + 1 < lineEnd && std::abs(int64_t{caretX(c + 1)} - target) < std::abs(int64_t{caretX(c)} - target))
        ++c;
    return c;
}

void CFormattedTextImpl::GetWordEnds(std::vector<const char*>& out, const char* text) {
    if (!text) {
        out.clear();
        return;
    }
    GetWordEndsIn(out, text, text, text + std::strlen(text));
}

// Returns at least one entry, which LineOf relies on; for a null text that entry is null. Each
// pass of the loop handles one paragraph up to its break, or one line cut off the front of it.
void CFormattedTextImpl::GetLineStarts(std::vector<const char*>& out, const char* text, const CKyRect& rect) {
    out.clear();
    if (!text || *text == '\0') {
        out.push_back(text);
        return;
    }
    std::vector<CTextElement> elements = BuildElements(text).list;
    const int64_t rectWidth = int64_t{rect.x2} - rect.x1;
    for (size_t p = 0; p < elements.size();) {
        size_t end = p;
        while (end < elements.size() && !elements[end].IsLineBreak())
            ++end;
        if (end < elements.size()) ++end; // the break belongs to its paragraph
        // Margins wider than the rectangle still leave a width of 1.
        const int64_t lineWidth =
            std::max<int64_t>(rectWidth - elements[p].rightMargin - elements[p].leftMargin, 1);
        int64_t sum = 0;
        for (size_t k = p; k < end; ++k)
            sum += elements[k].width;
        out.push_back(elements[p].source);
        if (sum > lineWidth && end - p >= 3) {
            // Paragraphs of one or two elements are never split.
            size_t cut = end;
            // Drops elements from the end until the rest fits or two are left. With a width of 100
            // and elements of 40, 10, 40, 10 and 40, the last two go and the line keeps 90.
            while (sum >= lineWidth && cut - p > 2) {
                --cut;
                sum -= elements[cut].width;
            }
            CTextElement lineBreak = elements[cut - 1];
            lineBreak.text = b_s("\n");
            elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(cut), std::move(lineBreak));
            // The inserted break moved the rest up by one, so this is the first element that was
            // cut off; it starts the next line.
            p = cut + 1;
        } else {
            p = end;
        }
    }
    // A text of codes alone still has its one line.
    if (out.empty()) out.push_back(text);
}

// Gives the start of the first token, then the end of each run of spaces or other characters: "ab
// cd" gives offsets 0, 2, 3 and 5. Codes add no entry of their own.
void CFormattedTextImpl::GetWordEndsIn(std::vector<const char*>& out, const char*, const char* begin,
                                       const char* end) {
    out.clear();
    if (!begin || !end || begin >= end) return;
    const std::vector<CTextToken> tokens =
        Tokenize(begin, static_cast<int32_t>(std::min<std::ptrdiff_t>(end - begin, INT32_MAX)));
    if (tokens.empty()) return;
    out.push_back(tokens.front().text);
    for (const CTextToken& token : tokens) {
        if (token.code != TextPlain) continue;
        ForEachRun(token, [&](const char* run, int32_t length) { out.push_back(run + length); });
    }
}

// The height of the last element that starts at or before the position. A null or earlier position
// takes the first element, and a text without elements the height of the "Normal" font.
int32_t CFormattedTextImpl::GetHeightAt(const char* text, const char* position) {
    const std::vector<CTextElement> elements = BuildElements(text).list;
    if (elements.empty()) return FontHeight(GetTextFont("Normal"));
    const CTextElement* found = &elements.front();
    for (const CTextElement& element : elements)
        if (position && element.source <= position) found = &element;
    return found->height;
}

CKyPoint& CFormattedTextImpl::Measure(CKyPoint& out, const char* text) {
    const int32_t width = GetWidth(text);
    out = CKyPoint(width, GetHeight(text, width));
    return out;
}

int32_t CFormattedTextImpl::GetWidth(const char* text) {
    std::vector<CTextElement> elements = BuildElements(text).list;
    int64_t widest = 0;
    for (size_t i = 0; i < elements.size();) {
        const CTextElement& first = elements[i];
        // The width is as good as unlimited, so lines end at breaks. Margins are limited by
        // ClampSpacing, so the subtraction cannot overflow.
        const CTextLine line = LayoutLine(elements, i, INT32_MAX - first.leftMargin - first.rightMargin);
        widest = std::max<int64_t>(widest, int64_t{line.leftWidth} + line.centreWidth + line.rightWidth);
        i += static_cast<size_t>(line.count);
    }
    // LayoutLine needs the sum to stay below the width, so a line of 80 needs 81.
    return ClampInt32(widest + 1);
}

int32_t CFormattedTextImpl::GetHeight(const char* text, int32_t width) {
    return SumLineHeights(BuildElements(text).list, width);
}

void CFormattedTextImpl::CollectColours(const char* text, std::vector<uint32_t>& list) {
    CollectCodeColours(text, TextColour, list);
}

void CFormattedTextImpl::CollectBackColours(const char* text, std::vector<uint32_t>& list) {
    CollectCodeColours(text, TextBackColour, list);
}

void CFormattedTextImpl::CollectOutlineColours(const char* text, std::vector<uint32_t>& list) {
    CollectCodeColours(text, TextOutline, list);
}

// Returns the first plain character, or the terminator when the text holds only codes. A null text
// comes back as null.
const char* CFormattedTextImpl::SkipMarkup(const char* text) {
    if (!text) return text;
    for (const CTextToken& token : Tokenize(text, -1))
        if (token.code == TextPlain) return token.text;
    return text + std::strlen(text);
}

namespace {

// Holds the one reference that GetFormattedText fills and ReleaseFormattedText clears.
refcount_ptr<IFormattedText>& FormattedTextEngine() {
    static refcount_ptr<IFormattedText> engine;
    return engine;
}

} // namespace

refcount_ptr<IFormattedText> GetFormattedText() {
    refcount_ptr<IFormattedText>& engine = FormattedTextEngine();
    if (!engine.get()) engine.reset(new CFormattedTextImpl);
    return engine;
}

// Drops only the shared reference: callers that hold their own keep the old engine, and the next
// GetFormattedText makes a new one with fresh state.
void ReleaseFormattedText() {
    FormattedTextEngine().reset();
}
