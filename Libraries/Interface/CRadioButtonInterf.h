#pragma once
// Binds toggle buttons into a group of which one is selected. The group draws nothing and never
// holds the mouse; it does not own its toggles (their dialog does). A toggle that outlives its group
// calls nothing of it.
#include "Interface/CInterface.h"
#include "KyBase/CBFunctorDispatch.h"

class CToggleButton;

class CRadioButtonInterf : public CInterface {
public:
    // The new selected index, after a click changed it.
    using SelectFunctor = CBFunctorDispatch1<int>;

    explicit CRadioButtonInterf(CInterface* parent);
    ~CRadioButtonInterf() override;

    // The toggle's index in the group; -1 for null, a toggle without a parent or one already in the
    // group. The first toggle added becomes the selected one.
    int AddButton(CToggleButton* button);
    // Ignored out of range and for a disabled entry; calls no functor.
    void SetSelected(int n);
    // Disabling the selected entry selects the lowest enabled one (-1 when none); calls no functor.
    void SetEnabled(int n, bool enabled);
    void SetGroupEnabled(bool enabled);
    int GetCount() const;
    // The selected index, or -1.
    int GetSelected() const;
    void SetOnSelect(const refcount_ptr<SelectFunctor>& functor);

private:
    void Refresh();
    void OnToggled(bool checked, CToggleButton* button);

    struct Private;
    Private* m_d;
};
