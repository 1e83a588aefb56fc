/*
 * Holds a list of texts and the index of the current one, whose text a child text box shows.
 * Refresh carries that state to the text box and the two buttons, so whatever changes the options,
 * the index or a button has to call it. Clicks enter Increase and Decrease, which move the index
 * by one, refresh and then call the change functor; SetOptions and SetSelected only refresh. The
 * background is no child: Draw paints it at a stored point that PlaceBackground computes from the
 * area and the image size.
 */
#include "Interface/CSpinButtonInterf.h"

#include "Display2/IKyImage2.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CTextBoxInterf.h"
#include "Interface/CWeakSelf.h"

#include <utility>

struct CSpinButtonInterf::Private {
    explicit Private(CSpinButtonInterf* self) : weakSelf(self) {}

    int textBoxIndex = -1;
    refcount_ptr<ChangeFunctor> onChange;
    std::vector<std::string> options;
    // -1 exactly while the options are empty, otherwise a valid index into them.
    int current = -1;
    CButtonInterf* increase = nullptr;
    CButtonInterf* decrease = nullptr;
    IKyImage2* background = nullptr;
    CKyPoint backgroundAt{-1, -1};
    // The buttons' click functors call the spin button through this.
    CWeakSelf<CSpinButtonInterf> weakSelf;

    // The size is cast before 1 is taken off, since an unsigned 0 - 1 would be a huge number.
    bool CanIncrease() const { return current != -1 && current < static_cast<int>(options.size()) - 1; }
};

CSpinButtonInterf::CSpinButtonInterf(CInterface* parent, const CKyRect* area)
    : CInterface(parent, area), m_d(new Private(this)) {
    const CKyRect textArea = *GetArea();
    AddChildAt(&m_d->textBoxIndex, new CTextBoxInterf(this, &textArea));
    Refresh();
}

CSpinButtonInterf::~CSpinButtonInterf() {
    delete m_d->background;
    delete m_d;
}

CTextBoxInterf* CSpinButtonInterf::GetTextBox() {
    return static_cast<CTextBoxInterf*>(GetChild(&m_d->textBoxIndex));
}

void CSpinButtonInterf::Draw(IKyRenderer2* target) {
    if (m_d->background) m_d->background->Draw(target, &m_d->backgroundAt, nullptr, nullptr, nullptr);
    CInterface::Draw(target);
}

bool CSpinButtonInterf::SetArea(const CKyRect* r) {
    if (!CInterface::SetArea(r)) return false;
    CTextBoxInterf* text = GetTextBox();
    if (!text || !text->SetArea(r)) return false;
    // Uses the new area, so it comes after the base class has taken it.
    PlaceBackground();
    return true;
}

void CSpinButtonInterf::SetOptions(const std::vector<std::string>& options) {
    m_d->options = options;
    m_d->current = options.empty() ? -1 : 0;
    Refresh();
}

void CSpinButtonInterf::SetNumericOptions(const std::vector<int>& values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (int v : values)
        texts.push_back(std::to_string(v));
    SetOptions(texts);
}

int CSpinButtonInterf::GetSelected() const {
    return m_d->current;
}

void CSpinButtonInterf::SetSelected(int n) {
    if (n < 0 || n >= static_cast<int>(m_d->options.size())) return;
    m_d->current = n;
    Refresh();
}

// The pointer leads into the stored option and is good only until the options are set again.
const char* CSpinButtonInterf::GetOptionText(int n) const {
    if (n < 0 || n >= static_cast<int>(m_d->options.size())) return "";
    return m_d->options[static_cast<size_t>(n)].c_str();
}

void CSpinButtonInterf::SetTextFormat(const char* format) {
    if (CTextBoxInterf* text = GetTextBox()) text->SetFormat(format);
}

void CSpinButtonInterf::SetButton(CButtonInterf* button, bool increase) {
    if (button) {
        CInterface* parent = button->GetParent();
        int index = -1;
        if (!parent || *parent->FindChild(&index, button) < 0) return;
    }
    (increase ? m_d->increase : m_d->decrease) = button;
    if (button)
        button->SetOnClick(m_d->weakSelf.Functor<CBFunctorDispatch0>(
            increase ? &CSpinButtonInterf::Increase : &CSpinButtonInterf::Decrease));
    // Gives a newly set button its right enabled state at once, without waiting for a step.
    Refresh();
}

void CSpinButtonInterf::SetOnChange(const refcount_ptr<ChangeFunctor>& functor) {
    m_d->onChange = functor;
}

void CSpinButtonInterf::SetBackground(IKyImage2* image) {
    if (m_d->background != image) delete std::exchange(m_d->background, image);
    PlaceBackground();
}

void CSpinButtonInterf::PlaceBackground() {
    if (!m_d->background) {
        m_d->backgroundAt = CKyPoint(-1, -1);
        return;
    }
    CKyPoint size;
    m_d->background->GetSize(&size);
    const CKyRect& a = *GetArea();
    // A point in the same coordinates as the area: with x from 100 to 200 and an image 40 wide, x
    // is 150 - 20 = 130.
    m_d->backgroundAt = CKyPoint(((a.x1 + a.x2) >> 1) - size.x / 2, ((a.y1 + a.y2) >> 1) - size.y / 2);
}

void CSpinButtonInterf::Increase() {
    if (!m_d->CanIncrease()) return;
    ++m_d->current;
    Refresh();
    // Called after Refresh, so the handler finds the new option current and shown.
    if (refcount_ptr<ChangeFunctor> f = m_d->onChange) (*f)(this);
}

void CSpinButtonInterf::Decrease() {
    // Covers both the first option and the -1 of an empty list.
    if (m_d->current <= 0) return;
    --m_d->current;
    Refresh();
    if (refcount_ptr<ChangeFunctor> f = m_d->onChange) (*f)(this);
}

void CSpinButtonInterf::Refresh() {
    if (CTextBoxInterf* text = GetTextBox()) text->SetString(GetOptionText(m_d->current));
    if (m_d->increase) m_d->increase->SetEnabled(m_d->CanIncrease());
    if (m_d->decrease) m_d->decrease->SetEnabled(m_d->current > 0);
}
