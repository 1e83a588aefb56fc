#include "Interface/CTaskManager.h"

#include "Interface/CButtonInterf.h"
#include "Interface/CFullScreenInterf.h"
#include "Interface/CImageLayer.h"
#include "DialogTestFixture.h"
#include "Display2/IKyImage2.h"
#include "Interface/DragDropCursors.h"
#include "Interface/InterfUtils.h"
#include "InterfTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kytest::DialogTest;
using kytest::InterfJournal;
using kytest::InterfTest;

// A task noting its events and its death in a journal; answers as the test says.
class JournalTask : public CFreeTask {
public:
    JournalTask(CTaskManager* manager, InterfJournal* j, std::string n)
        : CFreeTask(manager), journal(j), name(std::move(n)) {}
    ~JournalTask() override { journal->push_back(name + " deleted"); }

    bool OnMouseMove(const CKyPoint&) override {
        journal->push_back(name + " move");
        return answer;
    }
    bool OnMouseButton(unsigned int message, const CKyPoint&) override {
        journal->push_back(name + " button " + std::to_string(message));
        return answer;
    }
    bool OnKeyboard(unsigned int key, unsigned int) override {
        journal->push_back(name + " key " + std::to_string(key));
        return answer;
    }
    refcount_ptr<CImageLayer> GetCursor(const CKyPoint&) override { return cursor; }

    InterfJournal* journal;
    std::string name;
    bool answer = true;
    refcount_ptr<CImageLayer> cursor;
};

// A child that takes every press and key inside its area, like a button would.
class TakingChild : public CInterface {
public:
    TakingChild(InterfJournal* j, CInterface* parent, const CKyRect* area)
        : CInterface(parent, area), journal(j) {}
    bool OnMouseMove(const CKyPoint&) override {
        journal->push_back("child move");
        return true;
    }
    bool OnMouseButton(unsigned int message, const CKyPoint& pos) override {
        if (!HitTest(pos)) return false;
        journal->push_back("child button " + std::to_string(message));
        return true;
    }
    bool OnKeyboard(unsigned int key, unsigned int) override {
        journal->push_back("child key " + std::to_string(key));
        return true;
    }
    InterfJournal* journal;
};

// A screen counting the default tasks it makes.
class CountingScreen : public CFullScreenInterf {
public:
    CountingScreen() : CFullScreenInterf(false) {}
    ITask* CreateDefaultTask() override {
        ++made;
        return CFullScreenInterf::CreateDefaultTask();
    }
    int made = 0;
};

TEST(TaskManager, FallsBackToOneNullTaskAndDeletesOnlyReplacedTasks) {
    InterfJournal journal;
    CTaskManagerHolderFake holder;
    CTaskManager* manager = holder.GetTaskManager();
    ITask* first = manager->GetTask();
    ASSERT_NE(dynamic_cast<CNullTask*>(first), nullptr);
    EXPECT_EQ(manager->GetTask(), first);
    EXPECT_EQ(first->GetTaskManager(), manager);

    auto* a = new JournalTask(manager, &journal, "a");
    manager->SetTask(a);
    EXPECT_EQ(manager->GetTask(), a);
    // Setting the current task again keeps it alive.
    manager->SetTask(a);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(manager->GetTask(), a);

    manager->SetTask(nullptr);
    EXPECT_EQ(journal, InterfJournal{"a deleted"});
    EXPECT_NE(dynamic_cast<CNullTask*>(manager->GetTask()), nullptr);

    // The manager's death deletes the current task.
    journal.clear();
    {
        CTaskManagerHolderFake other;
        other.GetTaskManager()->SetTask(new JournalTask(other.GetTaskManager(), &journal, "b"));
    }
    EXPECT_EQ(journal, InterfJournal{"b deleted"});
}

TEST(TaskManager, FreeTaskHandlesNothing) {
    CTaskManagerHolderFake holder;
    ITask* task = holder.GetTaskManager()->GetTask();
    EXPECT_FALSE(task->OnMouseMove(CKyPoint(1, 1)));
    EXPECT_FALSE(task->OnMouseButton(513, CKyPoint(1, 1)));
    EXPECT_FALSE(task->OnKeyboard(13, 1));
    EXPECT_FALSE(task->GetCursor(CKyPoint(1, 1)));
}

// The screen's routing through the real message loop with injected input: which of task and
// child hears a press, a key and a move, by the children-first flag and the task's answer.
TEST_F(InterfTest, FullScreenRoutesInputBetweenTaskAndChildren) {
    struct Case {
        bool childrenFirst;
        bool taskAnswer;
        std::string press, key, move;
    } cases[] = {
        {false, true, "task button 513", "task key 65", "task move, child move"},
        {true, true, "child button 513", "child key 65", "task move, child move"},
        // A task that declines passes the event on to the children.
        {false, false, "task button 513, child button 513", "task key 65, child key 65",
         "task move, child move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.childrenFirst);
        auto* screen = new CFullScreenInterf(c.childrenFirst);
        CKyRect area(100, 100, 200, 150);
        screen->AddChild(new TakingChild(&journal, screen, &area));
        auto* task = new JournalTask(screen->GetTaskManager(), &journal, "task");
        task->answer = c.taskAnswer;
        screen->GetTaskManager()->SetTask(task);
        ASSERT_TRUE(interf->PushInterface(screen));
        Move(150, 120);
        Take();
        Button(true, true, 150, 120);
        EXPECT_EQ(Take(), c.press);
        Key('A');
        EXPECT_EQ(Take(), c.key);
        Move(160, 125);
        EXPECT_EQ(Take(), c.move);
        interf->ClearInterfaces();
        Take();
    }
}

// The same with a real button, whose click arrives later through the message loop: a task that
// takes the press keeps the button from ever clicking; one that declines lets it click.
TEST_F(InterfTest, TaskFirstKeepsClicksFromAButton) {
    for (bool taskTakes : {true, false}) {
        SCOPED_TRACE(taskTakes);
        auto* screen = new CFullScreenInterf(false);
        CKyRect area(100, 100, 200, 150);
        auto* button = new CButtonInterf(screen, &area);
        screen->AddChild(button);
        int clicks = 0;
        button->SetOnClick(MakeFunctorFn<CBFunctorDispatch0>([&] { ++clicks; }));
        auto* task = new JournalTask(screen->GetTaskManager(), &journal, "task");
        task->answer = taskTakes;
        screen->GetTaskManager()->SetTask(task);
        ASSERT_TRUE(interf->PushInterface(screen));
        Move(150, 120);
        Button(true, true, 150, 120);
        Button(true, false, 150, 120);
        Pump();
        EXPECT_EQ(clicks, taskTakes ? 0 : 1);
        interf->ClearInterfaces();
        Take();
    }
}

TEST_F(InterfTest, ActivationGivesAScreenANullTaskAndTheTaskCursorWins) {
    auto* screen = new CountingScreen;
    auto* own = new CImageLayer;
    screen->SetCursor(refcount_ptr<CImageLayer>(own));
    EXPECT_EQ(screen->made, 0);
    ASSERT_TRUE(interf->PushInterface(screen));
    EXPECT_EQ(screen->made, 1);
    ITask* task = screen->GetTaskManager()->GetTask();
    EXPECT_NE(dynamic_cast<CNullTask*>(task), nullptr);
    EXPECT_EQ(task->GetTaskManager(), screen->GetTaskManager());
    EXPECT_EQ(screen->made, 1);
    // The null task wants no cursor: the screen's own shows.
    EXPECT_EQ(screen->GetCursorAt(CKyPoint(5, 5)).get(), own);
    auto* journalTask = new JournalTask(screen->GetTaskManager(), &journal, "task");
    journalTask->cursor.reset(new CImageLayer);
    screen->GetTaskManager()->SetTask(journalTask);
    EXPECT_EQ(screen->GetCursorAt(CKyPoint(5, 5)), journalTask->cursor);
}

} // namespace

namespace {

// Each drag-and-drop cursor asks the registry's loader for its picture at 16 x 16.
TEST_F(DialogTest, DragDropCursorsAskTheirPictures) {
    ASSERT_TRUE(LoadDialogs("DIALOG,DLG_A,0,0,9,9\nBEGIN\nEND\n"));
    records.images.clear();
    std::vector<IKyImage2*> made = {
        GetDragDropCursor(true, true),      GetDragDropCursor(true, false),
        GetDragDropCursor(false, true),     GetDragDropCursor(false, false),
        GetDragDropInventCursor(true),      GetDragDropInventCursor(false),
        GetDragDropMercenaryCursor(),       GetDragDropMageCursor(),
        GetDragDropCoverTargetCursor(true), GetDragDropCoverTargetCursor(false),
        GetDragDropCoverListCursor(true),   GetDragDropCoverListCursor(false),
        GetDragDropBigFaceCursor(true),     GetDragDropBigFaceCursor(false),
    };
    const std::vector<std::string> expected = {
        "DRAGDROP_LARGE_VALID 16x16",        "DRAGDROP_SMALL_VALID 16x16",
        "DRAGDROP_LARGE_INVALID 16x16",      "DRAGDROP_SMALL_INVALID 16x16",
        "DRAGDROP_INVENT_VALID 16x16",       "DRAGDROP_INVENT_INVALID 16x16",
        "DRAGDROP_MERCENARY 16x16",          "DRAGDROP_MAGE 16x16",
        "DRAGDROP_COVER_TARGET_VALID 16x16", "DRAGDROP_COVER_TARGET_INVALID 16x16",
        "DRAGDROP_COVER_LIST_VALID 16x16",   "DRAGDROP_COVER_LIST_INVALID 16x16",
        "DRAGDROP_BIGFACE_RIGHT 16x16",      "DRAGDROP_BIGFACE_LEFT 16x16",
    };
    EXPECT_EQ(records.images, expected);
    for (IKyImage2* image : made) {
        EXPECT_NE(image, nullptr);
        delete image;
    }
    // A picture the loader lacks, and no registry at all, give none.
    records.missing.insert("DRAGDROP_MAGE");
    EXPECT_EQ(GetDragDropMageCursor(), nullptr);
    SetDialogRegistry(nullptr);
    EXPECT_EQ(GetDragDropMercenaryCursor(), nullptr);
}

} // namespace
