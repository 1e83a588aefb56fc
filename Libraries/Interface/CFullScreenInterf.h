#pragma once
// The base of the game's full-screen screens: the full-screen interface with a task manager of its
// own. Mouse and key events go to the current task and to the children, in an order fixed at
// construction: the game's screens ask the task first, a screen built with "children first" asks
// its children first; whichever handles an event keeps it from the other.
#include "Interface/CInterface.h"
#include "Interface/CTaskManager.h"

class CFullScreenInterf : public CInterfFullScreen, public ITaskManagerHolder {
public:
    explicit CFullScreenInterf(bool childrenFirst);
    ~CFullScreenInterf() override;

    // The task sees every move (its answer is ignored), then the children, whose answer counts.
    bool OnMouseMove(const CKyPoint& pos) override;
    bool OnMouseButton(unsigned int message, const CKyPoint& pos) override;
    bool OnKeyboard(unsigned int key, unsigned int repeat) override;
    // Makes sure the screen has a task before the children hear of the activation.
    void OnActivate(bool active, bool fromWindow) override;
    // The task's cursor, else the children's.
    refcount_ptr<CImageLayer> GetCursorAt(const CKyPoint& pos) override;

    CTaskManager* GetTaskManager() override;
    ITask* CreateDefaultTask() override;

private:
    struct Private;
    Private* m_d;
};
