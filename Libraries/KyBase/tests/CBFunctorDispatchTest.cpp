/*
 * Binds member functions and callables into reference-counted functor objects and calls them
 * through their handles. The receiver class writes the arguments it gets into one string, so a
 * single comparison shows which methods ran, in what order and with what values. Static assertions
 * settle the deduced functor types at compile time, and the calls then check the run-time
 * behaviour. The last test uses lambdas instead of the receiver, to follow sharing and state.
 */
#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/KyVector.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

struct Point {
    int x, y;
};

class Target {
public:
    std::string log;
    // Address of the Point passed by the caller, not a copy, so it is only meaningful while that
    // Point lives.
    const Point* lastPoint = nullptr;

    void Click() { log += "click;"; }
    void Active(bool on) { log += on ? "on;" : "off;"; }
    void Message(unsigned int w, long l) { log += std::to_string(w) + "," + std::to_string(l) + ";"; }
    void Mouse(unsigned short msg, unsigned short flags, const Point& p) {
        lastPoint = &p;
        // The shorts promote to int before the addition, so 513 + 4 + 1 + 2 is logged as 520.
        log += std::to_string(msg + flags + p.x + p.y) + ";";
    }
    // Each argument becomes one decimal digit, so a swapped order shows up: 1, 2, 3, 4 is logged
    // as 1234.
    void Four(int a, int b, int c, int d) { log += std::to_string(a * 1000 + b * 100 + c * 10 + d) + ";"; }
    bool Idle() { return !log.empty(); }
    bool Key(unsigned short key, unsigned short repeat) { return key == 40 && repeat == 1; }
    int Size() const { return static_cast<int>(log.size()); }
    bool Handled(int code) { return code > 0; }
};

TEST(CBFunctorDispatch, MakeFunctorPicksTheBaseOfTheMethod) {
    Target t;
    auto f0 = MakeFunctor(&t, &Target::Click);
    auto f1 = MakeFunctor(&t, &Target::Active);
    auto f2 = MakeFunctor(&t, &Target::Message);
    auto f3 = MakeFunctor(&t, &Target::Mouse);
    auto f4 = MakeFunctor(&t, &Target::Four);
    auto r0 = MakeFunctor(&t, &Target::Idle);
    auto r2 = MakeFunctor(&t, &Target::Key);
    static_assert(std::is_same_v<decltype(f0), refcount_ptr<CBFunctorDispatch0>>);
    static_assert(std::is_same_v<decltype(f2), refcount_ptr<CBFunctorDispatch2<unsigned int, long>>>);
    static_assert(
        std::is_same_v<decltype(f3),
                       refcount_ptr<CBFunctorDispatch3<unsigned short, unsigned short, const Point&>>>);
    static_assert(std::is_same_v<decltype(r0), refcount_ptr<CBFunctorDispatch0wRet<bool>>>);
    static_assert(std::is_same_v<decltype(r2),
                                 refcount_ptr<CBFunctorDispatch2wRet<unsigned short, unsigned short, bool>>>);

    // Idle answers whether the log has text, so this call must come before the first method that
    // appends. The same functor answers true once the log is filled.
    EXPECT_FALSE((*r0)());
    (*f0)();
    (*f1)(false);
    (*f2)(7u, -3L);
    Point p{1, 2};
    (*f3)(513, 4, p);
    EXPECT_EQ(t.lastPoint, &p); // a reference argument reaches the method as the same object
    (*f4)(1, 2, 3, 4);
    EXPECT_EQ(t.log, "click;off;7,-3;520;1234;");
    EXPECT_TRUE((*r0)());
    EXPECT_TRUE((*r2)(40, 1));
    EXPECT_FALSE((*r2)(38, 1));
}

TEST(CBFunctorDispatch, ConstMembersAndDroppedResults) {
    Target t;
    const Target& ct = t;
    t.log = "abc";
    auto size = MakeFunctor(&ct, &Target::Size); // a const member through a const object
    auto sizeMutable = MakeFunctor(&t, &Target::Size);
    EXPECT_EQ((*size)(), 3);
    EXPECT_EQ((*sizeMutable)(), 3);
    // One argument has no form with a result: the result is dropped.
    auto handled = MakeFunctor(&t, &Target::Handled);
    static_assert(std::is_same_v<decltype(handled), refcount_ptr<CBFunctorDispatch1<int>>>);
    (*handled)(1);
    // A bool method bound as a plain click.
    refcount_ptr<CBFunctorDispatch0> click = MakeFunctorAs<CBFunctorDispatch0>(&t, &Target::Idle);
    (*click)();
}

TEST(CBFunctorDispatch, HoldersCopyAndCallThroughTheBase) {
    int calls = 0;
    refcount_ptr<CBFunctorDispatch1<int>> f =
        MakeFunctorFn<CBFunctorDispatch1<int>>([&calls](int n) { calls += n; });
    KyVector<refcount_ptr<CBFunctorDispatch1<int>>> holders;
    holders.push_back(f);
    holders.push_back(f);
    holders.push_back(refcount_ptr<CBFunctorDispatch1<int>>()); // an empty functor is kept, not called
    // One reference is f itself and two are the copies in the vector; the empty holder adds none.
    EXPECT_EQ(f.use_count(), 3);
    for (auto& h : holders)
        if (h) (*h)(2);
    // Both filled holders reach the same lambda, and each call adds 2.
    EXPECT_EQ(calls, 4);
    holders.clear();
    EXPECT_EQ(f.use_count(), 1);

    // A stateful callable keeps its state between calls.
    auto counter = MakeFunctorFn<CBFunctorDispatch0wRet<int>>([n = 0]() mutable { return ++n; });
    (*counter)();
    // The captured n starts at 0 and the call before this one raised it to 1.
    EXPECT_EQ((*counter)(), 2);
}

} // namespace
