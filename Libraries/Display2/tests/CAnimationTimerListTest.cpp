/*
 * Checks the animation timer list with a clock the tests set by hand, so ticks fall due at exact
 * times without waiting. One test changes the list from inside an update and compares who was
 * updated in two ticks; the other records which calls to the list really ticked, also where the
 * 32-bit clock wraps. The clock is read through a reference to a local variable, which must be
 * advanced before the call meant to see it.
 */
#include "Display2/CAnimationTimerList.h"

#include "Display2/IKyAnimation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

// An animation that notes its name on each update and may act on the list during its first one.
class AtlNoting : public IKyAnimation {
public:
    AtlNoting(std::string name, std::string& out) : m_name(std::move(name)), m_out(out) {}
    void Update() override {
        m_out += (m_out.empty() || m_out.back() == '|' ? "" : " ") + m_name;
        if (first) {
            // Taken out and cleared before it runs, because a moved-from function is not
            // guaranteed to be empty and the action must run once only.
            auto act = std::move(first);
            first = nullptr;
            act();
        }
    }
    std::function<void()> first;

private:
    std::string m_name;
    std::string& m_out;
};

TEST(AnimationTimerList, ChangesDuringATick) {
    struct Case {
        const char* name;
        // The action of the first update of the named animation, given the list and the animations.
        char actor;
        std::function<void(CAnimationTimerList&, std::map<char, AtlNoting*>&)> action;
        const char* updates; // two ticks, separated by '|'
    };
    const Case cases[] = {
        {"added during a tick: first updated at the next tick", 'A',
         [](CAnimationTimerList& l, auto& a) { EXPECT_TRUE(l.Add(a['D'])); }, "A B C|A B C D"},
        {"adding one twice, or one already listed, keeps one entry", 'A',
         [](CAnimationTimerList& l, auto& a) {
             // Adding succeeds for an animation already listed too; only the null pointer below is
             // refused.
             EXPECT_TRUE(l.Add(a['D']));
             EXPECT_TRUE(l.Add(a['D']));
             EXPECT_TRUE(l.Add(a['B']));
         },
         "A B C|A B C D"},
        {"removing the next one before its turn: not updated", 'B',
         [](CAnimationTimerList& l, auto& a) { l.Remove(a['C']); }, "A B|A B"},
        {"removing itself", 'B', [](CAnimationTimerList& l, auto& a) { l.Remove(a['B']); }, "A B C|A C"},
        {"removing an earlier one skips nothing", 'B',
         [](CAnimationTimerList& l, auto& a) { l.Remove(a['A']); }, "A B C|B C"},
        {"added and removed again in one tick: never updated", 'A',
         [](CAnimationTimerList& l, auto& a) {
             l.Add(a['D']);
             // B's turn comes after A's in the same tick, so D is removed before the tick in which
             // it would first be updated.
             a['B']->first = [&l, &a] { l.Remove(a['D']); };
         },
         "A B C|A B C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t now = 1000;
        CAnimationTimerList list(66, [&] { return now; });
        std::string out;
        AtlNoting a("A", out), b("B", out), cc("C", out), d("D", out);
        std::map<char, AtlNoting*> all = {{'A', &a}, {'B', &b}, {'C', &cc}, {'D', &d}};
        all[c.actor]->first = [&] { c.action(list, all); };
        EXPECT_TRUE(list.Add(&a));
        EXPECT_TRUE(list.Add(&b));
        EXPECT_TRUE(list.Add(&cc));
        EXPECT_FALSE(list.Add(nullptr));
        // Exactly one period of 66 after the start at 1000, so the tick is already due; 1132 is
        // one period later.
        now = 1066;
        list.Tick();
        out += "|";
        now = 1132;
        list.Tick();
        EXPECT_EQ(out, c.updates);
        EXPECT_EQ(list.GetTickCount(), 2u);
    }
}

TEST(AnimationTimerList, TicksAtMostOncePerPeriodAcrossTheClocksWrap) {
    struct Case {
        const char* name;
        uint32_t start;
    };
    // From the second start, the tick at 0xFFFFFFE1 sets the next one due at 2. A plain comparison
    // of the two would find it due at once, and the step of 0 would show a T.
    for (const Case& c : {Case{"ordinary", 5000}, Case{"across 2^32", 0xFFFFFFC0u}}) {
        SCOPED_TRACE(c.name);
        uint32_t now = c.start;
        CAnimationTimerList list(33, [&] { return now; });
        std::string out;
        AtlNoting a("A", out);
        list.Add(&a);
        std::string ticks;
        // The tick is due 33 ms after the start, then 33 ms after each tick, however late it came.
        for (uint32_t step : {32u, 1u, 0u, 40u, 26u, 7u}) {
            now += step;
            const uint32_t before = list.GetTickCount();
            list.Tick();
            ticks += list.GetTickCount() > before ? "T" : ".";
        }
        // The time since the start or the last tick is 32, 33, 0, 40, 26 and 33 at the six calls,
        // so the second, fourth and sixth tick. The late one at 40 moves the following due time
        // back with it.
        EXPECT_EQ(ticks, ".T.T.T");
        EXPECT_EQ(list.GetNextTickTime(), now + 33);
    }
}

} // namespace
