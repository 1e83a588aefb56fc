#pragma once
// Input modes of a screen. A screen is in one mode at a time (selecting, aiming, dragging, waiting
// for an answer); each mode is a task, and the screen's task manager holds exactly one current task,
// to which the screen routes its mouse and key events. Making another task current deletes the old
// one; without a task the manager falls back to its holder's default task, which does nothing.
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

class CImageLayer;
class CInterfManager;
class CTaskManager;
class ITask;

class ITaskManagerHolder {
public:
    virtual ~ITaskManagerHolder() = default;
    virtual CTaskManager* GetTaskManager() = 0;
    // A new task (the caller owns it) to fall back to when no task is set.
    virtual ITask* CreateDefaultTask() = 0;
};

class CTaskManager {
public:
    explicit CTaskManager(ITaskManagerHolder* holder);
    // Deletes the current task.
    virtual ~CTaskManager();
    CTaskManager(const CTaskManager&) = delete;
    CTaskManager& operator=(const CTaskManager&) = delete;

    // The task becomes current (null: the holder's default task); the previous one is deleted
    // unless it is the new one. A task that replaces itself must not touch its members afterwards.
    void SetTask(ITask* task);
    // The current task, the holder's default one made current when there is none; never null.
    ITask* GetTask();
    ITaskManagerHolder* GetHolder() const;

private:
    struct Private;
    Private* m_d;
};

class ITask {
public:
    virtual ~ITask() = default;
    // Each answers true when it handled the event.
    virtual bool OnMouseMove(const CKyPoint& pos) = 0;
    // message: 513 left press, 514 left release, 516 right press, 517 right release.
    virtual bool OnMouseButton(unsigned int message, const CKyPoint& pos) = 0;
    virtual bool OnKeyboard(unsigned int key, unsigned int repeat) = 0;
    // The cursor the task wants at the point; empty for none.
    virtual refcount_ptr<CImageLayer> GetCursor(const CKyPoint& pos) = 0;
    virtual CTaskManager* GetTaskManager() = 0;
};

// The base of tasks: handles nothing and wants no cursor.
class CFreeTask : public ITask {
public:
    explicit CFreeTask(CTaskManager* manager);
    ~CFreeTask() override;

    bool OnMouseMove(const CKyPoint& pos) override;
    bool OnMouseButton(unsigned int message, const CKyPoint& pos) override;
    bool OnKeyboard(unsigned int key, unsigned int repeat) override;
    refcount_ptr<CImageLayer> GetCursor(const CKyPoint& pos) override;
    CTaskManager* GetTaskManager() override;

protected:
    // The interface manager of the time the task was made (empty when there was none).
    const refcount_ptr<CInterfManager>& GetInterfManagerRef() const;

private:
    CTaskManager* m_manager;
    refcount_ptr<CInterfManager> m_interfManager;
};

// The default task.
class CNullTask : public CFreeTask {
public:
    explicit CNullTask(CTaskManager* manager);
};

// Lets an object that is not a screen run tasks.
class CTaskManagerHolderFake : public ITaskManagerHolder {
public:
    CTaskManagerHolderFake();
    ~CTaskManagerHolderFake() override;
    CTaskManagerHolderFake(const CTaskManagerHolderFake&) = delete;
    CTaskManagerHolderFake& operator=(const CTaskManagerHolderFake&) = delete;

    CTaskManager* GetTaskManager() override;
    ITask* CreateDefaultTask() override;

private:
    CTaskManager* m_manager;
};
