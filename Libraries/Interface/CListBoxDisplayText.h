#pragma once
// The list display that shows each line as marked-up text, asked of a text source for each line.
// It keeps one text image per line index for its whole life, so redraws allocate no surfaces once
// every line has been shown.
#include "Interface/CListBoxInterf.h"
#include "KyBase/b_s.h"

#include <vector>

class CImage2Text;

class CListBoxDisplayText : public CListBoxInterf::LBDisplay {
public:
    // Called as (out text, selected, line).
    using TextSource = CBFunctorDispatch3<b_s&, bool, int>;

    explicit CListBoxDisplayText(const refcount_ptr<TextSource>& source);
    ~CListBoxDisplayText() override;

    // The mark-up put before the text of a selected (true) or other line; null is ignored.
    void SetMarkup(bool selected, const char* markup);
    void SetTextSource(const refcount_ptr<TextSource>& source);
    // A line wider than its cell is cut and ends in this text; empty cuts nothing.
    void SetEllipsis(const char* ellipsis);

    // Null without a text source; the image shows the line's text image, which the display keeps.
    IKyImage2* CreateLineImage(const CKyRect& rect, int line, bool selected) override;

private:
    refcount_ptr<TextSource> m_source;
    b_s m_selectedMarkup;
    b_s m_normalMarkup;
    std::vector<refcount_ptr<CImage2Text>> m_images;
    b_s m_ellipsis;
};
