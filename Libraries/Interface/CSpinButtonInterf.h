#pragma once
// Steps through a list of option texts with two buttons of the same dialog, showing the current
// option in a text box. The buttons are not owned; each is enabled only while its step is possible.
#include "Interface/CInterface.h"
#include "KyBase/CBFunctorDispatch.h"

#include <string>
#include <vector>

class CButtonInterf;
class CTextBoxInterf;
class IKyImage2;

class CSpinButtonInterf : public CInterface {
public:
    // Called with the spin button after a step by one of its buttons.
    using ChangeFunctor = CBFunctorDispatch1<CSpinButtonInterf*>;

    CSpinButtonInterf(CInterface* parent, const CKyRect* area);
    ~CSpinButtonInterf() override;

    // The background, then the children.
    void Draw(IKyRenderer2* target) override;
    // The text box takes the same area and the background is centred again.
    bool SetArea(const CKyRect* r) override;

    // The first option becomes the current one (none for an empty list).
    void SetOptions(const std::vector<std::string>& options);
    // The decimal texts of the values.
    void SetNumericOptions(const std::vector<int>& values);
    // The current option, or -1.
    int GetSelected() const;
    // Ignored out of range; calls no functor.
    void SetSelected(int n);
    // "" out of range.
    const char* GetOptionText(int n) const;
    // Mark-up put in front of the shown text.
    void SetTextFormat(const char* format);
    // A button that is not in its parent's child list is refused; null empties the slot.
    void SetButton(CButtonInterf* button, bool increase);
    void SetOnChange(const refcount_ptr<ChangeFunctor>& functor);
    // Taken, centred in the area; null removes it.
    void SetBackground(IKyImage2* image);
    // One option on or back, when possible, then the change functor; no wrap-around.
    void Increase();
    void Decrease();
    CTextBoxInterf* GetTextBox();

private:
    void Refresh();
    void PlaceBackground();

    struct Private;
    Private* m_d;
};
