/*
 * Puts a script dialog inside a popup and, in CPopupInterf, places a task ahead of the ordinary
 * input handling. The dialog is built once in the constructor and is asked for the popup's opaque
 * area and opacity from then on. CPopupInterf owns a task manager and offers moves, presses, keys
 * and cursor requests to its current task before turning to CInterface.
 */
#include "Interface/CPopupInterf.h"

#include "Interface/CDialogInterf.h"
#include "Interface/CImageLayer.h"
#include "Interface/InterfUtils.h"

#include <cstdio>

CPopupDialogInterf::CPopupDialogInterf(const char* name, const CKyRect* centreRect)
    : m_dialog(CreateDialogInterfCentred(this, name, centreRect ? centreRect : GetArea())) {
    if (!m_dialog) {
        char line[256];
        // A name too long for the 256 bytes is cut short, terminator included, rather than
        // overrunning the buffer.
        std::snprintf(line, sizeof(line), "Can't create dialog %s", name ? name : "");
        LogDialogError(line);
        return;
    }
    SetCursor(m_dialog->GetCursor());
}

CPopupDialogInterf::~CPopupDialogInterf() = default;

CDialogInterf* CPopupDialogInterf::GetDialog() const {
    return m_dialog;
}

const CKyRect* CPopupDialogInterf::GetOpaqueArea() {
    return m_dialog ? m_dialog->GetOpaqueArea() : CInterfDialog::GetOpaqueArea();
}

bool CPopupDialogInterf::IsOpaque() {
    return m_dialog ? m_dialog->IsOpaque() : false;
}

struct CPopupInterf::Private {
    CTaskManager* taskManager;
    ITask* ownerTask;
};

CPopupInterf::CPopupInterf(const char* name, ITask* ownerTask, const CKyRect* centreRect)
    : CPopupDialogInterf(name, centreRect), m_d(new Private{nullptr, ownerTask}) {
    m_d->taskManager = new CTaskManager(this);
}

// The owner task is not deleted here, since the popup only borrows it.
CPopupInterf::~CPopupInterf() {
    delete m_d->taskManager;
    delete m_d;
}

ITask* CPopupInterf::GetTask() const {
    return m_d->ownerTask;
}

bool CPopupInterf::OnMouseMove(const CKyPoint& pos) {
    m_d->taskManager->GetTask()->OnMouseMove(pos);
    return CInterface::OnMouseMove(pos);
}

bool CPopupInterf::OnMouseButton(unsigned int message, const CKyPoint& pos) {
    // The task's true ends the press here; CInterface sees it only after a false.
    return m_d->taskManager->GetTask()->OnMouseButton(message, pos) ||
           CInterface::OnMouseButton(message, pos);
}

bool CPopupInterf::OnKeyboard(unsigned int key, unsigned int repeat) {
    return m_d->taskManager->GetTask()->OnKeyboard(key, repeat) || CInterface::OnKeyboard(key, repeat);
}

refcount_ptr<CImageLayer> CPopupInterf::GetCursorAt(const CKyPoint& pos) {
    // A null cursor from the task leaves the choice to CInterface.
    refcount_ptr<CImageLayer> cursor = m_d->taskManager->GetTask()->GetCursor(pos);
    return cursor ? cursor : CInterface::GetCursorAt(pos);
}

CTaskManager* CPopupInterf::GetTaskManager() {
    return m_d->taskManager;
}

ITask* CPopupInterf::CreateDefaultTask() {
    return new CNullTask(m_d->taskManager);
}
