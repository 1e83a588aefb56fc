#pragma once
// The push button: one of four images by its state (normal, pointer over it, pressed, disabled), a
// click callback fired when a press is released over it or when one of its hot keys is pressed, an
// optional repeat of the click while it is held, and the names of its hot keys added to its tooltip.
//
// A hot key does not click inside the key event: the button posts "KY_BUTTON_KEY" naming itself by
// a process-unique serial and clicks when the message loop delivers it, so that a button deleted
// meanwhile (and another made in its memory) receives nothing.
#include "Interface/CInterface.h"
#include "KyBase/CBFunctorDispatch.h"
#include "PlatformWindow/KyMsg.h"

#include <list>
#include <memory>
#include <string>

class CListBoxInterf;
class CWidgetInterf;
class IKyImage2;

class CButtonInterf : public CInterface {
public:
    enum LState : int { kNormal = 0, kOver = 1, kPressed = 2, kDisabled = 3, kStateCount = 4 };
    static constexpr const char* kKeyMessageName = "KY_BUTTON_KEY";
    // Buttons whose area is no more than this wide and high click only by hot key.
    static constexpr int kMinClickSize = 5;

    CButtonInterf(CInterface* parent, const CKyRect* area);
    ~CButtonInterf() override;

    // Ctrl or Alt held: false at once. A hot key posts the key message; the answer is always false,
    // so that later siblings see the key too.
    bool OnKeyboard(unsigned int key, unsigned int repeat) override;
    // Deactivation drops a press without a click.
    void OnActivate(bool active, bool fromWindow) override;
    // The child's tooltip, else the own one extended by the hot-key text.
    refcount_ptr<CTooltipInfo> GetTooltipAt(const CKyPoint& pos) override;
    // The widget takes the same area.
    bool SetArea(const CKyRect* r) override;

    virtual void SetOnClick(const refcount_ptr<CBFunctorDispatch0>& functor);
    // A key already in the list changes nothing.
    virtual void AddHotKey(int key);
    virtual void RemoveHotKey(int key);
    virtual unsigned int GetHotKeyCount();
    // Null when n is null or not below the count.
    virtual const int* GetHotKey(const unsigned int* n);
    // The button takes the image for state 0 to 3 (deleting the one it replaces); another state
    // deletes the image and stores nothing.
    virtual void SetImage(IKyImage2* image, int state);
    virtual void SetEnabled(bool enabled);
    virtual bool IsEnabled();
    // Milliseconds between repeated clicks while the button is held; 0 does not repeat.
    virtual void SetRepeatInterval(int ms);
    virtual int GetRepeatInterval();
    // Calls the click functor, unless the button is too small for mouse clicks and no hot key fired.
    virtual void Click();

    void ClickIfEnabled();
    // The list box whose default button this is: `detach` is called when the button goes first.
    void SetListBox(CListBoxInterf* listBox, const refcount_ptr<CBFunctorDispatch0>& detach);
    CListBoxInterf* GetListBox() const;

    // "(" the hot-key names ")", or empty.
    const std::string& GetHotKeyText() const;
    // The state whose image is shown.
    int GetShownState() const;
    bool IsPressed() const;
    // What the key message carries in wParam.
    ky::WParam GetSerial() const;
    // A handle that answers the button only while it lives (for controls that refer to it).
    std::weak_ptr<CButtonInterf*> GetWeak() const;

private:
    void Show(int state);
    void ShowIdle();
    void RebuildHotKeyText();
    void OnWidgetMove(CWidgetInterf* widget, const CKyPoint& pos, unsigned int flags);
    void OnWidgetLeftDown(CWidgetInterf* widget, const CKyPoint& pos);
    void OnWidgetLeftUp(CWidgetInterf* widget, const CKyPoint& pos, bool inside, bool wasPressed);
    void OnRepeatTick();
    void OnButtonKeyMessage(ky::WParam wParam, ky::LParam lParam);
    CWidgetInterf* Widget();

    struct Private;
    Private* m_d;
};

// The process-wide names of virtual keys shown in tooltips. A null or empty name is ignored.
void RegisterKeyName(int key, const char* name);
// The registered name; else a digit or letter code (48-57, 65-90, 97-122) appends its character;
// else `out` is left as it was.
void GetKeyName(int key, std::string& out);
// "(" the names of the named keys joined by ", " ")", or empty when no key has a name.
void BuildHotKeyText(const std::list<int>& keys, std::string& out);
// Empties the table (tests).
void ClearKeyNames();
