#pragma once
// A two-state button around an inner push button: seven images (unchecked normal, over, pressed;
// checked normal, over, pressed; disabled), of which the inner button shows views. A click flips
// the state and calls the toggled functor.
#include "Interface/CInterface.h"
#include "KyBase/CBFunctorDispatch.h"

class CButtonInterf;
class IKyImage2;

class CToggleButton : public CInterface {
public:
    // (checked, toggle).
    using ToggleFunctor = CBFunctorDispatch2<bool, CToggleButton*>;
    enum LImage : int {
        kUncheckedNormal = 0,
        kUncheckedOver = 1,
        kUncheckedPressed = 2,
        kCheckedNormal = 3,
        kCheckedOver = 4,
        kCheckedPressed = 5,
        kDisabledImage = 6,
        kImageCount = 7
    };

    CToggleButton(CInterface* parent, const CKyRect* area);
    ~CToggleButton() override;

    bool SetArea(const CKyRect* r) override;
    // Kept by the inner button, which adds the hot-key names.
    void SetTooltip(const refcount_ptr<CTooltipInfo>& tooltip) override;
    const refcount_ptr<CTooltipInfo>& GetTooltip() override;

    // The toggle takes the image of index 0 to 6; another index deletes it.
    virtual void SetImage(IKyImage2* image, int index);
    virtual void SetEnabled(bool enabled);
    virtual bool IsEnabled();
    // Calls the toggled functor with the present state.
    virtual void FireToggled();

    // Does not call the toggled functor.
    void SetChecked(bool checked);
    bool IsChecked() const;
    void SetOnToggle(const refcount_ptr<ToggleFunctor>& functor);
    void AddHotKey(int key);
    unsigned int GetHotKeyCount();
    const int* GetHotKey(const unsigned int* n);
    CButtonInterf* GetButton();

private:
    void RefreshImages();
    void OnInnerClick();

    struct Private;
    Private* m_d;
};
