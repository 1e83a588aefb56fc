#include "Interface/CListBoxDisplayText.h"

#include "Interface/CImage2Text.h"
#include "Interface/CImage2Views.h"
#include "Interface/IFormatString.h"
#include "Interface/IFormattedText.h"

#include <cstring>

CListBoxDisplayText::CListBoxDisplayText(const refcount_ptr<TextSource>& source) : m_source(source) {}

CListBoxDisplayText::~CListBoxDisplayText() = default;

void CListBoxDisplayText::SetMarkup(bool selected, const char* markup) {
    if (!markup) return;
    (selected ? m_selectedMarkup : m_normalMarkup) = markup;
}

void CListBoxDisplayText::SetTextSource(const refcount_ptr<TextSource>& source) {
    m_source = source;
}

void CListBoxDisplayText::SetEllipsis(const char* ellipsis) {
    m_ellipsis = ellipsis ? ellipsis : "";
}

IKyImage2* CListBoxDisplayText::CreateLineImage(const CKyRect& rect, int line, bool selected) {
    if (!m_source || line < 0) return nullptr;
    const int32_t width = rect.Width();
    const int32_t height = rect.Height();
    while (static_cast<int>(m_images.size()) <= line)
        m_images.emplace_back(new CImage2Text(width, height));
    // An image made for cells of another size is made again for the new size.
    refcount_ptr<CImage2Text>& image = m_images[line];
    CKyPoint size;
    image->GetSize(&size);
    if (size != CKyPoint(width, height)) image = refcount_ptr<CImage2Text>(new CImage2Text(width, height));

    b_s text;
    (*m_source)(text, selected, line);
    refcount_ptr<IFormattedText> engine = GetFormattedText();
    IFormatString* format = engine->GetFormatString();
    b_s markup;
    format->Concat(markup, (selected ? m_selectedMarkup : m_normalMarkup).c_str(), text.c_str());

    if (!m_ellipsis.empty() && !markup.empty() && engine->GetWidth(markup.c_str()) >= width) {
        // Cut from the end of the whole mark-up until the rest and the ellipsis fit.
        b_s candidate;
        format->Concat(candidate, markup.c_str(), m_ellipsis.c_str());
        while (!markup.empty() && engine->GetWidth(candidate.c_str()) >= width) {
            markup = b_s(markup.c_str(), markup.size() - 1);
            format->Concat(candidate, markup.c_str(), m_ellipsis.c_str());
        }
        markup = candidate;
    }
    // The same text again would only lay the image out again.
    if (markup.compare(image->GetText(), std::strlen(image->GetText())) != 0) image->SetText(markup.c_str());
    // Shared rather than weak: a cell may still show the image when the display is replaced or the
    // image made again for another size.
    return new CImage2RefCount(refcount_ptr<IKyImage2>(image));
}
