/*
 * Drives a check-box style control by laying one push button over its own area and swapping that
 * button's pictures. The images are held here, and the button gets weak views of them, picked by
 * RefreshImages from the checked flag. A click enters at OnInnerClick, which flips the flag,
 * refreshes the views and then fires the functor. Tooltip, enabling and hot keys are forwarded to
 * the button, which is looked up on every call and may be null.
 */
#include "Interface/CToggleButton.h"

#include "Display2/IKyImage2.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CImage2Views.h"

struct CToggleButton::Private {
    // Passed by address to AddChildAt, GetChild and RemoveChild; -1 before the button is added.
    int buttonIndex = -1;
    bool checked = false;
    refcount_ptr<ToggleFunctor> onToggle;
    refcount_ptr<IKyImage2> images[kImageCount];
};

CToggleButton::CToggleButton(CInterface* parent, const CKyRect* area)
    : CInterface(parent, area), m_d(new Private) {
    const CKyRect buttonArea = *GetArea();
    auto* button = new CButtonInterf(this, &buttonArea);
    AddChildAt(&m_d->buttonIndex, button);
    button->SetOnClick(MakeFunctor(this, &CToggleButton::OnInnerClick));
    button->SetEnabled(true);
}

CToggleButton::~CToggleButton() {
    // The inner button shows views of the toggle's images: it goes first.
    if (GetButton()) RemoveChild(&m_d->buttonIndex);
    delete m_d;
}

CButtonInterf* CToggleButton::GetButton() {
    return static_cast<CButtonInterf*>(GetChild(&m_d->buttonIndex));
}

// The base takes the rectangle first, then the button takes the same one; true means that both
// accepted it.
bool CToggleButton::SetArea(const CKyRect* r) {
    if (!CInterface::SetArea(r)) return false;
    CButtonInterf* button = GetButton();
    return button && button->SetArea(r);
}

void CToggleButton::SetTooltip(const refcount_ptr<CTooltipInfo>& tooltip) {
    if (CButtonInterf* button = GetButton()) button->SetTooltip(tooltip);
}

const refcount_ptr<CTooltipInfo>& CToggleButton::GetTooltip() {
    if (CButtonInterf* button = GetButton()) return button->GetTooltip();
    return CInterface::GetTooltip();
}

void CToggleButton::SetImage(IKyImage2* image, int index) {
    if (index < 0 || index >= kImageCount) {
        delete image;
        return;
    }
    CButtonInterf* button = GetButton();
    // The button's views refer weakly to the images, so they are all dropped before a replaced
    // image can be deleted; RefreshImages makes new ones.
    if (button)
        for (int state = 0; state < CButtonInterf::kStateCount; ++state)
            button->SetImage(nullptr, state);
    // Passing the image that the slot already holds leaves its ownership alone and only rebuilds
    // the views.
    if (m_d->images[index].get() != image) m_d->images[index] = refcount_ptr<IKyImage2>(image);
    RefreshImages();
}

void CToggleButton::SetEnabled(bool enabled) {
    if (CButtonInterf* button = GetButton()) button->SetEnabled(enabled);
}

bool CToggleButton::IsEnabled() {
    CButtonInterf* button = GetButton();
    return button && button->IsEnabled();
}

void CToggleButton::FireToggled() {
    // Held: the callback may delete the toggle.
    if (refcount_ptr<ToggleFunctor> f = m_d->onToggle) (*f)(m_d->checked, this);
}

void CToggleButton::SetChecked(bool checked) {
    m_d->checked = checked;
    RefreshImages();
}

bool CToggleButton::IsChecked() const {
    return m_d->checked;
}

void CToggleButton::SetOnToggle(const refcount_ptr<ToggleFunctor>& functor) {
    m_d->onToggle = functor;
}

void CToggleButton::AddHotKey(int key) {
    if (CButtonInterf* button = GetButton()) button->AddHotKey(key);
}

unsigned int CToggleButton::GetHotKeyCount() {
    CButtonInterf* button = GetButton();
    return button ? button->GetHotKeyCount() : 0;
}

const int* CToggleButton::GetHotKey(const unsigned int* n) {
    CButtonInterf* button = GetButton();
    return button ? button->GetHotKey(n) : nullptr;
}

void CToggleButton::RefreshImages() {
    CButtonInterf* button = GetButton();
    if (!button) return;
    // Both tables are indexed by button state: state 1 shows image 4 when checked and image 1 when
    // unchecked. The fourth entry is the same in both, so that state looks alike either way.
    static constexpr int kShownWhenChecked[CButtonInterf::kStateCount] = {kCheckedNormal, kCheckedOver,
                                                                          kCheckedPressed, kDisabledImage};
    static constexpr int kShownWhenUnchecked[CButtonInterf::kStateCount] = {
        kUncheckedNormal, kUncheckedOver, kUncheckedPressed, kDisabledImage};
    const int* shown = m_d->checked ? kShownWhenChecked : kShownWhenUnchecked;
    for (int state = 0; state < CButtonInterf::kStateCount; ++state) {
        IKyImage2* image = m_d->images[shown[state]].get();
        // An empty slot clears the button's picture for that state.
        button->SetImage(image ? new CImage2DupWeak(image) : nullptr, state);
    }
}

// The functor comes last: it sees the new state, and no member is touched after a callback that
// may have deleted the toggle.
void CToggleButton::OnInnerClick() {
    SetChecked(!m_d->checked);
    FireToggled();
}
