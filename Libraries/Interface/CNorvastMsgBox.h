#pragma once
// The message box: a popup over the screen built from a script dialog ("DLG_MESSAGE_BOX" unless
// named) showing one text and answering with one button (OK, or Escape), two (yes by Enter, no by
// Escape) or none. The answer goes to a button handler; an act handler can run an action once the
// box has been on screen for ten idle passes of the loop. Whoever pushes the box owns it.
//
// CTaskMsgBox is the task that shows a message box and keeps its screen in that input mode until
// the box is answered.
#include "Interface/CPopupInterf.h"
#include "Interface/CTaskManager.h"
#include "KyKernel/CUIManager.h"

class CNorvastMsgBox;

class CNorMsgBoxButtonHandler {
public:
    virtual ~CNorMsgBoxButtonHandler() = default;
    // answer: true for OK and yes, false for no.
    virtual void OnButton(CNorvastMsgBox* box, bool answer) = 0;
};

// Takes the box off the interface manager's stack and deletes it.
class CNorMsgBoxButtonHandlerStd : public CNorMsgBoxButtonHandler {
public:
    void OnButton(CNorvastMsgBox* box, bool answer) override;
};

// Calls a member function (box, answer) of an object.
template <class C, void (C::*Method)(CNorvastMsgBox*, bool)>
class CNorMsgBoxButtonHandlerTempl : public CNorMsgBoxButtonHandler {
public:
    explicit CNorMsgBoxButtonHandlerTempl(C* object) : m_object(object) {}
    void OnButton(CNorvastMsgBox* box, bool answer) override { (m_object->*Method)(box, answer); }

private:
    C* m_object;
};

class CNorMsgBoxActHandler {
public:
    virtual ~CNorMsgBoxActHandler() = default;
    // The action to run once the box is on screen; expected to close the box.
    virtual void OnAct(CNorvastMsgBox* box) = 0;
};

class CNorvastMsgBox : public CPopupDialogInterf {
public:
    // Mode 0: one button, "BTN_OK" (Enter) or Escape answers true. Mode 1: "BTN_YES" (Enter)
    // answers true, "BTN_NO" (Escape) false. Other modes: no button. The box takes both handlers; a
    // null text leaves "TXT_INFO" as the script has it.
    CNorvastMsgBox(const char* text, int mode, CNorMsgBoxButtonHandler* buttonHandler,
                   CNorMsgBoxActHandler* actHandler, const char* dialogName);
    ~CNorvastMsgBox() override;

    // Shows the text in the dialog's "TXT_INFO".
    void SetText(const char* text);
    // Call the button handler with true or false; the handler stays and can be called again.
    void OnYes();
    void OnNo();

    // The children first; then Escape answers true in the one-button mode.
    bool OnKeyboard(unsigned int key, unsigned int repeat) override;
    // The first activation by the stack starts the idle passes of the act handler.
    void OnActivate(bool active, bool fromWindow) override;

private:
    bool OnIdle();

    struct Private;
    Private* m_d;
};

class CTaskMsgBox : public CFreeTask {
public:
    // Makes the box (default dialog) with an answer handler of the task's own and pushes it on the
    // interface manager's stack; keeps the caller's handler.
    CTaskMsgBox(CTaskManager* manager, const char* text, int mode, CNorMsgBoxButtonHandler* handler,
                CNorMsgBoxActHandler* actHandler);
    // Takes the box off the stack and deletes it, without an answer; deletes the caller's handler.
    ~CTaskMsgBox() override;

    CNorvastMsgBox* GetBox() const;

    // The box's answer: the box leaves the stack, the default task becomes current (deleting this
    // task), the caller's handler runs with the box still alive, then handler and box are deleted.
    void OnAnswer(bool answer);

private:
    struct Private;
    Private* m_d;
};
