#include "KyBase/refcount_ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct Tracked {
    static int live;
    int value;
    explicit Tracked(int v = 0) : value(v) { ++live; }
    virtual ~Tracked() { --live; }
};
int Tracked::live = 0;

struct Derived : Tracked {
    using Tracked::Tracked;
};

class RefcountPtr : public ::testing::Test {
protected:
    void SetUp() override { Tracked::live = 0; }
    void TearDown() override { EXPECT_EQ(Tracked::live, 0); }
};

TEST_F(RefcountPtr, ResetAndRelease) {
    refcount_ptr<Tracked> empty;
    empty.reset(); // null on an empty pointer: nothing
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.use_count(), 0);

    refcount_ptr<Tracked> p(new Tracked(1));
    refcount_ptr<Tracked> q = p;
    EXPECT_EQ(p.use_count(), 2);
    q.reset(); // not the last copy: the object stays
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_EQ(p.use_count(), 1);
    p.reset(); // the last copy: deleted
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_TRUE(p.empty());
    EXPECT_EQ(p.get(), nullptr);
}

TEST_F(RefcountPtr, AssignmentsThatShareTheSameCounter) {
    refcount_ptr<Tracked> p(new Tracked(1));
    refcount_ptr<Tracked> q = p;
    auto& alias = p;
    p = alias; // self-assignment
    EXPECT_EQ(p.use_count(), 2);
    p = q; // already shared: one reference released and taken back
    EXPECT_EQ(p.use_count(), 2);
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_EQ(p->value, 1);

    refcount_ptr<Tracked> other(new Tracked(2));
    q = other; // releases its share of the first object, shares the second
    EXPECT_EQ(p.use_count(), 1);
    EXPECT_EQ(other.use_count(), 2);
    EXPECT_EQ(Tracked::live, 2);
}

// An object whose destructor looks at the pointer that held it.
refcount_ptr<Tracked> g_holder;
int g_seenInDestructor = -1;
struct Watcher : Tracked {
    using Tracked::Tracked;
    ~Watcher() override { g_seenInDestructor = g_holder ? g_holder->value : 0; }
};

TEST_F(RefcountPtr, ResetStoresTheNewValueBeforeTheOldIsDeleted) {
    g_holder.reset(new Watcher(1));
    g_holder.reset(new Tracked(2));
    EXPECT_EQ(g_seenInDestructor, 2);
    g_holder.reset(new Watcher(3));
    g_holder = refcount_ptr<Tracked>(); // assignment: the old value is released first
    EXPECT_EQ(g_seenInDestructor, 0);
}

// A chain in which each object holds the next: p = p->next releases the object holding the source.
struct Link {
    static int live;
    refcount_ptr<Link> next;
    int value;
    explicit Link(int v) : value(v) { ++live; }
    ~Link() { --live; }
};
int Link::live = 0;

TEST_F(RefcountPtr, AssigningFromInsideTheReleasedObject) {
    refcount_ptr<Link> head(new Link(1));
    head->next.reset(new Link(2));
    head->next->next.reset(new Link(3));
    head = head->next; // the source lives in the object this releases
    EXPECT_EQ(head->value, 2);
    EXPECT_EQ(head.use_count(), 1);
    head = head->next;
    EXPECT_EQ(head->value, 3);
    EXPECT_EQ(Link::live, 1);
    head.reset();
    EXPECT_EQ(Link::live, 0);
}

TEST_F(RefcountPtr, DerivedObjectsShareTheCounterAndDeleteThroughTheBase) {
    refcount_ptr<Derived> d(new Derived(4));
    refcount_ptr<Tracked> base = d;
    EXPECT_EQ(d.use_count(), 2);
    EXPECT_EQ(base.get(), d.get());
    d.reset();
    EXPECT_EQ(Tracked::live, 1);
    base = refcount_ptr<Derived>(new Derived(5));
    EXPECT_EQ(base->value, 5);
    EXPECT_EQ(Tracked::live, 1);
}

TEST_F(RefcountPtr, DetachGivesUpOnlyASoleObject) {
    refcount_ptr<Tracked> p(new Tracked(6));
    refcount_ptr<Tracked> q = p;
    EXPECT_EQ(p.detach(), nullptr); // shared: nothing changes
    EXPECT_EQ(p.use_count(), 2);
    q.reset();
    Tracked* raw = p.detach();
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(p.empty());
    EXPECT_EQ(Tracked::live, 1); // not deleted: the caller owns it now
    delete raw;
}

// An object made with its counter in one block lives as long as its last copy, also when the last
// copy is a base pointer or sits inside another such object; it cannot be detached.
TEST_F(RefcountPtr, MadeWithItsCounter) {
    refcount_ptr<Derived> d = make_refcount<Derived>(7);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->value, 7);
    EXPECT_EQ(d.use_count(), 1);
    EXPECT_TRUE(d.detach() == nullptr); // it lives in its counter's block
    EXPECT_EQ(d.use_count(), 1);
    refcount_ptr<Tracked> base = d;
    EXPECT_EQ(base.use_count(), 2);
    d.reset();
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_EQ(base->value, 7);
    base = make_refcount<Tracked>(8); // the last copy of the first: destroyed through the base
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_EQ(base->value, 8);
    base.reset();
    EXPECT_EQ(Tracked::live, 0);

    refcount_ptr<Link> head = make_refcount<Link>(1);
    head->next = make_refcount<Link>(2);
    head->next->next.reset(new Link(3)); // both kinds in one chain
    head = head->next;
    EXPECT_EQ(head->value, 2);
    EXPECT_EQ(Link::live, 2);
    head = head->next;
    EXPECT_EQ(head->value, 3);
    head.reset();
    EXPECT_EQ(Link::live, 0);
}

struct Refusing : Tracked {
    explicit Refusing(int v) : Tracked(v) { throw v; }
};

TEST_F(RefcountPtr, MadeWithItsCounterFromAThrowingConstructor) {
    EXPECT_THROW(make_refcount<Refusing>(9), int); // the block is freed: a leak check finds nothing
    EXPECT_EQ(Tracked::live, 0);
}

struct CountingDeleter {
    static int calls;
    void operator()(Tracked* p) const {
        ++calls;
        delete p;
    }
};
int CountingDeleter::calls = 0;

TEST_F(RefcountPtr, UsesItsDeleter) {
    CountingDeleter::calls = 0;
    {
        refcount_ptr<Tracked, CountingDeleter> p(new Tracked(1));
        auto q = p;
    }
    EXPECT_EQ(CountingDeleter::calls, 1);
}

} // namespace
