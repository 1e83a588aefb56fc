#pragma once
// The process-wide interface manager: a stack of full-screen root interfaces whose top receives the
// main window's mouse, key and activation events and is drawn every frame as the presentation of
// level 1. Whoever pushes an interface owns it. Held by a process-wide counted pointer.
#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"
#include "Display2/CKyPresentationManager.h"

class CInterface;
class CUIManager;
class IInterfCursor;
class IInterfTooltip;

// Answers true when it used the key (virtual key, repeat count); the interfaces then never see it.
using CInterfKeyHook = CBFunctorDispatch2wRet<unsigned short, unsigned short, bool>;

class CInterfManager {
public:
    virtual ~CInterfManager() = default;

    virtual bool IsStackEmpty() = 0;
    virtual CInterface* GetTopInterface() = 0;
    // The interface directly under i; null when i is the bottom or not on the stack.
    virtual CInterface* GetInterfaceBelow(CInterface* i) = 0;
    // Refuses null, an interface with a parent, one not covering exactly the screen area and one on
    // the stack already. The old
    // top is deactivated, i activated; the release of the click that caused the push is swallowed.
    virtual bool PushInterface(CInterface* i) = 0;
    // The removed top (not deleted), or null when the stack is empty.
    virtual CInterface* PopInterface() = 0;
    // The top: as PopInterface; lower: taken out without activation calls. False when not there.
    virtual bool RemoveInterface(CInterface* i) = 0;
    // Takes every interface off the stack, top first, and deletes it; no activation calls.
    virtual void ClearInterfaces() = 0;
    // Takes the presentation drawn under a top that wants it; deletes the previous one.
    virtual void SetBackground(CKyPresentationManager::IPresentation* p) = 0;
    // i receives every mouse event instead of the top.
    virtual bool SetCapture(CInterface* i) = 0;
    virtual void ReleaseCapture() = 0;
    virtual CInterface* GetCapture() = 0;
    // An empty pointer removes the hook.
    virtual void SetKeyHook(const refcount_ptr<CInterfKeyHook>& hook) = 0;
    virtual void EnableInput(bool on) = 0;
    virtual bool IsInputEnabled() = 0;
    // (0, 0, width, height) of the display.
    virtual const CKyRect* GetScreenArea() = 0;
    virtual void UpdateScreenArea() = 0;
    virtual int GetPalette() = 0;
    // The tooltip and cursor add-ons; null while the manager makes none.
    virtual IInterfTooltip* GetTooltip() = 0;
    virtual IInterfCursor* GetCursor() = 0;

    // Called by an interface's destructor: takes it off the stack without activation calls.
    virtual void ForgetInterface(CInterface* i) = 0;
};

// Makes the process-wide manager. False when one exists already, the palette is 0, a manager
// argument is empty or the presentation level 1 is taken.
bool CreateInterfManager(const refcount_ptr<CUIManager>& uiManager,
                         const refcount_ptr<CKyPresentationManager>& presentationManager,
                         const CKyRect& interfaceArea, int palette);
// A counted copy of the process-wide pointer (empty before creation).
refcount_ptr<CInterfManager> GetInterfManager();
// Empties the process-wide pointer; the manager goes with the last interface that holds it. For the
// end of the program (and of each test).
void ReleaseInterfManager();
// The w x h interface area centred in the display area.
CKyRect CenteredInterfaceArea(const CKyRect& display, int32_t width, int32_t height);
