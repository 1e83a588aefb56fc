/*
 * Shows a scrolling window of lines in a grid of widget cells and keeps one selected line. Layout
 * rebuilds the cells from the area, cell size, gap and line count; Redraw then moves top after the
 * selection, fills the cells through the display and sets the navigation buttons. Cell presses and
 * navigation buttons meet in SelectAndNotify, which changes the selection and calls the selection
 * functor, whereas SetSelectedIndex changes it silently. Cell k shows line top + k, a rule that
 * drawing, cell lookup and GetLineRect share.
 */
#include "Interface/CListBoxInterf.h"

#include "Display2/IKyImage2.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CImage2Views.h"
#include "Interface/CWeakSelf.h"
#include "Interface/CWidgetInterf.h"

#include <algorithm>
#include <vector>

struct CListBoxInterf::Private {
    explicit Private(CListBoxInterf* owner) : self(owner) {}

    CKyPoint cellSize;
    CKyPoint gap;
    bool enabled = true;
    bool pageWise = false;
    LBDisplay* display = nullptr;
    refcount_ptr<IKyImage2> selectedBackground;
    refcount_ptr<IKyImage2> normalBackground;
    CKyPoint inset;
    // -1 exactly when count is 0; otherwise from 0 to count - 1.
    int selected = -1;
    int count = 0;
    // Weak: a navigation button destroyed before the list leaves its slot empty.
    std::weak_ptr<CButtonInterf*> buttons[kButtonCount];
    CButtonInterf* defaultButton = nullptr;
    int columns = 1;
    int rows = 1;
    // The first line shown, kept a multiple of columns, so that a line stays in the same column
    // when the list scrolls.
    int top = 0;
    // Child slot indexes rather than pointers: a cell that is gone reads as null through GetChild
    // instead of dangling.
    std::vector<int> cells;
    refcount_ptr<LineFunctor> onSelection;
    refcount_ptr<LineFunctor> onRightPress;
    refcount_ptr<LineFunctor> onDoubleClick;
    IKyImage2* background = nullptr;
    CKyPoint backgroundPos{-1, -1};
    // The buttons are not owned and may outlive the list: their functors reach it only while it lives.
    CWeakSelf<CListBoxInterf> self;
};

CListBoxInterf::CListBoxInterf(CInterface* parent, const CKyRect* area, const CKyPoint& cellSize,
                               const CKyPoint& gap, const CKyPoint& inset)
    : CInterface(parent, area), m_d(new Private(this)) {
    m_d->cellSize = CKyPoint(std::max(1, cellSize.x), std::max(1, cellSize.y));
    m_d->gap = gap;
    m_d->inset = inset;
    Layout();
}

CListBoxInterf::~CListBoxInterf() {
    if (m_d->defaultButton) m_d->defaultButton->SetListBox(nullptr, {});
    delete m_d->background;
    delete m_d->display;
    delete m_d;
}

void CListBoxInterf::SetDisplay(LBDisplay* display) {
    if (display != m_d->display) delete m_d->display;
    m_d->display = display;
    Redraw(m_d->selected);
}

CListBoxInterf::LBDisplay* CListBoxInterf::GetDisplay() const {
    return m_d->display;
}

void CListBoxInterf::SetOnSelection(const refcount_ptr<LineFunctor>& functor) {
    m_d->onSelection = functor;
}

void CListBoxInterf::SetFunctor2(const refcount_ptr<LineFunctor>& functor) {
    m_d->onRightPress = functor;
}

void CListBoxInterf::SetOnDoubleClick(const refcount_ptr<LineFunctor>& functor) {
    m_d->onDoubleClick = functor;
}

void CListBoxInterf::SetButton(CButtonInterf* button, int which) {
    if (which < 0 || which >= kButtonCount) return;
    if (button) {
        CInterface* parent = button->GetParent();
        int index = -1;
        if (!parent || *parent->FindChild(&index, button) < 0) return;
    }
    m_d->buttons[which] = button ? button->GetWeak() : std::weak_ptr<CButtonInterf*>();
    // Indexed by which, so the order here must match the values of the button constants.
    static constexpr void (CListBoxInterf::*kHandlers[kButtonCount])() = {
        &CListBoxInterf::OnRowUp, &CListBoxInterf::OnRowDown, &CListBoxInterf::OnLeft,
        &CListBoxInterf::OnRight, &CListBoxInterf::OnPageUp,  &CListBoxInterf::OnPageDown};
    if (button) button->SetOnClick(m_d->self.Functor<CBFunctorDispatch0>(kHandlers[which]));
    Redraw(m_d->selected);
}

void CListBoxInterf::SetDefaultButton(CButtonInterf* button) {
    // A button left behind would clear the new default's slot when it is destroyed.
    if (m_d->defaultButton && m_d->defaultButton != button) m_d->defaultButton->SetListBox(nullptr, {});
    if (button)
        button->SetListBox(this, m_d->self.Functor<CBFunctorDispatch0>(&CListBoxInterf::ForgetDefaultButton));
    m_d->defaultButton = button;
}

void CListBoxInterf::ForgetDefaultButton() {
    m_d->defaultButton = nullptr;
}

void CListBoxInterf::SetLineBackground(bool selected, const refcount_ptr<IKyImage2>& image) {
    (selected ? m_d->selectedBackground : m_d->normalBackground) = image;
    Layout();
}

void CListBoxInterf::SetPageWise(bool pageWise) {
    m_d->pageWise = pageWise;
}

void CListBoxInterf::SetSelectedIndex(int n) {
    if (n < 0 || n >= m_d->count) return;
    const int old = m_d->selected;
    m_d->selected = n;
    Redraw(old);
}

int CListBoxInterf::GetSelectedIndex() const {
    return m_d->selected;
}

int CListBoxInterf::GetElementCount() const {
    return m_d->count;
}

void CListBoxInterf::SetElementCount(int n) {
    if (n < 0) return;
    m_d->count = n;
    // The first line becomes selected without a call to the selection functor.
    m_d->selected = n > 0 ? 0 : -1;
    Layout();
}

bool CListBoxInterf::GetLineRect(int line, CKyRect* out) const {
    *out = CKyRect();
    if (line < 0 || line >= m_d->count) return false;
    const int k = line - m_d->top;
    if (k < 0 || k >= static_cast<int>(m_d->cells.size())) return false;
    CInterface* cell = const_cast<CListBoxInterf*>(this)->GetChild(&m_d->cells[k]);
    if (!cell) return false;
    *out = *cell->GetArea();
    return true;
}

void CListBoxInterf::SetBackground(IKyImage2* image) {
    if (image != m_d->background) delete m_d->background;
    m_d->background = image;
    PlaceBackground();
}

void CListBoxInterf::PlaceBackground() {
    if (!m_d->background) {
        m_d->backgroundPos = CKyPoint(-1, -1);
        return;
    }
    CKyPoint size;
    m_d->background->GetSize(&size);
    const CKyRect& a = *GetArea();
    // Centres the image on the area: from x 100 to 300 the middle is 200, so an image 50 wide
    // starts at 175.
    m_d->backgroundPos = CKyPoint(((a.x1 + a.x2) >> 1) - size.x / 2, ((a.y1 + a.y2) >> 1) - size.y / 2);
}

void CListBoxInterf::Draw(IKyRenderer2* target) {
    if (m_d->background) m_d->background->Draw(target, &m_d->backgroundPos, nullptr, nullptr, nullptr);
    CInterface::Draw(target);
}

void CListBoxInterf::OnActivate(bool active, bool fromWindow) {
    // Redraw skips the cells while the list is inactive, so they are filled here when it becomes
    // active. A change of the window's activation alone leaves them as they are.
    if (active && !fromWindow && m_d->display) DrawLines();
    CInterface::OnActivate(active, fromWindow);
}

bool CListBoxInterf::SetArea(const CKyRect* r) {
    if (!CInterface::SetArea(r)) return false;
    Layout();
    PlaceBackground();
    return true;
}

void CListBoxInterf::Layout() {
    for (int& index : m_d->cells)
        RemoveChild(&index);
    m_d->cells.clear();

    const CKyRect& a = *GetArea();
    // One gap is added because the last column needs none after it: width 170, cell 50 and gap 10
    // give 180 / 60 = 3 columns, where 170 / 60 would give 2.
    const int spanX = a.x2 + m_d->gap.x - a.x1;
    const int spanY = a.y2 + m_d->gap.y - a.y1;
    const int pitchX = m_d->cellSize.x + m_d->gap.x;
    const int pitchY = m_d->cellSize.y + m_d->gap.y;
    // A gap that makes the pitch 0 or less still lays out one cell.
    m_d->columns = pitchX > 0 ? std::max(1, spanX / pitchX) : 1;
    m_d->rows = pitchY > 0 ? std::max(1, spanY / pitchY) : 1;
    m_d->top = 0;
    const CKyPoint size(std::min(m_d->cellSize.x, spanX), std::min(m_d->cellSize.y, spanY));

    const int visible = std::min(m_d->count, m_d->columns * m_d->rows);
    for (int i = 0; i < visible; ++i) {
        const CKyRect cellArea = CKyRect::FromPosSize(a.x1 + (i % m_d->columns) * pitchX,
                                                      a.y1 + (i / m_d->columns) * pitchY, size.x, size.y);
        auto* cell = new CWidgetInterf(this, &cellArea);
        // Stays -1 when AddChildAt refuses the cell, which then has no owner and is deleted here.
        int index = -1;
        AddChildAt(&index, cell);
        if (index < 0) {
            delete cell;
            continue;
        }
        m_d->cells.push_back(index);
        cell->SetOnRightDown(MakeFunctor(this, &CListBoxInterf::OnCellRightDown));
        cell->SetOnLeftDown(MakeFunctor(this, &CListBoxInterf::OnCellLeftDown));
        cell->SetOnDoubleClick(MakeFunctor(this, &CListBoxInterf::OnCellDoubleClick));
    }
    Redraw(-1);
}

void CListBoxInterf::Redraw(int oldSelected) {
    const int s = m_d->selected;
    if (s != -1) {
        const int t = m_d->top;
        const int c = m_d->columns;
        const int page = m_d->rows * c;
        int v = t;
        if (s - t < 0 || s - t >= page) {
            const int last = std::max(0, m_d->count - page);
            if (oldSelected == -1 || oldSelected == s)
                v = std::clamp(s, 0, last);
            else if (oldSelected > s)
                v = s;
            else
                v = s - (m_d->rows - 1) * c;
        }
        // Rounded down to the start of a row; any other value would shift the lines into different
        // columns.
        m_d->top = v - v % c;
    }
    if (IsActive() && m_d->display) DrawLines();
    UpdateButtons();
}

void CListBoxInterf::DrawLines() {
    const int n = m_d->count;
    for (size_t k = 0; k < m_d->cells.size(); ++k) {
        auto* cell = dynamic_cast<CWidgetInterf*>(GetChild(&m_d->cells[k]));
        if (!cell) continue;
        cell->SetImage(nullptr, CKyPoint(), 0);
        cell->SetImage(nullptr, CKyPoint(), 1);
        const CKyRect& area = *cell->GetArea();
        const CKyRect rect(area.x1 + m_d->inset.x, area.y1 + m_d->inset.y, area.x2 - m_d->inset.x,
                           area.y2 - m_d->inset.y);
        const int line = m_d->top + static_cast<int>(k);
        if (rect.IsEmpty() || line >= n) continue;
        const bool selected = line == m_d->selected;
        const refcount_ptr<IKyImage2>& background =
            selected ? m_d->selectedBackground : m_d->normalBackground;
        if (background) cell->SetImage(new CImage2RefCount(background), CKyPoint(), 0);
        if (m_d->display) cell->SetImage(m_d->display->CreateLineImage(rect, line, selected), m_d->inset, 1);
    }
}

bool CListBoxInterf::IsPossible(int which) const {
    const int s = m_d->selected;
    if (s == -1) return false;
    const int t = m_d->top;
    const int r = m_d->rows;
    const int c = m_d->columns;
    const int n = m_d->count;
    const int row = (s - t) / c;
    const int col = (s - t) % c;
    const int pageTop = t + (row / r) * r * c;
    const int pageLast = pageTop + r * c - 1;
    // The first line of the last row: in 3 columns, 14 lines give 14 - 1 - 1 = 12, and 12 lines
    // give 12 - 2 - 1 = 9. A selection exists here, so n is at least 1.
    const int lastRowStart = n - ((n - 1) % c) - 1;
    switch (which) {
    case kRowUp:
        return s >= c;
    case kRowDown:
        return s < lastRowStart;
    case kLeft:
        return col > 0;
    case kRight:
        return col < c - 1 && s < n - 1;
    case kPageUp:
        // Page-wise, a row must exist above the page; otherwise one above the selected line is
        // enough.
        return m_d->pageWise ? pageTop >= c : s >= c;
    case kPageDown:
        return m_d->pageWise ? pageLast < lastRowStart : s < lastRowStart;
    default:
        return false;
    }
}

void CListBoxInterf::UpdateButtons() {
    for (int which = 0; which < kButtonCount; ++which)
        if (const std::shared_ptr<CButtonInterf*> button = m_d->buttons[which].lock())
            (*button)->SetEnabled(m_d->enabled && IsPossible(which));
}

void CListBoxInterf::OnButton(int which) {
    // The rule that enables the buttons is applied again, so the steps below start from a possible
    // move; kRowUp, for example, cannot go below 0.
    if (!m_d->enabled || !IsPossible(which)) return;
    const int s = m_d->selected;
    const int c = m_d->columns;
    const int r = m_d->rows;
    const int n = m_d->count;
    const int col = (s - m_d->top) % c;
    int target = s;
    switch (which) {
    case kRowUp:
        target = s - c;
        break;
    case kRowDown:
        target = std::min(n - 1, s + c);
        break;
    case kLeft:
        target = s - 1;
        break;
    case kRight:
        target = s + 1;
        break;
    case kPageUp:
        target = std::max(s - c * r, col);
        break;
    case kPageDown:
        target = std::min(s + c * r, std::min(((n - 1) / c) * c + col, n - 1));
        break;
    default:
        return;
    }
    SelectAndNotify(target);
}

// The click functors carry no argument, so each button has a method that supplies its number.
void CListBoxInterf::OnRowUp() {
    OnButton(kRowUp);
}

void CListBoxInterf::OnRowDown() {
    OnButton(kRowDown);
}

void CListBoxInterf::OnLeft() {
    OnButton(kLeft);
}

void CListBoxInterf::OnRight() {
    OnButton(kRight);
}

void CListBoxInterf::OnPageUp() {
    OnButton(kPageUp);
}

void CListBoxInterf::OnPageDown() {
    OnButton(kPageDown);
}

int CListBoxInterf::LineOfCell(CWidgetInterf* cell) const {
    for (size_t i = 0; i < m_d->cells.size(); ++i) {
        if (const_cast<CListBoxInterf*>(this)->GetChild(&m_d->cells[i]) != cell) continue;
        const int line = m_d->top + static_cast<int>(i);
        return line < m_d->count ? line : -1;
    }
    return -1;
}

void CListBoxInterf::SelectAndNotify(int n) {
    if (n < 0 || n >= m_d->count || !m_d->enabled) return;
    // Done before the call, so the functor finds the new selection in place. A press on the line
    // already selected is reported too.
    SetSelectedIndex(n);
    // Held, so that the functor may delete the list.
    if (refcount_ptr<LineFunctor> f = m_d->onSelection) (*f)(n);
}

void CListBoxInterf::OnCellLeftDown(CWidgetInterf* cell, const CKyPoint&) {
    const int line = LineOfCell(cell);
    if (!m_d->enabled || line < 0) return;
    SelectAndNotify(line);
}

void CListBoxInterf::OnCellRightDown(CWidgetInterf* cell, const CKyPoint&) {
    const int line = LineOfCell(cell);
    if (!m_d->enabled || line < 0) return;
    // A right press reports the line without selecting it.
    if (refcount_ptr<LineFunctor> f = m_d->onRightPress) (*f)(line);
}

void CListBoxInterf::OnCellDoubleClick(CWidgetInterf* cell) {
    const int line = LineOfCell(cell);
    if (!m_d->enabled || line < 0) return;
    // The functor takes precedence; the default button is clicked only when none is set.
    if (refcount_ptr<LineFunctor> f = m_d->onDoubleClick)
        (*f)(line);
    else if (m_d->defaultButton)
        m_d->defaultButton->ClickIfEnabled();
}
