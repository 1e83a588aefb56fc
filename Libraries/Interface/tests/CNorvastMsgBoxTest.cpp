#include "Interface/CNorvastMsgBox.h"

#include "DialogTestFixture.h"
#include "Interface/CDialogInterf.h"
#include "Interface/CFullScreenInterf.h"
#include "Interface/CInterfManager.h"
#include "Interface/CTextBoxInterf.h"
#include "Interface/InterfUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kytest::DialogTest;
using MsgBoxLines = std::vector<std::string>;

const std::string kBoxScript = "DIALOG,DLG_MESSAGE_BOX,0,0,300,120\n"
                               "BEGIN\n"
                               "\tTEXT\tTXT_INFO,10,10,290,60,,\"\",\"\"\n"
                               "\tBUTTONSD\tBTN_OK,120,80,180,100,\"OK\",\"\",0,0,2\n"
                               "\tBUTTONSD\tBTN_YES,40,80,100,100,\"Yes\",\"\",0,0,2\n"
                               "\tBUTTONSD\tBTN_NO,200,80,260,100,\"No\",\"\",0,0,2\n"
                               "END\n"
                               "DIALOG,DLG_OTHER_BOX,0,0,200,100\n"
                               "BEGIN\n"
                               "\tBUTTONSD\tBTN_YES,40,60,100,80,\"Yes\",\"\",0,0,2\n"
                               "END\n";

// Notes each answer, and what it found when the answer came.
struct AnswerProbe {
    void OnAnswer(CNorvastMsgBox* box, bool answer) {
        answers.push_back(answer);
        if (onAnswer) onAnswer(box);
    }
    std::vector<bool> answers;
    std::function<void(CNorvastMsgBox*)> onAnswer;
};
using ProbeHandler = CNorMsgBoxButtonHandlerTempl<AnswerProbe, &AnswerProbe::OnAnswer>;

// Counts its calls and its death.
struct ActCount : CNorMsgBoxActHandler {
    explicit ActCount(std::function<void()> f) : onAct(std::move(f)) {}
    void OnAct(CNorvastMsgBox*) override { onAct(); }
    std::function<void()> onAct;
};

// The answers of the one- and two-button boxes to their buttons' keys, a click and Escape, each
// through the real message loop (hot keys are delivered as posted messages).
TEST_F(DialogTest, MessageBoxAnswersByModeAndKey) {
    ASSERT_TRUE(LoadDialogs(kBoxScript));
    Root("screen", true);
    struct Case {
        const char* what;
        int mode;
        int key; // 0: click the button below
        CKyPoint click;
        std::vector<bool> answers;
        MsgBoxLines buttons;
    } cases[] = {
        {"one button, Enter", 0, 13, {}, {true}, {"BTN_OK"}},
        {"one button, Escape", 0, 27, {}, {true}, {"BTN_OK"}},
        {"one button, a click on OK", 0, 0, {400, 330}, {true}, {"BTN_OK"}},
        {"two buttons, Enter", 1, 13, {}, {true}, {"BTN_YES", "BTN_NO"}},
        {"two buttons, Escape", 1, 27, {}, {false}, {"BTN_YES", "BTN_NO"}},
        {"two buttons, a click on no", 1, 0, {480, 330}, {false}, {"BTN_YES", "BTN_NO"}},
        {"no button, Enter", 2, 13, {}, {}, {}},
        {"no button, Escape", 2, 27, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerProbe probe;
        auto* box = new CNorvastMsgBox("Go on?", c.mode, new ProbeHandler(&probe), nullptr, nullptr);
        ASSERT_NE(box->GetDialog(), nullptr);
        EXPECT_STREQ(FindTextBox(box->GetDialog(), "TXT_INFO")->GetString(), "Go on?");
        MsgBoxLines buttons;
        for (const char* name : {"BTN_OK", "BTN_YES", "BTN_NO"})
            if (box->GetDialog()->GetControl(name)) buttons.push_back(name);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(*box->GetDialog()->GetArea(), CKyRect(250, 240, 550, 360));
        ASSERT_TRUE(interf->PushInterface(box));
        if (c.key) {
            Key(c.key);
        } else {
            Move(c.click.x, c.click.y);
            Button(true, true, c.click.x, c.click.y);
            Button(true, false, c.click.x, c.click.y);
        }
        Pump();
        EXPECT_EQ(probe.answers, c.answers);
        EXPECT_TRUE(TakeLog().empty());
        EXPECT_TRUE(interf->RemoveInterface(box));
        delete box;
    }
}

TEST_F(DialogTest, MessageBoxStandardHandlerClosesTheBox) {
    ASSERT_TRUE(LoadDialogs(kBoxScript));
    CInterface* screen = Root("screen", true);
    auto* box = new CNorvastMsgBox("Done.", 0, new CNorMsgBoxButtonHandlerStd, nullptr, nullptr);
    ASSERT_TRUE(interf->PushInterface(box));
    Key(13);
    EXPECT_EQ(interf->GetTopInterface(), screen);
}

// Set-up messages of a box over another dialog name the default dialog; the missing text box is
// reported under the dialog's own name.
TEST_F(DialogTest, MessageBoxSetupMessagesNameTheDefaultDialog) {
    ASSERT_TRUE(LoadDialogs(kBoxScript));
    Root("screen", true);
    AnswerProbe probe;
    auto* box = new CNorvastMsgBox("Text", 0, new ProbeHandler(&probe), nullptr, "DLG_OTHER_BOX");
    EXPECT_EQ(TakeLog(), (MsgBoxLines{"AUTODIALOG: Missing control BTN_OK in DLG_OTHER_BOX",
                                      "Can't find button BTN_OK from interface DLG_MESSAGE_BOX",
                                      "AUTODIALOG: Missing control TXT_INFO in DLG_OTHER_BOX"}));
    // Escape still answers the one-button box.
    ASSERT_TRUE(interf->PushInterface(box));
    Key(27);
    EXPECT_EQ(probe.answers, std::vector<bool>{true});
    EXPECT_TRUE(interf->RemoveInterface(box));
    delete box;
    // Over a dialog that cannot be built the box is empty: no buttons, no text, no messages of them.
    auto* empty = new CNorvastMsgBox("Text", 1, new ProbeHandler(&probe), nullptr, "DLG_NONE");
    EXPECT_EQ(empty->GetDialog(), nullptr);
    EXPECT_EQ(TakeLog(), (MsgBoxLines{"Unknown dialog DLG_NONE", "Can't create dialog DLG_NONE"}));
    delete empty;
}

// The act handler of a box without buttons runs on the eleventh idle pass after the box was first
// activated by the stack, and on every pass after that; the passes are the loop's own, counted by
// an idle handler registered just after the box's.
TEST_F(DialogTest, MessageBoxActHandlerRunsFromTheEleventhIdlePass) {
    ASSERT_TRUE(LoadDialogs(kBoxScript));
    Root("screen", true);
    int passes = 0;
    std::vector<int> acts;
    auto* box = new CNorvastMsgBox("Wait", 2, nullptr, new ActCount([&] {
                                       acts.push_back(passes);
                                       if (acts.size() == 3) manager->Quit();
                                   }),
                                   nullptr);
    ASSERT_TRUE(interf->PushInterface(box));
    CUIHandler counter = manager->AddIdleHandler(MakeFunctorFn<KyIdleFunctor>([&] {
        ++passes;
        return true;
    }));
    // A second activation by the stack registers nothing more.
    auto* over = Root("over", true);
    ASSERT_TRUE(interf->RemoveInterface(over));
    delete over;
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_EQ(acts, (std::vector<int>{10, 11, 12}));
    EXPECT_TRUE(interf->RemoveInterface(box));
    delete box;
}

// A task message box: its box is on the stack while the task is current; the answer comes with the
// default task current, the box off the stack and still alive, and replacing the task closes the
// box without an answer.
TEST_F(DialogTest, TaskMessageBoxAnswersWithTheNullTaskCurrent) {
    ASSERT_TRUE(LoadDialogs(kBoxScript));
    auto* screen = new CFullScreenInterf(false);
    ASSERT_TRUE(interf->PushInterface(screen));
    CTaskManager* tasks = screen->GetTaskManager();
    AnswerProbe probe;
    std::string seen;
    probe.onAnswer = [&](CNorvastMsgBox* box) {
        seen = std::string(dynamic_cast<CNullTask*>(tasks->GetTask()) ? "null task" : "other task") +
               (interf->GetTopInterface() == screen ? ", off the stack" : ", on the stack") + ", text " +
               FindTextBox(box->GetDialog(), "TXT_INFO")->GetString();
    };
    auto* task = new CTaskMsgBox(tasks, "Sure?", 1, new ProbeHandler(&probe), nullptr);
    tasks->SetTask(task);
    CNorvastMsgBox* box = task->GetBox();
    EXPECT_EQ(interf->GetTopInterface(), box);
    Key(13);
    EXPECT_EQ(probe.answers, std::vector<bool>{true});
    EXPECT_EQ(seen, "null task, off the stack, text Sure?");
    EXPECT_EQ(interf->GetTopInterface(), screen);

    probe.answers.clear();
    tasks->SetTask(new CTaskMsgBox(tasks, "Again?", 1, new ProbeHandler(&probe), nullptr));
    EXPECT_NE(interf->GetTopInterface(), screen);
    tasks->SetTask(nullptr);
    EXPECT_EQ(interf->GetTopInterface(), screen);
    Key(27);
    EXPECT_TRUE(probe.answers.empty());
}

} // namespace
