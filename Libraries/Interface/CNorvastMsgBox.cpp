/*
 * Wires the dialog's buttons and the Escape key to OnYes and OnNo, which pass the answer to the
 * box's button handler; that handler may delete the box during the call. The idle path is
 * separate: activation registers OnIdle, which counts passes before it runs the act handler. Under
 * CTaskMsgBox the box's handler is a CTaskMsgBoxAnswer that leads back to OnAnswer, where the task
 * gives up its place before the caller's own handler sees the answer.
 */
#include "Interface/CNorvastMsgBox.h"

#include "Interface/CDialogInterf.h"
#include "Interface/CInterfManager.h"
#include "Interface/CTextBoxInterf.h"
#include "Interface/InterfSetup.h"
#include "Interface/InterfUtils.h"

namespace {

constexpr const char* kDefaultMsgBoxDialog = "DLG_MESSAGE_BOX";
constexpr unsigned int kMsgBoxEscape = 27;
constexpr int kMsgBoxIdlePasses = 10;

// The task's own button handler: passes the answer to the task.
class CTaskMsgBoxAnswer : public CNorMsgBoxButtonHandler {
public:
    explicit CTaskMsgBoxAnswer(CTaskMsgBox* task) : m_task(task) {}
    void OnButton(CNorvastMsgBox*, bool answer) override { m_task->OnAnswer(answer); }

private:
    CTaskMsgBox* m_task;
};

} // namespace

// The box owns this handler, so deleting the box deletes the handler as well; nothing of either
// may be used after the delete. The box leaves the stack first, while its pointer is still good.
void CNorMsgBoxButtonHandlerStd::OnButton(CNorvastMsgBox* box, bool) {
    if (refcount_ptr<CInterfManager> manager = GetInterfManager()) manager->RemoveInterface(box);
    delete box;
}

struct CNorvastMsgBox::Private {
    CUIHandler idle;
    int32_t idleCount = 0;
    bool escapeAnswers = false;
    CNorMsgBoxButtonHandler* buttonHandler = nullptr;
    CNorMsgBoxActHandler* actHandler = nullptr;
};

CNorvastMsgBox::CNorvastMsgBox(const char* text, int mode, CNorMsgBoxButtonHandler* buttonHandler,
                               CNorMsgBoxActHandler* actHandler, const char* dialogName)
    : CPopupDialogInterf(dialogName ? dialogName : kDefaultMsgBoxDialog, nullptr), m_d(new Private) {
    m_d->buttonHandler = buttonHandler;
    m_d->actHandler = actHandler;
    CDialogInterf* dialog = GetDialog();
    // The set-up messages name the default dialog whatever dialog the box shows.
    const char* messageName = kDefaultMsgBoxDialog;
    if (mode == 0) {
        m_d->escapeAnswers = true;
        if (dialog) {
            dialog->RemoveControl("BTN_YES");
            dialog->RemoveControl("BTN_NO");
        }
        // The button carries only key 13, so Escape is answered through escapeAnswers in
        // OnKeyboard. In mode 1 "BTN_NO" takes key 27 itself and the flag stays false, otherwise
        // Escape would also answer true.
        SetButtonCallback(dialog, "BTN_OK", MakeFunctor(this, &CNorvastMsgBox::OnYes), 13, messageName);
    } else if (mode == 1) {
        if (dialog) dialog->RemoveControl("BTN_OK");
        SetButtonCallback(dialog, "BTN_YES", MakeFunctor(this, &CNorvastMsgBox::OnYes), 13, messageName);
        SetButtonCallback(dialog, "BTN_NO", MakeFunctor(this, &CNorvastMsgBox::OnNo), 27, messageName);
    } else if (dialog) {
        dialog->RemoveControl("BTN_OK");
        dialog->RemoveControl("BTN_YES");
        dialog->RemoveControl("BTN_NO");
    }
    if (text) SetText(text);
}

CNorvastMsgBox::~CNorvastMsgBox() {
    delete m_d->buttonHandler;
    delete m_d->actHandler;
    m_d->idle.Release();
    delete m_d;
}

void CNorvastMsgBox::SetText(const char* text) {
    if (CDialogInterf* dialog = GetDialog())
        if (CTextBoxInterf* box = FindTextBox(dialog, "TXT_INFO")) box->SetString(text);
}

// Without a handler the answer is dropped and the box stays up.
void CNorvastMsgBox::OnYes() {
    if (m_d->buttonHandler) m_d->buttonHandler->OnButton(this, true);
}

void CNorvastMsgBox::OnNo() {
    if (m_d->buttonHandler) m_d->buttonHandler->OnButton(this, false);
}

bool CNorvastMsgBox::OnKeyboard(unsigned int key, unsigned int repeat) {
    const bool used = CInterface::OnKeyboard(key, repeat);
    // The answer may delete the box: nothing of it is touched afterwards.
    if (m_d->escapeAnswers && key == kMsgBoxEscape) OnYes();
    return used;
}

void CNorvastMsgBox::OnActivate(bool active, bool fromWindow) {
    CInterface::OnActivate(active, fromWindow);
    // A handle already held means OnIdle was registered earlier, so a later activation neither
    // adds a second handler nor restarts the count.
    if (!active || fromWindow || !m_d->idle.IsEmpty()) return;
    if (refcount_ptr<CUIManager> ui = CUIManager::GetRef())
        m_d->idle = ui->AddIdleHandler(MakeFunctor(this, &CNorvastMsgBox::OnIdle));
}

bool CNorvastMsgBox::OnIdle() {
    // Calls 1 to 10 raise the count from 0 to 10 and ask for another pass; call 11 finds 10 and
    // runs the action. OnAct may delete the box, so only a constant is returned after it.
    if (m_d->idleCount < kMsgBoxIdlePasses) {
        ++m_d->idleCount;
        return true;
    }
    if (m_d->actHandler) m_d->actHandler->OnAct(this);
    return false;
}

// Both pointers are owned by the task until OnAnswer takes them out and leaves null here.
struct CTaskMsgBox::Private {
    CNorvastMsgBox* box = nullptr;
    CNorMsgBoxButtonHandler* handler = nullptr;
};

CTaskMsgBox::CTaskMsgBox(CTaskManager* manager, const char* text, int mode, CNorMsgBoxButtonHandler* handler,
                         CNorMsgBoxActHandler* actHandler)
    : CFreeTask(manager), m_d(new Private) {
    m_d->handler = handler;
    m_d->box = new CNorvastMsgBox(text, mode, new CTaskMsgBoxAnswer(this), actHandler, nullptr);
    if (GetInterfManagerRef()) GetInterfManagerRef()->PushInterface(m_d->box);
}

CTaskMsgBox::~CTaskMsgBox() {
    // Still set only when the task ends unanswered; after an answer OnAnswer deletes the box
    // itself.
    if (m_d->box) {
        if (GetInterfManagerRef()) GetInterfManagerRef()->RemoveInterface(m_d->box);
        delete m_d->box;
    }
    delete m_d->handler;
    delete m_d;
}

CNorvastMsgBox* CTaskMsgBox::GetBox() const {
    return m_d->box;
}

void CTaskMsgBox::OnAnswer(bool answer) {
    // Everything needed after this task is gone is taken out first.
    CNorMsgBoxButtonHandler* handler = m_d->handler;
    // Cleared, like the box below, because the task's destructor runs inside SetTask and would
    // otherwise delete both before they are used here.
    m_d->handler = nullptr;
    CNorvastMsgBox* box = m_d->box;
    m_d->box = nullptr;
    refcount_ptr<CInterfManager> manager = GetInterfManagerRef();
    if (manager) manager->RemoveInterface(box);
    GetTaskManager()->SetTask(nullptr);
    if (handler) {
        handler->OnButton(box, answer);
        delete handler;
    }
    // Deleted last: the caller's handler has just been given the box, and the box owns the
    // CTaskMsgBoxAnswer whose OnButton called this method.
    delete box;
}
