#pragma once
// Popups: a dialog window over the screen whose content is a dialog of the script, and the popup
// that also holds a task manager and routes its input to its task before its children, as the
// game's screens do. A popup whose dialog cannot be built logs "Can't create dialog <name>" and
// stays an empty popup: GetDialog answers null and it hides nothing beneath it.
#include "Interface/CInterfDialog.h"
#include "Interface/CTaskManager.h"

class CDialogInterf;

class CPopupDialogInterf : public CInterfDialog {
public:
    // The script dialog `name`, centred in the rectangle or, without one, in the popup's own area;
    // its cursor becomes the popup's.
    CPopupDialogInterf(const char* name, const CKyRect* centreRect);
    ~CPopupDialogInterf() override;

    // The script dialog (a child of the popup), or null when it could not be built.
    CDialogInterf* GetDialog() const;
    // The dialog's clip area and opacity; an empty popup hides nothing.
    const CKyRect* GetOpaqueArea() override;
    bool IsOpaque() override;

private:
    CDialogInterf* m_dialog;
};

class CPopupInterf : public CPopupDialogInterf, public ITaskManagerHolder {
public:
    // ownerTask is kept for GetTask only.
    CPopupInterf(const char* name, ITask* ownerTask, const CKyRect* centreRect);
    ~CPopupInterf() override;

    ITask* GetTask() const;

    // Moves reach the task (answer ignored) and the children; presses and keys go to the task
    // first and to the children only when the task declines.
    bool OnMouseMove(const CKyPoint& pos) override;
    bool OnMouseButton(unsigned int message, const CKyPoint& pos) override;
    bool OnKeyboard(unsigned int key, unsigned int repeat) override;
    refcount_ptr<CImageLayer> GetCursorAt(const CKyPoint& pos) override;

    CTaskManager* GetTaskManager() override;
    ITask* CreateDefaultTask() override;

private:
    struct Private;
    Private* m_d;
};
