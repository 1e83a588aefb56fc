/*
 * Checks how a CKyUIControllerSimple registers, removes and calls handlers, by driving it directly
 * without a window or a kernel. A table of adapters gives eight kinds of registry one shape, so
 * that the same scenarios of changes during a dispatch run over each; the later tests cover what
 * differs by kind, such as answers, timer ids, message numbers and the narrowing of input values.
 * Handlers write to local logs captured by reference, and the expected sequences are compared with
 * those logs. Each scenario builds its own controller, so ids and handlers do not carry over.
 */
#include "KyKernel/CKyUIControllerSimple.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Fits in 16 bits, as do the two numbers after it that the message test uses, so cutting a message
// number to its low word leaves them unchanged.
constexpr uint32_t kControllerMessage = 0xC123;

// One registry of the controller seen the same way for every kind: add a handler that runs a body,
// remove it, run the dispatch.
struct Kind {
    const char* name;
    // Answers the id to pass to `remove`. The adapter supplies whatever result the handler type
    // needs, so the body itself returns nothing.
    std::function<uint32_t(CKyUIControllerSimple&, std::function<void()>)> add;
    std::function<void(CKyUIControllerSimple&, uint32_t)> remove;
    std::function<void(CKyUIControllerSimple&)> dispatch;
};

// A filler for the mouse dispatches: the table's handlers ignore the point.
const CKyPoint kPoint(3, 4);

// Timers are left out because a timer takes a single handler, while the shared scenarios need
// several in one registry. The id test counts on there being eight entries, so a new kind here
// changes its expected numbers.
std::vector<Kind> Kinds() {
    return {
        {"idle",
         [](CKyUIControllerSimple& c, std::function<void()> f) {
             return c.AddIdle(MakeFunctorFn<KyIdleFunctor>([f] {
                 f();
                 return false;
             }));
         },
         [](CKyUIControllerSimple& c, uint32_t id) { c.RemoveIdle(id); },
         [](CKyUIControllerSimple& c) { c.OnIdle(); }},
        {"paint",
         [](CKyUIControllerSimple& c, std::function<void()> f) {
             return c.AddPaint(MakeFunctorFn<KyPaintFunctor>([f](KyPaintDC) { f(); }));
         },
         [](CKyUIControllerSimple& c, uint32_t id) { c.RemovePaint(id); },
         [](CKyUIControllerSimple& c) { c.OnPaint(nullptr); }},
        {"activate",
         [](CKyUIControllerSimple& c, std::function<void()> f) {
             return c.AddActivate(MakeFunctorFn<KyActivateFunctor>([f](bool) { f(); }));
         },
         [](CKyUIControllerSimple& c, uint32_t id) { c.RemoveActivate(id); },
         [](CKyUIControllerSimple& c) { c.OnActivate(true); }},
        {"key",
         [](CKyUIControllerSimple& c, std::function<void()> f) {
             return c.AddKey(MakeFunctorFn<KyKeyFunctor>([f](unsigned, unsigned, unsigned) { f(); }));
         },
         [](CKyUIControllerSimple& c, uint32_t id) { c.RemoveKey(id); },
         [](CKyUIControllerSimple& c) { c.OnKey(ky::WM_KEYDOWN, 'A', 1, 1); }},
        {"mouse button",
         [](CKyUIControllerSimple& c, std::function<void()> f) {
             return c.AddMouseButton(MakeFunctorFn<KyMouseButtonFunctor>(
                 [f](unsigned short, unsigned short, const CKyPoint&) { f(); }));
         },
         [](CKyUIControllerSimple& c, uint32_t id) { c.RemoveMouseButton(id); },
         [](CKyUIControllerSimple& c) { c.OnMouseButton(ky::WM_LBUTTONDOWN, ky::MK_LBUTTON, kPoint); }},
        {"mouse move",
         [](CKyUIControllerSimple& c, std::function<void()> f) {
             return c.AddMouseMove(
                 MakeFunctorFn<KyMouseMoveFunctor>([f](unsigned short, const CKyPoint&) { f(); }));
         },
         [](CKyUIControllerSimple& c, uint32_t id) { c.RemoveMouseMove(id); },
         [](CKyUIControllerSimple& c) { c.OnMouseMove(0, kPoint); }},
        {"close",
         [](CKyUIControllerSimple& c, std::function<void()> f) {
             // The answer must be true: a refusal ends the close dispatch, and the handlers after
             // this one would not be reached as the shared scenarios expect.
             return c.AddClose(MakeFunctorFn<KyCloseFunctor>([f] {
                 f();
                 return true;
             }));
         },
         [](CKyUIControllerSimple& c, uint32_t id) { c.RemoveClose(id); },
         [](CKyUIControllerSimple& c) { c.OnClose(); }},
        {"message",
         [](CKyUIControllerSimple& c, std::function<void()> f) {
             // Message handlers are kept by number as well as id, so this adapter fixes one number
             // for add, remove and dispatch; the scenarios then work with the id alone.
             return c.AddMessage(kControllerMessage,
                                 MakeFunctorFn<KyMessageFunctor>([f](ky::WParam, ky::LParam) { f(); }));
         },
         [](CKyUIControllerSimple& c, uint32_t id) { c.RemoveMessage(kControllerMessage, id); },
         [](CKyUIControllerSimple& c) {
             // Needs no starting value, since OnMessage writes 0 to it whether or not a handler is
             // found.
             ky::LResult r;
             c.OnMessage(&r, kControllerMessage, 0, 0);
         }},
    };
}

} // namespace

// Handlers that remove themselves or others, add new ones, or cause the same dispatch again while a
// dispatch runs: every registry with a cursor behaves the same.
TEST(CKyUIControllerSimple, DispatchSurvivesChangesMadeByHandlers) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        {
            // A handler removing itself is not called again; the ones after it still run.
            CKyUIControllerSimple c;
            std::vector<std::string> calls;
            // Declared before the add because the handler captures it by reference; the id is
            // filled in when add returns, well before the dispatch runs the body.
            uint32_t a = 0;
            a = kind.add(c, [&] {
                calls.push_back("a");
                kind.remove(c, a);
            });
            kind.add(c, [&] { calls.push_back("b"); });
            kind.dispatch(c);
            kind.dispatch(c);
            // The first dispatch gives a and b, the second only b.
            EXPECT_THAT(calls, ElementsAre("a", "b", "b"));
        }
        {
            // Removing the next handler: it is not called.
            CKyUIControllerSimple c;
            std::vector<std::string> calls;
            uint32_t b = 0;
            kind.add(c, [&] {
                calls.push_back("a");
                kind.remove(c, b);
            });
            b = kind.add(c, [&] { calls.push_back("b"); });
            kind.add(c, [&] { calls.push_back("c"); });
            // While a runs, the dispatch already has b as its next entry. The removal has to move
            // that position on to c; otherwise the dispatch would go on from an erased entry.
            kind.dispatch(c);
            EXPECT_THAT(calls, ElementsAre("a", "c"));
        }
        {
            // A handler registered during the dispatch runs in that same dispatch.
            CKyUIControllerSimple c;
            std::vector<std::string> calls;
            bool added = false;
            kind.add(c, [&] {
                calls.push_back("a");
                if (!added) {
                    added = true;
                    // The adding handler is the last one, so the dispatch already stands at the
                    // end of its entries. It must be moved back onto the new entry, which is the
                    // case KyDispatchCursors::Added covers.
                    kind.add(c, [&] { calls.push_back("new"); });
                }
            });
            kind.dispatch(c);
            EXPECT_THAT(calls, ElementsAre("a", "new"));
        }
        {
            // The same dispatch started from inside a handler reaches every handler, and so does the
            // outer one after it.
            CKyUIControllerSimple c;
            std::vector<std::string> calls;
            int depth = 0;
            kind.add(c, [&] {
                calls.push_back(depth ? "a'" : "a");
                // Only the outermost call dispatches again: it sees 0 and raises depth to 1, while
                // the nested call sees 1 and goes no further. Without this test the handler would
                // recurse endlessly. Each call lowers depth again, so it is back at 0 when the
                // outer dispatch goes on to b and c.
                if (depth++ == 0) kind.dispatch(c);
                --depth;
            });
            kind.add(c, [&] { calls.push_back(depth ? "b'" : "b"); });
            kind.add(c, [&] { calls.push_back(depth ? "c'" : "c"); });
            kind.dispatch(c);
            // The primed names were logged at depth 1, by the inner dispatch. It runs to its end
            // before the outer one resumes at b, which shows that the two keep separate positions.
            EXPECT_THAT(calls, ElementsAre("a", "a'", "b'", "c'", "b", "c"));
        }
        {
            // A removal inside the inner dispatch moves the outer cursor off the removed entry too.
            CKyUIControllerSimple c;
            std::vector<std::string> calls;
            int depth = 0;
            uint32_t b = 0;
            kind.add(c, [&] {
                calls.push_back(depth ? "a'" : "a");
                if (depth++ == 0) kind.dispatch(c);
                --depth;
            });
            b = kind.add(c, [&] {
                calls.push_back(depth ? "b'" : "b");
                // This runs in the inner dispatch, whose own position is already past b, while the
                // outer one still has b as its next entry. Both must end up at c, so c is logged
                // twice and b only once.
                kind.remove(c, b);
            });
            kind.add(c, [&] { calls.push_back(depth ? "c'" : "c"); });
            kind.dispatch(c);
            EXPECT_THAT(calls, ElementsAre("a", "a'", "b'", "c'", "c"));
        }
        {
            // Removing an unknown id, or one twice, changes nothing.
            CKyUIControllerSimple c;
            int calls = 0;
            const uint32_t a = kind.add(c, [&] { ++calls; });
            // The only id given out so far is a, so this one belongs to no handler.
            kind.remove(c, a + 100);
            kind.dispatch(c);
            kind.remove(c, a);
            kind.remove(c, a);
            kind.dispatch(c);
            // The one call comes from the dispatch between the removals; the last dispatch finds
            // no handler.
            EXPECT_EQ(calls, 1);
        }
    }
}

// One counter serves the eight kinds and starts at 1, which leaves 0 free to mean no registration,
// as CUIHandler::GetId uses it.
TEST(CKyUIControllerSimple, HandlerIdsAreUniqueAcrossKindsInOrderOfRegistration) {
    CKyUIControllerSimple c;
    std::vector<uint32_t> ids;
    uint32_t previous = 0;
    for (const Kind& kind : Kinds()) {
        const uint32_t id = kind.add(c, [] {});
        EXPECT_EQ(id, previous + 1) << kind.name;
        previous = id;
    }
    EXPECT_EQ(previous, 8u);
    // Timers keep the kernel's ids and take no handler id.
    EXPECT_EQ(c.AddTimer(77, MakeFunctorFn<KyTimerFunctor>([] { return true; })), 77u);
    // The id is 9, directly after the eight above, so the timer in between used none up.
    EXPECT_EQ(c.AddIdle(MakeFunctorFn<KyIdleFunctor>([] { return false; })), 9u);
}

TEST(CKyUIControllerSimple, IdleAnswersWhetherAnyHandlerWantsToRunAgain) {
    CKyUIControllerSimple c;
    EXPECT_FALSE(c.OnIdle());
    int calls = 0;
    bool again = false;
    c.AddIdle(MakeFunctorFn<KyIdleFunctor>([&] {
        ++calls;
        return false;
    }));
    // The handler whose answer changes stands in the middle on purpose. If the last answer won,
    // the third handler's false would hide it; if the dispatch stopped at the first true, the
    // count below would reach 5 instead of 6.
    c.AddIdle(MakeFunctorFn<KyIdleFunctor>([&] {
        ++calls;
        return again;
    }));
    c.AddIdle(MakeFunctorFn<KyIdleFunctor>([&] {
        ++calls;
        return false;
    }));
    c.AddIdle(KyIdleHandler()); // an empty handler is kept and skipped
    EXPECT_FALSE(c.OnIdle());
    EXPECT_EQ(calls, 3);
    again = true;
    EXPECT_TRUE(c.OnIdle());
    EXPECT_EQ(calls, 6); // every handler still ran
}

// The handlers are asked in order of registration, and the close goes ahead only if none of them
// refuses.
TEST(CKyUIControllerSimple, CloseStopsAtTheFirstRefusal) {
    CKyUIControllerSimple c;
    EXPECT_TRUE(c.OnClose()); // nobody objects
    std::vector<int> asked;
    bool secondAgrees = false;
    c.AddClose(MakeFunctorFn<KyCloseFunctor>([&] {
        asked.push_back(1);
        return true;
    }));
    const uint32_t second = c.AddClose(MakeFunctorFn<KyCloseFunctor>([&] {
        asked.push_back(2);
        return secondAgrees;
    }));
    c.AddClose(MakeFunctorFn<KyCloseFunctor>([&] {
        asked.push_back(3);
        return true;
    }));
    EXPECT_FALSE(c.OnClose());
    // The third handler is not asked once the second has refused, so a close handler cannot count
    // on seeing each attempt.
    EXPECT_THAT(asked, ElementsAre(1, 2));
    secondAgrees = true;
    asked.clear();
    EXPECT_TRUE(c.OnClose());
    EXPECT_THAT(asked, ElementsAre(1, 2, 3));
    c.RemoveClose(second);
    asked.clear();
    EXPECT_TRUE(c.OnClose());
    EXPECT_THAT(asked, ElementsAre(1, 3));
}

TEST(CKyUIControllerSimple, TimersHaveOneHandlerEach) {
    CKyUIControllerSimple c;
    std::vector<std::string> calls;
    // The empty handler is turned down without occupying timer 5, which the next add can still
    // take.
    EXPECT_EQ(c.AddTimer(5, KyTimerHandler()), 0u);
    EXPECT_EQ(c.AddTimer(5, MakeFunctorFn<KyTimerFunctor>([&] {
                             calls.push_back("first");
                             return false;
                         })),
              5u);
    // A second handler for the same timer is refused and the first stays. The two give opposite
    // answers, so the false from OnTimer below also tells which one ran.
    EXPECT_EQ(c.AddTimer(5, MakeFunctorFn<KyTimerFunctor>([&] {
                             calls.push_back("second");
                             return true;
                         })),
              0u);
    EXPECT_FALSE(c.OnTimer(5)); // the handler's own answer
    EXPECT_TRUE(c.OnTimer(6));  // no handler
    EXPECT_THAT(calls, ElementsAre("first"));
    c.RemoveTimer(5);
    // A repeated removal does nothing, and timer 5 then answers true like a timer that never had a
    // handler.
    c.RemoveTimer(5);
    EXPECT_TRUE(c.OnTimer(5));
    EXPECT_THAT(calls, ElementsAre("first"));

    // A timer handler may remove itself while it runs.
    c.AddTimer(9, MakeFunctorFn<KyTimerFunctor>([&] {
                   c.RemoveTimer(9);
                   return true;
               }));
    // This true is the handler's own answer; the next one is the answer for a timer without a
    // handler.
    EXPECT_TRUE(c.OnTimer(9));
    EXPECT_TRUE(c.OnTimer(9));
}

TEST(CKyUIControllerSimple, MessagesReachTheHandlersOfTheirNumberInOrder) {
    CKyUIControllerSimple c;
    std::vector<std::string> calls;
    auto handler = [&](const char* name) {
        return MakeFunctorFn<KyMessageFunctor>([&calls, name](ky::WParam w, ky::LParam l) {
            calls.push_back(std::string(name) + ":" + std::to_string(w) + "," + std::to_string(l));
        });
    };
    const uint32_t first = c.AddMessage(kControllerMessage, handler("first"));
    // Registered between two handlers of another number, to show that it neither receives their
    // message nor disturbs their order.
    c.AddMessage(kControllerMessage + 1, handler("other"));
    c.AddMessage(kControllerMessage, handler("second"));

    // Starts at a value other than 0 so that the write of 0 can be seen.
    ky::LResult result = 99;
    EXPECT_FALSE(c.OnMessage(&result, kControllerMessage, 7, -8));
    EXPECT_EQ(result, 0);
    EXPECT_THAT(calls, ElementsAre("first:7,-8", "second:7,-8"));

    // Only the low 16 bits of the message number count; an unhandled number answers true.
    calls.clear();
    // The number passed is 0x1C124; its low word 0xC124 is the one registered for "other".
    EXPECT_FALSE(c.OnMessage(&result, 0x10000 | (kControllerMessage + 1), 1, 2));
    EXPECT_THAT(calls, ElementsAre("other:1,2"));
    result = 99;
    EXPECT_TRUE(c.OnMessage(&result, kControllerMessage + 2, 0, 0));
    EXPECT_EQ(result, 0);

    // Removal needs the right number; it leaves the other handler of the number.
    c.RemoveMessage(kControllerMessage + 1, first);
    c.RemoveMessage(kControllerMessage, first);
    calls.clear();
    c.OnMessage(&result, kControllerMessage, 1, 1);
    EXPECT_THAT(calls, ElementsAre("second:1,1"));

    // A pointer-sized parameter arrives whole.
    calls.clear();
    // The value needs 48 bits. Cut to 32 it would arrive as 0x56789ABC, and the logged text would
    // differ. The expected text is built from the cast value, so it follows the width of WParam.
    const ky::WParam address = static_cast<ky::WParam>(0x123456789ABCull);
    c.OnMessage(&result, kControllerMessage, address, 0);
    EXPECT_THAT(calls, ElementsAre("second:" + std::to_string(address) + ",0"));
}

TEST(CKyUIControllerSimple, InputHandlersReceiveTheLowWordsOfTheirValues) {
    CKyUIControllerSimple c;
    std::vector<std::vector<unsigned>> keys;
    c.AddKey(MakeFunctorFn<KyKeyFunctor>([&](unsigned m, unsigned k, unsigned r) {
        keys.push_back({m, k, r});
    }));
    // Message and key are cut to their low words, 0x100 and 0x41. The repeat count is the low word
    // of the fourth argument, 3; the third argument, whose low word is 1, does not reach the
    // handler.
    EXPECT_TRUE(c.OnKey(0x10100, 0x20041, 0x30001, 0x40003));
    // The wheel message goes to the key handlers too, with its number 0x20A as the message.
    EXPECT_TRUE(c.OnKey(ky::WM_MOUSEWHEEL, 0x26, 1, 1));
    EXPECT_THAT(keys, ElementsAre(ElementsAre(0x100u, 0x41u, 3u), ElementsAre(0x20Au, 0x26u, 1u)));

    std::vector<std::vector<int>> buttons;
    c.AddMouseButton(
        MakeFunctorFn<KyMouseButtonFunctor>([&](unsigned short m, unsigned short s, const CKyPoint& p) {
            buttons.push_back({m, s, p.x, p.y});
        }));
    // The x of 65535 must come through as it is, not as -1: the point is handed on without
    // narrowing its coordinates.
    EXPECT_TRUE(c.OnMouseButton(ky::WM_RBUTTONUP, ky::MK_SHIFT, CKyPoint(65535, 2)));
    EXPECT_THAT(buttons, ElementsAre(ElementsAre(0x205, 4, 65535, 2)));

    std::vector<std::vector<int>> moves;
    c.AddMouseMove(MakeFunctorFn<KyMouseMoveFunctor>([&](unsigned short s, const CKyPoint& p) {
        moves.push_back({s, p.x, p.y});
    }));
    // The state is a set of flags: 1 for the left button and 8 for Control make 9.
    EXPECT_TRUE(c.OnMouseMove(ky::MK_LBUTTON | ky::MK_CONTROL, CKyPoint(10, 20)));
    EXPECT_THAT(moves, ElementsAre(ElementsAre(9, 10, 20)));

    // Dispatches with no handler answer false.
    CKyUIControllerSimple empty;
    EXPECT_FALSE(empty.OnKey(ky::WM_KEYDOWN, 'A', 1, 1));
    EXPECT_FALSE(empty.OnMouseMove(0, kPoint));
    EXPECT_FALSE(empty.OnPaint(nullptr));
    EXPECT_FALSE(empty.OnActivate(true));
}

TEST(CKyUIControllerSimple, DestructionReleasesEveryHandler) {
    // Logs its name when destroyed. The handlers hold it by shared_ptr, so copying a lambda does
    // not add log entries: the name appears once, when the last copy goes.
    struct Probe {
        explicit Probe(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
        ~Probe() { log.push_back(name); }
        std::vector<std::string>& log;
        std::string name;
    };
    // Declared outside the inner scope because the probes write to it while the controller is
    // being destroyed.
    std::vector<std::string> released;
    {
        CKyUIControllerSimple c;
        auto probe = [&](const char* name) { return std::make_shared<Probe>(released, name); };
        c.AddMessage(kControllerMessage,
                     MakeFunctorFn<KyMessageFunctor>([p = probe("message")](ky::WParam, ky::LParam) {}));
        c.AddClose(MakeFunctorFn<KyCloseFunctor>([p = probe("close")] { return true; }));
        c.AddKey(MakeFunctorFn<KyKeyFunctor>([p = probe("key")](unsigned, unsigned, unsigned) {}));
        c.AddIdle(MakeFunctorFn<KyIdleFunctor>([p = probe("idle")] { return false; }));
        c.AddTimer(3, MakeFunctorFn<KyTimerFunctor>([p = probe("timer")] { return true; }));
        // The temporary handler references from the adds are gone by now, so an empty log proves
        // that the controller keeps the handlers alive.
        EXPECT_TRUE(released.empty());
    }
    // The order is checked as well as the release itself; here it is the exact reverse of the adds
    // above.
    EXPECT_THAT(released, ElementsAre("timer", "idle", "key", "close", "message"));
}
