/*
 * Routes window events to the current task and to the CInterface handlers. Button and key events
 * rely on short-circuit evaluation, so the second party is called only when the first answers
 * false. Each handler asks the task manager for the task again, so no task pointer is held here
 * between events.
 */
#include "Interface/CFullScreenInterf.h"

#include "Interface/CImageLayer.h"

struct CFullScreenInterf::Private {
    CTaskManager* taskManager;
    bool childrenFirst;
};

CFullScreenInterf::CFullScreenInterf(bool childrenFirst) : m_d(new Private{nullptr, childrenFirst}) {
    // Made once m_d is in place, because the manager receives this object and the holder methods
    // read m_d. Until this assignment is done, GetTaskManager answers null.
    m_d->taskManager = new CTaskManager(this);
}

CFullScreenInterf::~CFullScreenInterf() {
    delete m_d->taskManager;
    delete m_d;
}

bool CFullScreenInterf::OnMouseMove(const CKyPoint& pos) {
    m_d->taskManager->GetTask()->OnMouseMove(pos);
    return CInterface::OnMouseMove(pos);
}

bool CFullScreenInterf::OnMouseButton(unsigned int message, const CKyPoint& pos) {
    if (m_d->childrenFirst)
        return CInterface::OnMouseButton(message, pos) ||
               m_d->taskManager->GetTask()->OnMouseButton(message, pos);
    return m_d->taskManager->GetTask()->OnMouseButton(message, pos) ||
           CInterface::OnMouseButton(message, pos);
}

bool CFullScreenInterf::OnKeyboard(unsigned int key, unsigned int repeat) {
    if (m_d->childrenFirst)
        return CInterface::OnKeyboard(key, repeat) || m_d->taskManager->GetTask()->OnKeyboard(key, repeat);
    return m_d->taskManager->GetTask()->OnKeyboard(key, repeat) || CInterface::OnKeyboard(key, repeat);
}

void CFullScreenInterf::OnActivate(bool active, bool fromWindow) {
    m_d->taskManager->GetTask();
    CInterface::OnActivate(active, fromWindow);
}

refcount_ptr<CImageLayer> CFullScreenInterf::GetCursorAt(const CKyPoint& pos) {
    refcount_ptr<CImageLayer> cursor = m_d->taskManager->GetTask()->GetCursor(pos);
    return cursor ? cursor : CInterface::GetCursorAt(pos);
}

CTaskManager* CFullScreenInterf::GetTaskManager() {
    return m_d->taskManager;
}

ITask* CFullScreenInterf::CreateDefaultTask() {
    return new CNullTask(m_d->taskManager);
}
