/*
 * Checks the manager that joins one kernel to one controller: its creation and end, the
 * registrations it hands out, the timers behind them and the calls it passes on to the kernel. A
 * registration is a counted handle, and its handler leaves the controller when the last copy is
 * released. To learn whether a handler is still there, the tests call the controller's dispatch
 * methods directly instead of running the loop. One manager serves the whole process, so the test
 * of its life cycle works without the fixture, which would already have made one.
 */
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"

#include "PlatformWindow/KyInputState.h"
#include "PlatformWindow/KyWindow.h"

#include <gmock/gmock.h>

#include <functional>
#include <vector>

using namespace kytest;
using ::testing::ElementsAre;

namespace {

constexpr uint32_t kManagerMessage = 0xC321;

// The handler keeps a reference to the count, so the variable has to outlive the registration.
KyMessageHandler Counter(int& count) {
    return MakeFunctorFn<KyMessageFunctor>([&count](ky::WParam, ky::LParam) { ++count; });
}

// Whether a message handler of kManagerMessage is still registered, and how many handled it.
int Deliver(IKyUIController& c) {
    ky::LResult r;
    // OnMessage answers false once a handler has taken the message, so the result is 1 for one
    // handler or several and 0 for none. The call really runs the handlers, so their counters move
    // as well.
    return c.OnMessage(&r, kManagerMessage, 0, 0) ? 0 : 1;
}

} // namespace

// Both ways of creating a manager are tried while the fixture's one is in place; note that they
// take the kernel and the controller in opposite order. The manager in place must keep its own
// pair.
TEST_F(KernelTest, CreateRefusesASecondManager) {
    auto* otherController = new CKyUIControllerSimple;
    auto* otherKernel = new CKyUIKernelSimple("second", nullptr, 0, KY_IDC_ARROW); // gets no window
    EXPECT_FALSE(CUIManager::Create(otherController, otherKernel));
    EXPECT_FALSE(CreateUIManager(otherKernel, otherController));
    EXPECT_EQ(CUIManager::GetRef().get(), manager.get());
    EXPECT_EQ(manager->GetKernel(), kernel);
    EXPECT_EQ(manager->GetController(), controller);
    EXPECT_EQ(kernel->GetController(), controller);
    // The refusal comes before the two new objects are joined.
    EXPECT_EQ(otherKernel->GetController(), nullptr);
    // A refused creation does not take ownership, so both objects are still the test's to delete.
    // After a successful one the manager deletes them.
    delete otherKernel;
    delete otherController;
}

TEST(CUIManager, LifeOfTheProcessWideManager) {
    ASSERT_FALSE(CUIManager::GetRef());
    EXPECT_FALSE(CUIManager::Create(nullptr, nullptr));

    // The manager goes with its last reference, deleting the kernel and the controller.
    struct Watched : CKyUIControllerSimple {
        explicit Watched(bool& gone) : gone(gone) {}
        // The flag is held by reference because the test reads it after the controller has been
        // destroyed.
        ~Watched() override { gone = true; }
        bool& gone;
    };
    bool controllerGone = false;
    auto* kernel = new CKyUIKernelSimple("life", nullptr, 0, KY_IDC_ARROW);
    ASSERT_TRUE(CreateUIManager(kernel, new Watched(controllerGone)));
    // A second reference, which keeps the manager and its controller alive through Shutdown.
    // Shutdown gives up only the process-wide one.
    refcount_ptr<CUIManager> held = CUIManager::GetRef();
    ASSERT_TRUE(held);
    CUIManager::Shutdown();
    EXPECT_FALSE(CUIManager::GetRef());
    EXPECT_FALSE(controllerGone);

    // A manager that is no longer the process-wide one registers nothing.
    int count = 0;
    CUIHandler late = held->AddMessageHandler(Counter(count), kManagerMessage);
    EXPECT_TRUE(late.IsEmpty());
    EXPECT_EQ(Deliver(*held->GetController()), 0);

    held.reset();
    EXPECT_TRUE(controllerGone);
    // A main window may be made again: the kernel's went with it.
    auto window = ky::MainWindow::Create("again");
    // The process has room for one main window, so getting one here shows that the kernel deleted
    // its own.
    EXPECT_NE(window, nullptr);
}

// The copy count runs 1, then 2 with the copy, 1 after the first release, 2 after the assignment,
// 1 at the end of the block and 0 after the last release, which removes the handler.
TEST_F(KernelTest, RegistrationCopiesShareOneRegistration) {
    int count = 0;
    CUIHandler first = manager->AddMessageHandler(Counter(count), kManagerMessage);
    EXPECT_EQ(first.GetKind(), CUIHandler::kMessage);
    EXPECT_EQ(first.GetValue(), kManagerMessage);
    EXPECT_EQ(first.GetCopyCount(), 1);
    {
        CUIHandler copy(first);
        EXPECT_EQ(first.GetCopyCount(), 2);
        first.Release();
        EXPECT_TRUE(first.IsEmpty());
        EXPECT_EQ(copy.GetCopyCount(), 1);
        EXPECT_EQ(Deliver(*controller), 1); // still registered
        first = copy;
        const CUIHandler& same = first;
        first = same; // self-assignment changes nothing
        EXPECT_EQ(first.GetCopyCount(), 2);
    }
    EXPECT_EQ(Deliver(*controller), 1);
    first.Release();
    first.Release(); // a second release of an emptied copy counts nothing
    EXPECT_EQ(Deliver(*controller), 0);
    // Two of the three deliveries above found the handler; the last came after the final release.
    EXPECT_EQ(count, 2);

    // Overwriting the last copy removes its handler and keeps the new one.
    int other = 0;
    CUIHandler a = manager->AddMessageHandler(Counter(count), kManagerMessage);
    // The new handler is registered before the assignment gives up the old one. The temporary's
    // end must not remove it, since a now holds a copy.
    a = manager->AddMessageHandler(Counter(other), kManagerMessage);
    ky::LResult r;
    controller->OnMessage(&r, kManagerMessage, 0, 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(other, 1);

    // Empty registrations copy, assign and release safely.
    CUIHandler empty;
    CUIHandler emptyCopy(empty);
    empty = emptyCopy;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetKind(), CUIHandler::kNone);
    CUIManager::RemoveHandler(empty);
    // Assigning an empty registration over the last copy also removes the handler, so the next
    // message leaves the count at 1.
    a = empty;
    controller->OnMessage(&r, kManagerMessage, 0, 0);
    EXPECT_EQ(other, 1);
}

// RemoveHandler ends the registration for all its copies, whatever their count. The copy left over
// is not empty, but its id has become 0.
TEST_F(KernelTest, RemovingAtOnceLeavesTheOtherCopiesHarmless) {
    int count = 0;
    CUIHandler first = manager->AddMessageHandler(Counter(count), kManagerMessage);
    CUIHandler copy = first;
    CUIManager::RemoveHandler(first);
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(Deliver(*controller), 0);
    EXPECT_FALSE(copy.IsEmpty());
    EXPECT_EQ(copy.GetId(), 0u);

    // A later registration is not touched when the stale copy goes.
    CUIHandler next = manager->AddMessageHandler(Counter(count), kManagerMessage);
    // With id 0 the stale copy has nothing to remove, although the later handler is registered for
    // the same message number.
    copy.Release();
    EXPECT_EQ(Deliver(*controller), 1);
}

// Each kind is added, dispatched once, released and dispatched again. The second dispatch must
// find nothing, which shows that the release went to the right registry.
TEST_F(KernelTest, EachKindIsRemovedFromItsOwnRegistry) {
    struct Case {
        const char* name;
        std::function<CUIHandler()> add;
        std::function<bool()> reached; // the dispatch found a handler
    };
    int calls = 0;
    const CKyPoint p(1, 2);
    // The idle handler answers true and the close handler false because the dispatch gives the
    // opposite with no handler: OnIdle false, OnClose true. OnClose is negated so that true means
    // found in every row.
    const Case cases[] = {
        {"idle",
         [&] { return manager->AddIdleHandler(MakeFunctorFn<KyIdleFunctor>([&] { return ++calls > 0; })); },
         [&] { return controller->OnIdle(); }},
        {"activate",
         [&] {
             return manager->AddActivateHandler(MakeFunctorFn<KyActivateFunctor>([&](bool) { ++calls; }));
         },
         [&] { return controller->OnActivate(true); }},
        {"key",
         [&] {
             return manager->AddKeyHandler(
                 MakeFunctorFn<KyKeyFunctor>([&](unsigned, unsigned, unsigned) { ++calls; }));
         },
         [&] { return controller->OnKey(ky::WM_KEYDOWN, 'A', 1, 1); }},
        {"mouse button",
         [&] {
             return manager->AddMouseButtonHandler(MakeFunctorFn<KyMouseButtonFunctor>(
                 [&](unsigned short, unsigned short, const CKyPoint&) { ++calls; }));
         },
         [&] { return controller->OnMouseButton(ky::WM_LBUTTONDOWN, 0, p); }},
        {"mouse move",
         [&] {
             return manager->AddMouseMoveHandler(
                 MakeFunctorFn<KyMouseMoveFunctor>([&](unsigned short, const CKyPoint&) { ++calls; }));
         },
         [&] { return controller->OnMouseMove(0, p); }},
        {"close",
         [&] { return manager->AddCloseHandler(MakeFunctorFn<KyCloseFunctor>([&] { return ++calls < 0; })); },
         [&] { return !controller->OnClose(); }},
        {"message", [&] { return manager->AddMessageHandler(Counter(calls), kManagerMessage); },
         [&] { return Deliver(*controller) == 1; }},
    };
    // Matched with the cases by index, so both lists have to keep the same order.
    const int kinds[] = {CUIHandler::kIdle,        CUIHandler::kActivate,  CUIHandler::kKey,
                         CUIHandler::kMouseButton, CUIHandler::kMouseMove, CUIHandler::kClose,
                         CUIHandler::kMessage};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        CUIHandler h = cases[i].add();
        EXPECT_EQ(h.GetKind(), kinds[i]);
        EXPECT_NE(h.GetId(), 0u);
        calls = 0;
        EXPECT_TRUE(cases[i].reached());
        EXPECT_EQ(calls, 1);
        h.Release();
        calls = 0;
        EXPECT_FALSE(cases[i].reached());
        EXPECT_EQ(calls, 0);
    }
}

// Handlers of one number run in the order they were added. Releasing b takes out only its own, so
// the second message adds 1 and 3.
TEST_F(KernelTest, MessageRegistrationsOfOneNumberAreIndependent) {
    std::vector<int> order;
    CUIHandler a = manager->AddMessageHandler(
        MakeFunctorFn<KyMessageFunctor>([&](ky::WParam, ky::LParam) { order.push_back(1); }),
        kManagerMessage);
    CUIHandler b = manager->AddMessageHandler(
        MakeFunctorFn<KyMessageFunctor>([&](ky::WParam, ky::LParam) { order.push_back(2); }),
        kManagerMessage);
    CUIHandler c = manager->AddMessageHandler(
        MakeFunctorFn<KyMessageFunctor>([&](ky::WParam, ky::LParam) { order.push_back(3); }),
        kManagerMessage);
    ky::LResult r;
    controller->OnMessage(&r, kManagerMessage, 0, 0);
    b.Release();
    controller->OnMessage(&r, kManagerMessage, 0, 0);
    EXPECT_THAT(order, ElementsAre(1, 2, 3, 1, 3));
}

// The registration's id is also the id of the kernel's timer, so the test can dispatch it through
// the controller and probe it on the window.
TEST_F(KernelTest, TimerRegistrationsStartAndStopKernelTimers) {
    ky::MainWindow* window = kernel->GetWindow();
    int ticks = 0;
    CUIHandler timer = manager->AddTimer(MakeFunctorFn<KyTimerFunctor>([&] {
                                             ++ticks;
                                             return false;
                                         }),
                                         1000);
    ASSERT_FALSE(timer.IsEmpty());
    EXPECT_EQ(timer.GetKind(), CUIHandler::kTimer);
    const uint32_t id = timer.GetId();
    // The handler's own answer comes back through OnTimer.
    EXPECT_FALSE(controller->OnTimer(id));
    EXPECT_EQ(ticks, 1);

    // A handler without a result counts as answering true.
    int plain = 0;
    CUIHandler plainTimer = manager->AddTimer(MakeFunctorFn<CBFunctorDispatch0>([&] { ++plain; }), 1000);
    ASSERT_FALSE(plainTimer.IsEmpty());
    EXPECT_TRUE(controller->OnTimer(plainTimer.GetId()));
    EXPECT_EQ(plain, 1);

    timer.Release();
    // An id without a handler is answered with true, and the tick count stays at 1.
    EXPECT_TRUE(controller->OnTimer(id)); // no handler any more
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(window->KillTimer(id)); // the kernel's timer was stopped with it
    EXPECT_TRUE(window->KillTimer(plainTimer.GetId()));

    // Empty handlers and refused timers give empty registrations and leave no timer behind.
    EXPECT_TRUE(manager->AddTimer(KyTimerHandler(), 100).IsEmpty());
    EXPECT_TRUE(manager->AddTimer(refcount_ptr<CBFunctorDispatch0>(), 100).IsEmpty());
    // Ids count up without gaps, so the next number shows that neither refused call had started a
    // timer.
    const uint32_t nextId = kernel->SetTimer(1000);
    EXPECT_EQ(nextId, plainTimer.GetId() + 1); // the refused ones took no kernel timer
}

TEST_F(KernelTest, TimerRefusedWithoutAWindowGivesAnEmptyRegistration) {
    // Closing the window takes the kernel's timers away for good.
    Place();
    // Quit only posts the close; the window goes when RunLoop handles it.
    kernel->Quit();
    EXPECT_EQ(RunLoop(), 0);
    ASSERT_EQ(kernel->GetWindow(), nullptr);
    CUIHandler timer = manager->AddTimer(MakeFunctorFn<KyTimerFunctor>([] { return true; }), 10);
    EXPECT_TRUE(timer.IsEmpty());
    timer.Release();
}

// Run shows the cursor once as it returns, even if the window was never placed, so the display
// count ends one higher.
TEST_F(KernelTest, RunShowsTheCursorOnceMoreAfterwards) {
    const int before = ky::InputState::Global().CursorCount();
    EXPECT_EQ(manager->Run(), 0); // never placed: returns at once
    EXPECT_EQ(ky::InputState::Global().CursorCount(), before + 1);
    // The count belongs to the whole process, so it is put back for the tests that follow.
    ky::ShowCursor(false);
}

TEST_F(KernelTest, ForwardsToTheKernel) {
    EXPECT_EQ(manager->GetWindow(), kernel->GetWindow());
    // The two spellings differ only in case and must give the same number.
    EXPECT_EQ(manager->RegisterMessage("KYTEST_FORWARD"), kernel->RegisterMessage("kytest_forward"));
    EXPECT_NE(manager->RegisterMessage("KYTEST_FORWARD"), 0u);
    EXPECT_TRUE(manager->PostMessage(kManagerMessage, 4, 5));
    ky::Msg m;
    // Passing true takes the message out of the queue, so the next peek sees what Quit posted and
    // not this one again.
    ASSERT_TRUE(ky::PeekMessage(&m, true));
    EXPECT_EQ(m.window, kernel->GetWindow());
    EXPECT_EQ(m.message, kManagerMessage);
    EXPECT_EQ(m.wParam, 4u);
    EXPECT_EQ(m.lParam, 5);
    manager->Quit();
    ASSERT_TRUE(ky::PeekMessage(&m, true));
    EXPECT_EQ(m.message, ky::WM_CLOSE);
    manager->FlashWindow(true);
    manager->Flash(false);
    EXPECT_EQ(CUIManager::GetThreadPriority(), 0);
}
