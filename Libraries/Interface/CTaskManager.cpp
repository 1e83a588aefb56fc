/*
 * Owns the one current task and replaces it on request, asking the holder for a default task when
 * it is given none or has none. CFreeTask answers false to each event, so a derived task overrides
 * only what it handles. CTaskManagerHolderFake is the holder of a manager it owns itself.
 */
#include "Interface/CTaskManager.h"

#include "Interface/CImageLayer.h"
#include "Interface/CInterfManager.h"

struct CTaskManager::Private {
    ITaskManagerHolder* holder;
    ITask* task = nullptr;
};

CTaskManager::CTaskManager(ITaskManagerHolder* holder) : m_d(new Private{holder}) {}

CTaskManager::~CTaskManager() {
    // Emptied first, so that a task's destructor asking its manager finds no task.
    ITask* task = m_d->task;
    m_d->task = nullptr;
    delete task;
    delete m_d;
}

void CTaskManager::SetTask(ITask* task) {
    if (!task) task = m_d->holder->CreateDefaultTask();
    ITask* old = m_d->task;
    m_d->task = task;
    // Deleted last, so the old task's destructor already finds the new one current.
    if (old != task) delete old;
}

ITask* CTaskManager::GetTask() {
    if (!m_d->task) m_d->task = m_d->holder->CreateDefaultTask();
    return m_d->task;
}

ITaskManagerHolder* CTaskManager::GetHolder() const {
    return m_d->holder;
}

CFreeTask::CFreeTask(CTaskManager* manager) : m_manager(manager), m_interfManager(GetInterfManager()) {}

CFreeTask::~CFreeTask() = default;

bool CFreeTask::OnMouseMove(const CKyPoint&) {
    return false;
}

bool CFreeTask::OnMouseButton(unsigned int, const CKyPoint&) {
    return false;
}

bool CFreeTask::OnKeyboard(unsigned int, unsigned int) {
    return false;
}

refcount_ptr<CImageLayer> CFreeTask::GetCursor(const CKyPoint&) {
    return {};
}

CTaskManager* CFreeTask::GetTaskManager() {
    return m_manager;
}

const refcount_ptr<CInterfManager>& CFreeTask::GetInterfManagerRef() const {
    return m_interfManager;
}

CNullTask::CNullTask(CTaskManager* manager) : CFreeTask(manager) {}

// Passing this before construction is finished works because the manager only stores the pointer
// and asks for a default task later, on demand.
CTaskManagerHolderFake::CTaskManagerHolderFake() : m_manager(new CTaskManager(this)) {}

CTaskManagerHolderFake::~CTaskManagerHolderFake() {
    delete m_manager;
}

CTaskManager* CTaskManagerHolderFake::GetTaskManager() {
    return m_manager;
}

ITask* CTaskManagerHolderFake::CreateDefaultTask() {
    return new CNullTask(m_manager);
}
